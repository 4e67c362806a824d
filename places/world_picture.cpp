#include "places/world_picture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "core/log/log.h"
#include "core/settings/config.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace ashen::nav {

namespace {

constexpr const char* kSection = "Map picture";
constexpr int32_t kDefaultMode = 1;
constexpr uint32_t kTerrainVersion = 1;
constexpr size_t kTerrainHeader = 16;
constexpr size_t kTerrainBytes = kWorldTiles / 8;

struct Layer {
    bool tried = false;
    std::vector<uint8_t> bits;
};

struct Pictures {
    int32_t mode = -1;  // -1: not read yet
    bool pictureTried = false;
    std::vector<uint16_t> picture;
    Layer layers[2];
};

Pictures g_pictures;

bool InsideWorld(int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < kWorldSide && y < kWorldSide; }

uint32_t ReadLe32(const unsigned char* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// One unsigned LEB128 number of at most five bytes at `p`; false when it is
// cut off or a fifth byte says more follow.
bool ReadRun(const unsigned char*& p, const unsigned char* end, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (p == end) return false;
        const unsigned char byte = *p++;
        value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) return true;
    }
    return false;
}

void SetBits(std::vector<uint8_t>& bits, size_t from, size_t count) {
    size_t i = from;
    const size_t end = from + count;
    for (; i < end && i % 8 != 0; ++i) bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    const size_t wholeEnd = end - end % 8;
    if (i < wholeEnd) {
        std::memset(bits.data() + i / 8, 0xFF, (wholeEnd - i) / 8);
        i = wholeEnd;
    }
    for (; i < end; ++i) bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
}

// The layer's bits when it can be had, else null; reads it on first use.
const std::vector<uint8_t>* TerrainBits(int32_t map, int32_t layer) {
    if (map != 0 || !BuildTerrain(layer)) return nullptr;
    return &g_pictures.layers[layer == 1 ? 1 : 0].bits;
}

bool BitAt(const std::vector<uint8_t>& bits, size_t i) { return (bits[i / 8] >> (i % 8)) & 1u; }

// ---- JPEG segments ----

constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kQuantTables = 0xDB;
constexpr unsigned char kNumberOfLines = 0xDC;
constexpr unsigned char kRestartInterval = 0xDD;
constexpr unsigned char kHuffmanTables = 0xC4;
constexpr unsigned char kComment = 0xFE;
constexpr size_t kMostCodes = 256;

// What the segments so far defined.
struct JpegState {
    bool quant[4] = {};
    bool dc[4] = {};
    bool ac[4] = {};
    bool framed = false;
    bool progressive = false;
    int components = 0;
    unsigned char ids[4] = {};
    unsigned char quantOf[4] = {};
};

// Baseline, extended and progressive frames with Huffman coding: the decoder's three.
bool IsFrame(unsigned char marker) { return marker >= 0xC0 && marker <= 0xC2; }

bool Fail(std::string& failure, const char* reason) {
    failure = reason;
    return false;
}

bool CheckQuantTables(std::span<const unsigned char> body, JpegState& state, std::string& failure) {
    size_t at = 0;
    while (at < body.size()) {
        const unsigned precision = body[at] >> 4, table = body[at] & 15u;
        if (precision > 1 || table > 3) return Fail(failure, "bad DQT table");
        const size_t length = 1 + 64 * (precision + 1);
        if (body.size() - at < length) return Fail(failure, "bad DQT len");
        state.quant[table] = true;
        at += length;
    }
    return true;
}

bool CheckHuffmanTables(std::span<const unsigned char> body, JpegState& state, std::string& failure) {
    size_t at = 0;
    while (at < body.size()) {
        const unsigned kind = body[at] >> 4, table = body[at] & 15u;
        if (kind > 1 || table > 3) return Fail(failure, "bad DHT header");
        if (body.size() - at < 17) return Fail(failure, "bad DHT len");
        size_t codes = 0;
        for (size_t i = 1; i <= 16; ++i) codes += body[at + i];
        if (codes > kMostCodes) return Fail(failure, "bad code lengths");
        if (body.size() - at - 17 < codes) return Fail(failure, "bad DHT len");
        (kind == 0 ? state.dc : state.ac)[table] = true;
        at += 17 + codes;
    }
    return true;
}

