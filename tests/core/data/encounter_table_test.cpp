// The Encounters table: maps with and without cells, the cell bounds, merged
// cells, and the lookups from tiles and creatures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/data/encounter_table.h"
#include "tests/core/data/data_folder.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

using tools::EncounterMapEntry;
using tools::TableWriter;

// Builds an Encounters file scrambled with kTestMask and decodes it. A rejected file records a
// failure but does not stop the test, so the caller still gets the table back, and it is empty.
EncounterTable Decoded(const std::vector<EncounterMapEntry>& maps) {
    EncounterTable table;
    EXPECT_TRUE(table.Decode(tools::EncountersFile(kTestMask, maps), kTestMask));
    return table;
}

// A map whose width and height are both 0 and that has no cells still decodes, keeps its id, and
// answers every tile lookup with an empty list.
TEST(EncounterTableTest, AMapWithoutCellsHasNoWidthOrHeight) {
    const EncounterTable table = Decoded({{8, 0, 0, {}}});
    ASSERT_EQ(table.maps.size(), 1u);
    EXPECT_EQ(table.maps[0].id, 8);
    EXPECT_EQ(table.maps[0].width, 0);
    EXPECT_EQ(table.maps[0].height, 0);
    EXPECT_TRUE(table.maps[0].cells.empty());
    EXPECT_TRUE(EncounterCell(table, 8, 0, 0).empty());

    // Width and height words after a zero cell count are 8 bytes too many.
    EncounterTable withWords;
    // These words are, in order: version 1, map count 1, map id 8, cell-entry count 0. That is a
    // complete map, so the trailing width and height make the decode fail.
    EXPECT_FALSE(withWords.Decode(TableWriter(kTestMask).U32(1).U32(1).I32(8).U32(0).U32(4).U32(4).Bytes(),
                                  kTestMask));
}

// Each case pairs a file with whether Decode must accept it. A cell index must fall in [0, width ×
// height), so with 10 × 5 the index 49 is accepted and 50 is not. The largest grid accepted here
// is 4,096 × 244 = 999,424 cells, so 999,423 is its last valid index. Ids must be unique and
// non-negative, and a count that claims more items than the bytes left is rejected.
TEST(EncounterTableTest, TheDecodersRules) {
    const uint32_t m = kTestMask;
    // Builds one map, id 3, with the given size and a single cell entry at `index` that holds
    // creature 1.
    const auto oneCell = [&](uint32_t width, uint32_t height, int32_t index) {
        return tools::EncountersFile(m, {{3, width, height, {{index, {1}}}}});
    };
    const struct {
        const char* what;
        std::function<std::string()> file;
        bool loaded;
    } kCases[] = {
        {"version and map count 0", [&] { return TableWriter(m).U32(1).U32(0).Bytes(); }, true},
        {"cell 49 of 10 x 5", [&] { return oneCell(10, 5, 49); }, true},
        {"cell 50 of 10 x 5", [&] { return oneCell(10, 5, 50); }, false},
        {"a negative cell index", [&] { return oneCell(10, 5, -1); }, false},
        {"width 0", [&] { return oneCell(0, 5, 0); }, false},
        {"height 0", [&] { return oneCell(5, 0, 0); }, false},
        {"width 4,096", [&] { return oneCell(4096, 1, 4095); }, true},
        {"width 4,097", [&] { return oneCell(4097, 1, 0); }, false},
        {"4,096 x 244 cells", [&] { return oneCell(4096, 244, 999423); }, true},
        {"4,096 x 245 cells", [&] { return oneCell(4096, 245, 0); }, false},
        {"two maps of one id",
         [&] { return tools::EncountersFile(m, {{3, 0, 0, {}}, {4, 0, 0, {}}, {3, 0, 0, {}}}); }, false},
        {"a negative map id", [&] { return tools::EncountersFile(m, {{-3, 0, 0, {}}}); }, false},
        {"a negative creature id", [&] { return tools::EncountersFile(m, {{3, 2, 2, {{0, {4, -7}}}}}); }, false},
        {"a cell with no creatures", [&] { return tools::EncountersFile(m, {{3, 2, 2, {{1, {}}}}}); }, true},
        {"a map count beyond the 8-byte maps that fit",
         [&] { return TableWriter(m).U32(1).U32(2).I32(3).U32(0).Raw("1234567").Bytes(); }, false},
        {"a creature count beyond the ids that fit",
         [&] { return TableWriter(m).U32(1).U32(1).I32(3).U32(1).U32(2).U32(2).I32(0).U32(2).I32(5).Bytes(); },
         false},
    };
    // Each case uses a fresh table. Decode's return value and the `loaded` flag must agree, and a
    // rejected file must leave no maps behind.
    for (const auto& c : kCases) {
        EncounterTable table;
        EXPECT_EQ(table.Decode(c.file(), m), c.loaded) << c.what;
        EXPECT_EQ(table.loaded, c.loaded) << c.what;
        if (!c.loaded) {
            EXPECT_TRUE(table.maps.empty()) << c.what;
        }
    }
}

