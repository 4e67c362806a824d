// The frame account: slow-frame notes and the ten-minute summary.
#include "core/host/cost_report.h"

#include <gtest/gtest.h>

#include "core/host/cost.h"
#include "core/host/guard.h"
#include "places/path_search.h"
#include "tests/core/host_cost/fixture.h"

namespace ashen::internal {
namespace {

using test::CostTest;
using test::TimedModule;

using FrameAccount = CostTest;
using SlowFrameNote = CostTest;
using CostSummary = CostTest;

// Whether a decimal is kept is decided on the unrounded value: 9.96 is below ten, so it keeps one
// decimal and prints 10.0, while 10.0 and anything above print as whole numbers, 1234.5678 as
// 1235.
TEST(MsText, OneDecimalBelowTenMillisecondsNoneFromThere) {
    EXPECT_EQ(MsText(0.0), "0.0");
    EXPECT_EQ(MsText(7.46), "7.5");
    EXPECT_EQ(MsText(9.94), "9.9");
    EXPECT_EQ(MsText(9.96), "10.0");
    EXPECT_EQ(MsText(10.0), "10");
    EXPECT_EQ(MsText(41.3), "41");
    EXPECT_EQ(MsText(1234.5678), "1235");
}

// The first EndFrameCost only opens the period at the current tick, so the 80 ms noted before it
// belong to no frame and are dropped without a note, though they pass the 50 ms mark.
TEST_F(FrameAccount, TheFirstTickCountsNoFrameAndDropsWhatCameBefore) {
    NoteFrameCost(nullptr, nullptr, "before the first tick", 80.0);
    EndFrameCost();
    EXPECT_EQ(g_costPeriod.m_frames, 0u);
    EXPECT_EQ(g_costPeriod.m_start, m_clock.tickMs);
    EXPECT_EQ(g_frameCost.m_sdkMs, 0.0);
    EXPECT_TRUE(g_frameCost.m_items.empty());
    EXPECT_EQ(g_frameCostStats.m_slowSinceLoad, 0u);
    EXPECT_TRUE(NewLines().empty());

    NoteFrameCost(nullptr, nullptr, "a service", 3.0);
    Wait(16);
    EndFrameCost();
    EXPECT_EQ(g_costPeriod.m_frames, 1u);
    EXPECT_DOUBLE_EQ(g_frameCostStats.m_usualMs, 3.0);  // the first frame sets it
    NoteFrameCost(nullptr, nullptr, "a service", 1.0);
    Wait(16);
    EndFrameCost();
    // The usual cost moves a fiftieth of the way toward each new frame: 3.0 + (1.0 - 3.0) / 50 =
    // 2.96, while the period keeps the plain sum and the worst frame.
    EXPECT_DOUBLE_EQ(g_frameCostStats.m_usualMs, 2.96);
    EXPECT_DOUBLE_EQ(g_costPeriod.m_totalMs, 4.0);
    EXPECT_DOUBLE_EQ(g_costPeriod.m_worstMs, 3.0);
}

// The first EndFrameCost only opens the period; 49.99 ms then passes without a note, and exactly
// 50 ms counts as slow both since load and in the period.
TEST_F(FrameAccount, FiftyMillisecondsIsSlowAndJustBelowIsNot) {
    EndFrameCost();
    NoteFrameCost(nullptr, nullptr, "a service", 49.99);
    Wait(16);
    EndFrameCost();
    EXPECT_EQ(g_frameCostStats.m_slowSinceLoad, 0u);
    EXPECT_TRUE(NewLines().empty());
    NoteFrameCost(nullptr, nullptr, "a service", 50.0);
    Wait(16);
    EndFrameCost();
    EXPECT_EQ(g_frameCostStats.m_slowSinceLoad, 1u);
    EXPECT_EQ(g_costPeriod.m_slowFrames, 1u);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"SDK Status: a frame held the game up 50 ms: a service 50"});
}

TEST_F(FrameAccount, SixtyFourPiecesAreListedAndTheRestStillCount) {
    for (int i = 0; i < 70; ++i) NoteFrameCost(nullptr, nullptr, "a piece", 0.5);
    NoteFrameCost(nullptr, nullptr, "too small to list", 0.49);
    EXPECT_EQ(g_frameCost.m_items.size(), 64u);
    EXPECT_DOUBLE_EQ(g_frameCost.m_sdkMs, 35.49);
}

