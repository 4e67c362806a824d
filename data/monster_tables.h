// The monster and craft tables the library carries: the bestiary (one row per
// monster, sorted by lower-cased name), the drops of each monster, the
// crafting recipes and their ingredients. Their rows come from
// data/bestiary.tsv, data/drops.tsv, data/recipes.tsv and
// data/recipe_ingredients.tsv (and where they come from, data/bestiary_source.tsv),
// which the build turns into these tables.
//
// Order the readers rely on:
//   - bestiary names ascend after lower-casing every byte (bytes compared as
//     unsigned, a name before a longer one it begins), no two equal;
//   - each monster's drops are `dropCount` rows from `firstDrop`, the ranges
//     following each other in bestiary order from row 0 to the table's end;
//     within one monster dearest first, equal values by name in byte order,
//     no name twice;
//   - each recipe's ingredients are `ingredientCount` rows from
//     `firstIngredient`, the ranges following each other from row 0; the
//     last ingredient row has no name and quantity 0 and no recipe takes it;
//   - the farming recipes (Foraging, Planting, Crop Milling, Harvesting)
//     come first, then one block per other skill in the order of
//     kRecipeSkills.
//
// The rows are constant for the library's life: pointers into them may be
// kept. Tests put tables of their own in their place.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ashen::lore {

// Damage kinds; the numbering of the bestiary's resistances and of a
// weapon's damage kind.
enum DamageKind : int32_t {
    Normal = 0,
    Blunt = 1,
    Pierce = 2,
    Cut = 3,
    Arrow = 4,
    MagicMissile = 5,
    Nature = 6,
    Soul = 7,
    Mind = 8,
    Body = 9,
    Poison = 10,
    Disease = 11,
};
inline constexpr int32_t kDamageKindCount = 12;
extern const char* const g_damageKindNames[kDamageKindCount];
// The kind's name; "?" for a number outside 0..11.
const char* DamageKindName(int32_t kind);

// The bits of a bestiary row's flags.
enum RowFlag : uint32_t {
    Boss = 1,
    Berserks = 2,
    Social = 4,
    Skinnable = 8,
    Tamable = 16,
};

struct BuiltInRow {
    const char* name;  // as the game shows it
    int16_t level;
    int32_t health;
    const char* kind;      // "Undead", "Animal" ... or empty
    const char* hitsWith;  // "Pierce / Poison" ... or empty
    uint32_t flags;        // RowFlag bits
    int8_t resist[kDamageKindCount];  // percent by DamageKind
    int32_t firstDrop;
    int32_t dropCount;
};

struct DropRow {
    const char* name;
    int16_t reports;   // player reports that confirm it
    uint8_t fromLogs;  // 1: also confirmed from game logs
    int32_t value;     // listed value in gold
};

struct RecipeRow {
    const char* skill;  // "Planting", "Iron Forging" ...
    const char* product;
    int16_t level;
    int32_t value;  // the product's listed value in gold
    int32_t firstIngredient;
    int32_t ingredientCount;
};

struct IngredientRow {
    const char* name;
    int32_t quantity;
};

// Where the tables come from: the host name of the community site, in one
// row once the tables are filled in.
struct TableSource {
    const char* site;
};

extern std::span<const BuiltInRow> g_bestiary;
extern std::span<const DropRow> g_drops;
extern std::span<const RecipeRow> g_recipes;
extern std::span<const IngredientRow> g_ingredients;
extern const std::span<const TableSource> g_tableSource;

// The recipe skills in table order: the four farming skills, then the
// blocks of the others.
inline constexpr int32_t kFarmingSkills = 4;
inline constexpr const char* kRecipeSkills[] = {
    "Foraging", "Planting",       "Crop Milling",   "Harvesting",     "Alchemy", "Brewing",      "Carpentry",
    "Flycasting", "Iron Forging", "Jewelry Making", "Leatherworking", "Mixing",  "Runecrafting", "Sewing",
};

// The bestiary row of that name, ignoring case (a binary search); null when
// there is none. Nothing is trimmed: "" and names with blanks around them
// are not found.
const BuiltInRow* BuiltIn(std::string_view name);

// A row's drops and a recipe's ingredients, cut to what lies inside the
// tables.
std::span<const DropRow> DropsOf(const BuiltInRow& row);
std::span<const IngredientRow> IngredientsOf(const RecipeRow& recipe);

// Changes whenever tests put tables in place of the built-in ones, and never
// otherwise: caches made from the tables keep the stamp they were made at.
uint64_t TablesStamp();
namespace detail {
void NoteTablesChanged();
}  // namespace detail

// A text field of a row, "" for null.
inline const char* TextOf(const char* text) { return text ? text : ""; }

}  // namespace ashen::lore
