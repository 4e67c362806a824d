// The Recipes table (typed-table kind 0, "Data32", scrambled): the client's
// crafting trades and recipes. After the version word:
//
//   u32 T; T trades:   32-byte name field, u32 id
//   u32 R; R recipes:  u32 product, level, b, c, trade, M; M x (u32 item, count)
//
// Ids, products, levels and items are 0 or more, counts 1 or more, and every
// recipe's trade is one of the file's trades.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

struct Trade {
    int32_t id = 0;
    std::string name;  // at most 32 bytes

    bool operator==(const Trade&) const = default;
};

struct Material {
    int32_t item = 0;   // object type id
    int32_t count = 0;  // 1 or more

    bool operator==(const Material&) const = default;
};

struct Recipe {
    int32_t index = 0;    // position in the file's recipe list
    int32_t product = 0;  // object type id of what it makes
    int32_t level = 0;
    int32_t trade = 0;    // id of one of the trades
    int32_t unmappedB = 0;
    int32_t unmappedC = 0;
    std::vector<Material> materials;

    bool operator==(const Recipe&) const = default;
};

struct RecipeTable {
    bool loaded = false;
    std::vector<Trade> trades;
    std::vector<Recipe> recipes;
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    bool Decode(std::string_view bytes, uint32_t maskStart = kRecipesMaskStart);
    void Clear();
};

// The table read from the data folder's "Data32", current with the data
// generation. Game thread only.
const RecipeTable& Recipes();

// The recipe at that position, or null.
const Recipe* RecipeAt(const RecipeTable& table, int32_t position);
// The first recipe making `product` in trade `trade`; a negative trade
// matches every trade. Null when none.
const Recipe* FindRecipe(const RecipeTable& table, int32_t product, int32_t trade);
// Every recipe making `product`, in list order.
std::vector<const Recipe*> RecipesMaking(const RecipeTable& table, int32_t product);
// Every recipe with a material of object type `item`, in list order, each once.
std::vector<const Recipe*> RecipesUsing(const RecipeTable& table, int32_t item);

}  // namespace ashen::data
