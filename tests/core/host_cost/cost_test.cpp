// Running statistics per module and per label, the stood-still note, the
// section timers and the readers.
#include "core/host/cost.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/host/guard.h"
#include "tests/core/host_cost/fixture.h"

namespace ashen::internal {
namespace {

using test::CostTest;
using test::TimedModule;

using CostStatsTest = CostTest;
using ModuleCost = CostTest;
using SectionCost = CostTest;
using CostReaders = CostTest;

// The first duration sets the average; after that each one moves it 2% of the way: 20 + 0.02 × (10
// − 20) = 19.8. Count and total add up plainly.
TEST_F(CostStatsTest, FirstDurationSetsTheAverageThenItMovesByTwoPercent) {
    CostStats stats;
    stats.Add(20.0, 0);
    EXPECT_DOUBLE_EQ(stats.m_smoothedMs, 20.0);
    stats.Add(10.0, 0);
    EXPECT_DOUBLE_EQ(stats.m_smoothedMs, 19.8);
    EXPECT_EQ(stats.m_count, 2u);
    EXPECT_DOUBLE_EQ(stats.m_totalMs, 30.0);
}

// Windows are 30000 ms long, so 90000 and 119999 both fall in window 3. Worst is the larger of the
// current and previous windows' worst, so window 4 still sees 40 and window 5 sees only its own
// values.
TEST_F(CostStatsTest, TheWorstOfAWindowIsCarriedIntoTheNextOnly) {
    CostStats stats;
    stats.Add(40.0, 90000);  // window 3
    stats.Add(5.0, 119999);
    EXPECT_DOUBLE_EQ(stats.Worst(119999), 40.0);
    EXPECT_DOUBLE_EQ(stats.Worst(120000), 40.0);  // window 4: the previous one still counts
    EXPECT_DOUBLE_EQ(stats.Worst(149999), 40.0);
    EXPECT_DOUBLE_EQ(stats.Worst(150000), 0.0);  // window 5: gone
    stats.Add(3.0, 150001);
    EXPECT_DOUBLE_EQ(stats.Worst(150001), 3.0);
    // A window skipped over carries nothing.
    stats.Add(7.0, 240000);
    // 240000 is window 8 and window 7 had nothing, so nothing is carried from window 5.
    EXPECT_DOUBLE_EQ(stats.m_previousWindowWorstMs, 0.0);
    EXPECT_DOUBLE_EQ(stats.Worst(240000), 7.0);
}

// OnTick goes to the tick figures, OnDraw and OnMenu to drawing (2 + 3 would be 5; 3 + 4 = 7,
// worst 4), and every other operation to other (500 + 1).
TEST_F(ModuleCost, OperationsGoToTheirOwnFigures) {
    TimedModule module("Map");
    NoteModuleCost(module, "OnTick", 2.0);
    NoteModuleCost(module, "OnDraw", 3.0);
    NoteModuleCost(module, "OnMenu", 4.0);
    NoteModuleCost(module, "OnLoad", 500.0);
    NoteModuleCost(module, "its switch", 1.0);
    const ModuleCostView view = ModuleCostOf(&module);
    EXPECT_EQ(view.tick.count, 1u);
    EXPECT_DOUBLE_EQ(view.tick.totalMs, 2.0);
    EXPECT_EQ(view.drawing.count, 2u);
    EXPECT_DOUBLE_EQ(view.drawing.totalMs, 7.0);
    EXPECT_DOUBLE_EQ(view.drawing.worstMs, 4.0);
    EXPECT_EQ(view.other.count, 2u);
    EXPECT_DOUBLE_EQ(view.other.totalMs, 501.0);
    // A long OnLoad holds nobody's frame up: no note.
    EXPECT_TRUE(NewLines().empty());
}

// OnTick, OnMessage, OnFlush and OnMenu write a note at 50 ms or more; OnSave and Switch never do.
// The milliseconds are cut to whole numbers: 73.9 becomes 73 and 120.5 becomes 120.
TEST_F(ModuleCost, FiftyMillisecondsIsAStoodStillNoteAndJustBelowIsNot) {
    struct Case {
        const char* what;
        double ms;
        const char* line;
    };
    const Case cases[] = {
        {"OnTick", 49.99, nullptr},
        {"OnTick", 50.0, "Map: its OnTick took 50 ms - the game stood still that long"},
        {"OnMessage", 73.9, "Map: its OnMessage took 73 ms - the game stood still that long"},
        {"OnFlush", 50.0, "Map: its OnFlush took 50 ms - the game stood still that long"},
        {"OnMenu", 120.5, "Map: its OnMenu took 120 ms - the game stood still that long"},
        {"OnSave", 900.0, nullptr},
        {"Switch", 900.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.ms));
        TimedModule module("Map");  // a record of its own each time
        NoteModuleCost(module, c.what, c.ms);
        const std::vector<std::string> lines = NewLines();
        if (c.line) {
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // Records are keyed by address. Each iteration's module may sit at the same stack address,
        // so the record is erased to stop one case's note spacing from silencing the next case.
        g_moduleCosts.erase(&module);
    }
}

// After a note, that module writes no other note for 60000 ms, whatever the operation; 30000 +
// 29999 = 59999 ms is still quiet. Each module keeps its own spacing.
TEST_F(ModuleCost, OneStoodStillNoteAMinuteWhicheverOperationTookLong) {
    TimedModule module("Buff Bar");
    NoteModuleCost(module, "OnDraw", 60.0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"Buff Bar: its OnDraw took 60 ms - the game stood still that long"});
    Wait(30000);
    NoteModuleCost(module, "OnTick", 80.0);
    Wait(29999);
    NoteModuleCost(module, "OnTick", 80.0);
    EXPECT_TRUE(NewLines().empty());
    Wait(1);  // 60000 ms after the note
    NoteModuleCost(module, "OnTick", 81.0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"Buff Bar: its OnTick took 81 ms - the game stood still that long"});
    // Another module has its own spacing.
    TimedModule other("Map");
    NoteModuleCost(other, "OnTick", 55.0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"Map: its OnTick took 55 ms - the game stood still that long"});
}