bool CheckFrame(std::span<const unsigned char> body, JpegState& state, bool progressive, std::string& failure) {
    if (state.framed) return Fail(failure, "second SOF");
    if (body.size() < 6) return Fail(failure, "bad SOF len");
    const int count = body[5];
    if (count != 1 && count != 3 && count != 4) return Fail(failure, "bad component count");
    if (body.size() != 6 + 3 * static_cast<size_t>(count)) return Fail(failure, "bad SOF len");
    for (int i = 0; i < count; ++i) {
        state.ids[i] = body[6 + 3 * i];
        state.quantOf[i] = body[8 + 3 * i];
        if (state.quantOf[i] > 3) return Fail(failure, "bad TQ");
    }
    state.framed = true;
    state.progressive = progressive;
    state.components = count;
    return true;
}

// The scan's header: its components are the frame's, and every table its
// coding uses was defined before it.
bool CheckScan(std::span<const unsigned char> body, const JpegState& state, std::string& failure) {
    if (!state.framed) return Fail(failure, "SOS before SOF");
    if (body.empty()) return Fail(failure, "bad SOS len");
    const size_t count = body[0];
    if (count < 1 || count > static_cast<size_t>(state.components)) return Fail(failure, "bad SOS component count");
    if (body.size() != 4 + 2 * count) return Fail(failure, "bad SOS len");
    const unsigned first = body[1 + 2 * count], high = body[3 + 2 * count] >> 4;
    const bool usesDc = !state.progressive || (first == 0 && high == 0);
    const bool usesAc = !state.progressive || first > 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char id = body[1 + 2 * i];
        const unsigned dc = body[2 + 2 * i] >> 4, ac = body[2 + 2 * i] & 15u;
        int component = 0;
        while (component < state.components && state.ids[component] != id) ++component;
        if (component == state.components) return Fail(failure, "bad SOS component");
        if (dc > 3 || ac > 3) return Fail(failure, "bad huffman table");
        if (!state.quant[state.quantOf[component]]) return Fail(failure, "no quantisation table");
        if ((usesDc && !state.dc[dc]) || (usesAc && !state.ac[ac])) return Fail(failure, "no huffman table");
    }
    return true;
}

// The place of the marker that ends the entropy-coded data from `at`: a 0xFF
// that is neither a stuffed zero nor a restart; the size when there is none.
size_t EndOfScanData(std::span<const unsigned char> jpeg, size_t at) {
    for (; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] != 0xFF) continue;
        const unsigned char next = jpeg[at + 1];
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return at;
    }
    return jpeg.size();
}

bool CheckSegment(unsigned char marker, std::span<const unsigned char> body, JpegState& state,
                  std::string& failure) {
    if (marker == kQuantTables) return CheckQuantTables(body, state, failure);
    if (marker == kHuffmanTables) return CheckHuffmanTables(body, state, failure);
    if (IsFrame(marker)) return CheckFrame(body, state, marker == 0xC2, failure);
    if (marker == kStartOfScan) return CheckScan(body, state, failure);
    if (marker == kRestartInterval) return body.size() == 2 || Fail(failure, "bad DRI len");
    if (marker == kNumberOfLines) return body.size() == 2 || Fail(failure, "bad DNL len");
    // Application segments and comments: the decoder reads a few bytes of
    // some, inside the segment.
    if ((marker & 0xF0) == 0xE0 || marker == kComment) return true;
    return Fail(failure, "unknown marker");
}

}  // namespace

