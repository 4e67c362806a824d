// The quest log over the fake client: the walk bounded by the log's count, a
// quest read with its current stage (done, type, text and numbers by type),
// the lookup by id, the current quest and the log's flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/quest_log.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

using QuestLog = test::World;

// A quest at `stage` whose stages are `stages`.
sim::FakeQuest At(int32_t stage, std::vector<sim::FakeStage> stages, uint32_t id = 7) {
    return {.id = id, .name = "Lost Lamp", .stage = stage, .stages = std::move(stages)};
}

// The walk is bounded by the count word rather than by the nodes alone: a count of 4096 still
// takes only the three nodes present, while 5000, 0 and -1 take none at all instead of being
// clamped.
TEST_F(QuestLog, TheWalkTakesAsManyQuestsAsTheCountSays) {
    const uintptr_t log = m_game.OpenQuestLog({At(1, {}, 1), At(1, {}, 2), At(1, {}, 3)});
    EXPECT_EQ(QuestLogEntries(log).size(), 3u);
    struct Case {
        int32_t count;
        size_t taken;
    };
    // Each pair is the count written and the number of entries expected. For 1 and 2 the walk
    // stops early, and for 4096 the three nodes run out first.
    const Case cases[] = {{1, 1}, {2, 2}, {4096, 3}, {0, 0}, {5000, 0}, {-1, 0}};
    for (const Case& c : cases) {
        Write<int32_t>(log + kQuestLogCount, c.count);
        EXPECT_EQ(QuestLogEntries(log).size(), c.taken) << c.count;
    }
    // Puts back the true count so that the skipped node below is measured against the three real
    // nodes only.
    Write<int32_t>(log + kQuestLogCount, 3);
    // A node without a quest record is passed over.
    const uintptr_t head = ReadPointer(log + kQuestLogMap);
    // A zero value word in the head's left node means the node has no quest record. The remaining
    // first entry is quest 2, so the cleared node was the one walked first, and the walk steps
    // past it rather than ending there.
    Write<uint32_t>(ReadPointer(head + kMapNodeLeft) + kMapNodeValue, 0);
    const std::vector<uintptr_t> entries = QuestLogEntries(log);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Read<uint32_t>(entries[0] + kQuestId), 2u);
    // A log address of 0 gives an empty walk instead of reads at address 0.
    EXPECT_TRUE(QuestLogEntries(0).empty());
}

