// The SDK Status page: its numbers and texts, what is not in order over a
// session with a faulted module, unreadable settings and a slow folder, the
// safe start's two buttons, and the cost tables.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/host/crash.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/platform/platform.h"
#include "modules/session/sdk_status.h"
#include "tests/modules/session/session_fixture.h"
#include "tests/support/headless_frame.h"
#include "tests/support/run_self.h"

namespace {

namespace internal = ashen::internal;
namespace platform = ashen::platform;
using ashen::test::ItemId;
using ashen::test::Press;
using ashen::test::WindowId;
using session_test::Has;

// Checks the SDK Status page's texts (milliseconds, plurals, the status line and the frame line),
// which modules count as taking time and how their rows sort, and then draws the page over hosted
// modules played on a fake client. One report runs this program again as a child, because the file
// writer starts once per process and only a fresh process can give it a fake clock and a file
// fault first. The safe-start fixture writes a crash marker before the modules start, and each of
// its tests presses one of the two buttons. Pages are read as drawn text and checked for
// substrings, in order where the order matters. The constant is the child test's suite and name,
// so it must match the TEST_F of that name.
constexpr const char* kNotInOrderChild = "SdkStatus.NotInOrderInAProcessOfItsOwn";

// The file writer's clock in that process, in nanoseconds.
std::atomic<int64_t> g_writerNs{0};

TEST(SdkStatusTexts, MillisecondsAndCounts) {
    // The decimals follow the value before rounding: below 0.1 three (0.0999 gives 0.100), below
    // 10 two (9.999 gives 10.00, not 10), and from 10 none (12.6 gives 13); zero falls in the
    // first range.
    const std::pair<double, const char*> ms[] = {{0.0999, "0.100"}, {0.1, "0.10"}, {9.999, "10.00"}, {10, "10"},
                                                 {0.04, "0.040"},  {2.5, "2.50"}, {12.6, "13"},      {0, "0.000"}};
    for (const auto& [value, text] : ms) EXPECT_EQ(sdkstatus::FormatMs(value), text) << value;
    // Every count but 1 takes the "s", zero included.
    EXPECT_STREQ(sdkstatus::Plural(0), "s");
    EXPECT_STREQ(sdkstatus::Plural(1), "");
    EXPECT_STREQ(sdkstatus::Plural(2), "s");
    // Zero gives an empty status, which is what the page test expects when nothing is wrong.
    EXPECT_EQ(sdkstatus::StatusText(0), "");
    EXPECT_EQ(sdkstatus::StatusText(1), "1 thing is not in order");
    EXPECT_EQ(sdkstatus::StatusText(12), "12 things are not in order");
}

TEST(SdkStatusTexts, TheFrameLineHasTheLogsAverageOnlyOnceThereIsOne) {
    internal::FrameCostView frame;
    frame.usualMs = 0.42;
    frame.worstFrameMs = 12.6;
    frame.framesPerSecond = 59.6;
    // The FormatMs rules apply here too: 0.42 keeps two decimals, 12.6 becomes 13, and 59.6 frames
    // a second round to 60.
    EXPECT_EQ(sdkstatus::FrameLine(frame), "Usually 0.42 ms a frame; the worst of these ten minutes 13 ms; 60 frames a second");
    // Once a period average exists, it is added after the usual figure, 0.5 written as 0.50.
    frame.lastPeriodAverageMs = 0.5;
    EXPECT_EQ(sdkstatus::FrameLine(frame),
              "Usually 0.42 ms a frame, 0.50 on average over the last ten minutes the log summed up; the worst of "
              "these ten minutes 13 ms; 60 frames a second");
}

TEST(SdkStatusTexts, OnlyTheModulesThatTakeTimeAndTheirOrder) {
    struct Case {
        double tick, tickWorst, drawing, drawingWorst;
        bool shown;
    };
    // Read together, the cases show a summed smoothed tick and drawing of 0.01 ms (0.005 + 0.005)
    // is shown but 0.0099 is not. A worst of 1 ms in either one is shown on its own, but 0.5 is
    // not.
    const Case cases[] = {
        {0.004, 0.5, 0, 0, false}, {0.004, 1.0, 0, 0, true},  {0.005, 0, 0.005, 0, true},
        {0.005, 0, 0.0049, 0, false}, {0, 0, 0, 1.0, true}, {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        internal::ModuleCostView cost;
        cost.tick.smoothedMs = c.tick;
        cost.tick.worstMs = c.tickWorst;
        cost.drawing.smoothedMs = c.drawing;
        cost.drawing.worstMs = c.drawingWorst;
        EXPECT_EQ(sdkstatus::TakesTime(cost), c.shown) << c.tick << " " << c.tickWorst << " " << c.drawing;
    }

    // Sorted on tick plus drawing: d has 0.2 + 0.2 = 0.4, then b at 0.3. The tie at 0.1 keeps a
    // before c as they were given.
    std::vector<internal::CostRow> rows(4);
    const char* names[] = {"a", "b", "c", "d"};
    const double ticks[] = {0.1, 0.3, 0.1, 0.2};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].m_name = names[i];
        rows[i].m_figures.tick.smoothedMs = ticks[i];
        rows[i].m_figures.drawing.smoothedMs = i == 3 ? 0.2 : 0;
    }
    sdkstatus::SortByCost(rows);
    std::string order;
    for (const internal::CostRow& row : rows) order += row.m_name;
    EXPECT_EQ(order, "dbac") << "tick and drawing together, most first, equal ones in host order";
}

