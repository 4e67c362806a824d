// The status report and the status page's readers, in a running session.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/host/accessors.h"
#include "core/host/cost.h"
#include "core/host/crash.h"
#include "core/host/guard.h"
#include "core/host/profiles.h"
#include "core/host/registry.h"
#include "core/host/status.h"
#include "core/host/switches.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/data/tables.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_session.h"
#include "tools/record_writer.h"

namespace {

namespace platform = ashen::platform;
namespace internal = ashen::internal;
using Lines = std::vector<std::string>;

// Lets a test make the throwing modules fail in OnTick. SetUp puts it back to false, so only a
// test that sets it sees errors.
bool g_throw = false;
// Read by the Switchy factory each time it makes the module, not at registration. A test must set
// it before Begin to get the module made off. SetUp puts it back to true.
bool g_switchyOn = true;

// A module whose answers all come from its constructor. Switch stores the new value without
// condition, so this module never refuses a switch.
class Plain : public ashen::test::NeverFreedModule {
public:
    Plain(const char* title, const char* name, const char* former, bool hasSwitch, bool on, bool throws)
        : m_title(title), m_name(name), m_former(former), m_hasSwitch(hasSwitch), m_on(on), m_throws(throws) {}
    const char* Title() override { return m_title; }
    const char* Name() override { return m_name; }
    const char* FormerNames() override { return m_former; }
    bool HasSwitch() override { return m_hasSwitch; }
    bool IsOn() override { return m_on; }
    void Switch(bool on) override { m_on = on; }
    // Throws only when its own flag and g_throw are both set. The two thrower modules stay quiet
    // until a test sets g_throw.
    void OnTick() override {
        if (m_throws && g_throw) throw std::runtime_error("broken");
    }

private:
    const char* m_title;
    const char* m_name;
    const char* m_former;
    bool m_hasSwitch;
    bool m_on;
    bool m_throws;
};

// Registers the four factories once, during static initialisation, before any test runs. The tests
// expect the module at index 0 to be Switchy Module. They expect the throwers to be reported in
// registration order. "Twitchy" is Switchy's former name, which the safe-start list lookup must
// find.
const bool g_registered = [] {
    internal::RegisterFactory([]() -> ashen::Module* { return new Plain("Switchy Module", "Switchy", "Twitchy", true, g_switchyOn, false); },
                              "TestSwitchy");
    internal::RegisterFactory([]() -> ashen::Module* { return new Plain("Idle Module", "Idle", "", true, false, false); },
                              "TestIdle");
    internal::RegisterFactory([]() -> ashen::Module* { return new Plain("First Thrower", "Thrower1", "", false, false, true); },
                              "TestThrower1");
    internal::RegisterFactory([]() -> ashen::Module* { return new Plain("Second Thrower", "Thrower2", "", false, false, true); },
                              "TestThrower2");
    return true;
}();

class Status : public ashen::test::HostSession {
protected:
    // The base SetUp runs first, then the globals are reset, then data is read from a folder with
    // the table. A test that wants no data calls UseDataFolder(false) again afterwards.
    void SetUp() override {
        HostSession::SetUp();
        g_throw = false;
        g_switchyOn = true;
        UseDataFolder(true);
    }
    // A data folder with or without an object types table, read before the
    // session starts, so that the read-ahead has no file of it to open.
    void UseDataFolder(bool withTable) {
        // Both folder names end in a slash, because the file name below is joined with a plain +.
        const std::string folder = m_folder / (withTable ? "Data/" : "Empty/");
        platform::MakeFolder(folder);
        if (withTable)
            ashen::tools::WriteRecordFile(folder + "Data07", {ashen::tools::Record().Text("name", "Sword")}, 4);
        ashen::data::SetFolder(folder);
        ashen::data::RecordTable(ashen::data::kObjectTypes);
    }
    // Start followed by one Frame. The tests check safe-start state and log lines right after
    // Begin, so those must be settled by the first frame.
    void Begin() {
        Start();
        Frame();
    }
};

// The text a crash marker holds. The tests write it with a trailing newline and expect it back
// without one, inside longer sentences.
const std::string kCrash = "the game crashed (C0000005 at Game.exe+0x1234)";

// No crash marker, no fault and a readable data folder give an empty report and no safe start. The
// second Frame shows that running on adds nothing.
TEST_F(Status, CleanSessionHasNothingToSay) {
    Begin();
    Frame();
    EXPECT_EQ(internal::StatusReport(), Lines{});
    EXPECT_FALSE(internal::SafeStarted());
    EXPECT_TRUE(internal::SafeStartSwitchedOff().empty());
}

TEST_F(Status, CrashWithASafeStartThatSwitchedOneModuleOff) {
    // A crash marker written before Begin makes the session a safe start. Only Switchy is on at
    // that point: Idle is made off and the throwers have no switch. So exactly one module is
    // switched off, and the report reads "1 module".
    platform::WriteWhole("Tarnwick.crashed", kCrash + "\n", false);
    Begin();
    EXPECT_TRUE(internal::SafeStarted());
    EXPECT_TRUE(Logged("safe start: last time " + kCrash +
                       ". Switched off, and back on from the SDK Status page: Switchy Module"));
    EXPECT_TRUE(Logged("Switchy Module: switched off - a safe start"));
    EXPECT_EQ(internal::SafeStartSwitchedOff(), Lines{"Switchy Module"});
    const Lines report = internal::StatusReport();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0], "Last time " + kCrash +
                             " - Tarnwick.crash.txt next to the game has the report. This is a safe start: 1 module "
                             "that was on is switched off (switch them back on in this menu)");

    // Switching the safe-start modules back on removes the safe-start sentence. It keeps the
    // pointer to the crash report and logs the switch as the user's.
    internal::SwitchSafeStartBackOn();
    EXPECT_EQ(internal::StatusReport(), Lines{"Last time " + kCrash + " - Tarnwick.crash.txt next to the game has the report"});
    EXPECT_TRUE(Logged("Switchy Module: switched on by you"));
}

