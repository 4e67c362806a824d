// The built-in monster tables: the lookup by name, the runs of drops and
// ingredients, and the order the readers rely on, checked over the carried
// tables and refused in generated ones with one fault each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/monster_tables.h"
#include "tests/support/monster_tables.h"

namespace ashen::lore {
namespace {

using test::MadeUpMonsterTables;
using test::MonsterTableProblems;

// Each problem ends with a newline. An empty list joins to "", and a failing check prints all its
// problems at once.
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& t : texts) joined += t + "\n";
    return joined;
}

TEST(MonsterTables, TheCarriedTablesKeepTheirOrder) {
    EXPECT_EQ(Joined(MonsterTableProblems(g_bestiary, g_drops, g_recipes, g_ingredients)), "");
    // Each carried row must be found by its own name, and the lookup must return that row's
    // address, not a copy.
    for (const BuiltInRow& row : g_bestiary) EXPECT_EQ(BuiltIn(row.name), &row) << row.name;
}

// MadeUpMonsterTables always builds the same tables, so its counts and longest drop run are fixed
// and can be checked by number.
TEST(MonsterTables, TheGeneratedTablesHaveTheCountsAndKeepTheOrder) {
    const MadeUpMonsterTables tables;
    EXPECT_EQ(tables.Bestiary().size(), 547u);
    EXPECT_EQ(tables.Drops().size(), 23218u);
    EXPECT_EQ(tables.Recipes().size(), 1225u);
    EXPECT_EQ(tables.Ingredients().size(), 1516u);
    EXPECT_EQ(Joined(MonsterTableProblems(tables.Bestiary(), tables.Drops(), tables.Recipes(), tables.Ingredients())),
              "");
    size_t withoutDrops = 0;
    int32_t most = 0;
    for (const BuiltInRow& row : tables.Bestiary()) {
        // Counts monsters with no drops. The bool adds 1 only for a drop count of zero.
        withoutDrops += row.dropCount == 0;
        most = std::max(most, row.dropCount);
    }
    EXPECT_EQ(withoutDrops, 15u);
    EXPECT_EQ(most, 141);
    EXPECT_EQ(tables.Longest().dropCount, 141);
    bool plainOrder = true;
    for (size_t i = 1; i < tables.Bestiary().size(); ++i)
        plainOrder = plainOrder && std::string(tables.Bestiary()[i - 1].name) < tables.Bestiary()[i].name;
    // The bestiary is ordered by lower-cased name, so a plain byte comparison has to break
    // somewhere. This shows the generated table really exercises the case-blind order.
    EXPECT_FALSE(plainOrder) << "only the lower-cased names are in order";
}

