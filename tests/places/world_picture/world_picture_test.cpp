// The world picture and the terrain layers: the mode setting, decoding a
// generated 4096 x 4096 JPEG once, colours, copies into a buffer, failures
// logged once and never retried; terrain blobs read or refused, blocks and
// bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/settings/config.h"
#include "places/world_picture.h"
#include "tests/support/test_support.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace ashen::nav {
namespace {

// A JPEG of flat 256 x 256-pixel squares, square (i, j) of red i x 16,
// green j x 16 and blue 128 (chroma sampled 2 x 2, as quality 90 writes).
std::vector<unsigned char> SquaresJpeg(int side) {
    // RGB bytes, three per pixel, row by row.
    std::vector<unsigned char> rgb(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * side + x) * 3];
            // x / 256 picks the square's column. 4096 pixels make 16 squares, so red runs from 0
            // to 240.
            p[0] = static_cast<unsigned char>((x / 256) * 16);
            p[1] = static_cast<unsigned char>((y / 256) * 16);
            p[2] = 128;
        }
    }
    std::vector<unsigned char> jpeg;
    // stb calls this with each piece of encoded output, and it appends the piece to the vector
    // passed as context.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    EXPECT_TRUE(stbi_write_jpg_to_func(append, &jpeg, side, side, 3, rgb.data(), 90));
    return jpeg;
}

const std::vector<unsigned char>& WorldJpeg() {
    // A function-local static, so all tests share one 4096 x 4096 encoding.
    static const std::vector<unsigned char> jpeg = SquaresJpeg(kWorldSide);
    return jpeg;
}

// Close to the square's colour after packing to 5-6-5 bits and widening.
void ExpectSquareColour(uint32_t colour, int x, int y) {
    const int red = static_cast<int>(colour & 0xFF), green = static_cast<int>((colour >> 8) & 0xFF);
    const int blue = static_cast<int>((colour >> 16) & 0xFF);
    EXPECT_EQ(colour >> 24, 0xFFu);
    EXPECT_NEAR(red, (x / 256) * 16, 10) << x << "," << y;
    EXPECT_NEAR(green, (y / 256) * 16, 6) << x << "," << y;
    EXPECT_NEAR(blue, 128, 10) << x << "," << y;
}

