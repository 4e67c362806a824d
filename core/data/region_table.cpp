/*
 * Decodes the scrambled regions table into a list of grids tagged by id. Before anything is kept
 * it checks the version, every header, each grid's size against the bytes left, duplicate ids and
 * trailing bytes. Decode clears first and commits only after the whole input passes, so a failed
 * load leaves an empty, unloaded table. RegionValue then maps a tile position to its 16 x 16 cell
 * in one region's grid.
 */
#include "core/data/region_table.h"

#include <utility>

namespace ashen::data {

namespace {

// The size of one region header: id, width and height, each four bytes.
constexpr size_t kRegionBytes = 12;
constexpr uint32_t kMostRegionSide = 4096;
constexpr uint64_t kMostRegionCells = 1000000;

}  // namespace

bool RegionTable::Load(const std::string& path) { return LoadTable(*this, path); }

void RegionTable::Clear() {
    loaded = false;
    Release(regions);
}

bool RegionTable::Decode(std::string_view bytes, uint32_t maskStart) {
    Clear();
    TableReader in = TableReader::Scrambled(bytes, maskStart);
    if (in.ReadU32() != 1) return false;

    uint32_t count = 0;
    if (!in.ReadCount(kRegionBytes, count)) return false;
    std::vector<Region> read(count);
    std::vector<int32_t> ids;
    ids.reserve(count);
    for (Region& region : read) {
        region.id = in.ReadI32();
        const uint32_t width = in.ReadU32();
        const uint32_t height = in.ReadU32();
        // Ok is checked after all three reads, so a short input fails here before its values are
        // used.
        if (!in.Ok() || region.id < 0) return false;
        ids.push_back(region.id);
        if (width < 1 || width > kMostRegionSide || height < 1 || height > kMostRegionSide) return false;
        const uint64_t cells = static_cast<uint64_t>(width) * height;
        // The grid must fit in the bytes left before memory is reserved: 1,000 x 1,000 cells need
        // 4,000,000 bytes.
        if (cells > kMostRegionCells || cells > in.Left() / 4) return false;
        region.width = static_cast<int32_t>(width);
        region.height = static_cast<int32_t>(height);
        region.cells.resize(static_cast<size_t>(cells));
        for (int32_t& value : region.cells) value = in.ReadI32();
    }
    // A repeated id would make later regions unreachable through FindById, so it fails the whole
    // table.
    if (!AllDistinct(ids) || !in.AtEnd()) return false;

    regions = std::move(read);
    loaded = true;
    return true;
}

const RegionTable& Regions() {
    static RegionTable table;
    return Refreshed(table, kRegionsTable);
}

int32_t RegionValue(const std::vector<Region>& regions, int32_t id, int32_t x, int32_t y) {
    const Region* region = FindById(regions, id);
    if (region == nullptr || x < 0 || y < 0) return -1;
    // Each cell covers 16 tiles per side, so tile (37, 5) falls in cell (2, 0).
    const int32_t cx = x >> 4;
    const int32_t cy = y >> 4;
    if (cx >= region->width || cy >= region->height) return -1;
    // Row by row: in a grid 10 cells wide, cell (2, 3) is entry 2 + 10 x 3 = 32.
    const size_t at = static_cast<size_t>(cx) + static_cast<size_t>(region->width) * static_cast<size_t>(cy);
    return at < region->cells.size() ? region->cells[at] : -1;
}

}  // namespace ashen::data
