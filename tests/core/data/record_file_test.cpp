// Named-field record files: the strict parser, the typed field reads, the
// name searches and the value texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/data/record_file.h"
#include "tests/support/test_support.h"
#include "tools/record_writer.h"

namespace ashen::data {
namespace {

using tools::Record;

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns
// a value. On a failed parse the test is marked failed and the empty file is returned.
RecordFile Parsed(const std::vector<Record>& records, uint32_t header = 4) {
    RecordFile file;
    EXPECT_TRUE(file.Parse(tools::RecordFileBytes(records, header), header));
    return file;
}

// One record holding one 4-byte field "ab" after a 4-byte header:
//   4 N | 8 L | 9 "ab" | 11 zero | 12 offset | 16 size | 20 D | 24 value
std::string OneField() { return tools::RecordFileBytes({Record().Int("ab", 7)}, 4); }

// Header sizes 4, 8 and 16 all work as long as the same size is passed to Parse. The first
// record's field descriptors start right after the header and the record's 4-byte count, so with a
// 16-byte header they start at 20.
TEST(RecordFileParse, AcceptsWholeRecordsAfterTheHeader) {
    for (uint32_t header : {4u, 8u, 16u}) {
        RecordFile file;
        ASSERT_TRUE(file.Parse(tools::RecordFileBytes({Record().Int("a", 1), Record().Text("name", "Axe").Int("b", 2)},
                                                      header),
                               header));
        ASSERT_EQ(file.RecordCount(), 2u);
        EXPECT_EQ(file.Row(1).Text("name"), "Axe");
        EXPECT_EQ(file.Row(1).Int("b", 0), 2);
        EXPECT_EQ(file.Directory()[0].fields, header + 4);
    }
}

// Every case edits a copy of the valid one-field file at the offsets given in the layout comment
// above. The parse must then fail with nothing kept: no records, no bytes and no row 0. Because
// the unedited file parses at the end, each failure is known to come from its own edit.
TEST(RecordFileParse, RejectsTheWholeFileForAnyBrokenRule) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
    };
    const std::vector<Case> cases = {
        {"a header only", [](std::string& b) { b.resize(4); }},
        {"shorter than the header", [](std::string& b) { b.resize(3); }},
        {"no bytes at all", [](std::string& b) { b.clear(); }},
        {"a count of 0", [](std::string& b) { tools::PutU32(b, 4, 0); }},
        {"a count of 1001", [](std::string& b) { tools::PutU32(b, 4, 1001); }},
        {"a negative count", [](std::string& b) { tools::PutU32(b, 4, 0xFFFFFFFF); }},
        {"more descriptors than bytes", [](std::string& b) { tools::PutU32(b, 4, 1000); }},
        {"a name length byte of 1", [](std::string& b) { b[8] = 1; }},
        {"a name length byte of 0", [](std::string& b) { b[8] = 0; }},
        {"a name length past the end", [](std::string& b) { b[8] = static_cast<char>(200); }},
        {"a zero inside the name", [](std::string& b) { b[9] = 0; }},
        {"a name not followed by a zero", [](std::string& b) { b[11] = 'c'; }},
        {"a data length past the end", [](std::string& b) { tools::PutU32(b, 20, 5); }},
        {"a data length that would wrap", [](std::string& b) { tools::PutU32(b, 20, 0xFFFFFFFF); }},
        {"a value past the data", [](std::string& b) { tools::PutU32(b, 12, 1); }},
        {"a value offset that would wrap", [](std::string& b) { tools::PutU32(b, 12, 0xFFFFFFFF); }},
        {"a value size that would wrap", [](std::string& b) { tools::PutU32(b, 16, 0xFFFFFFFD); }},
        {"one trailing byte", [](std::string& b) { b += 'x'; }},
        {"seven trailing bytes", [](std::string& b) { b += std::string(7, '\1'); }},
        {"eight trailing zero bytes", [](std::string& b) { b += std::string(8, '\0'); }},
        {"a broken second record",
         [](std::string& b) {
             // A record on its own has its field count at 0 and its first name length byte at 4.
             // Setting byte 4 to 1 breaks the appended record while the first record stays valid.
             std::string second = tools::RecordBytes(Record().Int("cd", 1));
             second[4] = 1;
             b += second;
         }},
    };
    for (const Case& c : cases) {
        std::string bytes = OneField();
        c.change(bytes);
        RecordFile file;
        EXPECT_FALSE(file.Parse(bytes, 4)) << c.what;
        // A failed parse leaves no records, no bytes and no row behind.
        EXPECT_EQ(file.RecordCount(), 0u) << c.what;
        EXPECT_TRUE(file.Bytes().empty()) << c.what;
        EXPECT_FALSE(file.Row(0).Present()) << c.what;
    }
    RecordFile file;
    EXPECT_TRUE(file.Parse(OneField(), 4));
}

