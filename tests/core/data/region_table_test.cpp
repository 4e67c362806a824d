// The Regions table: full grids of cell values and the value of a tile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/region_table.h"
#include "tests/core/data/data_folder.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

using tools::TableWriter;

// The cell count is multiplied as size_t, so the width times height product cannot overflow
// int32_t before the resize; every cell is filled with 1.
Region Grid(int32_t id, int32_t width, int32_t height) {
    Region region{id, width, height, {}};
    region.cells.resize(static_cast<size_t>(width) * static_cast<size_t>(height), 1);
    return region;
}

TEST(RegionTableTest, TheDecodersRules) {
    const uint32_t m = kTestMask;
    // Writes version 1 and a region count of 1, then one region's id, width and height with no
    // cells; each case appends whatever cell bytes it needs after this.
    const auto header = [&](int32_t id, uint32_t width, uint32_t height) {
        return TableWriter(m).U32(1).U32(1).I32(id).U32(width).U32(height);
    };
    const struct {
        const char* what;
        std::function<std::string()> file;
        bool loaded;
    } kCases[] = {
        {"version and region count 0", [&] { return TableWriter(m).U32(1).U32(0).Bytes(); }, true},
        {"version, count 0 and a byte", [&] { return TableWriter(m).U32(1).U32(0).Raw("x").Bytes(); }, false},
        {"4,096 x 244 cells", [&] { return tools::RegionsFile(m, {Grid(1, 4096, 244)}); }, true},
        {"4,096 x 245 cells", [&] { return tools::RegionsFile(m, {Grid(1, 4096, 245)}); }, false},
        {"width 0", [&] { return header(1, 0, 5).Bytes(); }, false},
        {"width 4,097", [&] { return header(1, 4097, 1).Raw(std::string(4 * 4097, '\0')).Bytes(); }, false},
        {"one value short", [&] { return header(1, 2, 2).U32(0).U32(0).U32(0).Bytes(); }, false},
        {"two regions of one id", [&] { return tools::RegionsFile(m, {Grid(4, 1, 1), Grid(4, 1, 1)}); }, false},
        {"a negative id", [&] { return tools::RegionsFile(m, {Grid(-4, 1, 1)}); }, false},
        {"a region count beyond the 12-byte regions that fit",
         [&] { return TableWriter(m).U32(1).U32(2).Raw(std::string(23, '\0')).Bytes(); }, false},
    };
    // The passing and failing sizes bound the cell cap: 4,096 x 244 is 999,424 cells and loads,
    // while 4,096 x 245 is 1,003,520 and fails. In the last case, two 12-byte region headers need
    // 24 bytes but only 23 follow the count.
    for (const auto& c : kCases) {
        RegionTable table;
        // Decode's return value and the table's loaded flag must agree in every case.
        EXPECT_EQ(table.Decode(c.file(), m), c.loaded) << c.what;
        EXPECT_EQ(table.loaded, c.loaded) << c.what;
        if (!c.loaded) {
            // A failed decode must leave no regions behind, not a partly filled list.
            EXPECT_TRUE(table.regions.empty()) << c.what;
        }
    }
}

TEST(RegionTableTest, ATilesValueIsItsCellsInTheRowByRowGrid) {
    // Region 3 is a 3 x 2 grid stored row by row. Region 7 stores -1, which reads the same as a
    // miss.
    const std::vector<Region> regions = {{3, 3, 2, {10, 11, 12, 20, 21, 22}}, {7, 1, 1, {-1}}};
    RegionTable table;
    ASSERT_TRUE(table.Decode(tools::RegionsFile(kTestMask, regions), kTestMask));
    EXPECT_EQ(table.regions, regions);
    const struct {
        int32_t id, x, y, value;
    } kCases[] = {
        {3, 40, 20, 22}, {3, 0, 0, 10}, {3, 47, 31, 22}, {3, 16, 0, 11}, {3, 48, 0, -1},
        {3, 0, 32, -1},  {3, 0, -1, -1}, {3, -1, 0, -1}, {5, 0, 0, -1},  {7, 0, 0, -1},
    };
    // Each cell covers 16 tiles on a side. For tile (40,20), the column is 40/16 = 2 and the row
    // is 20/16 = 1, so the index is 1*3+2 = 5, giving 22. Tiles at x 48 or y 32, negative
    // coordinates and unknown id 5 all give -1.
    for (const auto& c : kCases) EXPECT_EQ(RegionValue(table.regions, c.id, c.x, c.y), c.value) << c.x << "," << c.y;
}

class RegionFile : public DataFolder {};

TEST_F(RegionFile, TheAccessorReadsData31) {
    Write("Data31", tools::RegionsFile(kRegionsMaskStart, {{2, 1, 1, {42}}}));
    // In a 1 x 1 region, tile (3,3) still falls in cell 0.
    EXPECT_EQ(RegionValue(Regions().regions, 2, 3, 3), 42);
    EXPECT_TRUE(TableLoaded(kRegionsTable));
}

}  // namespace
}  // namespace ashen::data
