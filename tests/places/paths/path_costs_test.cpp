// Object costs, this tick's cache of them, far blockers, zones and blocked
// tiles over the fake client's underground.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/places/paths/paths_fixture.h"

namespace ashen::nav {
namespace {

using test::SmallMaps;

// Cost effects of these flags, as traced in the cases below: a character costs 400, a mobile costs
// 200, and kFurther halves a character's cost to 200.
constexpr uint32_t kMobile = game::kFlagMobile;
constexpr uint32_t kCharacter = game::kFlagCharacter;
constexpr uint32_t kFurther = 1u << 4;
// A type flag: in most typed cases it makes the object block, at 64000.
constexpr uint32_t kBlocks = 1u << 1;

class ObjectCostsTest : public SmallMaps {};

// The costs are traced from the cases. An untyped object costs 200 as a mobile and 400 as a
// character, otherwise 64000. A typed kind 7 object costs 64000 with kBlocks and 0 without it, and
// kind 1 costs 1600. A blocking thing costs 150 on a gate or ledge tile type, unless word 708 is
// set.
TEST_F(ObjectCostsTest, EachKindOfObjectHasItsCost) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool typed;
        int32_t kind = 0;
        uint32_t typeFlags = 0;
        const char* keyName = "";
        int32_t word280 = 0;
        int32_t tileType = 0;
        int32_t word708 = 0;
        int32_t cost = 0;
    };
    // name, flags, typed, kind, type flags, key name, word 280, tile type, word 708, cost
    const std::vector<Case> cases = {
        {"untyped creature", kMobile, false, 0, 0, "", 0, 0, 0, 200},
        {"untyped character", kCharacter, false, 0, 0, "", 0, 0, 0, 400},
        {"untyped character with bit 4", kCharacter | kFurther, false, 0, 0, "", 0, 0, 0, 200},
        {"untyped thing", 0, false, 0, 0, "", 0, 0, 0, 64000},
        {"blocking kind 7", kMobile, true, 7, kBlocks, "", 0, 0, 0, 64000},
        {"kind 7 without the blocks bit", 0, true, 7, 0, "", 0, 0, 0, 0},
        {"kind 1", kCharacter, true, 1, 0, "", 0, 0, 0, 1600},
        {"creature with bit 4", kMobile | kFurther, true, 0, kBlocks, "wolf", 0, 0, 0, 200},
        {"unnamed creature without its word", kMobile, true, 0, kBlocks, "", 0, 0, 0, 200},
        {"unnamed creature with its word", kMobile, true, 0, 0, "", 3, 0, 0, 1600},
        {"named creature", kMobile, true, 0, 0, "wolf", 0, 0, 0, 1600},
        {"named blocking creature", kMobile, true, 0, kBlocks, "wolf", 0, 0, 0, 64000},
        {"typed character", kCharacter, true, 0, 0, "human", 0, 0, 0, 400},
        {"typed character with bit 4", kCharacter | kFurther, true, 0, 0, "human", 0, 0, 0, 200},
        {"thing that does not block", 0, true, 0, 0, "chair", 0, 0, 0, 0},
        {"blocking thing on a gate", 0, true, 0, kBlocks, "", 0, test::kGate, 0, 150},
        {"blocking thing on a ledge", 0, true, 0, kBlocks, "", 0, test::kLedge, 0, 150},
        {"blocking thing on grass", 0, true, 0, kBlocks, "", 0, test::kGrass, 0, 64000},
        {"blocking thing on no type", 0, true, 0, kBlocks, "", 0, test::kKindCount, 0, 64000},
        {"blocking thing with its word", 0, true, 0, kBlocks, "", 0, test::kGate, 1, 64000},
    };
    MapView view;
    ASSERT_TRUE(CurrentMap(view));
    // Each case gets a fresh object id from 5001 upward. Typed cases reuse that number as their
    // type id, so no two cases share a type.
    uint32_t id = 5000;
    for (const Case& c : cases) {
        ++id;
        int32_t typeId = 0;
        if (c.typed) {
            typeId = static_cast<int32_t>(id);
            const uintptr_t type = m_game.AddType(typeId, c.keyName, c.kind, c.typeFlags);
            game::Write<int32_t>(type + game::kTypeWord196, c.tileType);
            game::Write<int32_t>(type + game::kTypeWord708, c.word708);
        }
        const uintptr_t record = Put(id, 90, 90, c.flags, typeId);
        // Word 280 matters only for the unnamed creature. With it set, the creature costs 1600
        // even without kBlocks.
        game::Write<int32_t>(record + game::kObjectWord280, c.word280);
        EXPECT_EQ(ObjectStepCost(view, game::Object{record}), c.cost) << c.name;
    }
}

