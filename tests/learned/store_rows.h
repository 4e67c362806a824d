// The row types of the store tests. Their stores are compiled once, in
// store_rows.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/nested_lists.h"
#include "learned/store.h"

namespace storetest {

// A row with a key ("name"), a shared count, a local time and a nested list.
struct Row {
    std::string name;
    int64_t count = 0;
    int64_t seen = 0;
    std::vector<townsfolk::Ware> wares;
};
void RowFields(ashen::record::Fields& fields, Row& row);

// A row type whose field function fails on a marked row, as a fault would.
struct Fragile {
    std::string name;
};
void FragileFields(ashen::record::Fields& fields, Fragile& row);

// Own numbers: the key is the row's own number.
struct MapName {
    int number = 0;
    std::string name;
};
void MapNameFields(ashen::record::Fields& fields, MapName& row);

// Own numbers, as MapName, and every copy counted: what a save copies of the
// rows on the game's thread (the writer copies none).
struct Counted {
    int number = 0;
    std::string name;
    Counted() = default;
    Counted(int n, std::string text) : number(n), name(std::move(text)) {}
    Counted(const Counted& other) : number(other.number), name(other.name) { NoteCopy(); }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted& other);
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted();
    // The copies made so far; `onCopy`, when set, is called at each.
    static int64_t copies;
    static std::function<void()> onCopy;
    // Called as any row goes, when set (from the thread that lets it go).
    static std::function<void(const Counted&)> onDrop;

private:
    static void NoteCopy();
};
void CountedFields(ashen::record::Fields& fields, Counted& row);

}  // namespace storetest

extern template class ashen::learned::Store<storetest::Row>;
extern template class ashen::learned::Store<storetest::Fragile>;
extern template class ashen::learned::Store<storetest::MapName>;
extern template class ashen::learned::Store<storetest::Counted>;
