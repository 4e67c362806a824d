/*
 * Opens the client's data archives and reads entry bytes from them. Open and OpenPacked read a
 * file whole and hand it to ParseIndex or ParsePacked. Both parsers clear first and fill the
 * entries only after every record passes, and any failure leaves the archive cleared. Read then
 * takes bytes either from the kept packed file or from the indexed part file on demand. Archive
 * and Data21Pack cache archives in function-local statics keyed on the data generation, so callers
 * share one archive per number until the generation changes.
 */
#include "core/data/archives.h"

#include <array>
#include <cstdio>
#include <map>
#include <utility>

#include "core/data/tables.h"
#include "core/data/typed_tables.h"
#include "core/platform/platform.h"
#include "core/text/text.h"

namespace ashen::data {

namespace {

constexpr size_t kIndexHeaderBytes = 8;
// A 32-byte name followed by three words: size, further, offset.
constexpr size_t kIndexEntryBytes = 44;
constexpr size_t kEntryNameBytes = 32;
constexpr size_t kPackedEntryBytes = 8;
// Data04, the one known archive stored packed; the other six open through an index.
constexpr uint32_t kPackedArchive = 6;

constexpr std::array<const char*, kArchiveCount> kNames = {"Data05", "Data10", "Data11", "File01",
                                                           "Data17", "Data06", "Data04"};

struct ArchiveSlot {
    uint64_t stamp = kNeverRead;
    DataArchive archive;
};

struct Data21Cache {
    uint64_t stamp = kNeverRead;
    std::map<int32_t, DataArchive> packs;
};

}  // namespace

void DataArchive::Clear() {
    loaded = false;
    inMemory = false;
    entriesPerPart = 0;
    Release(basePath);
    Release(entries);
    Release(bytes);
}

bool DataArchive::Open(const std::string& indexPath) {
    std::string index;
    // NoThrow guards the parse; a thrown failure falls through to Clear, same as a rejected index.
    if (ReadWhole(indexPath, index) && NoThrow([&] { return ParseIndex(index, indexPath); })) return true;
    Clear();
    return false;
}

bool DataArchive::ParseIndex(std::string_view index, const std::string& indexPath) {
    Clear();
    if (index.size() < kIndexHeaderBytes) return false;
    const uint32_t count = WordAt(index, 0);
    const uint32_t perPart = WordAt(index, 4);
    if (perPart == 0 || count > kMostEntries) return false;
    // The size must match exactly. For a count of 3, the file is 8 + 132 = 140 bytes. The 64-bit
    // multiply keeps a huge count from wrapping.
    if (index.size() != kIndexHeaderBytes + kIndexEntryBytes * static_cast<uint64_t>(count)) return false;
    std::vector<ArchiveEntry> read(count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string_view field = index.substr(kIndexHeaderBytes + kIndexEntryBytes * i, kIndexEntryBytes);
        ArchiveEntry& entry = read[i];
        entry.index = static_cast<int32_t>(i);
        entry.name = FieldText(field.substr(0, kEntryNameBytes));
        entry.size = WordAt(field, kEntryNameBytes);
        entry.further = WordAt(field, kEntryNameBytes + 4);
        entry.offset = WordAt(field, kEntryNameBytes + 8);
        // Offset plus size must fit in 32 bits for every entry, or the whole index is refused.
        if (static_cast<uint64_t>(entry.offset) + entry.size > UINT32_MAX) return false;
    }
    entries = std::move(read);
    entriesPerPart = perPart;
    const std::string_view suffix = ".idx";
    const bool indexed = indexPath.size() >= suffix.size() && indexPath.ends_with(suffix);
    // "Data05.idx" gives the base "Data05". A path without the suffix is kept whole.
    basePath = indexed ? indexPath.substr(0, indexPath.size() - suffix.size()) : indexPath;
    loaded = true;
    return true;
}

bool DataArchive::OpenPacked(const std::string& path) {
    std::string file;
    if (ReadWhole(path, file) && NoThrow([&] { return ParsePacked(std::move(file)); })) return true;
    Clear();
    return false;
}

bool DataArchive::ParsePacked(std::string file) {
    Clear();
    if (file.size() < kIndexHeaderBytes) return false;
    const uint32_t count = WordAt(file, 0);
    const uint64_t dataStart = WordAt(file, 4);
    if (count > kMostEntries) return false;
    // For 2 entries, the data must start at 24: the 8-byte header plus 2 × 8 bytes of table.
    if (dataStart != kPackedEntryBytes * (static_cast<uint64_t>(count) + 1) || dataStart > file.size()) return false;
    std::vector<ArchiveEntry> read(count);
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveEntry& entry = read[i];
        entry.index = static_cast<int32_t>(i);
        entry.offset = WordAt(file, 8 + kPackedEntryBytes * i);
        entry.size = WordAt(file, 12 + kPackedEntryBytes * i);
        // Entries of size 0 are empty slots, so their offsets are not checked.
        if (entry.size == 0) continue;
        if (entry.offset < dataStart || static_cast<uint64_t>(entry.offset) + entry.size > file.size()) return false;
    }
    entries = std::move(read);
    bytes = std::move(file);
    loaded = true;
    inMemory = true;
    return true;
}