// Each case reads the stage whose number equals the quest's stage. The stage type decides which
// stage words become numberA, numberB and numberC, and any number the type does not use stays 0.
TEST_F(QuestLog, AQuestIsReadWithItsCurrentStage) {
    struct Case {
        const char* what;
        sim::FakeQuest quest;
        bool done;
        int32_t type;
        int32_t a, b, c;
        std::string text;
    };
    // Worked cases: stage 255 counts as done even with no matching stage. Type 2 copies word20
    // into a and b (10, 10), and a negative word20 gives 0, 0. Type 102 takes a=word20 and
    // b=word12. Type 11 also takes c=word28. Type 3 gives a=word20 and, only when it has a
    // non-empty first listed text, b=word20-word8 (10-4=6), with 0 when word8 is larger. Type 4
    // gives a=word24 and c=word20. A mark of 255 finishes type 104 but not type 4.
    const Case cases[] = {
        {"finished without a stage record", At(255, {{.number = 1, .type = 2}}), true, 0, 0, 0, 0, ""},
        {"no stage list", At(3, {}), false, 0, 0, 0, 0, ""},
        {"type 2", At(1, {{.number = 1, .type = 2, .word12 = 14, .word20 = 10, .text = "Light ten lamps"}}), false, 2,
         10, 10, 0, "Light ten lamps"},
        {"type 2 below zero", At(1, {{.number = 1, .type = 2, .word12 = 14, .word20 = -3}}), false, 2, 0, 0, 0, ""},
        {"type 102", At(1, {{.number = 1, .type = 102, .word12 = 4, .word20 = 10}}), false, 102, 10, 4, 0, ""},
        {"type 11", At(1, {{.number = 1, .type = 11, .word12 = 4, .word20 = 10, .word28 = -6}}), false, 11, 10, 4, -6,
         ""},
        {"type 3 with its own text", At(1, {{.number = 1, .type = 3, .word8 = 4, .word20 = 10, .text = "Own"}}), false,
         3, 10, 0, 0, "Own"},
        {"type 3 with a listed text",
         At(1, {{.number = 1, .type = 3, .word8 = 4, .word20 = 10, .text = "Own", .texts = {"Listed", "Second"}}}),
         false, 3, 10, 6, 0, "Listed"},
        {"type 3 with more done than asked",
         At(1, {{.number = 1, .type = 3, .word8 = 40, .word20 = 10, .texts = {"Listed"}}}), false, 3, 10, 0, 0,
         "Listed"},
        {"type 4", At(1, {{.number = 1, .type = 4, .mark = 255, .word20 = -9, .word24 = 5, .word28 = -1}}), false, 4,
         5, 0, -9, ""},
        {"type 104 finished by its mark", At(1, {{.number = 1, .type = 104, .mark = 255, .word24 = 5}}), true, 104,
         5, 0, 0, ""},
        {"another type", At(1, {{.number = 1, .type = 9, .word20 = 10, .word24 = 5}}), false, 9, 0, 0, 0, ""},
        {"an empty first listed text", At(1, {{.number = 1, .type = 3, .word20 = 2, .text = "Own", .texts = {""}}}),
         false, 3, 2, 0, 0, "Own"},
        {"the stage numbered as the quest's",
         At(2, {{.number = 1, .type = 2, .text = "First"}, {.number = 2, .type = 4, .text = "Second"}}), false, 4, 0,
         0, 0, "Second"},
    };
    for (const Case& c : cases) {
        const uintptr_t record = m_game.AddQuest(c.quest);
        Quest quest;
        // The read succeeds even when no stage matches; only the stage fields fall back to 0 and
        // "".
        ASSERT_TRUE(ReadQuestEntry(record, quest)) << c.what;
        EXPECT_EQ(quest.id, 7u) << c.what;
        EXPECT_EQ(quest.name, "Lost Lamp") << c.what;
        EXPECT_EQ(quest.stage, c.quest.stage) << c.what;
        EXPECT_EQ(quest.done, c.done) << c.what;
        EXPECT_EQ(quest.type, c.type) << c.what;
        EXPECT_EQ(quest.numberA, c.a) << c.what;
        EXPECT_EQ(quest.numberB, c.b) << c.what;
        EXPECT_EQ(quest.numberC, c.c) << c.what;
        EXPECT_EQ(quest.text, c.text) << c.what;
    }
}

// Each rejected read (inactive, negative stage, record 0) returns false and leaves the output as
// it was, so the name "kept" survives all three.
TEST_F(QuestLog, InactiveQuestsAndUnusableLists) {
    Quest untouched;
    untouched.name = "kept";
    sim::FakeQuest inactive = At(1, {});
    inactive.active = false;
    EXPECT_FALSE(ReadQuestEntry(m_game.AddQuest(inactive), untouched));
    EXPECT_FALSE(ReadQuestEntry(m_game.AddQuest(At(-1, {})), untouched)) << "a negative stage";
    EXPECT_FALSE(ReadQuestEntry(0, untouched));
    EXPECT_EQ(untouched.name, "kept");

    // A stage list whose end lies before its start, or more than 1024 stages on: not used.
    const uintptr_t record = m_game.AddQuest(At(1, {{.number = 1, .type = 2, .word20 = 5, .text = "Go"}}));
    // The stage list is held as two 32-bit addresses. An end 4 bytes before the start, or 4100
    // bytes after it (1025 four-byte entries), is refused while the quest itself still reads, with
    // type 0 and no text.
    const uint32_t first = Read<uint32_t>(record + kQuestStagesFirst);
    for (uint32_t end : {first - 4, first + 4100}) {
        Write<uint32_t>(record + kQuestStagesEnd, end);
        Quest quest;
        ASSERT_TRUE(ReadQuestEntry(record, quest));
        EXPECT_EQ(quest.type, 0) << end - first;
        EXPECT_EQ(quest.text, "");
    }
    // A text list more than 1559 bytes long: the stage's own text.
    const uintptr_t listed = m_game.AddQuest(At(1, {{.number = 1, .type = 2, .text = "Own", .texts = {"Listed"}}}));
    // The first entry of the stage list points at the stage record. Its text list is given an end
    // 1560 bytes past its start, and the read then falls back from "Listed" to the stage's own
    // text.
    const uintptr_t stage = ReadPointer(ReadPointer(listed + kQuestStagesFirst));
    Write<uint32_t>(stage + kStageTextsEnd, Read<uint32_t>(stage + kStageTextsFirst) + 1560);
    Quest quest;
    ASSERT_TRUE(ReadQuestEntry(listed, quest));
    EXPECT_EQ(quest.text, "Own");
}

