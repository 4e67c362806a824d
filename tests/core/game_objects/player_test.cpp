// The player's state over the fake client: level and experience against the
// level table, bars, weight, ailments, death, status, the sheet's further
// numbers, facing and the line-of-sight question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/game/player.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

// Fixture that starts every test inside the world. LeaveWorld writes 1 into the client's
// connection field, after which the world-gated readers tested here return zeros, false or -1.
class Player : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.EnterWorld();
    }
    void LeaveWorld() { Write<uint32_t>(m_game.Client() + kClientConnection, 1); }
    // Base address of the game state that the kGame offsets are added to.
    uintptr_t Game() const { return m_game.GameState(); }
};

TEST_F(Player, ExperienceToTheNextLevelReadsTheLevelTable) {
    std::vector<int32_t> table;
    // Entry n holds 1000 * (n + 1), for indexes 0 to 109.
    for (int32_t level = 0; level < 110; ++level) table.push_back(1000 * (level + 1));
    m_game.SetLevelTable(table);
    struct Case {
        int32_t level;
        uint32_t experience;
        int64_t distance;
    };
    // The distance is the level's table entry minus the experience, both taken as 64-bit numbers.
    // Level 12 gives 13000 - 12500 = 500, and level 5 with 0x80000000 gives 6000 - 2147483648 =
    // -2147477648. A level outside 0..109 gives -1, and -1 is out of range because unsigned it
    // lies far past 109.
    const Case cases[] = {
        {0, 0, 1000},
        {12, 12500, 500},
        {109, 100000, 10000},        // the table's last entry
        {110, 0, -1},                // beyond the table
        {-1, 0, -1},                 // negative levels compare unsigned
        {5, 6500, -500},             // past the entry: negative, not -1
        {5, 0x80000000u, -2147477648LL},  // taken without sign, as the experience is
        {5, 0xFFFFFFFFu, -4294961295LL},
    };
    for (const Case& c : cases) {
        m_game.SetLevel(c.level, c.experience);
        EXPECT_EQ(PlayerLevel(), c.level) << c.level;
        EXPECT_EQ(PlayerExperience(), int64_t{c.experience}) << "without sign";
        EXPECT_EQ(ExperienceToNextLevel(), c.distance) << c.level << " " << c.experience;
    }

    // Outside the world the level, experience and distance fall back to 0, 0 and -1.
    LeaveWorld();
    EXPECT_EQ(PlayerLevel(), 0);
    EXPECT_EQ(PlayerExperience(), 0);
    EXPECT_EQ(ExperienceToNextLevel(), -1);
}

TEST_F(Player, BarsAreZeroedOutsideTheWorld) {
    m_game.SetBars(70, 80, 95, 120, 7);
    Bars bars;
    PlayerBars(bars);
    EXPECT_EQ(bars.health, 70);
    EXPECT_EQ(bars.maxHealth, 80);
    EXPECT_EQ(bars.stamina, 95);
    EXPECT_EQ(bars.maxStamina, 120);
    EXPECT_EQ(bars.fifth, 7);

    // Outside the world PlayerBars overwrites every field with 0 instead of keeping the earlier
    // values.
    LeaveWorld();
    PlayerBars(bars);
    EXPECT_EQ(bars.health, 0);
    EXPECT_EQ(bars.maxHealth, 0);
    EXPECT_EQ(bars.stamina, 0);
    EXPECT_EQ(bars.maxStamina, 0);
    EXPECT_EQ(bars.fifth, 0);
}

