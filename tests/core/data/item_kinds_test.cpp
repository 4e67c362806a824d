// Item kinds: the rules in their order, the term lists, the crafts that use
// an item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/item_kinds.h"

namespace ashen::data {
namespace {

// Defaults to purpose 0, family 0, no crafts and no container flag, so each case sets only the
// facts it tests.
ItemFacts Facts(std::string name, int32_t purpose = 0, int32_t family = 0, std::string crafts = "",
                bool container = false) {
    ItemFacts facts;
    facts.name = std::move(name);
    facts.purpose = purpose;
    facts.family = family;
    facts.crafts = std::move(crafts);
    facts.containerFlag = container;
    return facts;
}

struct KindCase {
    ItemFacts facts;
    int32_t kind;
};

// On a mismatch, every fact that went into the decision is printed.
void ExpectKinds(const std::vector<KindCase>& cases) {
    for (const KindCase& c : cases)
        EXPECT_EQ(ItemKindOf(c.facts), c.kind) << "\"" << c.facts.name << "\" purpose " << c.facts.purpose
                                                << " family " << c.facts.family << " crafts \"" << c.facts.crafts
                                                << "\"";
}

// The container flag gives kind 24 whatever else is set. Without the flag, the same bag is decided
// by purpose 5.
TEST(ItemKindOf, TheContainerFlagComesFirst) {
    ExpectKinds({
        {Facts("Potion Bag", 5, 4, "Sewing", true), 24},
        {Facts("Chest", 0, 0, "", true), 24},
        {Facts("Potion Bag", 5, 4, "Sewing", false), 5},
    });
}

TEST(ItemKindOf, EachPurpose) {
    // A name that no word rule knows, so that each purpose decides alone.
    const std::vector<int32_t> kinds = {-1, 1, 2, 6, 10, 5, 18, 7, 17, 9, 0, 8, 4, 20, 20, 20, 21, 19, 22, 22, 22};
    // kinds[0] is never read. The loop runs purposes 1–20, with family 0 and a name no rule knows.
    for (int32_t purpose = 1; purpose <= 20; ++purpose)
        EXPECT_EQ(ItemKindOf(Facts("Thing", purpose, 0)), kinds[static_cast<size_t>(purpose)]) << purpose;
    // Some purposes are refined further. Purpose 4 gives 3 for a ring word or family 5, and 10
    // otherwise, because "Ringmail" is not the word "ring". Purpose 11 gives 19 for "Deed".
    // Purpose 6 gives 11 for an ore name, but "Fishing" crafts leave it at 18. Purposes 21 and -3
    // fall through, to family 4's kind 0 or to 25, the kind when nothing matches.
    ExpectKinds({
        // Purpose comes before family.
        {Facts("Thing", 5, 4), 5},
        {Facts("Thing", 4, 5), 3},
        {Facts("Silver Ring", 4, 0), 3},
        {Facts("Earrings", 4, 0), 3},
        {Facts("Ringmail", 4, 0), 10},
        {Facts("Guild Deed", 11), 19},
        {Facts("Old Map", 11), 8},
        {Facts("Iron Ore", 6), 11},
        {Facts("Thing", 6, 0, "Fishing"), 18},
        // Other purposes go on to the family and the name.
        {Facts("Thing", 21, 4), 0},
        {Facts("Thing", -3, 0), 25},
    });
}

// With purpose 0, families 3, 4, 5, 9, 10 and 11 each pick a kind. Families 6 and 2 pick none, so
// "Thing" ends at 25.
TEST(ItemKindOf, EachFamilyWithoutAPurpose) {
    ExpectKinds({
        {Facts("Potion", 0, 3), 4},
        {Facts("Potion", 0, 4), 0},
        {Facts("Potion", 0, 5), 1},
        {Facts("Potion", 0, 9), 23},
        {Facts("Potion", 0, 10), 22},
        {Facts("Potion", 0, 11), 22},
        {Facts("Thing", 0, 6), 25},
        {Facts("Thing", 0, 2), 25},
    });
}

// The words match regardless of case, only as whole words (a plural "s" allowed), and the earlier
// rule wins. So "Tool Key" is tools, 9, not key, 7. "Stone of Keys" is 8, and "Monkey" matches
// nothing. "Stone of Recall" gives 8 but "Grey Stone of Recall" gives 25.
TEST(ItemKindOf, NameWordsInTheirOrder) {
    ExpectKinds({
        {Facts("Deed Scroll"), 19},
        {Facts("Seed Potion"), 5},
        {Facts("Scroll of Seeds"), 17},
        {Facts("Blank Scroll"), 8},
        {Facts("Hearthstone"), 8},
        {Facts("Stone of Recall"), 8},
        {Facts("stone of the deep"), 8},
        {Facts("Stonework"), 25},
        {Facts("Whetstone"), 25},
        {Facts("Grey Stone of Recall"), 25},
        {Facts("Stone of Keys"), 8},
        {Facts("Mining Tools"), 9},
        {Facts("Rune Key"), 7},
        {Facts("Key Ring"), 21},
        {Facts("Monkey"), 25},
        {Facts("Masks"), 2},
        {Facts("Beef Stew"), 6},
        {Facts("Uncooked Meat"), 6},
        {Facts("Tool Key"), 9},
    });
}

// Name words decide a material first: "Iron Ore" stays 11 despite "Sewing", and "Core" is not
// "ore". Crafts come next, and which craft wins follows rule order, not list order: "Sewing,
// Carpentry" gives 12. Creature parts come last, so "Bone" with "Carpentry" is 12. A craft with no
// material, such as "Fishing", gives 25.
TEST(ItemKindOf, MaterialsByWordsThenCraftsThenCreatureParts) {
    ExpectKinds({
        {Facts("Iron Ore"), 11},
        {Facts("Core"), 25},
        {Facts("Iron Ores"), 11},
        {Facts("Oak Log"), 12},
        {Facts("Deer Hides"), 13},
        {Facts("Silk Cloth"), 14},
        {Facts("Crystals"), 10},
        {Facts("Raw Meat"), 16},
        {Facts("Iron Ore", 0, 0, "Sewing"), 11},
        {Facts("Thing", 0, 0, "Iron Forging, Jewelry Making"), 11},
        {Facts("Thing", 0, 0, "Smelting"), 11},
        {Facts("Thing", 0, 0, "Carpentry"), 12},
        {Facts("Thing", 0, 0, "Leatherworking"), 13},
        {Facts("Thing", 0, 0, "Sewing"), 14},
        {Facts("Thing", 0, 0, "Runecrafting"), 10},
        {Facts("Thing", 0, 0, "Alchemy"), 15},
        {Facts("Thing", 0, 0, "Brewing"), 16},
        {Facts("Thing", 0, 0, "Harvesting"), 16},
        {Facts("Thing", 0, 0, "Sewing, Carpentry"), 12},
        {Facts("Wolf Fang"), 15},
        {Facts("Bone", 0, 0, "Carpentry"), 12},
        {Facts("Thing", 0, 0, "Fishing"), 25},
    });
    // MaterialOf reports "no material" as 18, where ItemKindOf falls through to 25.
    EXPECT_EQ(MaterialOf(Facts("Thing")), 18);
    EXPECT_EQ(MaterialOf(Facts("Troll Blood")), 15);
}

TEST(NameMatches, TermModes) {
    // Terms are split on commas, trimmed, and empty ones skipped. `*bone*` matches anywhere in the
    // name, `=raw meat` must equal the whole name ignoring case, and the quoted word matches a
    // whole word or its plural, so "Hideout" and "Cowhide" miss.
    const std::string terms = " *bone* , =raw meat,, \"Hide\" ";
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Jawbone", true},   {"Raw Meat", true},    {"Deer Hides", true}, {"hide", true},
        {"Raw Meat Pie", false}, {"Hideout", false}, {"Cowhide", false}, {"Meat", false},
    };
    for (const auto& [name, matches] : cases) EXPECT_EQ(NameMatches(Facts(name), terms), matches) << name;