bool detail::CheckJpegSegments(std::span<const unsigned char> jpeg, std::string& failure) {
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != kStartOfImage) return Fail(failure, "no SOI");
    JpegState state;
    size_t at = 2;
    while (true) {
        if (at >= jpeg.size() || jpeg[at] != 0xFF) return Fail(failure, "expected marker");
        while (at < jpeg.size() && jpeg[at] == 0xFF) ++at;  // fill bytes
        if (at >= jpeg.size()) return Fail(failure, "expected marker");
        const unsigned char marker = jpeg[at++];
        if (marker == kEndOfImage) return true;
        if (jpeg.size() - at < 2) return Fail(failure, "cut off");
        const size_t length = size_t{jpeg[at]} << 8 | jpeg[at + 1];
        if (length < 2 || jpeg.size() - at < length) return Fail(failure, "cut off");
        const std::span<const unsigned char> body = jpeg.subspan(at + 2, length - 2);
        at += length;
        if (!CheckSegment(marker, body, state, failure)) return false;
        if (marker == kStartOfScan) at = EndOfScanData(jpeg, at);
    }
}

int32_t PictureMode() {
    if (g_pictures.mode >= 0) return g_pictures.mode;
    const int mode = Config(kSection).Int("mode", kDefaultMode);
    g_pictures.mode = static_cast<unsigned>(mode) <= 2u ? mode : kDefaultMode;
    return g_pictures.mode;
}

void SetPictureMode(int32_t mode) {
    g_pictures.mode = static_cast<uint32_t>(mode) <= 2u ? mode : kDefaultMode;
    Config(kSection).SetInt("mode", g_pictures.mode);
}

uint32_t PictureColour(uint16_t packed) {
    const uint32_t red = (packed >> 11) * 255u / 31u;
    const uint32_t green = ((packed >> 5) & 63u) * 255u / 63u;
    const uint32_t blue = (packed & 31u) * 255u / 31u;
    return 0xFF000000u | blue << 16 | green << 8 | red;
}

bool detail::DecodePicture(std::span<const unsigned char> jpeg, std::vector<uint16_t>& store, std::string& failure) {
    store.clear();
    if (jpeg.empty()) {
        failure = "no file";
        return false;
    }
    if (jpeg.size() > static_cast<size_t>(INT_MAX)) {
        failure = "unexpected size";
        return false;
    }
    // The decoder trusts a table's sizes and uses tables a scan names
    // whether they were defined or not: a damaged file must not reach it.
    if (!detail::CheckJpegSegments(jpeg, failure)) return false;
    const int length = static_cast<int>(jpeg.size());
    int width = 0, height = 0, components = 0;
    // The header first: a picture of another size is never decoded.
    if (stbi_info_from_memory(jpeg.data(), length, &width, &height, &components) &&
        (width != kWorldSide || height != kWorldSide)) {
        failure = "unexpected size";
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(jpeg.data(), length, &width, &height, &components, 3);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        failure = reason && *reason ? reason : "no file";
        return false;
    }
    if (width != kWorldSide || height != kWorldSide) {
        stbi_image_free(pixels);
        failure = "unexpected size";
        return false;
    }
    try {
        store.resize(kWorldTiles);
    } catch (const std::bad_alloc&) {
        stbi_image_free(pixels);
        failure = "outofmem";
        return false;
    }
    for (size_t i = 0; i < kWorldTiles; ++i) {
        const unsigned char* p = pixels + 3 * i;
        store[i] = static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
    }
    stbi_image_free(pixels);
    return true;
}

bool DecodeWorldPicture() {
    if (g_pictures.pictureTried) return !g_pictures.picture.empty();
    g_pictures.pictureTried = true;
    std::string failure;
    if (!detail::DecodePicture(g_worldPictureData, g_pictures.picture, failure)) {
        g_pictures.picture = {};
        log::Info("Map picture: could not decode the world map (%s)", failure.c_str());
        return false;
    }
    log::Info("Map picture: world map decoded");
    return true;
}

bool PictureAvailable(int32_t map) {
    if (map != 0) return false;
    return !g_pictures.pictureTried || !g_pictures.picture.empty();
}

