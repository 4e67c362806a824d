// The built-in crafting recipes that the library carries, and their
// ingredient rows. The rows come from data/recipes.tsv and
// data/recipe_ingredients.tsv, which the build turns into these tables.
#pragma once

#include <cstdint>
#include <span>

namespace ashen::data {

struct BuiltinRecipe {
    const char* craft;         // "Sewing", "Iron Forging" ...
    const char* product;
    int32_t level;
    int32_t value;
    uint32_t firstIngredient;  // index of its first row in g_builtinIngredients
    uint32_t ingredients;      // its number of consecutive rows
};

struct BuiltinIngredient {
    const char* name;
    int32_t count;
};

extern const std::span<const BuiltinRecipe> g_builtinRecipes;
extern const std::span<const BuiltinIngredient> g_builtinIngredients;

}  // namespace ashen::data
