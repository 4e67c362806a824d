/*
 * Plugs map names into the generic learned store: how a row's fields are read and written, that
 * rows with the same map number are one row, that a later non-empty name replaces the kept one,
 * and that nameless rows are dropped. Lookups go through the store's held-row index, and MapNameOf
 * falls back to a numbered label.
 */
#include "learned/worldgraph.h"

#include "learned/store_impl.h"

namespace worldgraph {

void MapNameFields(ashen::record::Fields& fields, MapName& row) {
    fields.OwnId(row.map);
    fields.Text("name", row.name);
}

bool SameMapName(const MapName& a, const MapName& b) { return a.map == b.map; }

void MergeMapName(MapName& kept, const MapName& recorded) {
    if (!recorded.name.empty()) kept.name = recorded.name;
}

bool KeepMapName(MapName& row) { return !row.name.empty(); }

ashen::learned::Options<MapName> StoreOptions(const std::string& title) {
    ashen::learned::Options<MapName> options;
    options.title = title;
    options.list = "map";
    options.version = 1;
    options.capacity = 1000000;
    options.fields = MapNameFields;
    options.minCells = 1;
    options.sameKey = SameMapName;
    options.mergeRecorded = MergeMapName;
    options.keep = KeepMapName;
    options.keyText = [](const MapName& row) { return ashen::record::Decimal(row.map); };
    return options;
}

const MapName* FindMapName(int32_t map) {
    // Only map is set, as SameMapName compares nothing else; a held index at or past the row count
    // is read as no row.
    const size_t held = g_store.HeldOfKey(MapName{map, {}});
    return held < g_store.m_rows.size() ? &g_store.m_rows[held] : nullptr;
}

std::string MapNameOf(int32_t map) {
    if (const MapName* row = FindMapName(map)) return row->name;
    return "map " + ashen::record::Decimal(map);
}

}  // namespace worldgraph

template class ashen::learned::Store<worldgraph::MapName>;