// Each tile keeps the dearest cost of its objects: at (101, 100) the boulder's 1600 beats the
// character's 400. Objects on another map, in a container, unlisted, or carrying the player's
// world id are left out.
TEST_F(ObjectCostsTest, ThisTicksCostsTakeTheDearestObjectOfATileAndLeaveOutThePlayer) {
    Put(2001, 101, 100, kCharacter);            // 400
    m_game.AddType(70, "boulder", 1);
    Put(2002, 101, 100, 0, 70);                 // kind 1: 1600
    Put(2003, 102, 100, kMobile);               // 200
    Put(2004, 103, 101, 0);                     // untyped: blocks
    Put(2005, 103, 101, 0);                     // twice on one tile
    game::Write<int32_t>(Put(2006, 105, 100, 0) + game::kObjectMap, 0);  // on another map
    const uintptr_t carried = Put(2007, 106, 100, 0);
    game::Write<uint32_t>(carried + game::kObjectFlags, game::kFlagListed | game::kFlagInContainer);
    Put(2008, 107, 100, 0);  // the player's world id below
    const uintptr_t unlisted = Put(2009, 108, 100, 0);
    game::Write<uint32_t>(unlisted + game::kObjectFlags, 0);
    game::Write<int32_t>(m_game.GameState() + game::kGameWorldId, 2008);
    NextTick();

    MapView view;
    ASSERT_TRUE(CurrentMap(view));
    const ObjectCosts& costs = PathCache(view);
    EXPECT_EQ(costs.map, 1);
    std::set<std::pair<int32_t, int32_t>> tiles;
    for (const auto& [tile, cost] : costs.costs) tiles.insert({tile.x, tile.y});
    EXPECT_EQ(tiles, (std::set<std::pair<int32_t, int32_t>>{{101, 100}, {102, 100}, {103, 101}}));
    EXPECT_EQ(costs.costs.at(Tile{101, 100}), 1600);
    EXPECT_EQ(costs.costs.at(Tile{102, 100}), 200);
    EXPECT_EQ(costs.costs.at(Tile{103, 101}), 64000);
    // The two untyped objects at (103, 101) count as two blockers. The character and the mobile
    // both count as mobiles.
    EXPECT_EQ(costs.blockers.size(), 2u);
    EXPECT_EQ(costs.mobiles.size(), 2u);
    EXPECT_TRUE(MobileAt(101, 100));
    EXPECT_TRUE(MobileAt(102, 100));
    EXPECT_FALSE(MobileAt(103, 101));
    EXPECT_FALSE(MobileAt(100, 100));  // the player

    // Built once a tick: an object added now is seen at the next tick.
    Put(2010, 110, 110, kMobile);
    EXPECT_FALSE(MobileAt(110, 110));
    NextTick();
    EXPECT_TRUE(MobileAt(110, 110));

    // A tile holding an object takes the object's cost instead of the ground's 100. A blocking
    // tile's cost of 0 means it cannot be entered.
    EXPECT_EQ(StepCost(101, 100, 2), 1600);
    EXPECT_EQ(StepCost(102, 100, 2), 200);
    EXPECT_EQ(StepCost(103, 101, 2), 0);
    EXPECT_EQ(StepCost(100, 101, 2), 100);
}