TEST_F(Player, AttributesAndTheCarryingNumbers) {
    for (int i = 0; i < 4; ++i) {
        // Four 16-byte blocks, each with three int32 at offsets 0, 4 and 8 and a flag byte at 12,
        // filled with 10+i, 20+i, 30+i and i % 2.
        const uintptr_t block = Game() + kGameAttributes + 16 * i;
        Write<int32_t>(block, 10 + i);
        Write<int32_t>(block + 4, 20 + i);
        Write<int32_t>(block + 8, 30 + i);
        Write<uint8_t>(block + 12, i % 2);
    }
    Write<int32_t>(Game() + kGameAttributeExtra, -4);
    Write<int32_t>(Game() + kGameWord760, 760);
    Write<int32_t>(Game() + kGameWeight, 712);
    for (int i = 0; i < 5; ++i) Write<int32_t>(Game() + kGameWords1512 + 4 * i, 1512 + i);
    for (int i = 0; i < 4; ++i) Write<int32_t>(Game() + kGameWords740 + 4 * i, 740 + i);

    Attributes attributes;
    ASSERT_TRUE(PlayerAttributes(attributes));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(attributes.blocks[i].first, 10 + i);
        EXPECT_EQ(attributes.blocks[i].second, 20 + i);
        EXPECT_EQ(attributes.blocks[i].third, 30 + i);
        EXPECT_EQ(attributes.blocks[i].flag, i % 2 == 1);
    }
    EXPECT_EQ(attributes.extra, -4);

    CarryNumbers numbers;
    ASSERT_TRUE(PlayerNumbers(numbers));
    EXPECT_EQ(numbers.word760, 760);
    EXPECT_EQ(numbers.weight, 712);
    // With the first block's third number at 30 this is 9000 + 15100 = 24100.
    EXPECT_EQ(numbers.capacity, 300 * 30 + 15100) << "from the first block's third number";
    EXPECT_EQ(numbers.words1512, (std::array<int32_t, 5>{1512, 1513, 1514, 1515, 1516}));
    EXPECT_EQ(numbers.words740, (std::array<int32_t, 4>{740, 741, 742, 743}));

    // On failure both readers return false and leave the caller's struct untouched, as the
    // sentinels 99 and 5 show.
    LeaveWorld();
    Attributes untouched;
    untouched.extra = 99;
    EXPECT_FALSE(PlayerAttributes(untouched));
    EXPECT_EQ(untouched.extra, 99);
    CarryNumbers stale;
    stale.weight = 5;
    EXPECT_FALSE(PlayerNumbers(stale));
    EXPECT_EQ(stale.weight, 5);
}

TEST_F(Player, OverburdenedWhenTheWeightPassesTheCapacity) {
    struct Case {
        int32_t capacityNumber;
        int32_t weight;
        bool overburdened;
    };
    // The capacity is 300 times the number plus 15100. A number of 10 gives 18100, which a weight
    // of 18100 does not pass and 18101 does. 10000000 times 300 is 3000000000, which wraps in 32
    // bits to -1294967296, so even a weight of 0 passes it.
    const Case cases[] = {
        {0, 1000000, false},        // a capacity factor of 0 never counts
        {10, 18100, false},         // exactly the capacity
        {10, 18101, true},
        {-100, 0, true},            // a negative capacity
        {10000000, 0, true},        // 300 x c wraps in 32 bits to a negative capacity
    };
    for (const Case& c : cases) {
        Write<int32_t>(Game() + kGameCarryNumber, c.capacityNumber);
        Write<int32_t>(Game() + kGameWeight, c.weight);
        EXPECT_EQ(PlayerOverburdened(), c.overburdened) << c.capacityNumber << " " << c.weight;
    }
    LeaveWorld();
    // Outside the world the answer is false.
    EXPECT_FALSE(PlayerOverburdened());
}

TEST_F(Player, AilmentsOfThePlayerAndOfItsObjectOnly) {
    const uintptr_t other = m_game.AddObject(3001);
    // both runs from 0 to 3. Bit 1 is poisoned, set by any nonzero byte such as 7, and bit 2 is
    // diseased, so the result equals both.
    for (uint32_t both = 0; both < 4; ++both) {
        Write<uint8_t>(Game() + kGamePoisoned, (both & 1) ? 7 : 0);
        Write<uint8_t>(Game() + kGameDiseased, (both & 2) ? 1 : 0);
        EXPECT_EQ(PlayerAilments(), both);
        EXPECT_EQ(ObjectAilments(Find(1001)), both);
        // Only the player's own object reports the game state's ailments; any other object reads
        // 0.
        EXPECT_EQ(ObjectAilments(Object{other}), 0u);
    }
    EXPECT_EQ(ObjectAilments(Object{}), 0u);
    EXPECT_STREQ(AilmentName(1), "Poisoned");
    EXPECT_STREQ(AilmentName(2), "Diseased");
    EXPECT_STREQ(AilmentName(3), "") << "both at once has no name";
    EXPECT_STREQ(AilmentName(0), "");
    LeaveWorld();
    EXPECT_EQ(PlayerAilments(), 0u);
    EXPECT_EQ(ObjectAilments(Find(1001)), 0u);
}