int LinesWith(const std::string& text) {
    // Counting matching lines lets the tests check that a message was logged exactly once.
    const std::vector<std::string> lines = log::AllLineTexts();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

class WorldPicture : public ::testing::Test {
protected:
    void SetUp() override {
        // Sends the log to this test's own folder, clears stored settings and drops any decoded
        // picture or terrain.
        log::detail::Reset(m_folder.Path());
        settings::g_mainSections.clear();
        detail::ForgetWorldPicture();
        // The tests point these globals at local buffers, so TearDown puts back the saved spans.
        m_saved[0] = g_worldPictureData;
        m_saved[1] = g_terrainLayer0Data;
        m_saved[2] = g_terrainLayer1Data;
    }
    void TearDown() override {
        g_worldPictureData = m_saved[0];
        g_terrainLayer0Data = m_saved[1];
        g_terrainLayer1Data = m_saved[2];
        detail::ForgetWorldPicture();
        settings::g_mainSections.clear();
        log::detail::Reset("");
    }
    std::span<const unsigned char> m_saved[3];
    test::TempFolder m_folder;
};

TEST_F(WorldPicture, TheModeSettingReadsOutOfRangeValuesAsOneAndKeepsSetValuesInRange) {
    EXPECT_EQ(PictureMode(), 1);  // nothing stored
    for (const auto& [stored, read] : std::vector<std::pair<const char*, int>>{
             {"0", 0}, {"2", 2}, {"3", 1}, {"-1", 1}, {"x", 1}}) {
        // Forgets the cached state so each stored value is read afresh.
        detail::ForgetWorldPicture();
        settings::g_mainSections["Map picture"]["mode"] = stored;
        EXPECT_EQ(PictureMode(), read) << stored;
    }
    SetPictureMode(2);
    EXPECT_EQ(PictureMode(), 2);
    EXPECT_EQ(settings::g_mainSections["Map picture"]["mode"], "2");
    SetPictureMode(0);
    EXPECT_EQ(PictureMode(), 0);
    // An out-of-range mode is kept as 1 and is also stored as "1".
    SetPictureMode(7);
    EXPECT_EQ(PictureMode(), 1);
    EXPECT_EQ(settings::g_mainSections["Map picture"]["mode"], "1");
    SetPictureMode(-3);
    EXPECT_EQ(PictureMode(), 1);
}

TEST_F(WorldPicture, PackedPixelsWidenToEightBitsAChannel) {
    // Input is 5-6-5 with red in bits 11-15. Output uses the same byte layout as tile colours.
    EXPECT_EQ(PictureColour(0xF800), 0xFF0000FFu);
    EXPECT_EQ(PictureColour(0x07E0), 0xFF00FF00u);
    EXPECT_EQ(PictureColour(0x001F), 0xFFFF0000u);
    // Red 1 and blue 1 widen as 5-bit values, and green 2 widens as a 6-bit value, each to 8.
    EXPECT_EQ(PictureColour(0x0841), 0xFF080808u);  // 1, 2, 1: 8, 8, 8
    EXPECT_EQ(PictureColour(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(PictureColour(0x0000), 0xFF000000u);
}

TEST_F(WorldPicture, AGeneratedWorldJpegIsDecodedOnceAndAnswersPixelsAndCopies) {
    g_worldPictureData = WorldJpeg();
    // Mode 0 counts as available until a decode has been tried and failed, while mode 1 is not.
    EXPECT_TRUE(PictureAvailable(0));  // not tried yet
    EXPECT_FALSE(PictureAvailable(1));
    EXPECT_TRUE(DecodeWorldPicture());
    // The second call reuses the first decode, so only one "decoded" line is logged.
    EXPECT_TRUE(DecodeWorldPicture());
    EXPECT_EQ(LinesWith("Map picture: world map decoded"), 1);
    EXPECT_TRUE(PictureAvailable(0));

    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {300, 40}, {2100, 3000}, {4095, 4095}})
        ExpectSquareColour(PicturePixel(0, x, y), x, y);
    // Coordinates outside 0..4095, or any mode other than 0, read as 0.
    EXPECT_EQ(PicturePixel(0, -1, 0), 0u);
    EXPECT_EQ(PicturePixel(0, 4096, 0), 0u);
    EXPECT_EQ(PicturePixel(0, 0, 4096), 0u);
    EXPECT_EQ(PicturePixel(1, 10, 10), 0u);

    // Without overwrite only the zero entries change; past column 4095 and
    // above row 0 nothing is written.
    const int w = 8, h = 4;
    std::vector<uint32_t> buffer(w * h, 0);
    buffer[1] = 0x12345678;
    buffer[w + 2] = 0x9ABCDEF0;
    // With overwrite false, only entries still 0 are filled. This keeps buffer[1] and buffer[w +
    // 2].
    ASSERT_TRUE(CopyPicture(0, 4092, -1, w, h, buffer.data(), false));
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const uint32_t v = buffer[r * w + c];
            if (r == 0 && c == 1) {
                EXPECT_EQ(v, 0x12345678u);
            } else if (r == 1 && c == 2) {
                EXPECT_EQ(v, 0x9ABCDEF0u);
            } else if (r == 0 || c >= 4) {
                EXPECT_EQ(v, 0u) << r << "," << c;
            } else {
                EXPECT_EQ(v, PicturePixel(0, 4092 + c, r - 1)) << r << "," << c;
            }
        }
    }
    ASSERT_TRUE(CopyPicture(0, 4092, -1, w, h, buffer.data(), true));
    // With overwrite true, the entry at (4094, 0) is replaced by the picture's pixel.
    EXPECT_EQ(buffer[w + 2], PicturePixel(0, 4094, 0));
    EXPECT_EQ(buffer[1], 0x12345678u);  // row -1 is outside

    // A zero height succeeds with nothing to copy.
    EXPECT_TRUE(CopyPicture(0, 0, 0, 4, 0, buffer.data(), true));
    EXPECT_FALSE(CopyPicture(2, 0, 0, 4, 4, buffer.data(), true));
    // Copies and pixel reads log nothing, so only the decode line is present.
    EXPECT_EQ(LinesWith("Map picture:"), 1);
}

