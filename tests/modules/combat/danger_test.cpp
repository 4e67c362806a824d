// The danger estimate: the reasons of a creature under the rules, the
// judging of deadly kinds, and the shared estimate over the fake client
// (what is rated, in what order, its throttle, and ratings that outlive a new
// client data generation).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/host/tick.h"
#include "core/lore/lore.h"
#include "learned/deathlog.h"
#include "learned/fightrecord.h"
#include "modules/combat/danger.h"
#include "tests/modules/combat/fight_session.h"

namespace {

namespace danger = ashen::danger;
namespace lore = ashen::lore;
using ashen::tools::Record;

// Kind builds a creature the rules can judge, and it counts as known when its level is not
// negative or a row is given, so Kind("Ghost", -1) is unknown while Kind("Orc", 9) is known.
lore::Creature Kind(const char* name, int32_t level, int32_t leaveKind = 0, const lore::BuiltInRow* row = nullptr) {
    lore::Creature c;
    c.name = name;
    c.level = level;
    c.leaveKind = leaveKind;
    c.row = row;
    c.known = level >= 0 || row;
    return c;
}

// Each case gives the creature, the player's level, the rules and the exact reason text. Empty
// text means no reason, and reasons join with ", " in the order level, leave kind, boss. Under the
// default rules 13 against 10 is flagged and 12 against 10 is not.
TEST(DangerWhy, ReasonsByTheRules) {
    lore::BuiltInRow boss = ashen::test::BestiaryRow("Bone Lord");
    boss.flags = lore::Boss;
    const lore::BuiltInRow orc = ashen::test::BestiaryRow("Orc");
    danger::Rules off;
    // With cautionLevels off the plain level reason goes too: a level 20 boss against 10 gives
    // nothing under off. foughtGap and noHealingPotion still add their own level reasons.
    off.poisonAndDisease = off.bosses = off.cautionLevels = off.deadlyKinds = false;
    danger::Rules gap = off;
    gap.foughtGap = 1;
    danger::Rules noPotion = off;
    noPotion.noHealingPotion = true;
    // With levelsAbove at 0, one level above is enough (11 against 10 is flagged) while the same
    // level is not.
    danger::Rules near = danger::Rules{};
    near.levelsAbove = 0;
    struct Case {
        const char* what;
        lore::Creature creature;
        int32_t myLevel;
        danger::Rules rules;
        const char* reasons;
    };
    // A player of level 0 and a creature of unknown level both get no level reason. A leave kind
    // with no name (12) still adds "its hits leave " with nothing after it. A row only makes a
    // boss when its flags carry Boss.
    const Case cases[] = {
        {"two above", Kind("Cave Bat", 12), 10, {}, ""},
        {"three above", Kind("Marsh Troll", 13), 10, {}, "level 13 to your 10"},
        {"a player of level 0", Kind("Marsh Troll", 13), 0, {}, ""},
        {"level not known", Kind("Ghost", -1), 10, {}, ""},
        {"below the player", Kind("Orc", 9), 10, {}, ""},
        {"the same level, levels above 0", Kind("Orc", 10), 10, near, ""},
        {"one above, levels above 0", Kind("Orc", 11), 10, near, "level 11 to your 10"},
        {"boss leaving Poison", Kind("Bone Lord", 20, lore::Poison, &boss), 10, {},
         "level 20 to your 10, its hits leave Poison, it is a boss"},
        {"every rule off", Kind("Bone Lord", 20, lore::Poison, &boss), 10, off, ""},
        {"fought gap", Kind("Orc", 12), 10, gap, "level 12 to your 10, more than is fought for now after repeated deaths"},
        {"within the fought gap", Kind("Orc", 11), 10, gap, ""},
        {"no potion", Kind("Orc", 11), 10, noPotion, "level 11 to your 10, and no healing potion is carried"},
        {"leaves Disease", Kind("Rat", 1, lore::Disease), 10, {}, "its hits leave Disease"},
        {"leaves a kind beyond the names", Kind("Rat", 1, 12), 10, {}, "its hits leave "},
        {"a row without the boss flag", Kind("Orc", 1, 0, &orc), 10, {}, ""},
    };
    // Streaming c.what names the failing case, because every case runs through the same assertion.
    for (const Case& c : cases) EXPECT_EQ(danger::Why(c.creature, c.myLevel, c.rules), c.reasons) << c.what;
}

// DeadlyKinds is a table shared by every call of Why, so Forget runs before and after the checks
// and no other check sees these entries.
TEST(DangerWhy, DeadlyKindsAddTheirReasonByLowerCasedName) {
    danger::detail::Forget();
    const lore::Creature troll = Kind("Marsh TROLL", 13);
    EXPECT_EQ(danger::Why(troll, 10, {}), "level 13 to your 10");
    // Keys are lower case and matched against the lower-cased creature name, so "Marsh TROLL"
    // finds "marsh troll" and its reason is appended after the level reason.
    danger::DeadlyKinds()["marsh troll"] = "it killed you 3 times in the last two weeks";
    // A kind listed with an empty reason is in the table but adds nothing, as the Orc check below
    // shows.
    danger::DeadlyKinds()["orc"] = "";
    EXPECT_EQ(danger::Why(troll, 10, {}), "level 13 to your 10, it killed you 3 times in the last two weeks");
    EXPECT_EQ(danger::Why(Kind("Orc", 1), 10, {}), "") << "an empty reason adds nothing";
    danger::Rules off;
    off.deadlyKinds = false;
    // Turning off deadlyKinds skips the table lookup although the entry is still there.
    EXPECT_EQ(danger::Why(troll, 10, off), "level 13 to your 10");
    danger::detail::Forget();
}

// DeathBy gives a death at a time in seconds, by a killer, at the character's level then, which
// defaults to 12.
deathlog::Death DeathBy(const char* killer, int64_t when, int32_t level = 12) {
    deathlog::Death d;
    d.when = when;
    d.character = "Wren";
    d.killer = killer;
    d.level = level;
    return d;
}

// Fights gives one fight record row; by and name default to 0 and empty, and a row with them set
// (1, "Rook") makes nothing deadly below.
fightrecord::Row Fights(const char* monster, int32_t fights, int32_t deaths, int32_t by = 0, const char* name = "") {
    fightrecord::Row r;
    r.monster = monster;
    r.fights = fights;
    r.deaths = deaths;
    r.by = by;
    r.name = name;
    return r;
}

// kTwoWeeks is 14 × 86400 seconds. A death counts when its killer is not empty, its time is not 0,
// and it falls from kNow - kTwoWeeks up to kNow inclusive. It must also come at a level no more
// than 3 below the player's (11 counts for 14, 10 does not), unless the player is level 0. Killer
// names match whatever their case.
TEST(DangerJudgeKinds, DeathsAndFightsMakeAKindDeadly) {
    constexpr int64_t kNow = 1773489600;
    constexpr int64_t kTwoWeeks = 1209600;
    using Kinds = std::map<std::string, std::string>;
    const std::string three = "it killed you 3 times in the last two weeks";
    struct Case {
        const char* what;
        std::vector<deathlog::Death> deaths;
        std::vector<fightrecord::Row> fights;
        int32_t level;
        Kinds kinds;
    };
    // Three counted deaths alone give the "3 times" reason. A fight record of at least 5 fights,
    // at least 3 deaths and a death rate of at least one in five takes over the reason: 3 of 15
    // passes, 3 of 16 fails. It needs at least one counted death, since "fights alone" gives
    // nothing.
    const Case cases[] = {
        {"three deaths of any case", {DeathBy("Troll", kNow - 10), DeathBy("troll", kNow - 20), DeathBy("TROLL", kNow)},
         {}, 14, {{"troll", three}}},
        {"two deaths", {DeathBy("Troll", kNow - 10), DeathBy("Troll", kNow - 20)}, {}, 14, {}},
        {"two deaths and 3 of 10 fights", {DeathBy("Troll", kNow - 10), DeathBy("Troll", kNow - 20)},
         {Fights("TROLL", 10, 3)}, 14, {{"troll", "it killed you in 3 of 10 fights"}}},
        {"a fight record replaces the count", {DeathBy("Orc", kNow), DeathBy("Orc", kNow), DeathBy("Orc", kNow)},
         {Fights("Orc", 15, 3), Fights("orc", 5, 4)}, 14, {{"orc", "it killed you in 4 of 5 fights"}}},
        {"one in five over 16 fights is not enough", {DeathBy("Troll", kNow)}, {Fights("Troll", 16, 3)}, 14, {}},
        {"one in five over 15 fights", {DeathBy("Troll", kNow)}, {Fights("Troll", 15, 3)}, 14,
         {{"troll", "it killed you in 3 of 15 fights"}}},
        {"fights alone", {}, {Fights("Troll", 10, 5)}, 14, {}},
        {"a named fight record", {DeathBy("Troll", kNow)}, {Fights("Troll", 10, 5, 1, "Rook")}, 14, {}},
        {"fewer than 5 fights", {DeathBy("Troll", kNow)}, {Fights("Troll", 4, 4)}, 14, {}},
        {"fewer than 3 deaths in the fights", {DeathBy("Troll", kNow)}, {Fights("Troll", 5, 2)}, 14, {}},
        {"exactly two weeks old counts",
         {DeathBy("Bat", kNow - kTwoWeeks), DeathBy("Bat", kNow), DeathBy("Bat", kNow)}, {}, 14,
         {{"bat", three}}},
        {"a second more does not",
         {DeathBy("Bat", kNow - kTwoWeeks - 1), DeathBy("Bat", kNow), DeathBy("Bat", kNow)}, {}, 14, {}},
        {"a death in the future does not", {DeathBy("Bat", kNow + 1), DeathBy("Bat", kNow), DeathBy("Bat", kNow)},
         {}, 14, {}},
        {"at level 11 for a player of 14", {DeathBy("Bat", kNow, 11), DeathBy("Bat", kNow), DeathBy("Bat", kNow)}, {},
         14, {{"bat", three}}},
        {"at level 10 for a player of 14", {DeathBy("Bat", kNow, 10), DeathBy("Bat", kNow), DeathBy("Bat", kNow)}, {},
         14, {}},
        {"at level 0 at any level", {DeathBy("Bat", kNow, 0), DeathBy("Bat", kNow, 1), DeathBy("Bat", kNow, 2)}, {},
         0, {{"bat", three}}},
        {"no killer, no time", {DeathBy("", kNow), DeathBy("", kNow), DeathBy("", kNow), DeathBy("Bat", 0),
                                DeathBy("Bat", 0), DeathBy("Bat", 0)},
         {}, 14, {}},
    };
    // JudgeKinds returns lower-cased kind names mapped to their reasons, and kinds that are not
    // deadly are left out rather than given empty reasons.
    for (const Case& c : cases) EXPECT_EQ(danger::JudgeKinds(c.deaths, c.fights, c.level, kNow), c.kinds) << c.what;
}

// ---- the estimate over the fake client

class Danger : public ashen::test::FightSession {};

// Ids flattens the ratings to their ids in order, so a single comparison checks both what was
// rated and the nearest-first order.
std::vector<int32_t> Ids(const danger::Estimate& e) {
    std::vector<int32_t> ids;
    for (const danger::Rating& r : e.ratings) ids.push_back(r.id);
    return ids;
}

// Before EnterWorld there is no player, so the estimate is marked invalid with map -1 and no
// ratings.
TEST_F(Danger, OutsideTheWorldTheEstimateIsEmpty) {
    StartModules();
    const danger::Estimate& e = danger::Now();
    EXPECT_FALSE(e.valid);
    EXPECT_EQ(e.map, -1);
    EXPECT_TRUE(e.ratings.empty());
}

// Distance is the larger of the two axis gaps from the player at (100,100): 3003 at (99,103) is 3
// away, like 3001 at (103,100), and Rook at (101,101) is 1 away. 3004 is on another map, 3006 has
// no class and 3007 lacks the listed flag, so none of the three is rated.
TEST_F(Danger, RatesCharactersAndCreaturesOnThePlayersMapNearestFirst) {
    EnterWorld();
    AddCreature(3001, kTrollType, "Marsh Troll", 103, 100);
    AddCreature(3002, kBatType, "Cave Bat", 100, 102);
    AddCreature(3003, kTrollType, "Marsh Troll", 99, 103);  // as near as the first: after it
    AddCreature(3004, kTrollType, "Marsh Troll", 101, 100, 100, 2);  // another map
    m_game.AddObject({.id = 3005, .type = 1, .x = 101, .y = 101, .map = kMap, .health = 60, .maxHealth = 60,
                      .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .level = 30, .name = "Rook"});
    m_game.AddObject({.id = 3006, .type = 9000, .x = 100, .y = 100, .map = kMap,
                      .flags = ashen::game::kFlagListed, .name = "Stone"});  // neither: an item of no class
    m_game.AddObject({.id = 3007, .type = kBatType, .x = 100, .y = 101, .map = kMap, .flags = 0, .name = "Unused"});
    AddCreature(3008, kBatType, "Friendly Bat", 100, 104, 5);
    // Health 0 marks this troll dead, which overrides the attackable it was given.
    m_game.AddObject({.id = 3009, .type = kTrollType, .x = 102, .y = 100, .map = kMap, .health = 0, .maxHealth = 50,
                      .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100,
                      .attackable = true, .name = "Marsh Troll"});
    StartModules();

    const danger::Estimate& e = danger::Now();
    ASSERT_TRUE(e.valid);
    EXPECT_EQ(e.playerId, 1001);
    EXPECT_EQ(e.map, kMap);
    EXPECT_EQ(e.x, 100);
    EXPECT_EQ(e.level, 10);
    // At equal distances the order stays that of the ids: 3002 before 3009 at 2, and 3001 before
    // 3003 at 3.
    EXPECT_EQ(Ids(e), (std::vector<int32_t>{3005, 3002, 3009, 3001, 3003, 3008}));

    const danger::Rating& rook = e.ratings[0];
    EXPECT_TRUE(rook.character);
    EXPECT_FALSE(rook.attackable);
    EXPECT_FALSE(rook.enemy);
    EXPECT_EQ(rook.levelUsed, 30) << "a character's own level";
    EXPECT_TRUE(rook.reasons.empty());
    EXPECT_EQ(rook.lore.typeId, -1);

    const danger::Rating& bat = e.ratings[1];
    EXPECT_EQ(bat.name, "Cave Bat");
    EXPECT_EQ(bat.distance, 2);
    EXPECT_EQ(bat.level, 7);
    // levelUsed takes the kind's level (12) over the object's own level (7) when the kind is
    // known. That is also why the bat is not dangerous: 12 against 10.
    EXPECT_EQ(bat.levelUsed, 12) << "the kind's level";
    EXPECT_TRUE(bat.enemy);
    EXPECT_FALSE(bat.dangerous) << "two levels above";

    const danger::Rating& dead = e.ratings[2];
    EXPECT_TRUE(dead.dead);
    EXPECT_FALSE(dead.attackable) << "the game does not let a dead creature be attacked";
    EXPECT_FALSE(dead.enemy);
    EXPECT_TRUE(dead.reasons.empty());

    const danger::Rating& troll = e.ratings[3];
    EXPECT_TRUE(troll.enemy);
    EXPECT_EQ(troll.reasons, "level 13 to your 10");
    EXPECT_TRUE(troll.dangerous);
    EXPECT_EQ(troll.distance, 3);

    const danger::Rating& friendly = e.ratings[5];
    EXPECT_TRUE(friendly.attackable);
    EXPECT_TRUE(friendly.friendly);
    EXPECT_FALSE(friendly.enemy) << "friendly and it never hit the player";
    // With an unknown kind, levelUsed falls back to the object's own level.
    EXPECT_EQ(friendly.levelUsed, 7) << "a kind nobody knows";
    EXPECT_FALSE(friendly.lore.known);
}

// The combat memory is shared state that the next rebuild reads, and each mark is compared with
// the rebuild's time.
TEST_F(Danger, TheCombatMemoryMarksWhatHitThePlayer) {
    EnterWorld();
    AddCreature(3001, kBatType, "Friendly Bat", 101, 100, 5);
    StartModules();
    Fight(true, 3001);
    // Times as they will be at the next rebuild, a frame of 100 ms from now.
    int64_t now = static_cast<int64_t>(ashen::sdk::MsSinceStart()) + 100;
    danger::Combat& memory = danger::CombatMemory();
    // A hit 7999 ms before the rebuild still counts as recent, which makes a friendly bat an
    // enemy; 8000 ms, set below, no longer does.
    memory.lastHit[3001] = now - 7999;
    memory.untilFirst[3001] = now + 1;
    // A mark holds only while its end is after now, so an end of now + 1 holds and an end of
    // exactly now does not.
    memory.untilSecond[3001] = now;
    memory.untilRecords[3001].until = now + 500;
    const danger::Estimate& e = Rebuilt();
    ASSERT_EQ(e.ratings.size(), 1u);
    const danger::Rating& bat = e.ratings[0];
    EXPECT_TRUE(e.recentlyHit);
    EXPECT_TRUE(bat.hitMe);
    EXPECT_TRUE(bat.enemy) << "it hit the player";
    EXPECT_TRUE(bat.untilRecord);
    EXPECT_TRUE(bat.untilFirst);
    EXPECT_FALSE(bat.untilSecond) << "a mark ending now no longer holds";
    EXPECT_TRUE(bat.myTarget);

    // Rebuilt moves the clock on another 100 ms, so now follows it to keep the marks relative to
    // the next rebuild.
    now += 100;
    memory.lastHit[3001] = now - 8000;
    memory.lastHit[3002] = now + 1;  // ahead of now: not a recent hit
    Fight(false, 3001);
    // myTarget needs a fight as well as the target, so ending the fight clears it.
    const danger::Rating& later = Rebuilt().ratings.at(0);
    EXPECT_FALSE(danger::Now().recentlyHit);
    EXPECT_FALSE(later.hitMe);
    EXPECT_FALSE(later.enemy);
    EXPECT_FALSE(later.myTarget) << "the target, but no fight";
}

// Now hands back the same estimate until 100 ms have passed since the last rebuild. Leaving the
// world is therefore seen only at the next rebuild.
TEST_F(Danger, RebuildsAtMostEvery100Ms) {
    EnterWorld();
    AddCreature(3001, kTrollType, "Marsh Troll", 103, 100);
    StartModules();
    EXPECT_EQ(Ids(danger::Now()), (std::vector<int32_t>{3001}));
    AddCreature(3002, kBatType, "Cave Bat", 101, 100);
    Play(99, 33);
    EXPECT_EQ(Ids(danger::Now()), (std::vector<int32_t>{3001})) << "the same estimate within 100 ms";
    Play(100, 100);
    // The bat, added at distance 1, enters only with the rebuild, ahead of the troll at 3.
    EXPECT_EQ(Ids(danger::Now()), (std::vector<int32_t>{3002, 3001}));
    m_game.LeaveWorld();
    EXPECT_TRUE(danger::Now().valid) << "still the estimate of 0 ms ago";
    Play(100, 100);
    EXPECT_FALSE(danger::Now().valid);
}

// Each row of types stands for the object type of that index. Every row is a plain "thing" except
// the troll's, whose level 13 and Poison leave kind give its reasons.
TEST_F(Danger, ARatingKeepsItsKindAcrossANewDataGeneration) {
    std::vector<Record> types(kTrollType + 1, Record().Text("name", "thing").Int("fam", 3));
    types[kTrollType] = Record().Text("name", "Marsh Troll").Int("fam", 2).Int("n_level", 13).Int("n_max_h", 300)
                            .Int("n_dtype_dot", lore::Poison);
    WriteObjectTypes(types);
    EnterWorld();
    AddCreature(3001, kTrollType, "Marsh Troll", 103, 100);
    StartModules();
    // The reference stays usable while the client data is rewritten below, because the estimate is
    // only rebuilt by the later Play.
    const danger::Rating& troll = danger::Now().ratings.at(0);
    EXPECT_TRUE(troll.lore.inData);
    EXPECT_EQ(troll.reasons, "level 13 to your 10, its hits leave Poison");

    // The client's data is read again: the knowledge's caches go at the next
    // lookup, before the estimate is rebuilt.
    types[kTrollType] = Record().Text("name", "Marsh Troll").Int("fam", 2).Int("n_level", 40).Int("n_max_h", 900);
    WriteObjectTypes(types);
    // Lore lookups see the new data at once, while the rating built before keeps its own copy of
    // the kind, with its row and leave kind.
    EXPECT_EQ(lore::FindRow(kTrollType)->level, 40);
    EXPECT_EQ(troll.lore.level, 13) << "the rating's kind is its own";
    EXPECT_EQ(troll.lore.name, "Marsh Troll");
    EXPECT_EQ(troll.lore.leaveKind, lore::Poison);
    ASSERT_NE(troll.lore.row, nullptr);
    EXPECT_EQ(troll.lore.row->resist[lore::Nature], 50);

    // Once rebuilt, the rating takes the new level 40. The Poison reason goes because the new row
    // sets no leave kind.
    Play(100, 100);
    const danger::Rating& again = danger::Now().ratings.at(0);
    EXPECT_EQ(again.levelUsed, 40);
    EXPECT_EQ(again.reasons, "level 40 to your 10");
}

}  // namespace
