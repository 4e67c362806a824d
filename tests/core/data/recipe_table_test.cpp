// The Recipes table: its decoder's rules and its lookups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/recipe_table.h"
#include "tests/core/data/data_folder.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

using tools::TableWriter;

// Every recipe built here has level 3; the cases about level 0 or a negative level change it on
// the result.
Recipe MakeRecipe(int32_t product, int32_t trade, std::vector<Material> materials = {}) {
    Recipe recipe;
    recipe.product = product;
    recipe.trade = trade;
    recipe.level = 3;
    recipe.materials = std::move(materials);
    return recipe;
}

TEST(RecipeTableTest, DecodesTradesAndRecipesInFileOrder) {
    // Trades keep file order whatever their ids, and id 0 with an empty name is accepted.
    const std::vector<Trade> trades = {{5, "Smithing"}, {2, "Tailoring"}, {0, ""}};
    std::vector<Recipe> recipes = {
        MakeRecipe(100, 5, {{11, 2}, {12, 1}}),
        MakeRecipe(100, 5),  // the same product and trade again: both kept
        MakeRecipe(7, 2, {{11, 4}}),
    };
    // The decoder must keep the negative values written into the unmapped fields exactly as they
    // are.
    recipes[1].unmappedB = -5;
    recipes[1].unmappedC = -1;
    recipes[2].level = 0;
    RecipeTable table;
    ASSERT_TRUE(table.Decode(tools::RecipesFile(kTestMask, trades, recipes), kTestMask));
    EXPECT_TRUE(table.loaded);
    EXPECT_EQ(table.trades, trades);
    // The index is the position in the file, whatever the product.
    for (size_t j = 0; j < recipes.size(); ++j) recipes[j].index = static_cast<int32_t>(j);
    // Equality covers the index as well, which is why the expected recipes get their positions set
    // first.
    EXPECT_EQ(table.recipes, recipes);
}

// Entry sizes behind the last cases: a trade is a 32-byte name and a 4-byte id (36 bytes), a
// recipe is five integers and a material count (24), and a material is two integers (8). Trade ids
// must be unique and not negative, and every recipe must name a trade the file holds. A material
// of count 0 or of a negative item is rejected, as are a negative product and a negative level.
TEST(RecipeTableTest, TheDecodersRules) {
    const uint32_t m = kTestMask;
    const std::vector<Trade> oneTrade = {{1, "Cooking"}};
    const struct {
        const char* what;
        std::function<std::string()> file;
        bool loaded;
    } kCases[] = {
        {"version, no trades, no recipes", [&] { return TableWriter(m).U32(1).U32(0).U32(0).Bytes(); }, true},
        {"no trades and one recipe", [&] { return tools::RecipesFile(m, {}, {MakeRecipe(1, 0)}); }, false},
        {"a recipe of a trade the file lacks", [&] { return tools::RecipesFile(m, oneTrade, {MakeRecipe(1, 2)}); },
         false},
        {"two trades of one id", [&] { return tools::RecipesFile(m, {{1, "A"}, {1, "B"}}, {}); }, false},
        {"a negative trade id", [&] { return tools::RecipesFile(m, {{-1, "A"}}, {}); }, false},
        {"material count 0", [&] { return tools::RecipesFile(m, oneTrade, {MakeRecipe(1, 1)}); }, true},
        {"a material of count 0", [&] { return tools::RecipesFile(m, oneTrade, {MakeRecipe(1, 1, {{4, 0}})}); },
         false},
        {"a material of a negative item",
         [&] { return tools::RecipesFile(m, oneTrade, {MakeRecipe(1, 1, {{-4, 1}})}); }, false},
        {"a negative product", [&] { return tools::RecipesFile(m, oneTrade, {MakeRecipe(-1, 1)}); }, false},
        {"a negative level",
         [&] {
             Recipe recipe = MakeRecipe(1, 1);
             // Overrides the level of 3 that MakeRecipe sets.
             recipe.level = -1;
             return tools::RecipesFile(m, oneTrade, {recipe});
         },
         false},
        {"a trade count beyond the 36-byte entries that fit",
         [&] { return TableWriter(m).U32(1).U32(2).Field("A", 32).I32(1).Field("B", 32).U32(0).Bytes(); }, false},
        {"no recipe count after the trades",
         [&] { return TableWriter(m).U32(1).U32(1).Field("A", 32).I32(1).Bytes(); }, false},
        {"a recipe count beyond the 24-byte entries that fit",
         [&] {
             // One trade, then a recipe count of 1 followed by only the five integers of a recipe:
             // 20 of its 24 bytes, with no material count.
             return TableWriter(m).U32(1).U32(1).Field("A", 32).I32(1).U32(1).I32(5).I32(0).I32(0).I32(0).I32(1)
                 .Bytes();
         },
         false},
        {"a material count beyond the 8-byte materials that fit",
         [&] {
             // The same recipe now declares 2 materials, but only one 8-byte material follows: 8
             // of the 16 bytes needed.
             return TableWriter(m).U32(1).U32(1).Field("A", 32).I32(1).U32(1).I32(5).I32(0).I32(0).I32(0).I32(1)
                 .U32(2).I32(3).I32(1).Bytes();
         },
         false},
    };
    for (const auto& c : kCases) {
        RecipeTable table;
        EXPECT_EQ(table.Decode(c.file(), m), c.loaded) << c.what;
        EXPECT_EQ(table.loaded, c.loaded) << c.what;
        // On failure both lists must be empty, not just the one where decoding stopped.
        if (!c.loaded) {
            EXPECT_TRUE(table.trades.empty() && table.recipes.empty()) << c.what;
        }
    }
}

