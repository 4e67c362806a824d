// The Quests table: its decoder's rules and the title search.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/quest_table.h"
#include "tests/core/data/data_folder.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

using tools::TableWriter;

// Builds a stage with only its number and text set; the flag and values keep their defaults, so a
// test that wants them sets them on the result.
QuestStage Stage(int32_t number, std::string text = "") {
    QuestStage stage;
    stage.number = number;
    stage.text = std::move(text);
    return stage;
}

// Builds a quest from id, title and stages only; grade, map and extra stay at their defaults
// unless the caller sets them afterwards, as the first decode test does.
Quest MakeQuest(int32_t id, std::string title, std::vector<QuestStage> stages = {}) {
    Quest quest;
    quest.id = id;
    quest.title = std::move(title);
    quest.stages = std::move(stages);
    return quest;
}

// Round trip: tools::QuestsFile encodes the quests under the test mask, and Decode must give back
// equal quests in the same order. Every written field, including a negative extra and a stage's
// five values, has to survive the masking.
TEST(QuestTableTest, DecodesQuestsAndStagesInFileOrder) {
    Quest first = MakeQuest(12, "The Lost Ring", {Stage(0, "Find the ring"), Stage(5, "Return it")});
    first.grade = 2;
    first.map = 8;
    first.extra = -3;
    first.stages[0].values = {1, -2, 3, 4, 5};
    first.stages[1].flag = true;
    // The second title fills all 64 bytes with no terminating zero and must come back whole. The
    // third quest has id 0, an empty title and one stage numbered 0, so zero ids, zero stage
    // numbers and empty texts are all accepted.
    const std::vector<Quest> quests = {first, MakeQuest(0, std::string(64, 'T')), MakeQuest(4, "", {Stage(0)})};
    QuestTable table;
    // ASSERT so the comparisons below never run on a failed decode.
    ASSERT_TRUE(table.Decode(tools::QuestsFile(kTestMask, quests), kTestMask));
    EXPECT_TRUE(table.loaded);
    EXPECT_EQ(table.quests, quests);
}

// Each case builds its bytes lazily and expects Decode's result and the loaded flag to agree. Byte
// counts follow the layout written by hand in the flags test: an 8-byte header, 80 bytes of quest
// fields before a 4-byte stage count, then 156-byte stages. A stageless quest therefore needs 8 +
// 84 = 92 bytes, and the 91-byte file is one short. Stage numbers must be unique only within one
// quest.
TEST(QuestTableTest, TheDecodersRules) {
    const uint32_t m = kTestMask;
    const struct {
        const char* what;
        std::function<std::string()> file;
        bool loaded;
    } kCases[] = {
        {"version and quest count 0", [&] { return TableWriter(m).U32(1).U32(0).Bytes(); }, true},
        {"two quests of one id", [&] { return tools::QuestsFile(m, {MakeQuest(3, "a"), MakeQuest(3, "b")}); }, false},
        {"a negative quest id", [&] { return tools::QuestsFile(m, {MakeQuest(-3, "a")}); }, false},
        {"two stages of one number in a quest",
         [&] { return tools::QuestsFile(m, {MakeQuest(1, "a", {Stage(2), Stage(2)})}); }, false},
        {"one stage number in two quests",
         [&] { return tools::QuestsFile(m, {MakeQuest(1, "a", {Stage(2)}), MakeQuest(2, "b", {Stage(2)})}); }, true},
        {"a negative stage number", [&] { return tools::QuestsFile(m, {MakeQuest(1, "a", {Stage(-1)})}); }, false},
        {"stage count 0", [&] { return tools::QuestsFile(m, {MakeQuest(1, "a")}); }, true},
        {"quest count 1 in 91 bytes",
         [&] { return TableWriter(m).U32(1).U32(1).Raw(std::string(83, '\0')).Bytes(); }, false},
        {"a stage count beyond the 156-byte stages that fit",
         [&] {
             std::string bytes = tools::QuestsFile(m, {MakeQuest(1, "a", {Stage(0)})});
             // Offset 8 + 80 is the first quest's stage count. Raising it to 2 with only one
             // 156-byte stage after it claims more bytes than the file holds. The value is written
             // masked, like the rest of the file.
             tools::PutMaskedU32(bytes, m, 8 + 80, 2);
             return bytes;
         },
         false},
    };
    for (const auto& c : kCases) {
        QuestTable table;
        EXPECT_EQ(table.Decode(c.file(), m), c.loaded) << c.what;
        EXPECT_EQ(table.loaded, c.loaded) << c.what;
        // A rejected file must leave no quests behind, not even those decoded before the broken
        // part.
        if (!c.loaded) {
            EXPECT_TRUE(table.quests.empty()) << c.what;
        }
    }
}

