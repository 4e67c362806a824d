// Pauses and the expiry of the shared automation state.
#include "core/host/shared_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/host/guard.h"
#include "core/host/registry.h"
#include "tests/core/host_switches/fixture.h"

namespace ashen::sdk {
namespace {

using Lines = std::vector<std::string>;
using test::SwitchModule;

using Pauses = test::HostTest;
using SharedExpiry = test::HostTest;

TEST_F(Pauses, NumberedInTheOrderRaisedAndLoggedWithTheRaiser) {
    SwitchModule& fisher = Add("Auto Fisher");
    Host();
    // Raised inside Guarded for fisher, A records Auto Fisher as its raiser. B, raised outside any
    // guard, has an empty raiser. Numbers follow raise order, and the last argument becomes
    // liftedByResume.
    internal::Guarded(fisher, "OnTick", [] { RaisePause("A", "a player came near", 7, false); });
    RaisePause("B", "low health", 0, true);
    EXPECT_EQ(NewLines(), (Lines{"pause: \"A\" begins, raised by Auto Fisher - a player came near",
                                 "pause: \"B\" begins - low health"}));
    const std::vector<Pause> pauses = sdk::Pauses();
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].name, "A");
    EXPECT_EQ(pauses[0].number, 1u);
    EXPECT_EQ(pauses[0].raisedBy, "Auto Fisher");
    EXPECT_EQ(pauses[0].code, 7);
    EXPECT_FALSE(pauses[0].liftedByResume);
    EXPECT_EQ(pauses[1].name, "B");
    EXPECT_EQ(pauses[1].number, 2u);
    EXPECT_EQ(pauses[1].raisedBy, "");
    // PauseReason gives the reason of the latest pause, B. PauseInForce is case-sensitive: "a"
    // does not match "A".
    EXPECT_STREQ(PauseReason(), "low health");
    EXPECT_FALSE(OnlyPause("A"));
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(PauseInForce("A"));
    EXPECT_FALSE(PauseInForce("a"));

    // Raising A again changes it silently and keeps its number and start.
    Wait(5000);
    // Raising A again takes the new null reason as empty and the new code 9. It keeps A's number,
    // raiser and start, and logs nothing.
    RaisePause("A", nullptr, 9, true);
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(sdk::Pauses()[0].number, 1u);
    EXPECT_EQ(sdk::Pauses()[0].reason, "");
    EXPECT_EQ(sdk::Pauses()[0].code, 9);
    EXPECT_EQ(sdk::Pauses()[0].raisedBy, "Auto Fisher");

    EndPause("B");
    // Empty even though A is still in force, because A's reason was cleared when it was raised
    // again.
    EXPECT_STREQ(PauseReason(), "");
    EXPECT_TRUE(OnlyPause("A"));
    EndPause("A");
    // Both pauses were raised before the 5000 ms wait, so both last 0 min 05 s.
    EXPECT_EQ(NewLines(), (Lines{"pause: \"B\" ends after 0 min 05 s", "pause: \"A\" ends after 0 min 05 s"}));
    EXPECT_FALSE(Paused());
    EXPECT_STREQ(PauseReason(), "");
}

TEST_F(Pauses, ResumeLiftsOnlyThePausesItMayLift) {
    RaisePause("A", "waiting for the boat", 0, true);
    RaisePause("B", "the bank is full", 0, false);
    RaisePause("C", "low health", 0, true);
    NewLines();
    // 61500 ms is shown as 1 min 01 s; the half second is dropped.
    Wait(61500);
    EXPECT_EQ(Resume(), 1);
    EXPECT_EQ(NewLines(), (Lines{"pause: \"A\" is lifted by resuming after 1 min 01 s",
                                 "pause: \"C\" is lifted by resuming after 1 min 01 s"}));
    // Only A and C were raised as lifted by resume; B stays, and its reason becomes the one
    // reported.
    EXPECT_TRUE(OnlyPause("B"));
    EXPECT_STREQ(PauseReason(), "the bank is full");
}

TEST_F(Pauses, PausedSinceTellsOfPausesRaisedLater) {
    RaisePause("A", "", 0, false);
    RaisePause("B", "", 0, false);
    EndPause("A");
    EndPause("B");
    // PausesRaised counts every raise, ended ones included.
    EXPECT_EQ(PausesRaised(), 2);
    // With no pause in force, PausedSince is false even though A and B were raised after 0.
    EXPECT_FALSE(PausedSince(0));
    EXPECT_FALSE(PausedSince(2));
    RaisePause("C", "", 0, false);
    // C is number 3 and in force, so it counts for PausedSince(2) but not for PausedSince(3).
    EXPECT_TRUE(PausedSince(2));
    EXPECT_FALSE(PausedSince(3));
    EXPECT_EQ(PausesRaised(), 3);
}

