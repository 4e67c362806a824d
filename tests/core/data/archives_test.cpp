// The client data archives: index files and their part files, packed files,
// reading entries, finding them by name, and opening each archive once per
// data generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/archives.h"
#include "tests/core/data/data_folder.h"
#include "tools/record_writer.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

// ArchiveEntry's fields run index, name, size, further, offset; this helper takes offset before
// further and leaves index at 0.
ArchiveEntry Entry(std::string name, uint32_t size, uint32_t offset, uint32_t further = 0) {
    return {0, std::move(name), size, further, offset};
}

// Entries numbered as their positions, as the parser numbers them.
std::vector<ArchiveEntry> Numbered(std::vector<ArchiveEntry> entries) {
    for (size_t i = 0; i < entries.size(); ++i) entries[i].index = static_cast<int32_t>(i);
    return entries;
}

// Archive numbers 0 to 6 map to the seven names, so later tests use 0 for Data05, 4 for Data17 and
// 6 for Data04; 7 and 0xFFFFFFFF give an empty name.
TEST(ArchiveNames, SevenKnownArchives) {
    const std::vector<std::string> names = {"Data05", "Data10", "Data11", "File01", "Data17", "Data06", "Data04", ""};
    for (uint32_t n = 0; n < names.size(); ++n) EXPECT_EQ(ArchiveName(n), names[n]) << n;
    EXPECT_EQ(ArchiveName(0xFFFFFFFF), "");
}

TEST(IndexFiles, TheDirectoryAndItsRules) {
    // The third entry ends at 0xFFFFFFFB + 4 = 0xFFFFFFFF, the last offset that fits in 32 bits,
    // so it parses.
    const std::vector<ArchiveEntry> entries =
        Numbered({Entry("Grass.bmp", 10, 0, 3), Entry(std::string(32, 'n'), 0, 10), Entry("", 4, 0xFFFFFFFB)});
    DataArchive archive;
    ASSERT_TRUE(archive.ParseIndex(tools::IndexFile(7, entries), "x/Data05.idx"));
    EXPECT_TRUE(archive.loaded);
    EXPECT_FALSE(archive.inMemory);
    // The header's per-part count is kept, and basePath is the path without its ".idx" suffix.
    EXPECT_EQ(archive.entriesPerPart, 7u);
    EXPECT_EQ(archive.basePath, "x/Data05");
    EXPECT_EQ(archive.entries, entries);
    EXPECT_EQ(archive.EntryAt(1), &archive.entries[1]);
    EXPECT_EQ(archive.EntryAt(3), nullptr);
    EXPECT_EQ(archive.EntryAt(-1), nullptr);

    // A path that does not end in ".idx" is the base path whole.
    ASSERT_TRUE(archive.ParseIndex(tools::IndexFile(7, entries), "x/Data05.IDX"));
    // The suffix check is case-sensitive, so ".IDX" stays in the base path.
    EXPECT_EQ(archive.basePath, "x/Data05.IDX");

    const struct {
        const char* what;
        std::string bytes;
        bool ok;
    } kCases[] = {
        {"no entries, one per part", tools::IndexFile(1, {}), true},
        {"no entries, none per part", tools::IndexFile(0, {}), false},
        {"no entries and a byte", tools::IndexFile(1, {}) + '\0', false},
        {"a short entry", tools::IndexFile(1, {Entry("a", 1, 0)}).substr(0, 51), false},
        {"seven bytes", std::string(7, '\0'), false},
        {"an entry ending at 4,294,967,295", tools::IndexFile(1, {Entry("a", 5, 0xFFFFFFFA)}), true},
        {"an entry ending past 4,294,967,295", tools::IndexFile(1, {Entry("a", 6, 0xFFFFFFFA)}), false},
        {"a count above a million", tools::TableWriter().U32(1000001).U32(1).Bytes(), false},
    };
    // The header holds the entry count and then the per-part count, as the million case shows. A
    // per-part count of 0 fails, as do trailing or missing bytes, an offset plus size that wraps
    // past 32 bits (0xFFFFFFFA + 6) and more than a million entries.
    for (const auto& c : kCases) {
        DataArchive parsed;
        // Setting basePath beforehand shows that a failed parse clears it along with the entries.
        parsed.basePath = "stale";
        EXPECT_EQ(parsed.ParseIndex(c.bytes, "Data05.idx"), c.ok) << c.what;
        EXPECT_EQ(parsed.loaded, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(parsed.entries.empty() && parsed.basePath.empty()) << c.what;
        }
    }
}

