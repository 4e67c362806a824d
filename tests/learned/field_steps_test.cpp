/*
 * Tests the read, write and listing steps of a record's Fields. In kRead mode each step takes the
 * next cell, clamps the number it parses into the step's bounds, and adds one to m_bad when the
 * cell is absent or holds no number. In the write modes the steps append one cell each, and in
 * kListNames they append only their field names. The same Steps function is run in each mode, so
 * the outputs of the modes can be compared field for field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record/fields.h"

namespace {

using ashen::record::Fields;
namespace record = ashen::record;

// Reads one cell (or none) with a step; gives the value and the bad count.
template <class Step>
std::pair<int64_t, int32_t> Read(std::vector<std::string> cells, Step step) {
    // Each Read builds a fresh kRead Fields over its own cells, so no case's cells or bad count
    // reach another case.
    Fields fields(record::kRead, std::move(cells));
    const int64_t value = step(fields);
    // The value and the bad count are returned as one pair, so a case fails if either one is
    // wrong.
    return {value, fields.m_bad};
}

TEST(FieldStepsTest, NumberStepsReading) {
    using Cells = std::vector<std::string>;
    // Every lambda starts its value at 7, and no case expects 7, so each step writes its result
    // even when the cell is bad or missing.
    const auto count = [](Fields& f) { int64_t v = 7; f.Count("when", v, 4102444800, true); return v; };
    const auto count32 = [](Fields& f) { int32_t v = 7; f.Count32("level", v, 10000); return int64_t{v}; };
    // With bound 1, a read of "7" gives 1 and "-2" gives -1: minus one is kept as it is, and
    // anything above the bound or below minus one is clamped.
    const auto index = [](Fields& f) { int32_t v = 7; f.IndexUpTo("gone", v, 1); return int64_t{v}; };
    const auto signed5 = [](Fields& f) { int32_t v = 7; f.Signed("x", v, 5); return int64_t{v}; };
    // The default is clamped as well: 2000000 becomes 1000000 when the cell is absent, the same
    // limit as the cases "signed two million" and "signed below".
    const auto signedBig = [](Fields& f) { int32_t v = 7; f.Signed("x", v, 2000000); return int64_t{v}; };
    const auto shown = [](Fields& f) { int64_t v = 7; f.Count("shown", v, 0, false); return v; };
    const auto countBelow = [](Fields& f) { int64_t v = 7; f.Count("shown", v, -5, false); return v; };
    const auto indexBelow = [](Fields& f) { int32_t v = 7; f.IndexUpTo("map", v, -5); return int64_t{v}; };
    const auto indexZero = [](Fields& f) { int32_t v = 7; f.IndexUpTo("map", v, 0); return int64_t{v}; };
    struct Case {
        const char* what;
        std::pair<int64_t, int32_t> got;
        std::pair<int64_t, int32_t> want;
    };
    // The Read calls run while the array is built; the loop at 66 then checks every case with its
    // label, and the non-fatal EXPECT_EQ reports all mismatches rather than only the first.
    const Case cases[] = {
        {"count nines", Read(Cells{"9999999999"}, count), {4102444800, 0}},
        {"count minus five", Read(Cells{"-5"}, count), {0, 0}},
        {"count letters", Read(Cells{"abc"}, count), {0, 1}},
        {"count absent", Read(Cells{}, count), {0, 1}},
        {"count digits then letters", Read(Cells{" +12ab"}, count), {12, 0}},
        {"count32 above", Read(Cells{"20000"}, count32), {10000, 0}},
        {"index seven", Read(Cells{"7"}, index), {1, 0}},
        {"index minus one", Read(Cells{"-1"}, index), {-1, 0}},
        {"index minus two", Read(Cells{"-2"}, index), {-1, 0}},
        {"index absent", Read(Cells{}, index), {0, 1}},
        {"signed letters", Read(Cells{"x"}, signed5), {5, 1}},
        {"signed two million", Read(Cells{"2000000"}, signed5), {1000000, 0}},
        {"signed below", Read(Cells{"-3000000"}, signed5), {-1000000, 0}},
        {"signed big default absent", Read(Cells{}, signedBig), {1000000, 1}},
        {"bound zero", Read(Cells{"42"}, shown), {0, 0}},
        {"bound zero letters", Read(Cells{"x"}, shown), {0, 1}},
        // A bound below zero is what every read gives.
        {"count bound below, minus three", Read(Cells{"-3"}, countBelow), {-5, 0}},
        {"count bound below, seven", Read(Cells{"7"}, countBelow), {-5, 0}},
        {"count bound below, letters", Read(Cells{"x"}, countBelow), {-5, 1}},
        {"count bound below, absent", Read(Cells{}, countBelow), {-5, 1}},
        {"index bound below, minus three", Read(Cells{"-3"}, indexBelow), {-5, 0}},
        {"index bound below, absent", Read(Cells{}, indexBelow), {-5, 1}},
        // Bound 0: minus one is still read as it is, a missing number gives 0.
        {"index bound zero, minus one", Read(Cells{"-1"}, indexZero), {-1, 0}},
        {"index bound zero, nine", Read(Cells{"9"}, indexZero), {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(FieldStepsTest, TextReading) {
    // The one cell is empty: an empty cell is a valid text and counts as not bad, but a second
    // Text has no cell left.
    Fields fields(record::kRead, {""});
    std::string a = "x";
    std::string b = "y";
    fields.Text("a", a);
    EXPECT_EQ(a, "");
    EXPECT_EQ(fields.m_bad, 0);
    // When the cell is missing, the text is still overwritten with "" (not kept as "y"), and m_bad
    // becomes 1.
    fields.Text("b", b);
    EXPECT_EQ(b, "");
    EXPECT_EQ(fields.m_bad, 1);
}

// Runs the same six steps, in a fixed order, for every mode, so the cells and names line up by
// position.
void Steps(Fields& f) {
    int64_t when = 1234;
    int64_t total = 5;
    int32_t level = -3;
    int32_t map = 12;
    int32_t x = -7;
    std::string name = "n";
    f.Count("when", when, 4102444800, true);
    f.Count("total", total, 100, false);
    f.Count32("level", level, 10000);
    f.IndexUpTo("map", map, 1000000);
    f.Signed("x", x, 0);
    f.Text("name", name);
}

TEST(FieldStepsTest, WritingAndListing) {
    Fields full(record::kWrite);
    Steps(full);
    EXPECT_EQ(full.m_cells, (std::vector<std::string>{"1234", "5", "-3", "12", "-7", "n"}));
    Fields shared(record::kWriteShared);
    Steps(shared);
    // In kWriteShared mode, the Count whose last argument is true writes an empty cell in place of
    // 1234, while every other field is written as in kWrite.
    EXPECT_EQ(shared.m_cells, (std::vector<std::string>{"", "5", "-3", "12", "-7", "n"}));
    Fields listing(record::kListNames);
    Steps(listing);
    // Listing writes no cells, only the names in the order of the steps.
    EXPECT_TRUE(listing.m_cells.empty());
    EXPECT_EQ(listing.m_names, (std::vector<std::string>{"when", "total", "level", "map", "x", "name"}));
}


// The steps of the learned rows at the edges of what they read, and the row
// text that a store reads back.
TEST(FieldStepsTest, EdgesOfTheSteps) {
    using Cells = std::vector<std::string>;
    // The arguments are the low and high bounds, then the value for bad or absent cells: letters
    // give 0 with a bad count, "-5" gives the low bound -1, and "12x" reads its leading 12.
    const auto wide = [](Fields& f) { int64_t v = 9; f.Int64InRange("n", v, -1, 1000000, 0, false); return v; };
    const auto narrow = [](Fields& f) { int64_t v = 9; f.Int64InRange("n", v, -1, 100000, -1, false); return v; };
    const auto time = [](Fields& f) { int64_t v = 9; f.Time("at", v); return v; };
    const auto count = [](Fields& f) { int64_t v = 9; f.Count("n", v, 100000000, false); return v; };
    const auto amount = [](Fields& f) { int64_t v = 9; f.Amount("gold", v); return v; };
    struct Case {
        const char* what;
        std::pair<int64_t, int32_t> got;
        std::pair<int64_t, int32_t> want;
    };
    const Case cases[] = {
        {"range: letters", Read(Cells{"abc"}, wide), {0, 1}},
        {"range: below", Read(Cells{"-5"}, wide), {-1, 0}},
        {"range: above", Read(Cells{"2000000"}, wide), {1000000, 0}},
        {"range: digits then letters", Read(Cells{"12x"}, wide), {12, 0}},
        {"range: absent", Read(Cells{}, wide), {0, 1}},
        {"range: absent, default -1", Read(Cells{}, narrow), {-1, 1}},
        {"time: past 2100", Read(Cells{"4102444801"}, time), {4102444800, 0}},
        {"time: before 1970", Read(Cells{"-3"}, time), {0, 0}},
        {"count: below", Read(Cells{"-7"}, count), {0, 0}},
        {"count: letters", Read(Cells{"x"}, count), {0, 1}},
        {"amount: above", Read(Cells{"1000000000001"}, amount), {1000000000000, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // With no cells at all, Text empties "kept" and counts one bad read.
    Fields text(record::kRead, {});
    std::string read = "kept";
    text.Text("name", read);
    EXPECT_EQ(read, "");
    EXPECT_EQ(text.m_bad, 1);

    int64_t at = 17;
    Fields shared(record::kWriteShared);
    shared.Time("at", at);
    // Time in kWriteShared mode writes an empty cell, like the flagged Count.
    EXPECT_EQ(shared.m_cells, Cells{""});

    std::string extra = "w";
    Fields names(record::kListNames);
    names.Text("name", read);
    // Extra goes to m_extras as a name and value pair, not to m_names, so the names at 155 hold
    // only "name" and "at".
    names.Extra("wares", extra);
    names.Time("at", at);
    EXPECT_EQ(names.m_names, (Cells{"name", "at"}));
    ASSERT_EQ(names.m_extras.size(), 1u);
    EXPECT_EQ(names.m_extras[0].first, "wares");
}

}  // namespace