TEST(MonsterTables, TheCheckRefusesATableWithOneFault) {
    struct Case {
        const char* fault;
        // Each spoil makes one change to a fresh table. The check's output must then contain the
        // given text, which is matched as a substring.
        void (*spoil)(MadeUpMonsterTables&);
        const char* said;
    };
    const Case cases[] = {
        {"two monsters swapped",
         [](MadeUpMonsterTables& t) { std::swap(t.m_bestiary[10].name, t.m_bestiary[11].name); },
         "bestiary row 11 (\"Beast 005 drake\") is not after the row before it"},
        {"a name equal to the one before but for case",
         [](MadeUpMonsterTables& t) { t.m_bestiary[11].name = "BEAST 005 DRAKE"; }, "bestiary row 11"},
        {"a gap between two monsters' drops",
         [](MadeUpMonsterTables& t) {
             // Starting one drop later and counting one fewer leaves the row before the monster's
             // first drop covered by no monster.
             t.m_bestiary[20].firstDrop += 1;
             t.m_bestiary[20].dropCount -= 1;
         },
         "bestiary row 20 (\"Beast 010 drake\") has drops"},
        {"the drops run past the last monster's",
         [](MadeUpMonsterTables& t) { t.m_bestiary.back().dropCount -= 1; }, "the monsters' drops end at row 23217"},
        {"drops out of value order",
         [](MadeUpMonsterTables& t) {
             const BuiltInRow& row = t.Longest();
             // Swaps the first two drops of the longest run, which holds 141 rows, so the swap
             // stays inside one monster's drops.
             std::swap(t.m_drops[static_cast<size_t>(row.firstDrop)], t.m_drops[static_cast<size_t>(row.firstDrop) + 1]);
         },
         "is not after the drop before it"},
        {"equal values in case-blind order",
         [](MadeUpMonsterTables& t) {
             const size_t at = static_cast<size_t>(t.Longest().firstDrop);
             // Both rows get the same value fields, so the check has to order them by name. It
             // reports the second row as out of order.
             t.m_drops[at] = {"Totem of the Werewolf", 1, 0, 9999999};
             t.m_drops[at + 1] = {"Totem of Thunderstrike", 1, 0, 9999999};
         },
         "(\"Totem of Thunderstrike\") is not after the drop before it"},
        {"a thing twice in one monster's drops",
         [](MadeUpMonsterTables& t) {
             const size_t at = static_cast<size_t>(t.Longest().firstDrop);
             // A monster's drops may not name the same thing twice, even in adjacent rows.
             t.m_drops[at + 1].name = t.m_drops[at].name;
         },
         "names a thing of its monster twice"},
        {"no closing ingredient row", [](MadeUpMonsterTables& t) { t.m_ingredients.pop_back(); },
         "the last ingredient row is not the closing row"},
        {"a recipe taking the closing row", [](MadeUpMonsterTables& t) { t.m_recipes.back().ingredientCount += 1; },
         "the recipes' ingredients end at row 1516"},
        {"a farming recipe after the blocks",
         [](MadeUpMonsterTables& t) { t.m_recipes.back().skill = "Planting"; }, "is out of its skill's block"},
        {"blocks out of order", [](MadeUpMonsterTables& t) { t.m_recipes.back().skill = "Alchemy"; },
         "is out of its skill's block"},
        {"an unknown skill", [](MadeUpMonsterTables& t) { t.m_recipes[3].skill = "Juggling"; },
         "has an unknown skill"},
    };
    for (const Case& c : cases) {
        MadeUpMonsterTables tables;
        c.spoil(tables);
        const std::string said = Joined(
            MonsterTableProblems(tables.Bestiary(), tables.Drops(), tables.Recipes(), tables.Ingredients()));
        EXPECT_NE(said.find(c.said), std::string::npos) << c.fault << ":\n" << said;
    }
}

// Empty tables have nothing out of order. A recipe table, even one with a single recipe and no
// ingredients, needs the closing ingredient row; without it the check finds two problems.
TEST(MonsterTables, EmptyTablesAreInOrderButRecipesNeedTheClosingRow) {
    EXPECT_TRUE(MonsterTableProblems({}, {}, {}, {}).empty());
    const IngredientRow closing[] = {{"", 0}};
    EXPECT_TRUE(MonsterTableProblems({}, {}, {}, closing).empty());
    const RecipeRow recipes[] = {{"Foraging", "Leaf", 0, 1, 0, 0}};
    EXPECT_TRUE(MonsterTableProblems({}, {}, recipes, closing).empty());
    EXPECT_EQ(MonsterTableProblems({}, {}, recipes, {}).size(), 2u) << "no closing row, and nothing before it";
    const DropRow drops[] = {{"Stray", 1, 0, 1}};
    // A drop row with no monster at all is reported as drops ending at row 0 of 1.
    EXPECT_EQ(Joined(MonsterTableProblems({}, drops, {}, {})), "the monsters' drops end at row 0 of 1\n");
}

class BuiltInLookup : public ::testing::Test {
protected:
    MadeUpMonsterTables m_tables;
    // Declared after m_tables, so the tables are built before the scope installs them and are
    // destroyed only after it removes them.
    test::ScopedMonsterTables m_scope{m_tables};
};

TEST_F(BuiltInLookup, FindsEveryRowInAnyCase) {
    const std::span<const BuiltInRow> rows = g_bestiary;
    ASSERT_EQ(rows.size(), 547u);
    for (const BuiltInRow& row : rows) {
        const std::string name = row.name;
        std::string mixed = name;
        // Upper-cases every second character, so the name is in mixed case and not simply all
        // upper.
        for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(std::toupper(mixed[i]));
        EXPECT_EQ(BuiltIn(name), &row);
        EXPECT_EQ(BuiltIn(text::Lower(name)), &row);
        EXPECT_EQ(BuiltIn(mixed), &row) << mixed;
    }
    // The first and last generated rows can be found in mixed case too. This is where the search
    // in a sorted table is most likely to fail.
    EXPECT_EQ(BuiltIn("beast 000 DRAKE"), &rows.front());
    EXPECT_EQ(BuiltIn("BEAST 273 drake"), &rows.back());
}