TEST_F(Player, DeathOfThePlayerByItsFlagAndOfOthersByTheirHealth) {
    m_game.AddType(40, "wolf", kClassNpc);
    m_game.AddType(50, "barrel");
    // The player's object gets health 0 of 100, yet for it IsDead follows only the game state's
    // dead flag.
    Write<int32_t>(Find(1001).record + kObjectHealth, 0);
    Write<int32_t>(Find(1001).record + kObjectMaxHealth, 100);
    EXPECT_FALSE(IsDead(Find(1001))) << "health 0, but the dead flag is clear";
    EXPECT_FALSE(PlayerIsDead());
    Write<uint32_t>(Game() + kGameDead, 1);
    EXPECT_TRUE(IsDead(Find(1001)));
    EXPECT_TRUE(PlayerIsDead());

    struct Case {
        const char* what;
        sim::FakeObject object;
        bool dead;
    };
    // For other objects, one with a kClassNpc type or kFlagCharacter is dead at health 0 or below
    // when its maximum is above 0. Type 50, added without kClassNpc, is never dead.
    const Case cases[] = {
        {"creature without a maximum", {.id = 3001, .type = 40, .health = 0, .maxHealth = 0}, false},
        {"creature at 0", {.id = 3002, .type = 40, .health = 0, .maxHealth = 100}, true},
        {"creature below 0", {.id = 3003, .type = 40, .health = -5, .maxHealth = 100}, true},
        {"creature alive", {.id = 3004, .type = 40, .health = 1, .maxHealth = 100}, false},
        {"character at 0", {.id = 3005, .health = 0, .maxHealth = 100, .flags = kFlagCharacter}, true},
        {"thing at 0", {.id = 3006, .type = 50, .health = 0, .maxHealth = 100}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDead(Object{m_game.AddObject(c.object)}), c.dead) << c.what;
    EXPECT_FALSE(IsDead(Object{}));

    LeaveWorld();
    EXPECT_FALSE(IsDead(Find(1001))) << "the player's own object needs the world";
    EXPECT_FALSE(PlayerIsDead());
    EXPECT_TRUE(IsDead(Find(3002))) << "others do not";
}

TEST_F(Player, DeadOrGoneForACallersRecord) {
    m_game.AddType(40, "wolf", kClassNpc);
    m_game.AddObject({.id = 3001, .type = 40, .health = 0, .maxHealth = 100});
    m_game.AddObject({.id = 3002, .type = 40, .health = 10, .maxHealth = 100});
    struct Case {
        uint32_t id;
        uint32_t marker;
        uint8_t flag;
        bool answer;
    };
    // Id 0 answers false. An id with no object answers true only when the flag is set and the
    // marker is 0. An id that exists answers IsDead, whatever its marker and flag say.
    const Case cases[] = {
        {0, 0, 1, false},     // no id
        {9999, 0, 1, true},   // gone: the flag, with no marker
        {9999, 0, 0, false},
        {9999, 3, 1, false},  // gone with a marker
        {3001, 3, 0, true},   // there: whether it is dead
        {3002, 0, 1, false},
    };
    for (const Case& c : cases) {
        // The 64-byte record carries the id at offset 0, a marker at 28 and a flag byte at 56.
        unsigned char record[64] = {};
        std::memcpy(record, &c.id, 4);
        std::memcpy(record + 28, &c.marker, 4);
        record[56] = c.flag;
        EXPECT_EQ(IsDeadOrGone(record), c.answer) << c.id << " " << c.marker << " " << int{c.flag};
    }
    // A null record answers false.
    EXPECT_FALSE(IsDeadOrGone(nullptr));
}

TEST_F(Player, StatusMarkersAndTexts) {
    const uintptr_t other = m_game.AddObject(3001);
    struct Case {
        int32_t marker;
        int32_t status;
        std::string text;
    };
    const Case cases[] = {{1, 1, "AFK"}, {2, 2, "LFP"}, {3, 3, "LFG"}, {4, 4, "Back at dusk, ask for Wren"},
                          {5, 0, ""},    {0, 0, ""},    {-1, 0, ""}};
    // Only the other object gets its own text. Markers 1 to 3 map to fixed texts and marker 4 to
    // that own text, while 0, 5 and -1 give status 0 and no text.
    m_game.PutClientText(other + kObjectStatusText, "Back at dusk, ask for Wren");
    for (const Case& c : cases) {
        Write<int32_t>(Game() + kGameStatus, c.marker);
        Write<int32_t>(other + kObjectStatus, c.marker);
        EXPECT_EQ(PlayerStatus(), c.status) << c.marker;
        EXPECT_EQ(ObjectStatus(Object{other}), c.status) << c.marker;
        EXPECT_EQ(ObjectStatusText(Object{other}), c.text) << c.marker;
    }
    Write<int32_t>(other + kObjectStatus, 4);
    Write<uint32_t>(other + kObjectStatusText + 16, 0);  // an own text of no characters
    EXPECT_EQ(ObjectStatusText(Object{other}), "");
    EXPECT_EQ(ObjectStatus(Object{}), 0);
    EXPECT_EQ(ObjectStatusText(Object{}), "");
    LeaveWorld();
    EXPECT_EQ(PlayerStatus(), 0);
    EXPECT_EQ(ObjectStatus(Object{other}), 4) << "an object's marker needs no world";
}

TEST_F(Player, TheSheetsFurtherNumbers) {
    // Only the other object carries kFlagBit5.
    const uintptr_t other = m_game.AddObject({.id = 3001, .flags = kFlagBit5});
    Write<int32_t>(other + kObjectWord84, 84);
    Write<uint32_t>(Game() + kGameWord716, 716);
    // All bits are set here, to show the value is widened without sign.
    Write<uint32_t>(Game() + kGameWord1236, 0xFFFFFFFFu);
    // Eleven pairs are read from two parallel arrays of 32-bit words.
    for (int i = 0; i < 11; ++i) {
        Write<uint32_t>(Game() + kGamePairFirsts + 4 * i, 100 + i);
        Write<uint32_t>(Game() + kGamePairSeconds + 4 * i, 200 + i);
    }
    Write<uint32_t>(Game() + kGameWord1960, 0x1960);
    Write<uint32_t>(Game() + kGameWord1976, 0x1976);
    Write<uint8_t>(Game() + kGameFlag1964, 2);

    EXPECT_TRUE(IsPlayerObject(Find(1001)));
    EXPECT_FALSE(IsPlayerObject(Object{other}));
    EXPECT_FALSE(IsPlayerObject(Object{}));
    EXPECT_TRUE(ObjectFlagBit5(Object{other}));
    EXPECT_FALSE(ObjectFlagBit5(Find(1001)));
    EXPECT_FALSE(ObjectFlagBit5(Object{}));
    EXPECT_EQ(ObjectWord84(Object{other}), 84);
    EXPECT_EQ(ObjectWord84(Object{}), -1);
    EXPECT_EQ(PlayerWord716(), 716u);
    EXPECT_EQ(PlayerWord1236(), 4294967295LL) << "widened without sign";
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    PlayerPairs(pairs);
    ASSERT_EQ(pairs.size(), 11u);
    EXPECT_EQ(pairs[0], std::make_pair(100u, 200u));
    EXPECT_EQ(pairs[10], std::make_pair(110u, 210u));

    // Outside the world the player queries read 0, and PlayerPairs clears the vector instead of
    // keeping the 11 pairs.
    LeaveWorld();
    EXPECT_FALSE(IsPlayerObject(Find(1001)));
    EXPECT_EQ(PlayerWord716(), 0u);
    EXPECT_EQ(PlayerWord1236(), 0);
    PlayerPairs(pairs);
    EXPECT_TRUE(pairs.empty());
    // These need only the game state.
    EXPECT_EQ(GameStateWord1960(), 0x1960u);
    EXPECT_EQ(GameStateWord1976(), 0x1976u);
    // A flag byte of 2 reads true, so any nonzero value counts.
    EXPECT_TRUE(GameStateFlag1964());
    // With the game-state pointer at 0 these readers give 0 and false.
    Write<uint32_t>(Addresses.pGame, 0);
    EXPECT_EQ(GameStateWord1960(), 0u);
    EXPECT_EQ(GameStateWord1976(), 0u);
    EXPECT_FALSE(GameStateFlag1964());
}

TEST_F(Player, GoldIsCountedInTheBackpackTree) {
    m_game.LaySmallWorld();
    EXPECT_EQ(GoldCarried(), 250) << "the bank's gold is not carried";
}

TEST(FacingOffset, TheEightDirections) {
    // Facing 0 is (0, -1), and each step turns clockwise through the eight neighbours, with y
    // growing downward.
    const int32_t dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int32_t dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (uint32_t facing = 0; facing < 8; ++facing) {
        int32_t x = 99, y = 99;
        ASSERT_TRUE(FacingOffset(facing, x, y));
        EXPECT_EQ(x, dx[facing]) << facing;
        EXPECT_EQ(y, dy[facing]) << facing;
    }
    // Facings of 8 and above are refused and leave x and y at their sentinel 99.
    for (uint32_t facing : {8u, 0xFFFFFFFFu}) {
        int32_t x = 99, y = 99;
        EXPECT_FALSE(FacingOffset(facing, x, y));
        EXPECT_EQ(x, 99);
        EXPECT_EQ(y, 99);
    }
}

class LineOfSight : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.LaySmallWorld();  // the player at (100, 100) on map 1; a creature (3001) at (105, 100)
    }
};