// Parsing accepts only whole records. Every prefix is tried, from empty to the full file, and only
// the cut right after the first record or the one at the very end passes.
TEST(RecordFileParse, EveryCutOfAValidFileIsRejectedButAtARecordsEnd) {
    const Record first = Record().Text("name", "Iron Ore").Int("fam", 6);
    const std::string whole = tools::RecordFileBytes({first, Record().Reals("rate", {0.5, 2}).Int("x", 1)}, 8);
    // The first record ends after the 8-byte header plus its own encoded bytes.
    const size_t firstEnd = 8 + tools::RecordBytes(first).size();
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        RecordFile file;
        EXPECT_EQ(file.Parse(whole.substr(0, cut), 8), cut == firstEnd || cut == whole.size()) << cut;
    }
}

TEST(RecordFileParse, AValueMayEndExactlyAtTheDataEndAndBeEmpty) {
    std::string bytes = OneField();
    tools::PutU32(bytes, 12, 4);  // offset 4, size 0
    tools::PutU32(bytes, 16, 0);
    RecordFile file;
    // The value ends exactly at the end of the 4-byte data area and has no bytes; the field still
    // counts as found.
    ASSERT_TRUE(file.Parse(bytes, 4));
    EXPECT_TRUE(file.Field(0, "ab").found);
    EXPECT_EQ(file.Row(0).Bytes("ab"), "");
}

// Read loads the file into Bytes() byte for byte. Reading with a start offset of 8 fails, and the
// failure also drops what the earlier read held.
TEST(RecordFileRead, ReadsTheWholeFileOrLeavesItEmpty) {
    test::TempFolder folder;
    const std::vector<Record> records = {Record().Text("name", "Bread").Int("fam", 7)};
    ASSERT_TRUE(tools::WriteRecordFile(folder / "Data07", records, 4));

    RecordFile file;
    EXPECT_TRUE(file.Read(folder / "Data07", 4));
    EXPECT_EQ(file.Row(0).Text("name"), "Bread");
    // Bytes() keeps the whole file, header included, exactly as written.
    EXPECT_EQ(file.Bytes(), tools::RecordFileBytes(records, 4));

    // A wrong start offset breaks the layout; a missing file reads as nothing.
    EXPECT_FALSE(file.Read(folder / "Data07", 8));
    // The failed read leaves no records from the successful read before it.
    EXPECT_EQ(file.RecordCount(), 0u);
    EXPECT_FALSE(file.Read(folder / "Data99", 4));
    EXPECT_EQ(file.RecordCount(), 0u);
    // A folder path is not a readable file, so reading it fails too.
    EXPECT_FALSE(file.Read(folder.Path(), 4));
}

// With one record, -1, 1 and the int32 maximum are all outside the file. Such a row reports index
// -1, and every read gives its fallback. A default-constructed Row behaves the same way for each
// getter.
TEST(RecordFile, RowsOutsideTheFileAreTheEmptyHandle) {
    const RecordFile file = Parsed({Record().Int("a", 1)});
    for (int32_t index : {-1, 1, std::numeric_limits<int32_t>::max()}) {
        const Row row = file.Row(index);
        EXPECT_FALSE(row.Present());
        EXPECT_EQ(row.Index(), -1);
        EXPECT_EQ(row.Int("a", 9), 9);
        // Field on an outside index reports not found rather than reading another record.
        EXPECT_FALSE(file.Field(index, "a").found);
    }
    const Row none;
    EXPECT_EQ(none.Int("a", 3), 3);
    EXPECT_EQ(none.Real("a", 1.5), 1.5);
    EXPECT_EQ(none.Text("a"), "");
    EXPECT_TRUE(none.Ints("a").empty());
    EXPECT_TRUE(none.Reals("a").empty());
    EXPECT_EQ(none.Bytes("a"), "");
    EXPECT_TRUE(none.FieldNames().empty());
    EXPECT_FALSE(none.Has("a"));
    EXPECT_FALSE(none.Flag("a"));
    EXPECT_EQ(Describe(none, "a"), "");
}

