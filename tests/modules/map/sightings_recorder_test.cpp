// The spawns seen recorder over the fake client, step by step every 400 ms
// with a small bestiary and listed spawn table of its own: sightings into
// places, fresh spawns and refill times, deaths by health and by corpse, the
// checks of listed spawn points, and the rare monster recording. The
// Knowledge module that hosts it is not built: the tests call its tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/lore/lore.h"
#include "core/settings/config.h"
#include "learned/sightings.h"
#include "modules/map/rare_watch.h"
#include "modules/map/sightings_recorder.h"
#include "tests/modules/map/world_watch_session.h"
#include "tests/support/monster_tables.h"
#include "tests/support/spawn_table.h"

namespace {

namespace sr = ashen::sightings_recorder;
namespace game = ashen::game;

// Type ids registered in SetUp: the three monsters as NPC class, and the corpse with no class but
// kTypeFlag21, which ADeathByCorpseWhereTheMonsterVanished places.
constexpr int32_t kOrcType = 40;
constexpr int32_t kBatType = 41;
constexpr int32_t kLordType = 42;
constexpr int32_t kCorpseType = 43;

// Only Bone Lord carries the Boss flag, so it is the one watched while bosses are on, without
// being named.
std::vector<ashen::lore::BuiltInRow> Bestiary() {
    ashen::lore::BuiltInRow lord = ashen::test::BestiaryRow("Bone Lord");
    lord.flags = ashen::lore::Boss;
    return {lord, ashen::test::BestiaryRow("Cave Bat"), ashen::test::BestiaryRow("Orc")};
}

// Listed points on map 1, seen from Wren's start at (100, 100): Bone Lord's crypt is 30 tiles
// south, the Bat Cave 30 east and the Orc Den 5 east.
const ashen::places::SpawnPoint kListed[] = {
    {1, 100, 130, "Bone Lord", "boss", "Crypt", "Under the hill"},
    {1, 130, 100, "Cave Bat", "many", "Bat Cave", "East"},
    {1, 105, 100, "Orc", "some", "Orc Den", "Around"},
};

class Sightings : public ashen::test::WorldWatchSession {
protected:
    // Both the recorder and the rare watch forget their state around each test, since the rare
    // rows are written by this recorder. The test types are registered after EnterWorld.
    void SetUp() override {
        WorldWatchSession::SetUp();
        sr::detail::Forget();
        ashen::rare_watch::detail::Forget();
        EnterWorld();
        for (const auto& [type, key] : {std::pair{kOrcType, "orc"}, {kBatType, "bat"}, {kLordType, "lord"}})
            m_game.AddType(type, key, game::kClassNpc);
        m_game.AddType(kCorpseType, "corpse", 0, game::kTypeFlag21);
    }
    void TearDown() override {
        WorldWatchSession::TearDown();
        sr::detail::Forget();
        ashen::rare_watch::detail::Forget();
    }
    ashen::Module& Recorder() { return SightingsRecorder::Instance(); }
    // Steps of the recorder, one every 400 ms, for `ms`.
    void Steps(int64_t ms) {
        // Play(400, 400) then OnTick makes each step one recorder pass. A length that is not a
        // multiple of 400 is rounded up, so Steps(11200) is 28 passes.
        for (int64_t t = 0; t < ms; t += 400) {
            Play(400, 400);
            Recorder().OnTick();
        }
    }
    uintptr_t Monster(uint32_t id, int32_t type, const std::string& name, int32_t x, int32_t y) {
        // Each monster starts at full health (50 of 50), listed, mobile and attackable. Its record
        // address is kept so Kill can write zero health straight into the fake client's memory.
        const uintptr_t record =
            m_game.AddObject({.id = id, .type = type, .x = x, .y = y, .map = kMap, .health = 50, .maxHealth = 50,
                              .flags = game::kFlagListed | game::kFlagMobile, .attackable = true, .name = name});
        m_records[id] = record;
        return record;
    }
    // at() throws for an id never made by Monster.
    void Kill(uint32_t id) { game::Write<int32_t>(m_records.at(id) + game::kObjectHealth, 0); }
    void MoveWren(int32_t x, int32_t y) { m_game.MoveObject(kWren, x, y, kMap); }
    // Returns the first place of that lower-case kind, or nullptr when none is recorded.
    static const sightings::Place* PlaceOf(const std::string& lowerKind) {
        for (const sightings::Place& p : sightings::g_placeRows)
            if (p.kindKey == lowerKind) return &p;
        return nullptr;
    }

