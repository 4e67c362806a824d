// The lists read from archive entries: cell blocks, the name table, the group
// table and the keyed name table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/archive_lists.h"
#include "core/data/archives.h"
#include "tests/core/data/data_folder.h"
#include "tools/record_writer.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

// Fills all 256 cells of the three lists from the seed, so blocks of different seeds differ
// everywhere; third is cut to a byte, so seed + 3*i wraps past 255.
CellBlock Numbered(uint32_t seed) {
    CellBlock block;
    for (uint32_t i = 0; i < 256; ++i) {
        block.first[i] = seed + i;
        block.second[i] = seed * 1000 + i;
        block.third[i] = static_cast<uint8_t>(seed + 3 * i);
    }
    return block;
}

TEST(CellBlocks, AnEntryOfExactly3072BytesSplitsIntoItsThreeLists) {
    const CellBlock block = Numbered(7);
    std::string entry = tools::CellBlockEntry(block);
    // 3072 bytes is 256 cells of 12 bytes, and byte 1029 lies 9 bytes into cell 85 (85*12 = 1020),
    // past the single byte of its third value that is kept.
    entry[1029] = '\xFF';  // the three bytes after a third value are not read
    CellBlock read = Numbered(1);
    EXPECT_TRUE(SplitCellBlock(entry, read));
    EXPECT_EQ(read, block);
    // Any size other than exactly 3072 fails, and the failure resets the output to an empty
    // CellBlock instead of leaving the seed-1 values.
    for (size_t size : {size_t{3071}, size_t{3073}}) {
        read = Numbered(1);
        EXPECT_FALSE(SplitCellBlock(std::string(size, '\x05'), read)) << size;
        EXPECT_EQ(read, CellBlock()) << size;
    }
}

// NameRows needs an entry of exactly 2048 rows; one byte more or less yields no rows at all. A
// 128-character name comes back whole, and an unset row reads back keyed by its position, with an
// empty name and zero.
TEST(ListRows, TheNameTable) {
    std::vector<NamedNumber> rows(2048);
    rows[0] = {0, std::string(128, 'N'), -4};
    rows[2047] = {2047, "Last", 9};
    const std::vector<NamedNumber> read = NameRows(tools::NameTableEntry(rows));
    ASSERT_EQ(read.size(), 2048u);
    EXPECT_EQ(read[0], rows[0]);
    EXPECT_EQ(read[2047], rows[2047]);
    EXPECT_EQ(read[5], (NamedNumber{5, "", 0}));
    EXPECT_TRUE(NameRows(tools::NameTableEntry(rows) + '\0').empty());
    EXPECT_TRUE(NameRows(tools::NameTableEntry(rows).substr(1)).empty());
}

// Each group takes 164 bytes: a 32-byte name, a count word and room for 32 numbers. A full name
// and 32 numbers round-trip, and an empty list still yields 256 rows.
TEST(ListRows, TheGroupTable) {
    std::vector<NamedGroup> groups(256);
    for (int32_t k = 0; k < 256; ++k) groups[static_cast<size_t>(k)].key = k;
    groups[1] = {1, "Ores", {3, 4, 5}};
    groups[255] = {255, std::string(32, 'g'), std::vector<uint32_t>(32, 8)};
    const std::string entry = tools::GroupTableEntry(groups);
    EXPECT_EQ(GroupRows(entry), groups);

    const std::vector<NamedGroup> none = GroupRows(tools::GroupTableEntry({}));
    ASSERT_EQ(none.size(), 256u);
    EXPECT_TRUE(none[17].numbers.empty());

    std::string over = entry;
    // Offset 164*255 + 32 is group 255's count word, just after its name. 33 is one more number
    // than the group holds, and that single bad count empties the whole result.
    tools::PutU32(over, 164 * 255 + 32, 33);
    EXPECT_TRUE(GroupRows(over).empty());
    EXPECT_TRUE(GroupRows(entry + '\0').empty());
}

TEST(ListRows, TheKeyedNameTable) {
    // Slot 0, bytes 4 to 275, is filled with junk and ignored; the row count leads the entry.
    std::string one = tools::KeyedNameEntry({{42, "Answer", 7}});
    std::fill(one.begin() + 4, one.begin() + 276, '\x11');  // slot 0 is never read
    EXPECT_EQ(KeyedNameRows(one), (std::vector<NamedNumber>{{42, "Answer", 7}}));

    std::vector<NamedNumber> full;
    // A table of 127 rows round-trips, the last with a 260-character name. A count of 0, a count
    // of 128 over those 127 rows, or a byte cut off each yield no rows.
    for (int32_t k = 1; k <= 127; ++k) full.push_back({k * 2, "n" + std::to_string(k), -k});
    full[126].name = std::string(260, 'z');
    EXPECT_EQ(KeyedNameRows(tools::KeyedNameEntry(full)), full);

    for (uint32_t count : {0u, 128u}) {
        std::string entry = tools::KeyedNameEntry(full);
        tools::PutU32(entry, 0, count);
        EXPECT_TRUE(KeyedNameRows(entry).empty()) << count;
    }
    EXPECT_TRUE(KeyedNameRows(one.substr(1)).empty());
}

