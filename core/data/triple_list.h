// A scrambled file of entries, each with three values and a list of triples:
//
//   u32 version (1 or 2); 4 (version 1) or 2 (version 2) header words;
//   u32 N; N entries: u32 id, tag (exactly 1), three values;
//                     u32 M; M triples of three u32
//
// The file ends exactly after the last entry. Decoded all or nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

struct TripleListEntry {
    int32_t id = 0;
    std::array<int32_t, 3> values{};
    std::vector<std::array<int32_t, 3>> triples;

    bool operator==(const TripleListEntry&) const = default;
};

// Reads the file into `entries` (emptied first); false, and the list empty,
// on any failure.
bool ReadTripleList(const std::string& path, std::vector<TripleListEntry>& entries);
// Decodes the file's bytes likewise.
bool DecodeTripleList(std::string_view bytes, std::vector<TripleListEntry>& entries,
                      uint32_t maskStart = kTripleListMaskStart);

}  // namespace ashen::data
