// Skill goals, the half of the "This session" module (session_stats.cpp)
// that lives in its settings: target levels for skills of the character,
// the level table learned from the game, pace samples, the checks that
// announce a reached goal, and the measures and advice the page shows.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/game/skills.h"
#include "core/record/fields.h"
#include "data/monster_tables.h"

namespace ashen {
class Config;
namespace settings {
class Schema;
}
}  // namespace ashen

namespace skillgoals {

struct Goal {
    int32_t skill = 0;   // index in the game's skill table
    int32_t target = 1;  // 1..100
    bool stop_run = false;  // carried, never acted on
    bool reached = false;
    int64_t from_experience = 0;  // where the progress starts
    std::string name;             // the skill's name when the goal was made
    bool armed = false;           // not stored: seen below the target since the load
};

// One row of the level table: a skill stands at `level` from `experience` on.
struct LevelExperience {
    int32_t level = 1;
    int64_t experience = 1;
};

struct Sample {
    uint64_t at = 0;  // ms since start
    int64_t experience = 0;
};

// The page's advice for a skill, made for the skill's level (-1: without the
// game's skill; -2: never made).
struct Advice {
    int32_t level = -2;
    std::string heading;
    std::string details;
};

// The experience at a level: exact, estimated, or no figure (-1, estimated).
struct Figure {
    int64_t experience = -1;
    bool estimated = true;
    bool Known() const { return experience >= 0; }
};

// A skill's gain per hour, or still measuring.
struct Pace {
    bool measuring = true;
    double perHour = 0;
};

inline constexpr int kMostSampleMs = 3600000;
inline constexpr uint64_t kCheckEveryMs = 1000;
inline constexpr uint64_t kSampleEveryMs = 30000;

void GoalFields(ashen::record::Fields& fields, Goal& goal);
void LevelExperienceFields(ashen::record::Fields& fields, LevelExperience& row);

// The distinct product names of the recipes in order of first appearance:
// the first three joined by ", ", then " and N more".
std::string RecipeNames(const std::vector<const ashen::lore::RecipeRow*>& recipes);
// The name as the recipe table's skill names are compared: its ASCII letters
// and digits, lower-cased.
std::string ReducedName(const std::string& name);
// A skill name as a goal stores it: "|" and ";" become blanks.
std::string StoredName(const std::string& name);
// "Skill goal reached: Mining is level 40 (target 40)".
std::string ReachedText(const std::string& skill, int32_t level, int32_t target);

// A goal's progress bar for a skill at level l with experience x, the next
// level's experience n and the figure T of the target.
struct Progress {
    float fraction = 0;
    std::string text;
};
Progress ProgressOf(const Goal& goal, const ashen::game::Skill& skill, const Figure& target);

// The skill goals of the module, its settings and the state of its page.
class Skills {
public:
    // chat_line, notify, the lists goals and table (with their older forms).
    void Declare(ashen::settings::Schema& schema);
    bool ReadOlderGoals(const ashen::Config& section);
    bool ReadOlderTable(const ashen::Config& section);
    // After a load of the settings: no advice, no goal armed.
    void OnLoad();
    // The tick's steps, at most once a second: the level table and the pace
    // samples kept up, the goals checked and announced, the status renewed.
    void Steps(uint64_t now);
    void UpdateStatus();
    Figure ExperienceForLevel(int32_t level) const;
    Pace PacePerHour(int32_t skill, int64_t experience, uint64_t now) const;
    // The advice entry of the goal's skill, made again when its level changed.
    const Advice& AdviceFor(const Goal& goal, bool inWorld,
                            std::span<const ashen::lore::RecipeRow> recipes = ashen::lore::g_recipes,
                            std::span<const ashen::lore::IngredientRow> ingredients =
                                ashen::lore::g_ingredients);
    // A new goal for the skill, reached or armed by where the skill stands.
    void AddGoal(const ashen::game::Skill& skill, int32_t target);
    // The goal's target set (1..100), its flags following the skill when the
    // game names it.
    void SetTarget(Goal& goal, int32_t target, const ashen::game::Skill* skill);

    // The page: the goals table, the advice lines, the add row and the two
    // announcement switches.
    void DrawPage(uint64_t now);

    std::vector<Goal> m_goals;
    bool m_chatLine = true;
    bool m_notify = true;
    std::vector<LevelExperience> m_table;
    std::map<int32_t, std::deque<Sample>> m_samples;
    std::map<int32_t, Advice> m_advice;
    std::string m_character;
    uint64_t m_nextCheck = 0;
    uint64_t m_nextSample = 0;
    int32_t m_chosenSkill = -1;
    int32_t m_chosenTarget = 1;
    std::string m_status = "no goals";

private:
    void TakeSample(const ashen::game::Skill& skill, uint64_t now);
    void CheckGoals();
};

// One goal's row of the page's goals table; true when its remove button was
// pressed.
bool DrawGoalRow(Skills& skills, Goal& goal, bool inWorld, uint64_t now);

}  // namespace skillgoals
