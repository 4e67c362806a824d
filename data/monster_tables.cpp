/*
 * Looks up the built-in monster and craft tables. It does a case-insensitive binary search over
 * the bestiary, returns bounds-clipped slices of the drop and ingredient tables, maps damage kinds
 * to names, and keeps a counter that marks table replacements. BuiltIn depends on the bestiary
 * being sorted in CompareLowered's order. DropsOf and IngredientsOf both go through Run, which
 * clips a row's first/count pair to the table's size. The stamp advances only through
 * detail::NoteTablesChanged.
 */
#include "data/monster_tables.h"

#include <cstddef>

namespace ashen::lore {

namespace {

unsigned char LowerByte(char c) {
    // Only ASCII A–Z are lowered; every other byte, including those at 0x80 and above, is returned
    // unchanged.
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Negative, zero or positive as a is before, equal to or after b, both
// lower-cased byte by byte.
int CompareLowered(std::string_view a, std::string_view b) {
    const size_t shorter = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < shorter; ++i) {
        const unsigned char x = LowerByte(a[i]);
        const unsigned char y = LowerByte(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal prefixes the shorter name sorts first, so "wolf" comes before "wolf pup".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class Row>
std::span<const Row> Run(std::span<const Row> table, int32_t first, int32_t count) {
    // Example: with 10 rows, first 8 and count 5 give left 2, so rows 8–9 are returned. first 10,
    // a negative first, or count 0 all give an empty span.
    if (first < 0 || count <= 0 || static_cast<size_t>(first) >= table.size()) return {};
    const size_t left = table.size() - static_cast<size_t>(first);
    return table.subspan(static_cast<size_t>(first), static_cast<size_t>(count) < left ? count : left);
}

}  // namespace

const char* const g_damageKindNames[kDamageKindCount] = {
    "Normal", "Blunt", "Pierce", "Cut", "Arrow", "Magic Missile", "Nature", "Soul", "Mind", "Body", "Poison", "Disease",
};

const char* DamageKindName(int32_t kind) {
    return kind >= 0 && kind < kDamageKindCount ? g_damageKindNames[kind] : "?";
}

const BuiltInRow* BuiltIn(std::string_view name) {
    if (name.empty()) return nullptr;
    size_t low = 0;
    size_t high = g_bestiary.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        // A negative order means the row sorts before the name, so the search moves to the upper
        // half. TextOf turns a null row name into "".
        const int order = CompareLowered(TextOf(g_bestiary[middle].name), name);
        if (order == 0) return &g_bestiary[middle];
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

namespace {

uint64_t g_tablesStamp = 0;

}  // namespace

uint64_t TablesStamp() { return g_tablesStamp; }

void detail::NoteTablesChanged() { ++g_tablesStamp; }

std::span<const DropRow> DropsOf(const BuiltInRow& row) { return Run(g_drops, row.firstDrop, row.dropCount); }

std::span<const IngredientRow> IngredientsOf(const RecipeRow& recipe) {
    return Run(g_ingredients, recipe.firstIngredient, recipe.ingredientCount);
}

}  // namespace ashen::lore
