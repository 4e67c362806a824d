// The Quests table (typed-table kind 1, "Data29", scrambled): the client's
// quests with their numbered stages. After the version word:
//
//   u32 Q; Q quests: u32 id, grade, map; 64-byte title; u32 extra; u32 S;
//                    S stages: u32 number, 5 values, flag; 128-byte text
//
// Quest ids are 0 or more and unique; stage numbers are 0 or more and unique
// within their quest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

struct QuestStage {
    int32_t number = 0;
    std::array<int32_t, 5> values{};
    bool flag = false;
    std::string text;  // at most 128 bytes

    bool operator==(const QuestStage&) const = default;
};

struct Quest {
    int32_t id = 0;
    int32_t grade = 0;  // SkillGrade names 0..3
    int32_t map = 0;    // MapName names it
    int32_t extra = 0;
    std::string title;  // at most 64 bytes
    std::vector<QuestStage> stages;

    bool operator==(const Quest&) const = default;
};

struct QuestTable {
    bool loaded = false;
    std::vector<Quest> quests;
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    bool Decode(std::string_view bytes, uint32_t maskStart = kQuestsMaskStart);
    void Clear();
};

// The table read from the data folder's "Data29". Game thread only.
const QuestTable& Quests();

// The quests whose title contains `text`, both lower-cased (A-Z only), in
// list order, at most `most`; the empty text matches every title.
std::vector<const Quest*> QuestsTitled(const QuestTable& table, const std::string& text, size_t most);

}  // namespace ashen::data
