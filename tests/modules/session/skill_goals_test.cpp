// Skill goals: the stored rows and their older forms, the level table's
// estimates, the pace, arming and reaching over the fake client's skills,
// the advice from a recipe table, and adding and removing goals on the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "data/monster_tables.h"
#include "modules/session/notices.h"
#include "modules/session/session_stats_goals.h"
#include "tests/modules/session/session_fixture.h"
#include "tests/support/headless_frame.h"

namespace {

namespace record = ashen::record;
using BuiltinIngredient = ashen::lore::IngredientRow;
using BuiltinRecipe = ashen::lore::RecipeRow;
using session_test::Has;
using skillgoals::Goal;
using skillgoals::LevelExperience;
using skillgoals::Skills;

// Skill indexes as the fake client's SetSkill and the goal rows use them.
constexpr int kMining = 0;
constexpr int kFishing = 1;
constexpr int kAlchemy = 2;

// A stored row goes through the field function once in read mode and once in write mode. The
// result shows what the bounds and defaults made of each cell, and because one function does both,
// reading and writing keep one field order.
template <class Row, class FieldFunction>
std::string ReadAndWrite(const std::string& stored, FieldFunction fields) {
    record::Fields reader(record::kRead, record::Split(stored));
    // The row starts value-initialised, so cells that are missing or unreadable end up as the
    // defaults seen in the expected rows.
    Row row{};
    fields(reader, row);
    record::Fields writer(record::kWrite);
    fields(writer, row);
    return record::Join(writer.m_cells);
}

// The cells are skill, target, stop_run, reached, from_experience and name. The target is held to
// 1..100: 0 becomes 1, 250 becomes 100 and 40 stays. The flags become 0 or 1, so 5 becomes 1 and
// -2 becomes 0. The skill may be negative, from_experience keeps the full 64-bit range, a missing
// name is written empty, and an escaped separator in the name survives.
TEST(SkillGoalRows, EachCellWithinItsBounds) {
    const std::pair<const char*, const char*> goals[] = {
        {"7|0|5|-2|10|X", "7|1|1|0|10|X"},
        {"12|40|0|0|1500000|Mining", "12|40|0|0|1500000|Mining"},
        {"-4|250|1|1|-5", "-4|100|1|1|-5|"},
        {"", "0|1|0|0|0|"},
        {"x|y|z", "0|1|0|0|0|"},
        {"3|20|0|0|9223372036854775807|A\\|B", "3|20|0|0|9223372036854775807|A\\|B"},
    };
    for (const auto& [stored, written] : goals) EXPECT_EQ(ReadAndWrite<Goal>(stored, skillgoals::GoalFields), written) << stored;
    // Level table rows keep the level in 1..100 and the experience at 1 or more: 150 becomes 100,
    // and 0 or -3 become 1.
    const std::pair<const char*, const char*> table[] = {
        {"41|2500000", "41|2500000"}, {"0|0", "1|1"}, {"150|-3", "100|1"}, {"", "1|1"}};
    for (const auto& [stored, written] : table)
        EXPECT_EQ(ReadAndWrite<LevelExperience>(stored, skillgoals::LevelExperienceFields), written) << stored;
    // In list-names mode the same field function only collects the field names, in the order the
    // cells are stored.
    record::Fields names(record::kListNames);
    Goal goal;
    skillgoals::GoalFields(names, goal);
    EXPECT_EQ(names.m_names, (std::vector<std::string>{"skill", "target", "stop_run", "reached", "from_experience", "name"}));
}

// Unlisted levels are extended geometrically from the rows, which need not be sorted. Level 15 is
// 1000 × (4000/1000)^(5/10) = 2000, and level 25 is 4000 × 4^(5/10) = 8000. Level 5, below the
// lowest row, gives -1 marked estimated. Levels 0 and below give an exact 0.
TEST(SkillGoalTable, ExactEstimatedOrNoFigure) {
    Skills skills;
    skills.m_table = {{20, 4000}, {10, 1000}};
    struct Case {
        int level;
        int64_t experience;
        bool estimated;
    };
    const Case cases[] = {{15, 2000, true}, {20, 4000, false}, {25, 8000, true}, {10, 1000, false},
                          {5, -1, true},    {0, 0, false},     {-3, 0, false}};
    for (const Case& c : cases) {
        const skillgoals::Figure figure = skills.ExperienceForLevel(c.level);
        EXPECT_EQ(figure.experience, c.experience) << "level " << c.level;
        EXPECT_EQ(figure.estimated, c.estimated) << "level " << c.level;
    }
    // Of two rows of one level the later counts.
    skills.m_table.push_back({20, 16000});
    EXPECT_EQ(skills.ExperienceForLevel(15).experience, 4000);
    // One row: nothing to extend from.
    skills.m_table = {{10, 1000}};
    EXPECT_FALSE(skills.ExperienceForLevel(12).Known());
    EXPECT_EQ(skills.ExperienceForLevel(10).experience, 1000);
    // Beyond 9e18: no figure.
    skills.m_table = {{1, 1}, {2, 1000000}};
    EXPECT_FALSE(skills.ExperienceForLevel(100).Known());
}

// The pace is measured from the oldest sample to the current experience. It stays "measuring"
// while there are no samples, while the oldest sample is under 120000 ms old, or while the current
// value is below that sample. At 220000 the pace is (1200 - 1000) over 120000 ms, which is 6000 an
// hour.
TEST(SkillGoalPace, TheLastHourOnceTwoMinutesAreMeasured) {
    Skills skills;
    EXPECT_TRUE(skills.PacePerHour(kMining, 100, 500000).measuring) << "no samples";
    skills.m_samples[kMining] = {{100000, 1000}, {130000, 1100}};
    EXPECT_TRUE(skills.PacePerHour(kMining, 1200, 219999).measuring) << "the oldest sample is under 120 s old";
    EXPECT_TRUE(skills.PacePerHour(kMining, 999, 400000).measuring) << "below the oldest sample";
    const skillgoals::Pace pace = skills.PacePerHour(kMining, 1200, 220000);
    EXPECT_FALSE(pace.measuring);
    EXPECT_DOUBLE_EQ(pace.perHour, 200 * 3600000.0 / 120000);
    EXPECT_TRUE(skills.PacePerHour(kFishing, 1200, 220000).measuring) << "another skill";
}

// RecipeNames drops repeated recipes but keeps the given order. It names three and counts the
// rest, so a, b, a, c, d gives four distinct recipes and "and 1 more".
TEST(SkillGoalTexts, RecipeNamesAndStoredNames) {
    const BuiltinRecipe a{"Sewing", "A", 1, 0, 0, 0}, b{"Sewing", "B", 1, 0, 0, 0}, c{"Sewing", "C", 1, 0, 0, 0},
        d{"Sewing", "D", 1, 0, 0, 0}, e{"Sewing", "E", 1, 0, 0, 0};
    EXPECT_EQ(skillgoals::RecipeNames({&a, &a, &b}), "A, B");
    EXPECT_EQ(skillgoals::RecipeNames({&a, &b, &c}), "A, B, C");
    EXPECT_EQ(skillgoals::RecipeNames({&a, &b, &a, &c, &d}), "A, B, C and 1 more");
    EXPECT_EQ(skillgoals::RecipeNames({&e, &d, &c, &b, &a}), "E, D, C and 2 more");
    EXPECT_EQ(skillgoals::RecipeNames({}), "");
    // StoredName turns the row separators "|" and ";" into spaces. ReducedName keeps only the
    // letters and digits, lower-cased.
    EXPECT_EQ(skillgoals::StoredName("A|B;C"), "A B C");
    EXPECT_EQ(skillgoals::ReducedName("Iron-Forging 2"), "ironforging2");
    EXPECT_EQ(skillgoals::ReachedText("Mining", 40, 40), "Skill goal reached: Mining is level 40 (target 40)");
}

class SkillGoals : public session_test::SessionModules {
protected:
    void SetUp() override {
        SessionModules::SetUp();
        // Skill experience for levels 1.. as the client's table gives it.
        std::vector<int32_t> table;
        // In the fake client's skill table, level L needs L × 1000 experience.
        for (int level = 0; level <= 103; ++level) table.push_back(level * 1000);
        m_game.SetSkillTable(table);
        m_game.SetSkill(kMining, "Mining", 12, 11500);
        m_game.SetSkill(kFishing, "Fishing", 3, 2100);
        m_game.SetSkill(kAlchemy, "Alchemy", 0, 0);
    }
    // The ini section is written before the modules start so that their load reads it. inWorld
    // false leaves the player outside the world.
    void Start(const std::string& section = "", bool inWorld = true) {
        if (!section.empty()) ashen::platform::WriteWhole("Tarnwick.ini", section, false);
        if (inWorld) Enter(Wren());
        StartModules();
    }
    std::string Saved() {
        Save();
        return Read("Tarnwick.ini");
    }
    std::vector<std::string> m_noticesBefore;
};

TEST_F(SkillGoals, TheOlderOneStringFormsMoveToRowKeys) {
    // The old one-string goals are split on ";", and the empty and "x" rows are dropped. In the
    // old table, 5:120 replaces 5:100, while 0:9, 4:-1 and "z" are dropped. The rows left come
    // back sorted by level. One of the two goals carries reached = 1, which the status counts.
    Start("[Session]\r\ngoals = 3|20|0|0|100|Mining;;x;4|30|0|1|0|Fishing\r\ntable = 5:100;3:50;5:120;0:9;4:-1;z\r\n",
          false);
    const std::string ini = Saved();
    for (const char* line : {"goals.rows = 2", "goals0 = 3|20|0|0|100|Mining", "goals1 = 4|30|0|1|0|Fishing",
                             "table.rows = 2", "table0 = 3|50", "table1 = 5|120"})
        EXPECT_TRUE(Has(ini, line)) << line << " in " << ini;
    EXPECT_FALSE(Has(ini, "goals = ")) << ini;
    EXPECT_FALSE(Has(ini, "table = ")) << ini;
    EXPECT_EQ(StatusOf("Session"), "2 goals, 1 reached (not in the world)");
}

TEST_F(SkillGoals, TheOlderFormsTargetsAreHeldToTheirBoundsAsTheRowsAre) {
    // What the next start reads back from the rows must be what was loaded.
    Start("[Session]\r\ngoals = 3|0|0|0|100|Mining;4|500|2|0|0|Fishing;5|-7|0|0|0|Alchemy\r\n", false);
    const std::string ini = Saved();
    for (const char* line : {"goals0 = 3|1|0|0|100|Mining", "goals1 = 4|100|1|0|0|Fishing", "goals2 = 5|1|0|0|0|Alchemy"})
        EXPECT_TRUE(Has(ini, line)) << line << " in " << ini;
}

TEST_F(SkillGoals, TheFormerNameSectionIsRead) {
    // The goals under the old section name load, and the save writes them under [Session] after
    // its chat_line key.
    Start("[Skill Goals]\r\ngoals.rows = 1\r\ngoals0 = 4|30|0|1|0|Fishing\r\n");
    EXPECT_TRUE(Has(Saved(), "[Session]\r\nchat_line = 1\r\ngoals.rows = 1\r\ngoals0 = 4|30|0|1|0|Fishing")) << Read("Tarnwick.ini");
}

TEST_F(SkillGoals, ArmedBelowTheTargetAndAnnouncedOnceWhenItIsReached) {
    Start();
    Skills skills;
    // Mining is below its target of 13, so it gets armed. Fishing is already at 3 and is marked
    // reached without a notice. Alchemy at level 0 keeps its stored reached. Skill 77 does not
    // exist and stays unreached.
    skills.m_goals = {{kMining, 13, false, false, 11500, "Mining"},   // below: armed, then reached
                      {kFishing, 3, false, false, 2100, "Fishing"},  // already there: reached quietly
                      {kAlchemy, 5, false, true, 0, "Alchemy"},      // level 0: left alone
                      {77, 5, false, false, 0, "Gone"}};             // no such skill
    skills.Steps(1000);
    EXPECT_TRUE(skills.m_goals[0].armed);
    EXPECT_FALSE(skills.m_goals[0].reached);
    EXPECT_FALSE(skills.m_goals[1].armed);
    EXPECT_TRUE(skills.m_goals[1].reached);
    EXPECT_TRUE(skills.m_goals[2].reached);
    EXPECT_FALSE(skills.m_goals[3].reached);
    EXPECT_EQ(skills.m_status, "4 goals, 2 reached");
    EXPECT_TRUE(ashen::notices::g_recent.empty());
    EXPECT_TRUE(m_game.chatPrinted.empty());

    m_game.SetSkill(kMining, "Mining", 13, 13100);
    // Only 500 ms after the last check, so Mining's new level is not looked at yet. At 2000 it is,
    // and the goal is reached with one notice and one chat line.
    skills.Steps(1500);
    EXPECT_FALSE(skills.m_goals[0].reached) << "checked at most once a second";
    skills.Steps(2000);
    EXPECT_TRUE(skills.m_goals[0].reached);
    const std::string text = "Skill goal reached: Mining is level 13 (target 13)";
    EXPECT_EQ(ashen::notices::g_recent, std::vector<std::string>{text});
    EXPECT_EQ(m_game.ChatTexts(), std::vector<std::string>{"[Tarnwick] " + text});
    skills.Steps(3000);
    EXPECT_EQ(ashen::notices::g_recent.size(), 1u) << "once";

    // Down and up again: announced again; only the chat line when notify is off.
    m_game.SetSkill(kMining, "Mining", 12, 12900);
    skills.Steps(4000);
    skills.m_notify = false;
    m_game.SetSkill(kMining, "Mining", 13, 13000);
    skills.Steps(5000);
    EXPECT_EQ(ashen::notices::g_recent.size(), 1u);
    EXPECT_EQ(m_game.chatPrinted.size(), 2u);
    // Both off: still marked reached.
    skills.m_chatLine = false;
    m_game.SetSkill(kMining, "Mining", 12, 12900);
    skills.Steps(6000);
    m_game.SetSkill(kMining, "Mining", 14, 14000);
    skills.Steps(7000);
    EXPECT_TRUE(skills.m_goals[0].reached);
    EXPECT_EQ(m_game.chatPrinted.size(), 2u);

    // Another character: nothing armed, the samples gone; a load disarms too.
    skills.m_goals[0].armed = true;
    Enter({.name = "Moss", .server = "Dawnmere", .id = 1002});
    skills.Steps(8000);
    EXPECT_FALSE(skills.m_goals[0].armed);
    EXPECT_EQ(skills.m_character, "Moss");
    skills.m_goals[0].armed = true;
    skills.OnLoad();
    EXPECT_FALSE(skills.m_goals[0].armed);

    // Outside the world nothing is checked.
    m_game.LeaveWorld();
    skills.Steps(9000);
    // Outside the world the status counts the stored reached flags (Mining, Fishing and Alchemy
    // make 3) and adds "(not in the world)".
    EXPECT_EQ(skills.m_status, "4 goals, 3 reached (not in the world)");
    skills.m_goals.clear();
    skills.UpdateStatus();
    EXPECT_EQ(skills.m_status, "no goals");
}

TEST_F(SkillGoals, TheTableIsLearnedAndSkillsAreSampledEveryThirtySeconds) {
    Start();
    Skills skills;
    // The table is learned from each skill's next level: Mining at 12 gives level 13 = 13000,
    // Fishing at 3 gives level 4 = 4000, and Alchemy at 0 gives level 1. That makes three rows.
    // Alchemy has no experience, so it gets no sample.
    skills.Steps(1000);
    // Mining at 12 gives level 13's experience; Fishing at 3 level 4's;
    // Alchemy (level 0, no experience) level 1's, and no sample.
    EXPECT_EQ(skills.ExperienceForLevel(13).experience, 13000);
    EXPECT_EQ(skills.ExperienceForLevel(4).experience, 4000);
    EXPECT_EQ(skills.m_table.size(), 3u);
    EXPECT_EQ(skills.m_samples.count(kAlchemy), 0u);
    ASSERT_EQ(skills.m_samples[kMining].size(), 1u);

    m_game.SetSkill(kMining, "Mining", 12, 12100);
    // 29 s after the first sample, only the goals are checked. At 31000, 30 s have passed and a
    // second sample is taken.
    skills.Steps(30000);
    EXPECT_EQ(skills.m_samples[kMining].size(), 1u) << "the goals are checked, no sample taken";
    skills.Steps(31000);
    EXPECT_EQ(skills.m_samples[kMining].size(), 2u);
    // 600 in 30 s: measuring until two minutes lie behind the oldest sample.
    EXPECT_TRUE(skills.PacePerHour(kMining, 12100, 31000).measuring);
    // At 121000 the oldest sample is 120 s old: (12100 - 11500) over 120000 ms is 18000 an hour.
    EXPECT_DOUBLE_EQ(skills.PacePerHour(kMining, 12100, 121000).perHour, 600 * 3600000.0 / 120000);
    // Experience that falls starts the samples afresh.
    m_game.SetSkill(kMining, "Mining", 12, 100);
    skills.Steps(61000);
    EXPECT_EQ(skills.m_samples[kMining].size(), 1u);
    // Only an hour is kept behind the second-oldest sample.
    for (uint64_t at = 91000; at <= 3700000; at += 30000) skills.Steps(at);
    EXPECT_LE(skills.m_samples[kMining].size(), 122u);
    EXPECT_GE(3700000 - skills.m_samples[kMining][1].at, 0u);
    EXPECT_LT(3700000 - skills.m_samples[kMining][1].at, 3600000u);
}

TEST_F(SkillGoals, ProgressTowardsTheTargetAndNewTargets) {
    Start();
    Skills skills;
    skills.m_table = {{12, 11000}, {13, 13000}, {14, 15000}};
    ashen::game::Skill mining;
    ASSERT_TRUE(ashen::game::SkillByIndex(kMining, mining));
    ASSERT_EQ(mining.experience, 11500);
    struct Case {
        int target;
        int64_t from;
        float fraction;
        const char* text;
    };
    // The fraction is (current - from) / (figure - from): (11500 - 11000) / (15000 - 11000) =
    // 0.125. Starting at INT64_MIN gives nearly 1 without overflow, and from -1 gives 11501 /
    // 15001 = 0.7667. A start above the target's figure gives 0 and the distance to the next
    // level, 13000 - 11500. A target whose figure is already passed, or level 3 with no figure at
    // all, reads "reached".
    const Case cases[] = {
        {14, 11000, 0.125f, "3,500 to go"},        // exact
        {16, 11000, 0.0563f, "~8,470 to go"},     // 15000 x (15000 / 13000)^2, estimated
        {14, 16000, 0.0f, "1,500 to level 13"},   // started beyond the target's figure
        {12, 11000, 1.0f, "reached"},
        {3, 0, 1.0f, "reached"},
        {14, INT64_MIN, 1.0f, "3,500 to go"},       // the lowest start a row keeps
        {14, INT64_MIN + 20000, 1.0f, "3,500 to go"},
        {14, -1, 0.7667f, "3,500 to go"},
    };
    for (const Case& c : cases) {
        const Goal goal{kMining, c.target, false, false, c.from, "Mining"};
        const skillgoals::Progress progress = skillgoals::ProgressOf(goal, mining, skills.ExperienceForLevel(c.target));
        EXPECT_NEAR(progress.fraction, c.fraction, 0.001f) << c.target;
        EXPECT_EQ(progress.text, c.text) << c.target;
    }
    // With a single row, level 20 has no figure, so the text tells the distance to the next level
    // instead.
    skills.m_table = {{12, 11000}};
    const Goal far{kMining, 20, false, false, 0, "Mining"};
    EXPECT_EQ(skillgoals::ProgressOf(far, mining, skills.ExperienceForLevel(20)).text, "1,500 to level 13")
        << "no figure: the next level tells";

    // SetTarget holds the target to 1..100. At 1 the skill's level 12 meets it, so the goal is
    // reached and unarmed; at 100 it is armed. from_experience is lowered to the skill's current
    // 11500. With no skill given, the goal is neither reached nor armed.
    Goal goal{kMining, 14, false, true, 12000, "Mining"};
    skills.SetTarget(goal, 0, &mining);
    EXPECT_EQ(goal.target, 1);
    EXPECT_TRUE(goal.reached);
    EXPECT_FALSE(goal.armed);
    skills.SetTarget(goal, 250, &mining);
    EXPECT_EQ(goal.target, 100);
    EXPECT_FALSE(goal.reached);
    EXPECT_TRUE(goal.armed);
    EXPECT_EQ(goal.from_experience, 11500) << "never above where the skill stands";
    skills.SetTarget(goal, 20, nullptr);
    EXPECT_FALSE(goal.reached);
    EXPECT_FALSE(goal.armed);
}

// A recipe table as the DU Vozuvuda's is laid out: Mining's recipes at 10,
// 10, 20 and 25, Fishing's without levels, and Alchemy's under a name spelled
// otherwise.
struct GeneratedRecipes {
    std::vector<BuiltinIngredient> ingredients = {{"Iron Ore", 2}, {"Coal", 1}, {"Copper Ore", 3}, {"Water", 1}};
    // The last two numbers of a recipe pick a run of ingredient rows, first index then count, as
    // the details show. 0 and 2 give Iron Ore and Coal, 2 and 1 give Copper Ore, and a count of 0
    // gives "no materials listed".
    std::vector<BuiltinRecipe> recipes = {
        {"Mining", "Iron Bar", 10, 5, 0, 2},   {"Fishing", "Bait", 0, 1, 0, 0},  {"Mining", "Copper Bar", 10, 5, 2, 1},
        {"Mining", "Steel Bar", 20, 9, 0, 2},  {"Fishing", "Net", 0, 1, 0, 0},   {"Mining", "Gold Bar", 25, 20, 0, 0},
        {"ALCHEMY!", "Tonic", 2, 3, 3, 1},
    };
};

TEST_F(SkillGoals, AdviceFromTheRecipesAroundTheSkillsLevel) {
    Start();
    const GeneratedRecipes table;
    Skills skills;
    const auto advice = [&](int skill, bool inWorld) {
        return skills.AdviceFor({skill, 30, false, false, 0, "Stored name"}, inWorld, table.recipes, table.ingredients);
    };
    m_game.SetSkill(kMining, "Mining", 20, 20000);
    // At level 20 the heading names the recipes of level 20 as makeable now and those of the next
    // level up, 25. The details give each one's materials.
    skillgoals::Advice a = advice(kMining, true);
    EXPECT_EQ(a.level, 20);
    EXPECT_EQ(a.heading, "Mining - uses Strength; to make now: Steel Bar (level 20); at 25: Gold Bar");
    EXPECT_EQ(a.details, "Steel Bar (20): 2 Iron Ore, 1 Coal\nGold Bar (25): no materials listed");

    // The same level: the cached entry; another level: made again.
    skills.m_advice[kMining].heading = "cached";
    EXPECT_EQ(advice(kMining, true).heading, "cached");
    m_game.SetSkill(kMining, "Mining", 9, 9000);
    a = advice(kMining, true);
    EXPECT_EQ(a.heading, "Mining - uses Strength; at 10: Iron Bar, Copper Bar");
    EXPECT_EQ(a.details, "Iron Bar (10): 2 Iron Ore, 1 Coal\nCopper Bar (10): 3 Copper Ore");

    // Recipes without a level are only counted. The stored skill "ALCHEMY!" matches Alchemy by
    // reduced name, and Alchemy's heading has no attribute part.
    a = advice(kFishing, true);
    EXPECT_EQ(a.heading, "Fishing - uses Dexterity; the DU Vozuvuda lists 2 recipes for it, none with a level");
    EXPECT_EQ(a.details, "");
    m_game.SetSkill(kAlchemy, "Alchemy", 1, 10);
    EXPECT_EQ(advice(kAlchemy, true).heading, "Alchemy - at 2: Tonic") << "names compared by letters and digits";

    // Outside the world: the record's name and the attribute only.
    a = advice(kMining, false);
    EXPECT_EQ(a.level, -1);
    EXPECT_EQ(a.heading, "Mining - uses Strength");
    EXPECT_EQ(advice(kAlchemy, false).heading, "") << "nothing to say";
    EXPECT_EQ(advice(77, false).heading, "") << "no record, no attribute";
}

TEST_F(SkillGoals, AGoalIsAddedAndRemovedOnThePage) {
    using ashen::test::ItemId;
    using ashen::test::Press;
    using ashen::test::WindowId;
    Start();
    std::string page = DrawPage("This session");
    EXPECT_TRUE(Has(page, "no goals yet - add one below")) << page;
    EXPECT_FALSE(Has(page, "Exp / hour is what the skill gained")) << page;

    // Opening the chooser shows its list as the popup "##Combo_00", with each entry written as its
    // name and level.
    Press(ItemId(WindowId(), {"##skill"}));
    const unsigned list = WindowId("##Combo_00");
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(Has(ashen::test::FrameText(), "Alchemy  (0)")) << ashen::test::FrameText();
    // A list entry's id is built from the skill index and "##skill".
    Press(ItemId(list, {kMining, "##skill"}));
    page = DrawPage("This session");
    EXPECT_TRUE(Has(page, "Mining")) << page;
    // The new goal targets one level above the current one (12 + 1) and starts from the current
    // experience, 11500, as the saved row shows.
    Press(ItemId(WindowId(), {"Add this goal"}));
    page = DrawPage("This session");
    EXPECT_TRUE(Has(page, "| Mining | 12 |")) << page;
    EXPECT_TRUE(Has(page, "Mining - uses Strength")) << "the advice line: " << page;
    EXPECT_TRUE(Has(page, "Exp / hour is what the skill gained")) << page;
    EXPECT_TRUE(Has(page, "choose a skill")) << "the chooser is empty again: " << page;
    // Enough time passes for a once-a-second check to update the status.
    Play(1100);
    EXPECT_EQ(StatusOf("Session"), "1 goal, 0 reached");
    const std::string ini = Saved();
    EXPECT_TRUE(Has(ini, "goals0 = 0|13|0|0|11500|Mining")) << ini;

    // Three goals; "x" on the second leaves the first and the third.
    Press(ItemId(WindowId(), {"##skill"}));
    Press(ItemId(WindowId("##Combo_00"), {kFishing, "##skill"}));
    Press(ItemId(WindowId(), {"Add this goal"}));
    Press(ItemId(WindowId(), {"##skill"}));
    Press(ItemId(WindowId("##Combo_00"), {kAlchemy, "##skill"}));
    Press(ItemId(WindowId(), {"Add this goal"}));
    // Removing row 1 drops Fishing. The rows are renumbered and saved as goals0 and goals1.
    Press(ItemId(WindowId(), {"goals", 1, "x"}));
    EXPECT_TRUE(Has(Saved(), "goals.rows = 2\r\ngoals0 = 0|13|0|0|11500|Mining\r\ngoals1 = 2|1|0|0|0|Alchemy"))
        << Read("Tarnwick.ini");
    // After each removal the next row moves up to index 0, so pressing row 0's "x" twice empties
    // the list.
    Press(ItemId(WindowId(), {"goals", 0, "x"}));
    Press(ItemId(WindowId(), {"goals", 0, "x"}));
    page = DrawPage("This session");
    EXPECT_TRUE(Has(page, "no goals yet - add one below")) << page;
}

// Skill names from the game drawn as they stand in the chooser's list, its
// box and the goals: a name a label would cut at "##", one differing from it
// only after "##" (another choice), one with "###" and "%s".
TEST_F(SkillGoals, SkillNamesShowWholeAndArePickedApart) {
    using ashen::test::FrameText;
    using ashen::test::ItemId;
    using ashen::test::Press;
    using ashen::test::WindowId;
    // These names carry the "##", "###" and "%s" that labels and format strings treat specially.
    // Two of them differ only after "##".
    const std::tuple<int, std::string, int> skills[] = {
        {kMining, "Rat##2", 12}, {kFishing, "Rat##3", 3}, {kAlchemy, "Bat ###x %s", 0}};
    for (const auto& [index, name, level] : skills) m_game.SetSkill(index, name, level, level * 1000);
    Start();
    for (const auto& [index, name, level] : skills) {
        DrawPage("This session");
        Press(ItemId(WindowId(), {"##skill"}));
        for (const auto& [other, shown, at] : skills) {
            // Each list line is the whole name, two spaces, and the level in brackets.
            const std::string line = shown + "  (" + std::to_string(at) + ")\n";
            EXPECT_TRUE(Has(FrameText(), line)) << line << " in\n" << FrameText();
        }
        Press(ItemId(WindowId("##Combo_00"), {index, "##skill"}));
        // The chosen name must show whole in the chooser's box, which tells the two names that
        // differ only after "##" apart.
        EXPECT_TRUE(Has(DrawPage("This session"), "{ " + name + " }")) << name;
        Press(ItemId(WindowId(), {"Add this goal"}));
    }
    const std::string page = DrawPage("This session");
    for (const auto& [index, name, level] : skills)
        EXPECT_TRUE(Has(page, "| " + name + " | " + std::to_string(level) + " |")) << name << " in\n" << page;
}

TEST_F(SkillGoals, OutsideTheWorldTheGoalsAreListedFromWhatIsStored) {
    Start("[Session]\r\ngoals.rows = 1\r\ngoals0 = 0|13|0|0|11500|Mining\r\n");
    m_game.LeaveWorld();
    Play(1100);
    EXPECT_EQ(StatusOf("Session"), "1 goal, 0 reached (not in the world)");
    // Without the world, the goal rows show "-" for the level, and the page says goals can only be
    // added from the game's skill list.
    const std::string page = DrawPage("This session");
    for (const char* part : {"| Mining | - |", "not in the world", "Mining - uses Strength",
                             "Not in the world: the skill list comes from the game. Log in to add a goal."})
        EXPECT_TRUE(Has(page, part)) << part << " in " << page;
}

}  // namespace