// The door's type blocks but sits on a gate tile type, so it costs 150. That makes it a low-cost
// blocker whose name can be reported. An untyped blocker costs 64000 and is not one.
TEST_F(ObjectCostsTest, LowCostBlockersAreFoundWithTheirNames) {
    const uintptr_t type = m_game.AddType(80, "door", 0, kBlocks);
    game::Write<int32_t>(type + game::kTypeWord196, test::kGate);
    sim::FakeObject door;
    door.id = 3001;
    door.type = 80;
    door.x = 98;
    door.y = 99;
    door.map = 1;
    door.flags = game::kFlagListed;
    door.name = "Oak Door";
    m_game.AddObject(door);
    Put(3002, 98, 98, 0);
    NextTick();
    std::string name;
    EXPECT_TRUE(LowCostBlockerAt(98, 99, &name));
    EXPECT_EQ(name, "Oak Door");
    // A null name pointer is allowed when only the yes/no answer is wanted.
    EXPECT_TRUE(LowCostBlockerAt(98, 99, nullptr));
    EXPECT_FALSE(LowCostBlockerAt(98, 98, &name));
    EXPECT_FALSE(LowCostBlockerAt(97, 99, &name));
    EXPECT_EQ(StepCost(98, 99, 2), 150);
}

TEST_F(ObjectCostsTest, FarBlockersStayUntilThePlayerComesWithinTenTiles) {
    const uintptr_t near = Put(4001, 110, 100, 0);   // 10 tiles east of the player
    const uintptr_t far = Put(4002, 100, 111, 0);    // 11 tiles south
    const uintptr_t stays = Put(4003, 90, 100, 0);   // 10 tiles west, still listed
    NextTick();
    MapView view;
    ASSERT_TRUE(CurrentMap(view));
    // This collects the blockers seen this tick on the view's map.
    RefreshFarBlockers(view);
    EXPECT_EQ(FarBlockers().size(), 3u);

    game::Write<uint32_t>(near + game::kObjectFlags, 0);
    game::Write<uint32_t>(far + game::kObjectFlags, 0);
    (void)stays;
    NextTick();
    RefreshFarBlockers(view);
    // Once its object is unlisted, a remembered blocker is dropped only if it lies within 10 tiles
    // of the player: the one at 10 tiles goes, the one at 11 stays. A blocker still listed stays
    // wherever it is.
    EXPECT_EQ(FarBlockers().count(Tile{110, 100}), 0u);
    EXPECT_EQ(FarBlockers().count(Tile{100, 111}), 1u);
    EXPECT_EQ(FarBlockers().count(Tile{90, 100}), 1u);

    // Another map forgets them.
    StandAt(0, 5, 5);
    MapView overworld;
    ASSERT_TRUE(CurrentMap(overworld));
    // Refreshing for a view of another map empties the set.
    RefreshFarBlockers(overworld);
    EXPECT_TRUE(FarBlockers().empty());
}

class ZonesTest : public SmallMaps {};

TEST_F(ZonesTest, AZoneAddsLessWithDistanceAndTheSumIsCapped) {
    // Zone fields are x, y, radius and weight. At distance d the zone adds floor(weight x (radius
    // + 1 - d)^2 / (radius + 1)^2). For d = 1 that is 1000 x 9 / 16 = 562, and from d = radius + 1
    // it adds 0.
    SetZones("camp", 1, {{100, 100, 3, 1000}});
    for (const auto& [x, cost] : std::vector<std::pair<int32_t, int32_t>>{
             {100, 1000}, {101, 562}, {102, 250}, {103, 62}, {104, 0}, {96, 0}}) {
        EXPECT_EQ(ZoneCost(x, 100), cost) << x;
    }
    EXPECT_EQ(ZoneCost(102, 97), 62);  // Chebyshev distance 3

    std::vector<Zone> ten(10, Zone{90, 90, 2, 1000});
    SetZones("crowd", 1, ten);
    // Ten zones at distance 0 would add 10000, but the sum is capped at 6000. The camp at (100,
    // 100) is too far away to add anything here.
    EXPECT_EQ(ZoneCost(90, 90), 6000);
    EXPECT_EQ(ZoneCost(92, 90), 1110);  // 10 x floor(1000 / 9)

    // Only the player's map counts.
    SetZones("elsewhere", 0, {{200, 200, 3, 1000}});
    EXPECT_EQ(ZoneCost(200, 200), 0);
    StandAt(0, 1, 1);
    // Zones count only on the player's map, so this zone adds its full weight once the player
    // moves to map 0.
    EXPECT_EQ(ZoneCost(200, 200), 1000);
}

