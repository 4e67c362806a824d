/*
 * Tests the death log: how stored rows are read, capped, rejected or merged; how a death held here
 * and the same death taken from a peer fold to the same result in either order; and how a full log
 * drops its oldest death. It also tests the free helpers for reading damage lines and numbers from
 * chat text, keeping recent damage, writing a place and summing deaths by killer. The CombatRows
 * fixture clears every combat store before and after each test, and m_files supplies the world
 * file the store loads.
 */
#include "learned/deathlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

using DeathLog = CombatRows;
using deathlog::Death;

// Fills only the time, character and server; the tests below show that deaths merge when time and
// character match exactly and stay separate otherwise.
Death MakeDeath(int64_t when, const std::string& character, const std::string& server = "Main") {
    Death d;
    d.when = when;
    d.character = character;
    d.server = server;
    return d;
}

// Of the seven rows, d0, d1 and d6 are kept; d2, d3 and d4 are refused as problems; d5 repeats
// d1's time and character, so it merges into d1 and does not count as a problem.
TEST_F(DeathLog, StoredRows) {
    m_files.PutWorld(
        "[Death Log]\r\nd.schema = 1\r\n"
        // 18 cells; the note of 200 characters reads back as its first 120.
        "d0 = 1700000000|42|-7|x|2000000|10|3|3|17|Main|Hero|Mines|Orc|Orc 20|Hunter|a.png|" +
        std::string(200, 'n') +
        "|1700000100\r\n"
        // 11 cells: the rest read empty, noted 0.
        "d1 = 1700000001|1|2|3|4|5|6|7|8|Main|Hero\r\n"
        "d2 = 1700000002|1|2|3|4|5|6|7|8|Main\r\n"           // 10 cells
        "d3 = 0|1|2|3|4|5|6|7|8|Main|Hero\r\n"               // no time
        "d4 = 1700000003|1|2|3|4|5|6|7|8|Main|\r\n"          // no character
        "d5 = 1700000001|9|9|9|9|9|9|9|9|Main|Hero|again\r\n"  // the same death
        "d6 = 1700000001|9|9|9|9|9|9|9|9|Main|hero\r\n");    // names are compared exactly
    deathlog::g_store.Load();
    ASSERT_EQ(deathlog::g_store.Size(), 3u);
    const Death& a = deathlog::g_store.m_rows[0];
    // The cells -7, x and 2000000 come back as map -1, x 0 and y 1000000.
    EXPECT_EQ(a.map, -1);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 1000000);
    EXPECT_EQ(a.note, std::string(120, 'n'));
    EXPECT_EQ(a.noted, 1700000100);
    const Death& b = deathlog::g_store.m_rows[1];
    EXPECT_EQ(b.level, 1);
    EXPECT_EQ(b.count, 8);
    EXPECT_EQ(b.place, "");
    EXPECT_EQ(b.noted, 0);
    // d6 differs from d1 only by the case of "hero", so exact comparison keeps it as a row of its
    // own.
    EXPECT_EQ(deathlog::g_store.m_rows[2].character, "hero");
    EXPECT_EQ(deathlog::g_store.m_problems, "3 rows could not be read and were left out");
}

// The cap applies only on reading: a 200-character note is written in full, and one write-and-read
// cycle cuts it to 120 characters.
TEST_F(DeathLog, ANoteIsWrittenWholeButReadBackCut) {
    Death d = MakeDeath(1700000000, "Hero");
    d.note = std::string(200, 'n');
    const std::string text = CellsOf(deathlog::g_store, d);
    EXPECT_NE(text.find(std::string(200, 'n')), std::string::npos);
    Death back;
    ASSERT_TRUE(deathlog::g_store.ParseRowText(text, back));
    EXPECT_EQ(back.note.size(), 120u);
}

