// Stand-ins for the row types that modules keep as settings lists: skill
// goals, with their field functions.
#pragma once

#include <cstdint>
#include <string>

#include "core/record/fields.h"

namespace skillgoals {

struct Goal {
    int skill = 0;
    int target = 0;
    bool stopRun = false;
    bool reached = false;
    int64_t fromExperience = 0;
    std::string name;
};

struct LevelExperience {
    int level = 0;
    int64_t experience = 0;
};

void GoalFields(ashen::record::Fields& f, Goal& row);
void LevelExperienceFields(ashen::record::Fields& f, LevelExperience& row);

}  // namespace skillgoals