bool DataArchive::Read(int32_t entry, std::string& out) const {
    out.clear();
    const ArchiveEntry* found = EntryAt(entry);
    if (found == nullptr || found->size == 0 || found->size > kMostEntryBytes) return false;
    if (inMemory) {
        // A parsed packed archive holds every entry within its bytes.
        if (static_cast<uint64_t>(found->offset) + found->size > bytes.size()) return false;
        return NoThrow([&] {
            out.assign(bytes, found->offset, found->size);
            return true;
        });
    }
    if (basePath.empty() || entriesPerPart == 0) return false;
    char part[32];
    // The part number comes from the entry number, and the offset is within that part. With P =
    // 100, entry 250 reads "_002.dat".
    std::snprintf(part, sizeof part, "_%03u.dat", static_cast<uint32_t>(entry) / entriesPerPart);
    return platform::ReadRange(basePath + part, found->offset, found->size, out) == platform::kOk;
}

int32_t DataArchive::IndexOf(const std::string& name) const {
    if (name.empty()) return -1;
    const std::string wanted = text::Lower(name);
    for (const ArchiveEntry& entry : entries)
        if (entry.size != 0 && text::Lower(entry.name) == wanted) return entry.index;
    return -1;
}

const ArchiveEntry* DataArchive::EntryAt(int32_t entry) const {
    if (entry < 0 || static_cast<size_t>(entry) >= entries.size()) return nullptr;
    return &entries[static_cast<size_t>(entry)];
}

std::string ArchiveName(uint32_t number) { return number < kArchiveCount ? kNames[number] : ""; }

const DataArchive& Archive(uint32_t number) {
    static const DataArchive none;
    static std::array<ArchiveSlot, kArchiveCount> slots;
    if (number >= kArchiveCount) return none;
    ArchiveSlot& slot = slots[number];
    const uint64_t generation = Generation();
    // Each slot is stamped before opening, so a failed open is not retried within the same
    // generation.
    if (slot.stamp == generation) return slot.archive;
    slot.stamp = generation;
    slot.archive.Clear();
    const std::string path = Folder() + kNames[number];
    if (number == kPackedArchive)
        slot.archive.OpenPacked(path);
    else
        slot.archive.Open(path + ".idx");
    return slot.archive;
}

const DataArchive& Data21Pack(int32_t pack) {
    static const DataArchive none;
    static Data21Cache cache;
    if (pack < 0 || pack >= kData21Packs) return none;
    const uint64_t generation = Generation();
    // A new generation drops every opened pack at once. Packs then reopen one by one as they are
    // requested.
    if (cache.stamp != generation) {
        cache.stamp = generation;
        cache.packs.clear();
    }
    // References into a std::map stay valid as other packs are added. A returned archive stays
    // valid until the next generation clears the map.
    auto [found, added] = cache.packs.try_emplace(pack);
    if (added) {
        char name[32];
        std::snprintf(name, sizeof name, "Data21_%03d", pack);
        found->second.OpenPacked(Folder() + name);
    }
    return found->second;
}

}  // namespace ashen::data
