/*
 * Decodes the scrambled recipe file into trades and recipes and answers lookups over the recipe
 * list. Decode clears both lists first and moves the new ones in only once every record and the
 * end-of-file check pass, so both lists are filled together or both left empty. The lookups scan
 * recipes in file order and return pointers into the table's vector, which stay valid only until
 * the table is decoded or cleared again.
 */
#include "core/data/recipe_table.h"

#include <algorithm>
#include <utility>

namespace ashen::data {

namespace {

// A trade is a 32-byte name and a u32 id (36); a recipe's fixed part is five u32 fields plus its
// material count (24); a material is item and count (8).
constexpr size_t kTradeBytes = 36;
constexpr size_t kRecipeBytes = 24;
constexpr size_t kMaterialBytes = 8;
constexpr size_t kTradeNameBytes = 32;

}  // namespace

bool RecipeTable::Load(const std::string& path) { return LoadTable(*this, path); }

void RecipeTable::Clear() {
    loaded = false;
    Release(trades);
    Release(recipes);
}

bool RecipeTable::Decode(std::string_view bytes, uint32_t maskStart) {
    Clear();
    TableReader in = TableReader::Scrambled(bytes, maskStart);
    if (in.ReadU32() != 1) return false;

    uint32_t count = 0;
    if (!in.ReadCount(kTradeBytes, count)) return false;
    std::vector<Trade> newTrades(count);
    std::vector<int32_t> tradeIds;
    tradeIds.reserve(count);
    for (Trade& trade : newTrades) {
        trade.name = in.ReadText(kTradeNameBytes);
        trade.id = in.ReadI32();
        if (!in.Ok() || trade.id < 0) return false;
        tradeIds.push_back(trade.id);
    }
    if (!AllDistinct(tradeIds)) return false;

    // The same count variable is reused, now for the number of recipes.
    if (!in.ReadCount(kRecipeBytes, count)) return false;
    std::vector<Recipe> newRecipes(count);
    for (size_t j = 0; j < newRecipes.size(); ++j) {
        Recipe& recipe = newRecipes[j];
        // The stored index is the file position, the same position RecipeAt takes.
        recipe.index = static_cast<int32_t>(j);
        recipe.product = in.ReadI32();
        recipe.level = in.ReadI32();
        // The file order is product, level, b, c, trade, so the two unmapped fields are read
        // between level and trade.
        recipe.unmappedB = in.ReadI32();
        recipe.unmappedC = in.ReadI32();
        recipe.trade = in.ReadI32();
        if (!in.Ok() || recipe.product < 0 || recipe.level < 0) return false;
        if (!std::binary_search(tradeIds.begin(), tradeIds.end(), recipe.trade)) return false;
        uint32_t materials = 0;
        if (!in.ReadCount(kMaterialBytes, materials)) return false;
        recipe.materials.resize(materials);
        for (Material& material : recipe.materials) {
            material.item = in.ReadI32();
            material.count = in.ReadI32();
            // A material with a count of zero or a negative item rejects the whole file, not just
            // this recipe.
            if (!in.Ok() || material.item < 0 || material.count < 1) return false;
        }
    }
    if (!in.AtEnd()) return false;

    trades = std::move(newTrades);
    recipes = std::move(newRecipes);
    loaded = true;
    return true;
}

const RecipeTable& Recipes() {
    static RecipeTable table;
    return Refreshed(table, kRecipesTable);
}

const Recipe* RecipeAt(const RecipeTable& table, int32_t position) {
    if (position < 0 || static_cast<size_t>(position) >= table.recipes.size()) return nullptr;
    return &table.recipes[static_cast<size_t>(position)];
}

const Recipe* FindRecipe(const RecipeTable& table, int32_t product, int32_t trade) {
    for (const Recipe& recipe : table.recipes)
        if (recipe.product == product && (trade < 0 || recipe.trade == trade)) return &recipe;
    return nullptr;
}

std::vector<const Recipe*> RecipesMaking(const RecipeTable& table, int32_t product) {
    std::vector<const Recipe*> found;
    for (const Recipe& recipe : table.recipes)
        if (recipe.product == product) found.push_back(&recipe);
    return found;
}

std::vector<const Recipe*> RecipesUsing(const RecipeTable& table, int32_t item) {
    std::vector<const Recipe*> found;
    for (const Recipe& recipe : table.recipes) {
        // any_of stops at the first matching material, so a recipe naming the same item in two
        // materials is still pushed once.
        const auto uses = [item](const Material& material) { return material.item == item; };
        if (std::any_of(recipe.materials.begin(), recipe.materials.end(), uses)) found.push_back(&recipe);
    }
    return found;
}

}  // namespace ashen::data
