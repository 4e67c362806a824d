// The player's map over the fake client's map manager, map records, chunk
// functions and tile-type table: the view and its per-tick cache, bounds,
// chunk ids, tile types and walk classes, and tile colours.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "places/player_map.h"
#include "tests/places/places_fixture.h"

namespace ashen::nav {
namespace {

// The values are the indices of the tile-type table that SetUp installs, in the same order.
// kTypeCount (7) is one past the last entry, so a tile that holds it lies outside the table.
enum Type : int32_t { kNone = 0, kGrass, kWall, kWater, kFord, kRubble, kBridge, kTypeCount };

// Map 3 of 4 x 3 chunks: chunk (0, 0) is id 11, (1, 0) id 12, (3, 2) id 13;
// (2, 0) names id 14, which the chunk cache does not hold; (1, 1) holds -5.
// Chunk 11's tiles are all grass but for row 1 (types 0..7 in turn) and its
// colours count up; chunk 12 is all wall.
class PlayerMapTest : public places::test::FakeClient {
protected:
    // Each table entry gives a name, then a walk class, then an optional flag.
    // TileTypesAndWalkClasses shows that Rubble (class 1) and Bridge (class 4) carry the flag and
    // are refused by TileWalkable and TileClass4, while Grass and Ford of the same classes are
    // accepted.
    void SetUp() override {
        FakeClient::SetUp();
        m_game.SetTileTypes({{"none"}, {"Grass", 1}, {"Wall", 2}, {"Water", 3}, {"Ford", 4},
                             {"Rubble", 1, true}, {"Bridge", 4, true}});
        // Map 3 is 4 chunks wide and 3 high, so it is 64 x 48 tiles at 16 tiles a chunk.
        m_map = m_game.AddGameMap(3, 4, 3, "Green Vale");
        // A second map of the list, used later to show that the view follows the player to another
        // map.
        m_game.AddGameMap(4, 1, 1, "Elsewhere");
        m_game.PlaceChunk(m_map, 0, 0, 11);
        m_game.PlaceChunk(m_map, 1, 0, 12);
        m_game.PlaceChunk(m_map, 3, 2, 13);
        m_game.PlaceChunk(m_map, 2, 0, 14);
        // A negative id at chunk (1, 1), which ChunkTable reports as 0 and the tile functions
        // treat as not loaded.
        m_game.PlaceChunk(m_map, 1, 1, -5);
        // Tile i of a chunk is row i / 16, column i % 16. Row 1 therefore starts at offset 16.
        std::vector<int32_t> tiles(256, kGrass);
        // Row 1 gets c % 8, so columns 0..7 and 8..15 each hold types 0..7. Column 7 holds
        // kTypeCount, which is past the table.
        for (int32_t c = 0; c < 16; ++c) tiles[16 + c] = c % 8;
        m_game.SetChunkTiles(11, tiles);
        m_game.SetChunkTiles(12, std::vector<int32_t>(256, kWall));
        m_game.SetChunkTiles(13, std::vector<int32_t>(256, kGrass));
        std::vector<uint16_t> colours(256);
        // Tile (x, y) of chunk 11 has colour y * 16 + x. For example, tile (5, 2) has colour 37.
        for (size_t i = 0; i < 256; ++i) colours[i] = static_cast<uint16_t>(i);
        m_game.SetChunkColours(11, colours);
        m_game.SetChunkColours(13, std::vector<uint16_t>(256, 0x7C00));
        // Tile (20, 20) is chunk (1, 1), the one holding -5.
        StandAt(3, 20, 20);
    }
    // Map 3's record address, which the tests write to directly to change width, flags or chunk
    // data.
    uintptr_t m_map = 0;
};

TEST_F(PlayerMapTest, TheViewOfThePlayersMap) {
    MapView view;
    ASSERT_TRUE(CurrentMap(view));
    EXPECT_EQ(view.map, 3);
    EXPECT_EQ(view.width, 4);
    EXPECT_EQ(view.height, 3);
    EXPECT_EQ(view.record, m_map);
    EXPECT_EQ(view.tileTypeCount, static_cast<uint32_t>(kTypeCount));
    EXPECT_EQ(PlayerMap(), 3);
    int32_t tile[2] = {0, 0};
    EXPECT_TRUE(PlayerTile(tile));
    EXPECT_EQ(tile[0], 20);
    EXPECT_EQ(tile[1], 20);
    EXPECT_EQ(MapName(), "Green Vale");
    int32_t w = 0, h = 0;
    EXPECT_TRUE(MapSizeTiles(w, h));
    // 4 chunks x 16 tiles = 64 wide, and 3 x 16 = 48 high.
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    int32_t loaded = -1, total = -1;
    EXPECT_TRUE(ChunksLoaded(loaded, total));
    // The four positive ids count as loaded, including 14, which the chunk cache lacks. The -5 is
    // not counted. Total is 4 x 3 = 12.
    EXPECT_EQ(loaded, 4);
    EXPECT_EQ(total, 12);
    // The stale entry 99 shows that ChunkTable replaces the vector's contents rather than
    // appending to them.
    std::vector<int32_t> chunks = {99};
    EXPECT_TRUE(ChunkTable(chunks, w, h));
    // Entries run row by row at y * width + x. Chunk (3, 2) lands last at 2 * 4 + 3 = 11, and
    // chunk (1, 1) at index 5 reads 0, not -5.
    EXPECT_EQ(chunks, (std::vector<int32_t>{11, 12, 14, 0, 0, 0, 0, 0, 0, 0, 0, 13}));
    EXPECT_EQ(w, 4);

    // Another map of the list.
    StandAt(4, 1, 1);
    EXPECT_EQ(MapName(), "Elsewhere");
    ASSERT_TRUE(CurrentMap(view));
    EXPECT_EQ(view.map, 4);
}

TEST_F(PlayerMapTest, WithoutAPlayerOrAMapNothingIsKnown) {
    // Checks every accessor's "unknown" answer. Starting loaded and total at 7 and expecting a sum
    // of 0 shows that a failing ChunksLoaded zeroes both outputs.
    const auto unknown = [](const char* why) {
        MapView view;
        EXPECT_FALSE(CurrentMap(view)) << why;
        EXPECT_EQ(TileType(0, 0), -1) << why;
        EXPECT_EQ(MapName(), "") << why;
        int32_t loaded = 7, total = 7;
        EXPECT_FALSE(ChunksLoaded(loaded, total));
        EXPECT_EQ(loaded + total, 0) << why;
    };
    StandAt(5, 0, 0);
    unknown("map 5 is not in the list and not below the count");
    // Raises the map manager's count to 9 so that map 5 is below it. NewTick drops the cached view
    // so the next call reads the client again.
    game::Write<int32_t>(game::ReadPointer(m_game.Addresses().pMapMgr) + game::kMapMgrCount, 9);
    game::NewTick();
    unknown("map 5 is below the count but not in the list");
    StandAt(-1, 0, 0);
    unknown("no map");

    StandAt(3, 20, 20);
    // A width of 0 chunks is refused.
    game::Write<int32_t>(m_map + game::kMapWidth, 0);
    game::NewTick();
    unknown("width 0");
    game::Write<int32_t>(m_map + game::kMapWidth, 4097);
    game::NewTick();
    unknown("width 4097");
    game::Write<int32_t>(m_map + game::kMapWidth, 4096);
    game::NewTick();
    EXPECT_EQ(MapName(), "Green Vale") << "4096 chunks are a map";

    // Clearing the character id leaves no player.
    game::Write<uint32_t>(m_game.GameState() + game::kGameCharacterId, 0);
    game::NewTick();
    EXPECT_EQ(PlayerMap(), -1);
    int32_t tile[2] = {5, 6};
    EXPECT_FALSE(PlayerTile(tile));
    // On failure PlayerTile leaves its output array as it was.
    EXPECT_EQ(tile[0], 5) << "left untouched";
    unknown("no player");
}

TEST_F(PlayerMapTest, TheViewIsReadOncePerTick) {
    EXPECT_EQ(MapName(), "Green Vale");
    const uintptr_t other = m_game.AddGameMap(9, 2, 2, "Moved");
    // The list's entry of map 3 now names another record.
    const uintptr_t head = game::ReadPointer(game::ReadPointer(m_game.Addresses().pMapMgr) + game::kMapMgrHead);
    const uintptr_t first = game::ReadPointer(head + game::kMapEntryNext);
    // Guards that the entry being rewritten really is map 3's.
    ASSERT_EQ(game::Read<int32_t>(first + game::kMapEntryNumber), 3);
    game::Write<uint32_t>(first + game::kMapEntryRecord, static_cast<uint32_t>(other));
    // The view read earlier in this tick is still used, so the rewritten entry is not seen yet.
    EXPECT_EQ(MapName(), "Green Vale") << "the same tick keeps the view";
    game::NewTick();
    EXPECT_EQ(MapName(), "Moved");
}

TEST_F(PlayerMapTest, TilesOutsideTheMapOrItsLoadedChunks) {
    struct Case {
        int32_t x, y;
        const char* what;
    };
    // (64, 0) and (0, 48) are one past the last column and row. (32, 0) lies in chunk (2, 0), id
    // 14. (20, 20) is chunk (1, 1), id -5. (40, 40) is chunk (2, 2), which has no chunk placed.
    const Case cases[] = {
        {64, 0, "x = 16 x width"}, {0, 48, "y = 16 x height"}, {-1, 0, "x = -1"}, {0, -1, "y = -1"},
        {32, 0, "chunk 14, not held by the cache"}, {20, 20, "chunk -5"}, {40, 40, "chunk 0"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(TileLoaded(c.x, c.y)) << c.what;
        EXPECT_FALSE(TileWalkable(c.x, c.y)) << c.what;
        EXPECT_EQ(TileType(c.x, c.y), -1) << c.what;
        EXPECT_EQ(TileWalkClass(c.x, c.y), -1) << c.what;
        EXPECT_EQ(TileTypeName(c.x, c.y), "") << c.what;
        EXPECT_EQ(TileColour(c.x, c.y), 0u) << c.what;
    }
    // Tile (63, 47) is the last tile of chunk (3, 2), id 13, which is all grass.
    EXPECT_TRUE(TileLoaded(63, 47));
    EXPECT_EQ(TileType(63, 47), kGrass);
    // Loaded only needs tiles, and colour falls back to 0 when the chunk has no colours.
    EXPECT_TRUE(TileLoaded(16, 0)) << "chunk 12 has tiles but no colours";
    EXPECT_EQ(TileColour(16, 0), 0u);
}

TEST_F(PlayerMapTest, TileTypesAndWalkClasses) {
    struct Case {
        int32_t type;
        int32_t expectType;
        int32_t walkClass;
        bool walkable;
        bool class4;
        const char* name;
    };
    const Case cases[] = {
        {kNone, -1, -1, false, false, ""},         // index 0 is unknown
        {kGrass, kGrass, 1, true, false, "Grass"},
        {kWall, kWall, 2, false, false, "Wall"},
        {kWater, kWater, 3, false, false, "Water"},
        {kFord, kFord, 4, false, true, "Ford"},
        {kRubble, kRubble, 1, false, false, "Rubble"},
        {kBridge, kBridge, 4, false, false, "Bridge"},
        {kTypeCount, -1, -1, false, false, ""},    // at the count
    };
    for (const Case& c : cases) {
        // Row 1 column x holds x % 8, which equals x for x up to 7.
        const int32_t x = c.type;  // row 1 of chunk 11 holds the types in turn
        EXPECT_TRUE(TileLoaded(x, 1));
        EXPECT_EQ(TileType(x, 1), c.expectType) << c.type;
        EXPECT_EQ(TileWalkClass(x, 1), c.walkClass) << c.type;
        EXPECT_EQ(TileWalkable(x, 1), c.walkable) << c.type;
        EXPECT_EQ(TileClass4(x, 1), c.class4) << c.type;
        EXPECT_EQ(TileTypeName(x, 1), c.name) << c.type;
    }

    // ChunkBlockedBits fills 16 rows of 16 bits, with bit c for column c, and a set bit blocks the
    // tile.
    uint16_t bits[16];
    EXPECT_TRUE(ChunkBlockedBits(11, bits, 0));
    EXPECT_EQ(bits[0], 0);
    // 0xFDFD clears only bits 1 and 9, the columns holding grass (1 and 9 % 8). Row 0, all grass,
    // is fully clear.
    EXPECT_EQ(bits[1], 0xFDFD) << "only the grass of columns 1 and 9 passes";
    EXPECT_TRUE(ChunkBlockedBits(11, bits, 1));
    EXPECT_EQ(bits[0], 0xFFFF);
    // Mode 1 passes only type 4. 0xEFEF clears bits 4 and 12, while all-grass row 0 becomes fully
    // blocked.
    EXPECT_EQ(bits[1], 0xEFEF) << "mode 1: only the ford of columns 4 and 12 passes";
    EXPECT_TRUE(ChunkBlockedBits(12, bits, 0));
    EXPECT_EQ(bits[5], 0xFFFF);
    // Zeroing first shows that the failure path itself writes the blocked rows.
    bits[0] = 0;
    EXPECT_FALSE(ChunkBlockedBits(14, bits, 0));
    EXPECT_EQ(bits[0], 0xFFFF) << "all blocked when the chunk is not at hand";
    EXPECT_FALSE(ChunkBlockedBits(0, bits, 0));
}

TEST_F(PlayerMapTest, ChunkFlags) {
    // Map 3's record starts with no flag table, so every chunk reads false.
    EXPECT_FALSE(ChunkFlag(0, 0)) << "the record has no flags";
    // Borrows chunk 12's record storage as a flag array of one byte per chunk.
    const uintptr_t flags = m_game.Record(12);
    // The byte index is y * width + x, so 1 * 4 + 1 = 5 for chunk (1, 1).
    game::Write<uint8_t>(flags + 5, 1);  // chunk (1, 1)
    game::Write<uint32_t>(m_map + game::kMapChunkFlags, static_cast<uint32_t>(flags));
    // Tiles (16, 16) and (31, 31) are the first and last tiles of chunk (1, 1).
    EXPECT_TRUE(ChunkFlag(16, 16));
    EXPECT_TRUE(ChunkFlag(31, 31));
    // (32, 16) is chunk (2, 1), byte 6. (16, 48) is below the map's 48 rows.
    EXPECT_FALSE(ChunkFlag(32, 16));
    EXPECT_FALSE(ChunkFlag(16, 48));
}

TEST(WidenColour, FiveBitsToEight) {
    // Input is 5-5-5 with red in bits 10-14 and blue in bits 0-4. Output has alpha 0xFF in the top
    // byte, then blue, green, and red in the low byte.
    EXPECT_EQ(WidenColour(0x7FFF), 0xFFFFFFFFu);
    EXPECT_EQ(WidenColour(0xFFFF), 0xFFFFFFFFu) << "bit 15 makes no difference";
    EXPECT_EQ(WidenColour(0x7C00), 0xFF0000FFu) << "pure red";
    EXPECT_EQ(WidenColour(0x03E0), 0xFF00FF00u);
    EXPECT_EQ(WidenColour(0x001F), 0xFFFF0000u);
    // Each 5-bit channel of 1 widens to 8, and 31 widens to 255.
    EXPECT_EQ(WidenColour(0x0421), 0xFF080808u) << "1 widens to 8";
    EXPECT_EQ(WidenColour(0x0000), 0xFF000000u);
}

TEST_F(PlayerMapTest, TileColoursOfARectangle) {
    // Tile (5, 2) of chunk 11 has colour 2 * 16 + 5 = 37.
    EXPECT_EQ(TileColour(5, 2), WidenColour(2 * 16 + 5));
    // Tile (60, 40) is in chunk 13, filled with 0x7C00, which widens to full red.
    EXPECT_EQ(TileColour(60, 40), 0xFF0000FFu);
    // Two tiles off the map's top left, into chunk 11.
    std::vector<uint32_t> buffer(4 * 3, 0xDEADBEEF);
    // The rectangle covers columns -2..1 and rows -1..1. Row -1 and columns -2 and -1 stay 0, and
    // columns 0 and 1 of rows 0 and 1 get colours 0, 1, 16 and 17.
    EXPECT_TRUE(TileColours(-2, -1, 4, 3, buffer.data()));
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0, WidenColour(0), WidenColour(1),
                                            0, 0, WidenColour(16), WidenColour(17)};
    EXPECT_EQ(buffer, expected);
    // Across chunk 11 and chunk 12, which hands out no colours.
    buffer.assign(3, 0xDEADBEEF);
    // Tiles 14 and 15 are in chunk 11. Tile 16 is the first column of chunk 12, which has no
    // colours, so it gets 0.
    EXPECT_TRUE(TileColours(14, 0, 3, 1, buffer.data()));
    EXPECT_EQ(buffer, (std::vector<uint32_t>{WidenColour(14), WidenColour(15), 0}));
    // Wholly beyond the edges: cleared, nothing copied, answered true.
    for (const auto& [x, y] : {std::pair{64, 0}, std::pair{0, 48}, std::pair{-3, 0}, std::pair{0, -3}}) {
        buffer.assign(9, 0xDEADBEEF);
        EXPECT_TRUE(TileColours(x, y, 3, 3, buffer.data())) << x << "," << y;
        EXPECT_EQ(buffer, std::vector<uint32_t>(9, 0));
    }
    buffer.assign(1, 0xDEADBEEF);
    // A zero width is refused.
    EXPECT_FALSE(TileColours(0, 0, 0, 1, buffer.data()));
    EXPECT_FALSE(TileColours(0, 0, 1, 1, nullptr));
    // x + width would pass INT32_MAX by 353, and the call still counts the rectangle as wholly
    // past the right edge.
    EXPECT_TRUE(TileColours(2147483000, 0, 1000, 1, std::vector<uint32_t>(1000).data())) << "no overflow";

    StandAt(-1, 0, 0);
    buffer.assign(1, 0xDEADBEEF);
    EXPECT_FALSE(TileColours(0, 0, 1, 1, buffer.data()));
    // The buffer is cleared before the missing view is found.
    EXPECT_EQ(buffer[0], 0u) << "cleared even without a view";
}

TEST_F(PlayerMapTest, SamplesEveryStepTiles) {
    std::vector<uint32_t> buffer(3 * 2, 0xDEADBEEF);
    // chunkCalls counts how many times a chunk's colours are fetched.
    m_game.chunkCalls = 0;
    // The arguments are start (0, 0), step 4, and 3 columns by 2 rows. Each sample sits at start +
    // step / 2 + i * step, giving x = 2, 6, 10 and y = 2, 6.
    EXPECT_TRUE(SampleTileColours(0, 0, 4, 3, 2, buffer.data()));
    // Tiles 2, 6, 10 of rows 2 and 6.
    EXPECT_EQ(buffer, (std::vector<uint32_t>{WidenColour(2 * 16 + 2), WidenColour(2 * 16 + 6), WidenColour(2 * 16 + 10),
                                             WidenColour(6 * 16 + 2), WidenColour(6 * 16 + 6),
                                             WidenColour(6 * 16 + 10)}));
    EXPECT_EQ(m_game.chunkCalls, 1) << "samples in one chunk ask for its colours once";

    buffer.assign(2, 0xDEADBEEF);
    // Step 8 from (58, 40) samples x = 62 and 70 at y = 44. Tile 62 is in red chunk 13, and tile
    // 70 lies past column 63.
    EXPECT_TRUE(SampleTileColours(58, 40, 8, 2, 1, buffer.data()));
    EXPECT_EQ(buffer, (std::vector<uint32_t>{0xFF0000FFu, 0u})) << "tile 70 lies off the map";

    buffer.assign(2, 0xDEADBEEF);
    // A zero step, zero rows, zero columns or null buffer each fail.
    EXPECT_FALSE(SampleTileColours(0, 0, 0, 2, 1, buffer.data()));
    EXPECT_FALSE(SampleTileColours(0, 0, 4, 2, 0, buffer.data()));
    // Unlike TileColours, a refused SampleTileColours leaves the buffer unwritten.
    EXPECT_EQ(buffer[0], 0xDEADBEEFu) << "untouched";
    EXPECT_FALSE(SampleTileColours(0, 0, 4, 0, 1, buffer.data()));
    EXPECT_FALSE(SampleTileColours(0, 0, 4, 1, 1, nullptr));
}

TEST_F(PlayerMapTest, TheViewsFlagsAndThePlayersType) {
    const uintptr_t view = m_game.View();
    // The view now names the player's map, but neither flag is set yet.
    game::Write<int32_t>(view + game::kViewMap, 3);
    EXPECT_FALSE(ViewFlagsOnPlayerMap());
    game::Write<int32_t>(view + game::kViewFlagB, 1);
    EXPECT_TRUE(ViewFlagsOnPlayerMap());
    game::Write<int32_t>(view + game::kViewMap, 4);
    EXPECT_FALSE(ViewFlagsOnPlayerMap()) << "another map";
    game::Write<int32_t>(view + game::kViewMap, 3);
    game::Write<int32_t>(view + game::kViewFlagB, 0);
    // Flag A alone also suffices once the view is on the player's map.
    game::Write<int32_t>(view + game::kViewFlagA, 1);
    EXPECT_TRUE(ViewFlagsOnPlayerMap());

    EXPECT_FALSE(PlayerTypeIsKind10());
    const uintptr_t type = m_game.AddType(77, "Hero", 10);
    // Points object 1001's type id at the new type 77.
    game::Write<int32_t>(game::ObjectById(1001).record + game::kObjectTypeId, 77);
    // Kind 10 alone is not enough until the type's kTypeWord708 field is nonzero.
    EXPECT_FALSE(PlayerTypeIsKind10());
    game::Write<int32_t>(type + game::kTypeWord708, 1);
    EXPECT_TRUE(PlayerTypeIsKind10());
}

}  // namespace
}  // namespace ashen::nav
