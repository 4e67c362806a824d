#include "core/stand_in/rows.h"

#include <limits>

namespace {

using ashen::record::Fields;

constexpr int64_t kMost64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMost32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kLeast32 = std::numeric_limits<int32_t>::min();

// One number step over an int member, read or written alike.
void IntStep(Fields& f, const char* name, int& value, int64_t lowest, int64_t highest, int64_t fallback) {
    int64_t wide = value;
    f.Int64InRange(name, wide, lowest, highest, fallback, false);
    value = static_cast<int>(wide);
}

void BoolStep(Fields& f, const char* name, bool& value) {
    int64_t wide = value ? 1 : 0;
    f.Int64InRange(name, wide, 0, 1, 0, false);
    value = wide != 0;
}

void From0(Fields& f, const char* name, int64_t& value) { f.Int64InRange(name, value, 0, kMost64, 0, false); }

}  // namespace

namespace effects {

void ActiveFields(Fields& f, Active& row) {
    IntStep(f, "kind", row.kind, 0, 6, 0);
    f.Text("name", row.name);
    f.Text("by", row.by);
    f.Text("detail", row.detail);
    From0(f, "since", row.since);
    From0(f, "noticed", row.noticed);
    From0(f, "until", row.until);
    BoolStep(f, "told", row.told);
}

}  // namespace effects

namespace casttimes {

void CooldownFields(Fields& f, Cooldown& row) {
    f.Text("name", row.name);
    From0(f, "until", row.until);
    From0(f, "length", row.length);
}

}  // namespace casttimes

namespace skillgoals {

void GoalFields(Fields& f, Goal& row) {
    IntStep(f, "skill", row.skill, kLeast32, kMost32, 0);
    IntStep(f, "target", row.target, kLeast32, kMost32, 0);
    BoolStep(f, "stop_run", row.stopRun);
    BoolStep(f, "reached", row.reached);
    f.Int64InRange("from_experience", row.fromExperience, std::numeric_limits<int64_t>::min(), kMost64, 0, false);
    f.Text("name", row.name);
}

void LevelExperienceFields(Fields& f, LevelExperience& row) {
    IntStep(f, "level", row.level, kLeast32, kMost32, 0);
    f.Int64InRange("experience", row.experience, std::numeric_limits<int64_t>::min(), kMost64, 0, false);
}

}  // namespace skillgoals
