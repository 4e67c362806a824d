/*
 * Decodes the scrambled Encounters table into maps of cells, each cell a list of creature ids, and
 * answers lookups on it. Decode reads the whole byte string into new maps and moves them into the
 * table only after every check passes, so a failed decode leaves the table cleared and not loaded.
 * Cell entries of a map go in through AddCell, and KeepFirstOfEach drops repeated ids afterwards.
 * EncounterCell turns tiles into cell indices, and CellsListing turns indices back into cell
 * coordinates.
 */
#include "core/data/encounter_table.h"

#include <algorithm>
#include <utility>

namespace ashen::data {

namespace {

using Ids = std::vector<int32_t>;
using Cells = std::map<int32_t, Ids>;

// The fewest bytes one map and one cell entry take (two u32 words each), handed to ReadCount with
// each count.
constexpr size_t kMapBytes = 8;
constexpr size_t kCellBytes = 8;
// Limits on each side of a map's grid and on W x H, as the format allows.
constexpr uint32_t kMostSide = 4096;
constexpr uint64_t kMostCells = 1000000;

// Lists up to this long drop repeats by a plain search.
constexpr size_t kShortList = 32;

// Drops every repeat of an id, keeping the first of each in place.
void KeepFirstOfEach(Ids& ids) {
    // Kept ids sit in ids[0, kept); kept never passes the element being read, so writing there is
    // in place. Example: 5 3 5 2 3 becomes 5 3 2.
    size_t kept = 0;
    if (ids.size() <= kShortList) {
        for (int32_t id : ids)
            if (std::find(ids.begin(), ids.begin() + kept, id) == ids.begin() + kept) ids[kept++] = id;
    } else {
        // Positions ordered by id, the first of equal ids first.
        std::vector<uint32_t> order(ids.size());
        for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
        // stable_sort keeps equal ids in position order, so within a run of one id every entry
        // after the first is a later repeat and is marked.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return ids[a] < ids[b]; });
        std::vector<bool> repeat(ids.size(), false);
        for (size_t k = 1; k < order.size(); ++k)
            if (ids[order[k]] == ids[order[k - 1]]) repeat[order[k]] = true;
        for (size_t k = 0; k < ids.size(); ++k)
            if (!repeat[k]) ids[kept++] = ids[k];
    }
    ids.resize(kept);
}

// The cell of that index, added empty when new. Cells mostly come in
// ascending order: those go straight to the end.
std::pair<Cells::iterator, bool> AddCell(Cells& cells, int32_t index) {
    // A key above the last one cannot be present yet, so the added flag is true without a lookup.
    if (cells.empty() || cells.rbegin()->first < index) return {cells.emplace_hint(cells.end(), index, Ids()), true};
    return cells.try_emplace(index);
}

}  // namespace

bool EncounterTable::Load(const std::string& path) { return LoadTable(*this, path); }

void EncounterTable::Clear() {
    loaded = false;
    Release(maps);
}

bool EncounterTable::Decode(std::string_view bytes, uint32_t maskStart) {
    // Cleared first, so every early return below leaves an empty table that is not loaded.
    Clear();
    TableReader in = TableReader::Scrambled(bytes, maskStart);
    // The version word must be 1.
    if (in.ReadU32() != 1) return false;

    uint32_t count = 0;
    if (!in.ReadCount(kMapBytes, count)) return false;
    std::vector<EncounterMap> newMaps(count);
    std::vector<int32_t> ids;
    ids.reserve(count);
    for (EncounterMap& map : newMaps) {
        map.id = in.ReadI32();
        if (!in.Ok() || map.id < 0) return false;
        ids.push_back(map.id);
        uint32_t cells = 0;
        if (!in.ReadCount(kCellBytes, cells)) return false;
        // A map without cells reads no W and H and keeps width and height 0.
        if (cells == 0) continue;
        const uint32_t width = in.ReadU32();
        const uint32_t height = in.ReadU32();
        if (!in.Ok() || width < 1 || width > kMostSide || height < 1 || height > kMostSide) return false;
        const uint64_t grid = static_cast<uint64_t>(width) * height;
        if (grid > kMostCells) return false;
        map.width = static_cast<int32_t>(width);
        map.height = static_cast<int32_t>(height);
        bool merged = false;
        for (uint32_t c = 0; c < cells; ++c) {
            const int32_t index = in.ReadI32();
            // A negative index or one at or past W x H rejects the whole table.
            if (!in.Ok() || index < 0 || static_cast<uint64_t>(index) >= grid) return false;
            uint32_t creatures = 0;
            if (!in.ReadCount(4, creatures)) return false;
            auto [cell, added] = AddCell(map.cells, index);
            // Repeats are possible only when a cell index came back or a cell got more than one
            // id; a lone id cannot repeat, so the dedup pass is skipped otherwise.
            merged |= !added || creatures > 1;
            std::vector<int32_t>& list = cell->second;
            // Only a new cell's list is reserved; a merged one just grows.
            if (added) list.reserve(creatures);
            for (uint32_t n = 0; n < creatures; ++n) {
                const int32_t creature = in.ReadI32();
                if (!in.Ok() || creature < 0) return false;
                list.push_back(creature);
            }
        }
        if (merged)
            for (auto& [index, list] : map.cells) KeepFirstOfEach(list);
    }
    // Map ids must be distinct, and no bytes may follow the last map.
    if (!AllDistinct(ids) || !in.AtEnd()) return false;

    // Only now does the table take the decoded maps.
    maps = std::move(newMaps);
    loaded = true;
    return true;
}

const EncounterTable& Encounters() {
    // One table for the process; each call passes it through Refreshed with the Encounters key.
    static EncounterTable table;
    return Refreshed(table, kEncountersTable);
}

const EncounterMap* FindMap(const EncounterTable& table, int32_t map) { return FindById(table.maps, map); }

const std::vector<int32_t>& EncounterCell(const EncounterTable& table, int32_t map, int32_t x, int32_t y) {
    static const std::vector<int32_t> empty;
    const EncounterMap* found = FindMap(table, map);
    // Negative tiles are rejected before the shift.
    if (found == nullptr || x < 0 || y < 0) return empty;
    // Cells are 16 tiles square: tile (37, 20) lies in cell (2, 1), index 2 + width.
    const int32_t cx = x >> 4;
    const int32_t cy = y >> 4;
    if (cx >= found->width || cy >= found->height) return empty;
    const auto cell = found->cells.find(cx + found->width * cy);
    return cell == found->cells.end() ? empty : cell->second;
}

std::vector<CellRef> CellsListing(const EncounterTable& table, int32_t creature, int32_t mapFilter) {
    std::vector<CellRef> found;
    for (const EncounterMap& map : table.maps) {
        if (mapFilter >= 0 && map.id != mapFilter) continue;
        for (const auto& [index, list] : map.cells)
            if (std::find(list.begin(), list.end(), creature) != list.end())
                found.push_back({map.id, index % map.width, index / map.width});
    }
    return found;
}

}  // namespace ashen::data