TEST(QuestTableTest, StageFlagsAndTexts) {
    // A flag word of 7 sets the flag; a text stops at its first zero and the
    // rest of its 128 bytes is passed over.
    TableWriter out(kTestMask);
    // A header of version 1 and one quest, then the quest itself: id 1, two zero integers, the
    // 64-byte title, another integer and a stage count of 2. That makes 80 bytes before the count,
    // as the decoder rules test assumes.
    out.U32(1).U32(1).I32(1).I32(0).I32(0).Field("Quest", 64).I32(0).U32(2);
    // A stage is six integers (the first its number, here 0), a flag word and 128 text bytes: 6*4
    // + 4 + 128 = 156. The text string is built with an explicit length of 7 so that the zero
    // after "Go" is part of it.
    out.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).U32(7).Field(std::string("Go\0west", 7), 128);
    // Number 1 keeps the two stages distinct, since repeated numbers within one quest are
    // rejected. This text fills all 128 bytes with no zero.
    out.I32(1).I32(0).I32(0).I32(0).I32(0).I32(0).U32(0).Field(std::string(128, 'x'), 128);
    QuestTable table;
    ASSERT_TRUE(table.Decode(out.Bytes(), kTestMask));
    const std::vector<QuestStage>& stages = table.quests[0].stages;
    EXPECT_TRUE(stages[0].flag);
    EXPECT_EQ(stages[0].text, "Go");
    EXPECT_FALSE(stages[1].flag);
    EXPECT_EQ(stages[1].text, std::string(128, 'x'));
}

TEST(QuestTableTest, FindsQuestsByIdAndTitle) {
    QuestTable table;
    ASSERT_TRUE(table.Decode(tools::QuestsFile(kTestMask, {MakeQuest(7, "The Lost RING"), MakeQuest(8, "Rats"),
                                                           MakeQuest(9, "ring of fire")}),
                             kTestMask));
    // FindById returns a pointer into the decoded vector itself, or nullptr for an id that no
    // quest has.
    EXPECT_EQ(FindById(table.quests, 8), &table.quests[1]);
    EXPECT_EQ(FindById(table.quests, 10), nullptr);

    // Title search ignores case, matches anywhere in the title and keeps file order: "Ring" finds
    // "The Lost RING" and "ring of fire" but not "Rats". The limit caps the result, and an empty
    // text matches every quest.
    EXPECT_EQ(QuestsTitled(table, "Ring", 10), (std::vector<const Quest*>{&table.quests[0], &table.quests[2]}));
    EXPECT_EQ(QuestsTitled(table, "ring", 1), (std::vector<const Quest*>{&table.quests[0]}));
    EXPECT_TRUE(QuestsTitled(table, "ring", 0).empty());
    EXPECT_EQ(QuestsTitled(table, "", 10).size(), 3u);
    EXPECT_TRUE(QuestsTitled(table, "dragon", 10).empty());
}

class QuestFile : public DataFolder {};

TEST_F(QuestFile, TheAccessorReadsData29) {
    // Data29 is written with the table's own starting mask, kQuestsMaskStart, rather than the test
    // mask. The Quests accessor must read it from the folder and mark the table loaded.
    Write("Data29", tools::QuestsFile(kQuestsMaskStart, {MakeQuest(1, "One"), MakeQuest(2, "Two")}));
    EXPECT_EQ(Quests().quests.size(), 2u);
    EXPECT_TRUE(TableLoaded(kQuestsTable));
}

}  // namespace
}  // namespace ashen::data