    std::vector<ashen::lore::BuiltInRow> m_bestiary = Bestiary();
    ashen::test::ScopedMonsterTables m_tables{m_bestiary, {}};
    ashen::test::ScopedSpawnPoints m_listed{kListed};
    std::map<uint32_t, uintptr_t> m_records;
};

TEST_F(Sightings, AFreshSpawnMeasuresHowLongThePlaceTookToFill) {
    Monster(3001, kOrcType, "Orc", 104, 100);
    StartModules();
    Steps(400);
    const sightings::Place* orcs = PlaceOf("orc");
    ASSERT_NE(orcs, nullptr);
    EXPECT_EQ(orcs->count, 1);
    EXPECT_EQ(LoggedCount("Spawns Seen: Orc at 104, 100 on Silverthorn Mines"), 1u);
    // The orc is already in view at the first pass, so it is counted but never called fresh.
    EXPECT_EQ(LoggedCount("appeared at"), 0u) << "in view at the first pass: not fresh";
    EXPECT_EQ(LoggedCount("the database lists none there"), 0u) << "the Orc Den is listed";

    Kill(3001);
    Steps(800);
    m_game.RemoveObject(3001);
    Steps(12000);
    // A new id appears after more than 12 s. It is 3 tiles from Wren and higher than every id
    // seen, so it is fresh and its place gets one refill of at least 12 s.
    Monster(3002, kOrcType, "Orc", 103, 101);
    Steps(400);
    EXPECT_EQ(LoggedCount("Spawns Seen: Orc appeared at 103, 101, 3 tiles off (id 3002, above every creature's seen "
                          "so far; 1 of 1 spawns this session had the highest id yet)"),
              1u);
    orcs = PlaceOf("orc");
    ASSERT_EQ(orcs->refills.size(), 1u);
    EXPECT_GE(orcs->refills[0], 12);
    EXPECT_EQ(LoggedCount("s after the last one in view died (1 measured, middle "), 1u);
    // The second orc stays in the same place, near the first one and the Orc Den.
    EXPECT_EQ(sightings::g_placeRows.size(), 1u);
}

TEST_F(Sightings, FreshOnlyNearAPlayerStandingNearlyStill) {
    struct Case {
        const char* what;
        int32_t wrenStep;  // tiles Wren moves before the monster appears
        int32_t distance;  // of the monster from Wren
        bool fresh;
    };
    // The bat appears `distance` tiles south of Wren. 11 tiles is near enough and 12 is not. A
    // one-tile step still counts as standing nearly still, but a three-tile step does not, even at
    // 4 tiles.
    const Case cases[] = {
        {"still, 11 tiles", 0, 11, true},
        {"one tile moved, 11 tiles", 1, 11, true},
        {"still, 12 tiles", 0, 12, false},
        {"running", 3, 4, false},
    };
    uint32_t id = 3100;
    int32_t x = 100;
    StartModules();
    Steps(800);
    for (const Case& c : cases) {
        x += c.wrenStep;
        MoveWren(x, 100);
        Monster(++id, kBatType, "Cave Bat", x, 100 + c.distance);
        const size_t before = LoggedCount("Spawns Seen: Cave Bat appeared");
        Steps(400);
        EXPECT_EQ(LoggedCount("Spawns Seen: Cave Bat appeared") - before, c.fresh ? 1u : 0u) << c.what;
        m_game.RemoveObject(id);
        Steps(800);
    }
}

TEST_F(Sightings, TheSameObjectBackWithinTenMinutesIsNotRecordedAgain) {
    Monster(3001, kOrcType, "Orc", 104, 100);
    StartModules();
    Steps(400);
    m_game.RemoveObject(3001);
    // The same id coming back after leaving the table is neither counted again nor called fresh.
    Steps(11200);  // missing for more than 10 s: out of the table
    Monster(3001, kOrcType, "Orc", 104, 100);
    Steps(400);
    EXPECT_EQ(PlaceOf("orc")->count, 1);
    EXPECT_EQ(LoggedCount("appeared at"), 0u) << "never fresh";
}

TEST_F(Sightings, PlayersAndTradersAreNoMonsters) {
    // A "PLAYER_" name and a vendor's name are skipped even on a monster type, so no place is made
    // and the status stays empty.
    Monster(3001, kOrcType, "PLAYER_Bob", 104, 100);
    Monster(3002, kOrcType, "Orc Vendor", 104, 101);
    StartModules();
    Steps(400);
    EXPECT_TRUE(sightings::g_placeRows.empty());
    EXPECT_STREQ(Recorder().StatusText(), "") << "nothing changed the three stores";
}

TEST_F(Sightings, TheStatusCountsPlacesAndKinds) {
    EXPECT_EQ(sr::StatusText({}), "0 places of 0 kinds of monster");
    Monster(3001, kOrcType, "Orc", 104, 100);
    StartModules();
    Steps(400);
    EXPECT_STREQ(Recorder().StatusText(), "1 place of 1 kind of monster");
    // The orc at 135 is 31 tiles from the first, so it makes a second place; the bat adds a third
    // place and a second kind.
    Monster(3002, kOrcType, "Orc", 135, 100);
    Monster(3003, kBatType, "Cave Bat", 100, 110);
    Steps(400);
    EXPECT_STREQ(Recorder().StatusText(), "3 places of 2 kinds of monster");
    // {5, 30, 10, 40} sorts to 5, 10, 30, 40 and gives 30, while a single value gives 0.
    EXPECT_EQ(sr::RefillMiddle({5, 30, 10, 40}), 30);
    EXPECT_EQ(sr::RefillMiddle({5}), 0);
}

TEST_F(Sightings, AWatchedBossIsLinkedToldDiesAndIsBack) {
    Monster(3001, kLordType, "Bone Lord", 105, 100);
    StartModules();
    // As the library loads: the watch list was never changed.
    sightings::g_rareWatchGeneration = sightings::kFirstRareWatchGeneration;
    // The boss is linked at the first pass and told once, and stays inView while it stays in view.
    Steps(400);
    ASSERT_EQ(sightings::g_rareRows.size(), 1u) << "linked at the first step";
    EXPECT_EQ(LoggedCount("Rare Watch: Bone Lord is in view, 5 tiles away at 105, 100"), 1u);
    ASSERT_FALSE(ashen::notices::g_recent.empty());
    EXPECT_EQ(ashen::notices::g_recent.back(), "Rare Watch: Bone Lord is in view, 5 tiles away at 105, 100");
    Steps(4000);
    EXPECT_EQ(LoggedCount("Rare Watch: Bone Lord is in view"), 1u) << "once while it stays";
    EXPECT_TRUE(sightings::g_rareRows[0].inView);

    Kill(3001);
    Steps(400);
    EXPECT_EQ(LoggedCount("Rare Watch: Bone Lord died at 105, 100 on Silverthorn Mines; not known yet (seen dead "
                          "once)"),
              1u);
    EXPECT_TRUE(sightings::g_rareRows[0].gone);
    m_game.RemoveObject(3001);
    Steps(30000);
    // After the 30 s away, a new Bone Lord near home is linked back to the same row. That adds one
    // watched gap and clears gone.
    Monster(3002, kLordType, "Bone Lord", 104, 101);
    Steps(400);
    EXPECT_EQ(LoggedCount("Rare Watch: Bone Lord is in view, 4 tiles away at 104, 101; it was back "), 1u);
    ASSERT_EQ(sightings::g_rareRows[0].watched.size(), 1u);
    EXPECT_FALSE(sightings::g_rareRows[0].gone);

    // A second Bone Lord while the first is in view marks the row several and drops its measured
    // gaps.
    Monster(3003, kLordType, "Bone Lord", 106, 101);
    Steps(400);
    EXPECT_EQ(LoggedCount("Rare Watch: more than one Bone Lord at 105, 100 on Silverthorn Mines - they are several"),
              1u);
    EXPECT_TRUE(sightings::g_rareRows[0].several);
    EXPECT_TRUE(sightings::g_rareRows[0].watched.empty());
}

TEST_F(Sightings, ABossIsWatchedOnlyWhileBossesAreUnlessNamed) {
    struct Case {
        bool bosses;
        const char* names;
        bool watched;
    };
    // The bosses flag alone decides when names is empty. A plain name matches part of the name in
    // any case ("bone"), while an "=" name must match the whole of it.
    for (const Case& c : {Case{true, "", true}, Case{false, "", false}, Case{false, "bone", true},
                          Case{false, "=Bone Lord", true}, Case{false, "=Bone", false}}) {
        sightings::RareWatchSettings watch;
        watch.bosses = c.bosses;
        watch.names = c.names;
        EXPECT_EQ(sr::Watched(watch, true, "Bone Lord", "Bone Lord"), c.watched) << c.bosses << c.names;
    }
    sightings::RareWatchSettings named;
    named.names = "Gnasher";
    EXPECT_TRUE(sr::Watched(named, false, "Orc", "Orc Gnasher")) << "the display name counts too";
    // The 90 s gap is given as "2 min".
    EXPECT_EQ(sr::LinkText("Orc", 3, 1, 2, 90, false), "Orc is in view, 3 tiles away at 1, 2; found again 2 min after "
                                                       "it died");
}

TEST_F(Sightings, ADeathByCorpseWhereTheMonsterVanished) {
    Monster(3001, kOrcType, "Orc", 104, 100);
    StartModules();
    // Naming Orc and raising the generation makes the orc watched, so its vanishing can be told as
    // a death.
    sightings::g_rareWatch.names = "Orc";
    ++sightings::g_rareWatchGeneration;
    Steps(800);
    m_game.RemoveObject(3001);
    // The orc is gone and a corpse lies one tile off, so the death is logged at the orc's last
    // place, 104, 100.
    m_game.AddObject({.id = 4001, .type = kCorpseType, .x = 105, .y = 100, .map = kMap, .flags = game::kFlagListed,
                      .name = "Orc corpse"});
    Steps(400);
    EXPECT_EQ(LoggedCount("Rare Watch: Orc died at 104, 100 on Silverthorn Mines"), 1u);
}

TEST_F(Sightings, AListedPointVisitedThreeTimesWithoutItsCreature) {
    StartModules();
    sightings::g_rareWatch.bosses = false;
    ++sightings::g_rareWatchGeneration;
    for (int visit = 1; visit <= 4; ++visit) {
        // Each visit is 32 s near the bats' point, a pass back at the start, then ten minutes
        // away. The notice comes on the third visit, and its count stays 1 on the fourth.
        MoveWren(125, 100);  // 5 tiles from the bats' point; 25 from the boss's
        Steps(32000);
        MoveWren(100, 100);
        Steps(400);
        Play(600000, 5000);
        const size_t expected = visit >= 3 ? 1u : 0u;
        EXPECT_EQ(LoggedCount("Spawns Seen: no Cave Bat at Bat Cave (130, 100) in 3 visits; the hunt tries that "
                              "place after the others"),
                  expected)
            << visit;
    }
    EXPECT_EQ(sightings::g_checkRows.size(), 1u) << "the boss's point is never counted without a sighting";
    EXPECT_EQ(sightings::g_checkRows[0].visits, 4);
    EXPECT_EQ(sightings::g_checkRows[0].shown, 0);

    // Seen in a later visit: counted once.
    MoveWren(125, 100);
    // A bat seen on the fifth visit raises both visits and shown by one.
    Monster(3001, kBatType, "Cave Bat", 128, 100);
    Steps(8000);
    EXPECT_EQ(sightings::g_checkRows[0].visits, 5);
    EXPECT_EQ(sightings::g_checkRows[0].shown, 1);
}

}  // namespace
