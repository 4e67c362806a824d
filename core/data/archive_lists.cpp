/*
 * Cuts fixed-size archive entries into cell blocks and three lists of named numbers, checking each
 * entry's exact size before reading any field. ReadCellBlock chooses the archive and entry from
 * the block number, and SplitCellBlock reads the bytes. Each table function keeps its own
 * EntryTable, which rebuilds the rows from one archive entry whenever the data generation changes.
 */
#include "core/data/archive_lists.h"

#include <utility>

#include "core/data/archives.h"
#include "core/data/tables.h"
#include "core/data/typed_tables.h"

namespace ashen::data {

namespace {

constexpr size_t kCellBlockBytes = 3072;
// Block 9,000 lies past the first archive, so it is read from File01 as entry 9,000 % 8,192 = 808.
constexpr int32_t kBlocksPerArchive = 8192;
// Archive numbers as Archive() counts them: 2 is Data11, 3 File01, 4 Data17 and 6 Data04.
constexpr uint32_t kData11 = 2;
constexpr uint32_t kFile01 = 3;
constexpr uint32_t kData17 = 4;
constexpr uint32_t kData04 = 6;

constexpr size_t kNameRecords = 2048;
constexpr size_t kNameRecordBytes = 132;
constexpr size_t kNameBytes = 128;

constexpr size_t kGroupRecords = 256;
constexpr size_t kGroupRecordBytes = 164;
constexpr size_t kGroupNameBytes = 32;
constexpr uint32_t kGroupSlots = 32;

// 4 + 128 × 272: a count word and slots 0..127. Slot 0 is never read, so at most 127 rows fit.
constexpr size_t kKeyedEntryBytes = 34820;
constexpr size_t kKeyedSlotBytes = 272;
constexpr size_t kKeyedNameBytes = 260;
constexpr uint32_t kMostKeyed = 127;

std::string NameAt(std::string_view bytes, size_t at, size_t length) { return FieldText(bytes.substr(at, length)); }

// A table built from one archive entry, once per data generation.
template <class Row>
struct EntryTable {
    uint64_t stamp = kNeverRead;
    std::vector<Row> rows;

    // The stamp is set before the read, so a missing or misshapen entry is not retried until the
    // generation changes. Meanwhile callers get the empty list.
    const std::vector<Row>& Current(uint32_t archive, int32_t entry, std::vector<Row> (*build)(std::string_view)) {
        const uint64_t generation = Generation();
        if (stamp == generation) return rows;
        stamp = generation;
        Release(rows);
        std::string bytes;
        // Returns true because NoThrow is given a callable whose result it passes on, as other
        // callers use it.
        const auto fill = [&] {
            rows = build(bytes);
            return true;
        };
        // A build that runs out of memory leaves the list empty.
        if (Archive(archive).Read(entry, bytes)) NoThrow(fill);
        return rows;
    }
};

}  // namespace

bool ReadCellBlock(int32_t number, CellBlock& block) {
    block = CellBlock();
    if (number < 0 || number >= kCellBlocks) return false;
    const DataArchive& archive = Archive(number < kBlocksPerArchive ? kData11 : kFile01);
    std::string entry;
    if (!archive.Read(number % kBlocksPerArchive, entry)) return false;
    return SplitCellBlock(entry, block);
}

bool SplitCellBlock(std::string_view entry, CellBlock& block) {
    block = CellBlock();
    if (entry.size() != kCellBlockBytes) return false;
    // The first values fill bytes 0..1,023. Each 8-byte slot after that holds the second value at
    // its start and the third value's byte at its offset 4; its other three bytes are not read.
    for (size_t i = 0; i < 256; ++i) {
        block.first[i] = WordAt(entry, 4 * i);
        block.second[i] = WordAt(entry, 1024 + 8 * i);
        block.third[i] = static_cast<uint8_t>(entry[1028 + 8 * i]);
    }
    return true;
}

std::vector<NamedNumber> NameRows(std::string_view entry) {
    std::vector<NamedNumber> rows;
    if (entry.size() != kNameRecords * kNameRecordBytes) return rows;
    rows.resize(kNameRecords);
    for (size_t k = 0; k < kNameRecords; ++k) {
        const size_t at = k * kNameRecordBytes;
        // The key is the record's position, 0..2,047, not a stored number.
        rows[k] = {static_cast<int32_t>(k), NameAt(entry, at, kNameBytes),
                   static_cast<int32_t>(WordAt(entry, at + kNameBytes))};
    }
    return rows;
}

std::vector<NamedGroup> GroupRows(std::string_view entry) {
    std::vector<NamedGroup> rows;
    if (entry.size() != kGroupRecords * kGroupRecordBytes) return rows;
    rows.resize(kGroupRecords);
    for (size_t k = 0; k < kGroupRecords; ++k) {
        const size_t at = k * kGroupRecordBytes;
        const uint32_t count = WordAt(entry, at + kGroupNameBytes);
        // One record claiming more than 32 numbers empties the whole table.
        if (count > kGroupSlots) return {};
        NamedGroup& group = rows[k];
        group.key = static_cast<int32_t>(k);
        group.name = NameAt(entry, at, kGroupNameBytes);
        // Number slots start after the name and count word: record offset + 36 + 4 × n.
        for (uint32_t n = 0; n < count; ++n) group.numbers.push_back(WordAt(entry, at + kGroupNameBytes + 4 + 4 * n));
    }
    return rows;
}

std::vector<NamedNumber> KeyedNameRows(std::string_view entry) {
    std::vector<NamedNumber> rows;
    if (entry.size() != kKeyedEntryBytes) return rows;
    const uint32_t count = WordAt(entry, 0);
    if (count == 0 || count > kMostKeyed) return rows;
    for (size_t k = 1; k <= count; ++k) {
        // Slot k starts at 4 + 272 × k. The key comes first, then the 260-byte name, then the
        // number at +264.
        const size_t at = 4 + kKeyedSlotBytes * k;
        rows.push_back({static_cast<int32_t>(WordAt(entry, at)), NameAt(entry, at + 4, kKeyedNameBytes),
                        static_cast<int32_t>(WordAt(entry, at + 4 + kKeyedNameBytes))});
    }
    return rows;
}

const std::vector<NamedNumber>& NameTable() {
    static EntryTable<NamedNumber> table;
    return table.Current(kData17, 0, &NameRows);
}

const std::vector<NamedGroup>& GroupTable() {
    static EntryTable<NamedGroup> table;
    return table.Current(kData17, 1, &GroupRows);
}

const std::vector<NamedNumber>& KeyedNameTable() {
    static EntryTable<NamedNumber> table;
    return table.Current(kData04, 0, &KeyedNameRows);
}

}  // namespace ashen::data