TEST_F(Pauses, EndingAPauseNotInForceSaysNothing) {
    EndPause("never raised");
    // Ending a pause never raised, and resuming with none in force, log nothing.
    EXPECT_EQ(Resume(), 0);
    EXPECT_TRUE(NewLines().empty());
    // A pause whose start was never noted ends after no time at all.
    detail::Shared().m_pauses.push_back({"odd", "", "", 0, false, 1, nullptr});
    EndPause("odd");
    EXPECT_EQ(NewLines(), Lines{"pause: \"odd\" ends after 0 min 00 s"});
}

TEST_F(Pauses, APauseOfAModuleThatFaultsWaitsForResume) {
    SwitchModule& fisher = Add("Auto Fisher");
    Host();
    // One pause is raised as not lifted by resume and one as lifted. The next guarded call then
    // faults the module.
    internal::Guarded(fisher, "OnTick", [] {
        RaisePause("hold", "a player came near", 0, false);
        RaisePause("lifted", "low health", 0, true);
    });
    internal::Guarded(fisher, "OnTick", [] { throw std::runtime_error("broken"); });
    const std::vector<Pause> pauses = sdk::Pauses();
    ASSERT_EQ(pauses.size(), 2u);
    // After the fault, the module's non-resumable pause gets a note added to its reason, becomes
    // liftable by resume and loses its raiser. The other pause is left unchanged.
    EXPECT_EQ(pauses[0].reason, "a player came near (Auto Fisher has stopped: resume when you are ready)");
    EXPECT_TRUE(pauses[0].liftedByResume);
    EXPECT_EQ(pauses[1].reason, "low health");
    EXPECT_EQ(detail::Shared().m_pauses[0].m_raiser, nullptr);
    NewLines();
    // Resume then lifts both pauses, giving two log lines.
    EXPECT_EQ(Resume(), 0);
    EXPECT_EQ(NewLines().size(), 2u);
}

TEST_F(SharedExpiry, SlotsAndNotesGoWhenTheirTimeComes) {
    SwitchModule& fisher = Add("Auto Fisher");
    detail::SharedState& shared = detail::Shared();
    // Two slots due at 5000 and 5001. ExpireShared(5000) clears the one due at 5000 and keeps the
    // later one. Timed notes are treated the same way.
    shared.m_activities[0] = {&fisher, "Wren", 1, 3, "", 5000};
    shared.m_activities[1] = {&fisher, "Wren", 1, 3, "", 5001};
    shared.m_timedNotes = {{&fisher, 1, "due", "", 5000}, {&fisher, 1, "later", "", 5001}};
    shared.m_recentNotes = {{&fisher, 1, 0}, {&fisher, 1, 1}, {&fisher, 1, 4000}};

    internal::ExpireShared(5000);
    EXPECT_EQ(shared.m_activities[0].m_owner, nullptr);
    EXPECT_EQ(shared.m_activities[0].m_label, "");
    EXPECT_EQ(shared.m_activities[1].m_owner, &fisher);
    ASSERT_EQ(shared.m_timedNotes.size(), 1u);
    EXPECT_EQ(shared.m_timedNotes[0].m_text, "later");
    // At 5000 the recent notes are 5000, 4999 and 1000 ms old, so all three stay.
    EXPECT_EQ(shared.m_recentNotes.size(), 3u);

    internal::ExpireShared(10001);  // the note made at 0 is 10001 ms old
    ASSERT_EQ(shared.m_recentNotes.size(), 2u);
    EXPECT_EQ(shared.m_recentNotes[0].m_at, 1u);  // exactly 10000 ms old: stays
    // By 10001 the slot due at 5001 has passed too.
    EXPECT_EQ(shared.m_activities[1].m_owner, nullptr);
}

TEST_F(SharedExpiry, TheLiveSlotOfTheHighestPrioritySpeaks) {
    SwitchModule& fisher = Add("Auto Fisher");
    detail::SharedState& shared = detail::Shared();
    // With no live slot the answer is empty.
    EXPECT_EQ(shared.ChosenActivity(0), "");
    shared.m_activities[0] = {&fisher, "Wren", 2, 3, "", 100};
    shared.m_activities[2] = {&fisher, "Wren", 2, 10, "", 100};
    shared.m_activities[3] = {&fisher, "Brin", 9, 3, "a wolf", 50};
    // At 49 the Brin slot is live and its third value, 9, beats Wren's 2. Its own text is used
    // after the name.
    EXPECT_EQ(shared.ChosenActivity(49), "Brin: a wolf");
    // At 50 the Brin slot is no longer live, so a slot whose time equals now is gone. Slots 0 and
    // 2 tie on 2, and the test expects the word for slot 0's fourth value, 3.
    EXPECT_EQ(shared.ChosenActivity(50), "Wren: fighting");  // the earlier slot on a tie
    shared.m_activities[0] = {&fisher, "Wren", 2, 0, "", 100};
    // A fourth value of 0 with no text gives the name alone.
    EXPECT_EQ(shared.ChosenActivity(50), "Wren");
    shared.m_activities[0].m_owner = nullptr;
    // A slot with no owner is skipped, so slot 2 speaks, with the word the test expects for 10.
    EXPECT_EQ(shared.ChosenActivity(50), "Wren: gathering");
}

}  // namespace
}  // namespace ashen::sdk