// Page returns the drawn text of the SDK Status page. Fault runs a throwing OnTick for the named
// module through Guarded, which the page then reports as a module switched off after an error.
class SdkStatus : public session_test::SessionModules {
protected:
    std::string Page() { return DrawPage("SDK Status"); }
    void Fault(const std::string& name) {
        // The host lock is held across the lookup and the guarded call, as StatusOf does. The name
        // must be that of a hosted module, since the lookup's result is dereferenced.
        const auto hold = internal::LockHost();
        internal::Guarded(*internal::ModuleNamed(name), "OnTick", [] { throw std::runtime_error("broken"); });
    }
};

TEST_F(SdkStatus, NothingWrongIsSaidInGreenAndTheStatusIsEmpty) {
    StartModules();
    Play(1100);
    EXPECT_EQ(StatusOf("SDK Status"), "");
    const std::string page = Page();
    for (const char* part : {"This session", "Tarnwick build", "Started 2026-03-14 13:00, running for",
                             "Nothing: the settings are saved, the game's data was read, every module runs.",
                             "What the SDK costs a frame", "Usually ", "frames a second"})
        EXPECT_TRUE(Has(page, part)) << part << " in " << page;
    // No log summary has been made yet, so the frame line leaves out the average clause.
    EXPECT_FALSE(Has(page, "on average over the last ten minutes")) << "no summary yet";
    EXPECT_FALSE(Has(page, "switched off after an error"));
    EXPECT_FALSE(Has(page, "Notify")) << "no module of that name";
}

// The file writer starts once per process: the session runs in a child.
TEST(SdkStatusReport, WhatIsNotInOrderWithAFaultedModuleUnreadableSettingsAndASlowFolder) {
    // In the child this parent test skips itself, so it does not start yet another child. In the
    // parent it runs the child test and expects it to exit with 0.
    if (ashen::test::RunAsChild(kNotInOrderChild)) GTEST_SKIP();
    EXPECT_EQ(ashen::test::RunThisProgram(kNotInOrderChild), 0);
}

TEST_F(SdkStatus, NotInOrderInAProcessOfItsOwn) {
    // Skipped in an ordinary run, so that the writer in the main process never gets the fake clock
    // or the fault.
    if (!ashen::test::RunAsChild(kNotInOrderChild)) GTEST_SKIP() << "run by SdkStatusReport";
    // The settings file is there and cannot be read; a file written beside
    // the game takes 1.5 s of the writer's clock.
    ashen::files::detail::TimeJobsOn(ashen::files::detail::TheWriter(), [] { return g_writerNs.load(); });
    // The file is written so that it exists: the read fails with access denied rather than not
    // found, which gives the "is there and could not be read" line.
    platform::WriteWhole("Tarnwick.ini", "[Notices]\r\nseconds = 9\r\n", false);
    platform::UseFileFault([](const std::string& operation, const std::string& path) -> uint32_t {
        if (operation == "read" && path.find("Tarnwick.ini") != std::string::npos) return platform::kErrorAccessDenied;
        // Every operation on that path advances the writer's clock by 1.5 s, so the queued append
        // below is timed at 1500 ms.
        if (path.find("Tarnwick.test.txt") != std::string::npos) g_writerNs += 1500000000;
        return platform::kOk;
    });
    StartModules();
    Fault("Session History");
    // Written by the writer's thread once it runs.
    for (int i = 0; i < 10000 && !ashen::files::WriterState().running; ++i) platform::SleepMs(1);
    ASSERT_TRUE(ashen::files::WriterState().running);
    ashen::files::Append("Tarnwick.test.txt", "slow\n");
    ashen::files::Flush(15000);
    // The fault is removed only after the flush, so the append is timed under it and later reads
    // during Play are not denied.
    platform::UseFileFault(nullptr);
    Play(1100);

    const std::string page = Page();
    const std::vector<std::string> lines = {
        "1 module switched off after an error",
        "Tarnwick.ini is there and could not be read: it is left alone, and nothing is saved to it until it has been "
        "read.",
        "Past sessions ran into an error and is switched off until the game restarts.",
        "The folder the game is in answers slowly: a file took 1500 ms to write (a network drive?). The game does not "
        "wait for it; a game on a local disk also loads faster."};
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. A missing line leaves the position unchanged.
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = page.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in order in " << page;
        if (found != std::string::npos) at = found;
    }
    EXPECT_FALSE(Has(page, "Nothing: "));
    // The three are the faulted module, the unreadable settings and the slow folder.
    EXPECT_EQ(StatusOf("SDK Status"), "3 things are not in order");
}

