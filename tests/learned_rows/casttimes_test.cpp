/*
 * Tests the cast-timing store and the chat helpers. RecordTiming checks a duration against its
 * kind and merges it into the one row keyed by kind and case-insensitive name. The store evicts
 * the oldest seen row when it is full, and rows read from the world file are clamped or left out.
 * The chat-line parser, the cooldown list and the cast list are checked on their own. Each store
 * test calls g_store.Load() before touching rows.
 */
#include "learned/casttimes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

using CastTimes = CombatRows;
using casttimes::Timing;

constexpr int64_t kNow = 1700000000000;  // Unix milliseconds

TEST_F(CastTimes, EachKindTakesItsDurations) {
    casttimes::g_store.Load();
    // The boundary pairs give the accepted ranges: kind 0 takes 150 to 30000 ms, kind 1 rejects
    // 30001, kind 2 takes 300 to 8000, kind 3 takes 300 to 600000 and kind 4 takes 150. Kind 5,
    // kind -1 and a negative duration are all refused.
    const struct {
        int32_t what;
        int64_t duration;
        bool recorded;
    } cases[] = {
        {0, 149, false},    {0, 150, true},    {0, 30000, true},  {0, 30001, false}, {1, 150, true},
        {1, 30001, false},  {2, 299, false},   {2, 300, true},    {2, 8000, true},   {2, 8001, false},
        {3, 299, false},    {3, 600000, true}, {3, 600001, false}, {4, 150, true},   {5, 1000, false},
        {-1, 1000, false},  {0, -5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(casttimes::RecordTiming(c.what, "Name", c.duration, "", kNow), c.recorded) << c.what << " " << c.duration;
    }
    // An empty name is refused even with a valid duration.
    EXPECT_FALSE(casttimes::RecordTiming(0, "", 1000, "", kNow));
    EXPECT_EQ(casttimes::g_store.Size(), 5u) << "one row per kind recorded";
}

TEST_F(CastTimes, MeasurementsUpdateTheRowOfTheirKey) {
    casttimes::g_store.Load();
    ASSERT_TRUE(casttimes::RecordTiming(1, "Orc Shaman", 2000, "Fire Bolt", kNow));
    const int32_t generation = casttimes::g_store.Generation();
    // The upper-case name reaches the same row, so names match without regard to case. kNow - 5000
    // is earlier, which is why seen stays at kNow / 1000, in seconds.
    ASSERT_TRUE(casttimes::RecordTiming(1, "ORC SHAMAN", 1500, "", kNow - 5000));
    EXPECT_GT(casttimes::g_store.Generation(), generation);
    ASSERT_EQ(casttimes::g_store.Size(), 1u);
    Timing* row = casttimes::FindTiming(1, "orc shaman");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, "Orc Shaman") << "the name stays as first recorded";
    EXPECT_EQ(row->spell, "Fire Bolt") << "an empty spell leaves it";
    EXPECT_EQ(row->times, 2);
    EXPECT_EQ(row->shortest, 1500);
    EXPECT_EQ(row->seen, kNow / 1000) << "an earlier measurement leaves seen";
    EXPECT_EQ(casttimes::FindTiming(0, "Orc Shaman"), nullptr);
    EXPECT_EQ(casttimes::FindTiming(1, ""), nullptr);

    // Ten more measurements, 1001 to 1010, make twelve in all, yet recent keeps only the newest
    // nine. Shortest falls from 1500 to 1001.
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(casttimes::RecordTiming(1, "Orc Shaman", 1000 + i, "", kNow));
    EXPECT_EQ(row->recent, (std::vector<int32_t>{1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}));
    EXPECT_EQ(row->shortest, 1001);
}

TEST_F(CastTimes, AFullStoreMakesRoomByTheOldestMeasurement) {
    casttimes::g_store.Load();
    // Fills the store to 600 rows. Rows 100 and 200 tie for the oldest seen, 5, so the test shows
    // which row of a tie goes.
    for (int i = 0; i < 600; ++i) {
        Timing t;
        t.name = "Spell " + std::to_string(i);
        t.seen = i == 100 || i == 200 ? 5 : 1000 + i;
        casttimes::g_store.AddOrMerge(t);
    }
    // One more row keeps the size at 600 by dropping Spell 100, the earlier of the tied pair.
    // FindTiming with kind 0 finds these rows, so a default Timing has kind 0.
    ASSERT_TRUE(casttimes::RecordTiming(0, "New", 1000, "", kNow));
    ASSERT_EQ(casttimes::g_store.Size(), 600u);
    EXPECT_EQ(casttimes::FindTiming(0, "Spell 100"), nullptr);
    EXPECT_NE(casttimes::FindTiming(0, "Spell 200"), nullptr);
    EXPECT_NE(casttimes::FindTiming(0, "New"), nullptr);
}

