/*
 * Decodes the fixed-size colour files into palette and colour tables, keeps one function-local
 * table of each kind, and copies raw colour files into caller buffers. Each Decode clears its
 * table first and fills it only after the input passes its exact size check, so a failed decode
 * leaves the table empty and not loaded. The accessors hand their static table to Refreshed with
 * that table's kind constant and return the reference it gives back.
 */
#include "core/data/palette_tables.h"

#include <algorithm>
#include <utility>

namespace ashen::data {

namespace {

constexpr size_t kPaletteNameBytes = 32;
// Names fill the first 256 x 32 = 8,192 bytes and colour block k starts at 8,192 + 128k, so the
// last block ends at 8,192 + 256 x 128 = 40,960, the exact file size checked in Decode.
constexpr size_t kColoursAt = kPaletteCount * kPaletteNameBytes;
constexpr size_t kBlockBytes = kPaletteColours * 4;

}  // namespace

bool PaletteTable::Load(const std::string& path) { return LoadTable(*this, path); }

void PaletteTable::Clear() {
    loaded = false;
    Release(palettes);
}

bool PaletteTable::Decode(std::string_view bytes) {
    Clear();
    if (bytes.size() != kPaletteFileBytes) return false;
    std::vector<Palette> read(kPaletteCount);
    for (size_t k = 0; k < kPaletteCount; ++k) {
        Palette& palette = read[k];
        palette.index = static_cast<int32_t>(k);
        palette.name = FieldText(bytes.substr(k * kPaletteNameBytes, kPaletteNameBytes));
        const char* block = bytes.data() + kColoursAt + k * kBlockBytes;
        for (size_t i = 0; i < kPaletteColours; ++i) {
            // Only the low two bytes of each four-byte slot are read, little-endian: bytes 0x34,
            // 0x12 give 0x1234; the upper two are skipped.
            const auto low = static_cast<uint8_t>(block[4 * i]);
            const auto high = static_cast<uint8_t>(block[4 * i + 1]);
            palette.colours[i] = static_cast<uint16_t>(low | high << 8);
        }
    }
    palettes = std::move(read);
    loaded = true;
    return true;
}

bool ColorTable::Load(const std::string& path) { return LoadTable(*this, path); }

void ColorTable::Clear() {
    loaded = false;
    Release(bytes);
}

bool ColorTable::Decode(std::string_view file) {
    Clear();
    if (file.size() != kColorFileBytes) return false;
    bytes.assign(file.begin(), file.end());
    loaded = true;
    return true;
}

const PaletteTable& Palettes() {
    static PaletteTable table;
    return Refreshed(table, kPalettesTable);
}

const ColorTable& InterfacePalette() {
    static ColorTable table;
    return Refreshed(table, kInterfacePaletteTable);
}

const ColorTable& TitlePalette() {
    static ColorTable table;
    return Refreshed(table, kTitlePaletteTable);
}

const Palette* PaletteAt(const PaletteTable& table, int32_t position) {
    if (position < 0 || static_cast<size_t>(position) >= table.palettes.size()) return nullptr;
    return &table.palettes[static_cast<size_t>(position)];
}

bool ReadColorFile(const std::string& path, std::array<uint8_t, kColorFileBytes>& buffer) {
    buffer.fill(0);
    std::string file;
    if (!ReadWhole(path, file) || file.size() != kColorFileBytes) return false;
    std::copy(file.begin(), file.end(), buffer.begin());
    return true;
}

}  // namespace ashen::data