TEST_F(LineOfSight, TheClientIsAskedWithMapAndBothTiles) {
    EXPECT_EQ(LineOfSightTo(3001), 1);
    const std::vector<sim::ClientCall> calls = CallsOf("fnWorldLineOfSight");
    ASSERT_EQ(calls.size(), 1u);
    // The client function receives the map, then the player's tile, then the target's tile: 1,
    // 100, 100, 105, 100.
    EXPECT_EQ(calls[0].arguments, (std::vector<uint32_t>{1, 100, 100, 105, 100}));

    // Blocking the target tile turns the client's answer from 1 into 2, and LineOfSightTo passes
    // that answer on.
    m_game.blockedTiles.push_back({105, 100});
    EXPECT_EQ(LineOfSightTo(3001), 2);
}

TEST_F(LineOfSight, OnlyNearObjectsOnMapsZeroAndOneAreAsked) {
    // A target more than 30 tiles away on either axis is refused without a call. 5001 is 30 across
    // and 30 up and is asked, while 5002 (31 across) and 5003 (31 up) are not.
    m_game.AddObject({.id = 5001, .x = 130, .y = 70, .map = 1});   // 30 tiles: asked
    m_game.AddObject({.id = 5002, .x = 131, .y = 100, .map = 1});  // 31 tiles
    m_game.AddObject({.id = 5003, .x = 100, .y = 69, .map = 1});
    m_game.AddObject({.id = 5004, .x = 101, .y = 100, .map = 0});  // another map
    m_game.AddObject({.id = 5005, .x = 101, .y = 100, .map = 1, .container = 1001});
    struct Case {
        uint32_t id;
        int32_t answer;
    };
    // A target on another map, inside a container or unknown also gives 0, so only 5001's check
    // reaches the client.
    const Case cases[] = {{5001, 1}, {5002, 0}, {5003, 0}, {5004, 0}, {5005, 0} /* in a container */, {9999, 0}};
    for (const Case& c : cases) EXPECT_EQ(LineOfSightTo(c.id), c.answer) << c.id;
    EXPECT_EQ(CallsOf("fnWorldLineOfSight").size(), 1u);

    // Both on map 2: never asked.
    Write<int32_t>(Find(1001).record + kObjectMap, 2);
    Write<int32_t>(Find(3001).record + kObjectMap, 2);
    // Maps other than 0 and 1 give 0 before any call, even when both objects share the map.
    EXPECT_EQ(LineOfSightTo(3001), 0);
    EXPECT_EQ(CallsOf("fnWorldLineOfSight").size(), 1u);
}

TEST_F(LineOfSight, EveryPartOfTheClientItNeeds) {
    // Zeroing any one of the three client pointers gives 0; each is restored before the next one
    // is tried.
    for (uintptr_t place : {Addresses.pMapMgr, Addresses.pChunkCache, Addresses.pTileTable}) {
        const uint32_t kept = Read<uint32_t>(place);
        Write<uint32_t>(place, 0);
        EXPECT_EQ(LineOfSightTo(3001), 0);
        Write<uint32_t>(place, kept);
    }
    Addresses.fnWorldLineOfSight = 0;
    EXPECT_EQ(LineOfSightTo(3001), 0) << "without the client's function there is no answer";
    // Restores every address, the function pointer included, from the fake client.
    Addresses = m_game.Addresses();
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_EQ(LineOfSightTo(3001), 0);
    // None of these failing cases reached the client's function.
    EXPECT_TRUE(CallsOf("fnWorldLineOfSight").empty());
}

}  // namespace
}  // namespace ashen::game
