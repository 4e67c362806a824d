// The fake client's small maps for the path tests: the player on the
// underground (map 1) at (100, 100), where chunks 5..7 by 5..7 are loaded,
// grass but for a rock wall along x 104, with further tile types to place.
#pragma once

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "places/path_costs.h"
#include "places/path_search.h"
#include "tests/places/places_fixture.h"

namespace ashen::nav::test {

enum TileKind : int32_t { kNoType = 0, kGrass, kRock, kGate, kFord, kLedge, kKindCount };

class SmallMaps : public places::test::FakeClient {
protected:
    void SetUp() override {
        FakeClient::SetUp();
        detail::ForgetPathCosts();
        detail::ForgetPathSearch();
        m_game.LaySmallMaps();
        // A gate is blocked; a ledge has the second flag; a ford is of walk class 4.
        m_game.SetTileTypes({{"none"}, {"Grass", 1}, {"Rock", 2}, {"Gate", 1, true}, {"Ford", 4}, {"Ledge", 1}});
        game::Write<uint8_t>(TileTypeRecordAt(kLedge) + game::kTileTypeFlag134, 1);
        StandAt(1, 100, 100);
    }
    void TearDown() override {
        detail::ForgetPathCosts();
        detail::ForgetPathSearch();
        FakeClient::TearDown();
    }
    uintptr_t TileTypeRecordAt(int32_t index) {
        const uintptr_t table = game::ReadPointer(m_game.Addresses().pTileTable);
        return game::ReadPointer(table + game::kTileTableFirst) + game::kTileTypeStride * static_cast<uintptr_t>(index);
    }
    // Sets one tile of the underground's loaded chunks (ids 1..9 for chunks
    // 5..7 by 5..7) to a tile type.
    void SetTile(int32_t x, int32_t y, int32_t kind) {
        const int32_t id = (y / 16 - 5) * 3 + (x / 16 - 5) + 1;
        std::vector<int32_t> tiles(game::kChunkEntries);
        const uintptr_t at = ChunkIndexesOf(id);
        for (int32_t i = 0; i < game::kChunkEntries; ++i) tiles[size_t(i)] = game::Read<int32_t>(at + 4 * uintptr_t(i));
        tiles[size_t((y & 15) * 16 + (x & 15))] = kind;
        m_game.SetChunkTiles(id, tiles);
    }
    uintptr_t ChunkIndexesOf(int32_t id) {
        MapView view;
        EXPECT_TRUE(CurrentMap(view));
        return ChunkIndexes(view, id);
    }
    // An object in the world on the underground; a new tick lets it be seen.
    uintptr_t Put(uint32_t id, int32_t x, int32_t y, uint32_t flags, int32_t type = 0) {
        sim::FakeObject o;
        o.id = id;
        o.type = type;
        o.x = x;
        o.y = y;
        o.map = 1;
        o.flags = flags | game::kFlagListed;
        return m_game.AddObject(o);
    }
    void NextTick() { game::NewTick(); }
};

}  // namespace ashen::nav::test
