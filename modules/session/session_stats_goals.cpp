/*
 * Keeps skill goals (a skill, a target level and the experience where tracking began), stores them
 * through the settings schema and still reads the older one-string forms of the goals and of the
 * level table. A throttled tick samples every skill: it learns how much experience each next level
 * takes into `m_table` and keeps a queue of experience samples per skill. From these it announces
 * goals that are reached, estimates the experience of levels not yet seen and measures a pace per
 * hour. The page draws one table row per goal with progress, pace and time left, and advice lines
 * built from the recipe and ingredient rows, cached per skill until the skill's level changes.
 */
#include "modules/session/session_stats_goals.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/chat/chat.h"
#include "core/data/records.h"
#include "core/game/objects.h"
#include "core/overlay/widgets.h"
#include "core/record/fields.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "modules/session/notices.h"
#include "modules/session/session_stats.h"

namespace skillgoals {

namespace game = ashen::game;
using BuiltinIngredient = ashen::lore::IngredientRow;
using BuiltinRecipe = ashen::lore::RecipeRow;

namespace {

// Highest target level; targets, table rows and the older forms are all clamped or filtered to
// 1..100.
constexpr int32_t kTopLevel = 100;
// An extrapolated figure at or above this is dropped rather than turned into a whole number.
constexpr double kNoFigure = 9e18;
// At most this many recipes of each list, current then next, get a materials line in the advice
// tooltip.
constexpr size_t kDetailsPerList = 3;
constexpr size_t kBarTextMost = 63;
constexpr float kListWidth = 220;
// Indexed by a record's attribute minus one; only attributes 1 to 3 are looked up.
const char* const kAttributes[] = {"Strength", "Intelligence", "Dexterity"};

// The older one-string forms: rows cut at every ";".
std::vector<std::string> Pieces(const std::string& text) { return ashen::record::SplitPlain(text, ';'); }

// Cuts by bytes, keeping the first `most` bytes of the text.
std::string Cut(std::string text, size_t most) {
    if (text.size() > most) text.resize(most);
    return text;
}

// "12 Iron Ingot, 1 Coal"; "no materials listed" without any.
std::string Materials(const BuiltinRecipe& recipe, std::span<const BuiltinIngredient> ingredients) {
    // A recipe's ingredients are the run of `ingredientCount` rows from `firstIngredient`, e.g.
    // start 4 and count 2 give rows 4 and 5; a negative start or a row past the end stops the run.
    std::vector<std::string> parts;
    for (int32_t i = 0; i < recipe.ingredientCount; ++i) {
        const size_t at = static_cast<size_t>(recipe.firstIngredient) + static_cast<size_t>(i);
        if (recipe.firstIngredient < 0 || at >= ingredients.size()) break;
        parts.push_back(std::to_string(ingredients[at].quantity) + " " + ashen::lore::TextOf(ingredients[at].name));
    }
    return parts.empty() ? "no materials listed" : ashen::text::Join(parts, ", ");
}

}  // namespace

// The list form of a goal; the target is kept in 1..100 with 1 as its default, the skill index may
// be any int.
void GoalFields(ashen::record::Fields& fields, Goal& goal) {
    fields.Int32InRange("skill", goal.skill, INT32_MIN, INT32_MAX, 0);
    fields.Int32InRange("target", goal.target, 1, kTopLevel, 1);
    fields.Flag("stop_run", goal.stop_run);
    fields.Flag("reached", goal.reached);
    fields.Int64InRange("from_experience", goal.from_experience, INT64_MIN, INT64_MAX, 0, false);
    fields.Text("name", goal.name);
}

// A level-table row; experience of at least 1 keeps every row positive, which the ratios in
// ExperienceForLevel divide by.
void LevelExperienceFields(ashen::record::Fields& fields, LevelExperience& row) {
    fields.Int32InRange("level", row.level, 1, kTopLevel, 1);
    fields.Int64InRange("experience", row.experience, 1, INT64_MAX, 1, false);
}

// Product names are kept once each in first-seen order, a null product counting as an empty name;
// five distinct products give "A, B, C and 2 more".
std::string RecipeNames(const std::vector<const BuiltinRecipe*>& recipes) {
    std::vector<std::string> names;
    for (const BuiltinRecipe* recipe : recipes) {
        const std::string product = recipe->product ? recipe->product : "";
        if (std::find(names.begin(), names.end(), product) == names.end()) names.push_back(product);
    }
    const size_t shown = std::min<size_t>(names.size(), 3);
    std::string text = ashen::text::Join(std::vector<std::string>(names.begin(), names.begin() + shown), ", ");
    if (names.size() > 3) text += " and " + std::to_string(names.size() - 3) + " more";
    return text;
}

// Keeps only ASCII letters and digits, lowercased, so "Iron-Working" and "iron working" both
// become "ironworking"; used to match a recipe's skill text to a skill name.
std::string ReducedName(const std::string& name) {
    std::string reduced;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u)) reduced += static_cast<char>(std::tolower(u));
    }
    return reduced;
}