class ArchiveLists : public DataFolder {};

// Cell block numbers run through Data11's 8192 entries first and then File01's, so 8192 is File01
// entry 0. Data11 keeps all its entries in part 000, with entry 8191 at offset 3072 holding the
// second block. File01 has one entry per part.
TEST_F(ArchiveLists, CellBlocksComeFromData11AndThenFile01) {
    std::vector<ArchiveEntry> entries(8192, {0, "", 3072, 0, 0});
    entries[8191].offset = 3072;
    Write("Data11.idx", tools::IndexFile(8192, entries));
    Write("Data11_000.dat", tools::CellBlockEntry(Numbered(1)) + tools::CellBlockEntry(Numbered(2)));
    Write("File01.idx", tools::IndexFile(1, {{0, "", 3072, 0, 0}, {0, "", 3071, 0, 0}}));
    Write("File01_000.dat", tools::CellBlockEntry(Numbered(3)));
    Write("File01_001.dat", tools::CellBlockEntry(Numbered(4)));

    CellBlock block;
    EXPECT_TRUE(ReadCellBlock(8191, block));
    EXPECT_EQ(block, Numbered(2));
    EXPECT_TRUE(ReadCellBlock(0, block));
    EXPECT_EQ(block, Numbered(1));
    EXPECT_TRUE(ReadCellBlock(8192, block));
    EXPECT_EQ(block, Numbered(3));
    // File01's entry 1 holds 3,071 bytes.
    EXPECT_FALSE(ReadCellBlock(8193, block));
    EXPECT_EQ(block, CellBlock());
    // File01 has only two entries, so 8194 is past both archives.
    EXPECT_FALSE(ReadCellBlock(8194, block));

    test::FileReads reads;
    // These numbers fail before any file is read, and they still reset the block.
    for (int32_t number : {16384, -1}) {
        block = Numbered(5);
        EXPECT_FALSE(ReadCellBlock(number, block)) << number;
        EXPECT_EQ(block, CellBlock()) << number;
    }
    EXPECT_TRUE(reads.Paths().empty());
}

// The name and group tables come from Data17 entries 0 and 1, and the keyed names from Data04's
// packed entry. Two rounds of lookups read each file only once.
TEST_F(ArchiveLists, TablesAreBuiltFromTheirEntriesOncePerGeneration) {
    const std::string names = tools::NameTableEntry({{0, "Zero", 10}});
    const std::string groups = tools::GroupTableEntry({{0, "First", {1}}});
    Write("Data17.idx", tools::IndexFile(1, {{0, "", static_cast<uint32_t>(names.size()), 0, 0},
                                             {0, "", static_cast<uint32_t>(groups.size()), 0, 0}}));
    Write("Data17_000.dat", names);
    Write("Data17_001.dat", groups);
    Write("Data04", tools::PackedFile({tools::KeyedNameEntry({{3, "Three", 4}})}));

    test::FileReads reads;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(NameTable().size(), 2048u);
        EXPECT_EQ(NameTable()[0], (NamedNumber{0, "Zero", 10}));
        ASSERT_EQ(GroupTable().size(), 256u);
        EXPECT_EQ(GroupTable()[0].numbers, std::vector<uint32_t>{1});
        EXPECT_EQ(KeyedNameTable(), (std::vector<NamedNumber>{{3, "Three", 4}}));
    }
    EXPECT_EQ(reads.Count(Path("Data17_000.dat")), 1);
    EXPECT_EQ(reads.Count(Path("Data17_001.dat")), 1);
    EXPECT_EQ(reads.Count(Path("Data04")), 1);

    // A misshapen entry in the next generation leaves its table empty.
    Write("Data17_000.dat", names.substr(1) + "x");
    // The shifted name entry keeps its size, so it still splits into 2048 rows. The group entry is
    // one byte short of what the index promises and cannot be read, so GroupTable is empty once
    // SetFolder starts a new generation.
    Write("Data17_001.dat", groups.substr(0, groups.size() - 1));
    SetFolder(m_folder.Path());
    EXPECT_EQ(NameTable().size(), 2048u);
    EXPECT_TRUE(GroupTable().empty());
    // With Data04 gone, the next generation has no keyed names.
    platform::Delete(Path("Data04"));
    SetFolder(m_folder.Path());
    EXPECT_TRUE(KeyedNameTable().empty());
}

}  // namespace
}  // namespace ashen::data