// When Title throws, the note starts with an empty name, and the module is not marked faulted for
// it.
TEST_F(ModuleCost, ATitleThatFaultsLeavesTheNameEmpty) {
    TimedModule& module = test::Lasting<TimedModule>("Broken");
    module.titleThrows = true;
    NoteModuleCost(module, "OnTick", 50.0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{": its OnTick took 50 ms - the game stood still that long"});
    EXPECT_FALSE(HasFaulted(&module));
}

// Guarded adds a returning call's time to the module's tick figures and to the frame's SDK time.
TEST_F(ModuleCost, GuardedMeasuresCallsThatReturnAndNotThoseThatFault) {
    TimedModule& module = test::Lasting<TimedModule>("Spender");
    module.tickMs = 12.5;
    ASSERT_TRUE(Guarded(module, "OnTick", [&] { module.OnTick(); }));
    ModuleCostView view = ModuleCostOf(&module);
    EXPECT_EQ(view.tick.count, 1u);
    EXPECT_DOUBLE_EQ(view.tick.totalMs, 12.5);
    EXPECT_DOUBLE_EQ(g_frameCost.m_sdkMs, 12.5);

    // A call that throws adds nothing: the tick count and the frame's 12.5 ms stay as they were.
    EXPECT_FALSE(Guarded(module, "OnTick", [&] {
        module.OnTick();
        throw std::runtime_error("broken");
    }));
    view = ModuleCostOf(&module);
    EXPECT_EQ(view.tick.count, 1u);
    EXPECT_DOUBLE_EQ(g_frameCost.m_sdkMs, 12.5);
}

TEST_F(ModuleCost, AModuleNeverTimedReadsAllZeros) {
    TimedModule module("Quiet");
    const ModuleCostView view = ModuleCostOf(&module);
    for (const CostFigures* figures : {&view.tick, &view.drawing, &view.other}) {
        EXPECT_EQ(figures->count, 0u);
        EXPECT_EQ(figures->totalMs, 0.0);
        EXPECT_EQ(figures->smoothedMs, 0.0);
        EXPECT_EQ(figures->worstMs, 0.0);
    }
    // Reading a module's figures does not create a record for it.
    EXPECT_TRUE(g_moduleCosts.empty());
}

// Only the outermost section adds to the frame, and only when it closes: 2 + 3 + 1 = 6, not 6 + 3.
// Each label still keeps its own total, 6 for the outer section and 3 for the inner one.
TEST_F(SectionCost, NestedSectionsAddToTheFrameOnce) {
    {
        CostTimer outer("the server's messages");
        Spend(2.0);
        {
            CostTimer inner("drawing the SDK's windows");
            Spend(3.0);
            EXPECT_EQ(g_frameCost.m_openSections, 2);
        }
        // The inner section has closed, but the outer one is still open, so nothing has been added
        // yet.
        EXPECT_DOUBLE_EQ(g_frameCost.m_sdkMs, 0.0);
        Spend(1.0);
    }
    EXPECT_EQ(g_frameCost.m_openSections, 0);
    EXPECT_DOUBLE_EQ(g_frameCost.m_sdkMs, 6.0);
    EXPECT_DOUBLE_EQ(g_sectionCosts.at("the server's messages").m_totalMs, 6.0);
    EXPECT_DOUBLE_EQ(g_sectionCosts.at("drawing the SDK's windows").m_totalMs, 3.0);
    // Sections are never listed among the frame's pieces.
    EXPECT_TRUE(g_frameCost.m_items.empty());
}

