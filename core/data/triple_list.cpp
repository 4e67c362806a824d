/*
 * Decodes the scrambled triple list: ReadTripleList reads the file whole, and DecodeTripleList
 * walks it with one TableReader. The entries are built in a local list that replaces the caller's
 * only when the bytes end exactly after the last entry.
 */
#include "core/data/triple_list.h"

#include <utility>

namespace ashen::data {

namespace {

constexpr size_t kEntryBytes = 8;
constexpr size_t kTripleBytes = 12;

}  // namespace

bool ReadTripleList(const std::string& path, std::vector<TripleListEntry>& entries) {
    Release(entries);
    std::string bytes;
    if (ReadWhole(path, bytes) && NoThrow([&] { return DecodeTripleList(bytes, entries); })) return true;
    Release(entries);
    return false;
}

bool DecodeTripleList(std::string_view bytes, std::vector<TripleListEntry>& entries, uint32_t maskStart) {
    Release(entries);
    TableReader in = TableReader::Scrambled(bytes, maskStart);
    const uint32_t version = in.ReadU32();
    if (version != 1 && version != 2) return false;
    // The header words are skipped unchecked; with version 1 the count starts at byte 20, with
    // version 2 at byte 12.
    for (int word = version == 1 ? 4 : 2; word > 0; --word) in.ReadU32();

    uint32_t count = 0;
    // The bound assumes 8 bytes per entry, so a count of 3 needs at least 24 bytes left after it.
    if (!in.ReadCount(kEntryBytes, count)) return false;
    std::vector<TripleListEntry> read(count);
    for (TripleListEntry& entry : read) {
        entry.id = in.ReadI32();
        // Any tag other than 1 fails the whole decode.
        if (in.ReadU32() != 1) return false;
        for (int32_t& value : entry.values) value = in.ReadI32();
        uint32_t triples = 0;
        if (!in.ReadCount(kTripleBytes, triples)) return false;
        entry.triples.resize(triples);
        for (auto& triple : entry.triples)
            for (int32_t& value : triple) value = in.ReadI32();
    }
    if (!in.AtEnd()) return false;
    entries = std::move(read);
    return true;
}

}  // namespace ashen::data
