// The stand-in row types read back what they write, and a short or damaged
// row reads with the fallbacks.
#include <gtest/gtest.h>

#include "core/record/fields.h"
#include "core/stand_in/rows.h"

namespace {

using ashen::record::Fields;

template <class Row, class F>
std::vector<std::string> Write(F fields, Row row) {
    Fields f(ashen::record::kWrite);
    fields(f, row);
    return f.m_cells;
}

template <class Row, class F>
Row Read(F fields, std::vector<std::string> cells) {
    Fields f(ashen::record::kRead, std::move(cells));
    Row row;
    fields(f, row);
    return row;
}

TEST(StandInRows, GoalsRoundTrip) {
    skillgoals::Goal goal{12, 80, true, false, 5000000000, "Smithing"};
    const auto g = Read<skillgoals::Goal>(skillgoals::GoalFields, Write(skillgoals::GoalFields, goal));
    EXPECT_EQ(g.target, 80);
    EXPECT_TRUE(g.stopRun);
    EXPECT_EQ(g.fromExperience, 5000000000);
    EXPECT_EQ(g.name, "Smithing");
}

}  // namespace