// '|' and ';' are the separators of the older one-string form, so a stored name must not hold
// them.
std::string StoredName(const std::string& name) {
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '|', ' ');
    std::replace(stored.begin(), stored.end(), ';', ' ');
    return stored;
}

std::string ReachedText(const std::string& skill, int32_t level, int32_t target) {
    return "Skill goal reached: " + skill + " is level " + std::to_string(level) + " (target " +
           std::to_string(target) + ")";
}

Progress ProgressOf(const Goal& goal, const game::Skill& skill, const Figure& target) {
    Progress progress;
    if (skill.level >= goal.target) return {1.0f, "reached"};
    const int64_t x = skill.experience;
    if (target.Known() && goal.from_experience < target.experience) {
        // A stored start may lie anywhere in the 64-bit range.
        const double span = static_cast<double>(ashen::record::SaturatingSub(target.experience, goal.from_experience));
        const double done = static_cast<double>(ashen::record::SaturatingSub(x, goal.from_experience));
        progress.fraction = static_cast<float>(std::clamp(done / span, 0.0, 1.0));
        // "~" marks a target figure extended from other levels; a remainder below 0 shows as 0.
        progress.text = std::string(target.estimated ? "~" : "") +
                        sessionstats::GroupedNumber(std::max<int64_t>(target.experience - x, 0)) + " to go";
    } else {
        const std::string left = skill.nextLevelExperience > 0
                                     ? sessionstats::GroupedNumber(std::max<int64_t>(skill.nextLevelExperience - x, 0))
                                     : std::string("?");
        progress.text = left + " to level " + std::to_string(skill.level + 1);
    }
    // Keeps the bar's text within 63 bytes.
    progress.text = Cut(progress.text, kBarTextMost);
    return progress;
}

// ---- the settings ------------------------------------------------------------

void Skills::Declare(ashen::settings::Schema& schema) {
    schema.OnOff("chat_line", m_chatLine);
    schema.OnOff("notify", m_notify);
    // Each list also gets a reader for its older one-string value, which reports false when the
    // section lacks that key.
    schema.List("goals", m_goals, &GoalFields).ReadOlder([this](const ashen::Config& section) {
        return ReadOlderGoals(section);
    });
    schema.List("table", m_table, &LevelExperienceFields).ReadOlder([this](const ashen::Config& section) {
        return ReadOlderTable(section);
    });
}

// Each ";" piece reads as "skill|target|stop|reached|from|name"; pieces with fewer than five
// numbers are skipped, and the name is optional, at most 63 characters, ending at the next '|'.
// Goals are appended to those already held, and the result is true once the key exists even if no
// piece read.
bool Skills::ReadOlderGoals(const ashen::Config& section) {
    if (!section.Has("goals")) return false;
    for (const std::string& piece : Pieces(section.Text("goals", ""))) {
        int skill = 0, target = 0, stopRun = 0, reached = 0;
        long long from = 0;
        char name[64] = "";
        const int read = std::sscanf(piece.c_str(), "%d|%d|%d|%d|%lld|%63[^|]", &skill, &target, &stopRun, &reached,
                                     &from, name);
        if (read < 5) continue;
        Goal goal;
        goal.skill = skill;
        // Held as the rows' reading holds it, so that what is saved reads back the same.
        goal.target = std::clamp(target, 1, kTopLevel);
        goal.stop_run = stopRun != 0;
        goal.reached = reached != 0;
        goal.from_experience = from;
        if (read >= 6) goal.name = name;
        m_goals.push_back(goal);
    }
    return true;
}

