/*
 * Reads the current map's layout from the game client's memory and answers tile questions about
 * it: whether a tile is loaded or walkable, and what type, name and colour it has. View builds a
 * MapView from the map manager's record of the player's map and caches it. It rebuilds whenever
 * the tick count, any of the three root pointers or the player's map differs from the last call,
 * so callers on one tick share one lookup. A tile is found through its chunk: the chunk table
 * gives an id per 16-by-16 block, a client call turns that id into the chunk's type indexes or
 * colours, and a type index selects a record in the tile-type table. Chunk ids of 0 or below mean
 * no chunk, and a failed lookup yields 0, -1, an empty string or false.
 */
#include "places/player_map.h"

#include <algorithm>
#include <cstring>

#include "core/game/addresses.h"
#include "core/game/client_call.h"
#include "core/game/client_records.h"
#include "core/game/client_string.h"
#include "core/game/memory.h"
#include "core/game/objects.h"

namespace ashen::nav {

namespace {

using game::Addresses;
using game::Read;
using game::ReadPointer;

// Upper bound on the map's width and height in chunks; ComputeView accepts sizes 1 to 4096.
constexpr int32_t kMostChunks = 4096;  // chunks across and down

// Everything whose change makes the cached view stale.
struct ViewKey {
    uint32_t tick = 0;
    uintptr_t mapManager = 0;
    uintptr_t chunkCache = 0;
    uintptr_t tileTable = 0;
    int32_t playerMap = -1;
    bool operator==(const ViewKey&) const = default;
};

// computed says a key has been tried and valid says the try gave a usable view, so a failed lookup
// is also kept until the key changes.
struct ViewCache {
    bool computed = false;
    ViewKey key;
    MapView view;
    bool valid = false;
};

ViewCache g_cache;

// The map manager's record of the map, or 0.
uintptr_t FindMapRecord(uintptr_t manager, int32_t map) {
    // The entries form a ring through kMapEntryNext that starts after head; the walk stops back at
    // head, at a null link or after kMostGameMaps steps.
    const uintptr_t head = ReadPointer(manager + game::kMapMgrHead);
    if (!head) return 0;
    uintptr_t entry = ReadPointer(head + game::kMapEntryNext);
    for (int n = 0; entry && entry != head && n < game::kMostGameMaps; ++n) {
        if (Read<int32_t>(entry + game::kMapEntryNumber) == map) return ReadPointer(entry + game::kMapEntryRecord);
        entry = ReadPointer(entry + game::kMapEntryNext);
    }
    return 0;
}

bool ComputeView(const ViewKey& key, MapView& view) {
    if (!key.mapManager || !key.chunkCache || !key.tileTable) return false;
    // The map number must lie below the manager's map count.
    if (key.playerMap < 0 || key.playerMap >= Read<int32_t>(key.mapManager + game::kMapMgrCount)) return false;
    const uintptr_t record = FindMapRecord(key.mapManager, key.playerMap);
    if (!record) return false;
    view.map = key.playerMap;
    view.width = Read<int32_t>(record + game::kMapWidth);
    view.height = Read<int32_t>(record + game::kMapHeight);
    view.record = record;
    view.chunkTable = ReadPointer(record + game::kMapChunks);
    view.chunkCache = key.chunkCache;
    // The end first: in the other order GCC 12's -Warray-bounds takes the
    // first read for one at a small constant address.
    const uintptr_t end = ReadPointer(key.tileTable + game::kTileTableEnd);
    view.tileTypes = ReadPointer(key.tileTable + game::kTileTableFirst);
    // Only a non-null first with the end above it gives a count; otherwise tileTypeCount stays 0
    // and TypeRecord refuses every index.
    if (view.tileTypes && end > view.tileTypes) {
        view.tileTypeCount = static_cast<uint32_t>((end - view.tileTypes) / game::kTileTypeStride);
    }
    // Casting width - 1 to unsigned turns 0 and negatives into huge values, so one compare keeps 1
    // to 4096: width 0 becomes 0xFFFFFFFF and fails.
    const bool sized = static_cast<uint32_t>(view.width - 1) < kMostChunks &&
                       static_cast<uint32_t>(view.height - 1) < kMostChunks;
    return sized && view.chunkTable != 0;
}

// The view when valid, or null.
const MapView* View() {
    ViewKey key;
    key.tick = game::TickCount();
    key.mapManager = ReadPointer(Addresses.pMapMgr);
    key.chunkCache = ReadPointer(Addresses.pChunkCache);
    key.tileTable = ReadPointer(Addresses.pTileTable);
    key.playerMap = PlayerMap();
    // computed keeps a default key from matching on the first call.
    if (!g_cache.computed || !(g_cache.key == key)) {
        g_cache.computed = true;
        g_cache.key = key;
        // The view is reset before computing, so a failed compute keeps no fields from the
        // previous map.
        g_cache.view = MapView{};
        g_cache.valid = ComputeView(key, g_cache.view);
    }
    return g_cache.valid ? &g_cache.view : nullptr;
}

int32_t ChunkIndex(const MapView& view, int32_t x, int32_t y) {
    // Row-major chunk index: tile (35, 20) on a map 10 chunks wide is chunk row 1, column 2, index
    // 12.
    return (y >> 4) * view.width + (x >> 4);
}

uintptr_t ChunkColours(const MapView& view, int32_t chunkId) {
    // Ids of 0 or below never reach the client call.
    return chunkId > 0 ? game::CallClient(Addresses.fnChunkGetColour, view.chunkCache, static_cast<uint32_t>(chunkId))
                       : 0;
}

bool Blocked(uintptr_t type) { return Read<uint8_t>(type + game::kTileTypeBlocked) != 0; }

int32_t WalkClass(uintptr_t type) { return Read<int32_t>(type + game::kTileTypeWalkClass); }

bool Passes(int32_t walkClass, int32_t mode) {
    // Mode 1 accepts only kWalkClass4; any other mode accepts every class except kWalkBlockedA,
    // kWalkBlockedB and kWalkClass4.
    if (mode == 1) return walkClass == kWalkClass4;
    return walkClass != kWalkBlockedA && walkClass != kWalkBlockedB && walkClass != kWalkClass4;
}

// Index within the chunk: tile (35, 20) is row 4, column 3, entry 4 * kChunkTiles + 3.
int32_t Entry(int32_t x, int32_t y) { return (y & 15) * game::kChunkTiles + (x & 15); }

// The tile's type record, or 0 when the tile or its type is unknown.
uintptr_t TileTypeRecord(int32_t x, int32_t y, int32_t* index = nullptr) {
    const MapView* view = View();
    if (!view || !OnMap(*view, x, y)) return 0;
    const uintptr_t indexes = ChunkIndexes(*view, ChunkIdAt(*view, x, y));
    if (!indexes) return 0;
    // Each tile holds a 4-byte type index.
    const int32_t type = Read<int32_t>(indexes + 4 * static_cast<uintptr_t>(Entry(x, y)));
    const uintptr_t record = TypeRecord(*view, type);
    // index is written only when a record was found, so callers keep their default on failure.
    if (record && index) *index = type;
    return record;
}

std::string GameText(uintptr_t at) {
    std::string text;
    return game::ReadClientString(at, text) ? text : std::string();
}

uint32_t ColourAt(uintptr_t colours, int32_t x, int32_t y) {
    // Each tile's colour is two bytes, at the same entry index as its type.
    return WidenColour(Read<uint16_t>(colours + 2 * static_cast<uintptr_t>(Entry(x, y))));
}

}  // namespace

uint32_t WidenColour(uint16_t colour) {
    // Five-bit channels widen to eight by repeating their top bits in the low ones, so 31 becomes
    // 255 and 0 stays 0; the result has alpha FF, blue in the high byte and red in the low one.
    const auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
    const uint32_t red = widen((colour >> 10) & 31u);
    const uint32_t green = widen((colour >> 5) & 31u);
    const uint32_t blue = widen(colour & 31u);
    return 0xFF000000u | (blue << 16) | (green << 8) | red;
}

bool OnMap(const MapView& view, int32_t x, int32_t y) {
    // The bounds are in tiles while the view's width and height are in chunks.
    return x >= 0 && y >= 0 && x < view.width * game::kChunkTiles && y < view.height * game::kChunkTiles;
}

int32_t ChunkIdAt(const MapView& view, int32_t x, int32_t y) {
    return Read<int32_t>(view.chunkTable + 4 * static_cast<uintptr_t>(ChunkIndex(view, x, y)));
}

uintptr_t ChunkIndexes(const MapView& view, int32_t chunkId) {
    return chunkId > 0 ? game::CallClient(Addresses.fnChunkGet, view.chunkCache, static_cast<uint32_t>(chunkId)) : 0;
}

uintptr_t TypeRecord(const MapView& view, int32_t index) {
    // Index 0 and any index at or past the counted types give 0, so type 0 counts as unknown.
    if (index < 1 || static_cast<uint32_t>(index) >= view.tileTypeCount) return 0;
    return view.tileTypes + static_cast<uintptr_t>(index) * game::kTileTypeStride;
}

bool TypePasses(uintptr_t type, int32_t mode) { return Passes(WalkClass(type), mode) && !Blocked(type); }

// Dropping the whole cache makes the next View recompute, even on the same tick.
void detail::ForgetMapView() { g_cache = ViewCache{}; }

bool CurrentMap(MapView& view) {
    const MapView* current = View();
    if (current) view = *current;
    return current != nullptr;
}

std::string MapName() {
    const MapView* view = View();
    return view ? GameText(view->record + game::kMapName) : std::string();
}

bool MapSizeTiles(int32_t& width, int32_t& height) {
    const MapView* view = View();
    if (!view) return false;
    width = view->width * game::kChunkTiles;
    height = view->height * game::kChunkTiles;
    return true;
}

bool ChunksLoaded(int32_t& loaded, int32_t& total) {
    loaded = 0;
    total = 0;
    const MapView* view = View();
    if (!view) return false;
    // Total covers every cell of the chunk grid; loaded counts those with a positive id.
    total = view->width * view->height;
    for (int32_t i = 0; i < total; ++i) {
        if (Read<int32_t>(view->chunkTable + 4 * static_cast<uintptr_t>(i)) > 0) ++loaded;
    }
    return true;
}

bool ChunkTable(std::vector<int32_t>& chunks, int32_t& width, int32_t& height) {
    chunks.clear();
    width = 0;
    height = 0;
    const MapView* view = View();
    if (!view) return false;
    width = view->width;
    height = view->height;
    chunks.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Negative ids are stored as 0, so the result holds only positive ids or 0.
    for (size_t i = 0; i < chunks.size(); ++i) chunks[i] = std::max(Read<int32_t>(view->chunkTable + 4 * i), 0);
    return true;
}

bool ChunkFlag(int32_t x, int32_t y) {
    const MapView* view = View();
    if (!view || !OnMap(*view, x, y)) return false;
    const uintptr_t flags = ReadPointer(view->record + game::kMapChunkFlags);
    // One flag byte per chunk, at the chunk's row-major index.
    return flags && Read<uint8_t>(flags + static_cast<uintptr_t>(ChunkIndex(*view, x, y))) != 0;
}

bool TileLoaded(int32_t x, int32_t y) {
    const MapView* view = View();
    return view && OnMap(*view, x, y) && ChunkIndexes(*view, ChunkIdAt(*view, x, y)) != 0;
}

bool TileWalkable(int32_t x, int32_t y) {
    const uintptr_t type = TileTypeRecord(x, y);
    // The same test TypePasses makes in mode 0.
    return type && Passes(WalkClass(type), 0) && !Blocked(type);
}

bool TileClass4(int32_t x, int32_t y) {
    const uintptr_t type = TileTypeRecord(x, y);
    return type && WalkClass(type) == kWalkClass4 && !Blocked(type);
}

int32_t TileWalkClass(int32_t x, int32_t y) {
    const uintptr_t type = TileTypeRecord(x, y);
    return type ? WalkClass(type) : -1;
}

int32_t TileType(int32_t x, int32_t y) {
    int32_t index = -1;
    // index stays -1 when no record is found.
    TileTypeRecord(x, y, &index);
    return index;
}

std::string TileTypeName(int32_t x, int32_t y) {
    const uintptr_t type = TileTypeRecord(x, y);
    return type ? GameText(type + game::kTileTypeName) : std::string();
}

bool ChunkBlockedBits(int32_t chunkId, uint16_t bits[16], int32_t mode) {
    // Every bit starts set, so a failed lookup reports the whole chunk as blocked.
    std::fill(bits, bits + game::kChunkTiles, uint16_t{0xFFFF});
    const MapView* view = View();
    if (chunkId <= 0 || !view) return false;
    const uintptr_t indexes = ChunkIndexes(*view, chunkId);
    if (!indexes) return false;
    for (int32_t row = 0; row < game::kChunkTiles; ++row) {
        uint16_t line = 0;
        for (int32_t column = 0; column < game::kChunkTiles; ++column) {
            const int32_t index = Read<int32_t>(indexes + 4 * static_cast<uintptr_t>(Entry(column, row)));
            const uintptr_t type = TypeRecord(*view, index);
            // Bit column is set for a tile that does not pass: a row whose first tile alone is
            // blocked reads 0x0001.
            if (!type || !Passes(WalkClass(type), mode) || Blocked(type)) line |= static_cast<uint16_t>(1u << column);
        }
        bits[row] = line;
    }
    return true;
}

uint32_t TileColour(int32_t x, int32_t y) {
    const MapView* view = View();
    if (!view || !OnMap(*view, x, y)) return 0;
    const uintptr_t colours = ChunkColours(*view, ChunkIdAt(*view, x, y));
    return colours ? ColourAt(colours, x, y) : 0;
}

bool TileColours(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* buffer) {
    if (width < 1 || height < 1 || !buffer) return false;
    // The whole buffer is zeroed first, so tiles off the map or in unloaded chunks read 0.
    std::fill(buffer, buffer + static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    const MapView* view = View();
    if (!view) return false;
    // Computed in 64 bits so that x + width and the map's tile size cannot overflow.
    const int64_t mapWidth = int64_t{view->width} * game::kChunkTiles;
    const int64_t mapHeight = int64_t{view->height} * game::kChunkTiles;
    const int64_t right = int64_t{x} + width;  // one past the last column
    const int64_t bottom = int64_t{y} + height;
    // A rectangle wholly off the map still succeeds, with an all-zero buffer.
    if (right <= 0 || bottom <= 0 || x >= mapWidth || y >= mapHeight) return true;
    const int32_t left = static_cast<int32_t>(std::max<int64_t>(x, 0));
    const int32_t top = static_cast<int32_t>(std::max<int64_t>(y, 0));
    const int32_t lastX = static_cast<int32_t>(std::min(right, mapWidth) - 1);
    const int32_t lastY = static_cast<int32_t>(std::min(bottom, mapHeight) - 1);
    // Goes chunk by chunk so each chunk's colours are fetched once; x 10 with width 30 covers
    // columns 10 to 39, chunks 0 to 2.
    for (int32_t chunkY = top >> 4; chunkY <= lastY >> 4; ++chunkY) {
        for (int32_t chunkX = left >> 4; chunkX <= lastX >> 4; ++chunkX) {
            const uintptr_t colours = ChunkColours(*view, ChunkIdAt(*view, chunkX << 4, chunkY << 4));
            if (!colours) continue;
            const int32_t fromY = std::max(top, chunkY << 4);
            const int32_t toY = std::min(lastY, (chunkY << 4) + 15);
            const int32_t fromX = std::max(left, chunkX << 4);
            const int32_t toX = std::min(lastX, (chunkX << 4) + 15);
            for (int32_t ty = fromY; ty <= toY; ++ty) {
                for (int32_t tx = fromX; tx <= toX; ++tx) {
                    // Buffer positions are relative to the requested x and y, not the clamped left
                    // and top, so a rectangle starting at x -5 fills from column 5.
                    buffer[static_cast<size_t>(ty - y) * static_cast<size_t>(width) + static_cast<size_t>(tx - x)] =
                        ColourAt(colours, tx, ty);
                }
            }
        }
    }
    return true;
}

bool SampleTileColours(int32_t x, int32_t y, int32_t step, int32_t columns, int32_t rows, uint32_t* buffer) {
    if (!buffer || columns < 1 || rows < 1 || step < 1) return false;
    std::fill(buffer, buffer + static_cast<size_t>(columns) * static_cast<size_t>(rows), 0u);
    const MapView* view = View();
    if (!view) return false;
    int32_t lastChunk = 0;
    uintptr_t colours = 0;
    for (int32_t i = 0; i < rows; ++i) {
        // Samples the middle of each step-sized cell: with y 0 and step 8 the rows read tiles 4,
        // 12, 20 and so on.
        const int64_t ty = int64_t{y} + step / 2 + int64_t{i} * step;
        for (int32_t j = 0; j < columns; ++j) {
            const int64_t tx = int64_t{x} + step / 2 + int64_t{j} * step;
            if (tx < 0 || ty < 0 || tx >= int64_t{view->width} * game::kChunkTiles ||
                ty >= int64_t{view->height} * game::kChunkTiles) {
                continue;
            }
            const int32_t chunk = ChunkIdAt(*view, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
            // Colours are fetched again only when the chunk differs from the last sample; the
            // starting lastChunk of 0 matches colours 0, since ChunkColours gives 0 for id 0.
            if (chunk != lastChunk) {
                lastChunk = chunk;
                colours = ChunkColours(*view, chunk);
            }
            if (colours) {
                buffer[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)] =
                    ColourAt(colours, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
            }
        }
    }
    return true;
}

bool ViewFlagsOnPlayerMap() {
    // Both roots are checked before the player and the view are read.
    if (!ReadPointer(Addresses.pGame) || !ReadPointer(Addresses.pObjectMgr)) return false;
    const game::Object player = game::PlayerObject();
    const uintptr_t view = ReadPointer(Addresses.pView);
    if (!player || !view) return false;
    // The flags count only while the view shows the player's own map.
    if (Read<int32_t>(view + game::kViewMap) != game::ObjectMap(player)) return false;
    return Read<int32_t>(view + game::kViewFlagA) != 0 || Read<int32_t>(view + game::kViewFlagB) != 0;
}

bool PlayerTypeIsKind10() {
    const game::Object player = game::PlayerObject();
    if (!player) return false;
    const uintptr_t type = game::ObjectType(player);
    // A player without a type record gives false before either field is read.
    return type && Read<int32_t>(type + game::kTypeClass) == 10 && Read<int32_t>(type + game::kTypeWord708) == 1;
}

}  // namespace ashen::nav
