// Fuzzes the archive directories (index files and packed files) with reads of
// their entries and searches by name, and the builders of the archive-backed
// lists. The first byte picks what the rest is. No single allocation may
// exceed a small allowance plus eight bytes per byte of input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/archive_lists.h"
#include "core/data/archives.h"
#include "fuzz/allocation_limit.h"

namespace {

using namespace ashen::data;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Index(std::string_view file) {
    DataArchive archive;
    const bool ok = archive.ParseIndex(file, "no-such-folder/Data05.idx");
    Check(ok == archive.loaded && (ok || archive.entries.empty()));
    Check(!ok || (archive.basePath == "no-such-folder/Data05" && archive.entriesPerPart > 0));
    for (const ArchiveEntry& entry : archive.entries) {
        Check(static_cast<uint64_t>(entry.offset) + entry.size <= UINT32_MAX);
        if (entry.size > 0) Check(archive.IndexOf(entry.name) <= entry.index);
    }
    std::string out;
    // The part files do not exist: every read fails cleanly.
    Check(archive.entries.empty() || !archive.Read(0, out));
    (void)archive.EntryAt(-1);
}

void Packed(std::string_view file) {
    DataArchive archive;
    const bool ok = archive.ParsePacked(std::string(file));
    Check(ok == archive.loaded && (ok || (archive.entries.empty() && archive.bytes.empty())));
    std::string out;
    for (size_t i = 0; i < archive.entries.size() && i < 64; ++i) {
        const ArchiveEntry& entry = archive.entries[i];
        const bool read = archive.Read(static_cast<int32_t>(i), out);
        Check(read == (entry.size > 0) && out.size() == (read ? entry.size : 0));
    }
}

void Lists(uint8_t which, std::string_view entry) {
    switch (which % 4) {
    case 0: {
        CellBlock block;
        Check(SplitCellBlock(entry, block) == (entry.size() == 3072));
        break;
    }
    case 1: Check(NameRows(entry).size() <= 2048); break;
    case 2: {
        const std::vector<NamedGroup> groups = GroupRows(entry);
        for (const NamedGroup& group : groups) Check(group.numbers.size() <= 32);
        break;
    }
    default: Check(KeyedNameRows(entry).size() <= 127); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    const fuzz::AllocationLimit limit(file.size(), 8);
    switch (data[0] % 3) {
    case 0: Index(file); break;
    case 1: Packed(file); break;
    default: Lists(static_cast<uint8_t>(data[0] / 3), file); break;
    }
    return 0;
}