TEST_F(Status, StandstillHasNoPointerToACrashReportAndNoModuleOnSaysSo) {
    // Switchy is made off, so the safe start finds no module on. A "stood still" marker gives a
    // report line without the pointer to the crash report file.
    g_switchyOn = false;
    platform::WriteWhole("Tarnwick.crashed", "the game stood still and was ended\n", false);
    Begin();
    EXPECT_TRUE(Logged("safe start: last time the game stood still and was ended. No module was on."));
    EXPECT_TRUE(internal::SafeStarted());
    EXPECT_TRUE(internal::g_safeStartOff.empty());
    EXPECT_EQ(internal::StatusReport(), Lines{"Last time the game stood still and was ended"});
}

TEST_F(Status, SafeStartListFindsFormerNamesAndDropsModulesGone) {
    Begin();
    // The list holds names, not titles. "Twitchy" resolves through the former name to Switchy
    // Module, "Gone" matches no module and is dropped, and order follows the list.
    internal::g_safeStartOff = {"Twitchy", "Gone", "Idle"};
    EXPECT_EQ(internal::SafeStartSwitchedOff(), (Lines{"Switchy Module", "Idle Module"}));
    // Cleared so that the hand-set list does not outlive this test.
    internal::g_safeStartOff.clear();
}

TEST_F(Status, FaultedModulesAndServices) {
    Begin();
    // Set after Begin, so the first frame ran cleanly and only the next Frame makes both throwers
    // fail. The service registered below throws on its first run too.
    g_throw = true;
    internal::RegisterService("the test service", [] { throw std::runtime_error("broken"); });
    Frame();
    EXPECT_EQ(internal::FailedServices(), Lines{"the test service"});
    // Both faulted modules share one line, joined with a comma and the plural wording. Each failed
    // service gets its own line after the module faults.
    EXPECT_EQ(internal::StatusReport(),
              (Lines{"First Thrower, Second Thrower ran into errors and are switched off until the game restarts",
                     "What the modules share ran into an error and is not run again in this session: the test "
                     "service"}));
    EXPECT_EQ(internal::FaultedCount(), 2u);
}

TEST_F(Status, OneFaultedModule) {
    Begin();
    // Guarded with a throwing body faults the first module at once, with no tick needed. A single
    // faulted module gets the singular wording.
    internal::Guarded(*internal::Modules().at(0), "OnTick", [] { throw std::runtime_error("broken"); });
    EXPECT_EQ(internal::StatusReport(),
              Lines{"Switchy Module ran into an error and is switched off until the game restarts"});
}

TEST_F(Status, DataFolderNotRead) {
    // Called after SetUp's own call, so the data now points at Empty/. The report names that
    // folder, taken from m_folder's path.
    UseDataFolder(false);
    Begin();
    EXPECT_EQ(internal::StatusReport(),
              Lines{"The game's data files were not read from " + m_folder.Path() +
                    "Empty/: names, items and spells are unknown to the modules"});
}

// StatusLines is fed facts directly, with no session. Default facts give no lines at all.
TEST(StatusLines, EachLineInItsOrder) {
    internal::StatusFacts facts;
    EXPECT_EQ(internal::StatusLines(facts), Lines{});

    // Every fact is set so that every line appears. The expected list fixes their order: last
    // session with safe start, settings, faults, then one line per service, log, slow writer and
    // build. Two safe-start names give "2 modules", and 1000.9 ms is shown as 1000.
    facts.lastSession = "the game crashed (x)";
    facts.safeStartOff = {"A", "B"};
    facts.settingsProblem = "Tarnwick.ini could not be read";
    facts.faulted = {"A"};
    facts.failedServices = {"s1", "s2"};
    facts.logCannotWrite = true;
    facts.writer.running = true;
    facts.writer.slowestMs = 1000.9;
    facts.buildNumber = 25;
    facts.installedBuild = "build 26 is installed: restart the game to use it";
    EXPECT_EQ(internal::StatusLines(facts),
              (Lines{"Last time the game crashed (x) - Tarnwick.crash.txt next to the game has the report. This is "
                     "a safe start: 2 modules that were on are switched off (switch them back on in this menu)",
                     "Tarnwick.ini could not be read",
                     "A ran into an error and is switched off until the game restarts",
                     "What the modules share ran into an error and is not run again in this session: s1",
                     "What the modules share ran into an error and is not run again in this session: s2",
                     "Tarnwick.log cannot be written: what the modules report is lost when the game closes",
                     "The folder the game is in answers slowly: a file took 1000 ms to write (a network drive?). "
                     "The game does not wait for it; a game on a local disk also loads faster",
                     "Running build 25, and build 26 is installed: restart the game to use it"}));

    // 999.99 ms gives no line while 1000.9 ms gave one, so the cut lies between them. 5000 ms with
    // the writer not running gives no line either: the line needs both facts.
    internal::StatusFacts slow;
    slow.writer.running = true;
    slow.writer.slowestMs = 999.99;
    EXPECT_EQ(internal::StatusLines(slow), Lines{});
    slow.writer.slowestMs = 5000;
    slow.writer.running = false;
    EXPECT_EQ(internal::StatusLines(slow), Lines{});
}

