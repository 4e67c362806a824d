// The Encounters table (typed-table kind 2, "Data30", scrambled): for each
// map, the creature kinds that may be met in each cell of 16 x 16 tiles.
// After the version word:
//
//   u32 M; M maps: u32 id; u32 C; when C > 0: u32 W, H (1..4,096 each, W x H
//                  at most 1,000,000); C cells: u32 index (< W x H); u32 N;
//                  N creature ids
//
// A map with C = 0 has no W and H words. Cell entries of one map that name
// the same index merge: the cell keeps each id once, in order of first
// occurrence. Tile (x, y) lies in cell (x >> 4, y >> 4), index cx + W x cy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

struct EncounterMap {
    int32_t id = 0;      // the game's map number
    int32_t width = 0;   // cells across; 0 for a map without cells
    int32_t height = 0;  // cells down; 0 for a map without cells
    // Creature ids (object type numbers) by cell index, in ascending index.
    std::map<int32_t, std::vector<int32_t>> cells;

    bool operator==(const EncounterMap&) const = default;
};

// One cell that holds a creature.
struct CellRef {
    int32_t map = 0;
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const CellRef&) const = default;
};

struct EncounterTable {
    bool loaded = false;
    std::vector<EncounterMap> maps;
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    bool Decode(std::string_view bytes, uint32_t maskStart = kEncountersMaskStart);
    void Clear();
};

// The table read from the data folder's "Data30". Game thread only.
const EncounterTable& Encounters();

// The first map with that id, or null.
const EncounterMap* FindMap(const EncounterTable& table, int32_t map);
// The creature ids of the cell holding tile (x, y) of the map, or one shared
// empty list. Allocates nothing.
const std::vector<int32_t>& EncounterCell(const EncounterTable& table, int32_t map, int32_t x, int32_t y);
// Every cell holding the creature: maps in table order (only map `mapFilter`
// when it is 0 or more), cells in ascending index.
std::vector<CellRef> CellsListing(const EncounterTable& table, int32_t creature, int32_t mapFilter);

}  // namespace ashen::data
