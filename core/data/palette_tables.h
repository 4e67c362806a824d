// The colour tables, plain files of fixed sizes:
//   - "Palettes" (kind 6, "Data20", 40,960 bytes): 256 names of 32 bytes, then
//     256 blocks of 32 four-byte colour slots whose low two bytes hold a
//     16-bit colour value;
//   - "Interface palette" (kind 7, "Data01") and "Title palette" (kind 8,
//     "Data02"), 768 bytes each: 256 colours of red, green and blue bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

inline constexpr size_t kPaletteFileBytes = 40960;
inline constexpr size_t kPaletteCount = 256;
inline constexpr size_t kPaletteColours = 32;
inline constexpr size_t kColorFileBytes = 768;

struct Palette {
    int32_t index = 0;  // position in the file, 0..255
    std::string name;   // at most 32 bytes
    std::array<uint16_t, kPaletteColours> colours{};

    bool operator==(const Palette&) const = default;
};

struct PaletteTable {
    bool loaded = false;
    std::vector<Palette> palettes;  // 256 when loaded
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    bool Decode(std::string_view bytes);
    void Clear();
};

struct ColorTable {
    bool loaded = false;
    std::vector<uint8_t> bytes;  // 768 when loaded: colour i at 3i (red, green, blue)
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    // Takes exactly 768 bytes as they stand.
    bool Decode(std::string_view file);
    void Clear();
};

// The tables read from the data folder. Game thread only.
const PaletteTable& Palettes();
const ColorTable& InterfacePalette();
const ColorTable& TitlePalette();

// The palette at that position, or null.
const Palette* PaletteAt(const PaletteTable& table, int32_t position);

// Fills `buffer` from a colour file of exactly 768 bytes; false, with the
// buffer all zero, for any other file.
bool ReadColorFile(const std::string& path, std::array<uint8_t, kColorFileBytes>& buffer);

}  // namespace ashen::data
