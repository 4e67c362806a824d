// The player's current map and its tiles, read from the game's map manager,
// map records, chunk cache and tile-type table. Every question starts from a
// cached view of the map, renewed at most once per tick counter value unless
// the game's pointers or the player's map change. Tiles outside the map, on
// an unloaded chunk or without a valid view answer false, -1, an empty text
// or colour 0. The player's map and tile themselves are read in
// core/nav/player_tile.h.
//
// Game's thread only: the cache is unguarded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/nav/player_tile.h"

namespace ashen::nav {

// The cached view of the player's current map.
struct MapView {
    int32_t map = -1;
    int32_t width = 0;   // chunks
    int32_t height = 0;  // chunks
    uintptr_t record = 0;
    uintptr_t chunkTable = 0;  // ints, one per chunk, row by row
    uintptr_t chunkCache = 0;
    uintptr_t tileTypes = 0;  // the first tile-type record
    uint32_t tileTypeCount = 0;
};

// Walk classes of a tile type.
inline constexpr int32_t kWalkBlockedA = 2;
inline constexpr int32_t kWalkBlockedB = 3;
inline constexpr int32_t kWalkClass4 = 4;

// True with the view copied out when the view is valid.
bool CurrentMap(MapView& view);
// The map record's name (1 to 4096 characters); empty otherwise.
std::string MapName();
// Width and height in tiles, set only when the view is valid.
bool MapSizeTiles(int32_t& width, int32_t& height);
// Chunks above 0 in the table, and width x height; both 0 first.
bool ChunksLoaded(int32_t& loaded, int32_t& total);
// The chunk table with values below 0 as 0, and its size in chunks.
bool ChunkTable(std::vector<int32_t>& chunks, int32_t& width, int32_t& height);
// The map record's byte for the chunk of (x, y) is not 0.
bool ChunkFlag(int32_t x, int32_t y);
bool TileLoaded(int32_t x, int32_t y);
// A valid type whose walk class is not 2, 3 or 4 and that is not blocked.
bool TileWalkable(int32_t x, int32_t y);
// A valid type of walk class 4 that is not blocked.
bool TileClass4(int32_t x, int32_t y);
// -1 when unknown.
int32_t TileWalkClass(int32_t x, int32_t y);
// The type index, 1 to count - 1; -1 when unknown.
int32_t TileType(int32_t x, int32_t y);
// The type's name (1 to 4096 characters); empty otherwise.
std::string TileTypeName(int32_t x, int32_t y);
// One row of bits per tile row of the chunk, bit c for column c, 1 where the
// tile cannot be passed (mode 1: passable is walk class 4; otherwise walk
// classes other than 2, 3 and 4). All 1 first; false without the chunk.
bool ChunkBlockedBits(int32_t chunkId, uint16_t bits[16], int32_t mode);
// The tile's colour: 0xFF in the top byte, then blue, green, red; 0 when the
// tile is not loaded.
uint32_t TileColour(int32_t x, int32_t y);
// The colours of tiles x..x+width-1 by y..y+height-1 into a width x height
// buffer, row by row; 0 where not loaded.
bool TileColours(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* buffer);
// One colour per `step` tiles: entry (i, j) is the tile (x + step / 2 + j
// step, y + step / 2 + i step).
bool SampleTileColours(int32_t x, int32_t y, int32_t step, int32_t columns, int32_t rows, uint32_t* buffer);
// The game's view shows the player's map with one of its two flags set.
bool ViewFlagsOnPlayerMap();
// The player's type definition is of kind 10 with its word at 708 equal to 1.
bool PlayerTypeIsKind10();

// A chunk colour (red bits 10-14, green 5-9, blue 0-4) as an overlay colour.
uint32_t WidenColour(uint16_t colour);

// ---- steps over a view already taken, for callers that ask tile by tile
bool OnMap(const MapView& view, int32_t x, int32_t y);
// The chunk table's entry for the chunk of (x, y), a tile on the map.
int32_t ChunkIdAt(const MapView& view, int32_t x, int32_t y);
// The chunk's 256 tile-type indexes, row by row; 0 for an id of 0 or less or
// a chunk the cache does not hold.
uintptr_t ChunkIndexes(const MapView& view, int32_t chunkId);
// The tile-type record of an index in 1..count - 1, or 0.
uintptr_t TypeRecord(const MapView& view, int32_t index);
// The type's walk class passes for the mode (as ChunkBlockedBits) and it is
// not blocked.
bool TypePasses(uintptr_t type, int32_t mode);

namespace detail {
// Forgets the cached view, as a new load of the library does.
void ForgetMapView();
}  // namespace detail

}  // namespace ashen::nav
