// The player's quest log: the client's map of quest records, each with its
// list of stages. Every quest with its current stage, one quest by id, and
// the quest the log points at.
//
// Game's thread only. Nothing is kept; the walks and lists are bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::game {

struct Quest {
    uint32_t id = 0;
    std::string name;
    int32_t stage = 0;
    bool done = false;
    int32_t type = 0;  // the current stage's type
    int32_t numberA = 0;
    int32_t numberB = 0;
    int32_t numberC = 0;
    std::string text;
};

struct QuestTitle {
    bool present = false;
    std::string name;
    std::string text;
};

// The quest records of a log, in key order, as many as its count says (1..4096).
std::vector<uintptr_t> QuestLogEntries(uintptr_t log);
// Fills the quest from its record and its current stage; false, record
// untouched, for a quest that is not active or has a negative stage.
bool ReadQuestEntry(uintptr_t quest, Quest& out);
std::vector<Quest> Quests();
// The first quest with that id; an empty record when it is missing or not active.
Quest QuestById(uint32_t id);
QuestTitle QuestLogCurrent();
bool QuestLogOpen();

}  // namespace ashen::game
