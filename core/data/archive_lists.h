// Lists and blocks read from fixed-size archive entries (words little-endian):
//
//   cell block (Data11 entries 0..8,191, File01 for 8,192..16,383; 3,072
//     bytes): 256 u32 first values, then 256 slots of 8 bytes holding a u32
//     second value and an 8-bit third value;
//   name table (Data17 entry 0; 270,336 bytes): 2,048 records of a 128-byte
//     name and a u32 number;
//   group table (Data17 entry 1; 41,984 bytes): 256 records of a 32-byte name,
//     a u32 count C (at most 32) and 32 number slots, the first C in use;
//   keyed name table (Data04 entry 0; 34,820 bytes): u32 count C (1..127),
//     then slots of 272 bytes; slots 1..C hold a u32 key, a 260-byte name and
//     a u32 number.
//
// Names end at their first zero. Any other entry size gives an empty result.
// The three tables are built once per data generation. One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ashen::data {

inline constexpr int32_t kCellBlocks = 16384;

struct CellBlock {
    std::array<uint32_t, 256> first{};
    std::array<uint32_t, 256> second{};
    std::array<uint8_t, 256> third{};

    bool operator==(const CellBlock&) const = default;
};

struct NamedNumber {
    int32_t key = 0;
    std::string name;
    int32_t number = 0;

    bool operator==(const NamedNumber&) const = default;
};

struct NamedGroup {
    int32_t key = 0;
    std::string name;
    std::vector<uint32_t> numbers;  // at most 32

    bool operator==(const NamedGroup&) const = default;
};

// Block `number` (0..16,383) from its archive; false, with the block all
// zero, for any other number or a missing or misshapen entry.
bool ReadCellBlock(int32_t number, CellBlock& block);
// Fills the block from an entry of exactly 3,072 bytes; else false and zero.
bool SplitCellBlock(std::string_view entry, CellBlock& block);

// The tables, current with the data generation; empty when their entry is
// missing or misshapen.
const std::vector<NamedNumber>& NameTable();
const std::vector<NamedGroup>& GroupTable();
const std::vector<NamedNumber>& KeyedNameTable();

// The rows of each table built from its entry's bytes; empty for an entry
// that breaks the table's rules.
std::vector<NamedNumber> NameRows(std::string_view entry);
std::vector<NamedGroup> GroupRows(std::string_view entry);
std::vector<NamedNumber> KeyedNameRows(std::string_view entry);

}  // namespace ashen::data