TEST(PackedFiles, TheDirectoryAndItsRules) {
    DataArchive archive;
    ASSERT_TRUE(archive.ParsePacked(tools::PackedFile({"first", "", "third entry"})));
    EXPECT_TRUE(archive.loaded);
    EXPECT_TRUE(archive.inMemory);
    EXPECT_EQ(archive.entriesPerPart, 0u);
    ASSERT_EQ(archive.entries.size(), 3u);
    // An 8-byte header and three 8-byte directory rows put the data at 32. Entry 2 follows "first"
    // (5 bytes) and the empty entry, and its offset is absolute, 32 + 5.
    EXPECT_EQ(archive.entries[2], (ArchiveEntry{2, "", 11, 0, 32 + 5}));
    std::string out = "stale";
    EXPECT_TRUE(archive.Read(2, out));
    EXPECT_EQ(out, "third entry");
    // An empty entry reads as a failure and still clears the output.
    EXPECT_FALSE(archive.Read(1, out));  // size 0
    EXPECT_EQ(out, "");

    // Builds a packed file: the entry count, the data start, one offset and size pair per entry,
    // and then the data bytes.
    const auto packed = [](uint32_t count, uint32_t dataStart, std::vector<std::pair<uint32_t, uint32_t>> entries,
                           size_t data) {
        tools::TableWriter out;
        out.U32(count).U32(dataStart);
        for (const auto& [offset, size] : entries) out.U32(offset).U32(size);
        return out.Raw(std::string(data, 'd')).Bytes();
    };
    const struct {
        const char* what;
        std::string bytes;
        bool ok;
    } kCases[] = {
        {"two entries, data at 24", packed(2, 24, {{24, 4}, {0, 0}}, 4), true},
        {"two entries, data at 23", packed(2, 23, {{24, 4}, {0, 0}}, 4), false},
        {"two entries, data at 25", packed(2, 25, {{25, 3}, {0, 0}}, 4), false},
        {"an entry of size 0 at offset 0", packed(2, 24, {{0, 0}, {0, 0}}, 0), true},
        {"an entry starting in the directory", packed(2, 24, {{8, 4}, {0, 0}}, 4), false},
        {"an entry ending at the end", packed(1, 16, {{16, 8}}, 8), true},
        {"an entry ending past the end", packed(1, 16, {{16, 9}}, 8), false},
        {"data start past the end", packed(2, 24, {{0, 0}, {0, 0}}, 0).substr(0, 23), false},
        {"no entries", packed(0, 8, {}, 0), true},
        {"seven bytes", std::string(7, '\0'), false},
    };
    // The data start must equal 8 + 8 * count exactly: 24 for two entries, so 23 and 25 fail. A
    // non-empty entry must start in the data area and end by the file's end, while an empty one
    // may sit at offset 0. A failure leaves no entries and no bytes.
    for (const auto& c : kCases) {
        DataArchive parsed;
        EXPECT_EQ(parsed.ParsePacked(c.bytes), c.ok) << c.what;
        EXPECT_EQ(parsed.loaded, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(parsed.entries.empty() && parsed.bytes.empty()) << c.what;
        }
    }
}

TEST(ArchiveEntries, IndexOfFindsNamesIgnoringCaseButNeverAnEmptyEntry) {
    DataArchive archive;
    ASSERT_TRUE(archive.ParseIndex(
        tools::IndexFile(1, {Entry("Hidden", 0, 0), Entry("Grass.BMP", 3, 0), Entry("Hidden", 2, 0)}), "a.idx"));
    // Matching ignores case but needs the whole name, so "grass" fails. Empty entries are skipped,
    // so the size-0 "Hidden" at 0 loses to the one at 2.
    EXPECT_EQ(archive.IndexOf("grass.bmp"), 1);
    EXPECT_EQ(archive.IndexOf("GRASS.bmp"), 1);
    EXPECT_EQ(archive.IndexOf("hidden"), 2);
    EXPECT_EQ(archive.IndexOf("grass"), -1);
    EXPECT_EQ(archive.IndexOf(""), -1);
}

class ArchiveFiles : public DataFolder {};

// The part holding an entry is its number divided by perPart, written with at least three digits:
// 1234 / 500 = 2 gives _002, 1234 / 1 gives _1234, 1234 / 1235 = 0 gives _000 and 1234 / 1234 = 1
// gives _001.
TEST_F(ArchiveFiles, EntriesAreReadFromThePartOfTheirNumber) {
    const struct {
        uint32_t perPart;
        uint32_t count;
        const char* part;
    } kCases[] = {
        {500, 1500, "Data11_002.dat"},
        {1, 1500, "Data11_1234.dat"},
        {1235, 1500, "Data11_000.dat"},
        {1234, 1500, "Data11_001.dat"},
    };
    for (const auto& c : kCases) {
        std::vector<ArchiveEntry> entries(c.count, Entry("", 4, 2));
        entries[1234] = Entry("wanted", 5, 1);
        Write("Data11.idx", tools::IndexFile(c.perPart, entries));
        // Entry 1234's offset 1 and size 5 within "xWANTEDx" give "WANTE".
        Write(c.part, "xWANTEDx");
        DataArchive archive;
        ASSERT_TRUE(archive.Open(Path("Data11.idx")));
        // It is created after Open, so it sees only the read of the entry, which must touch its
        // one part file.
        test::FileReads reads;
        std::string out;
        EXPECT_TRUE(archive.Read(1234, out)) << c.part;
        EXPECT_EQ(out, "WANTE");
        EXPECT_EQ(reads.Paths(), std::vector<std::string>{Path(c.part)});
        // Deleting the part keeps a later case from finding this case's file.
        platform::Delete(Path(c.part));
    }
}

