/*
 * Decodes the scrambled quest file into quests with their stages and finds quests by title. Decode
 * clears the table first and keeps the new list only after the version word, every count, every
 * field read and both uniqueness checks pass, so any failure leaves the table empty.
 */
#include "core/data/quest_table.h"

#include <utility>

#include "core/text/text.h"

namespace ashen::data {

namespace {

// A quest's fixed part is id, grade and map (12), the 64-byte title, extra (4) and its stage count
// (4), 84 in all; a stage is number (4), five values (20), flag (4) and 128 bytes of text, 156 in
// all.
constexpr size_t kQuestBytes = 84;
constexpr size_t kStageBytes = 156;
constexpr size_t kTitleBytes = 64;
constexpr size_t kStageTextBytes = 128;

}  // namespace

bool QuestTable::Load(const std::string& path) { return LoadTable(*this, path); }

void QuestTable::Clear() {
    loaded = false;
    Release(quests);
}

bool QuestTable::Decode(std::string_view bytes, uint32_t maskStart) {
    Clear();
    TableReader in = TableReader::Scrambled(bytes, maskStart);
    if (in.ReadU32() != 1) return false;

    uint32_t count = 0;
    if (!in.ReadCount(kQuestBytes, count)) return false;
    std::vector<Quest> newQuests(count);
    std::vector<int32_t> ids;
    ids.reserve(count);
    std::vector<int32_t> numbers;
    for (Quest& quest : newQuests) {
        quest.id = in.ReadI32();
        quest.grade = in.ReadI32();
        quest.map = in.ReadI32();
        quest.title = in.ReadText(kTitleBytes);
        quest.extra = in.ReadI32();
        // Ok is checked once after the group of reads, so a short file is caught before the id is
        // trusted.
        if (!in.Ok() || quest.id < 0) return false;
        ids.push_back(quest.id);

        uint32_t stages = 0;
        if (!in.ReadCount(kStageBytes, stages)) return false;
        quest.stages.resize(stages);
        // The stage-number list is emptied for each quest, so numbers need only be unique within
        // one quest; ids are checked across all quests after the loop.
        numbers.clear();
        for (QuestStage& stage : quest.stages) {
            stage.number = in.ReadI32();
            for (int32_t& value : stage.values) value = in.ReadI32();
            stage.flag = in.ReadU32() != 0;
            stage.text = in.ReadText(kStageTextBytes);
            if (!in.Ok() || stage.number < 0) return false;
            numbers.push_back(stage.number);
        }
        if (!AllDistinct(numbers)) return false;
    }
    if (!AllDistinct(ids) || !in.AtEnd()) return false;

    quests = std::move(newQuests);
    loaded = true;
    return true;
}

const QuestTable& Quests() {
    static QuestTable table;
    return Refreshed(table, kQuestsTable);
}

std::vector<const Quest*> QuestsTitled(const QuestTable& table, const std::string& text, size_t most) {
    std::vector<const Quest*> found;
    const std::string wanted = text::Lower(text);
    for (const Quest& quest : table.quests) {
        // With most of zero nothing is returned; an empty text matches every title because finding
        // an empty string gives position 0.
        if (found.size() >= most) break;
        if (text::Lower(quest.title).find(wanted) != std::string::npos) found.push_back(&quest);
    }
    return found;
}

}  // namespace ashen::data