TEST_F(ZonesTest, TheCellIndexListsEveryCellASquareReachesIntoRoundingDown) {
    // The zone at (0, 0) with radius 20 spans tiles -20..20. Flooring by 16 gives cells -2..1 on
    // each axis. The zone with weight 0 and the one with a negative radius index no cell.
    SetZones("wide", 1, {{0, 0, 20, 5}, {50, 50, 5, 0}, {60, 60, -1, 9}});
    const MapZoneSet* zones = MapZones(1);
    ASSERT_NE(zones, nullptr);
    std::set<std::pair<int64_t, int64_t>> cells;
    for (const auto& [key, list] : zones->cells) {
        EXPECT_EQ(list, std::vector<int32_t>{0});
        // A cell key holds the cell x in its upper 32 bits and the cell y in its lower 32.
        cells.insert({key >> 32, static_cast<int32_t>(static_cast<uint32_t>(key))});
    }
    std::set<std::pair<int64_t, int64_t>> expected;
    for (int64_t cx = -2; cx <= 1; ++cx)
        for (int64_t cy = -2; cy <= 1; ++cy) expected.insert({cx, cy});
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(ZoneCostIn(*zones, -20, -20), 0);  // 5 x 1 / 441
    EXPECT_EQ(ZoneCostIn(*zones, -1, -1), 4);    // floor(5 x 400 / 441)

    // Zones that index nothing give a map without zones.
    SetZones("wide", 2, {{50, 50, 5, 0}});
    EXPECT_EQ(MapZones(2), nullptr);
    EXPECT_EQ(MapZones(1), nullptr);
}

TEST_F(ZonesTest, TheVersionMovesOnlyWhenTheZonesChange) {
    const std::vector<Zone> zones = {{100, 100, 3, 10}, {110, 100, 1, 5}};
    SetZones("owner", 1, zones);
    // This reads 1 after the first change.
    const int32_t v = ZonesVersion();
    EXPECT_EQ(v, 1);
    // Setting equal zones on the same map, or clearing an owner with no zones, leaves the version
    // as it is. A change of map or of any weight moves it by one.
    SetZones("owner", 1, zones);
    EXPECT_EQ(ZonesVersion(), v);
    ClearZones("nobody");
    EXPECT_EQ(ZonesVersion(), v);
    SetZones("owner", 2, zones);
    EXPECT_EQ(ZonesVersion(), v + 1);
    SetZones("owner", 2, {{100, 100, 3, 10}, {110, 100, 1, 6}});
    EXPECT_EQ(ZonesVersion(), v + 2);
    SetZones(nullptr, 1, zones);  // null is the empty name
    // The null owner and "" are the same owner, so this second call changes nothing.
    SetZones("", 1, zones);
    EXPECT_EQ(ZonesVersion(), v + 3);
    ClearZones(nullptr);
    EXPECT_EQ(ZonesVersion(), v + 4);
    EXPECT_EQ(MapZones(1), nullptr);
    ClearZones("owner");
    EXPECT_EQ(MapZones(2), nullptr);
}

