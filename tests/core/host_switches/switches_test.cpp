// Holders and switches: holds, switch-offs, chains of holders, faults, runs,
// the tick's switch step and the questions about a module.
#include "core/host/switches.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/shared_state.h"
#include "core/stand_in/host_parts.h"
#include "tests/core/host_switches/fixture.h"

namespace ashen::internal {
namespace {

using Lines = std::vector<std::string>;
using Ids = std::vector<std::string>;
using test::SwitchModule;

using Switches = test::HostTest;
using SwitchQuestions = test::HostTest;

// The name, not the id, appears in log lines such as "by the fishing run".
const sdk::Owner kRun{"run:fish", "the fishing run"};

TEST_F(Switches, HoldingAModuleOnByItselfKeepsItsOwnSwitchFirst) {
    SwitchModule& fisher = Add("Auto Fisher");
    fisher.on = true;
    Host();
    // Fisher was already on by itself. The hold records its own switch as the holder "direct"
    // ahead of the run, calls no Switch and logs nothing, and wasOn is true.
    EXPECT_TRUE(sdk::Hold(fisher, kRun));
    EXPECT_EQ(HolderIds(fisher), (Ids{"direct", "run:fish"}));
    EXPECT_EQ(sdk::HoldersOf(fisher)[0].name, "its own switch");
    EXPECT_TRUE(fisher.switches.empty());
    EXPECT_TRUE(EntryOf(&fisher)->wasOn);

    // The same id again: one holder, with the newer name.
    EXPECT_TRUE(sdk::Hold(fisher, {"run:fish", "the fishing run, again"}));
    const std::vector<sdk::Owner> holders = sdk::HoldersOf(fisher);
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[1].name, "the fishing run, again");
    // HeldBy matches the whole id: "run" does not match "run:fish".
    EXPECT_TRUE(sdk::HeldBy(fisher, "run:fish"));
    EXPECT_FALSE(sdk::HeldBy(fisher, "run"));
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(Switches, HoldSwitchesOnOnlyWhatHasASwitchAndGoesOn) {
    SwitchModule& miner = Add("Auto Miner");
    SwitchModule& stubborn = Add("Stubborn");
    stubborn.refusesOn = true;
    SwitchModule& plain = Add("Plain");
    plain.hasSwitch = false;
    SwitchModule& stranger = Add("Stranger");
    m_made.pop_back();  // never hosted
    Host();

    // An off module is switched on, the log names the holder, and the run is its only holder
    // because the module was not on by itself.
    EXPECT_TRUE(sdk::Hold(miner, kRun));
    EXPECT_TRUE(miner.on);
    EXPECT_EQ(NewLines(), Lines{"Auto Miner: switched on by the fishing run"});
    EXPECT_EQ(HolderIds(miner), Ids{"run:fish"});

    // Stubborn was asked once but stayed off. Hold therefore returns false and records no holder.
    EXPECT_FALSE(sdk::Hold(stubborn, kRun));
    EXPECT_EQ(stubborn.switches, std::vector<bool>{true});
    // Plain has no switch and Stranger is not hosted, so neither is asked to switch.
    EXPECT_FALSE(sdk::Hold(plain, kRun));
    EXPECT_FALSE(sdk::Hold(stranger, kRun));
    EXPECT_TRUE(plain.switches.empty());
    EXPECT_TRUE(stranger.switches.empty());
    EXPECT_TRUE(sdk::HoldersOf(stubborn).empty());
    EXPECT_TRUE(sdk::HoldersOf(plain).empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(Switches, TheUsersSwitchOffEndsEveryHold) {
    SwitchModule& miner = Add("Auto Miner");
    Host();
    sdk::Hold(miner, kRun);
    // The user's hold is added after the run's.
    SwitchByUser(miner, true);
    EXPECT_EQ(HolderIds(miner), (Ids{"run:fish", "user"}));
    NewLines();
    // The user's switch-off removes every holder, the run included, and clears wasOn.
    SwitchByUser(miner, false);
    EXPECT_FALSE(miner.on);
    EXPECT_TRUE(sdk::HoldersOf(miner).empty());
    EXPECT_FALSE(EntryOf(&miner)->wasOn);
    EXPECT_EQ(NewLines(), Lines{"Auto Miner: switched off - by you"});
}

TEST_F(Switches, LettingGoLeavesTheModuleOnWhileAnotherHoldsIt) {
    SwitchModule& miner = Add("Auto Miner");
    Host();
    sdk::Hold(miner, kRun);
    sdk::Hold(miner, sdk::UserOwner());
    NewLines();

    // Letting go for an owner that holds nothing changes nothing and logs nothing.
    sdk::LetGo(miner, {"someone", "someone else"});  // holds nothing: no change
    // The run lets go, but the user still holds the miner, so it stays on without a log line.
    sdk::LetGoOfAll(kRun);
    EXPECT_TRUE(miner.on);
    EXPECT_EQ(HolderIds(miner), Ids{"user"});
    EXPECT_TRUE(NewLines().empty());

    // With the last holder gone, the module goes off and the log names who let go.
    sdk::LetGo(miner, sdk::UserOwner());
    EXPECT_FALSE(miner.on);
    EXPECT_TRUE(sdk::HoldersOf(miner).empty());
    EXPECT_EQ(NewLines(), Lines{"Auto Miner: switched off - you let go of it, and nobody else has it on"});
}

TEST_F(Switches, LetGoIsExactButLetGoOfAllTakesTheOwnersUnderTheId) {
    SwitchModule& one = Add("One");
    SwitchModule& two = Add("Two");
    SwitchModule& three = Add("Three");
    SwitchModule& four = Add("Four");
    Host();
    sdk::Hold(one, {"R", "the route"});
    sdk::Hold(two, {"R/leg 2", "the route's second leg"});
    sdk::Hold(three, {"Rx", "another route"});
    sdk::Hold(four, {"R/leg 3", "the route's third leg"});
    sdk::Hold(four, sdk::UserOwner());
    NewLines();

    // LetGo takes only the exact id, so "R/leg 2" still holds Two.
    sdk::LetGo(two, {"R", "the route"});  // exact ids only
    EXPECT_TRUE(two.on);

    // LetGoOfAll takes "R" and every id under "R/", but not "Rx". Four loses "R/leg 3" yet stays
    // on for the user. The log lines name the owner passed here, even for Two's leg holder.
    sdk::LetGoOfAll({"R", "the route"});
    EXPECT_FALSE(one.on);
    EXPECT_FALSE(two.on);
    EXPECT_TRUE(three.on);
    EXPECT_TRUE(four.on);
    EXPECT_EQ(HolderIds(three), Ids{"Rx"});
    EXPECT_EQ(HolderIds(four), Ids{"user"});
    EXPECT_EQ(NewLines(), (Lines{"One: switched off - the route let go of it, and nobody else has it on",
                                 "Two: switched off - the route let go of it, and nobody else has it on"}));
}

TEST_F(Switches, AChainOfHoldersGoesOffLinkByLink) {
    SwitchModule& alpha = Add("Alpha");
    SwitchModule& bravo = Add("Bravo");
    SwitchModule& charlie = Add("Charlie");
    Host();
    SwitchByUser(alpha, true);
    // OwnerFor with only a module makes an owner named after the module. With a text, the id
    // becomes the module's name, a slash and that text.
    ASSERT_TRUE(sdk::Hold(bravo, sdk::OwnerFor(&alpha, nullptr, nullptr)));
    ASSERT_TRUE(sdk::Hold(charlie, sdk::OwnerFor(&bravo, nullptr, "the bait")));
    EXPECT_EQ(HolderIds(charlie), Ids{"Bravo/the bait"});
    NewLines();

    // Switching Alpha off passes down the chain: Bravo goes off because Alpha held it, and then
    // Charlie because Bravo held it. No holder is left anywhere.
    SwitchByUser(alpha, false);
    EXPECT_EQ(NewLines(), (Lines{"Alpha: switched off - by you",
                                 "Bravo: switched off - Alpha, which had it switched on, is off",
                                 "Charlie: switched off - Bravo, which had it switched on, is off"}));
    EXPECT_FALSE(bravo.on);
    EXPECT_FALSE(charlie.on);
    EXPECT_TRUE(g_holders.Empty());
}

TEST_F(Switches, TwoModulesHoldingEachOtherStillGoOff) {
    SwitchModule& alpha = Add("Alpha");
    SwitchModule& bravo = Add("Bravo");
    Host();
    sdk::Hold(alpha, sdk::OwnerFor(&bravo, nullptr, nullptr));
    sdk::Hold(bravo, sdk::OwnerFor(&alpha, nullptr, nullptr));
    NewLines();
    // Mutual holds do not loop. Alpha goes off, Bravo follows, and no holder remains.
    sdk::SwitchOff(alpha, sdk::UserOwner());
    EXPECT_EQ(NewLines(), (Lines{"Alpha: switched off - by you",
                                 "Bravo: switched off - Alpha, which had it switched on, is off"}));
    EXPECT_TRUE(g_holders.Empty());
}

TEST_F(Switches, HandOverMovesHoldsWithoutSwitching) {
    SwitchModule& alpha = Add("Alpha");
    SwitchModule& bravo = Add("Bravo");
    SwitchModule& charlie = Add("Charlie");
    Host();
    sdk::Hold(alpha, {"run:1", "run one"});
    sdk::Hold(alpha, {"run:1/step", "a step of run one"});
    sdk::Hold(alpha, sdk::UserOwner());
    sdk::Hold(bravo, {"run:1/x", "x"});
    sdk::Hold(bravo, {"plan", "the plan"});
    sdk::Hold(charlie, {"run:10", "run ten"});
    NewLines();
    // "run:1" and every id under "run:1/" become "plan", but "run:10" does not. Alpha's two run
    // holds collapse into one plan holder placed after "user". Bravo keeps its existing plan
    // holder under the old name. Nothing is switched and nothing is logged.
    sdk::HandOver("run:1", {"plan", "the new plan"});
    EXPECT_EQ(HolderIds(alpha), (Ids{"user", "plan"}));
    EXPECT_EQ(HolderIds(bravo), Ids{"plan"});
    EXPECT_EQ(sdk::HoldersOf(bravo)[0].name, "the plan");
    EXPECT_EQ(HolderIds(charlie), Ids{"run:10"});
    EXPECT_TRUE(NewLines().empty());
    EXPECT_TRUE(alpha.on && bravo.on && charlie.on);
}

TEST_F(Switches, TheTickNoticesAModuleThatWentOffByItself) {
    SwitchModule& alpha = Add("Alpha");
    SwitchModule& bravo = Add("Bravo");
    SwitchModule& charlie = Add("Charlie");
    Host();
    SwitchByUser(alpha, true);
    sdk::Hold(bravo, sdk::OwnerFor(&alpha, nullptr, nullptr));
    charlie.on = true;  // on by itself, held by nobody
    NewLines();

    alpha.on = false;
    // Reconciling compares each module's IsOn with its entry's wasOn. Alpha went off by itself, so
    // its holders are cleared, wasOn becomes false, and what it held goes off; only Bravo's line
    // is logged.
    for (Entry& entry : Entries()) ReconcileSwitch(entry);
    EXPECT_EQ(NewLines(), Lines{"Bravo: switched off - Alpha, which had it switched on, is off"});
    EXPECT_TRUE(sdk::HoldersOf(alpha).empty());
    EXPECT_FALSE(EntryOf(&alpha)->wasOn);
    // Charlie was on with no holder, so it gets "direct" and wasOn true.
    EXPECT_EQ(HolderIds(charlie), Ids{"direct"});
    EXPECT_TRUE(EntryOf(&charlie)->wasOn);
    EXPECT_TRUE(EntryOf(&charlie)->hasSwitch);
}

TEST_F(Switches, AModuleThatWillNotGoOffIsLoggedAndHeldByItselfAtTheNextTick) {
    SwitchModule& alpha = Add("Alpha");
    SwitchModule& bravo = Add("Bravo");
    alpha.refusesOff = true;
    Host();
    SwitchByUser(alpha, true);
    sdk::Hold(bravo, sdk::OwnerFor(&alpha, nullptr, nullptr));
    NewLines();
    SwitchByUser(alpha, false);
    // The switch-off is logged even though Alpha refused it. wasOn stays true.
    EXPECT_EQ(NewLines(), Lines{"Alpha: switched off - by you"});
    EXPECT_TRUE(EntryOf(&alpha)->wasOn);
    EXPECT_TRUE(bravo.on);  // no AfterOff: what it holds stays held
    for (Entry& entry : Entries()) ReconcileSwitch(entry);
    // At the next reconcile Alpha is still on with no holder, so it becomes held by itself.
    EXPECT_EQ(HolderIds(alpha), Ids{"direct"});
}

TEST_F(Switches, AFaultedHolderKeepsKindFourOnAsTheUsersAndSwitchesTheRestOff) {
    SwitchModule& faulty = Add("Faulty", 1);
    SwitchModule& keeper = Add("Keeper", 4);
    SwitchModule& follower = Add("Follower", 3);
    Host();
    SwitchByUser(faulty, true);
    sdk::Hold(keeper, sdk::OwnerFor(&faulty, nullptr, "fishing"));
    sdk::Hold(follower, sdk::OwnerFor(&faulty, nullptr, nullptr));
    NewLines();

    // Guarded returns false for a throwing body. The error line comes first, then one line for
    // each module the faulted one held, in host order.
    EXPECT_FALSE(Guarded(faulty, "OnTick", [] { throw std::runtime_error("broken"); }));
    const Lines lines = NewLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("ERROR module \"Faulty\" faulted in OnTick", 0), 0u);
    // Kind 4 stays on and is handed to the user, under the name "you". Kind 3 goes off.
    EXPECT_EQ(lines[1], "Keeper: stays on, as your own - Faulty, which had it switched on, ran into an error");
    EXPECT_EQ(lines[2], "Follower: switched off - Faulty, which had it switched on, ran into an error");
    EXPECT_TRUE(keeper.on);
    EXPECT_EQ(HolderIds(keeper), Ids{"user"});
    EXPECT_EQ(sdk::HoldersOf(keeper)[0].name, "you");
    EXPECT_FALSE(follower.on);
    EXPECT_FALSE(faulty.on);  // the guard turned its own switch off
    EXPECT_TRUE(sdk::HoldersOf(faulty).empty());
    EXPECT_FALSE(EntryOf(&faulty)->wasOn);
    EXPECT_TRUE(sdk::Faulted(faulty));
    // A faulted module reports state 1.
    EXPECT_EQ(sdk::StateOf(faulty), 1);
}

TEST_F(Switches, AFaultedCallerGetsNothingDone) {
    SwitchModule& faulty = Add("Faulty", 1);
    SwitchModule& other = Add("Other");
    Host();
    SwitchByUser(faulty, true);
    SwitchByUser(other, true);
    bool held = true;
    // The guard turns a faulted module's switch off with the module as the caller.
    faulty.onSwitch = [&](bool on) {
        if (on) return;
        held = sdk::Hold(other, sdk::OwnerFor(&faulty, nullptr, nullptr));
        sdk::SwitchOff(other, sdk::OwnerFor(&faulty, nullptr, nullptr));
        sdk::LetGoOfAll(sdk::UserOwner());
        sdk::HandOver("user", sdk::OwnerFor(&faulty, nullptr, nullptr));
    };
    Guarded(faulty, "OnTick", [] { throw std::runtime_error("broken"); });
    EXPECT_FALSE(held);
    EXPECT_TRUE(other.on);
    EXPECT_EQ(HolderIds(other), Ids{"user"});
}

TEST_F(Switches, ARunWithNoNamesSwitchesOffWhatARunMaySwitch) {
    SwitchModule& plain = Add("Plain", 1);
    SwitchModule& three = Add("Three", 3);
    SwitchModule& four = Add("Four", 4);
    SwitchModule& off = Add("Off", 3);
    SwitchModule& five = Add("Five", 5);
    for (SwitchModule* module : {&plain, &three, &four, &five}) module->on = true;
    Host();
    // With no names and the last argument true, every kind 3 and kind 4 module that is on goes
    // off. Kinds 1 and 5 stay on, and Off, already off, is never asked. The log follows host
    // order.
    EXPECT_TRUE(sdk::SwitchOnForRun(kRun, {}, true).empty());
    EXPECT_TRUE(plain.on);
    EXPECT_TRUE(five.on);
    EXPECT_FALSE(three.on);
    EXPECT_FALSE(four.on);
    EXPECT_TRUE(off.switches.empty());
    EXPECT_EQ(NewLines(), (Lines{"Three: switched off - by the fishing run", "Four: switched off - by the fishing run"}));
    // No names and nothing to switch off: nothing at all.
    three.on = true;
    // With no names and false, nothing is switched, even a kind 3 module that is on.
    EXPECT_TRUE(sdk::SwitchOnForRun(kRun, {}, false).empty());
    EXPECT_TRUE(three.on);
}

TEST_F(Switches, ARunReportsWhatItCouldNotSwitchOn) {
    Add("Plain", 1);
    SwitchModule& stubborn = Add("Stubborn", 3);
    stubborn.refusesOn = true;
    stubborn.status = "no tool in the pack";
    SwitchModule& helper = Add("Helper", 4);
    SwitchModule& sitter = Add("Sitter", 3);
    SwitchModule& other = Add("Other", 3);
    helper.on = true;
    sitter.refusesOn = true;
    other.on = true;
    Host();
    // Problems come in the order of the names. Kind 1 is refused outright, and an unknown name is
    // reported. A refusal is followed by the module's status after a colon, or nothing when the
    // status is empty.
    const std::vector<std::string> problems =
        sdk::SwitchOnForRun(kRun, {"Plain", "Nowhere", "Stubborn", "Helper", "Sitter"}, true);
    EXPECT_EQ(problems, (std::vector<std::string>{"Plain is not something a run switches on",
                                                  "there is no module called \"Nowhere\"",
                                                  "Stubborn did not switch on: no tool in the pack",
                                                  "Sitter did not switch on"}));
    EXPECT_TRUE(helper.on);
    // Helper was already on, so it is held by itself first and then by the run.
    EXPECT_EQ(HolderIds(helper), (Ids{"direct", "run:fish"}));
    // Other was not named but is kind 3 and on, so the true argument switches it off.
    EXPECT_FALSE(other.on);
}

TEST_F(Switches, SwitchOffOthersGoesByKindThenHostOrder) {
    SwitchModule& three = Add("Three", 3);
    SwitchModule& four = Add("Four", 4);
    SwitchModule& five = Add("Five", 5);
    SwitchModule& kept = Add("Kept", 3);
    SwitchModule& plain = Add("Plain", 1);
    for (SwitchModule* module : {&three, &four, &five, &kept, &plain}) module->on = true;
    Host();
    SwitchOffOthers({"plan", "the plan"}, &kept);
    // The expected order puts kind 5 first, then kinds 3 and 4 in host order. Kind 1 and the kept
    // module stay on.
    EXPECT_EQ(NewLines(), (Lines{"Five: switched off - by the plan", "Three: switched off - by the plan",
                                 "Four: switched off - by the plan"}));
    EXPECT_TRUE(kept.on);
    EXPECT_TRUE(plain.on);
}

TEST_F(Switches, TheSafeStartsModulesComeBackAsTheUsersOwn) {
    SwitchModule& alpha = Add("Alpha");
    SwitchModule& bravo = Add("Bravo");
    Host();
    g_safeStartOff = {"Alpha", "Gone"};
    // Each listed module that is hosted comes on held by the user. "Gone" is skipped, and the list
    // is emptied.
    SwitchSafeStartBackOn();
    EXPECT_TRUE(alpha.on);
    EXPECT_EQ(HolderIds(alpha), Ids{"user"});
    EXPECT_TRUE(g_safeStartOff.empty());
    EXPECT_EQ(NewLines(), Lines{"Alpha: switched on by you"});

    g_safeStartOff = {"Bravo"};
    // Forgetting the list empties it without switching anything.
    ForgetSafeStartList();
    EXPECT_TRUE(g_safeStartOff.empty());
    EXPECT_FALSE(bravo.on);
}

TEST_F(Switches, GoingOffClearsTheModulesActivitiesAndKindedNotes) {
    SwitchModule& alpha = Add("Alpha");
    SwitchModule& bravo = Add("Bravo");
    Host();
    SwitchByUser(alpha, true);
    sdk::detail::SharedState& shared = sdk::detail::Shared();
    shared.m_activities[1] = {&alpha, "Alpha", 1, 3, "", 99999999};
    shared.m_activities[2] = {&bravo, "Bravo", 1, 4, "", 99999999};
    // One timed note of Alpha's has a nonzero second value and one has zero.
    shared.m_timedNotes = {{&alpha, 0x02, "a", "", 99999999}, {&alpha, 0x00, "kept", "", 99999999}};
    shared.m_recentNotes = {{&alpha, 0x02, 1}};
    SwitchByUser(alpha, false);
    // Only Alpha's slot is cleared; Bravo's stays. Of Alpha's timed notes, the one with the
    // nonzero value goes and the one with zero stays.
    EXPECT_EQ(shared.m_activities[1].m_owner, nullptr);
    EXPECT_EQ(shared.m_activities[2].m_owner, &bravo);
    ASSERT_EQ(shared.m_timedNotes.size(), 1u);
    EXPECT_EQ(shared.m_timedNotes[0].m_text, "kept");
    EXPECT_EQ(shared.m_recentNotes.size(), 1u);  // only a fault clears those
}

TEST_F(SwitchQuestions, StateOfReadsTheStatusWords) {
    SwitchModule& module = Add("Worker", 1);
    module.on = true;
    Host();
    struct Case {
        const char* status;
        int state;
    };
    // For an on module, the state is read from its status words. Case matters for some words and
    // not others: "no enemy near" gives 2 but "No enemy near" gives 3, while both forms of "no
    // fish here" give 5.
    const Case cases[] = {
        {"", 2},
        {"waiting for a boat", 2},
        {"waiting, no tool", 6},
        {"Waiting for a boat", 3},
        {"fishing", 3},
        {"cannot reach the bank", 5},
        {"fishing, OUT OF bait", 5},
        {"no fish here", 5},
        {"No fish here", 5},
        {"no run planned", 3},
        {"no enemy near", 2},
        {"No enemy near", 3},
        {"with a pick in hand", 2},
        {"without a pick", 3},
        {"not in the world", 6},
    };
    for (const Case& c : cases) {
        module.status = c.status;
        // The status is added to the failure message, so a failing case names itself.
        EXPECT_EQ(sdk::StateOf(module), c.state) << '"' << c.status << '"';
    }
    module.on = false;
    module.status = "fishing";
    // An off module gives 1 whatever its status says.
    EXPECT_EQ(sdk::StateOf(module), 1);
    module.state = 7;
    // A nonzero StateNow answer wins over that 1.
    EXPECT_EQ(sdk::StateOf(module), 7);
}

TEST_F(SwitchQuestions, AModuleWithoutASwitchIsIdleOrBusyByItsStatus) {
    SwitchModule& module = Add("Watcher", 1);
    module.hasSwitch = false;
    Host();
    // A module without a switch gives 2 with an empty status and 3 with any other status. A null
    // status reads as empty.
    EXPECT_EQ(sdk::StateOf(module), 2);
    module.status = "counting";
    EXPECT_EQ(sdk::StateOf(module), 3);
    EXPECT_EQ(StatusOf(module), "counting");
    module.status = nullptr;
    EXPECT_EQ(StatusOf(module), "");
}

TEST_F(SwitchQuestions, FaultsAnswerWhatWasSetBeforeThem) {
    SwitchModule& ready = Add("Ready", 3);
    SwitchModule& broken = Add("Broken", 3);
    broken.readinessThrows = true;
    Host();
    const std::vector<sdk::Need> needs = sdk::NeedsOf(ready);
    ASSERT_EQ(needs.size(), 1u);
    EXPECT_EQ(needs[0].what, "a tool");
    EXPECT_EQ(needs[0].detail, "a pick");
    EXPECT_EQ(needs[0].value, 2);
    // Broken pushed a need and then threw. NeedsOf returns nothing, and the module is faulted with
    // state 1.
    EXPECT_TRUE(sdk::NeedsOf(broken).empty());
    EXPECT_TRUE(sdk::Faulted(broken));
    EXPECT_EQ(sdk::StateOf(broken), 1);
    const SwitchState state = SwitchOf(broken);
    // A faulted module reports no switch and off, whatever its own answers are.
    EXPECT_FALSE(state.hasSwitch);
    EXPECT_FALSE(state.isOn);

    SwitchModule& plain = Add("Plain", 1);
    plain.on = true;
    // Host is called again with only Plain made.
    m_made = {&plain};
    Host();
    // Plain is kind 1 and has a switch, yet the run's view shows no switch. The plain view still
    // reports it on.
    EXPECT_FALSE(RunSwitchOf(plain).hasSwitch);
    EXPECT_TRUE(SwitchOf(plain).isOn);
}

}  // namespace
}  // namespace ashen::internal
