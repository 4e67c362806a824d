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

Pictures g;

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
    return &g.layers[layer == 1 ? 1 : 0].bits;
}

bool BitAt(const std::vector<uint8_t>& bits, size_t i) { return (bits[i / 8] >> (i % 8)) & 1u; }

}  // namespace

int32_t PictureMode() {
    if (g.mode >= 0) return g.mode;
    const int mode = Config(kSection).Int("mode", kDefaultMode);
    g.mode = static_cast<unsigned>(mode) <= 2u ? mode : kDefaultMode;
    return g.mode;
}

void SetPictureMode(int32_t mode) {
    g.mode = static_cast<uint32_t>(mode) <= 2u ? mode : kDefaultMode;
    Config(kSection).SetInt("mode", g.mode);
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
    if (g.pictureTried) return !g.picture.empty();
    g.pictureTried = true;
    std::string failure;
    if (!detail::DecodePicture(g_worldPictureData, g.picture, failure)) {
        g.picture = {};
        log::Info("Map picture: could not decode the world map (%s)", failure.c_str());
        return false;
    }
    log::Info("Map picture: world map decoded");
    return true;
}

bool PictureAvailable(int32_t map) {
    if (map != 0) return false;
    return !g.pictureTried || !g.picture.empty();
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
        const uint16_t* source = g.picture.data() + static_cast<size_t>(py) * kWorldSide;
        for (int32_t c = first; c < last; ++c) {
            if (overwrite || row[c] == 0) row[c] = PictureColour(source[static_cast<size_t>(int64_t{x} + c)]);
        }
    }
    return true;
}

uint32_t PicturePixel(int32_t map, int32_t x, int32_t y) {
    if (!InsideWorld(x, y) || map != 0 || !DecodeWorldPicture()) return 0;
    return PictureColour(g.picture[static_cast<size_t>(y) * kWorldSide + static_cast<size_t>(x)]);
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
    Layer& l = g.layers[layer == 1 ? 1 : 0];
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
    const Layer& l = g.layers[layer == 1 ? 1 : 0];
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

void detail::ForgetWorldPicture() { g = Pictures{}; }

}  // namespace ashen::nav