    // A plain term also matches by word. A hyphen separates words ("Seed-Bag"), but a longer word
    // ("Seedling") does not match.
    const std::vector<std::pair<const char*, bool>> words = {
        {"Apple Seeds", true}, {"seed", true}, {"Seedling", false}, {"Seed-Bag", true},
    };
    for (const auto& [name, matches] : words) EXPECT_EQ(NameMatches(Facts(name), "Seed"), matches) << name;
    EXPECT_TRUE(NameMatches(Facts("Boxes"), "'box'"));
    // Terms made only of wildcards or empty quotes match nothing.
    EXPECT_FALSE(NameMatches(Facts("Anything"), " , ** , \"\" "));
}

TEST(CraftsUsing, CraftsOfTheRecipesWithThatIngredient) {
    // The last two numbers fit a first-ingredient index and a count. Sword covers rows 0–1, Ring
    // row 2, Dagger row 3, Shirt none, and Belt rows 4–5. Broken points past the six rows and
    // simply matches nothing.
    const lore::RecipeRow recipes[] = {
        {"Iron Forging", "Sword", 10, 0, 0, 2},
        {"Jewelry Making", "Ring", 5, 0, 2, 1},
        {"iron forging", "Dagger", 3, 0, 3, 1},
        {"Sewing", "Shirt", 1, 0, 4, 0},
        {"Leatherworking", "Belt", 2, 0, 4, 2},
        {"Broken", "Nothing", 0, 0, 100, 5},
    };
    const lore::IngredientRow ingredients[] = {
        {"Iron Ingot", 3}, {"Leather Strip", 1}, {"iron ingot", 1}, {"IRON INGOT", 2}, {"Leather Strip", 2}, {"Buckle", 1},
    };
    // The name matches rows ignoring case, and each craft is listed once, in recipe order.
    // Dagger's "iron forging" repeats "Iron Forging" and is dropped. Shirt's empty range keeps
    // Sewing out of the "leather strip" result.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Iron Ingot", "Iron Forging, Jewelry Making"},
        {"leather strip", "Iron Forging, Leatherworking"},
        {"Cloth", ""},
        {"", ""},
    };
    for (const auto& [name, crafts] : cases) EXPECT_EQ(CraftsUsing(recipes, ingredients, name), crafts) << name;

    // Such an ingredient is metal unless a name word decides first.
    EXPECT_EQ(ItemKindOf(Facts("Thing", 0, 0, CraftsUsing(recipes, ingredients, "Iron Ingot"))), 11);
    EXPECT_EQ(CraftsUsing(recipes, ingredients, "Buckle"), "Leatherworking");
    EXPECT_EQ(ItemKindOf(Facts("Buckle", 0, 0, CraftsUsing(recipes, ingredients, "Buckle"))), 13);
}

TEST(CraftsUsing, TheBuiltInRecipesPointInsideTheirIngredients) {
    // Checks that every built-in recipe's range lies inside g_ingredients. The sum is taken in 64
    // bits so a large count cannot overflow the check.
    for (const lore::RecipeRow& recipe : lore::g_recipes) {
        EXPECT_GE(recipe.firstIngredient, 0) << recipe.product;
        EXPECT_LE(int64_t{recipe.firstIngredient} + recipe.ingredientCount,
                  static_cast<int64_t>(lore::g_ingredients.size()))
            << recipe.product;
    }
}

}  // namespace
}  // namespace ashen::data
