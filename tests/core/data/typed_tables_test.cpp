// The frame of the typed tables: kinds, names, the whole-file read and its
// limit, the scrambled cursor, the rules every scrambled decoder shares, the
// accessors' read-once rule and the triple list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/encounter_table.h"
#include "core/data/quest_table.h"
#include "core/data/recipe_table.h"
#include "core/data/region_table.h"
#include "core/data/triple_list.h"
#include "core/data/typed_tables.h"
#include "tests/core/data/data_folder.h"
#include "tools/record_writer.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

using tools::TableWriter;

TEST(TypedTables, KindsHaveTheirTitlesAndFiles) {
    const struct {
        uint32_t kind;
        const char* title;
        const char* file;
    } kCases[] = {
        {0, "Recipes", "Data32"},   {1, "Quests", "Data29"},   {2, "Encounters", "Data30"},
        {3, "Regions", "Data31"},   {4, "Feats", "Data28"},    {5, "Animations", "Data19"},
        {6, "Palettes", "Data20"},  {7, "Interface palette", "Data01"}, {8, "Title palette", "Data02"},
        {9, "Profanity", "Data24"}, {10, "", ""},              {0xFFFFFFFF, "", ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(TableTitle(c.kind), c.title) << c.kind;
        EXPECT_EQ(TableFile(c.kind), c.file) << c.kind;
    }
}

TEST(TypedTables, SkillGradesAndMapNames) {
    const std::vector<std::string> grades = {"Apprentice", "Adept", "Master", "Legendary", ""};
    for (uint32_t g = 0; g < grades.size(); ++g) EXPECT_EQ(SkillGrade(g), grades[g]) << g;
    EXPECT_EQ(SkillGrade(0xFFFFFFFF), "");

    const struct {
        uint32_t map;
        const char* name;
    } kMaps[] = {
        {5, ""},         {6, "Valinor"},          {7, ""},          {8, "Silvest Valley"},
        {15, "Valley of the Giants"}, {16, ""},   {17, "Heartwood Coast"}, {18, "Tundria"},
        {20, ""},        {21, "Sands Of Creation"}, {24, "Breakwater"}, {26, ""},
        {27, "Broken Finger"}, {28, ""},          {0xFFFFFFFF, ""},
    };
    for (const auto& c : kMaps) EXPECT_EQ(MapName(c.map), c.name) << c.map;
}

// Start value 0 gives the mask 00 01 07 22 8E 23 D5 C4 ...
TEST(TableReaderTest, TheMaskFollowsItsGenerator) {
    // Reading zeros through the mask gives the mask itself, since 0 XOR m is m; the first word
    // packs mask bytes 0..3 with byte 0 lowest, so 00 01 07 22 reads as 0x22070100.
    const std::string zeros(8, '\0');
    TableReader in = TableReader::Scrambled(zeros, 0);
    EXPECT_EQ(in.ReadU32(), 0x22070100u);
    // Every word takes mask bytes 0..3, wherever it stands.
    EXPECT_EQ(in.ReadU32(), 0x22070100u);

    // Unlike a word, a text field walks along the mask: field byte i is XORed with mask byte i, so
    // eight equal bytes come out as eight different ones.
    const std::string field("\x41\x41\x41\x41\x41\x41\x41\x41", 8);
    TableReader text = TableReader::Scrambled(field, 0);
    // 0x41 ^ 00, ^ 01, ^ 07, ^ 22, ^ 8E, ^ 23, ^ D5, ^ C4
    EXPECT_EQ(text.ReadText(8), "\x41\x40\x46\x63\xCF\x62\x94\x85");
}

// The writer pads "ab" into a 6-byte field; the read stops at the zero after unmasking but still
// moves the cursor the whole 6 bytes. "full" fills its 4 bytes with no zero at all, so a field
// need not be terminated.
TEST(TableReaderTest, TextFieldsEndAtTheirFirstUnmaskedZero) {
    const std::string bytes = TableWriter(kTestMask).Field("ab", 6).Field("full", 4).U32(77).Bytes();
    TableReader in = TableReader::Scrambled(bytes, kTestMask);
    EXPECT_EQ(in.ReadText(6), "ab");
    EXPECT_EQ(in.Position(), 6u);
    EXPECT_EQ(in.ReadText(4), "full");
    EXPECT_EQ(in.ReadU32(), 77u);
    EXPECT_TRUE(in.AtEnd());

    // The plain reader follows the same rule: "ab\0cd" is cut at the zero, yet all 5 bytes are
    // consumed and the reader ends at the end.
    const std::string plain("ab\0cd", 5);
    TableReader p = TableReader::Plain(plain);
    EXPECT_EQ(p.ReadText(5), "ab");
    EXPECT_TRUE(p.AtEnd());
}

// The data is 7 bytes, so the second ReadU32 finds only 3 left ("xyz"). It returns 0 and keeps
// Position at 4, and the failure sticks: a 2-byte read that would fit still returns empty, and
// AtEnd stays false with 3 bytes unread.
TEST(TableReaderTest, AReadPastTheEndFailsForGoodWithoutMoving) {
    const std::string bytes = TableWriter(kTestMask).U32(5).Raw("xyz").Bytes();
    TableReader in = TableReader::Scrambled(bytes, kTestMask);
    EXPECT_EQ(in.ReadU32(), 5u);
    EXPECT_EQ(in.ReadU32(), 0u);
    EXPECT_FALSE(in.Ok());
    EXPECT_EQ(in.Position(), 4u);
    EXPECT_EQ(in.ReadText(2), "");  // would fit, but the cursor has failed
    EXPECT_EQ(in.Position(), 4u);
    EXPECT_FALSE(in.AtEnd());

    // A fresh reader asking for 8 text bytes out of 7 fails at position 0 without taking the bytes
    // that were there.
    TableReader text = TableReader::Scrambled(bytes, kTestMask);
    EXPECT_EQ(text.ReadText(8), "");
    EXPECT_FALSE(text.Ok());
    EXPECT_EQ(text.Position(), 0u);

    // A scrambled field longer than the mask cannot be unmasked.
    const std::string big(kMaskBytes + 1, 'a');
    // All kMaskBytes + 1 bytes are present, so this refusal comes from the field being longer than
    // the mask, not from running out of data.
    TableReader longer = TableReader::Scrambled(big, kTestMask);
    EXPECT_EQ(longer.ReadText(kMaskBytes + 1), "");
    EXPECT_FALSE(longer.Ok());
}

// Every case holds a count only when count × smallest fits in the bytes after the count word and
// the count is at most 1,000,000. For example, 2 entries of 8 need 16 ≤ 17 and pass, and 3 need 24
// > 17 and fail. 1,000,001 with enough bytes fails on the million alone.
TEST(TableReaderTest, CountsAreBoundByTheBytesLeftAndAMillion) {
    const struct {
        uint32_t count;
        size_t left;  // bytes after the count word
        size_t smallest;
        bool ok;
    } kCases[] = {
        {0, 0, 8, true},           {1, 7, 8, false},        {1, 8, 8, true},
        {2, 17, 8, true},          {3, 17, 8, false},       {0xFFFFFFFF, 64, 1, false},
        {1000000, 1000000, 1, true}, {1000001, 1000001, 1, false},
    };
    for (const auto& c : kCases) {
        const std::string bytes = TableWriter(kTestMask).U32(c.count).Raw(std::string(c.left, 'x')).Bytes();
        TableReader in = TableReader::Scrambled(bytes, kTestMask);
        // Seeding 12345 shows that a refused count overwrites the out value with 0 instead of
        // leaving it as it was.
        uint32_t count = 12345;
        EXPECT_EQ(in.ReadCount(c.smallest, count), c.ok) << c.count << " in " << c.left;
        EXPECT_EQ(in.Ok(), c.ok);
        EXPECT_EQ(count, c.ok ? c.count : 0u);
    }
    // Three bytes cannot hold the 4-byte count word, so the read fails before any bound is
    // weighed.
    TableReader none = TableReader::Plain("abc");
    uint32_t count = 0;
    EXPECT_FALSE(none.ReadCount(1, count));
}

// The rules that every scrambled table's decoder shares, for each of them.
struct ScrambledKind {
    const char* name;
    std::function<std::string(uint32_t mask)> smallFile;  // a sound file with one entry
    // Besides returning the decode result, each wrapper checks that the table's loaded flag
    // matches it and that its contents are empty exactly when decoding failed. Every call in any
    // test therefore also checks that a failure leaves nothing behind.
    std::function<bool(std::string_view, uint32_t mask)> decode;
};

// The list is built once, on first use, and shared by every test that walks it.
const std::vector<ScrambledKind>& ScrambledKinds() {
    static const std::vector<ScrambledKind> kinds = {
        {"Recipes",
         [](uint32_t mask) {
             Recipe recipe;
             recipe.product = 4;
             recipe.trade = 2;
             // The recipe's trade, 2, is the id of the one trade written alongside it.
             return tools::RecipesFile(mask, {{2, "Smithing"}}, {recipe});
         },
         [](std::string_view bytes, uint32_t mask) {
             RecipeTable table;
             const bool ok = table.Decode(bytes, mask);
             EXPECT_EQ(table.loaded, ok);
             // For recipes, a failure must leave both lists empty, and a success must fill at
             // least one of them.
             EXPECT_EQ(table.recipes.empty() && table.trades.empty(), !ok);
             return ok;
         }},
        {"Quests",
         [](uint32_t mask) {
             Quest quest;
             quest.title = "First";
             quest.stages.resize(1);
             return tools::QuestsFile(mask, {quest});
         },
         [](std::string_view bytes, uint32_t mask) {
             QuestTable table;
             const bool ok = table.Decode(bytes, mask);
             EXPECT_EQ(table.loaded, ok);
             EXPECT_EQ(table.quests.empty(), !ok);
             return ok;
         }},
        {"Encounters",
         [](uint32_t mask) { return tools::EncountersFile(mask, {{8, 2, 2, {{3, {7}}}}}); },
         [](std::string_view bytes, uint32_t mask) {
             EncounterTable table;
             const bool ok = table.Decode(bytes, mask);
             EXPECT_EQ(table.loaded, ok);
             EXPECT_EQ(table.maps.empty(), !ok);
             return ok;
         }},
        {"Regions",
         [](uint32_t mask) { return tools::RegionsFile(mask, {{9, 1, 2, {5, 6}}}); },
         [](std::string_view bytes, uint32_t mask) {
             RegionTable table;
             const bool ok = table.Decode(bytes, mask);
             EXPECT_EQ(table.loaded, ok);
             EXPECT_EQ(table.regions.empty(), !ok);
             return ok;
         }},
    };
    return kinds;
}

// Each kind's sound file must decode under kTestMask. Every variant must then be refused: the
// version word set to 2 or 0, one byte appended, the last byte cut, empty input, and the right
// bytes read under another start value.
TEST(ScrambledTables, AVersionOtherThanOneOrAnyByteTooManyOrTooFewIsRefused) {
    for (const ScrambledKind& kind : ScrambledKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string sound = kind.smallFile(kTestMask);
        EXPECT_TRUE(kind.decode(sound, kTestMask));

        std::string version2 = sound;
        // PutMaskedU32 writes the value masked at offset 0, so the file differs from the sound one
        // only in its version word.
        tools::PutMaskedU32(version2, kTestMask, 0, 2);
        EXPECT_FALSE(kind.decode(version2, kTestMask));
        std::string version0 = sound;
        tools::PutMaskedU32(version0, kTestMask, 0, 0);
        EXPECT_FALSE(kind.decode(version0, kTestMask));

        // A single extra zero byte is refused, so each decoder needs the data to end exactly where
        // its last entry ends.
        EXPECT_FALSE(kind.decode(sound + '\0', kTestMask));
        EXPECT_FALSE(kind.decode(sound.substr(0, sound.size() - 1), kTestMask));
        EXPECT_FALSE(kind.decode("", kTestMask));
        // Read with another start value, the version word is no longer 1.
        EXPECT_FALSE(kind.decode(sound, kTestMask + 1));
    }
}

class TypedTableFiles : public DataFolder {};

// An empty file counts as present. It is opened and read once, ReadWhole succeeds and replaces
// "stale" with nothing, and only decoding zero bytes fails.
TEST_F(TypedTableFiles, AFileOfZeroBytesIsReadAndThenFailsToDecode) {
    Write("Data32", "");
    test::FileReads reads;
    EXPECT_FALSE(Recipes().loaded);
    EXPECT_EQ(reads.Count(Path("Data32")), 1);
    std::string bytes = "stale";
    EXPECT_TRUE(ReadWhole(Path("Data32"), bytes));
    EXPECT_EQ(bytes, "");
}

TEST_F(TypedTableFiles, AFileAbove256MiBIsNotRead) {
    // The file is one byte over the limit and sparse, so it takes little real disk. ReadWhole
    // refuses it by its size and still clears its output.
    ASSERT_TRUE(test::MakeSparseFile(Path("Data29"), kMostTableFileBytes + 1));
    test::FileReads reads;
    std::string bytes = "stale";
    EXPECT_FALSE(ReadWhole(Path("Data29"), bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(Quests().loaded);
    // Refused on its size: it was never opened for reading.
    EXPECT_EQ(reads.Count(Path("Data29")), 0);
}

// The first Quests() finds no Data29 and keeps that answer. A file written afterwards triggers no
// second read until SetFolder starts a new generation.
TEST_F(TypedTableFiles, AMissingFileIsTriedOncePerGeneration) {
    test::FileReads reads;
    EXPECT_FALSE(Quests().loaded);
    EXPECT_FALSE(TableLoaded(kQuestsTable));
    EXPECT_EQ(reads.Count(Path("Data29")), 1);

    Quest quest;
    quest.id = 3;
    // Written with kQuestsMaskStart, the start value the loader reads Data29 under, so that the
    // next generation can decode it.
    Write("Data29", tools::QuestsFile(kQuestsMaskStart, {quest}));
    EXPECT_FALSE(Quests().loaded);
    EXPECT_EQ(reads.Count(Path("Data29")), 1);

    // A new generation reads it again.
    SetFolder(m_folder.Path());
    const QuestTable& table = Quests();
    EXPECT_TRUE(table.loaded);
    ASSERT_EQ(table.quests.size(), 1u);
    EXPECT_EQ(table.quests[0].id, 3);
    // Equal addresses show that a later call hands back the same loaded table, not a fresh copy.
    EXPECT_EQ(&Quests(), &table);
    EXPECT_EQ(reads.Count(Path("Data29")), 2);
}

// Across two passes over every kind, each kind's file is read once, in kind order, so the reads
// list holds one path per kind.
TEST_F(TypedTableFiles, EveryKindIsReadFromItsFileOnce) {
    for (uint32_t kind = 0; kind < kTableKindCount; ++kind) Write(TableFile(kind), "");
    test::FileReads reads;
    for (int round = 0; round < 2; ++round)
        for (uint32_t kind = 0; kind < kTableKindCount; ++kind) EXPECT_FALSE(TableLoaded(kind)) << kind;
    std::vector<std::string> expected;
    for (uint32_t kind = 0; kind < kTableKindCount; ++kind) expected.push_back(Path(TableFile(kind)));
    EXPECT_EQ(reads.Paths(), expected);

    // The first kind past the end answers false without touching any file, since the list of reads
    // does not grow.
    EXPECT_FALSE(TableLoaded(kTableKindCount));
    EXPECT_EQ(reads.Paths().size(), expected.size());
}

// Both versions round-trip the same entries, from disk under kTripleListMaskStart and from bytes
// under kTestMask. The entries include negative values, and the second entry has no triples.
TEST_F(TypedTableFiles, TheTripleListKeepsItsEntriesOfEitherVersion) {
    const std::vector<TripleListEntry> entries = {
        {4, {1, -2, 3}, {{7, 8, 9}, {-1, 0, 1}}},
        {-6, {0, 0, 0}, {}},
    };
    for (uint32_t version : {1u, 2u}) {
        Write("triples", tools::TripleListFile(kTripleListMaskStart, version, entries));
        std::vector<TripleListEntry> read;
        EXPECT_TRUE(ReadTripleList(Path("triples"), read)) << version;
        EXPECT_EQ(read, entries);

        std::vector<TripleListEntry> decoded;
        EXPECT_TRUE(DecodeTripleList(tools::TripleListFile(kTestMask, version, entries), decoded, kTestMask));
        EXPECT_EQ(decoded, entries);
    }
}

TEST_F(TypedTableFiles, TheTripleListRefusesBadTagsVersionsAndCounts) {
    const std::vector<TripleListEntry> entries = {{4, {1, 2, 3}, {{7, 8, 9}}}};
    const std::string sound = tools::TripleListFile(kTestMask, 1, entries);
    // 28 bytes in: a 4-byte version at 0, 16 bytes, the entry count word at 20, and one more word.
    // The triple count lies 16 bytes past the tag.
    const size_t tagAt = 4 + 16 + 4 + 4;
    const size_t tripleCountAt = tagAt + 16;
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } kCases[] = {
        {"tag 0", tagAt, 0},
        {"tag 2", tagAt, 2},
        {"version 3", 0, 3},
        {"version 0", 0, 0},
        {"entry count 2", 20, 2},
        {"triple count 2", tripleCountAt, 2},
        {"triple count 0", tripleCountAt, 0},
    };
    for (const auto& c : kCases) {
        std::string bytes = sound;
        tools::PutMaskedU32(bytes, kTestMask, c.at, c.value);
        // Prefilling with the entries shows that a refused decode empties the vector rather than
        // keeping what it held.
        std::vector<TripleListEntry> read = entries;
        EXPECT_FALSE(DecodeTripleList(bytes, read, kTestMask)) << c.what;
        EXPECT_TRUE(read.empty()) << c.what;
    }

    // The sound file is written, but the read names "missing", where no file exists; the output is
    // still emptied.
    Write("triples", sound);
    std::vector<TripleListEntry> read = entries;
    EXPECT_FALSE(ReadTripleList(Path("missing"), read));
    EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace ashen::data