// The crash marker is written before StartModules, so this start finds a crashed last run and
// switches off the modules that are on by default. SetUp checks the list, its order, both buttons
// and Notices being off; each test then presses one button.
class SafeStart : public SdkStatus {
protected:
    void SetUp() override {
        SdkStatus::SetUp();
        // The last run crashed with the modules that are on by default on.
        platform::WriteWhole("Tarnwick.crashed", "the game crashed (C0000005 at Game.exe+0x1234)\n", false);
        StartModules();
        ASSERT_EQ(internal::SafeStartSwitchedOff(), (std::vector<std::string>{"Rare monsters", "Notices", "Peek inside",
                                                                              "Shops and Banks", "Players"}));
        const std::string page = Page();
        EXPECT_TRUE(Has(page, "Switched off by the safe start: Rare monsters, Notices, Peek inside, Shops and Banks, Players.")) << page;
        EXPECT_TRUE(Has(page, "[ Switch them back on ]")) << page;
        EXPECT_TRUE(Has(page, "[ Leave them off ]")) << page;
        EXPECT_EQ(StatusOf("Notices"), "off");
    }
};

TEST_F(SafeStart, SwitchThemBackOn) {
    // Switching them back on clears the list and its message, and Notices is on again.
    Press(ItemId(WindowId(), {"Switch them back on"}));
    const std::string page = Page();
    EXPECT_FALSE(Has(page, "Switched off by the safe start")) << page;
    EXPECT_EQ(StatusOf("Notices"), "on");
    EXPECT_TRUE(internal::SafeStartSwitchedOff().empty());
}

TEST_F(SafeStart, LeaveThemOff) {
    // Leaving them off also clears the list and the offer, but Notices stays off.
    Press(ItemId(WindowId(), {"Leave them off"}));
    const std::string page = Page();
    EXPECT_FALSE(Has(page, "Switched off by the safe start")) << page;
    EXPECT_EQ(StatusOf("Notices"), "off");
    EXPECT_TRUE(internal::SafeStartSwitchedOff().empty());
}

TEST_F(SdkStatus, TheCostTablesListTheModulesThatTakeTimeOrAllOfThem) {
    StartModules();
    Play(1000);
    // The fake clock stands still inside a call: no module takes time.
    std::string page = Page();
    // With the still clock every total is zero, and the table shows its header but no module row.
    EXPECT_TRUE(Has(page, "All of them together: 0.000 ms a tick, 0.000 ms a frame")) << page;
    EXPECT_TRUE(Has(page, "Module")) << page;
    EXPECT_FALSE(Has(page, "| Past sessions")) << page;
    // Pressing this toggle clears the filter, so every hosted module gets a row.
    Press(ItemId(WindowId(), {"Only the modules that take time"}));
    page = Page();
    for (const char* title : {"| Past sessions", "| Notices", "| Settings", "| This session"})
        EXPECT_TRUE(Has(page, title)) << title << " in " << page;
    // The SDK's own parts have a toggle of their own and stay hidden until it is pressed.
    EXPECT_FALSE(Has(page, "| Part")) << "the SDK's own parts are hidden";
    Press(ItemId(WindowId(), {"Show the SDK's own parts"}));
    page = Page();
    EXPECT_TRUE(Has(page, "| Part")) << page;
}

}  // namespace
