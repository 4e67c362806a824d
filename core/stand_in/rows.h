// Stand-ins for the row types that modules keep as settings lists: the
// effects on the character, cooldowns and skill goals, each with its field
// function.
#pragma once

#include <cstdint>
#include <string>

#include "core/record/fields.h"

namespace effects {

struct Active {
    int kind = 0;
    std::string name;
    std::string by;
    std::string detail;
    int64_t since = 0;
    int64_t noticed = 0;
    int64_t until = 0;
    bool told = false;
};

void ActiveFields(ashen::record::Fields& f, Active& row);

}  // namespace effects

namespace casttimes {

struct Cooldown {
    std::string name;
    int64_t until = 0;
    int64_t length = 0;
};

void CooldownFields(ashen::record::Fields& f, Cooldown& row);

}  // namespace casttimes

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