TEST_F(ArchiveFiles, AnEntryOfAnIndexedArchiveIsReadWholeOrNotAtAll) {
    // With two entries per part, a and b live in part 000, c and d in part 001, which is never
    // written, and e and f in part 002.
    Write("Data05.idx", tools::IndexFile(2, {
                                                Entry("a", 4, 0),
                                                Entry("b", 4, 7),         // runs past its part's end
                                                Entry("c", 0, 0),         // empty
                                                Entry("d", 4, 0),         // its part is missing
                                                Entry("e", 67108864, 1),  // 64 MiB
                                                Entry("f", 67108865, 0),  // one byte more
                                            }));
    Write("Data05_000.dat", "0123456789");
    // A sparse file of 64 MiB plus one byte holds e exactly, from offset 1 to its end. f would fit
    // in the file too but is one byte over 64 MiB, and it fails.
    ASSERT_TRUE(test::MakeSparseFile(Path("Data05_002.dat"), 67108864 + 1));
    const DataArchive& archive = Archive(0);
    ASSERT_TRUE(archive.loaded);
    const struct {
        int32_t entry;
        bool ok;
        size_t size;
    } kCases[] = {
        {0, true, 4}, {1, false, 0}, {2, false, 0}, {3, false, 0}, {4, true, 67108864},
        {5, false, 0}, {6, false, 0}, {-1, false, 0},
    };
    // Entry b ends at 7 + 4 = 11, past the 10 bytes of "0123456789", and entry 6 is past the six
    // entries. Every failure empties out instead of leaving "stale".
    for (const auto& c : kCases) {
        std::string out = "stale";
        EXPECT_EQ(archive.Read(c.entry, out), c.ok) << c.entry;
        EXPECT_EQ(out.size(), c.size) << c.entry;
    }
    // The archive stays usable after the failures.
    std::string out;
    EXPECT_TRUE(archive.Read(0, out));
    EXPECT_EQ(out, "0123");
}

// Archive(n) opens each archive on first use within a generation and keeps the outcome, failure
// included, so the missing Data05.idx is tried once over two rounds. Reads happen in first-call
// order, and numbers without a name share one unloaded archive.
TEST_F(ArchiveFiles, EachKnownArchiveOpensOncePerGeneration) {
    Write("Data17.idx", tools::IndexFile(1, {Entry("names", 3, 0)}));
    Write("Data17_000.dat", "abc");
    Write("Data04", tools::PackedFile({"packed"}));
    test::FileReads reads;
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(Archive(4).loaded);
        EXPECT_TRUE(Archive(6).loaded);
        // Data04, a packed file, is held in memory, while Data17 is indexed.
        EXPECT_TRUE(Archive(6).inMemory);
        EXPECT_FALSE(Archive(0).loaded);  // its index is missing: not tried again
        EXPECT_FALSE(Archive(7).loaded);
        EXPECT_FALSE(Archive(static_cast<uint32_t>(-1)).loaded);
    }
    EXPECT_EQ(&Archive(7), &Archive(static_cast<uint32_t>(-1)));
    EXPECT_EQ(reads.Paths(), (std::vector<std::string>{Path("Data17.idx"), Path("Data04"), Path("Data05.idx")}));

    std::string out;
    EXPECT_TRUE(Archive(6).Read(0, out));
    EXPECT_EQ(out, "packed");
    EXPECT_EQ(Archive(4).IndexOf("NAMES"), 0);

    // SetFolder starts a new generation, so Data17.idx is read a second time.
    SetFolder(m_folder.Path());
    EXPECT_TRUE(Archive(4).loaded);
    EXPECT_EQ(reads.Count(Path("Data17.idx")), 2);
}

// Data21Pack(n) opens "Data21_" followed by n in three digits. 1000 and -1 touch no file, and pack
// 7's failed open is kept, so its file is tried once despite two calls.
TEST_F(ArchiveFiles, AData21PackOpensOncePerGenerationEvenWhenItFailed) {
    Write("Data21_005", tools::PackedFile({"five"}));
    test::FileReads reads;
    const DataArchive& five = Data21Pack(5);
    EXPECT_TRUE(five.loaded);
    EXPECT_EQ(&Data21Pack(5), &five);
    EXPECT_FALSE(Data21Pack(7).loaded);
    EXPECT_FALSE(Data21Pack(7).loaded);
    EXPECT_FALSE(Data21Pack(1000).loaded);
    EXPECT_FALSE(Data21Pack(-1).loaded);
    EXPECT_EQ(reads.Paths(), (std::vector<std::string>{Path("Data21_005"), Path("Data21_007")}));

    // The pack put in place later is read in the next generation.
    Write("Data21_007", tools::PackedFile({"seven"}));
    SetFolder(m_folder.Path());
    EXPECT_TRUE(Data21Pack(7).loaded);
    // 999 is still in range: its missing file is tried once and gives an empty pack.
    EXPECT_EQ(Data21Pack(999).entries.size(), 0u);
    EXPECT_EQ(reads.Count(Path("Data21_999")), 1);
}

}  // namespace
}  // namespace ashen::data