TEST_F(SlowFrameNote, NamesTheSixLongestPiecesInTheOrderTheyEnded) {
    TimedModule map("Map");
    TimedModule buffs("Buff Bar");
    TimedModule& broken = test::Lasting<TimedModule>("Broken");
    // Its title throws, so the note names it "a module" instead.
    broken.titleThrows = true;
    EndFrameCost();
    NoteFrameCost(nullptr, nullptr, "saving the settings", 7.46);
    NoteFrameCost(&map, "OnTick", nullptr, 41.3);
    NoteFrameCost(&buffs, "OnDraw", nullptr, 2.0);
    NoteFrameCost(nullptr, nullptr, "checking the bags", 2.0);
    NoteFrameCost(&broken, "OnMessage", nullptr, 3.0);
    NoteFrameCost(&map, "OnDraw", nullptr, 2.0);
    NoteFrameCost(&buffs, "OnTick", nullptr, 1.0);
    NoteFrameCost(nullptr, nullptr, "a character arriving (its profile)", 0.9);
    NoteFrameCost(nullptr, nullptr, "tiny", 0.3);
    NoteFrameCost(nullptr, nullptr, "writing what was learned about the world", 1.5);
    Wait(16);
    EndFrameCost();
    // The ten pieces sum to 61.46 ms, printed 61; the six kept are the longest, longest first,
    // with the three tied at 2.0 ms in the order they were noted, while 1.5, 1.0, 0.9 and 0.3 fall
    // out.
    EXPECT_EQ(NewLines(),
              std::vector<std::string>{"SDK Status: a frame held the game up 61 ms: Map OnTick 41, saving the settings "
                                       "7.5, a module OnMessage 3.0, Buff Bar OnDraw 2.0, checking the bags 2.0, Map "
                                       "OnDraw 2.0"});
}

// The tick's timer counts its 52 ms toward the frame, but nothing inside it was noted as a piece,
// so the note lists no names.
TEST_F(SlowFrameNote, ATimeSpentInNoListedPieceSaysSo) {
    EndFrameCost();
    {
        CostTimer tick("the SDK's tick, all of it");
        Spend(52.0);
    }
    Wait(16);
    EndFrameCost();
    EXPECT_EQ(NewLines(), std::vector<std::string>{
                              "SDK Status: a frame held the game up 52 ms: nothing of the SDK's took long by itself"});
}

// The clock moves only by Wait, so a note's time is the tick of the EndFrameCost that made it:
// 9999 ms later a slow frame is held back and counted, and 16 + 16 + 9968 = 10000 ms later the
// next note says how many were held back.
TEST_F(SlowFrameNote, OneNoteInTenSecondsAndTheNextCountsTheOthers) {
    EndFrameCost();
    auto slowFrame = [this](uint64_t waitMs) {
        NoteFrameCost(nullptr, nullptr, "a service", 60.0);
        Wait(waitMs);
        EndFrameCost();
    };
    slowFrame(16);  // noted
    EXPECT_EQ(NewLines().size(), 1u);
    slowFrame(9999);  // 9999 ms after the note
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(g_frameCostStats.m_unreported, 1u);
    slowFrame(1);  // 10000 ms after the note
    EXPECT_EQ(NewLines(), std::vector<std::string>{"SDK Status: a frame held the game up 60 ms: a service 60 (and 1 "
                                                   "more such frame since the last said)"});
    EXPECT_EQ(g_frameCostStats.m_unreported, 0u);
    slowFrame(16);
    slowFrame(16);
    slowFrame(9968);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"SDK Status: a frame held the game up 60 ms: a service 60 (and 2 "
                                                   "more such frames since the last said)"});
    EXPECT_EQ(g_frameCostStats.m_slowSinceLoad, 6u);
}

