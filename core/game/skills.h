// The player's skills in the client's skill table, with the experience each
// needs for its next level. Read also outside the world (the character
// selection screen): none of these asks InWorld.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::game {

struct Skill {
    int32_t index = 0;  // the record's position, 0..255
    std::string name;
    int32_t level = 0;
    int32_t bonus = 0;  // the temporary change to the level
    int64_t experience = 0;
    int64_t nextLevelExperience = -1;  // -1 from level 100 on
    int32_t icon = -1;  // -1 unless below 256
};

// Fills the skill at that index; false without a skill table, for an index
// above 255 or a record without a name.
bool SkillByIndex(uint32_t index, Skill& skill);
// Every named skill in table order; without `includeUntrained`, a skill at
// level 0 with no experience is left out.
std::vector<Skill> Skills(bool includeUntrained);

}  // namespace ashen::game