// Entries with the same cell index join into one list, and repeated ids are dropped in first-seen
// order. For cell 3, {7, 9} then {9, 11} give {7, 9, 11}. For cell 1, {6, 6, 4, 6} gives {6, 4}.
// Cells are keyed by index, so three distinct indices give three cells.
TEST(EncounterTableTest, EntriesOfOneCellMergeKeepingTheFirstOfEachId) {
    const EncounterTable table = Decoded({{5, 4, 4, {{3, {7, 9}}, {0, {2}}, {3, {9, 11}}, {1, {6, 6, 4, 6}}}}});
    const EncounterMap& map = table.maps[0];
    EXPECT_EQ(map.cells.at(3), (std::vector<int32_t>{7, 9, 11}));
    EXPECT_EQ(map.cells.at(1), (std::vector<int32_t>{6, 4}));
    EXPECT_EQ(map.cells.at(0), (std::vector<int32_t>{2}));
    EXPECT_EQ(map.cells.size(), 3u);

    // A long list keeps the same order of first occurrence.
    std::vector<int32_t> ids;
    std::vector<int32_t> expected;
    // 37 and 41 share no factor, so the first 41 values (0, 37, 33, 29, …) cover every residue
    // 0–40 once. The later values are all repeats.
    for (int32_t k = 0; k < 100; ++k) ids.push_back((k * 37) % 41);
    for (int32_t id : ids)
        if (std::find(expected.begin(), expected.end(), id) == expected.end()) expected.push_back(id);
    // The second entry for cell 0 repeats 40, which is already among the residues, so only 1000 is
    // appended, at the end.
    const EncounterTable many = Decoded({{5, 1, 1, {{0, ids}, {0, {40, 1000}}}}});
    expected.push_back(1000);
    EXPECT_EQ(many.maps[0].cells.at(0), expected);
}

// A tile's cell is column x / 16 and row y / 16, at index column + row × width. Tile (16, 32) is
// cell (1, 2), index 5, and tiles (0, 0) and (15, 15) both fall in cell 0. Cells with no entry,
// coordinates past the grid or below zero, a map without cells, and an unknown map id all give an
// empty list.
TEST(EncounterTableTest, ATileLiesInTheCellOfItsCoordinatesOverSixteen) {
    // Width 2, height 3: tile (31, 47) is cell (1, 2), index 1 + 2 x 2 = 5.
    const EncounterTable table = Decoded({{9, 2, 3, {{5, {70}}, {0, {71}}}}, {10, 0, 0, {}}});
    const struct {
        int32_t map, x, y;
        std::vector<int32_t> ids;
    } kCases[] = {
        {9, 31, 47, {70}}, {9, 16, 32, {70}}, {9, 0, 0, {71}}, {9, 15, 15, {71}}, {9, 16, 0, {}},
        {9, 32, 0, {}},    {9, 0, 48, {}},    {9, -1, 0, {}},  {9, 0, -1, {}},   {10, 0, 0, {}},
        {11, 0, 0, {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(EncounterCell(table, c.map, c.x, c.y), c.ids) << c.map << " " << c.x << "," << c.y;
    // Every miss is the one shared empty list.
    EXPECT_EQ(&EncounterCell(table, 9, -1, 0), &EncounterCell(table, 11, 0, 0));
    // FindMap returns a pointer into table.maps, or nullptr when no map has that id.
    EXPECT_EQ(FindMap(table, 10), &table.maps[1]);
    EXPECT_EQ(FindMap(table, 11), nullptr);
}

// The last argument limits the search to one map id, and -1 searches every map. In map 3 (width
// 4), index 5 is (1, 1). In map 8 (width 2), index 2 is (0, 1). Within a map the cells come out by
// rising index rather than file order: creature 1 gives index 2 before index 5.
TEST(EncounterTableTest, CellsListingFindsEveryCellOfACreature) {
    const EncounterTable table = Decoded({
        {3, 4, 2, {{5, {7, 1}}, {0, {7}}, {2, {1}}}},
        {8, 2, 2, {{2, {9, 7}}}},
    });
    EXPECT_EQ(CellsListing(table, 7, -1), (std::vector<CellRef>{{3, 0, 0}, {3, 1, 1}, {8, 0, 1}}));
    EXPECT_EQ(CellsListing(table, 7, 8), (std::vector<CellRef>{{8, 0, 1}}));
    EXPECT_EQ(CellsListing(table, 1, 3), (std::vector<CellRef>{{3, 2, 0}, {3, 1, 1}}));
    EXPECT_TRUE(CellsListing(table, 7, 4).empty());
    EXPECT_TRUE(CellsListing(table, 99, -1).empty());
}

// The fixture gives each test a fresh data folder, so the accessors read the files that test
// writes.
class EncounterFile : public DataFolder {};

// Encounters() reads Data30, unscrambled from kEncountersMaskStart. With width 3, tile (20, 20) is
// cell (1, 1), index 1 + 1 × 3 = 4, which holds {1, 2}.
TEST_F(EncounterFile, TheAccessorReadsData30) {
    Write("Data30", tools::EncountersFile(kEncountersMaskStart, {{12, 3, 3, {{4, {1, 2}}}}}));
    EXPECT_EQ(EncounterCell(Encounters(), 12, 20, 20), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(TableLoaded(kEncountersTable));
}

}  // namespace
}  // namespace ashen::data
