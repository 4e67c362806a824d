/*
 * Sorts items into the kind codes of g_itemKinds through an ordered chain of rules: the container
 * flag, then purpose, then family, then name words, then crafting material. The material step
 * reads which crafts' recipes use the item's name. That answer comes from an index of ingredient
 * names built from the recipe tables, either made ahead on a worker through MadeAhead or made on
 * the game thread when no ahead index matches the tables in place.
 */
#include "core/data/item_kinds.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "core/data/made_ahead.h"
#include "core/text/text.h"

namespace ashen::data {

// Indexed by kind code in the order of the header's list.
const ItemKind g_itemKinds[kKindCount] = {
    {"weapons", "Weapons", 0, "swords, bows, staves and wands"},
    {"armor", "Armour", 0, "armour and shields"},
    {"clothes", "Clothes", 0, "plain clothes and masks"},
    {"jewelry", "Jewellery", 0, "rings, amulets and bracelets"},
    {"ammo", "Ammunition", 0, "arrows, bolts and shot"},
    {"potions", "Potions", 1, "potions, tonics and totems"},
    {"food", "Food and drink", 1, "what is eaten and drunk"},
    {"runes", "Runes", 1, "runes for the rune case"},
    {"scrolls", "Scrolls and books", 1, "scrolls, books, maps and travel stones"},
    {"tools", "Tools", 1, "picks, axes, knives, buckets"},
    {"gems", "Gems and crystals", 2, "cut stones and the crystals runes are made of"},
    {"metal", "Ore and metal", 2, "ore and ingots"},
    {"wood", "Wood", 2, "logs and planks"},
    {"leather", "Hides and leather", 2, "hides, skins and leather"},
    {"cloth", "Cloth", 2, "cloth, silk, cotton and wool"},
    {"reagents", "Reagents", 2, "what alchemy takes, and what is cut off monsters"},
    {"ingredients", "Ingredients", 2, "what cooking, brewing and the mill take"},
    {"seeds", "Seeds", 2, "what is sown"},
    {"materials", "Other materials", 2, "materials of no trade above"},
    {"deeds", "Deeds", 3, "deeds, blueprints and vouchers"},
    {"trophies", "Trophies", 3, "heads and quest trophies"},
    {"keys", "Keys", 3, "keys"},
    {"ship", "Ship's gear", 3, "cannon, shot and sails"},
    {"money", "Coins", 3, "gold and other coins"},
    {"bags", "Empty containers", 3, "bags and crates with nothing in them"},
    {"other", "Everything else", 3, "what is none of the above"},
};

const char* KindLabel(int32_t kind) {
    if (kind == kKindContainer) return "Containers";
    // Out-of-range codes clamp: -3 reads row 0, 40 reads row 25, "Everything else".
    return g_itemKinds[kind < 0 ? 0 : kind > kKindOther ? kKindOther : kind].name;
}

namespace {

constexpr const char* kJewelleryWords = "Ring, Necklace, Amulet, Pendant, Bracelet, Choker, Torc, Earring";
constexpr const char* kDeedWords = "Deed, Blueprint, Voucher";

bool Has(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

// Returns -1 when the purpose decides nothing, so ItemKindOf moves on to the family. Purposes 4
// and 11 also look at the name, and 6 is decided wholly by MaterialOf.
int32_t ByPurpose(const ItemFacts& facts) {
    switch (facts.purpose) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 6;
    case 4: return facts.family == 5 || NameMatches(facts, kJewelleryWords) ? 3 : 10;
    case 5: return 5;
    case 6: return MaterialOf(facts);
    case 7: return 7;
    case 8: return 17;
    case 9: return 9;
    case 10: return 0;
    case 11: return NameMatches(facts, kDeedWords) ? 19 : 8;
    case 12: return 4;
    case 13:
    case 14:
    case 15: return 20;
    case 16: return 21;
    case 17: return 19;
    case 18:
    case 19:
    case 20: return 22;
    default: return -1;
    }
}

// -1 for families that decide nothing.
int32_t ByFamily(int32_t family) {
    switch (family) {
    case 3: return 4;
    case 4: return 0;
    case 5: return 1;
    case 9: return 23;
    case 10:
    case 11: return 22;
    default: return -1;
    }
}

struct WordRule {
    const char* terms;
    int32_t kind;
};

// Checked in order before the "stone of" prefix and kLaterNameRules, so a name holding both Scroll
// and Rune is written matter (8).
constexpr WordRule kNameRules[] = {
    {kDeedWords, 19},
    {"Potion, Tonic, Elixir, Totem", 5},
    {"Seed", 17},
    {"Scroll, Book, Guidebook, Map, Journal, Almanac, Letter, Note, Hearthstone, Soulstone, Guildstone", 8},
};

constexpr WordRule kLaterNameRules[] = {
    {"Tool, Tools", 9},
    {"Rune", 7},
    {"Key", 21},
    {"Mask", 2},
    {"Cooked, Uncooked, Stew, Pie, Bread, Roast", 6},
};

// Material words are tried before crafts, so a name word outweighs what the recipes say.
constexpr WordRule kMaterialWords[] = {
    {"Ore, Ingot, Nugget, Carbonite, Talenite, Brimidian, Thrallenite", 11},
    {"Log, Plank, Board, Lumber, Heartwood, Wood", 12},
    {"Hide, Leather, Skin, Pelt, Fur, Sinew", 13},
    {"Cloth, Fabric, Silk, Cotton, Wool, Thread, Flax, Malacinth, Yarn, Twine", 14},
    {"Crystal, Crystals", 10},
    {"Dough, Unbaked, Uncooked, Meat, Mutton, Venison, Chicken, Fertilizer", 16},
};

constexpr const char* kCreaturePartWords =
    "Claw, Tooth, Teeth, Tail, Wing, Leg, Heart, Eye, Scale, Flesh, Tentacle, Blood, Bone, Fang, Horn, Skull, "
    "Brains, Jaw, Mane, Beard, Shell, Foot, Gall, Sap, Bark";

// Substring tests on the lower-cased crafts list in a fixed order: a list holding both forging and
// alchemy gives 11.
int32_t ByCrafts(const std::string& crafts) {
    const std::string lower = text::Lower(crafts);
    if (Has(lower, "forging") || Has(lower, "smelting") || Has(lower, "jewelry")) return 11;
    if (Has(lower, "carpentry")) return 12;
    if (Has(lower, "leather")) return 13;
    if (Has(lower, "sewing")) return 14;
    if (Has(lower, "runecrafting")) return 10;
    if (Has(lower, "alchemy")) return 15;
    if (Has(lower, "mixing") || Has(lower, "brewing")) return 16;
    for (const char* craft : {"cooking", "baking", "milling", "planting", "harvesting"})
        if (Has(lower, craft)) return 16;
    return -1;
}

}  // namespace

bool NameMatches(const ItemFacts& facts, const std::string& terms) {
    return text::MatchesWords(facts.name, terms, text::WholeWord);
}

int32_t MaterialOf(const ItemFacts& facts) {
    for (const WordRule& rule : kMaterialWords)
        if (NameMatches(facts, rule.terms)) return rule.kind;
    if (const int32_t kind = ByCrafts(facts.crafts); kind >= 0) return kind;
    // Creature-part words count as alchemy only when neither a material word nor a craft decided.
    if (NameMatches(facts, kCreaturePartWords)) return 15;
    return kNoMaterial;
}

int32_t ItemKindOf(const ItemFacts& facts) {
    // The container flag comes first, so a container of any purpose or family is kind 24.
    if (facts.containerFlag) return kKindContainer;
    if (const int32_t kind = ByPurpose(facts); kind >= 0) return kind;
    if (const int32_t kind = ByFamily(facts.family); kind >= 0) return kind;
    for (const WordRule& rule : kNameRules)
        if (NameMatches(facts, rule.terms)) return rule.kind;
    // A lower-cased name beginning "stone of " is written matter.
    if (text::Lower(facts.name).rfind("stone of ", 0) == 0) return 8;
    for (const WordRule& rule : kLaterNameRules)
        if (NameMatches(facts, rule.terms)) return rule.kind;
    const int32_t material = MaterialOf(facts);
    // Unmatched names fall to 25; MaterialOf's 18 is reached only through purpose 6.
    return material == kNoMaterial ? kKindOther : material;
}

std::map<std::string, std::string> CraftsByIngredient(std::span<const lore::RecipeRow> recipes,
                                                      std::span<const lore::IngredientRow> ingredients) {
    std::map<std::string, std::vector<const char*>> kept;
    for (const lore::RecipeRow& recipe : recipes) {
        std::vector<std::string> taken;  // this recipe's ingredients, lower-cased, each once
        // The ingredient range is clamped to the table, and int64 sums keep first + count from
        // overflowing. Example: first 3 and count 2 over 4 rows reads only row 3.
        for (int64_t k = std::max(recipe.firstIngredient, 0);
             k < int64_t{recipe.firstIngredient} + recipe.ingredientCount && k < static_cast<int64_t>(ingredients.size());
             ++k) {
            std::string name = text::Lower(lore::TextOf(ingredients[static_cast<size_t>(k)].name));
            // Empty names are skipped, and a name used twice in one recipe counts once.
            if (!name.empty() && std::find(taken.begin(), taken.end(), name) == taken.end())
                taken.push_back(std::move(name));
        }
        const char* skill = lore::TextOf(recipe.skill);
        for (const std::string& name : taken) {
            std::vector<const char*>& skills = kept[name];
            bool known = false;
            // Skills compare ignoring case, so the first spelling met is the one kept.
            for (const char* earlier : skills) known = known || text::SameLower(earlier, skill);
            if (!known) skills.push_back(skill);
        }
    }
    std::map<std::string, std::string> joined;
    for (const auto& [name, skills] : kept) {
        std::string& text = joined[name];
        // Skills join in recipe order: a name used by Forging, then forging, then Smelting recipes
        // gets "Forging, Smelting".
        for (const char* skill : skills) text.append(text.empty() ? "" : ", ").append(skill);
    }
    return joined;
}

std::string CraftsUsing(std::span<const lore::RecipeRow> recipes, std::span<const lore::IngredientRow> ingredients,
                        const std::string& name) {
    // Builds the whole index on every call.
    const std::map<std::string, std::string> crafts = CraftsByIngredient(recipes, ingredients);
    const auto found = crafts.find(text::Lower(name));
    return found != crafts.end() ? found->second : "";
}

namespace {

struct CraftsIndex {
    RecipeTables from;
    std::map<std::string, std::string> crafts;
};

bool SameTables(const RecipeTables& a, const RecipeTables& b) {
    // Same stamp and the same spans by address and length; row contents are not compared.
    return a.stamp == b.stamp && a.recipes.data() == b.recipes.data() && a.recipes.size() == b.recipes.size() &&
           a.ingredients.data() == b.ingredients.data() && a.ingredients.size() == b.ingredients.size();
}

CraftsIndex MakeIndex(const RecipeTables& tables) {
    return {tables, CraftsByIngredient(tables.recipes, tables.ingredients)};
}

// Never destroyed: a read-ahead still making the index when the process ends
// must not find it gone.
MadeAhead<CraftsIndex>& AheadIndex() {
    static auto* ahead = new MadeAhead<CraftsIndex>;
    return *ahead;
}

// The index CraftsUsing answers from; game thread.
CraftsIndex& UsedIndex() {
    static CraftsIndex used;
    return used;
}

}  // namespace

RecipeTables RecipeTablesNow() { return {lore::TablesStamp(), lore::g_recipes, lore::g_ingredients}; }

void PreloadCrafts(const RecipeTables& tables) {
    AheadIndex().Make([&tables] { return MakeIndex(tables); });
}

std::string CraftsUsing(const std::string& name) {
    // The built-in tables never change; tests put others in their place.
    CraftsIndex& used = UsedIndex();
    const RecipeTables now = RecipeTablesNow();
    // Rebuilds only when the tables in place differ from those the index was made for. The ahead
    // index is taken and used only when it was made for these same tables; otherwise the index is
    // made here on the game thread.
    if (!SameTables(used.from, now)) {
        std::optional<CraftsIndex> ahead = AheadIndex().Take();
        used = ahead && SameTables(ahead->from, now) ? std::move(*ahead) : MakeIndex(now);
    }
    const auto found = used.crafts.find(text::Lower(name));
    return found != used.crafts.end() ? found->second : "";
}

void detail::ForgetCraftsIndex() {
    // Empties the used index and drops any ahead one.
    UsedIndex() = {};
    AheadIndex().Forget();
}

}  // namespace ashen::data
