// The Feats table: feats with their requirements, feat groups, and the rules
// of the plain decoder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/feat_table.h"
#include "tests/core/data/data_folder.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

using tools::TableWriter;

// Sets only id, name and requirements and leaves every other field as Feat's default, so
// comparisons against decoded feats depend on those defaults surviving the round trip.
Feat MakeFeat(int32_t id, std::string name, std::vector<FeatRequirement> requirements = {}) {
    Feat feat;
    feat.id = id;
    feat.name = std::move(name);
    feat.requirements = std::move(requirements);
    return feat;
}

TEST(FeatTableTest, DecodesFeatsAndGroupsInFileOrder) {
    // The decoder does not check requirement ids against the file's feats, unlike the feat ids
    // listed in groups.
    Feat power = MakeFeat(3, "Power Attack", {{3, 1}, {99, 2}});  // itself and an absent feat
    power.description = "Hits harder";
    power.valueA = -1;
    power.maximumPoints = 5;
    power.valueB = 7;
    power.passive = true;
    // A feat with id 0 and an empty name is a valid entry.
    const std::vector<Feat> feats = {power, MakeFeat(0, "")};
    // The inner lists hold feat ids. Here 3 and 0 both exist, and listing 3 twice is accepted.
    const std::vector<FeatGroup> groups = {
        {5, {{1, 2, {3, 0, 3}}, {0, 0, {}}}},  // key 5 names no feat: allowed
        {0, {}},
    };
    FeatTable table;
    ASSERT_TRUE(table.Decode(tools::FeatsFile(feats, groups)));
    EXPECT_TRUE(table.loaded);
    // Feats and groups come back equal and in file order.
    EXPECT_EQ(table.feats, feats);
    EXPECT_EQ(table.groups, groups);
    // FindById works on both vectors and returns a pointer to the matching element, or nullptr.
    EXPECT_EQ(FindById(table.feats, 3), &table.feats[0]);
    EXPECT_EQ(FindById(table.feats, 4), nullptr);
    EXPECT_EQ(FindById(table.groups, 0), &table.groups[1]);
    EXPECT_EQ(FindById(table.groups, 3), nullptr);
}

// A file is a feat count, the feats, a group count and the groups, so eight zero bytes are a valid
// empty file and four are not. A minimal feat is 32 bytes: id, two text lengths, four words and a
// requirement count. Two feats therefore need 64 bytes and 60 fail. Each requirement pair is 8
// bytes. Ids and keys must be unique and non-negative, group members must be feats of the file,
// and no byte may follow the last group.
TEST(FeatTableTest, TheDecodersRules) {
    const std::vector<Feat> oneFeat = {MakeFeat(1, "One")};
    const struct {
        const char* what;
        std::function<std::string()> file;
        bool loaded;
    } kCases[] = {
        {"two zero words", [] { return std::string(8, '\0'); }, true},
        {"one zero word", [] { return std::string(4, '\0'); }, false},
        {"nothing", [] { return std::string(); }, false},
        {"two feats of one id", [] { return tools::FeatsFile({MakeFeat(1, "a"), MakeFeat(1, "b")}, {}); }, false},
        {"a negative feat id", [] { return tools::FeatsFile({MakeFeat(-1, "a")}, {}); }, false},
        {"a group listing a feat the file lacks", [&] { return tools::FeatsFile(oneFeat, {{0, {{0, 0, {2}}}}}); },
         false},
        {"a group listing a feat of the file", [&] { return tools::FeatsFile(oneFeat, {{0, {{0, 0, {1}}}}}); }, true},
        {"two groups of one key", [&] { return tools::FeatsFile(oneFeat, {{2, {}}, {2, {}}}); }, false},
        {"a negative group key", [&] { return tools::FeatsFile(oneFeat, {{-2, {}}}); }, false},
        {"a byte after the last group", [&] { return tools::FeatsFile(oneFeat, {{2, {}}}) + '\0'; }, false},
        {"a name longer than the bytes left",
         [] { return TableWriter().U32(1).I32(1).U32(200).Raw(std::string(40, 'a')).Bytes(); }, false},
        {"a feat count beyond the 32-byte feats that fit",
         [] { return TableWriter().U32(2).Raw(std::string(60, '\0')).Bytes(); }, false},
        {"a requirement count beyond the pairs that fit",
         [] {
             // Two pairs claimed, one there, then the group count.
             return TableWriter().U32(1).I32(1).Counted("").Counted("").U32(0).U32(0).U32(0).U32(0).U32(2).U32(0)
                 .U32(0).U32(0).Bytes();
         },
         false},
    };
    // Both the return value and `loaded` must match, and a rejected file must leave both vectors
    // empty.
    for (const auto& c : kCases) {
        FeatTable table;
        EXPECT_EQ(table.Decode(c.file()), c.loaded) << c.what;
        EXPECT_EQ(table.loaded, c.loaded) << c.what;
        if (!c.loaded) {
            EXPECT_TRUE(table.feats.empty() && table.groups.empty()) << c.what;
        }
    }
}

// The name's length is 5, but the text stops at its zero, giving "ab". The decoder still passes
// over all 5 bytes, and maximumPoints reading 3 shows that the fields after it stay aligned.
TEST(FeatTableTest, CountedTextsEndAtTheirFirstZeroAndPassOverTheRest) {
    FeatTable table;
    const std::string file = TableWriter()
                                 .U32(1)
                                 .I32(4)
                                 .Counted(std::string("ab\0cd", 5))
                                 .Counted("")
                                 .I32(0)
                                 .I32(3)
                                 .I32(0)
                                 .U32(0)
                                 .U32(0)
                                 .U32(0)
                                 .Bytes();
    ASSERT_TRUE(table.Decode(file));
    EXPECT_EQ(table.feats[0].name, "ab");
    EXPECT_EQ(table.feats[0].description, "");
    EXPECT_EQ(table.feats[0].maximumPoints, 3);
    EXPECT_FALSE(table.feats[0].passive);
}

// The fixture gives each test a fresh data folder.
class FeatFile : public DataFolder {};

// Feats() reads Data28, which FeatsFile writes without any mask.
TEST_F(FeatFile, TheAccessorReadsData28) {
    Write("Data28", tools::FeatsFile({MakeFeat(1, "One")}, {}));
    EXPECT_EQ(Feats().feats.size(), 1u);
    EXPECT_TRUE(TableLoaded(kFeatsTable));
}

}  // namespace
}  // namespace ashen::data