// Pieces read as "level:experience"; levels outside 1..100 and non-positive experience are
// dropped. The map keeps the last value for a repeated level and sorts by level, so
// "3:200;2:100;3:250" appends (2, 100) then (3, 250).
bool Skills::ReadOlderTable(const ashen::Config& section) {
    if (!section.Has("table")) return false;
    std::map<int32_t, int64_t> byLevel;
    for (const std::string& piece : Pieces(section.Text("table", ""))) {
        int level = 0;
        long long experience = 0;
        if (std::sscanf(piece.c_str(), "%d:%lld", &level, &experience) != 2) continue;
        if (level < 1 || level > kTopLevel || experience <= 0) continue;
        byLevel[level] = experience;
    }
    for (const auto& [level, experience] : byLevel) m_table.push_back({level, experience});
    return true;
}

// Loaded goals start disarmed, so a goal the character already meets is not announced until it has
// been seen below its target; the advice cache is emptied so it is rebuilt.
void Skills::OnLoad() {
    m_advice.clear();
    for (Goal& goal : m_goals) goal.armed = false;
    UpdateStatus();
}

// ---- the tick's steps ---------------------------------------------------------

void Skills::Steps(uint64_t now) {
    // Runs at most once per `kCheckEveryMs`.
    if (now < m_nextCheck) return;
    m_nextCheck = now + kCheckEveryMs;
    // Outside the world only the status text changes; samples and goal flags are kept.
    if (!game::InWorld()) {
        UpdateStatus();
        return;
    }
    const std::string character = game::CharacterName();
    bool sample = now >= m_nextSample;
    // A different character drops all samples, disarms every goal and forces a sample now, so
    // goals the new character already meets are not announced.
    if (character != m_character) {
        m_character = character;
        m_samples.clear();
        m_nextSample = 0;
        for (Goal& goal : m_goals) goal.armed = false;
        sample = true;
    }
    if (sample) {
        m_nextSample = now + kSampleEveryMs;
        for (const game::Skill& skill : game::Skills(true)) TakeSample(skill, now);
    }
    CheckGoals();
    UpdateStatus();
}

void Skills::TakeSample(const game::Skill& skill, uint64_t now) {
    // The game's next-level figure becomes the table row for level + 1, replacing any row already
    // there; levels 0..99 keep that row within 1..100.
    if (skill.nextLevelExperience > 0 && skill.level >= 0 && skill.level <= 99) {
        const int32_t level = skill.level + 1;
        auto row = std::find_if(m_table.begin(), m_table.end(),
                                [level](const LevelExperience& r) { return r.level == level; });
        if (row != m_table.end())
            row->experience = skill.nextLevelExperience;
        else
            m_table.push_back({level, skill.nextLevelExperience});
    }
    // A skill at level 0 with no experience gets no sample.
    if (skill.level == 0 && skill.experience == 0) return;
    std::deque<Sample>& queue = m_samples[skill.index];
    // Experience below the last sample empties the queue, so the pace never spans a drop.
    if (!queue.empty() && skill.experience < queue.back().experience) queue.clear();
    queue.push_back({now, skill.experience});
    while (queue.size() >= 2 && now - queue[1].at >= static_cast<uint64_t>(kMostSampleMs)) queue.pop_front();
}

void Skills::CheckGoals() {
    for (Goal& goal : m_goals) {
        game::Skill skill;
        // Goals whose skill is missing, out of range or at level 0 or below keep their flags
        // unchanged.
        if (goal.skill < 0 || !game::SkillByIndex(static_cast<uint32_t>(goal.skill), skill) || skill.level <= 0)
            continue;
        // Falling below the target re-arms the goal and clears `reached`, so reaching it again is
        // announced again.
        if (skill.level < goal.target) {
            goal.armed = true;
            goal.reached = false;
        } else if (!goal.reached) {
            goal.reached = true;
            // `reached` is set even when the goal is not armed, so a goal found already met is
            // marked without a notice.
            if (!goal.armed) continue;
            const std::string text = ReachedText(skill.name, skill.level, goal.target);
            if (m_notify) ashen::notices::Post(text);
            if (m_chatLine) game::ChatPrint("[Tarnwick] " + text);
        }
    }
}