// Each case is merged twice, once with the first row held and the second taken from a peer, then
// the other way round; both orders must end with the same note, count and shot.
TEST_F(DeathLog, ATakenDeathMergesTheSameWayFromEitherSide) {
    deathlog::g_store.Load();
    const auto death = [](const char* note, int64_t noted, int32_t count, const char* shot) {
        Death d = MakeDeath(1700000000, "Hero");
        d.note = note;
        d.noted = noted;
        d.count = count;
        d.shot = shot;
        return d;
    };
    const struct {
        Death a;
        Death b;
        const char* note;
        int64_t noted;
        int32_t count;
        const char* shot;
    } cases[] = {
        {death("old", 100, 5, "a.png"), death("new", 200, 3, "b.png"), "new", 200, 5, "b.png"},
        {death("apple", 100, 1, ""), death("pear", 100, 2, "x.png"), "pear", 100, 2, "x.png"},
        {death("app", 100, 1, "a"), death("apple", 100, 1, "a"), "apple", 100, 1, "a"},
    };
    for (const auto& c : cases) {
        for (const bool swap : {false, true}) {
            SCOPED_TRACE(std::string(c.note) + (swap ? " (taken first)" : ""));
            Rebuild(deathlog::g_store);
            deathlog::g_store.AddOrMerge(swap ? c.b : c.a);
            // Take receives the other death as row text from a peer, so this goes through the same
            // path as rows arriving from elsewhere.
            deathlog::g_store.Take(CellsOf(deathlog::g_store, swap ? c.a : c.b), 1, "peer", 1800000000);
            ASSERT_EQ(deathlog::g_store.Size(), 1u);
            const Death& kept = deathlog::g_store.m_rows[0];
            EXPECT_EQ(kept.note, c.note);
            EXPECT_EQ(kept.count, c.count);
            EXPECT_EQ(kept.shot, c.shot);
        }
    }
    // The noted time is local: it travels only with the full text.
    Death kept = death("a", 100, 1, "");
    // Merged directly from a whole row, the noted time 200 is carried over.
    deathlog::MergeTakenDeath(kept, death("b", 200, 1, ""));
    EXPECT_EQ(kept.noted, 200);
    // Two deaths in the same second of two characters are two rows.
    Rebuild(deathlog::g_store);
    deathlog::g_store.AddOrMerge(MakeDeath(1700000000, "Hero"));
    deathlog::g_store.AddOrMerge(MakeDeath(1700000000, "Other"));
    EXPECT_EQ(deathlog::g_store.Size(), 2u);
}

// 400 rows fill the log; the 401st must push one out, and it is the oldest by time rather than by
// insertion order.
TEST_F(DeathLog, AFullLogGivesUpItsOldestDeathWithoutPublishingIt) {
    deathlog::g_store.Load();
    // The row at i == 250 is given a time five seconds before every other, so it is the oldest
    // although it was added in the middle.
    for (int i = 0; i < 400; ++i) deathlog::g_store.AddOrMerge(MakeDeath(1700000000 + (i == 250 ? -5 : i), "Hero"));
    // Clears any pending removals first, so the check at the end sees only what the eviction left
    // behind.
    deathlog::g_store.NoteRemovals(1800000000);
    deathlog::g_store.AddOrMerge(MakeDeath(1800000000, "Hero"));
    ASSERT_EQ(deathlog::g_store.Size(), 400u);
    for (const Death& d : deathlog::g_store.m_rows) EXPECT_NE(d.when, 1700000000 - 5);
    deathlog::g_store.NoteRemovals(1800000001);
    // The evicted death leaves nothing in m_gone, so it is not published as a removal.
    EXPECT_TRUE(deathlog::g_store.m_gone.empty());
}