TEST_F(CastTimes, StoredRows) {
    // Stored cells run in the order what|times|shortest|seen|name|spell|recent. t0 carries an
    // out-of-range kind, count, shortest and recent entries, and t4 has eleven recent values.
    m_files.PutWorld("[Cast Times]\r\nt.schema = 1\r\n"
                     "t0 = 9|200000000|700000|1700000000|Bolt|Fire|100,abc,-5,200\r\n"
                     "t1 = 0|1|100|1700000000|Heal\r\n"
                     "t2 = 0|1|100|1700000000|\r\n"
                     "t3 = 0|1|100|1700000000\r\n"
                     "t4 = 2|1|1|1|Sword||1,2,3,4,5,6,7,8,9,10,11\r\n");
    casttimes::g_store.Load();
    // Three of the five rows are kept, and the other two are counted in m_problems. In t0, kind 9
    // becomes 4, times becomes 100000000, shortest 700000 becomes 600000, and abc and -5 are
    // dropped from recent. t4's list keeps its last nine values.
    ASSERT_EQ(casttimes::g_store.Size(), 3u);
    const Timing& a = casttimes::g_store.m_rows[0];
    EXPECT_EQ(a.what, 4);
    EXPECT_EQ(a.times, 100000000);
    EXPECT_EQ(a.shortest, 600000);
    EXPECT_EQ(a.recent, (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(casttimes::g_store.m_rows[1].recent, std::vector<int32_t>{});
    EXPECT_EQ(casttimes::g_store.m_rows[2].recent, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(casttimes::g_store.m_problems, "2 rows could not be read and were left out");
    const auto cells = [&a](int32_t mode) {
        Timing copy = a;
        record::Fields fields(mode);
        casttimes::TimingFields(fields, copy);
        return record::Join(fields.m_cells);
    };
    // kWrite gives every cell, while kWriteShared leaves seen, the fourth cell, empty.
    EXPECT_EQ(cells(record::kWrite), "4|100000000|600000|1700000000|Bolt|Fire|100,200");
    EXPECT_EQ(cells(record::kWriteShared), "4|100000000|600000||Bolt|Fire|100,200");
}

TEST_F(CastTimes, TypicalTimes) {
    // TypicalTime is the median of recent. {100, 300, 200} gives 200. With an even count it
    // averages the middle two, so (200 + 300) / 2 gives 250. An empty list gives 0, and two
    // INT32_MAX values give INT32_MAX without overflow.
    const struct {
        std::vector<int32_t> recent;
        int32_t typical;
    } cases[] = {{{100, 300, 200}, 200}, {{100, 200, 300, 401}, 250}, {{}, 0}, {{7}, 7}, {{2147483647, 2147483647}, 2147483647}};
    for (const auto& c : cases) {
        Timing t;
        t.recent = c.recent;
        EXPECT_EQ(casttimes::TypicalTime(t), c.typical);
    }
}

TEST_F(CastTimes, ATakenRowWinsByItsMeasurements) {
    // Builds a kind-1 orc row. The kept row is always times 5, seen 50, spell Bolt, shortest 400
    // and recent {400, 500}.
    const auto timing = [](int32_t times, int64_t seen, std::vector<int32_t> recent, const char* spell, int32_t shortest) {
        Timing t;
        t.what = 1;
        t.name = "orc";
        t.times = times;
        t.seen = seen;
        t.recent = std::move(recent);
        t.spell = spell;
        t.shortest = shortest;
        return t;
    };
    // The taken row wins in this order: on more times; then, with times equal, on a later seen;
    // then on a longer recent list with the same start; then on a greater spell. The winner's
    // times, seen and recent are kept. An empty spell never replaces one. Shortest becomes the
    // smaller non-zero of the two, and the name stays.
    const struct {
        const char* what;
        Timing taken;
        int32_t times;
        int64_t seen;
        const char* spell;
        int32_t shortest;
        std::vector<int32_t> recent;
    } cases[] = {
        {"more times", timing(9, 1, {5}, "", 300), 9, 1, "Bolt", 300, {5}},
        {"fewer times", timing(3, 99, {5}, "Ice", 100), 5, 50, "Bolt", 100, {400, 500}},
        {"equal times, later", timing(5, 51, {1}, "Ice", 0), 5, 51, "Ice", 400, {1}},
        {"a longer list of equal start", timing(5, 50, {400, 500, 1}, "", 900), 5, 50, "Bolt", 400, {400, 500, 1}},
        {"a greater spell", timing(5, 50, {400, 500}, "Bolu", 900), 5, 50, "Bolu", 400, {400, 500}},
        {"a full tie", timing(5, 50, {400, 500}, "Bolt", 400), 5, 50, "Bolt", 400, {400, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Timing kept = timing(5, 50, {400, 500}, "Bolt", 400);
        kept.name = "Orc";
        casttimes::MergeTakenTiming(kept, c.taken);
        EXPECT_EQ(kept.name, "Orc");
        EXPECT_EQ(kept.times, c.times);
        EXPECT_EQ(kept.seen, c.seen);
        EXPECT_EQ(kept.spell, c.spell);
        EXPECT_EQ(kept.shortest, c.shortest);
        EXPECT_EQ(kept.recent, c.recent);
    }
}

TEST_F(CastTimes, ChatLines) {
    // Kind 1 is a fizzled named spell, 3 a loot wait, 4 a drink wait, 2 a creature casting on the
    // player, and 0 anything unrecognised. Loot waits add their units: 1 minute and 30 seconds
    // gives 90. Abbreviated units, a comma list or the word an all fail, and an overflowing count
    // clamps to 2147483647. A speaker prefix, a closing !, or an empty caster or spell also gives
    // 0.
    const struct {
        const char* line;
        int32_t kind;
        const char* who;
        const char* spell;
        int32_t seconds;
    } cases[] = {
        {"Your Fire Bolt spell has fizzled. \r\n", 1, "", "Fire Bolt", 0},
        {"Your  spell has fizzled.", 0, "", "", 0},
        {"Your spell has fizzled.", 0, "", "", 0},
        {"You cannot loot the corpse for another 1 minute and 30 seconds.", 3, "", "", 90},
        {"You cannot loot the corpse for another 2 minutes and 5 seconds.", 3, "", "", 125},
        {"You cannot loot the corpse for another 1 hour.", 3, "", "", 3600},
        {"You cannot loot the corpse for another 5 secs.", 0, "", "", 0},
        {"You cannot loot the corpse for another 1 hour, 5 minutes.", 0, "", "", 0},
        {"You cannot loot the corpse for another an hour.", 0, "", "", 0},
        {"You cannot loot the corpse for another 99999999999 hours.", 3, "", "", 2147483647},
        {"You can't drink that for another 20 seconds.", 4, "", "", 20},
        {"Orc Shaman casts Fire Bolt on you for 25 damage.", 2, "Orc Shaman", "Fire Bolt", 0},
        {"Bob: Orc Shaman casts Fire Bolt on you for 25 damage.", 0, "", "", 0},
        {"Orc casts Bolt on you for 25 damage!", 0, "", "", 0},
        {"Orc casts  on you for 25 damage.", 0, "", "", 0},
        {" casts Bolt on you for 25 damage.", 0, "", "", 0},
        {"", 0, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const casttimes::ChatLine line = casttimes::ParseChatLine(c.line);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.who, c.who);
        EXPECT_EQ(line.spell, c.spell);
        EXPECT_EQ(line.seconds, c.seconds);
    }
    std::string out = "kept";
    // Between fails when nothing lies between the two markers, and out is then left unchanged.
    EXPECT_FALSE(casttimes::Between("abc", "a", "bc", out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(casttimes::Between("abXc", "ab", "c", out));
    EXPECT_EQ(out, "X");
}

TEST_F(CastTimes, CooldownsAndCastsInProgress) {
    std::vector<casttimes::Cooldown> cooldowns;
    // A shorter cooldown noted at 5000, before the running one's until of 9000, is ignored. Noted
    // at 9000 it replaces the entry, with until 9000 + 4000 = 13000.
    casttimes::NoteCooldown(cooldowns, "Heal", 10000, 1000);
    casttimes::NoteCooldown(cooldowns, "Heal", 4000, 5000);  // while running, shorter
    ASSERT_EQ(cooldowns.size(), 1u);
    EXPECT_EQ(cooldowns[0].length, 10000);
    EXPECT_EQ(cooldowns[0].until, 9000);
    casttimes::NoteCooldown(cooldowns, "Heal", 4000, 9000);  // after it ran out
    EXPECT_EQ(cooldowns[0].length, 4000);
    EXPECT_EQ(cooldowns[0].until, 13000);
    // A start of INT64_MAX leaves until at INT64_MAX rather than overflowing.
    casttimes::NoteCooldown(cooldowns, "heal", 1, INT64_MAX);
    ASSERT_EQ(cooldowns.size(), 2u) << "names are compared exactly";
    EXPECT_EQ(cooldowns[1].until, INT64_MAX);

    record::Fields write(record::kWriteShared);
    casttimes::CooldownFields(write, cooldowns[0]);
    // The shared text holds name, until and length, in that order.
    EXPECT_EQ(record::Join(write.m_cells), "Heal|13000|4000");

    std::vector<casttimes::Casting> casts;
    // Restarting object 7 after its cast ended drops the old entry and appends a fresh one with
    // ended 0. That is why object 8 moves to the front.
    casttimes::StartCast(casts, 7, "Orc", 100);
    casttimes::StartCast(casts, 8, "Bat", 200);
    casts[0].ended = 150;
    casttimes::StartCast(casts, 7, "Orc", 300);
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_EQ(casts[0].objectId, 8);
    EXPECT_EQ(casts[1].started, 300);
    EXPECT_EQ(casts[1].ended, 0);
    // ForgetCasts removes the entry of object 8 and leaves object 7.
    casttimes::ForgetCasts(casts, 8);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].objectId, 7);
}

}  // namespace
}  // namespace ashen::test
