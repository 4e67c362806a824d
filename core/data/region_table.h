// The Regions table (typed-table kind 3, "Data31", scrambled): for some maps
// a full grid of one value per cell of 16 x 16 tiles. After the version word:
//
//   u32 R; R regions: u32 id, W, H (1..4,096 each, W x H at most 1,000,000);
//                     W x H values, row by row
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

struct Region {
    int32_t id = 0;  // the game's map number
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int32_t> cells;  // width x height, row by row

    bool operator==(const Region&) const = default;
};

struct RegionTable {
    bool loaded = false;
    std::vector<Region> regions;
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    bool Decode(std::string_view bytes, uint32_t maskStart = kRegionsMaskStart);
    void Clear();
};

// The table read from the data folder's "Data31". Game thread only.
const RegionTable& Regions();

// The value of the cell holding tile (x, y) in the first region with that
// id; -1 when there is none.
int32_t RegionValue(const std::vector<Region>& regions, int32_t id, int32_t x, int32_t y);

}  // namespace ashen::data