void Skills::UpdateStatus() {
    if (m_goals.empty()) {
        m_status = "no goals";
        return;
    }
    const size_t reached = std::count_if(m_goals.begin(), m_goals.end(), [](const Goal& g) { return g.reached; });
    // E.g. "3 goals, 1 reached", with " (not in the world)" appended outside the world.
    m_status = std::to_string(m_goals.size()) + (m_goals.size() == 1 ? " goal, " : " goals, ") +
               std::to_string(reached) + " reached";
    if (!game::InWorld()) m_status += " (not in the world)";
}

// ---- the measures ---------------------------------------------------------------

Figure Skills::ExperienceForLevel(int32_t level) const {
    // Levels below 1 give a zero, not estimated, figure.
    if (level < 1) return {0, false};
    std::map<int32_t, int64_t> rows;
    // The map keeps the last row for a level and orders rows by level.
    for (const LevelExperience& row : m_table) rows[row.level] = row.experience;
    const auto at = rows.find(level);
    if (at != rows.end()) return {at->second, false};
    const auto above = rows.upper_bound(level);
    const bool hasBelow = above != rows.begin();
    const double l = level;
    // Between known levels the cost grows geometrically: e1 x (e2 / e1)^((L - l1) / (l2 - l1));
    // level 5 at 1000 and level 7 at 4000 give 2000 for level 6, marked estimated.
    if (above != rows.end()) {
        // A level below every known row gets an empty figure.
        if (!hasBelow) return {};
        const auto below = std::prev(above);
        const double e1 = static_cast<double>(below->second);
        const double e2 = static_cast<double>(above->second);
        const double steps = (l - below->first) / (above->first - below->first);
        return {ashen::record::SaturatingWhole(e1 * std::pow(e2 / e1, steps)), true};
    }
    // Above every known row, the highest two rows give the ratio per level; 9:1000 and 10:2000
    // give 8000 for level 12. Fewer than two rows give an empty figure.
    if (rows.size() < 2) return {};
    const auto high = std::prev(rows.end());
    const auto low = std::prev(high);
    const double e1 = static_cast<double>(low->second);
    const double e2 = static_cast<double>(high->second);
    // e2 x g^(L - l2) with g = (e2 / e1)^(1 / (l2 - l1)), in one power.
    const double estimate = e2 * std::pow(e2 / e1, (l - high->first) / (high->first - low->first));
    // The negated comparison also rejects an infinite or NaN estimate.
    if (!(estimate < kNoFigure)) return {};
    return {ashen::record::SaturatingWhole(estimate), true};
}

// Experience gained since the oldest kept sample, scaled to an hour: 6000 over 600000 ms gives
// 36000 per hour.
Pace Skills::PacePerHour(int32_t skill, int64_t experience, uint64_t now) const {
    const auto queue = m_samples.find(skill);
    if (queue == m_samples.end() || queue->second.empty()) return {};
    const Sample& oldest = queue->second.front();
    const uint64_t elapsed = now - oldest.at;
    // The `now < oldest.at` test guards the unsigned subtraction above; under 120 s of samples, or
    // experience below the oldest sample, yields a default Pace.
    if (now < oldest.at || elapsed < 120000 || experience < oldest.experience) return {};
    return {false, static_cast<double>(experience - oldest.experience) * 3600000.0 / static_cast<double>(elapsed)};
}

// ---- the advice ---------------------------------------------------------------------

