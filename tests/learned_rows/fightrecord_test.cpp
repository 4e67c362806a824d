/*
 * Tests the fight-record store: which stored rows Load keeps, how RowFields bounds each cell, how
 * two rows are judged the same key, and which rows are dropped when the stored rows exceed the
 * room. Each test writes stored text built by Section into the fixture's m_files before calling
 * Load. Rebuild is called on the store before a second Load within one test.
 */
#include "learned/fightrecord.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

using FightRecord = CombatRows;
using fightrecord::Row;

// A section of the stored rows, one per line "f<i> = <cells>".
std::string Section(const std::vector<std::string>& rows) {
    std::string text = "[Fight Record]\r\nf.schema = 1\r\n";
    for (size_t i = 0; i < rows.size(); ++i) text += "f" + std::to_string(i) + " = " + rows[i] + "\r\n";
    return text;
}

// The 14 numbers after `by` (type, twelve counts and totals, seen).
const std::string kNumbers = "|-1|1|2|3|4|5|6|7|8|9|10|11|12|1700000000";

// A row is `by`, 14 numbers and the monster, with a name cell making 17 cells. A kept row needs by
// 0 with an empty name, or by 2 with a non-empty one. A 16-cell row, lacking the name cell, is
// kept only for by 0, and an empty monster is refused. taken is read from the twelfth count, 12 in
// kNumbers, and each refused row is reported as a single problem.
TEST_F(FightRecord, StoredRowsAreJudgedByLengthAndKey) {
    const struct {
        const char* what;
        std::string cells;
        bool kept;
        const char* name;
    } cases[] = {
        {"17 cells, a kind as a whole", "0" + kNumbers + "|Orc|", true, ""},
        {"17 cells, a name under by 0", "0" + kNumbers + "|Orc|Ann", false, ""},
        {"17 cells, by 2 without a name", "2" + kNumbers + "|Orc|", false, ""},
        {"17 cells, by 2 with a name", "2" + kNumbers + "|Orc|Ann", true, "Ann"},
        {"16 cells, by 0", "0" + kNumbers + "|Orc", true, ""},
        {"16 cells, by 1", "1" + kNumbers + "|Orc", false, ""},
        {"15 cells", "0|-1|1|2|3|4|5|6|7|8|9|10|11|12|Orc", false, ""},
        {"no monster", "0" + kNumbers + "||", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_files.PutWorld(Section({c.cells}));
        Rebuild(fightrecord::g_store);
        fightrecord::g_store.Load();
        ASSERT_EQ(fightrecord::g_store.Size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(fightrecord::g_store.m_rows[0].name, c.name);
            EXPECT_EQ(fightrecord::g_store.m_rows[0].taken, 12);
            EXPECT_EQ(fightrecord::g_store.m_rows[0].seen, 1700000000);
        }
        EXPECT_EQ(fightrecord::g_store.m_problems, c.kept ? "" : "1 row could not be read and was left out");
    }
}

// Out-of-range or unreadable cells are clamped, not refused. by is held to 0..3, type to -1..11,
// fights to at most 100000000, damage to at most 1000000000000 and seen to at most 4102444800.
// Negatives and text go to the low end, an over-long number reads as the cap, and a leading blank
// is allowed.
TEST_F(FightRecord, CellsAreReadWithinTheirBounds) {
    const struct {
        const char* cells;
        int32_t by;
        int32_t type;
        int32_t fights;
        int64_t damage;
        int64_t seen;
    } cases[] = {
        {"7|4|100000001|0|0|0|0|0|5000000000000|0|0|0|0|0|4102444801|Orc|x", 3, 4, 100000000, 1000000000000, 4102444800},
        {"-1|x|-5|0|0|0|0|0|-9|0|0|0|0|0|-1|Orc|", 0, -1, 0, 0, 0},
        {"z|-5|99999999999999999999|0|0|0|0|0|1|0|0|0|0|0|7|Orc|", 0, -1, 100000000, 1, 7},
        {"0|99|x|0|0|0|0|0|2|0|0|0|0|0|8|Orc|", 0, 11, 0, 2, 8},
        {"0| 4|12|0|0|0|0|0|3|0|0|0|0|0|9|Orc|", 0, 4, 12, 3, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        Row row;
        record::Fields fields(record::kRead, record::Split(c.cells));
        fightrecord::RowFields(fields, row);
        EXPECT_EQ(row.by, c.by);
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.fights, c.fights);
        EXPECT_EQ(row.damage, c.damage);
        EXPECT_EQ(row.seen, c.seen);
    }
    // A missing type cell reads -1 and counts as bad.
    Row row;
    record::Fields fields(record::kRead, {"0"});
    fightrecord::RowFields(fields, row);
    EXPECT_EQ(row.type, -1);
    // Only the by cell of the 17 is present, and each of the 16 missing cells counts in m_bad.
    EXPECT_EQ(fields.m_bad, 16);
}

// In every case SameRow and the store's keyText agree. by, monster and name decide and are
// compared without case, while type plays no part. "Goblins" against "Goblin" and "Anna" against
// "Ann" show that a prefix is not a match.
TEST_F(FightRecord, KeysAreByKindAndNameIgnoringCase) {
    const auto row = [](int32_t by, const char* monster, const char* name, int32_t type = -1) {
        Row r;
        r.by = by;
        r.monster = monster;
        r.name = name;
        r.type = type;
        return r;
    };
    const struct {
        Row a;
        Row b;
        bool same;
    } cases[] = {
        {row(1, "Goblin", "Ann"), row(1, "GOBLIN", "ann"), true},
        {row(1, "Goblin", "Ann"), row(2, "Goblin", "Ann"), false},
        {row(0, "Goblin", "", 2), row(0, "goblin", "", 7), true},
        {row(0, "Goblin", ""), row(0, "Goblins", ""), false},
        {row(1, "Goblin", "Ann"), row(1, "Goblin", "Anna"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fightrecord::SameRow(c.a, c.b), c.same) << c.a.monster << "/" << c.b.monster;
        EXPECT_EQ(fightrecord::g_store.m_options.keyText(c.a) == fightrecord::g_store.m_options.keyText(c.b), c.same);
    }
}

// The room is 2400 rows. rows(named) makes row `named` a by-1 row named Ann, and rows 5 and 9
// share the oldest seen, 100. In the first load the named row is dropped even though rows 5 and 9
// are older. In the second, with no named row, the first stored of the two oldest goes.
TEST_F(FightRecord, TheTrimDropsRowsOfANameFirstThenTheOldest) {
    // 2401 rows of a kind as a whole; one of them is replaced by a row of a name.
    const auto rows = [](int named) {
        std::vector<std::string> stored;
        for (int i = 0; i < 2401; ++i) {
            const int64_t seen = i == 5 || i == 9 ? 100 : 1000 + i;
            const bool byName = i == named;
            stored.push_back(std::string(byName ? "1" : "0") + "|-1|0|0|0|0|0|0|0|0|0|0|0|0|" + std::to_string(seen) +
                             "|Kind " + std::to_string(i) + "|" + (byName ? "Ann" : ""));
        }
        return stored;
    };
    m_files.PutWorld(Section(rows(2000)));
    fightrecord::g_store.Load();
    ASSERT_EQ(fightrecord::g_store.Size(), 2400u);
    for (const Row& r : fightrecord::g_store.m_rows) EXPECT_EQ(r.by, 0);
    EXPECT_EQ(fightrecord::g_store.m_rows[5].monster, "Kind 5") << "its old seen does not matter";

    m_files.PutWorld(Section(rows(-1)));
    Rebuild(fightrecord::g_store);
    fightrecord::g_store.Load();
    ASSERT_EQ(fightrecord::g_store.Size(), 2400u);
    // Dropping Kind 5 shifts later rows down by one, so index 8 now holds Kind 9, which is as old
    // as Kind 5 yet is kept.
    EXPECT_EQ(fightrecord::g_store.m_rows[5].monster, "Kind 6") << "of two equally old rows the first stored goes";
    EXPECT_EQ(fightrecord::g_store.m_rows[8].monster, "Kind 9");
    EXPECT_EQ(fightrecord::g_store.m_problems,
              "had 2401 rows to keep and has room for 2400: 1 of the least use were dropped");
}

}  // namespace
}  // namespace ashen::test
