// Item kinds: what sort of thing an item is (a weapon, a potion, ore, a key,
// a container ...), from its object type's family and purpose, the words of
// its name and the crafts whose built-in recipes use it.
//
// Kind codes:
//   0 weapon        purpose 10; family 4
//   1 armour        purpose 1; family 5
//   2 mask          purpose 2; the word Mask
//   3 jewellery     purpose 4 with family 5 or a jewellery word
//   4 ammunition    purpose 12; family 3
//   5 potion        purpose 5; Potion, Tonic, Elixir, Totem
//   6 food          purpose 3; Cooked, Uncooked, Stew, Pie, Bread, Roast
//   7 rune          purpose 7; Rune
//   8 written       purpose 11 without a deed word; written-matter words; "stone of ..."
//   9 tool          purpose 9; Tool, Tools
//  10 crystal       purpose 4 otherwise; material: crystals, runecrafting
//  11 metal         material: ore and metal words; forging, smelting, jewelry
//  12 wood          material: wood words; carpentry
//  13 leather       material: hide and leather words; leather
//  14 cloth         material: cloth words; sewing
//  15 alchemy       material: alchemy; creature-part words
//  16 food stuff    material: food-ingredient words; mixing ... harvesting
//  17 seed          purpose 8; Seed
//  18 other stuff   purpose 6 when the item is no material
//  19 deed          purposes 11 (with a deed word) and 17; Deed, Blueprint, Voucher
//  20               purposes 13, 14, 15
//  21 key           purpose 16; Key
//  22               purposes 18, 19, 20; families 10 and 11
//  23               family 9
//  24 container     the container flag
//  25 other         none of the above
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "data/monster_tables.h"

namespace ashen::data {

inline constexpr int32_t kKindContainer = 24;
inline constexpr int32_t kKindOther = 25;
inline constexpr int32_t kNoMaterial = 18;
inline constexpr int32_t kKindCount = 26;

// One row of the kinds' table, by kind code.
struct ItemKind {
    const char* key;
    const char* name;  // shown to the player
    int32_t group;     // 0 gear, 1 used up, 2 materials, 3 other
    const char* description;
};
extern const ItemKind g_itemKinds[kKindCount];
// What a thing of that kind is called where its kind is shown: the kind's
// name, the code held within 0..25; containers are "Containers" (a container
// with things in it is no empty one).
const char* KindLabel(int32_t kind);

// What the classification reads of one item.
struct ItemFacts {
    std::string name;             // the type's display name, else the item's own
    int32_t family = 0;           // "fam"
    int32_t purpose = 0;          // "o_purp"
    bool containerFlag = false;   // flags bit 0 with slots above 0
    std::string crafts;           // CraftsUsing of the name
};

// The kind code of the first rule that applies.
int32_t ItemKindOf(const ItemFacts& facts);
// 10 to 16 for a crafting material, 18 for none.
int32_t MaterialOf(const ItemFacts& facts);
// The name matches a term of the comma list: =exact, *anywhere*, or a whole
// word (quoted or plain) that may take "s" or "es".
bool NameMatches(const ItemFacts& facts, const std::string& terms);
// The crafts of the built-in recipes that have an ingredient of that name
// (ignoring case), each once, in table order, joined by ", "; from an index
// made once for the tables: by the read-ahead when it has finished it for
// the tables in place, otherwise now. Game thread.
std::string CraftsUsing(const std::string& name);
std::string CraftsUsing(std::span<const lore::RecipeRow> recipes, std::span<const lore::IngredientRow> ingredients,
                        const std::string& name);
// That text for every lower-cased ingredient name of the tables.
std::map<std::string, std::string> CraftsByIngredient(std::span<const lore::RecipeRow> recipes,
                                                      std::span<const lore::IngredientRow> ingredients);

// The recipe tables in place, as the game's thread finds them; their rows
// must outlive a read-ahead that is handed them.
struct RecipeTables {
    uint64_t stamp = UINT64_MAX;  // lore::TablesStamp
    std::span<const lore::RecipeRow> recipes;
    std::span<const lore::IngredientRow> ingredients;
};
RecipeTables RecipeTablesNow();
// The read-ahead's part: makes CraftsUsing's index for those tables on the
// worker thread, unless CraftsUsing has already been asked.
void PreloadCrafts(const RecipeTables& tables);

namespace detail {
// CraftsUsing's index is made again, and may be made ahead again (tests; no
// read-ahead running).
void ForgetCraftsIndex();
}  // namespace detail

}  // namespace ashen::data
