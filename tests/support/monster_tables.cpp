#include "tests/support/monster_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/text/text.h"

namespace ashen::test {

namespace {

constexpr const char* kKinds[] = {"Undead", "Humanoid", "Giant",   "Animal", "Vermin",   "Demon",
                                  "Insect", "Sea Creature", "Dragon", "Goblin", "Kobold", "Minotaur",
                                  "Werewolf", "Wyvern", "Fungoid", "Elemental", "None"};
constexpr size_t kThingNames = 4000;
constexpr size_t kLongestRow = 100;
constexpr int32_t kMostDrops = 141;
constexpr size_t kFarmingRecipes = 300;

std::string Numbered(const char* format, size_t n) {
    char text[48];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Whether position i is among the first `count` of a fixed shuffle of `rows`
// positions (`step` prime to `rows`): exactly `count` positions are.
bool Picked(size_t i, size_t step, size_t rows, size_t count) { return (i * step) % rows < count; }

// The drop counts: 0 for 15 monsters, 141 for the longest, the rest between
// 1 and 140, adding up to kDropRows.
std::vector<int32_t> DropCounts() {
    std::vector<int32_t> counts(kBestiaryRows);
    int64_t sum = 0;
    for (size_t i = 0; i < kBestiaryRows; ++i) {
        counts[i] = Picked(i, 163, kBestiaryRows, 15) ? 0 : 1 + static_cast<int32_t>((i * 89) % 86);
        if (i == kLongestRow) counts[i] = kMostDrops;
        sum += counts[i];
    }
    for (size_t i = 0; sum != static_cast<int64_t>(kDropRows); i = (i + 1) % kBestiaryRows) {
        if (counts[i] == 0 || i == kLongestRow) continue;
        const int32_t step = sum < static_cast<int64_t>(kDropRows) ? 1 : -1;
        if (counts[i] + step < 1 || counts[i] + step >= kMostDrops) continue;
        counts[i] += step;
        sum += step;
    }
    return counts;
}

// Ingredient counts: none for Foraging, one or two for every other recipe,
// kIngredientRows - 1 in all.
std::vector<int32_t> IngredientCounts(const std::vector<lore::RecipeRow>& recipes) {
    std::vector<int32_t> counts(recipes.size());
    std::vector<size_t> taking;
    for (size_t r = 0; r < recipes.size(); ++r) {
        if (std::strcmp(recipes[r].skill, "Foraging") == 0) continue;
        counts[r] = 1;
        taking.push_back(r);
    }
    const size_t extra = kIngredientRows - 1 - taking.size();
    for (size_t e = 0; e < extra; ++e) ++counts[taking[(e * 13) % taking.size()]];
    return counts;
}

std::string RowName(const char* table, size_t i, const char* name) {
    return std::string(table) + " row " + std::to_string(i) + " (\"" + lore::TextOf(name) + "\")";
}

int CompareLowered(const char* a, const char* b) {
    const std::string x = text::Lower(lore::TextOf(a));
    const std::string y = text::Lower(lore::TextOf(b));
    return x.compare(y);
}

int SkillPosition(const char* skill) {
    const std::span<const char* const> skills(lore::kRecipeSkills);
    for (size_t k = 0; k < skills.size(); ++k)
        if (std::strcmp(skills[k], lore::TextOf(skill)) == 0) return static_cast<int>(k);
    return -1;
}

void CheckBestiary(std::span<const lore::BuiltInRow> bestiary, std::span<const lore::DropRow> drops,
                   std::vector<std::string>& problems) {
    int64_t next = 0;
    for (size_t i = 0; i < bestiary.size(); ++i) {
        const lore::BuiltInRow& row = bestiary[i];
        if (!row.name || !*row.name || !row.kind || !row.hitsWith)
            problems.push_back(RowName("bestiary", i, row.name) + " lacks a name or has a null text");
        if (i > 0 && CompareLowered(bestiary[i - 1].name, row.name) >= 0)
            problems.push_back(RowName("bestiary", i, row.name) + " is not after the row before it, lower-cased");
        if (row.firstDrop != next || row.dropCount < 0) {
            problems.push_back(RowName("bestiary", i, row.name) + " has drops " + std::to_string(row.firstDrop) +
                               " + " + std::to_string(row.dropCount) + " where they go on from " +
                               std::to_string(next));
        }
        const int64_t end = int64_t{row.firstDrop} + std::max(row.dropCount, 0);
        next = std::max(next, end);
        if (row.firstDrop < 0 || end > static_cast<int64_t>(drops.size())) {
            problems.push_back(RowName("bestiary", i, row.name) + " has drops outside the drops table");
            continue;
        }
        const std::span<const lore::DropRow> own = drops.subspan(static_cast<size_t>(row.firstDrop),
                                                                 static_cast<size_t>(std::max(row.dropCount, 0)));
        for (size_t k = 0; k < own.size(); ++k) {
            const size_t at = static_cast<size_t>(row.firstDrop) + k;
            if (!own[k].name) problems.push_back(RowName("drops", at, "") + " has no name");
            for (size_t e = 0; e < k; ++e) {
                if (std::strcmp(lore::TextOf(own[e].name), lore::TextOf(own[k].name)) == 0)
                    problems.push_back(RowName("drops", at, own[k].name) + " names a thing of its monster twice");
            }
            if (k == 0) continue;
            const lore::DropRow& before = own[k - 1];
            const bool inOrder = before.value > own[k].value ||
                                 (before.value == own[k].value &&
                                  std::strcmp(lore::TextOf(before.name), lore::TextOf(own[k].name)) < 0);
            if (!inOrder) problems.push_back(RowName("drops", at, own[k].name) + " is not after the drop before it");
        }
    }
    if (next != static_cast<int64_t>(drops.size())) {
        problems.push_back("the monsters' drops end at row " + std::to_string(next) + " of " +
                           std::to_string(drops.size()));
    }
}

void CheckRecipes(std::span<const lore::RecipeRow> recipes, std::span<const lore::IngredientRow> ingredients,
                  std::vector<std::string>& problems) {
    if (recipes.empty() && ingredients.empty()) return;
    if (ingredients.empty() || ingredients.back().name == nullptr || *ingredients.back().name ||
        ingredients.back().quantity != 0) {
        problems.push_back("the last ingredient row is not the closing row without a name and quantity 0");
    }
    int64_t next = 0;
    int lastBlock = -1;
    for (size_t i = 0; i < recipes.size(); ++i) {
        const lore::RecipeRow& recipe = recipes[i];
        const int skill = SkillPosition(recipe.skill);
        if (skill < 0 || !recipe.product) {
            problems.push_back(RowName("recipes", i, recipe.skill) + " has an unknown skill or no product");
        } else if (skill < lore::kFarmingSkills ? lastBlock >= lore::kFarmingSkills : skill < lastBlock) {
            problems.push_back(RowName("recipes", i, recipe.product) + " is out of its skill's block");
        }
        if (skill >= lore::kFarmingSkills) lastBlock = skill;
        if (recipe.firstIngredient != next || recipe.ingredientCount < 0) {
            problems.push_back(RowName("recipes", i, recipe.product) + " has ingredients " +
                               std::to_string(recipe.firstIngredient) + " + " +
                               std::to_string(recipe.ingredientCount) + " where they go on from " +
                               std::to_string(next));
        }
        next = std::max<int64_t>(next, int64_t{recipe.firstIngredient} + std::max(recipe.ingredientCount, 0));
    }
    for (size_t i = 0; i + 1 < ingredients.size(); ++i) {
        if (!ingredients[i].name) problems.push_back(RowName("ingredients", i, "") + " has no name");
    }
    if (next + 1 != static_cast<int64_t>(ingredients.size())) {
        problems.push_back("the recipes' ingredients end at row " + std::to_string(next) + ", not before the " +
                           "closing row of " + std::to_string(ingredients.size()));
    }
}

}  // namespace

MadeUpMonsterTables::MadeUpMonsterTables() {
    const std::vector<int32_t> dropCounts = DropCounts();
    m_bestiary.reserve(kBestiaryRows);
    m_drops.reserve(kDropRows);
    for (size_t i = 0; i < kBestiaryRows; ++i) {
        lore::BuiltInRow row{};
        // "Beast 007 drake" before "Beast 007 Wyrm": lower-cased order only.
        row.name = Keep(Numbered("Beast %03zu", i / 2) + (i % 2 ? " Wyrm" : " drake"));
        row.level = static_cast<int16_t>((i * 97) % 426);
        row.health = Picked(i, 223, kBestiaryRows, 3) ? 0 : 50 + static_cast<int32_t>((i * 2741) % 1499950);
        row.kind = Picked(i, 211, kBestiaryRows, 15) ? "" : kKinds[i % std::size(kKinds)];
        if (Picked(i, 307, kBestiaryRows, 10)) {
            row.hitsWith = "";
        } else {
            std::string hits = lore::g_damageKindNames[1 + i % 11];
            if (i % 3 == 0) hits += std::string(" / ") + lore::g_damageKindNames[1 + (i / 11) % 11];
            row.hitsWith = Keep(hits);
        }
        row.flags = static_cast<uint32_t>(i % 32);
        for (int32_t k = 1; k < lore::kDamageKindCount; ++k)
            row.resist[k] = static_cast<int8_t>(((i + static_cast<size_t>(k) * 7) % 5) * 25);
        row.firstDrop = static_cast<int32_t>(m_drops.size());
        row.dropCount = dropCounts[i];
        std::vector<lore::DropRow> own;
        for (size_t k = 0; k < static_cast<size_t>(row.dropCount); ++k) {
            const size_t thing = (i * 37 + k * 101) % kThingNames;
            if (k == 0 && i % 4 == 0) {
                own.push_back({"Gold", 44, 1, 1});
                continue;
            }
            own.push_back({Keep(Numbered("Thing %04zu", thing)), static_cast<int16_t>(1 + thing % 44),
                           static_cast<uint8_t>(thing % 3 == 0), static_cast<int32_t>((thing % 500) * 5000)});
        }
        std::sort(own.begin(), own.end(), [](const lore::DropRow& a, const lore::DropRow& b) {
            return a.value != b.value ? a.value > b.value : std::strcmp(a.name, b.name) < 0;
        });
        m_drops.insert(m_drops.end(), own.begin(), own.end());
        m_bestiary.push_back(row);
    }

    m_recipes.reserve(kRecipeRows);
    for (size_t r = 0; r < kRecipeRows; ++r) {
        size_t skill = r % lore::kFarmingSkills;
        if (r >= kFarmingRecipes) {
            // Ten blocks: the first five of 93 recipes, the others of 92.
            const size_t at = r - kFarmingRecipes;
            skill = lore::kFarmingSkills + (at < 5 * 93 ? at / 93 : 5 + (at - 5 * 93) / 92);
        }
        m_recipes.push_back({lore::kRecipeSkills[skill], Keep(Numbered("Product %04zu", r)),
                             static_cast<int16_t>(r % 101), static_cast<int32_t>((r * 37) % 73403), 0, 0});
    }
    const std::vector<int32_t> ingredientCounts = IngredientCounts(m_recipes);
    m_ingredients.reserve(kIngredientRows);
    for (size_t r = 0; r < kRecipeRows; ++r) {
        m_recipes[r].firstIngredient = static_cast<int32_t>(m_ingredients.size());
        m_recipes[r].ingredientCount = ingredientCounts[r];
        for (size_t k = 0; k < static_cast<size_t>(ingredientCounts[r]); ++k) {
            m_ingredients.push_back({Keep(Numbered("Thing %04zu", (r * 53 + k * 17) % kThingNames)),
                                     static_cast<int32_t>(1 + (r + k) % 255)});
        }
    }
    m_ingredients.push_back({"", 0});
}

const lore::BuiltInRow& MadeUpMonsterTables::Longest() const { return m_bestiary[kLongestRow]; }

const char* MadeUpMonsterTables::Keep(std::string text) {
    m_texts.push_back(std::move(text));
    return m_texts.back().c_str();
}

std::vector<std::string> MonsterTableProblems(std::span<const lore::BuiltInRow> bestiary,
                                              std::span<const lore::DropRow> drops,
                                              std::span<const lore::RecipeRow> recipes,
                                              std::span<const lore::IngredientRow> ingredients) {
    std::vector<std::string> problems;
    CheckBestiary(bestiary, drops, problems);
    CheckRecipes(recipes, ingredients, problems);
    return problems;
}

ScopedMonsterTables::ScopedMonsterTables(std::span<const lore::BuiltInRow> bestiary,
                                         std::span<const lore::DropRow> drops,
                                         std::span<const lore::RecipeRow> recipes,
                                         std::span<const lore::IngredientRow> ingredients)
    : m_bestiary(lore::g_bestiary, bestiary),
      m_drops(lore::g_drops, drops),
      m_recipes(lore::g_recipes, recipes),
      m_ingredients(lore::g_ingredients, ingredients) {
    lore::detail::NoteTablesChanged();
}

ScopedMonsterTables::~ScopedMonsterTables() { lore::detail::NoteTablesChanged(); }

lore::BuiltInRow BestiaryRow(const char* name) {
    lore::BuiltInRow row{};
    row.name = name;
    row.kind = "";
    row.hitsWith = "";
    return row;
}

}  // namespace ashen::test