// Integers are read by value size: 1 byte as unsigned (0xFF gives 255), 2 bytes as signed (giving
// -1) and 4 bytes as signed. Any other size, such as 3 bytes or an 8-byte real, gives the
// fallback. Flag is true for the non-zero 1- and 2-byte values and false for zero, for other sizes
// and for missing names.
TEST(RowReads, IntegersByTheirSize) {
    const RecordFile file = Parsed({Record()
                                        .Raw("byte", tools::ByteValue(0xFF))
                                        .Raw("short", tools::Int16Value(-1))
                                        .Int("int", -70000)
                                        .Raw("three", std::string(3, '\1'))
                                        .Real("real", 2.0)
                                        .Raw("zero", tools::ByteValue(0))});
    const Row row = file.Row(0);
    EXPECT_EQ(row.Int("byte", 0), 255);
    EXPECT_EQ(row.Int("short", 0), -1);
    EXPECT_EQ(row.Int("int", 0), -70000);
    EXPECT_EQ(row.Int("three", 42), 42);
    EXPECT_EQ(row.Int("real", 42), 42);
    EXPECT_EQ(row.Int("missing", 42), 42);
    EXPECT_TRUE(row.Flag("byte"));
    EXPECT_TRUE(row.Flag("short"));
    EXPECT_FALSE(row.Flag("zero"));
    EXPECT_FALSE(row.Flag("real"));
    EXPECT_FALSE(row.Flag("three"));
    EXPECT_FALSE(row.Flag("missing"));
}

// A real must be exactly 8 bytes and finite: NaN, negative infinity and a 4-byte integer all give
// the fallback.
TEST(RowReads, RealsMustBeEightFiniteBytes) {
    const RecordFile file = Parsed({Record()
                                        .Real("half", 0.5)
                                        .Real("nan", std::nan(""))
                                        .Real("inf", -INFINITY)
                                        .Int("int", 1)});
    const Row row = file.Row(0);
    EXPECT_EQ(row.Real("half", 9), 0.5);
    EXPECT_EQ(row.Real("nan", 9), 9);
    EXPECT_EQ(row.Real("inf", 9), 9);
    EXPECT_EQ(row.Real("int", 9), 9);
}

// A text value is a 4-byte length followed by that many bytes ending in a zero, so "abc" is a
// length of 4 plus "abc\0". Text gives "" when the length word disagrees with the bytes that
// follow (5 against 4) or when the last byte is not zero. It stops at the first inner zero, and it
// gives "" for a plain integer.
TEST(RowReads, TextShapedValues) {
    std::string five = tools::TextValue("abc");
    tools::PutU32(five, 0, 5);
    std::string unended = tools::TextValue("abc");
    unended.back() = 'x';
    const RecordFile file = Parsed({Record()
                                        .Text("abc", "abc")
                                        .Raw("length5", five)
                                        .Raw("unended", unended)
                                        .Raw("inner", tools::TextValue(std::string("ab\0cd", 5)))
                                        .Text("empty", "")
                                        .Int("int", 4)});
    const Row row = file.Row(0);
    EXPECT_EQ(row.Bytes("abc"), std::string("\4\0\0\0abc\0", 8));
    EXPECT_EQ(row.Text("abc"), "abc");
    EXPECT_EQ(row.Text("length5"), "");
    EXPECT_EQ(row.Text("unended"), "");
    EXPECT_EQ(row.Text("inner"), "ab");
    EXPECT_EQ(row.Text("empty"), "");
    EXPECT_EQ(row.Text("int"), "");
}

// Ints reads any multiple of 4 bytes as unsigned words, and Reals reads any multiple of 8 as
// doubles. Both refuse a value shaped like text: "text" is 8 bytes and "text12" is 16, yet both
// give empty lists. Six bytes and zero bytes also give empty lists, and -2 comes back as
// 0xFFFFFFFE.
TEST(RowReads, ListsRefuseTextShapedValues) {
    const RecordFile file = Parsed({Record()
                                        .Int("one", -2)
                                        .Ints("two", {1, 0xFFFFFFFF})
                                        .Text("text", "abc")
                                        .Raw("six", std::string(6, '\0'))
                                        .Raw("none", "")
                                        .Reals("reals", {0.5, -3})
                                        .Text("text12", "abcdefghijk")
                                        .Raw("nan", tools::RealValue(std::nan("")))});
    const Row row = file.Row(0);
    EXPECT_EQ(row.Ints("one"), (std::vector<uint32_t>{0xFFFFFFFE}));
    EXPECT_EQ(row.Ints("two"), (std::vector<uint32_t>{1, 0xFFFFFFFF}));
    EXPECT_TRUE(row.Ints("text").empty());
    EXPECT_TRUE(row.Ints("six").empty());
    EXPECT_TRUE(row.Ints("none").empty());
    EXPECT_EQ(row.Reals("reals"), (std::vector<double>{0.5, -3}));
    EXPECT_TRUE(row.Reals("one").empty());
    EXPECT_TRUE(row.Reals("text12").empty());
    ASSERT_EQ(row.Reals("nan").size(), 1u);
    // Unlike Real, Reals keeps a NaN.
    EXPECT_TRUE(std::isnan(row.Reals("nan")[0]));
}

