/*
 * Exercises the text form of a stored row and the Fields visitor that reads and writes one. Join
 * escapes each cell and joins the cells with '|', Split undoes it, and SplitPlain cuts without
 * escapes; NumberAfter and the saturating number helpers support them. A row type describes its
 * columns once, as an ordered list of Fields steps, and the same list is run in four modes: kWrite
 * fills m_cells, kWriteShared blanks flagged steps, kRead takes cells in order from m_next,
 * counting them in m_used and bad or missing ones in m_bad, and kListNames collects column names.
 * Extras are named values kept outside the cells, read back through m_extraLookup with
 * m_extraUser.
 */
#include "core/record/fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace record = ashen::record;
using record::Fields;
using Cells = std::vector<std::string>;

namespace {

// ---- Row text ---------------------------------------------------------------

TEST(RecordJoin, EscapesAsStored) {
    struct Case {
        Cells cells;
        std::string text;
    };
    // Spaces and tabs are escaped only at the ends of a cell, inner ones stay raw; backslash, '|',
    // newline, carriage return and NUL are always escaped, and non-ASCII bytes pass through
    // unchanged. An empty list and a list with one empty cell both give "".
    const Case cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"", ""}, "|"},
        {{"a", "b", "c"}, "a|b|c"},
        {{" a b "}, "\\sa b\\s"},
        {{"\ta\tb\t"}, "\\ta\tb\\t"},
        {{" "}, "\\s"},
        {{"\t"}, "\\t"},
        {{"x\\"}, "x\\\\"},
        {{"a|b"}, "a\\|b"},
        {{"l1\nl2\r"}, "l1\\nl2\\r"},
        {{"", "x", ""}, "|x|"},
        {{"caf\xc3\xa9"}, "caf\xc3\xa9"},
        {{std::string("a\0b", 3), std::string("\0", 1)}, "a\\0b|\\0"},
    };
    for (const Case& c : cases) EXPECT_EQ(record::Join(c.cells), c.text) << c.text;
}

TEST(RecordSplit, UndoesEscapes) {
    struct Case {
        std::string text;
        Cells cells;
    };
    // An escape Split does not know, such as "\x", stays as written with its backslash, and so
    // does a backslash at the very end; the empty text is one empty cell.
    const Case cases[] = {
        {"", {""}},
        {"|", {"", ""}},
        {"a|", {"a", ""}},
        {"|a", {"", "a"}},
        {"\\sa b\\s", {" a b "}},
        {"\\t\\n\\r\\\\\\|", {"\t\n\r\\|"}},
        {"\\x\\q", {"\\x\\q"}},
        {"end\\", {"end\\"}},
        {"a\\|b|c", {"a|b", "c"}},
        {"\\", {"\\"}},
        {"a||b", {"a", "", "b"}},
        {"a\\0b|\\0", {std::string("a\0b", 3), std::string("\0", 1)}},
    };
    for (const Case& c : cases) EXPECT_EQ(record::Split(c.text), c.cells) << c.text;
}

TEST(RecordSplit, GivesBackWhatJoinWrote) {
    // The row with "a\sb" and "\n" as literal text checks that data which looks like an escape is
    // escaped itself and comes back unchanged.
    const std::vector<Cells> rows = {
        {""},
        {"", ""},
        {" ", "\t", "\\", "|", "\n", "\r"},
        {"  two  ", "a\\sb", "\\n", "x\\", "|\\|", " \t \t "},
        {std::string("nul\0byte", 8), "\xff\xfe"},
    };
    for (const Cells& row : rows) EXPECT_EQ(record::Split(record::Join(row)), row) << record::Join(row);
}

TEST(RecordSplitPlain, CutsAtEverySeparator) {
    EXPECT_EQ(record::SplitPlain(""), Cells{""});
    EXPECT_EQ(record::SplitPlain("a||b"), (Cells{"a", "", "b"}));
    // With no escapes, the backslash stays in the first cell and the '|' after it still cuts.
    EXPECT_EQ(record::SplitPlain("a\\|b"), (Cells{"a\\", "b"}));
    // The optional second argument chooses the separator; a trailing separator leaves an empty
    // last cell.
    EXPECT_EQ(record::SplitPlain("x,y,", ','), (Cells{"x", "y", ""}));
    EXPECT_EQ(record::SplitPlain("x|y", ','), Cells{"x|y"});
}

