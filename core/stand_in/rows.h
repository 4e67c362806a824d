// Stand-ins for the row types that modules keep as settings lists: a saved
// place and skill goals, each with its field function.
#pragma once

#include <cstdint>
#include <string>

#include "core/record/fields.h"

namespace ashen::places {

struct Place {
    int map = -1;
    int x = 0;
    int y = 0;
    std::string name;
    std::string what;
    int trust = 2;  // written down
};

// name, map (-1..1000000, missing: -1), x, y (-1000000..1000000), what.
void SavedPlaceFields(record::Fields& f, Place& place);

}  // namespace ashen::places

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