// Names compare exactly, case included, and as whole names: "du" does not pick up "dup". When two
// fields share a name the first one counts, while FieldNames lists every field in order,
// duplicates included.
TEST(RowReads, NamesAreExactAndTheFirstOfTwinsCounts) {
    const RecordFile file = Parsed({Record().Int("Name", 1).Int("dup", 2).Int("dup", 3).Int("du", 4)});
    const Row row = file.Row(0);
    EXPECT_FALSE(row.Has("name"));
    EXPECT_TRUE(row.Has("Name"));
    EXPECT_EQ(row.Int("dup", 0), 2);
    EXPECT_EQ(row.Int("du", 0), 4);
    EXPECT_EQ(row.FieldNames(), (std::vector<std::string>{"Name", "dup", "dup", "du"}));
}

// IndexByName compares whole texts, ignoring case, and tries names across the file before any
// desc. "blade" is record 0's desc but record 1's name, and record 1 wins. A prefix, the empty
// text and an empty file all give -1.
TEST(IndexByName, NameFirstThenDescIgnoringCase) {
    const RecordFile file = Parsed({Record().Text("name", "Sword").Text("desc", "Blade"),
                                    Record().Text("name", "Blade"),
                                    Record().Text("name", "Axe").Text("desc", "Hatchet")});
    EXPECT_EQ(file.IndexByName("SWORD"), 0);
    EXPECT_EQ(file.IndexByName("blade"), 1);
    EXPECT_EQ(file.IndexByName("hatchet"), 2);
    EXPECT_EQ(file.IndexByName("Swor"), -1);
    EXPECT_EQ(file.IndexByName(""), -1);
    EXPECT_EQ(RecordFile().IndexByName("Sword"), -1);
}

// Names matches the text anywhere in a name or desc, ignoring case, in file order and up to the
// limit. Record 1, whose texts are only spaces, and record 2, which has neither text, are left out
// even for the empty search. Record 4 counts through its desc alone.
TEST(Names, SubstringOfNameOrDescInFileOrder) {
    const RecordFile file = Parsed({Record().Text("name", "Iron Ore"),
                                    Record().Text("name", "  ").Text("desc", " "),
                                    Record().Int("fam", 1),
                                    Record().Text("name", "Log").Text("desc", "Oak wood"),
                                    Record().Text("desc", "Ore of gold")});
    EXPECT_EQ(Names(file, "", 100), (std::vector<int32_t>{0, 3, 4}));
    EXPECT_EQ(Names(file, "ORE", 100), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(Names(file, "wood", 100), (std::vector<int32_t>{3}));
    EXPECT_EQ(Names(file, "ore", 1), (std::vector<int32_t>{0}));
    EXPECT_TRUE(Names(file, "ore", 0).empty());
    EXPECT_TRUE(Names(file, "silver", 100).empty());
}

TEST(Describe, ValueTextsByRule) {
    std::vector<double> halves = {0.5, 1.25};
    // Sixty-four values 0 to 63, with the last one made 0xFFFFFFFF, which Describe shows as -1.
    // The expected text lists all 64 values, so long lists are not cut short.
    std::vector<uint32_t> many(64);
    for (uint32_t k = 0; k < many.size(); ++k) many[k] = k;
    many[63] = 0xFFFFFFFF;
    std::string manyText;
    for (uint32_t k = 0; k < 63; ++k) manyText += std::to_string(k) + " ";
    manyText += "-1";
    const RecordFile file = Parsed({Record()
                                        .Text("name", "Stew")
                                        .Raw("six", std::string(6, '\1'))
                                        .Raw("big", std::string(260, '\1'))
                                        .Real("rate", 0.5)
                                        .Reals("n_resistances", halves)
                                        .Reals("rndly", {1e20})
                                        .Raw("other", tools::IntsValue({1, 0xFFFFFFFE}))
                                        .Raw("byte", tools::ByteValue(200))
                                        .Raw("short", tools::Int16Value(-3))
                                        .Int("int", -7)
                                        .Ints("many", many)
                                        .Raw("rate4", tools::IntsValue({5}))
                                        .Raw("empty", "")});
    const Row row = file.Row(0);
    // Describe picks a form for each field: texts as themselves, 1-byte integers unsigned, 2- and
    // 4-byte integers signed, integer lists signed and space-separated, and reals as in 0.5 and
    // 1e+20. Other sizes become a byte count. Eight bytes read as a real for "rate" and "rndly"
    // but as two integers for "other", and four bytes under "rate4" read as an integer, so both
    // the field and the size decide. Empty and missing fields give "".
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"name", "Stew"},       {"six", "(6 bytes)"},   {"big", "(260 bytes)"},      {"rate", "0.5"},
        {"n_resistances", "0.5 1.25"}, {"rndly", "1e+20"}, {"other", "1 -2"},       {"byte", "200"},
        {"short", "-3"},        {"int", "-7"},          {"many", manyText},          {"rate4", "5"},
        {"empty", ""},          {"missing", ""},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(Describe(row, name), text) << name;
}

}  // namespace
}  // namespace ashen::data