TEST(RecordNumberAfter, RecognisesNumberedKeys) {
    struct Case {
        const char* key;
        const char* prefix;
        bool result;
        int number;
    };
    // The key must start with the prefix, case included, and the rest must be 1 to 9 plain digits
    // with no sign: "goals1234567890" fails for its ten digits, and even "1234567890", which fits
    // an int, fails. On failure number is left at its -1.
    const Case cases[] = {
        {"goals12", "goals", true, 12},
        {"goals007", "goals", true, 7},
        {"goals0", "goals", true, 0},
        {"goals999999999", "goals", true, 999999999},
        {"goals", "goals", false, -1},
        {"goals.rows", "goals", false, -1},
        {"goals1234567890", "goals", false, -1},
        {"Goals12", "goals", false, -1},
        {"goals1x", "goals", false, -1},
        {"goals-1", "goals", false, -1},
        {"goals+1", "goals", false, -1},
        {"goal12", "goals", false, -1},
        {"123456789", "", true, 123456789},
        {"1234567890", "", false, -1},
        {"", "", false, -1},
    };
    for (const Case& c : cases) {
        int number = -1;
        EXPECT_EQ(record::NumberAfter(c.key, c.prefix, number), c.result) << c.key;
        EXPECT_EQ(number, c.number) << c.key;
    }
}

// ---- Numbers ----------------------------------------------------------------

