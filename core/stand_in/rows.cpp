/*
 * Describes each skill-goal row type to a record::Fields visitor, one named field at a time, with
 * 0 as every number's default. The ranges are taken from the limits below.
 */
#include "core/stand_in/rows.h"

#include <limits>

namespace {

using ashen::record::Fields;

// These limits make each range span the whole of its field's type.
constexpr int64_t kMost64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMost32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kLeast32 = std::numeric_limits<int32_t>::min();

}  // namespace

namespace skillgoals {

void GoalFields(Fields& f, Goal& row) {
    f.Int32InRange("skill", row.skill, kLeast32, kMost32, 0);
    f.Int32InRange("target", row.target, kLeast32, kMost32, 0);
    f.Flag("stop_run", row.stopRun);
    f.Flag("reached", row.reached);
    f.Int64InRange("from_experience", row.fromExperience, std::numeric_limits<int64_t>::min(), kMost64, 0, false);
    f.Text("name", row.name);
}

void LevelExperienceFields(Fields& f, LevelExperience& row) {
    f.Int32InRange("level", row.level, kLeast32, kMost32, 0);
    f.Int64InRange("experience", row.experience, std::numeric_limits<int64_t>::min(), kMost64, 0, false);
}

}  // namespace skillgoals