// The spell runs to the last " on you for ", anything after "damage" is ignored, and an empty
// caster or spell fails. The amount can be written even when the parse fails, as "for 7" alone
// leaves 7, while caster and spell stay empty on every failure.
TEST_F(DeathLog, DamageLines) {
    const struct {
        const char* line;
        bool ok;
        const char* caster;
        const char* spell;
        int32_t amount;
    } cases[] = {
        {"Orc Shaman casts Fire Bolt on you for 25 damage.", true, "Orc Shaman", "Fire Bolt", 25},
        {"Orc casts Bolt on you for 7 damage", true, "Orc", "Bolt", 7},
        {"Orc casts Bolt on you for 7 damageXYZ", true, "Orc", "Bolt", 7},
        {"Orc casts X on you for Y on you for 9 damage.", true, "Orc", "X on you for Y", 9},
        {" casts Bolt on you for 7 damage.", false, "", "", -1},
        {"Orc casts Bolt on you for 7", false, "", "", 7},
        {"Orc casts Bolt on you for 7 dam", false, "", "", 7},
        {"Orc casts on you for 7 damage.", false, "", "", -1},
        {"Orc casts Bolt on you for x damage.", false, "", "", 0},
        {"Orc casts Bolt on you for ", false, "", "", 0},
        {"Orc casts Bolt on you for 1234567890 damage.", false, "", "", 123456789},
        {"Orc hits you for 7 damage.", false, "", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        deathlog::DamageLine line;
        // Preset to -1 to show whether the parse wrote the amount at all; a line without " casts "
        // leaves it at -1.
        line.amount = -1;
        EXPECT_EQ(deathlog::ParseDamageLine(c.line, line), c.ok);
        EXPECT_EQ(line.caster, c.caster);
        EXPECT_EQ(line.spell, c.spell);
        EXPECT_EQ(line.amount, c.amount);
    }
}

// Reads up to nine digits from at and moves at past them; on failure the number is set to 0 and at
// is left where it was. For "1234567890" nine digits give 123456789 and at stops at 9, which is
// why the damage line with that number fails on the leftover "0".
TEST_F(DeathLog, NumbersOfAtMostNineDigits) {
    const struct {
        const char* text;
        size_t from;
        bool ok;
        int32_t number;
        size_t to;
    } cases[] = {
        {"340,515", 0, true, 340, 3},     {"340,515", 4, true, 515, 7},  {"340,515", 3, false, 0, 3},
        {"340,515", 7, false, 0, 7},      {"1234567890", 0, true, 123456789, 9}, {"", 0, false, 0, 0},
        {"-5", 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        size_t at = c.from;
        int32_t number = -1;
        EXPECT_EQ(deathlog::ReadNumber(c.text, at, number), c.ok) << c.text << " at " << c.from;
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(at, c.to) << c.text;
    }
}

// With now at 50000 the kept times are 40000 to 50000 inclusive, a window of ten seconds in
// milliseconds; 39999 is too old, and both 50001 and INT64_MIN fall outside it.
TEST_F(DeathLog, RecentDamageKeepsTheLastTenSeconds) {
    std::vector<deathlog::RecentDamage> damage;
    for (const int64_t at : std::vector<int64_t>{0, 39999, 40000, 45000, 50000, 50001, INT64_MIN}) damage.push_back({at, "c", "s", 1});
    deathlog::ForgetOldDamage(damage, 50000);
    std::vector<int64_t> kept;
    for (const auto& d : damage) kept.push_back(d.at);
    EXPECT_EQ(kept, (std::vector<int64_t>{40000, 45000, 50000}));
}

// Map -1 means not known whatever the name; an empty map name falls back to the map number.
TEST_F(DeathLog, PlaceTexts) {
    EXPECT_EQ(deathlog::PlaceText(-1, 5, 6, "Town"), "not known");
    EXPECT_EQ(deathlog::PlaceText(12, 100, 200, ""), "map 12 (100, 200)");
    EXPECT_EQ(deathlog::PlaceText(0, -3, 4, "Town"), "Town (-3, 4)");
}

// Killers sort by death count, and equal counts put the newest death first; lowest and highest
// come from the victim's levels, where a level of 0 sets neither. Deaths with no killer name form
// their own "" entry.
TEST_F(DeathLog, KillersByDeathsThenTheNewest) {
    const auto death = [](int64_t when, const char* who, const char* killer, int32_t level, int32_t killerLevel) {
        Death d = MakeDeath(when, who);
        d.killer = killer;
        d.level = level;
        d.killer_level = killerLevel;
        return d;
    };
    const std::vector<Death> rows = {
        death(100, "Hero", "Orc", 10, 5),  death(200, "Hero", "Bat", 0, 2),  death(300, "Alt", "Orc", 30, 9),
        death(400, "Hero", "", 12, 0),     death(500, "Hero", "Bat", 0, 1),  death(600, "Hero", "Wolf", 8, 3),
        death(50, "Hero", "Orc", 20, 4),
    };
    // An empty character name sums the deaths of all characters.
    const std::vector<deathlog::Killer> all = deathlog::KillersOf(rows, "");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "Orc");
    EXPECT_EQ(all[0].deaths, 3);
    EXPECT_EQ(all[0].level, 9);
    EXPECT_EQ(all[0].lowest, 10);
    EXPECT_EQ(all[0].highest, 30);
    EXPECT_EQ(all[0].last, 300);
    EXPECT_EQ(all[1].name, "Bat");
    EXPECT_EQ(all[1].lowest, 0) << "deaths at level 0 set no level";
    EXPECT_EQ(all[1].highest, 0);
    EXPECT_EQ(all[2].name, "Wolf") << "of equal counts the newest first";
    EXPECT_EQ(all[3].name, "");

    const std::vector<deathlog::Killer> hero = deathlog::KillersOf(rows, "Hero");
    ASSERT_EQ(hero.size(), 4u);
    // For Hero alone, Orc has only the deaths at 100 and 50, so Bat, with two deaths the newest at
    // 500, comes first.
    EXPECT_EQ(hero[0].name, "Bat") << "2 deaths, the newest at 500";
    EXPECT_EQ(hero[1].name, "Orc");
    EXPECT_EQ(hero[1].highest, 20);
}

}  // namespace
}  // namespace ashen::test
