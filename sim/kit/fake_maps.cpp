// The fake client's maps: the map manager with its circular list of maps,
// map records with their chunk tables, the chunk cache's two functions and
// the tile-type table, laid out at the client's offsets.
#include <algorithm>
#include <cstring>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_memory.h"

namespace ashen::sim {

namespace {

using namespace kit;

// Only the head pointer and the map count are written into the manager by this code.
constexpr size_t kMapManagerBytes = 0x40;

}  // namespace

// The chunk cache's functions: the record the client keeps for a chunk id,
// or 0 for another object or an id the cache does not hold.
struct FakeGame::PlayedMaps {
    // Counts every call in chunkCalls, hit or not, and answers only when self is the object stored
    // at pChunkCache, returning the chunk's record address as 32 bits.
    static uint32_t Chunk(FakeGame& g, const std::map<int32_t, uintptr_t>& chunks, uintptr_t self, uint32_t id) {
        ++g.chunkCalls;
        const auto it = chunks.find(static_cast<int32_t>(id));
        const bool cache = self == game::ReadPointer(g.m_played.addresses.pChunkCache);
        return cache && it != chunks.end() ? static_cast<uint32_t>(it->second) : 0;
    }
    static uint32_t ChunkGet(uintptr_t self, uint32_t id) {
        // ChunkGet serves records from m_chunkTiles, ChunkGetColour from m_chunkColours.
        FakeGame& g = Playing("fnChunkGet");
        return Chunk(g, g.m_chunkTiles, self, id);
    }
    static uint32_t ChunkGetColour(uintptr_t self, uint32_t id) {
        FakeGame& g = Playing("fnChunkGetColour");
        return Chunk(g, g.m_chunkColours, self, id);
    }
};

// Stores the two functions' addresses in the address slots, where the played code finds and calls
// them as the client's.
void FakeGame::PlayMapFunctions() {
    game::AddressSlots& a = m_played.addresses;
    a.fnChunkGet = reinterpret_cast<uintptr_t>(&PlayedMaps::ChunkGet);
    a.fnChunkGetColour = reinterpret_cast<uintptr_t>(&PlayedMaps::ChunkGetColour);
}

uintptr_t FakeGame::AddGameMap(int32_t number, int32_t width, int32_t height, const std::string& name) {
    const game::AddressSlots& a = m_played.addresses;
    // The manager, a head entry whose next points to itself (an empty circular list), the chunk
    // cache and the tile table are created with the first map and reused after.
    uintptr_t manager = game::ReadPointer(a.pMapMgr);
    if (!manager) {
        manager = Record(kMapManagerBytes);
        PutPointer(a.pMapMgr, manager);
    }
    uintptr_t head = game::ReadPointer(manager + game::kMapMgrHead);
    if (!head) {
        head = Record(game::kMapEntryBytes);
        PutPointer(head + game::kMapEntryNext, head);
        PutPointer(manager + game::kMapMgrHead, head);
    }
    if (!game::ReadPointer(a.pChunkCache)) PutPointer(a.pChunkCache, Record(kPlaceBytes));
    if (!game::ReadPointer(a.pTileTable)) PutPointer(a.pTileTable, Record(kPlaceBytes));

    const uintptr_t record = Record(game::kMapRecordBytes);
    game::Write<int32_t>(record + game::kMapWidth, width);
    game::Write<int32_t>(record + game::kMapHeight, height);
    // One 4-byte chunk id per chunk, at least 1 by 1: 128 by 128 gives 16384 ids in 65536 bytes; a
    // zero or negative side counts as 1.
    const size_t chunks = static_cast<size_t>(std::max(width, 1)) * static_cast<size_t>(std::max(height, 1));
    PutPointer(record + game::kMapChunks, Record(4 * chunks));
    if (!name.empty()) PutClientText(record + game::kMapName, name);

    // Appended before the head: the list stays in the order maps were added.
    uintptr_t last = head;
    while (game::ReadPointer(last + game::kMapEntryNext) != head) last = game::ReadPointer(last + game::kMapEntryNext);
    const uintptr_t entry = Record(game::kMapEntryBytes);
    game::Write<int32_t>(entry + game::kMapEntryNumber, number);
    PutPointer(entry + game::kMapEntryRecord, record);
    PutPointer(entry + game::kMapEntryNext, head);
    PutPointer(last + game::kMapEntryNext, entry);
    const int32_t count = game::Read<int32_t>(manager + game::kMapMgrCount);
    // The count is one past the highest number added and never shrinks: maps 0 and 1 give 2; a
    // lone map 5 gives 6.
    game::Write<int32_t>(manager + game::kMapMgrCount, std::max(count, number + 1));
    return record;
}

void FakeGame::PlaceChunk(uintptr_t map, int32_t cx, int32_t cy, int32_t chunkId) {
    const int32_t width = game::Read<int32_t>(map + game::kMapWidth);
    const uintptr_t table = game::ReadPointer(map + game::kMapChunks);
    // Row-major with no bounds check: width 128 and chunk (6, 5) write the id at index 646, byte
    // 2584.
    game::Write<int32_t>(table + 4 * static_cast<uintptr_t>(cy * width + cx), chunkId);
}

void FakeGame::SetChunkTiles(int32_t chunkId, const std::vector<int32_t>& indexes) {
    // A second call for the same id rewrites the same record; short vectors are filled with 0 and
    // extra values ignored.
    uintptr_t& at = m_chunkTiles[chunkId];
    if (!at) at = Record(4 * game::kChunkEntries);
    for (size_t i = 0; i < game::kChunkEntries; ++i)
        game::Write<int32_t>(at + 4 * i, i < indexes.size() ? indexes[i] : 0);
}

void FakeGame::SetChunkColours(int32_t chunkId, const std::vector<uint16_t>& colours) {
    uintptr_t& at = m_chunkColours[chunkId];
    if (!at) at = Record(2 * game::kChunkEntries);
    for (size_t i = 0; i < game::kChunkEntries; ++i)
        game::Write<uint16_t>(at + 2 * i, i < colours.size() ? colours[i] : 0);
}

void FakeGame::SetTileTypes(const std::vector<FakeTileType>& types) {
    const game::AddressSlots& a = m_played.addresses;
    uintptr_t table = game::ReadPointer(a.pTileTable);
    if (!table) {
        table = Record(kPlaceBytes);
        PutPointer(a.pTileTable, table);
    }
    // An empty list stores first and end as 0, an empty range.
    const uintptr_t first = types.empty() ? 0 : Record(game::kTileTypeStride * types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        const uintptr_t type = first + game::kTileTypeStride * i;
        if (!types[i].name.empty()) PutClientText(type + game::kTileTypeName, types[i].name);
        game::Write<int32_t>(type + game::kTileTypeWalkClass, types[i].walkClass);
        game::Write<uint8_t>(type + game::kTileTypeBlocked, types[i].blocked ? 1 : 0);
    }
    PutPointer(table + game::kTileTableFirst, first);
    // End is one past the last type.
    PutPointer(table + game::kTileTableEnd, first + game::kTileTypeStride * types.size());
}

void FakeGame::LaySmallMaps() {
    // Tile indexes 1 and 2 in the chunks below select Grass and Rock; index 0 is the "none" type.
    SetTileTypes({{"none"}, {"Grass", 1}, {"Rock", 2}});
    AddGameMap(0, 256, 256, "Overworld");
    const uintptr_t underground = AddGameMap(1, 128, 128, "Underground");
    std::vector<int32_t> grass(game::kChunkEntries, 1);
    std::vector<int32_t> walled = grass;
    // 104 % 16 is 8: column 8 of each row of the walled chunk is Rock.
    for (int32_t row = 0; row < game::kChunkTiles; ++row) walled[row * game::kChunkTiles + 104 % 16] = 2;
    int32_t id = 1;
    // Chunks 5 to 7 on both axes get ids 1 to 9 row by row: (5,5) is 1, (7,5) is 3, (5,6) is 4,
    // (7,7) is 9; the middle column, cx 6, is walled and coloured apart.
    for (int32_t cy = 5; cy <= 7; ++cy) {
        for (int32_t cx = 5; cx <= 7; ++cx, ++id) {
            PlaceChunk(underground, cx, cy, id);
            SetChunkTiles(id, cx == 6 ? walled : grass);
            SetChunkColours(id, std::vector<uint16_t>(game::kChunkEntries, cx == 6 ? 0x2A45 : 0x1A04));
        }
    }
}

}  // namespace ashen::sim