TEST_F(Status, CostReadersRepackageTheFigures) {
    Begin();
    // Five more frames, so every module's tick count is above zero.
    for (int i = 0; i < 5; ++i) Frame();
    const auto modules = internal::ModuleCosts();
    // One cost row per entry, in entry order, named by the entry's title. The first row's tick
    // count equals what ModuleCostOf reports for that module.
    ASSERT_EQ(modules.size(), internal::Entries().size());
    EXPECT_EQ(modules[0].m_name, internal::Entries()[0].title);
    EXPECT_EQ(modules[0].m_figures.tick.count, internal::ModuleCostOf(internal::Entries()[0].module).tick.count);
    EXPECT_GT(modules[0].m_figures.tick.count, 0u);

    const auto sections = internal::SectionCosts();
    const auto rows = internal::SectionCostRows();
    ASSERT_EQ(sections.size(), rows.size());
    ASSERT_FALSE(rows.empty());
    // Each section row is compared with the row at the same index. Only the tick figures are
    // filled; drawing and other counts stay at zero.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(sections[i].m_name, rows[i].label);
        EXPECT_EQ(sections[i].m_figures.tick.count, rows[i].count);
        EXPECT_EQ(sections[i].m_figures.tick.totalMs, rows[i].smoothedMs);
        EXPECT_EQ(sections[i].m_figures.tick.smoothedMs, rows[i].worstMs);
        EXPECT_EQ(sections[i].m_figures.tick.worstMs, rows[i].totalMs);
        EXPECT_EQ(sections[i].m_figures.drawing.count, 0u);
        EXPECT_EQ(sections[i].m_figures.other.count, 0u);
    }
    const internal::FrameCostView now = internal::FrameCostNow();
    const internal::FrameCostView summary = internal::FrameCostSummary();
    // The summary and the current view agree on slow frames since load and on the usual frame
    // time.
    EXPECT_EQ(summary.slowFramesSinceLoad, now.slowFramesSinceLoad);
    EXPECT_EQ(summary.usualMs, now.usualMs);
}

// ---- accessors --------------------------------------------------------------------

TEST_F(Status, Accessors) {
    // Checked before Begin: no service has failed before the session starts.
    EXPECT_TRUE(internal::FailedServices().empty());
    Begin();
    EXPECT_EQ(ashen::sdk::ActiveProfile(), "Default");
    EXPECT_TRUE(ashen::sdk::PerCharacterProfiles());
    // CharactersUsing keeps the order of m_characters: Ann and Cy use "A", Bo does not. An unknown
    // profile gives an empty list.
    internal::g_profiles.m_characters = {{"Ann", "A"}, {"Bo", "B"}, {"Cy", "A"}};
    EXPECT_EQ(ashen::sdk::CharactersUsing("A"), (Lines{"Ann", "Cy"}));
    EXPECT_TRUE(ashen::sdk::CharactersUsing("Nobody").empty());
    EXPECT_EQ(ashen::sdk::CharacterProfiles(), internal::g_profiles.m_characters);
    internal::g_profileNotice = "made";
    EXPECT_EQ(ashen::sdk::ProfileNotice(), "made");
    ashen::sdk::ClearProfileNotice();
    EXPECT_EQ(ashen::sdk::ProfileNotice(), "");
    // Compared by address, so DeletedProfile hands back the global itself.
    EXPECT_EQ(&ashen::sdk::DeletedProfile(), &internal::g_deletedProfile);

    int pumped = 0;
    const size_t before = internal::ModalPumpWork().size();
    // A null work item is not added; the list size stays the same.
    ashen::sdk::AddModalPumpWork(nullptr);
    EXPECT_EQ(internal::ModalPumpWork().size(), before);
    ashen::sdk::AddModalPumpWork([&pumped] { ++pumped; });
    // One pump runs the added item once.
    ModalPump();
    EXPECT_EQ(pumped, 1);

    // SaveNow writes the settings file at once, and the file then holds an [SDK] section.
    ashen::sdk::SaveNow();
    EXPECT_NE(Read("Tarnwick.ini").find("[SDK]"), std::string::npos);
}

}  // namespace
