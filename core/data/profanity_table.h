// The Profanity word list (typed-table kind 9, "Data24", plain): a u32 count
// N, then N fields of 48 bytes, each word ending at its first zero. The file
// is exactly 4 + 48 x N bytes; words may be empty and may repeat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

struct ProfanityTable {
    bool loaded = false;
    std::vector<std::string> words;
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    bool Decode(std::string_view bytes);
    void Clear();
};

// The list read from the data folder's "Data24". Game thread only.
const ProfanityTable& Profanity();

// Reads a word-list file into `words` (emptied first); false, and the list
// empty, on any failure.
bool ReadWordList(const std::string& path, std::vector<std::string>& words);
// Decodes a word-list file's bytes likewise.
bool DecodeWordList(std::string_view bytes, std::vector<std::string>& words);

}  // namespace ashen::data
