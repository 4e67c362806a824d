// The row types of the store tests. Their stores are compiled once, in
// store_rows.cpp.
#pragma once

#include <cstdint>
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

}  // namespace storetest

extern template class ashen::learned::Store<storetest::Row>;
extern template class ashen::learned::Store<storetest::Fragile>;
extern template class ashen::learned::Store<storetest::MapName>;
