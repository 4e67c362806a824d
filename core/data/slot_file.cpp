/*
 * Decodes the scrambled slot file into 48 records: ReadSlotFile reads the file whole and hands its
 * bytes to DecodeSlotFile. The decoder walks them with one TableReader and replaces the caller's
 * list only after every record and the end check pass.
 */
#include "core/data/slot_file.h"

#include <utility>

namespace ashen::data {

namespace {

constexpr size_t kTextBytes = 48;

struct SlotKind {
    size_t nameBytes;
    size_t texts;
};

// Indexed by kind minus one. A kind 1 record spans 4+6+12+8*48 = 406 bytes and a kind 2 record
// 4+33+12+4*48 = 241 bytes.
constexpr SlotKind kSlotKinds[] = {{6, 8}, {33, 4}};

}  // namespace

bool ReadSlotFile(const std::string& path, std::vector<SlotRecord>& records) {
    Release(records);
    std::string bytes;
    // NoThrow turns an exception, such as a failed allocation, into false, and the list is emptied
    // again on either failure.
    if (ReadWhole(path, bytes) && NoThrow([&] { return DecodeSlotFile(bytes, records); })) return true;
    Release(records);
    return false;
}

bool DecodeSlotFile(std::string_view bytes, std::vector<SlotRecord>& records, uint32_t maskStart) {
    Release(records);
    TableReader in = TableReader::Scrambled(bytes, maskStart);
    std::vector<SlotRecord> read(kSlotRecords);
    for (int32_t slot = 0; slot < kSlotRecords; ++slot) {
        SlotRecord& record = read[static_cast<size_t>(slot)];
        const uint32_t kind = in.ReadU32();
        // Checked before kSlotKinds is indexed, so any other word fails the decode.
        if (kind != 1 && kind != 2) return false;
        const SlotKind& shape = kSlotKinds[kind - 1];
        record.slot = slot;
        record.name = in.ReadText(shape.nameBytes);
        record.numberA = in.ReadI32();
        record.numberB = in.ReadI32();
        record.numberC = in.ReadI32();
        for (size_t t = 0; t < shape.texts && in.Ok(); ++t) record.texts.push_back(in.ReadText(kTextBytes));
        if (!in.Ok()) return false;
    }
    if (!in.AtEnd()) return false;
    records = std::move(read);
    return true;
}

}  // namespace ashen::data
