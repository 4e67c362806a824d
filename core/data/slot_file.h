// A scrambled client file of exactly 48 slot records back to back, with no
// version word and no count. A record is u32 kind (1 or 2); a name field of 6
// (kind 1) or 33 (kind 2) bytes; u32 a, b, c; then 8 (kind 1) or 4 (kind 2)
// text fields of 48 bytes. Decoded all or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

inline constexpr int32_t kSlotRecords = 48;

struct SlotRecord {
    int32_t slot = 0;  // position in the file, 0..47
    int32_t numberA = 0;
    int32_t numberB = 0;
    int32_t numberC = 0;
    std::string name;
    std::vector<std::string> texts;  // 8 for a record of kind 1, 4 for kind 2

    bool operator==(const SlotRecord&) const = default;
};

// Reads the file into `records` (emptied first); false, and the list empty,
// on any failure. Any thread, for a list no other thread touches.
bool ReadSlotFile(const std::string& path, std::vector<SlotRecord>& records);
// Decodes the file's bytes likewise.
bool DecodeSlotFile(std::string_view bytes, std::vector<SlotRecord>& records,
                    uint32_t maskStart = kSlotFileMaskStart);

}  // namespace ashen::data