// Before any log is open, every reader returns its empty or default value rather than failing.
TEST_F(QuestLog, QuestsByIdAndTheCurrentQuest) {
    EXPECT_TRUE(Quests().empty()) << "no log";
    EXPECT_EQ(QuestById(7).id, 0u);
    EXPECT_FALSE(QuestLogCurrent().present);
    EXPECT_FALSE(QuestLogOpen());

    sim::FakeQuest inactive = At(1, {}, 8);
    inactive.active = false;
    // The log holds quest 7 at stage 0, an inactive quest 8, an active quest 8 and quest 9 at
    // stage -2, in that order.
    const uintptr_t log = m_game.OpenQuestLog(
        {At(0, {{.number = 0, .text = "Find the lamp"}}, 7), inactive, At(1, {}, 8), At(-2, {}, 9)});
    const std::vector<Quest> quests = Quests();
    ASSERT_EQ(quests.size(), 2u) << "the inactive quest and the one at a negative stage are left out";
    EXPECT_EQ(quests[0].id, 7u);
    EXPECT_EQ(quests[1].id, 8u);
    // The text found by id comes from the stage matching the quest's stage, here stage 0.
    EXPECT_EQ(QuestById(7).text, "Find the lamp");
    const Quest eight = QuestById(8);
    // The lookup stops at the first record with a matching id. When that record cannot be read, it
    // returns a default quest with id 0 instead of trying the later quest 8.
    EXPECT_EQ(eight.id, 0u) << "the first quest of that id is inactive, though a later one is not";
    EXPECT_EQ(eight.name, "");
    EXPECT_EQ(QuestById(10).id, 0u);
    EXPECT_TRUE(QuestLogOpen());

    // The current quest comes from the log's current word, which is still empty here.
    EXPECT_FALSE(QuestLogCurrent().present);
    Write<uint32_t>(log + kQuestLogCurrent, static_cast<uint32_t>(m_game.AddQuest(
                                                 At(3, {{.number = 1, .text = "Later"}, {.number = 0, .text = "Begin"}}))));
    // The title takes the text of stage 0 whatever stage the quest is at (here 3). With no stage 0
    // it stays present but has empty text.
    QuestTitle title = QuestLogCurrent();
    EXPECT_TRUE(title.present);
    EXPECT_EQ(title.name, "Lost Lamp");
    EXPECT_EQ(title.text, "Begin") << "the text of stage 0";
    Write<uint32_t>(log + kQuestLogCurrent, static_cast<uint32_t>(m_game.AddQuest(At(3, {{.number = 1}}))));
    title = QuestLogCurrent();
    EXPECT_TRUE(title.present);
    EXPECT_EQ(title.text, "");

    // QuestLogOpen follows this flag byte, so it turns false while the log itself is still there.
    Write<uint8_t>(log + kQuestLogFlag, 0);
    EXPECT_FALSE(QuestLogOpen());
}

}  // namespace
}  // namespace ashen::game