bool CopyPicture(int32_t map, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* buffer, bool overwrite) {
    if (map != 0 || !DecodeWorldPicture()) return false;
    if (height <= 0 || width <= 0) return true;
    if (!buffer) return false;
    for (int32_t r = 0; r < height; ++r) {
        const int64_t py = int64_t{y} + r;
        if (py < 0 || py >= kWorldSide) continue;
        const int32_t first = static_cast<int32_t>(std::clamp<int64_t>(-int64_t{x}, 0, width));
        const int32_t last = static_cast<int32_t>(std::clamp<int64_t>(kWorldSide - int64_t{x}, 0, width));
        uint32_t* row = buffer + static_cast<size_t>(r) * static_cast<size_t>(width);
        const uint16_t* source = g_pictures.picture.data() + static_cast<size_t>(py) * kWorldSide;
        for (int32_t c = first; c < last; ++c) {
            if (overwrite || row[c] == 0) row[c] = PictureColour(source[static_cast<size_t>(int64_t{x} + c)]);
        }
    }
    return true;
}

uint32_t PicturePixel(int32_t map, int32_t x, int32_t y) {
    if (!InsideWorld(x, y) || map != 0 || !DecodeWorldPicture()) return 0;
    return PictureColour(g_pictures.picture[static_cast<size_t>(y) * kWorldSide + static_cast<size_t>(x)]);
}

bool detail::ReadTerrain(std::span<const unsigned char> blob, std::vector<uint8_t>& bits) {
    bits.clear();
    if (blob.size() < kTerrainHeader || std::memcmp(blob.data(), "AETR", 4) != 0 ||
        ReadLe32(blob.data() + 4) != kTerrainVersion || ReadLe32(blob.data() + 8) != static_cast<uint32_t>(kWorldSide) ||
        ReadLe32(blob.data() + 12) != blob.size() - kTerrainHeader || blob.size() == kTerrainHeader) {
        return false;
    }
    bits.assign(kTerrainBytes, 0);
    const unsigned char* p = blob.data() + kTerrainHeader;
    const unsigned char* end = blob.data() + blob.size();
    size_t i = 0;
    bool set = false;
    while (true) {
        uint32_t run = 0;
        if (!ReadRun(p, end, run) || run > kWorldTiles - i) break;
        if (set) SetBits(bits, i, run);
        i += run;
        set = !set;
        if (p == end) {
            if (i == kWorldTiles) return true;
            break;
        }
    }
    bits.clear();
    return false;
}

bool BuildTerrain(int32_t layer) {
    Layer& l = g_pictures.layers[layer == 1 ? 1 : 0];
    if (l.tried) return !l.bits.empty();
    l.tried = true;
    if (!detail::ReadTerrain(layer == 1 ? g_terrainLayer1Data : g_terrainLayer0Data, l.bits)) {
        l.bits = {};
        log::Info(
            "World terrain: the overworld's believed ground could not be read; far walks go by what the client "
            "knows alone");
        return false;
    }
    return true;
}

bool TerrainAvailable(int32_t map, int32_t layer) {
    if (map != 0) return false;
    const Layer& l = g_pictures.layers[layer == 1 ? 1 : 0];
    return !l.tried || !l.bits.empty();
}

bool TerrainBlock(int32_t map, int32_t bx, int32_t by, uint16_t rows[16], int32_t layer) {
    if (static_cast<uint32_t>(bx) > 255u || static_cast<uint32_t>(by) > 255u) return false;
    const std::vector<uint8_t>* bits = TerrainBits(map, layer);
    if (!bits || !rows) return false;
    for (size_t i = 0; i < 16; ++i) {
        const size_t at = ((static_cast<size_t>(by) * 16 + i) * kWorldSide + static_cast<size_t>(bx) * 16) / 8;
        rows[i] = static_cast<uint16_t>((*bits)[at] | (*bits)[at + 1] << 8);
    }
    return true;
}

bool TerrainBit(int32_t map, int32_t x, int32_t y, int32_t layer) {
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(kWorldSide) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(kWorldSide)) {
        return false;
    }
    const std::vector<uint8_t>* bits = TerrainBits(map, layer);
    return bits && BitAt(*bits, static_cast<size_t>(y) * kWorldSide + static_cast<size_t>(x));
}

void detail::ForgetWorldPicture() { g_pictures = Pictures{}; }

}  // namespace ashen::nav