TEST_F(WorldPicture, APictureThatCannotBeHadIsLoggedOnceAndNeverTriedAgain) {
    const std::vector<unsigned char> small = SquaresJpeg(64);
    std::vector<unsigned char> garbage(5000, 0x5A);
    struct Case {
        const char* name;
        std::span<const unsigned char> data;
        const char* line;
    };
    // Empty data, a 64-pixel JPEG and 5000 bytes of 0x5A each fail with their own reason.
    for (const Case& c : std::vector<Case>{
             {"none", {}, "Map picture: could not decode the world map (no file)"},
             {"another size", small, "Map picture: could not decode the world map (unexpected size)"},
             {"not a JPEG", garbage, "Map picture: could not decode the world map ("},
         }) {
        SCOPED_TRACE(c.name);
        // A fresh log per case keeps the line counts per case.
        log::detail::Reset(m_folder.Path());
        detail::ForgetWorldPicture();
        g_worldPictureData = c.data;
        EXPECT_FALSE(DecodeWorldPicture());
        EXPECT_FALSE(PictureAvailable(0));
        std::vector<uint32_t> buffer(4, 0);
        EXPECT_FALSE(CopyPicture(0, 0, 0, 2, 2, buffer.data(), true));
        EXPECT_EQ(PicturePixel(0, 1, 1), 0u);
        g_worldPictureData = WorldJpeg();  // not looked at again
        // The earlier failure is remembered, so valid data set afterwards is not decoded.
        EXPECT_FALSE(DecodeWorldPicture());
        EXPECT_EQ(LinesWith(c.line), 1);
        EXPECT_EQ(LinesWith("Map picture:"), 1);
    }
}

// ---- JPEG segments

using Bytes = std::vector<unsigned char>;

// The segments of a JPEG before its first scan (marker and body each), and
// the rest from the scan's marker on.
struct Parts {
    std::vector<std::pair<unsigned char, Bytes>> segments;
    Bytes rest;
};

// Segments are FF, marker, then a 2-byte big-endian length that counts itself but not the FF and
// marker. Split starts past the 2-byte start marker and stops at the scan marker 0xDA.
Parts Split(const Bytes& jpeg) {
    Parts parts;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at + 1] != 0xDA) {
        const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        // The body runs from after the length field to at + 2 + length, which is length - 2 bytes.
        parts.segments.emplace_back(jpeg[at + 1], Bytes(jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length));
        at += 2 + length;
    }
    // The rest keeps the scan header, the entropy-coded data and the end marker.
    parts.rest.assign(jpeg.begin() + at, jpeg.end());
    return parts;
}

