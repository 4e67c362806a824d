// Paths over the fake client's underground: walls, modes, objects, blocked
// tiles, zones and far blockers priced in; single steps; the game's chunk
// data asked at most once a chunk.
#include <gtest/gtest.h>

#include <vector>

#include "tests/places/paths/paths_fixture.h"

namespace ashen::nav {
namespace {

class FindPathTest : public test::SmallMaps {};

bool Holds(const std::vector<Tile>& path, Tile t) {
    for (const Tile p : path)
        if (p == t) return true;
    return false;
}

void ExpectSteps(const std::vector<Tile>& path) {
    for (size_t i = 1; i < path.size(); ++i) EXPECT_EQ(Distance(path[i - 1], path[i]), 1) << i;
}

TEST_F(FindPathTest, APathOverLoadedGrassAskingEachChunkOnce) {
    const int calls = m_game.chunkCalls;
    bool partial = true;
    const std::vector<Tile> path = FindPath({100, 100}, {90, 95}, &partial, 10000, 0);
    ASSERT_EQ(path.size(), 11u);
    EXPECT_FALSE(partial);
    EXPECT_EQ(path.front().x, 100);
    EXPECT_EQ(path.back().x, 90);
    EXPECT_EQ(path.back().y, 95);
    ExpectSteps(path);
    EXPECT_LE(m_game.chunkCalls - calls, 9);
    EXPECT_GT(PathWork(), 0u);

    // The same again: the chunk slots were reset after the search.
    EXPECT_EQ(FindPath({100, 100}, {90, 95}, nullptr, 10000, 0).size(), 11u);
}

TEST_F(FindPathTest, TheWallAndTheEdgeOfTheLoadedChunksStopAWalk) {
    // The rock along x 104 runs the whole height of the loaded chunks.
    bool partial = false;
    EXPECT_TRUE(FindPath({100, 100}, {108, 100}, nullptr, 100000, 0).empty());
    const std::vector<Tile> path = FindPath({100, 100}, {108, 100}, &partial, 100000, 0);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(partial);
    EXPECT_EQ(path.back().x, 103);
    ExpectSteps(path);

    // Outside the map or without a view: nothing.
    EXPECT_TRUE(FindPath({-1, 100}, {100, 100}, &partial, 1000, 0).empty());
    EXPECT_FALSE(partial);
    EXPECT_TRUE(FindPath({2048, 100}, {100, 100}, nullptr, 1000, 0).empty());
}

TEST_F(FindPathTest, ModeOneWalksOnlyOnWalkClassFour) {
    for (int32_t x = 96; x <= 99; ++x) SetTile(x, 100, test::kFord);
    bool partial = false;
    std::vector<Tile> path = FindPath({100, 100}, {96, 100}, &partial, 1000, 1);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_FALSE(partial);
    EXPECT_TRUE(FindPath({100, 100}, {96, 100}, nullptr, 1000, 2).empty());  // fords cannot be walked
    path = FindPath({100, 100}, {96, 101}, &partial, 1000, 1);
    EXPECT_TRUE(partial);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back().y, 100);
    EXPECT_EQ(Distance(path.back(), Tile{96, 101}), 1);
}

TEST_F(FindPathTest, ObjectsBlockedTilesAndZonesArePricedIn) {
    // From (100, 100) east to (102, 100): the straight way is through (101,
    // 100); around a tile that cannot be entered takes five tiles (no corner
    // is cut), around a dear one three.
    struct Case {
        const char* name;
        int32_t mode;
        bool around;
        size_t length;
    };
    const auto reset = [&] {
        detail::ForgetPathCosts();
        m_game.ClearObjects();
        StandAt(1, 100, 100);
    };
    for (const Case& c : std::vector<Case>{{"a blocking object", 0, true, 5},
                                           {"nothing", 0, false, 3},
                                           {"a creature (200 is dearer than two diagonals)", 0, true, 3},
                                           {"a blocked tile", 2, true, 5},
                                           {"a dear zone", 0, true, 3},
                                           {"a dear zone without zones", 2, false, 3},
                                           {"a gate", 0, true, 5}}) {
        reset();
        const std::string name = c.name;
        if (name == "a blocking object") Put(6001, 101, 100, 0);
        if (name.rfind("a creature", 0) == 0) Put(6002, 101, 100, game::kFlagMobile);
        if (name == "a blocked tile") AddBlockedTile(1, 101, 100);
        if (name.rfind("a dear zone", 0) == 0) SetZones("camp", 1, {{101, 100, 0, 5000}});
        if (name == "a gate") SetTile(101, 100, test::kGate);
        NextTick();
        const std::vector<Tile> path = FindPath({100, 100}, {102, 100}, nullptr, 1000, c.mode);
        ASSERT_FALSE(path.empty()) << c.name;
        EXPECT_EQ(Holds(path, {101, 100}), !c.around) << c.name;
        EXPECT_EQ(path.size(), c.length) << c.name;
        SetTile(101, 100, test::kGrass);
        ClearBlockedTiles();
    }
}

TEST_F(FindPathTest, AFarBlockerIsAvoidedUntilThePlayerComesNear) {
    const uintptr_t blocker = Put(7001, 101, 111, 0);
    NextTick();
    EXPECT_FALSE(Holds(FindPath({100, 111}, {102, 111}, nullptr, 1000, 0), {101, 111}));
    game::Write<uint32_t>(blocker + game::kObjectFlags, 0);  // the client forgets it
    NextTick();
    // The player is 11 tiles away: it is still avoided.
    std::vector<Tile> path = FindPath({100, 111}, {102, 111}, nullptr, 1000, 0);
    EXPECT_FALSE(Holds(path, {101, 111}));
    StandAt(1, 100, 101);  // 10 tiles
    path = FindPath({100, 111}, {102, 111}, nullptr, 1000, 0);
    EXPECT_TRUE(Holds(path, {101, 111}));
}

TEST_F(FindPathTest, SingleSteps) {
    SetTile(99, 99, test::kRock);
    Put(8001, 101, 101, 0);
    NextTick();
    struct Case {
        int32_t x, y, dx, dy;
        bool can;
    };
    for (const Case& c : std::vector<Case>{
             {100, 100, 1, 0, true},
             {100, 100, 0, -1, true},
             {100, 100, -1, -1, false},  // onto rock
             {100, 100, 1, 1, false},    // onto a blocking object
             {100, 99, -1, 1, false},    // past the corner of the rock
             {99, 100, 1, -1, false},    // likewise
             {103, 100, 1, 0, false},    // into the wall
             {100, 100, 2, 0, false},
             {100, 100, 0, 0, false},
             {127, 100, 1, 0, false},    // onto a chunk that is not loaded
             {2147483647, 100, 1, 0, false},
         }) {
        EXPECT_EQ(CanStep(c.x, c.y, c.dx, c.dy, 0), c.can) << c.x << "," << c.y << " by " << c.dx << "," << c.dy;
    }
    EXPECT_EQ(StepCost(99, 99, 0), 0);
    EXPECT_EQ(StepCost(100, 99, 0), 100);
    EXPECT_EQ(StepCost(-5, 99, 0), 0);
}

TEST_F(FindPathTest, LargeMapsAreSearchedInAWindowAroundBothEnds) {
    // The overworld has 4096 x 4096 tiles, more than a whole-map search
    // takes: the window reaches 512 tiles past the ends. Two loaded rows of
    // chunks (tiles y 160..175 and 800..815, x 0..655) are joined by one
    // column of chunks, inside the window or past it.
    const uintptr_t head = game::ReadPointer(game::ReadPointer(m_game.Addresses().pMapMgr) + game::kMapMgrHead);
    const uintptr_t overworld = game::ReadPointer(game::ReadPointer(head + game::kMapEntryNext) + game::kMapEntryRecord);
    m_game.SetChunkTiles(50, std::vector<int32_t>(game::kChunkEntries, test::kGrass));
    for (const auto& [column, found] : std::vector<std::pair<int32_t, bool>>{{38, true}, {40, false}}) {
        SCOPED_TRACE(column);
        for (int32_t cy = 0; cy < 256; ++cy)
            for (int32_t cx = 0; cx < 256; ++cx) m_game.PlaceChunk(overworld, cx, cy, 0);
        for (int32_t cx = 0; cx <= 40; ++cx) {
            m_game.PlaceChunk(overworld, cx, 10, 50);
            m_game.PlaceChunk(overworld, cx, 50, 50);
        }
        for (int32_t cy = 10; cy <= 50; ++cy) m_game.PlaceChunk(overworld, column, cy, 50);
        StandAt(0, 100, 170);
        bool partial = true;
        const std::vector<Tile> path = FindPath({100, 170}, {100, 805}, &partial, 2000000, 0);
        EXPECT_EQ(partial, !found);
        if (found) {
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(path.back().y, 805);
            ExpectSteps(path);
        }
    }
}

}  // namespace
}  // namespace ashen::nav
