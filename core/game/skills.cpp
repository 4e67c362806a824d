/*
 * Reads skill records by index from the client's skill table at a fixed stride. SkillByIndex fills
 * one record and looks up the experience for the next level in a separate client table. Skills
 * runs every index through SkillByIndex and, when asked, drops untrained skills.
 */
#include "core/game/skills.h"

#include <utility>

#include "core/game/addresses.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"

namespace ashen::game {

namespace {
constexpr uint32_t kMostTabledSkillLevel = 99;
constexpr uint32_t kIconLimit = 256;
}  // namespace

bool SkillByIndex(uint32_t index, Skill& skill) {
    const uintptr_t table = ReadPointer(Addresses.pSkillTable);
    if (!table || index >= static_cast<uint32_t>(kSkillCount)) return false;
    const uintptr_t record = table + kSkillStride * index;
    std::string name = ReadText(record + kSkillName, kSkillNameMost);
    if (name.empty()) return false;
    skill.index = static_cast<int32_t>(index);
    skill.name = std::move(name);
    skill.level = Read<int32_t>(record + kSkillLevel);
    skill.bonus = Read<int32_t>(record + kSkillBonus);
    skill.experience = Read<uint32_t>(record + kSkillExperience);
    // The level is compared as unsigned, so a negative level never reads the table. Entries are 4
    // bytes: level 5 reads entry 6, and level 99 reads entry 100.
    const uint32_t level = static_cast<uint32_t>(skill.level);
    skill.nextLevelExperience = -1;
    if (level <= kMostTabledSkillLevel && Addresses.kSkillExpTable)
        skill.nextLevelExperience = Read<int32_t>(Addresses.kSkillExpTable + 4 * (level + 1));
    const uint32_t icon = Read<uint32_t>(record + kSkillIcon);
    skill.icon = icon < kIconLimit ? static_cast<int32_t>(icon) : -1;
    return true;
}

std::vector<Skill> Skills(bool includeUntrained) {
    std::vector<Skill> skills;
    // The table is checked once here to return early; SkillByIndex still rechecks it for every
    // index.
    if (!ReadPointer(Addresses.pSkillTable)) return skills;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kSkillCount); ++i) {
        Skill skill;
        if (!SkillByIndex(i, skill)) continue;
        if (!includeUntrained && skill.level == 0 && skill.experience == 0) continue;
        skills.push_back(std::move(skill));
    }
    return skills;
}

}  // namespace ashen::game