// Trade names are stored masked, so a name ends at the first zero found after unmasking. A name
// that uses all 32 bytes has no zero and is read whole; an empty one ends at its first byte.
TEST(RecipeTableTest, TradeNamesEndAtTheirFirstUnmaskedZero) {
    const std::string full(32, 'w');
    RecipeTable table;
    ASSERT_TRUE(table.Decode(tools::RecipesFile(kTestMask, {{1, full}, {2, ""}, {3, "Short"}}, {}), kTestMask));
    EXPECT_EQ(table.trades[0].name, full);
    EXPECT_EQ(table.trades[1].name, "");
    EXPECT_EQ(table.trades[2].name, "Short");
}

TEST(RecipeTableTest, AFailedDecodeLeavesNothingOfTheLastTable) {
    RecipeTable table;
    ASSERT_TRUE(table.Decode(tools::RecipesFile(kTestMask, {{1, "A"}}, {MakeRecipe(2, 1)}), kTestMask));
    // Trade 9 is not in the file, so the second decode fails, and the table must then hold nothing
    // from the first, successful decode.
    EXPECT_FALSE(table.Decode(tools::RecipesFile(kTestMask, {{1, "A"}}, {MakeRecipe(2, 9)}), kTestMask));
    EXPECT_FALSE(table.loaded);
    EXPECT_TRUE(table.trades.empty());
    EXPECT_TRUE(table.recipes.empty());
}

TEST(RecipeTableTest, Lookups) {
    RecipeTable table;
    ASSERT_TRUE(table.Decode(tools::RecipesFile(kTestMask, {{1, "Smithing"}, {2, "Tailoring"}},
                                                {
                                                    MakeRecipe(50, 2, {{9, 1}, {9, 2}}),
                                                    MakeRecipe(50, 1, {{8, 1}}),
                                                    MakeRecipe(60, 1, {{9, 5}}),
                                                }),
                             kTestMask));
    // ASSERT first so that the name read below never goes through nullptr.
    ASSERT_NE(FindById(table.trades, 2), nullptr);
    EXPECT_EQ(FindById(table.trades, 2)->name, "Tailoring");
    EXPECT_EQ(FindById(table.trades, 3), nullptr);

    // RecipeAt indexes by file position; -1 and 3 fall outside the three recipes and give nullptr.
    EXPECT_EQ(RecipeAt(table, 0), &table.recipes[0]);
    EXPECT_EQ(RecipeAt(table, 2), &table.recipes[2]);
    EXPECT_EQ(RecipeAt(table, -1), nullptr);
    EXPECT_EQ(RecipeAt(table, 3), nullptr);

    // A trade of -1 accepts any trade, so product 50 gives the first such recipe in the file; with
    // trade 1 it gives the second. Product 60 exists only under trade 1, so asking for it under
    // trade 2 finds nothing.
    EXPECT_EQ(FindRecipe(table, 50, -1), &table.recipes[0]);
    EXPECT_EQ(FindRecipe(table, 50, 1), &table.recipes[1]);
    EXPECT_EQ(FindRecipe(table, 60, 2), nullptr);
    EXPECT_EQ(FindRecipe(table, 70, -1), nullptr);

    // Recipes by product come back in file order.
    EXPECT_EQ(RecipesMaking(table, 50), (std::vector<const Recipe*>{&table.recipes[0], &table.recipes[1]}));
    EXPECT_TRUE(RecipesMaking(table, 51).empty());
    // A recipe using the item twice is listed once.
    EXPECT_EQ(RecipesUsing(table, 9), (std::vector<const Recipe*>{&table.recipes[0], &table.recipes[2]}));
    // Item 50 is only ever a product here, never a material, so no recipe uses it.
    EXPECT_TRUE(RecipesUsing(table, 50).empty());
}

class RecipeFile : public DataFolder {};

TEST_F(RecipeFile, TheAccessorReadsData32) {
    // Data32 is written with kRecipesMaskStart, and the Recipes accessor decodes it from the
    // folder that DataFolder sets up.
    Write("Data32", tools::RecipesFile(kRecipesMaskStart, {{4, "Fletching"}}, {MakeRecipe(8, 4)}));
    const RecipeTable& table = Recipes();
    EXPECT_TRUE(table.loaded);
    ASSERT_EQ(table.recipes.size(), 1u);
    EXPECT_EQ(table.recipes[0].product, 8);
    EXPECT_TRUE(TableLoaded(kRecipesTable));
}

}  // namespace
}  // namespace ashen::data