// Work inside a section is listed as a frame item with no module and an empty what, but its time
// is not added again (4, not 8). Outside a section it adds: 4 + 1.5 = 5.5.
TEST_F(SectionCost, WorkInsideASectionIsListedButNotAddedAgain) {
    {
        CostTimer tick("the SDK's tick, all of it");
        WorkTimer work("saving the settings");
        Spend(4.0);
    }
    EXPECT_DOUBLE_EQ(g_frameCost.m_sdkMs, 4.0);
    ASSERT_EQ(g_frameCost.m_items.size(), 1u);
    EXPECT_EQ(g_frameCost.m_items[0].label, "saving the settings");
    EXPECT_EQ(g_frameCost.m_items[0].module, nullptr);
    EXPECT_STREQ(g_frameCost.m_items[0].what, "");

    {
        WorkTimer work("saving the settings");
        Spend(1.5);
    }
    EXPECT_DOUBLE_EQ(g_frameCost.m_sdkMs, 5.5);
    EXPECT_EQ(g_sectionCosts.at("saving the settings").m_count, 2u);
}

// Both timers share one record per label in g_sectionCosts, three uses here. g_costTimerLabels
// holds the label once and only because CostTimer used it; the WorkTimer-only label is not in it.
TEST_F(SectionCost, ALabelTimedBothWaysHasOneEntryAndIsOneSectionLabel) {
    { CostTimer a("after the client's update"); }
    { WorkTimer b("after the client's update"); }
    { CostTimer c("after the client's update"); }
    { WorkTimer d("a character arriving (its profile)"); }
    EXPECT_EQ(g_sectionCosts.size(), 2u);
    EXPECT_EQ(g_sectionCosts.at("after the client's update").m_count, 3u);
    EXPECT_EQ(g_costTimerLabels, std::vector<std::string>{"after the client's update"});
}

// A failing call is still timed (0.75 + 0.25 = 1.0 over two calls) and is logged with the label.
TEST_F(SectionCost, GuardedCoreTimedMeasuresAFailureAndLogsIt) {
    EXPECT_TRUE(GuardedCoreTimed("checking the bags", [this] { Spend(0.75); }));
    EXPECT_FALSE(GuardedCoreTimed("checking the bags", [this] {
        Spend(0.25);
        throw std::runtime_error("broken");
    }));
    const CostStats& stats = g_sectionCosts.at("checking the bags");
    EXPECT_EQ(stats.m_count, 2u);
    EXPECT_DOUBLE_EQ(stats.m_totalMs, 1.0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{test::ThrewLine("checking the bags")});
    // Only the piece of 0.5 ms or more is listed; both count in the frame.
    ASSERT_EQ(g_frameCost.m_items.size(), 1u);
    EXPECT_DOUBLE_EQ(g_frameCost.m_items[0].ms, 0.75);
    EXPECT_DOUBLE_EQ(g_frameCost.m_sdkMs, 1.0);
}

// Rows are sorted by byte comparison, so "a character" comes before the longer label it begins.
TEST_F(CostReaders, SectionRowsComeInByteOrderWithTheirWorst) {
    {
        WorkTimer b("saving the settings");
        Spend(2.0);
    }
    {
        WorkTimer a("a character arriving (its profile)");
        Spend(5.0);
    }
    {
        WorkTimer c("a character");
        Spend(1.0);
    }
    std::vector<SectionCostRow> rows = SectionCostRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "a character");
    EXPECT_EQ(rows[1].label, "a character arriving (its profile)");
    EXPECT_EQ(rows[2].label, "saving the settings");
    EXPECT_EQ(rows[1].count, 1u);
    EXPECT_DOUBLE_EQ(rows[1].totalMs, 5.0);
    EXPECT_DOUBLE_EQ(rows[1].smoothedMs, 5.0);
    EXPECT_DOUBLE_EQ(rows[1].worstMs, 5.0);
    // 60000 ms later is two windows on, so the worst drops to zero while the total stays.
    Wait(60000);
    rows = SectionCostRows();
    EXPECT_DOUBLE_EQ(rows[1].worstMs, 0.0);
    EXPECT_DOUBLE_EQ(rows[1].totalMs, 5.0);
}

// There is no rate until a frame has closed, and the first close with no time passed still reads
// zero.
TEST_F(CostReaders, FramesASecondIsZeroBeforeTheFirstTickAndWithinItsMillisecond) {
    EXPECT_EQ(FrameCostNow().framesPerSecond, 0.0);
    EndFrameCost();
    EXPECT_EQ(FrameCostNow().framesPerSecond, 0.0);
    // Four frames closed 250 ms apart cover one second, which gives 4.0.
    for (int i = 0; i < 4; ++i) {
        Wait(250);
        EndFrameCost();
    }
    // Four frames closed in one second.
    EXPECT_DOUBLE_EQ(FrameCostNow().framesPerSecond, 4.0);
}

}  // namespace
}  // namespace ashen::internal