const Advice& Skills::AdviceFor(const Goal& goal, bool inWorld, std::span<const BuiltinRecipe> recipes,
                                std::span<const BuiltinIngredient> ingredients) {
    game::Skill skill;
    const bool found = inWorld && goal.skill >= 0 && game::SkillByIndex(static_cast<uint32_t>(goal.skill), skill);
    // The cache key is the skill's level, or -1 when it is not found, so advice is rebuilt only
    // when that key changes; goals on the same skill share one entry.
    const int32_t key = found ? skill.level : -1;
    Advice& advice = m_advice[goal.skill];
    if (advice.level == key) return advice;
    advice = Advice{key, "", ""};
    const ashen::data::SkillRecord record(goal.skill);
    // Name chosen from the live skill, then the skill record, then the name stored with the goal.
    const std::string name = found ? skill.name : record.present ? record.name : goal.name;

    std::vector<std::string> parts;
    if (record.attribute >= 1 && record.attribute <= 3) parts.push_back(std::string("uses ") + kAttributes[record.attribute - 1]);
    std::vector<const BuiltinRecipe*> current;
    std::vector<const BuiltinRecipe*> next;
    if (found) {
        // The skill's recipes; those of the level at or below the skill's
        // highest such level, and those of the lowest level above it.
        const std::string reduced = ReducedName(name);
        std::vector<const BuiltinRecipe*> own;
        for (const BuiltinRecipe& recipe : recipes)
            if (ReducedName(ashen::lore::TextOf(recipe.skill)) == reduced) own.push_back(&recipe);
        // `nowLevel` becomes the highest recipe level at or below the skill's level, `nextLevel`
        // the lowest above it: with skill 12 and recipes at 5, 10, 10, 15 and 20, the two level-10
        // recipes are current and the level-15 one is next.
        int32_t nowLevel = INT32_MIN;
        int32_t nextLevel = INT32_MAX;
        bool anyLevel = false;
        for (const BuiltinRecipe* recipe : own) {
            anyLevel |= recipe->level > 0;
            if (recipe->level > skill.level)
                nextLevel = std::min<int32_t>(nextLevel, recipe->level);
            else
                nowLevel = std::max<int32_t>(nowLevel, recipe->level);
        }
        // When every matched recipe has a level of 0 or below, only their count is reported.
        if (!own.empty() && !anyLevel) {
            parts.push_back("the DU Vozuvuda lists " + std::to_string(own.size()) + " recipes for it, none with a level");
        } else {
            // A bound left at INT32_MIN or INT32_MAX matches no recipe, so its list stays empty.
            for (const BuiltinRecipe* recipe : own) {
                if (recipe->level == nowLevel) current.push_back(recipe);
                if (recipe->level == nextLevel) next.push_back(recipe);
            }
            if (!current.empty())
                parts.push_back("to make now: " + RecipeNames(current) + " (level " + std::to_string(nowLevel) + ")");
            if (!next.empty()) parts.push_back("at " + std::to_string(nextLevel) + ": " + RecipeNames(next));
        }
    }
    std::vector<std::string> lines;
    for (const std::vector<const BuiltinRecipe*>* list : {&current, &next})
        for (size_t i = 0; i < list->size() && i < kDetailsPerList; ++i) {
            const BuiltinRecipe& recipe = *(*list)[i];
            lines.push_back(std::string(recipe.product ? recipe.product : "") + " (" + std::to_string(recipe.level) +
                            "): " + Materials(recipe, ingredients));
        }
    advice.details = ashen::text::Join(lines, "\n");
    // The heading stays empty when there is no part, and DrawPage then shows nothing for this
    // skill.
    if (!parts.empty()) advice.heading = name + " - " + ashen::text::Join(parts, "; ");
    return advice;
}

// ---- what the page changes ----------------------------------------------------

void Skills::AddGoal(const game::Skill& skill, int32_t target) {
    Goal goal;
    goal.skill = skill.index;
    goal.name = StoredName(skill.name);
    goal.target = std::clamp(target, 1, kTopLevel);
    // Armed only when below target, so the goal is announced when the skill later reaches it; the
    // current experience is where the bar starts.
    goal.reached = skill.level >= goal.target;
    goal.armed = skill.level < goal.target;
    goal.from_experience = skill.experience;
    m_goals.push_back(goal);
    UpdateStatus();
}