TEST_F(ZonesTest, ZoneNearLooksAtEveryZoneOfThePlayersMap) {
    SetZones("a", 1, {{120, 100, 2, 10}, {80, 100, 5, 0}});
    // The reach is measured to the zone's edge: 120 - 2 = 118, which is 18 tiles from 100. The
    // weight-0 zone is never found.
    EXPECT_FALSE(ZoneNear(100, 100, 17));
    EXPECT_TRUE(ZoneNear(100, 100, 18));
    EXPECT_FALSE(ZoneNear(80, 100, 10));  // weight 0
    StandAt(0, 1, 1);
    EXPECT_FALSE(ZoneNear(120, 100, 0));
}

class BlockedTilesTest : public SmallMaps {};

TEST_F(BlockedTilesTest, SingleAndOwnersTilesMergeWithAVersion) {
    // This returns true only when the tile is new. The duplicate returns false and leaves the
    // version unchanged.
    EXPECT_TRUE(AddBlockedTile(1, 101, 100));
    EXPECT_FALSE(AddBlockedTile(1, 101, 100));
    EXPECT_EQ(BlockedTilesVersion(), 1);
    EXPECT_TRUE(IsBlockedTile(1, 101, 100));
    EXPECT_FALSE(IsBlockedTile(0, 101, 100));
    EXPECT_EQ(StepCost(101, 100, 2), 0);

    // The owner's list is stored as a set, so the repeated tile counts once.
    SetOwnerBlockedTiles("gate", 1, {{101, 100}, {102, 100}, {102, 100}});
    EXPECT_EQ(BlockedTilesVersion(), 2);
    EXPECT_EQ(MapBlockedTiles(1)->size(), 2u);
    SetOwnerBlockedTiles("gate", 1, {{102, 100}, {101, 100}});  // the same set
    EXPECT_EQ(BlockedTilesVersion(), 2);
    // Removing a single tile moves the version even though the owner still blocks that tile.
    // Removing a tile that is not there does not move it.
    RemoveBlockedTile(1, 101, 100);
    EXPECT_EQ(BlockedTilesVersion(), 3);
    EXPECT_TRUE(IsBlockedTile(1, 101, 100));  // still the owner's
    RemoveBlockedTile(1, 101, 100);
    RemoveBlockedTile(5, 1, 1);
    EXPECT_EQ(BlockedTilesVersion(), 3);
    ClearOwnerBlockedTiles("gate");
    EXPECT_EQ(BlockedTilesVersion(), 4);
    EXPECT_EQ(MapBlockedTiles(1), nullptr);
    ClearOwnerBlockedTiles("gate");
    ClearBlockedTiles();
    EXPECT_EQ(BlockedTilesVersion(), 4);
    // One add and one clear move the version twice, from 4 to 6.
    AddBlockedTile(3, 1, 1);
    ClearBlockedTiles();
    EXPECT_EQ(BlockedTilesVersion(), 6);
    EXPECT_FALSE(IsBlockedTile(3, 1, 1));
}

TEST_F(BlockedTilesTest, BlockedTileNearScansOrProbesAlike) {
    // Few tiles and a wide reach scan the set; many tiles and a small reach
    // probe the square.
    for (const int32_t extra : {0, 200}) {
        ClearBlockedTiles();
        AddBlockedTile(1, 105, 103);
        for (int32_t i = 0; i < extra; ++i) AddBlockedTile(1, 1000 + i, 2000);
        SCOPED_TRACE(extra);
        EXPECT_TRUE(BlockedTileNear(100, 100, 5));
        EXPECT_FALSE(BlockedTileNear(100, 100, 4));
        EXPECT_TRUE(BlockedTileNear(105, 103, 0));
        EXPECT_TRUE(BlockedTileNear(105, 103, -3));
        EXPECT_FALSE(BlockedTileNear(105, 104, -1));
        EXPECT_TRUE(BlockedTileNear(100, 100, 2000000000));
    }
    // Only blocked tiles on the player's map count.
    StandAt(0, 1, 1);
    EXPECT_FALSE(BlockedTileNear(105, 103, 3));
}

}  // namespace
}  // namespace ashen::nav
