// Made-up built-in monster tables of the built-in tables' shapes and counts
// for tests and benchmarks, the check of the order the readers rely on, and
// a scope in which tables stand in for the built-in ones. Nothing in them is
// game content.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "data/monster_tables.h"
#include "tests/support/place_tables.h"

namespace ashen::test {

inline constexpr size_t kBestiaryRows = 547;
inline constexpr size_t kDropRows = 23218;
inline constexpr size_t kRecipeRows = 1225;
inline constexpr size_t kIngredientRows = 1516;

// The four tables, honouring every order rule and these counts: 547
// monsters "Beast <n>" with a word after the number in changing case (so
// that a case-sensitive order is not the table's), 15 of them without a kind,
// 10 without "hits with", 15 without drops, two of level 0 and three of
// health 0, at most 141 drops each ("Thing <n>" with "Gold" among them);
// 1225 recipes of the fourteen skills in their blocks ("Product <n>") whose
// 1515 ingredients are things that drop, and the closing empty row.
// `Longest()` is the monster with the most drops.
class MadeUpMonsterTables {
public:
    MadeUpMonsterTables();
    MadeUpMonsterTables(const MadeUpMonsterTables&) = delete;
    MadeUpMonsterTables& operator=(const MadeUpMonsterTables&) = delete;

    std::span<const lore::BuiltInRow> Bestiary() const { return m_bestiary; }
    std::span<const lore::DropRow> Drops() const { return m_drops; }
    std::span<const lore::RecipeRow> Recipes() const { return m_recipes; }
    std::span<const lore::IngredientRow> Ingredients() const { return m_ingredients; }
    const lore::BuiltInRow& Longest() const;

    // The rows, to be changed by tests before the tables are put in place.
    std::vector<lore::BuiltInRow> m_bestiary;
    std::vector<lore::DropRow> m_drops;
    std::vector<lore::RecipeRow> m_recipes;
    std::vector<lore::IngredientRow> m_ingredients;

private:
    const char* Keep(std::string text);

    std::deque<std::string> m_texts;  // never moves what it holds
};

// What breaks the rules the readers rely on (see data/monster_tables.h),
// one text per problem; none for tables in order.
std::vector<std::string> MonsterTableProblems(std::span<const lore::BuiltInRow> bestiary,
                                              std::span<const lore::DropRow> drops,
                                              std::span<const lore::RecipeRow> recipes,
                                              std::span<const lore::IngredientRow> ingredients);

// Puts the four tables in place of the built-in ones while it lives; caches
// made from the tables are made again for them. The data read-ahead that a
// session's first tick starts reads the recipe tables then in place: they
// must outlive it.
class ScopedMonsterTables {
public:
    ScopedMonsterTables(std::span<const lore::BuiltInRow> bestiary, std::span<const lore::DropRow> drops,
                        std::span<const lore::RecipeRow> recipes = {},
                        std::span<const lore::IngredientRow> ingredients = {});
    explicit ScopedMonsterTables(const MadeUpMonsterTables& tables)
        : ScopedMonsterTables(tables.Bestiary(), tables.Drops(), tables.Recipes(), tables.Ingredients()) {}
    // Caches made from the tables are made again after it.
    ~ScopedMonsterTables();
    ScopedMonsterTables(const ScopedMonsterTables&) = delete;
    ScopedMonsterTables& operator=(const ScopedMonsterTables&) = delete;

private:
    ScopedRows<lore::BuiltInRow> m_bestiary;
    ScopedRows<lore::DropRow> m_drops;
    ScopedRows<lore::RecipeRow> m_recipes;
    ScopedRows<lore::IngredientRow> m_ingredients;
};

// A bestiary row with that name and nothing else: no kind, no drops.
lore::BuiltInRow BestiaryRow(const char* name);

}  // namespace ashen::test