void Skills::SetTarget(Goal& goal, int32_t target, const game::Skill* skill) {
    goal.target = std::clamp(target, 1, kTopLevel);
    // Without a live skill both flags are cleared and the start is left as it was.
    if (!skill) {
        goal.reached = false;
        goal.armed = false;
        return;
    }
    goal.reached = skill->level >= goal.target;
    goal.armed = skill->level < goal.target;
    // The start is only ever lowered, never raised, so it stays at or below the current
    // experience.
    goal.from_experience = std::min(goal.from_experience, skill->experience);
}

// ---- the page -------------------------------------------------------------------------

namespace {

void Disabled(const char* text) { ImGui::TextDisabled("%s", text); }

void AddRow(Skills& skills) {
    std::vector<game::Skill> list = game::Skills(true);
    // Names sorted alphabetically; the chosen entry is found again by index on each frame.
    std::stable_sort(list.begin(), list.end(), [](const game::Skill& a, const game::Skill& b) { return a.name < b.name; });
    const game::Skill* chosen = nullptr;
    for (const game::Skill& skill : list)
        if (skill.index == skills.m_chosenSkill) chosen = &skill;
    ImGui::SetNextItemWidth(kListWidth);
    if (ashen::overlay::BeginTextCombo("##skill", chosen ? chosen->name : "choose a skill")) {
        for (const game::Skill& skill : list) {
            ImGui::PushID(skill.index);
            const std::string shown = skill.name + "  (" + std::to_string(skill.level) + ")";
            if (ashen::overlay::TextSelectable("##skill", shown, skill.index == skills.m_chosenSkill)) {
                skills.m_chosenSkill = skill.index;
                // Picking a skill proposes the next level, or 100 for a skill already there.
                skills.m_chosenTarget = skill.level >= kTopLevel ? kTopLevel : skill.level + 1;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ashen::overlay::NumberFieldWidth(3, true));
    ImGui::InputInt("##level", &skills.m_chosenTarget, 1, 5);
    // Typed or stepped values are clamped to 1..100 on every frame.
    skills.m_chosenTarget = std::clamp(skills.m_chosenTarget, 1, kTopLevel);
    ImGui::SameLine();
    ImGui::BeginDisabled(!chosen);
    // The button is also checked against `chosen`, since a disabled button is not relied on alone.
    if (ImGui::Button("Add this goal") && chosen) {
        skills.AddGoal(*chosen, skills.m_chosenTarget);
        skills.m_chosenSkill = -1;
    }
    ImGui::EndDisabled();
    ashen::overlay::HelpMarker(
        "The level is the skill's own, without temporary bonuses. The number after each name in the list is where "
        "it stands now.");
}

}  // namespace

// Returns true when the row's "x" is pressed; the caller erases the goal.
bool DrawGoalRow(Skills& skills, Goal& goal, bool inWorld, uint64_t now) {
    game::Skill skill;
    const bool found = inWorld && goal.skill >= 0 && game::SkillByIndex(static_cast<uint32_t>(goal.skill), skill);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(found ? skill.name.c_str() : goal.name.c_str());
    ImGui::TableNextColumn();
    if (!found)
        Disabled("-");
    else if (skill.bonus != 0)
        ImGui::Text("%d (%+d)", skill.level, skill.bonus);
    else
        ImGui::Text("%d", skill.level);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    int target = goal.target;
    // The target is changed only when the field was edited this frame.
    if (ImGui::InputInt("##target", &target, 1, 5)) skills.SetTarget(goal, target, found ? &skill : nullptr);

    if (!found) {
        ImGui::TableNextColumn();
        Disabled(inWorld ? "the game has no such skill" : "not in the world");
        ImGui::TableNextColumn();
        Disabled("-");
        ImGui::TableNextColumn();
        Disabled("-");
    } else {
        const Figure figure = skills.ExperienceForLevel(goal.target);
        const Pace pace = skills.PacePerHour(goal.skill, skill.experience, now);
        const Progress progress = ProgressOf(goal, skill, figure);
        ImGui::TableNextColumn();
        ImGui::ProgressBar(progress.fraction, ImVec2(-FLT_MIN, 0), progress.text.c_str());
        ImGui::TableNextColumn();
        if (pace.measuring)
            Disabled("measuring");
        else
            ImGui::TextUnformatted(sessionstats::GroupedNumber(ashen::record::SaturatingWhole(pace.perHour)).c_str());
        ImGui::TableNextColumn();
        const int64_t x = skill.experience;
        if (pace.measuring) {
            Disabled(skill.level < goal.target ? "measuring" : "-");
        } else if (skill.level >= goal.target) {
            Disabled("-");
        } else if (pace.perHour < 1) {
            Disabled("no gain lately");
        } else {
            // Time left is remaining experience over pace: 9000 left at 3000 per hour shows 3 h,
            // with "~" when the figure is estimated.
            if (figure.Known() && x < figure.experience) {
                const std::string left = std::string(figure.estimated ? "~" : "") +
                                         sessionstats::HoursText(static_cast<double>(figure.experience - x) / pace.perHour);
                ImGui::TextUnformatted(left.c_str());
            } else {
                Disabled("unknown");
            }
            const int64_t n = skill.nextLevelExperience;
            // The tooltip for the next level is offered only when that level comes before the
            // target.
            if (x < n && skill.level + 1 < goal.target && ImGui::IsItemHovered()) {
                const std::string hours = sessionstats::HoursText(static_cast<double>(n - x) / pace.perHour);
                ImGui::SetTooltip("level %d in %s", skill.level + 1, hours.c_str());
            }
        }
    }
    ImGui::TableNextColumn();
    return ImGui::SmallButton("x");
}

void Skills::DrawPage(uint64_t now) {
    ashen::overlay::SectionHeading("Skills");
    ashen::overlay::DescriptionLine(
        "Target levels and progress for the skills you choose: train them, and this tells you how it is going and "
        "when it is done.");
    const bool inWorld = game::InWorld();
    // Taken before rows can be erased, so the explanation still shows on the frame the last goal
    // is removed.
    const bool hadGoals = !m_goals.empty();
    if (!hadGoals) {
        Disabled("no goals yet - add one below");
    } else {
        constexpr ImGuiTableFlags flags =
            ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingFixedFit;
        if (ImGui::BeginTable("goals", 7, flags)) {
            ImGui::TableSetupColumn("Skill");
            ImGui::TableSetupColumn("Level");
            ImGui::TableSetupColumn("Target", ImGuiTableColumnFlags_WidthFixed,
                                    ashen::overlay::NumberFieldWidth(3, true));
            ImGui::TableSetupColumn("Progress", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("Exp / hour");
            ImGui::TableSetupColumn("Time left");
            ImGui::TableSetupColumn("##remove");
            ImGui::TableHeadersRow();
            for (size_t i = 0; i < m_goals.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                const bool remove = DrawGoalRow(*this, m_goals[i], inWorld, now);
                ImGui::PopID();
                // After an erase the loop stops, as later indices have shifted; the remaining rows
                // are drawn on the next frame.
                if (remove) {
                    m_goals.erase(m_goals.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            ImGui::EndTable();
        }
        // Advice is shown once per skill, even when several goals share it.
        std::vector<int32_t> advised;
        for (const Goal& goal : m_goals) {
            if (std::find(advised.begin(), advised.end(), goal.skill) != advised.end()) continue;
            advised.push_back(goal.skill);
            const Advice& advice = AdviceFor(goal, inWorld);
            if (advice.heading.empty()) continue;
            ashen::overlay::DescriptionLine(advice.heading.c_str());
            if (!advice.details.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", advice.details.c_str());
        }
    }
    if (hadGoals)
        ashen::overlay::DescriptionLine(
        "Exp / hour is what the skill gained over the last hour of this session (less while the session is "
        "younger). \"~\" marks a time that rests on an estimate: the game only tells how much experience the next "
        "level of a skill takes, so the cost of levels nobody has been at yet is extended from the ones seen so far.");
    ImGui::Spacing();
    if (inWorld)
        AddRow(*this);
    else
        Disabled("Not in the world: the skill list comes from the game. Log in to add a goal.");
    ashen::overlay::SectionHeading("When a goal is reached");
    ImGui::Checkbox("Print a line in my chat window", &m_chatLine);
    ImGui::Checkbox("Show a notice on the screen", &m_notify);
}

}  // namespace skillgoals