TEST(RecordNumbers, LeadingInt64ReadsAsStrtollInBase10) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* text;
        bool found;
        int64_t value;
    };
    // Leading whitespace and one sign are skipped, reading stops at the first non-digit, and
    // values past the int64 range hold at its limits. A sign must be followed at once by a digit,
    // so "- 1" and "+-1" find nothing.
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-17", true, -17},
        {"+5", true, 5},
        {"  \t\n\v\f\r12", true, 12},
        {"12x", true, 12},
        {"007", true, 7},
        {"0x1F", true, 0},  // base 10: stops at the x
        {"9223372036854775807", true, kMax},
        {"9223372036854775808", true, kMax},
        {"99999999999999999999999", true, kMax},
        {"-9223372036854775808", true, kMin},
        {"-9223372036854775809", true, kMin},
        {"-99999999999999999999999", true, kMin},
        {"4294967296", true, 4294967296},  // wider than a 32-bit long
        {"", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"- 1", false, 0},
        {"+-1", false, 0},
        {".5", false, 0},
    };
    for (const Case& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(record::LeadingInt64(c.text, value), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(record::Decimal(0), "0");
    EXPECT_EQ(record::Decimal(-5), "-5");
    // The lowest value, which has no positive counterpart, is still written out in full.
    EXPECT_EQ(record::Decimal(kMin), "-9223372036854775808");
    EXPECT_EQ(record::Decimal(4102444800), "4102444800");
}

TEST(RecordNumbers, SaturatingAddHoldsAtTheLimits) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLow = std::numeric_limits<int64_t>::min();
    const struct {
        int64_t a, b, sum;
    } cases[] = {
        {2, 3, 5}, {kMax, 1, kMax}, {kMax - 1, 1, kMax}, {kMax, kMax, kMax}, {kLow, -1, kLow},
        {kLow + 1, -1, kLow}, {kLow, kMax, -1}, {kMax, kLow, -1}, {-5, 5, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(record::SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(RecordNumbers, SaturatingSubHoldsAtTheLimits) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLow = std::numeric_limits<int64_t>::min();
    const struct {
        int64_t a, b, difference;
    } cases[] = {
        {5, 3, 2}, {-2000, kMax, kLow}, {kMax, -2000, kMax}, {kMax, kLow, kMax}, {kLow, kMax, kLow},
        {kLow, 1, kLow}, {kLow + 1, 1, kLow}, {kMax, -1, kMax}, {kMax - 1, -1, kMax}, {kLow, kLow, 0},
        {kMax, kMax, 0}, {-1, kMax, kLow}, {0, kLow, kMax}, {-1, kLow, kMax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(record::SaturatingSub(c.a, c.b), c.difference) << c.a << " - " << c.b;
}

TEST(RecordNumbers, WholesAndNarrowingsHoldAtTheLimits) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLow = std::numeric_limits<int64_t>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int64_t whole;
    } wholes[] = {
        {0.0, 0}, {2.9, 2}, {-2.9, -2}, {nan, 0}, {-nan, 0}, {inf, kMax}, {-inf, kLow},
        {2.1e20, kMax}, {-2.1e20, kLow}, {9223372036854775808.0, kMax}, {-9223372036854775808.0, kLow},
        {9223372036854774784.0, 9223372036854774784}, {1e12, 1000000000000},
    };
    for (const auto& c : wholes) EXPECT_EQ(record::SaturatingWhole(c.value), c.whole) << c.value;

    // Saturating32 holds int64 values at the int32 limits instead of cutting off the high bits.
    const std::pair<int64_t, int32_t> narrowed[] = {{5, 5}, {-5, -5}, {214748364700, 2147483647},
                                                    {-214748364700, -2147483647 - 1}, {kMax, 2147483647}};
    for (const auto& [wide, narrow] : narrowed) EXPECT_EQ(record::Saturating32(wide), narrow) << wide;

    EXPECT_EQ(record::HeldAmount(-1), 0);
    EXPECT_EQ(record::HeldAmount(record::kMostAmount + 1), record::kMostAmount);
    EXPECT_EQ(record::HeldAmount(kMax), record::kMostAmount);
    EXPECT_EQ(record::HeldAmount(1234), 1234);
    // HeldTo raises 7 to the lowest, 10, then lowers it to the highest, 5, so the highest is
    // applied last.
    EXPECT_EQ(record::HeldTo(7, 10, 5), 5) << "a highest below the lowest wins";
}

// Reads one cell (or none) with Int64InRange bounds -1..1000000, fallback 0.
struct ReadCase {
    // Cells given to the visitor; an empty list means no cell at all.
    Cells cells;
    int64_t value;
    // The m_bad count expected after the read.
    int32_t bad;
};

TEST(RecordFields, Int64InRangeReadsClampsAndCounts) {
    const ReadCase cases[] = {
        {{"abc"}, 0, 1},
        {{"-5"}, -1, 0},
        {{"2000000"}, 1000000, 0},
        {{"12x"}, 12, 0},
        {{}, 0, 1},
        {{""}, 0, 1},
        {{" 77"}, 77, 0},
        {{"99999999999999999999"}, 1000000, 0},
    };
    for (const ReadCase& c : cases) {
        Fields f(record::kRead, c.cells);
        int64_t v = 123;
        // A number out of bounds is clamped without counting as bad; no number at all gives the
        // fallback and counts one bad.
        f.Int64InRange("v", v, -1, 1000000, 0, false);
        EXPECT_EQ(v, c.value) << testing::PrintToString(c.cells);
        EXPECT_EQ(f.m_bad, c.bad) << testing::PrintToString(c.cells);
        // A missing cell is not counted as used and does not move m_next, while an empty cell is
        // used and also bad.
        EXPECT_EQ(f.m_used, c.cells.empty() ? 0 : 1);
        EXPECT_EQ(f.m_next, c.cells.empty() ? 0 : 1);
    }
}

TEST(RecordFields, FallbackIsHeldWithinTheBounds) {
    Fields f(record::kRead, Cells{"x"});
    int64_t a = 0, b = 0;
    // Fallbacks are clamped to the bounds too, so 99 becomes 20 and 3 becomes 10.
    f.Int64InRange("a", a, 10, 20, 99, false);  // no number: fallback 99 -> 20
    f.Int64InRange("b", b, 10, 20, 3, false);   // no cell: fallback 3 -> 10
    EXPECT_EQ(a, 20);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(f.m_bad, 2);
    // Only the one cell present is used; the second read found none, which counts as bad but not
    // as used.
    EXPECT_EQ(f.m_used, 1);
}

TEST(RecordFields, FixedFormsReadWithTheirBounds) {
    // Each form read from one cell; "none" means no cell at all.
    struct Case {
        const char* step;
        const char* cell;  // null: no cell left
        int64_t expected;
        int32_t bad;
    };
    // The bounds these cases show: Count 0 to its highest; Count32 the same in 32 bits, so
    // 5000000000 holds at 100 rather than wrapping; Time 0 to 4102444800; IndexUpTo -1 to its
    // highest with fallback 0; Signed -1000000 to 1000000 around its own fallback; Amount 0 to
    // 1000000000000; NonNegative64 0 to the int64 limit; Flag true for any positive number and
    // false otherwise.
    const Case cases[] = {
        {"Count", "-4", 0, 0},
        {"Count", "150", 100, 0},
        {"Count", "x", 0, 1},
        {"Count", nullptr, 0, 1},
        {"Count32", "5000000000", 100, 0},
        {"Count32", "-1", 0, 0},
        {"Time", "1700000000", 1700000000, 0},
        {"Time", "5000000000", 4102444800, 0},
        {"Time", "-1", 0, 0},
        {"Time", "", 0, 1},
        {"IndexUpTo", "-7", -1, 0},
        {"IndexUpTo", "-1", -1, 0},
        {"IndexUpTo", "150", 100, 0},
        {"IndexUpTo", "x", 0, 1},
        {"IndexUpTo", nullptr, 0, 1},
        {"Signed", "-2000000", -1000000, 0},
        {"Signed", "2000000", 1000000, 0},
        {"Signed", "x", 42, 1},
        {"Signed", nullptr, 42, 1},
        {"Amount", "2000000000000", 1000000000000, 0},
        {"Amount", "-3", 0, 0},
        {"Amount", "x", 0, 1},
        {"NonNegative64", "9223372036854775807", std::numeric_limits<int64_t>::max(), 0},
        {"NonNegative64", "-3", 0, 0},
        {"NonNegative64", "x", 0, 1},
        {"NonNegative64", nullptr, 0, 1},
        {"Int32InRange", "300", 255, 0},
        {"Int32InRange", "-9", -1, 0},
        {"Int32InRange", "x", 7, 1},
        {"Int32InRange", nullptr, 7, 1},
        {"Flag", "5", 1, 0},
        {"Flag", "-5", 0, 0},
        {"Flag", "0", 0, 0},
        {"Flag", "x", 0, 1},
    };
    for (const Case& c : cases) {
        Fields f(record::kRead, c.cell ? Cells{c.cell} : Cells{});
        const std::string step = c.step;
        // Both start at 555 so a step that leaves its value alone would be noticed.
        int64_t wide = 555;
        int32_t narrow = 555;
        int64_t got = 0;
        if (step == "Count") {
            f.Count("n", wide, 100, false);
            got = wide;
        }
        if (step == "Count32") {
            f.Count32("n", narrow, 100);
            got = narrow;
        }
        if (step == "Time") {
            f.Time("n", wide);
            got = wide;
        }
        if (step == "IndexUpTo") {
            f.IndexUpTo("n", narrow, 100);
            got = narrow;
        }
        if (step == "Signed") {
            f.Signed("n", narrow, 42);
            got = narrow;
        }
        if (step == "Amount") {
            f.Amount("n", wide);
            got = wide;
        }
        if (step == "NonNegative64") {
            f.NonNegative64("n", wide);
            got = wide;
        }
        if (step == "Int32InRange") {
            f.Int32InRange("n", narrow, -1, 255, 7);
            got = narrow;
        }
        if (step == "Flag") {
            bool flag = true;
            f.Flag("n", flag);
            got = flag ? 1 : 0;
        }
        EXPECT_EQ(got, c.expected) << c.step << " " << (c.cell ? c.cell : "(none)");
        EXPECT_EQ(f.m_bad, c.bad) << c.step << " " << (c.cell ? c.cell : "(none)");
    }
}

TEST(RecordFields, BoundsBelowZeroFollowTheClampOrder) {
    // A highest below the lowest: raised to the lowest, then lowered to the highest.
    Fields f(record::kRead, Cells{"-5", "x"});
    int64_t a = 0, b = 0;
    // Count clamps up to 0 and then down to the highest, so with a highest of -3 the cell "-5"
    // becomes 0 and then -3, and the fallback 0 for "x" ends at -3 too.
    f.Count("a", a, -3, false);
    f.Count("b", b, -3, false);
    EXPECT_EQ(a, -3);  // negative gives 0, lowered to the highest
    EXPECT_EQ(b, -3);  // fallback 0 lowered to the highest
    int32_t i = 0;
    Fields g(record::kRead, Cells{});
    // With no cell the fallback 0 is above the highest -1, so -1 wins.
    g.IndexUpTo("i", i, -1);
    EXPECT_EQ(i, -1);  // no cell: highest when it is below the fallback
}

// A row with one step of every kind, as a row type would write it.
struct Row {
    std::string name;
    // Fields are named after the columns RowFields writes them to.
    int64_t count = 0;
    int32_t count32 = 0;
    int64_t seen = 0;
    int64_t first = 0;
    int32_t index = 0;
    int32_t offset = 0;
    int64_t gold = 0;
    int64_t total = 0;
    int64_t ranged = 0;
    std::string nested;
    int id = 0;
};

// The order of the steps fixes the column order of stored rows, so reordering them would shift
// every column of rows already written. OwnId and Extra take no cell, which leaves ten cells.
void RowFields(Fields& f, Row& r) {
    f.OwnId(r.id);
    f.Text("name", r.name);
    f.Count("count", r.count, 100000000, false);
    f.Count32("count32", r.count32, 1000);
    f.Time("seen", r.seen);
    // The false flag keeps this Time column in a shared write; Time without it is blanked there.
    f.Time("first", r.first, false);
    f.IndexUpTo("index", r.index, 50);
    f.Signed("offset", r.offset, 0);
    f.Amount("gold", r.gold);
    f.NonNegative64("total", r.total);
    // The last argument true makes this column blank in a shared write.
    f.Int64InRange("ranged", r.ranged, -10, 10, 0, true);
    // In a write the extra goes to m_extras as a name and value pair, not into m_cells.
    f.Extra("nested", r.nested);
}

Row Sample() {
    Row r;
    // Spaces at both ends and a '|' exercise escaping when the row is joined.
    r.name = " Rat | King ";
    r.count = 12;
    r.count32 = 7;
    r.seen = 1700000000;
    r.first = 1600000000;
    // -1 is the lowest value IndexUpTo keeps.
    r.index = -1;
    r.offset = -250;
    r.gold = 5000000;
    // 9000000000 is beyond 32 bits, so it shows NonNegative64 keeps all 64 bits.
    r.total = 9000000000;
    r.ranged = -3;
    r.nested = "a|b";
    r.id = 31;
    return r;
}

TEST(RecordFields, WriteAndSharedWrite) {
    Row r = Sample();
    Fields full(record::kWrite);
    RowFields(full, r);
    // The cells are raw: escaping happens later, in Join, not in the visitor.
    EXPECT_EQ(full.m_cells, (Cells{" Rat | King ", "12", "7", "1700000000", "1600000000", "-1", "-250", "5000000",
                                   "9000000000", "-3"}));
    ASSERT_EQ(full.m_extras.size(), 1u);
    EXPECT_EQ(full.m_extras[0].first, "nested");
    EXPECT_EQ(full.m_extras[0].second, "a|b");
    EXPECT_TRUE(full.m_hasId);
    EXPECT_EQ(full.m_id, 31);
    EXPECT_TRUE(full.m_names.empty());

    // Shared: the flagged Time and Int64InRange are empty; Time with the flag
    // turned off stays.
    Fields shared(record::kWriteShared);
    RowFields(shared, r);
    EXPECT_EQ(shared.m_cells,
              (Cells{" Rat | King ", "12", "7", "", "1600000000", "-1", "-250", "5000000", "9000000000", ""}));
}

TEST(RecordFields, ReadBackWhatWasWritten) {
    Row r = Sample();
    Fields write(record::kWrite);
    RowFields(write, r);
    // Joining and splitting between the two visitors checks the whole stored path, not only the
    // cell values.
    const std::string text = record::Join(write.m_cells);

    Fields read(record::kRead, record::Split(text));
    // In a read OwnId copies the visitor's m_id into the row, so the id is set here rather than
    // stored in a cell.
    read.m_id = 31;
    read.m_extraUser = &r;
    // The lookup receives m_extraUser and the extra's name, and its string becomes the extra's
    // value.
    read.m_extraLookup = [](void* user, const char* name) {
        return std::string(name) == "nested" ? static_cast<Row*>(user)->nested : std::string();
    };
    Row back;
    RowFields(read, back);
    EXPECT_EQ(read.m_bad, 0);
    // Ten columns are taken; OwnId and Extra use no cell.
    EXPECT_EQ(read.m_used, 10);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.count, r.count);
    EXPECT_EQ(back.count32, r.count32);
    EXPECT_EQ(back.seen, r.seen);
    EXPECT_EQ(back.first, r.first);
    EXPECT_EQ(back.index, r.index);
    EXPECT_EQ(back.offset, r.offset);
    EXPECT_EQ(back.gold, r.gold);
    EXPECT_EQ(back.total, r.total);
    EXPECT_EQ(back.ranged, r.ranged);
    EXPECT_EQ(back.nested, r.nested);
    EXPECT_EQ(back.id, 31);
    EXPECT_TRUE(read.m_hasId);
}

TEST(RecordFields, ReadOfAShortRowCountsMissingCells) {
    // An older build wrote only the first three columns; cells beyond the
    // last step are ignored.
    Fields f(record::kRead, Cells{"Bob", "3", "4"});
    Row r;
    r.name = "old";
    r.nested = "old";
    RowFields(f, r);
    EXPECT_EQ(f.m_used, 3);
    // Ten cell steps minus the three cells present leave seven missing, each one counted as bad.
    EXPECT_EQ(f.m_bad, 7);
    EXPECT_EQ(r.name, "Bob");
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.count32, 4);
    EXPECT_EQ(r.seen, 0);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.nested, "");  // no lookup: empty, never bad

    // Text with no cell left empties the string and counts one bad.
    Fields text(record::kRead, Cells{});
    std::string s = "kept?";
    text.Text("t", s);
    EXPECT_EQ(s, "");
    EXPECT_EQ(text.m_bad, 1);

    Fields extra(record::kRead, Cells{"a", "b"});
    // Setting m_next starts the read at the second cell; m_used counts only the one cell taken.
    extra.m_next = 1;
    extra.Text("t", s);
    EXPECT_EQ(s, "b");
    EXPECT_EQ(extra.m_used, 1);
}

TEST(RecordFields, ListNamesTouchesNothing) {
    Row r = Sample();
    Fields f(record::kListNames);
    // Preset to 99 so the check below shows which way OwnId copies in this mode.
    f.m_id = 99;
    RowFields(f, r);
    // Names come out in step order; OwnId adds none.
    EXPECT_EQ(f.m_names,
              (Cells{"name", "count", "count32", "seen", "first", "index", "offset", "gold", "total", "ranged"}));
    ASSERT_EQ(f.m_extras.size(), 1u);
    EXPECT_EQ(f.m_extras[0].first, "nested");
    // Extras are listed by name with an empty value.
    EXPECT_EQ(f.m_extras[0].second, "");
    EXPECT_TRUE(f.m_cells.empty());
    EXPECT_EQ(f.m_bad, 0);
    const Row same = Sample();
    EXPECT_EQ(r.name, same.name);
    EXPECT_EQ(r.seen, same.seen);
    EXPECT_EQ(r.nested, same.nested);
    EXPECT_EQ(r.id, same.id);  // OwnId copies the row's id into the visitor
    EXPECT_EQ(f.m_id, 31);
}

}  // namespace
