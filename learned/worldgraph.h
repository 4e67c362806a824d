// Learned map names: one display name per map number, as the game's own map
// record gives it while the character walks the map.
#pragma once

#include <cstdint>
#include <string>

#include "core/record/fields.h"
#include "learned/store.h"

namespace worldgraph {

struct MapName {
    int32_t map = -1;  // the row's own number: the key's number, never a cell
    std::string name;  // never empty in a kept row
};

void MapNameFields(ashen::record::Fields& fields, MapName& row);
bool SameMapName(const MapName& a, const MapName& b);
// A recorded non-empty name replaces the kept one.
void MergeMapName(MapName& kept, const MapName& recorded);
bool KeepMapName(MapName& row);
ashen::learned::Options<MapName> StoreOptions(const std::string& title);

}  // namespace worldgraph

extern template class ashen::learned::Store<worldgraph::MapName>;

namespace worldgraph {

inline ashen::learned::Store<MapName> g_store{StoreOptions("WorldGraph")};

// The held row of the map (found by the store's index of its rows); null
// when none is.
const MapName* FindMapName(int32_t map);
// The learned name of the map, or "map " and its number.
std::string MapNameOf(int32_t map);

}  // namespace worldgraph