TEST_F(CostSummary, AfterTenMinutesTheSummaryNamesTheMostCostlyWork) {
    TimedModule& map = test::Lasting<TimedModule>("Map");
    TimedModule& buffs = test::Lasting<TimedModule>("Buff Bar");
    TimedModule& quiet = test::Lasting<TimedModule>("Quiet");
    map.tickMs = 2.0;
    buffs.drawMs = 60.0;
    EndFrameCost();

    // Frame one: the tick with a module's and a service's work, then a save.
    {
        CostTimer tick("the SDK's tick, all of it");
        Guarded(map, "OnTick", [&] { map.OnTick(); });
        Guarded(quiet, "OnTick", [&] { quiet.OnTick(); });  // takes no time: not listed
        GuardedCoreTimed("checking the bags", [this] { Spend(1.0); });
    }
    {
        WorkTimer save("saving the settings");
        Spend(7.46);
    }
    Wait(16);
    EndFrameCost();
    // Frame two: a long drawing.
    Guarded(buffs, "OnDraw", [&] { buffs.OnDraw(); });
    Wait(16);
    EndFrameCost();
    EXPECT_EQ(NewLines(), (std::vector<std::string>{
                              "Buff Bar: its OnDraw took 60 ms - the game stood still that long",
                              "SDK Status: a frame held the game up 60 ms: Buff Bar OnDraw 60",
                          }));
    // Frame three ends ten minutes after the first tick.
    Wait(600000 - 32);
    // The clock is now 16 + 16 + (600000 - 32) = 600000 ms past the first tick; three frames of
    // 10.46, 60 and 0 ms give 70.46 / 3 = 23.49, the usual value goes 10.46, then 10.46 + (60 -
    // 10.46) / 50 = 11.45, then 11.45 × 0.98 = 11.22, and each name's share is its total over
    // three frames, Buff Bar 60 / 3 = 20.00.
    EndFrameCost();
    EXPECT_EQ(NewLines(),
              std::vector<std::string>{
                  "SDK Status: the last 10 min: the SDK took 23.49 ms a frame on average (11.22 as it usually is now), "
                  "the worst frame 60 ms, 1 frame of 50 ms or more; the game ran 0 frames a second; the most, in ms a "
                  "frame: Buff Bar 20.00, saving the settings 2.49, Map 0.67, checking the bags 0.33; path searches "
                  "expanded 0 tiles"});
    EXPECT_NEAR(g_frameCostStats.m_lastPeriodAverageMs, 70.46 / 3, 1e-9);
    // The summary starts a new period at the current tick with its counts and worst at zero, while
    // the slow frames since load stay at 1.
    EXPECT_EQ(g_costPeriod.m_frames, 0u);
    EXPECT_EQ(g_costPeriod.m_worstMs, 0.0);
    EXPECT_EQ(g_costPeriod.m_start, m_clock.tickMs);
    EXPECT_EQ(FrameCostNow().slowFramesSinceLoad, 1u);

    // The next period: only the growth counts; nothing grew.
    Wait(16);
    EndFrameCost();
    Guarded(map, "OnTick", [&] { map.OnTick(); });
    Wait(16);
    EndFrameCost();
    Wait(600000 - 32);
    EndFrameCost();
    const std::vector<std::string> lines = NewLines();
    ASSERT_EQ(lines.size(), 1u);
    // Three frames again, one holding Map's 2 ms tick: 2 / 3 = 0.67 for both the average and Map,
    // and no slow frame.
    EXPECT_NE(lines[0].find("the SDK took 0.67 ms a frame on average"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(", 0 frames of 50 ms or more;"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the most, in ms a frame: Map 0.67; path"), std::string::npos) << lines[0];

    // One frame ten minutes on with no work: no name grew, so the list says nothing.
    Wait(600000);
    EndFrameCost();
    const std::vector<std::string> idle = NewLines();
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_NE(idle[0].find("the most, in ms a frame: nothing; path searches expanded 0 tiles"), std::string::npos)
        << idle[0];
}

// A period is closed only when a frame ends, so a frame ending 1500000 ms after the first tick
// makes one period of 25 minutes with one frame of 2 ms; below ten milliseconds the worst keeps
// its decimal, 2.0, while averages always show two.
TEST_F(CostSummary, ATickThatStoodStillMakesALongerPeriod) {
    EndFrameCost();
    Wait(1500000);
    GuardedCoreTimed("a service", [this] { Spend(2.0); });
    EndFrameCost();
    const std::vector<std::string> lines = NewLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("SDK Status: the last 25 min: the SDK took 2.00 ms a frame on average (2.00 as it usually "
                             "is now), the worst frame 2.0 ms, 0 frames of 50 ms or more; the game ran 0 frames a "
                             "second; the most, in ms a frame: a service 2.00;",
                             0),
              0u)
        << lines[0];
}

TEST_F(CostSummary, PathSearchesOfASlowFrameAndOfThePeriodAreCounted) {
    TimedModule& buffs = test::Lasting<TimedModule>("Buff Bar");
    buffs.drawMs = 60.0;
    EndFrameCost();
    const nav::StepCostFunction open = [](int32_t, int32_t) { return 100; };
    // A goal outside the window: the search expands exactly up to its limit.
    EXPECT_TRUE(nav::Search(0, 0, 50, 50, open, 10, 10, 500, 10, nullptr, 1234).empty());
    Guarded(buffs, "OnDraw", [&] { buffs.OnDraw(); });
    Wait(16);
    EndFrameCost();
    // The slow-frame note counts only this frame's searches, the 1234 tiles of the search just
    // before it.
    EXPECT_EQ(NewLines(), (std::vector<std::string>{
                              "Buff Bar: its OnDraw took 60 ms - the game stood still that long",
                              "SDK Status: a frame held the game up 60 ms: Buff Bar OnDraw 60; path searches "
                              "expanded 1234 tiles",
                          }));
    EXPECT_TRUE(nav::Search(0, 0, 50, 50, open, 10, 10, 500, 10, nullptr, 766).empty());
    Wait(600000 - 16);
    EndFrameCost();
    const std::vector<std::string> lines = NewLines();
    ASSERT_EQ(lines.size(), 1u);
    // The period counts both searches, 1234 + 766 = 2000, and closes at 16 + 599984 = 600000 ms.
    EXPECT_NE(lines[0].find("; path searches expanded 2000 tiles"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace ashen::internal
