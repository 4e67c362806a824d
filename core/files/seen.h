// A file as a read saw it, to tell later whether the file on disk is still
// what was read: its presence, its size and last-write time, and a
// fingerprint of its bytes (a write within the resolution of the file
// system's times leaves the time as it was).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/platform.h"

namespace ashen::files {

// A fingerprint of a run of bytes, fed in pieces: the same bytes give the
// same figure however they are cut.
class Fingerprint {
public:
    void Add(std::string_view bytes);
    uint64_t Figure() const;

private:
    // Takes the whole blocks of the bytes; how many bytes they held.
    size_t Blocks(const char* at, size_t size);

    uint64_t m_lanes[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0x0ull, 0x61C8864E7A143579ull};
    char m_pending[32] = {};
    size_t m_pendingSize = 0;
    uint64_t m_total = 0;
};

uint64_t FingerprintOf(std::string_view bytes);

struct SeenFile {
    std::string path;
    // The read found a file there, and read its bytes.
    bool present = false;
    bool read = false;
    platform::FileStamp stamp;  // taken before the read
    uint64_t fingerprint = 0;   // of the bytes read
};
using SeenFiles = std::vector<SeenFile>;

// The stamp of the file at `path`, to be taken before it is read; note what
// the read found with Saw or Missed.
SeenFile Before(const std::string& path);
// The read found the file and read `bytes` of it.
void Saw(SeenFile& seen, std::string_view bytes);
// The read found no file there (a file that is there and could not be read is
// left unread: it counts as changed).
void Missed(SeenFile& seen);

// True when the file on disk is not what the read saw: it came or went, its
// size, last-write time or bytes differ, or the read did not get its bytes.
// Reads the file's bytes when size and time are as they were.
bool ChangedSince(const SeenFile& seen);
bool AnyChangedSince(const SeenFiles& seen);

}  // namespace ashen::files