Bytes Segment(unsigned char marker, const Bytes& body) {
    // The length written is the body size plus the 2 length bytes, high byte first.
    Bytes out = {0xFF, marker, static_cast<unsigned char>((body.size() + 2) >> 8),
                 static_cast<unsigned char>(body.size() + 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> pieces) {
    Bytes out;
    for (const Bytes& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// The parts joined again with each segment as `change` writes it (nothing:
// left out), and the rest through `changeRest`.
Bytes Join(const Parts& parts, const std::function<Bytes(unsigned char, const Bytes&)>& change,
           const std::function<void(Bytes&)>& changeRest = nullptr) {
    // Join writes the start-of-image marker itself, as Split skipped it.
    Bytes out = {0xFF, 0xD8};
    for (const auto& [marker, body] : parts.segments) {
        const Bytes segment = change(marker, body);
        out.insert(out.end(), segment.begin(), segment.end());
    }
    Bytes rest = parts.rest;
    if (changeRest) changeRest(rest);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Every segment but those of `marker`.
Bytes Without(const Parts& parts, unsigned char marker) {
    return Join(parts, [marker](unsigned char m, const Bytes& b) { return m == marker ? Bytes{} : Segment(m, b); });
}

// A Huffman table segment's body: DC table 0 with `codes` codes of 16 bits
// (the longest, so that any number up to 256 makes a sound code), or of a
// class and number given.
Bytes HuffmanTable(size_t codes, unsigned char classAndNumber = 0x00, size_t values = SIZE_MAX) {
    // The body is a class-and-number byte, then 16 count bytes for code lengths 1 to 16, then the
    // values.
    Bytes body = {classAndNumber};
    body.insert(body.end(), 16, 0);
    // Counts fill from length 16 downward with at most 255 each. 256 codes give 255 at length 16
    // and 1 at length 15, and 257 give 255 and 2.
    for (size_t left = codes, i = 16; left > 0 && i > 0; --i) {
        body[i] = static_cast<unsigned char>(std::min<size_t>(left, 255));
        left -= body[i];
    }
    // Writing fewer values than the counts promise makes the segment shorter than its table
    // claims.
    body.insert(body.end(), values == SIZE_MAX ? codes : values, 0x01);
    return body;
}

TEST(JpegSegments, OnlyWellFormedSegmentsReachTheDecoder) {
    const Bytes good = SquaresJpeg(64);
    const Parts parts = Split(good);
    ASSERT_GE(parts.segments.size(), 4u);
    const Bytes soi = {0xFF, 0xD8}, eoi = {0xFF, 0xD9};
    struct Case {
        const char* name;
        Bytes jpeg;
        const char* failure;  // null: the segments are sound
    };
    const std::vector<Case> cases = {
        {"a JPEG as an encoder writes it", good, nullptr},
        {"fill bytes before a marker", Concat({soi, Bytes{0xFF, 0xFF}, Bytes(good.begin() + 2, good.end())}), nullptr},
        {"256 codes in a Huffman table", Concat({soi, Segment(0xC4, HuffmanTable(256)), eoi}), nullptr},
        // The decoder's table builder writes past its list of code lengths
        // as it reads such counts, before it looks for the frame.
        {"257 codes in a Huffman table", Concat({soi, Segment(0xC4, HuffmanTable(257)), eoi}), "bad code lengths"},
        {"a Huffman table cut off before the frame",
         {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "cut off"},
        {"a Huffman table's values past its segment", Concat({soi, Segment(0xC4, HuffmanTable(16, 0x00, 15)), eoi}),
         "bad DHT len"},
        {"a Huffman table of a third class", Concat({soi, Segment(0xC4, HuffmanTable(16, 0x20)), eoi}),
         "bad DHT header"},
        {"a Huffman table numbered 4", Concat({soi, Segment(0xC4, HuffmanTable(16, 0x04)), eoi}), "bad DHT header"},
        {"a quantisation table numbered 4", Concat({soi, Segment(0xDB, Concat({Bytes{0x04}, Bytes(64, 1)})), eoi}),
         "bad DQT table"},
        {"a 16-bit quantisation table of 64 bytes",
         Concat({soi, Segment(0xDB, Concat({Bytes{0x10}, Bytes(64, 1)})), eoi}), "bad DQT len"},
        {"a segment past the end", Concat({soi, Bytes{0xFF, 0xFE, 0x10, 0x00, 'a'}}), "cut off"},
        {"no start of image", Bytes(good.begin() + 2, good.end()), "no SOI"},
        {"bytes between segments", Concat({soi, Bytes{0x00}, eoi}), "expected marker"},
        {"no end of image", Bytes(good.begin(), good.end() - 2), "expected marker"},
        {"an unknown marker", Concat({soi, Segment(0xC3, Bytes(9, 1)), eoi}), "unknown marker"},
        {"an arithmetic-coded frame",
         Join(parts, [](unsigned char m, const Bytes& b) { return Segment(m == 0xC0 ? 0xC9 : m, b); }),
         "unknown marker"},
        {"a second frame",
         Join(parts, [](unsigned char m, const Bytes& b) {
             // The frame segment is written twice in a row.
             return m == 0xC0 ? Concat({Segment(m, b), Segment(m, b)}) : Segment(m, b);
         }),
         "second SOF"},
        {"a scan before the frame", Without(parts, 0xC0), "SOS before SOF"},
        // The decoder would decode with tables it never filled.
        {"a scan without the Huffman tables it names", Without(parts, 0xC4), "no huffman table"},
        {"a scan without its quantisation tables", Without(parts, 0xDB), "no quantisation table"},
        {"a scan of a component the frame lacks",
         Join(
             parts, [](unsigned char m, const Bytes& b) { return Segment(m, b); }, [](Bytes& rest) { rest[5] = 0x7F; }),
         "bad SOS component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        // CheckJpegSegments is true only for sound segments and otherwise names the first problem
        // in failure.
        EXPECT_EQ(detail::CheckJpegSegments(c.jpeg, failure), c.failure == nullptr) << failure;
        if (c.failure) {
            EXPECT_EQ(failure, c.failure);
        }
        // None decodes (the sound ones are not 4096 pixels wide), and the
        // sanitizers see nothing on the way.
        std::vector<uint16_t> store;
        std::string decodeFailure;
        // DecodePicture reports the same text as the segment check for the faulty cases and leaves
        // the store empty.
        EXPECT_FALSE(detail::DecodePicture(c.jpeg, store, decodeFailure));
        if (c.failure) {
            EXPECT_EQ(decodeFailure, c.failure);
        }
        EXPECT_TRUE(store.empty());
    }
}

// ---- terrain

void PutLe32(std::vector<unsigned char>& out, uint32_t v) {
    // Little-endian, low byte first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutRun(std::vector<unsigned char>& out, uint32_t n) {
    // Seven bits per byte, low bits first, with bit 7 set on every byte but the last. For example,
    // 300 becomes 0xAC 0x02.
    do {
        const unsigned char low = n & 0x7F;
        n >>= 7;
        out.push_back(n ? low | 0x80 : low);
    } while (n);
}

// A blob of these runs (clear first) behind a header; `payload` bytes
// appended after the runs as they are.
std::vector<unsigned char> Blob(const std::vector<uint32_t>& runs, const std::vector<unsigned char>& extra = {}) {
    std::vector<unsigned char> payload;
    for (const uint32_t n : runs) PutRun(payload, n);
    payload.insert(payload.end(), extra.begin(), extra.end());
    // The 16-byte header is the magic, version 1, side 4096 and payload length, each number 32-bit
    // little-endian. Runs alternate between clear and set bits, starting with clear.
    std::vector<unsigned char> blob = {'A', 'E', 'T', 'R'};
    PutLe32(blob, 1);
    PutLe32(blob, 4096);
    PutLe32(blob, static_cast<uint32_t>(payload.size()));
    blob.insert(blob.end(), payload.begin(), payload.end());
    return blob;
}

// One bit for each of 4096 x 4096 tiles.
constexpr uint32_t kAll = 16777216;

TEST(TerrainBlob, BlobsAreReadOnlyWhenTheirRunsCoverTheWorldExactly) {
    std::vector<unsigned char> badMagic = Blob({kAll});
    badMagic[0] = 'X';
    std::vector<unsigned char> badVersion = Blob({kAll});
    badVersion[4] = 2;
    std::vector<unsigned char> badSide = Blob({kAll});
    // The side sits in bytes 8..11. Byte 9 of 4096 is 0x10, so 0x08 there makes 2048.
    badSide[9] = 0x08;  // 2048
    std::vector<unsigned char> longer = Blob({kAll});
    longer.push_back(0);  // the payload length no longer matches
    std::vector<unsigned char> shortHeader = Blob({kAll});
    // One byte short of the 16-byte header.
    shortHeader.resize(15);
    std::vector<unsigned char> fiveBytes = Blob({});
    // Four bytes carry 7-bit groups 0, 0, 0 and 8, which is 8 << 21 = 1 << 24 = kAll. The fifth
    // byte is 0.
    fiveBytes.insert(fiveBytes.end(), {0x80, 0x80, 0x80, 0x88, 0x00});  // 1 << 24 in five bytes
    // Byte 12 is the low byte of the payload length.
    fiveBytes[12] = 5;
    std::vector<unsigned char> fifthMore = fiveBytes;
    // Byte 20 is the fifth byte of the run, 16 header bytes plus 4. Setting bit 7 there and adding
    // a sixth byte gives a number longer than five bytes.
    fifthMore[20] = 0x80;
    fifthMore.push_back(0x00);
    fifthMore[12] = 6;
    struct Case {
        const char* name;
        std::vector<unsigned char> blob;
        bool good;
    };
    for (const Case& c : std::vector<Case>{
             {"one run of clear bits", Blob({kAll}), true},
             {"set bits in the middle", Blob({5, 3, kAll - 8}), true},
             {"a first run of length 0", Blob({0, kAll}), true},
             {"trailing runs of length 0", Blob({10, kAll - 10, 0, 0, 0}), true},
             {"five bytes, the fifth with bit 7 clear", fiveBytes, true},
             {"one short", Blob({kAll - 1}), false},
             {"a run past the end", Blob({kAll, 1}), false},
             {"a run too long", Blob({kAll + 1}), false},
             {"a fifth byte with bit 7 set", fifthMore, false},
             {"a number cut off", Blob({kAll}, {0x80}), false},
             {"no payload", Blob({}), false},
             {"short header", shortHeader, false},
             {"wrong magic", badMagic, false},
             {"wrong version", badVersion, false},
             {"wrong side", badSide, false},
             {"wrong payload length", longer, false},
         }) {
        // A non-empty start shows that bits is replaced on success and emptied on failure.
        std::vector<uint8_t> bits = {1};
        EXPECT_EQ(detail::ReadTerrain(c.blob, bits), c.good) << c.name;
        // kAll / 8 = 2097152 bytes.
        EXPECT_EQ(bits.size(), c.good ? kAll / 8 : 0u) << c.name;
    }
    std::vector<uint8_t> bits;
    ASSERT_TRUE(detail::ReadTerrain(Blob({5, 3, kAll - 8}), bits));
    // Tile i is bit i % 8 of byte i / 8. Tiles 5..7 set give 0xE0.
    EXPECT_EQ(bits[0], 0xE0);
    EXPECT_EQ(bits[1], 0x00);
    ASSERT_TRUE(detail::ReadTerrain(Blob({3, 20, kAll - 23}), bits));
    // Tiles 3..22 are set: bits 3-7 of byte 0, all of byte 1, and bits 0-6 of byte 2.
    EXPECT_EQ(bits[0], 0xF8);
    EXPECT_EQ(bits[1], 0xFF);
    EXPECT_EQ(bits[2], 0x7F);
    EXPECT_EQ(bits[3], 0x00);
}

TEST_F(WorldPicture, TerrainLayersAreBuiltOnceAndAnswerBlocksAndBits) {
    // Layer 0: tile row 17 set from column 32 to 47 and the very last tile;
    // layer 1: everything set.
    const uint32_t rowStart = 17 * 4096 + 32;
    // The runs sum to rowStart + 16 + (kAll - rowStart - 17) + 1 = kAll, and the final set run of
    // 1 is the last tile.
    const std::vector<unsigned char> zero = Blob({rowStart, 16, kAll - rowStart - 17, 1});
    // A first run of 0 makes the whole world set.
    const std::vector<unsigned char> one = Blob({0, kAll});
    g_terrainLayer0Data = zero;
    g_terrainLayer1Data = one;
    // Layer 0 counts as available until a build has been tried and failed.
    EXPECT_TRUE(TerrainAvailable(0, 0));  // not tried yet
    EXPECT_FALSE(TerrainAvailable(3, 0));

    uint16_t rows[16] = {};
    // Block (2, 1) covers tiles 32..47 by 16..31, so row 17 is rows[1] with all 16 bits set.
    ASSERT_TRUE(TerrainBlock(0, 2, 1, rows, 0));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rows[i], i == 1 ? 0xFFFF : 0) << i;
    ASSERT_TRUE(TerrainBlock(0, 255, 255, rows, 0));
    // Tile (4095, 4095) is column 15 of block (255, 255), which is bit 15 of its last row.
    EXPECT_EQ(rows[15], 0x8000);
    // Blocks run from 0 to 255 in each direction.
    EXPECT_FALSE(TerrainBlock(0, 256, 0, rows, 0));
    EXPECT_FALSE(TerrainBlock(0, -1, 0, rows, 0));
    EXPECT_FALSE(TerrainBlock(1, 0, 0, rows, 0));

    EXPECT_TRUE(TerrainBit(0, 32, 17, 0));
    EXPECT_TRUE(TerrainBit(0, 47, 17, 0));
    EXPECT_FALSE(TerrainBit(0, 48, 17, 0));
    EXPECT_FALSE(TerrainBit(0, 31, 17, 0));
    EXPECT_TRUE(TerrainBit(0, 4095, 4095, 0));
    EXPECT_FALSE(TerrainBit(0, 4096, 0, 0));
    EXPECT_FALSE(TerrainBit(0, -1, 0, 0));
    EXPECT_FALSE(TerrainBit(2, 32, 17, 0));
    EXPECT_TRUE(TerrainBit(0, 0, 0, 1));
    // Any layer other than 1 reads layer 0, where tile (0, 0) is clear.
    EXPECT_FALSE(TerrainBit(0, 0, 0, 7));  // any layer but 1 is layer 0
    EXPECT_TRUE(TerrainBit(0, 32, 17, -1));
    // Successful builds log nothing.
    EXPECT_EQ(LinesWith("World terrain:"), 0);
}

TEST_F(WorldPicture, ALayerThatCannotBeReadIsLoggedOnceAndStaysEmpty) {
    const std::vector<unsigned char> shortBlob = Blob({kAll - 1});
    const std::vector<unsigned char> good = Blob({kAll});
    g_terrainLayer0Data = shortBlob;
    // Layer 1 has no data at all.
    g_terrainLayer1Data = {};
    EXPECT_FALSE(BuildTerrain(0));
    g_terrainLayer0Data = good;  // not looked at again
    // The failed layer is not rebuilt from the data set afterwards.
    EXPECT_FALSE(BuildTerrain(0));
    EXPECT_FALSE(TerrainAvailable(0, 0));
    EXPECT_FALSE(TerrainBit(0, 0, 0, 0));
    uint16_t rows[16];
    EXPECT_FALSE(TerrainBlock(0, 0, 0, rows, 0));
    EXPECT_EQ(LinesWith("World terrain: the overworld's believed ground could not be read; far walks go by what the "
                        "client knows alone"),
              1);
    // Layer 1 has not been tried yet, so it still counts as available.
    EXPECT_TRUE(TerrainAvailable(0, 1));
    EXPECT_FALSE(BuildTerrain(1));  // no built-in layer
    EXPECT_FALSE(TerrainAvailable(0, 1));
    // One line for each failed layer.
    EXPECT_EQ(LinesWith("World terrain:"), 2);
}

}  // namespace
}  // namespace ashen::nav