TEST(BuiltInLookupBytes, NamesAreComparedAsUnsignedBytes) {
    // In the order of their lower-cased bytes taken as unsigned values:
    // bytes from 0x80 up come after every letter.
    const char* const names[] = {"Ant", "Bat", "Zebra", "Zebra\x7f", "Zebra\x80", "\xc3\x89lan", "\xe9tre", "\xff"};
    std::vector<BuiltInRow> rows;
    for (const char* name : names) rows.push_back(test::BestiaryRow(name));
    // Installs these eight rows as the bestiary with no drops for this test. They are already in
    // unsigned lower-cased byte order.
    const test::ScopedMonsterTables scope(rows, {});
    for (const BuiltInRow& row : g_bestiary) EXPECT_EQ(BuiltIn(row.name), &row) << row.name;
    // Only ASCII letters are lower-cased. A name that differs from a stored one only in a byte
    // from 0x80 up is not found.
    EXPECT_EQ(BuiltIn("\xc3\xa9lan"), nullptr) << "a byte from 0x80 up is not lower-cased";
    // The ASCII letters are lowered, but the trailing 0x80 byte must match exactly, and it does in
    // row 4.
    EXPECT_EQ(BuiltIn("ZEBRA\x80"), &g_bestiary[4]);
}

TEST_F(BuiltInLookup, NothingIsTrimmedOrGuessed) {
    const char* const none[] = {"", "Beast 136 Wyrm ", " Beast 136 Wyrm", "Beast 136", "Beast 136 Wyr", "Beast",
                                "Beast 136 Wyrms", "zzz", "A"};
    for (const char* name : none) EXPECT_EQ(BuiltIn(name), nullptr) << '"' << name << '"';
    // 16 bytes: the name, a zero byte and "x". The lookup must use the view's length and not stop
    // at the zero byte.
    EXPECT_EQ(BuiltIn(std::string_view("Beast 136 Wyrm\0x", 16)), nullptr) << "the length counts, not a zero byte";
}

TEST_F(BuiltInLookup, DropsAndIngredientsAreTheRowsRuns) {
    const BuiltInRow& longest = m_tables.Longest();
    // The result is a view into g_drops, starting at the row's firstDrop, with one element for
    // each drop.
    const std::span<const DropRow> drops = DropsOf(longest);
    EXPECT_EQ(drops.size(), 141u);
    EXPECT_EQ(drops.data(), &g_drops[static_cast<size_t>(longest.firstDrop)]);
    BuiltInRow broken = longest;
    // A run that would pass the end of g_drops is cut to the three rows that exist, not read past
    // the table.
    broken.firstDrop = static_cast<int32_t>(g_drops.size()) - 3;
    EXPECT_EQ(DropsOf(broken).size(), 3u) << "cut at the table's end";
    // A negative start gives an empty run.
    broken.firstDrop = -1;
    EXPECT_TRUE(DropsOf(broken).empty());
    // Recipe 0 has no ingredients; recipe 1's run has exactly the number of rows its own count
    // says.
    EXPECT_TRUE(IngredientsOf(g_recipes[0]).empty()) << "a Foraging recipe";
    EXPECT_EQ(IngredientsOf(g_recipes[1]).size(), static_cast<size_t>(g_recipes[1].ingredientCount));
}

TEST(DamageKinds, NamesAndTheMarkOfAnUnknownKind) {
    // Kinds 0 through 11 have names. The numbers just outside that range, 12 and -1, give "?".
    EXPECT_STREQ(DamageKindName(0), "Normal");
    EXPECT_STREQ(DamageKindName(5), "Magic Missile");
    EXPECT_STREQ(DamageKindName(11), "Disease");
    EXPECT_STREQ(DamageKindName(12), "?");
    EXPECT_STREQ(DamageKindName(-1), "?");
}

}  // namespace
}  // namespace ashen::lore
