/*
 * Tests the map-name store worldgraph::g_store and MapNameOf, which falls back to "map N" for an
 * unknown number. When names merge, only a non-empty one replaces a kept name. Stored rows go
 * under "map" plus the number, with bars and backslashes escaped, and a row with an empty name is
 * not read. Lookups by number go through the store's index, which must stay right across renames
 * and DropRows; Take refuses a row without a name.
 */
#include "learned/worldgraph.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using MapNames = Rows;

// Builds a row from a map number and a name.
worldgraph::MapName Named(int32_t map, const std::string& name) { return worldgraph::MapName{map, name}; }

TEST_F(MapNames, UnknownMapsAreNamedByNumber) {
    EXPECT_EQ(worldgraph::MapNameOf(3), "map 3");
    EXPECT_EQ(worldgraph::MapNameOf(-1), "map -1");
    worldgraph::g_store.AddOrMerge(Named(3, "Town"));
    EXPECT_EQ(worldgraph::MapNameOf(3), "Town");
    EXPECT_EQ(worldgraph::MapNameOf(4), "map 4");
}

TEST_F(MapNames, OnlyANonEmptyNameReplacesTheKeptOne) {
    worldgraph::g_store.Load();
    worldgraph::g_store.AddOrMerge(Named(5, "Caves"));
    // The empty name leaves Caves in place; a later non-empty name replaces it, still as one row.
    worldgraph::g_store.AddOrMerge(Named(5, ""));
    EXPECT_EQ(worldgraph::MapNameOf(5), "Caves");
    worldgraph::g_store.AddOrMerge(Named(5, "Deep Caves"));
    EXPECT_EQ(worldgraph::MapNameOf(5), "Deep Caves");
    EXPECT_EQ(worldgraph::g_store.Size(), 1u);
}

TEST_F(MapNames, RowsAreKeyedByMapNumberAndEmptyNamesAreLeftOut) {
    // The file holds a\|b\\c, which reads as a|b\c; map7's empty value is refused and counted in
    // m_problems.
    m_files.PutWorld("[WorldGraph]\r\nmap.schema = 1\r\nmap7 = \r\nmap2 = a\\|b\\\\c\r\nmap40 = Hills\r\n");
    worldgraph::g_store.Load();
    ASSERT_EQ(worldgraph::g_store.Size(), 2u);
    EXPECT_EQ(worldgraph::MapNameOf(2), "a|b\\c");
    EXPECT_EQ(worldgraph::MapNameOf(7), "map 7");
    EXPECT_EQ(worldgraph::g_store.m_problems, "1 row could not be read and was left out");

    // Whatever its position, the row of map 9 goes under "map9"; a name with
    // a bar is written escaped.
    worldgraph::g_store.AddOrMerge(Named(9, "Fen|Marsh"));
    worldgraph::g_store.SaveIfChanged(1, true);
    EXPECT_EQ(WorldFiles::Value("WorldGraph", "map9"), "Fen\\|Marsh");
    EXPECT_EQ(WorldFiles::Value("WorldGraph", "map2"), "a\\|b\\\\c");
    EXPECT_EQ(WorldFiles::Value("WorldGraph", "map7"), "<absent>");
}

// A name is found by the store's index of its rows, which follows the rows
// as names are learned anew and as rows go and the others move up.
TEST_F(MapNames, ANameIsFoundByItsNumberAsRowsComeAndGo) {
    worldgraph::g_store.Load();
    for (int32_t map = 0; map < 3000; ++map)
        worldgraph::g_store.AddOrMerge(Named(map * 7, "Map " + std::to_string(map)));
    EXPECT_EQ(worldgraph::MapNameOf(7 * 1234), "Map 1234");
    worldgraph::g_store.AddOrMerge(Named(7 * 1233, "Renamed"));
    // Rows with even map numbers are dropped; map * 7 is even just when map is, so half of the
    // 3000 rows stay.
    ashen::learned::DropRows(worldgraph::g_store, [](const worldgraph::MapName& row) { return row.map % 2 == 0; });
    EXPECT_EQ(worldgraph::g_store.Size(), 1500u);
    for (int32_t map = 0; map < 3000; ++map) {
        SCOPED_TRACE(map);
        const std::string expected = map % 2 == 0 ? "map " + std::to_string(map * 7)
                                     : map == 1233 ? "Renamed"
                                                   : "Map " + std::to_string(map);
        ASSERT_EQ(worldgraph::MapNameOf(map * 7), expected);
    }
    // Of the rows left (7, 21, 35, ...), map 35 is the third, so the index points at m_rows[2].
    const worldgraph::MapName* row = worldgraph::FindMapName(7 * 5);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, &worldgraph::g_store.m_rows[2]);
}

TEST_F(MapNames, ATakenRowWithoutANameIsRefused) {
    worldgraph::g_store.Load();
    // A taken row without a name is refused with 5; one with a name is taken and returns 0.
    EXPECT_EQ(worldgraph::g_store.Take("4|", 1, "peer", 1700000000), 5);
    EXPECT_EQ(worldgraph::g_store.Take("4|Shore", 1, "peer", 1700000000), 0);
    EXPECT_EQ(worldgraph::MapNameOf(4), "Shore");
}

}  // namespace
}  // namespace ashen::test
