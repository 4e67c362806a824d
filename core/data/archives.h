// The client's data archives: numbered entries of raw bytes found through a
// directory, in two forms (all words little-endian, unsigned):
//
//   indexed: "<name>.idx" = u32 N (at most 1,000,000), u32 P (at least 1), then
//            N entries of a 32-byte name, u32 size, further word, offset;
//            exactly 8 + 44 x N bytes. Entry i lies at its offset in the part
//            file "<name>_%03u.dat" numbered i / P, read on demand.
//   packed:  u32 N, u32 D = 8 x (N + 1), N x (u32 offset, size), then data;
//            read whole and kept. An entry of size above 0 lies within
//            [D, end of file).
//
// Seven archives are known by number; the packed family "Data21_%03d" by
// pack number 0..999. Each opens on first use from the data folder and again
// when the data generation changes; a failed open is not retried before
// then. One thread at a time; nothing is logged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ashen::data {

inline constexpr uint32_t kArchiveCount = 7;
inline constexpr int32_t kData21Packs = 1000;
// The largest entry that is read: 64 MiB.
inline constexpr uint32_t kMostEntryBytes = 67108864;

struct ArchiveEntry {
    int32_t index = 0;     // position in the directory
    std::string name;      // at most 32 bytes; empty in a packed archive
    uint32_t size = 0;
    uint32_t further = 0;  // kept, not interpreted; 0 in a packed archive
    uint32_t offset = 0;

    bool operator==(const ArchiveEntry&) const = default;
};

class DataArchive {
public:
    bool loaded = false;
    bool inMemory = false;         // a packed archive
    uint32_t entriesPerPart = 0;   // P; 0 for a packed archive
    std::string basePath;          // the index path without ".idx"
    std::vector<ArchiveEntry> entries;
    std::string bytes;             // the whole packed file

    // Reads an index file and parses it.
    bool Open(const std::string& indexPath);
    bool ParseIndex(std::string_view index, const std::string& indexPath);
    // Reads a packed file and keeps it.
    bool OpenPacked(const std::string& path);
    bool ParsePacked(std::string file);
    void Clear();

    // The entry's bytes into `out` (emptied first); false for an entry out of
    // range, of size 0 or above 64 MiB, or one its file cannot give whole.
    bool Read(int32_t entry, std::string& out) const;
    // The first entry of size above 0 whose name equals `name` ignoring
    // case; -1 when none or for the empty name.
    int32_t IndexOf(const std::string& name) const;
    // The entry at that position, or null.
    const ArchiveEntry* EntryAt(int32_t entry) const;
};

// "Data05", "Data10", "Data11", "File01", "Data17", "Data06", "Data04" for
// 0..6; the empty text above.
std::string ArchiveName(uint32_t number);
// The known archive of that number, current with the data generation; one
// shared empty archive above 6.
const DataArchive& Archive(uint32_t number);
// The packed archive "Data21_%03d" of that number, opened once per data
// generation; a second shared empty archive outside 0..999.
const DataArchive& Data21Pack(int32_t pack);

}  // namespace ashen::data
