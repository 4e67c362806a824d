// The palettes and the two colour tables: fixed sizes, names, colour slots.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/data/palette_tables.h"
#include "tests/core/data/data_folder.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

// 40,960 bytes is 256 names of 32 bytes (8,192) plus 256 palettes of 32 four-byte colour slots
// (32,768). Any other size, empty included, is rejected and keeps no palettes.
TEST(PaletteTableTest, OnlyAFileOfExactly40960BytesIsDecoded) {
    for (size_t size : {kPaletteFileBytes - 1, kPaletteFileBytes + 1, size_t{0}}) {
        PaletteTable table;
        EXPECT_FALSE(table.Decode(std::string(size, '\0'))) << size;
        EXPECT_FALSE(table.loaded);
        EXPECT_TRUE(table.palettes.empty());
    }
    // All zero: 256 palettes with empty names, every one kept.
    PaletteTable table;
    ASSERT_TRUE(table.Decode(std::string(kPaletteFileBytes, '\0')));
    ASSERT_EQ(table.palettes.size(), kPaletteCount);
    for (size_t k = 0; k < kPaletteCount; ++k) {
        EXPECT_EQ(table.palettes[k].index, static_cast<int32_t>(k));
        EXPECT_EQ(table.palettes[k].name, "");
    }
}

TEST(PaletteTableTest, NamesAndColourSlots) {
    std::vector<Palette> palettes(3);
    // A name that fills all 32 bytes has no terminating zero and is still read in full.
    palettes[0].name = std::string(32, 'N');
    palettes[1].name = "Sky";
    for (size_t i = 0; i < kPaletteColours; ++i) palettes[2].colours[i] = static_cast<uint16_t>(0x7C00 + i);
    std::string file = tools::PalettesFile(palettes);
    // The slot's upper two bytes are not part of the colour.
    const size_t slot = 8192 + 128 * 255 + 4 * 31;
    file.replace(slot, 4, "\x34\x12\xFF\xFF");

    PaletteTable table;
    ASSERT_TRUE(table.Decode(file));
    EXPECT_EQ(table.palettes[0].name, std::string(32, 'N'));
    EXPECT_EQ(table.palettes[1].name, "Sky");
    EXPECT_EQ(table.palettes[2].colours, palettes[2].colours);
    EXPECT_EQ(table.palettes[255].colours[31], 0x1234);
    // Changing one slot leaves its neighbour untouched.
    EXPECT_EQ(table.palettes[255].colours[30], 0);

    // PaletteAt accepts indices 0–255 and returns nullptr outside that range or on a table that
    // holds no palettes.
    EXPECT_EQ(PaletteAt(table, 0), &table.palettes[0]);
    EXPECT_EQ(PaletteAt(table, 255), &table.palettes[255]);
    EXPECT_EQ(PaletteAt(table, 256), nullptr);
    EXPECT_EQ(PaletteAt(table, -1), nullptr);
    EXPECT_EQ(PaletteAt(PaletteTable(), 0), nullptr);
}

class ColourFiles : public DataFolder {};

// Data02 is the title palette and Data01 the interface palette. Data01 is one byte short, so only
// the title palette loads, and a failure of one table leaves the other unaffected. Bytes are kept
// exactly as read.
TEST_F(ColourFiles, ColourTablesAreExactly768BytesTakenAsTheyStand) {
    std::string bytes(kColorFileBytes, '\0');
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k % 251);  // values above 63 too
    Write("Data02", bytes);
    Write("Data01", bytes.substr(1));
    const ColorTable& title = TitlePalette();
    EXPECT_TRUE(title.loaded);
    EXPECT_EQ(std::string(title.bytes.begin(), title.bytes.end()), bytes);
    EXPECT_FALSE(InterfacePalette().loaded);
    EXPECT_TRUE(InterfacePalette().bytes.empty());
    EXPECT_TRUE(TableLoaded(kTitlePaletteTable));
    EXPECT_FALSE(TableLoaded(kInterfacePaletteTable));

    // Colour tables accept only exactly 768 bytes, and a rejected decode keeps no bytes.
    for (size_t size : {kColorFileBytes - 1, kColorFileBytes + 1}) {
        ColorTable table;
        EXPECT_FALSE(table.Decode(std::string(size, '\x01'))) << size;
        EXPECT_TRUE(table.bytes.empty());
    }
}

TEST_F(ColourFiles, ReadColorFileFillsTheBufferOrLeavesItZero) {
    std::array<uint8_t, kColorFileBytes> buffer;
    buffer.fill(9);
    Write("colours", std::string(kColorFileBytes, '\x07'));
    // On success all 768 bytes replace the buffer's earlier 9s.
    EXPECT_TRUE(ReadColorFile(Path("colours"), buffer));
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[767], 7);

    Write("short", std::string(kColorFileBytes + 1, '\x07'));
    // Any failure, a wrong size or a missing file, zeroes the whole buffer rather than leaving the
    // old contents.
    EXPECT_FALSE(ReadColorFile(Path("short"), buffer));
    EXPECT_EQ(buffer, (std::array<uint8_t, kColorFileBytes>{}));
    buffer.fill(9);
    EXPECT_FALSE(ReadColorFile(Path("missing"), buffer));
    EXPECT_EQ(buffer, (std::array<uint8_t, kColorFileBytes>{}));
}

TEST_F(ColourFiles, ThePalettesAccessorReadsData20) {
    // PalettesFile({}) still writes all 256 palettes, so Palettes() reads Data20 into a full
    // table.
    Write("Data20", tools::PalettesFile({}));
    EXPECT_EQ(Palettes().palettes.size(), kPaletteCount);
    EXPECT_TRUE(TableLoaded(kPalettesTable));
}

}  // namespace
}  // namespace ashen::data
