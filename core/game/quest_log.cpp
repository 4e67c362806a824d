/*
 * Reads the client's quest log. QuestLogEntries walks the log's map and collects its quest
 * records; ReadQuestEntry turns one active record into a Quest by finding the stage whose number
 * matches the quest's current stage, then reading that stage's type, text and numbers. Quests and
 * QuestById both go through these two, and QuestLogCurrent reads the log's current quest together
 * with its stage 0 text. Each list is bounded by a byte limit, or by the log's count, before it is
 * walked.
 */
#include "core/game/quest_log.h"

#include <algorithm>
#include <utility>

#include "core/game/addresses.h"
#include "core/game/client_map.h"
#include "core/game/client_records.h"
#include "core/game/client_string.h"
#include "core/game/memory.h"

namespace ashen::game {

namespace {

// On a stage whose type is above 99, this mark makes the quest done even when its stage number is
// not the finished one.
constexpr int32_t kFinishingMark = 255;
constexpr int32_t kMostPlainType = 99;

uintptr_t Log() { return ReadPointer(Addresses.pQuestLog); }

// The pointers of a quest's stage list; empty when the list is not usable.
std::vector<uintptr_t> Stages(uintptr_t quest) {
    std::vector<uintptr_t> stages;
    const uintptr_t first = ReadPointer(quest + kQuestStagesFirst);
    const uintptr_t end = ReadPointer(quest + kQuestStagesEnd);
    // A start of 1000 with an end of 1012 yields three pointers; a span above kMostStageListBytes
    // yields none.
    if (!first || first > end || end - first > kMostStageListBytes) return stages;
    for (uintptr_t at = first; at + 4 <= end; at += 4) stages.push_back(ReadPointer(at));
    return stages;
}

// The first non-null stage of the quest numbered `number`; 0 for none.
uintptr_t StageNumbered(uintptr_t quest, int32_t number) {
    // Null entries are skipped, and when stage numbers repeat the first match wins.
    for (uintptr_t stage : Stages(quest))
        if (stage && Read<int32_t>(stage + kStageNumber) == number) return stage;
    return 0;
}

// The stage's text: the first of its further texts when that list is usable
// and the text valid, else its own. `fromList` says which.
std::string StageText(uintptr_t stage, bool& fromList) {
    std::string text;
    const uintptr_t first = ReadPointer(stage + kStageTextsFirst);
    const uintptr_t end = ReadPointer(stage + kStageTextsEnd);
    // Here the list needs first < end, so an empty list falls back to the stage's own text.
    fromList = first && first < end && end - first <= kMostTextListBytes && ReadClientString(first, text) &&
               !text.empty();
    if (fromList) return text;
    // Cleared so that nothing from the list read carries over into the own text.
    text.clear();
    ReadClientString(stage + kStageText, text);
    return text;
}

int32_t AtLeastZero(int32_t value) { return value < 0 ? 0 : value; }

void ReadNumbers(uintptr_t stage, bool textFromList, Quest& out) {
    const auto word = [stage](uintptr_t offset) { return Read<int32_t>(stage + offset); };
    // Types 2, 102 and 11 clamp A at 0 and B to 0..A, and type 11 adds a raw C. Type 3 gives B as
    // A less the remainder clamped to 0..A, but only for list text. Types 4 and 104 clamp A and B
    // at 0 and leave C raw. Every other type keeps Quest's defaults.
    switch (out.type) {
        case 2:
        case 102:
        case 11:
            out.numberA = AtLeastZero(word(kStageWord20));
            // A word of 5 at kStageWord20 with 8 at kStageWord12 gives A 5 and B 5, and with -2 it
            // gives B 0.
            out.numberB = std::min(AtLeastZero(word(kStageWord12)), out.numberA);
            if (out.type == 11) out.numberC = word(kStageWord28);
            break;
        case 3:
            out.numberA = AtLeastZero(word(kStageWord20));
            // With A 10, a word of 3 gives B 7, while a word of 15 is clamped to 10 and gives B 0.
            out.numberB = textFromList ? out.numberA - std::min(AtLeastZero(word(kStageWord8)), out.numberA) : 0;
            break;
        case 4:
        case 104:
            out.numberA = AtLeastZero(word(kStageWord24));
            out.numberB = AtLeastZero(word(kStageWord28));
            out.numberC = word(kStageWord20);
            break;
        default:
            break;
    }
}

}  // namespace

std::vector<uintptr_t> QuestLogEntries(uintptr_t log) {
    std::vector<uintptr_t> quests;
    if (!log) return quests;
    const int32_t count = Read<int32_t>(log + kQuestLogCount);
    // A count below 1, or above kMostMapNodes, leaves the log answering no quests.
    if (count < 1 || count > kMostMapNodes) return quests;
    WalkClientMap(log + kQuestLogMap, [&](uintptr_t node) {
        const uintptr_t quest = ReadPointer(node + kMapNodeValue);
        if (quest) quests.push_back(quest);
        // The walk stops once `count` non-null quests are collected; null values don't count
        // toward that total, so the walk may go on past `count` nodes.
        return quests.size() < static_cast<size_t>(count);
    });
    return quests;
}

bool ReadQuestEntry(uintptr_t quest, Quest& out) {
    if (!quest || Read<uint8_t>(quest + kQuestActive) == 0) return false;
    const int32_t stageNumber = Read<int32_t>(quest + kQuestStage);
    if (stageNumber < 0) return false;
    // Every field is built in a local and moved at the end, so `out` receives nothing from an
    // earlier quest and is untouched when false is returned.
    Quest read;
    read.id = Read<uint32_t>(quest + kQuestId);
    read.name = ReadText(quest + kQuestName, kQuestNameMost);
    read.stage = stageNumber;
    read.done = stageNumber == kQuestFinishedStage;
    const uintptr_t stage = StageNumbered(quest, stageNumber);
    // With no stage of that number, the type, text and numbers keep Quest's defaults.
    if (stage) {
        read.type = Read<int32_t>(stage + kStageType);
        if (read.type > kMostPlainType && Read<int32_t>(stage + kStageMark) == kFinishingMark) read.done = true;
        bool fromList = false;
        read.text = StageText(stage, fromList);
        ReadNumbers(stage, fromList, read);
    }
    out = std::move(read);
    return true;
}

std::vector<Quest> Quests() {
    std::vector<Quest> quests;
    for (uintptr_t record : QuestLogEntries(Log())) {
        Quest quest;
        if (ReadQuestEntry(record, quest)) quests.push_back(std::move(quest));
    }
    return quests;
}

Quest QuestById(uint32_t id) {
    Quest quest;
    for (uintptr_t record : QuestLogEntries(Log())) {
        if (Read<uint32_t>(record + kQuestId) != id) continue;
        // Only the first record with this id is read; if it is inactive or its stage is negative,
        // the default Quest comes back and later records are not tried.
        ReadQuestEntry(record, quest);
        break;
    }
    return quest;
}

QuestTitle QuestLogCurrent() {
    QuestTitle title;
    const uintptr_t log = Log();
    const uintptr_t quest = log ? ReadPointer(log + kQuestLogCurrent) : 0;
    if (!quest) return title;
    title.present = true;
    title.name = ReadText(quest + kQuestName, kQuestNameMost);
    // The title's text comes from stage 0, not from the quest's current stage.
    const uintptr_t first = StageNumbered(quest, 0);
    bool fromList = false;
    if (first) title.text = StageText(first, fromList);
    return title;
}

bool QuestLogOpen() {
    const uintptr_t log = Log();
    return log && Read<uint8_t>(log + kQuestLogFlag) != 0;
}

}  // namespace ashen::game
