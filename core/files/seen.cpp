/*
 * Tells whether a file still matches what an earlier read saw. Before takes the file's stamp ahead
 * of the read, and Saw or Missed then records what the read found. ChangedSince compares presence
 * and stamp and, only when they match, streams the file again in 1 MiB pieces through a
 * Fingerprint and compares the figures. Fingerprint feeds bytes as 32-byte blocks into four lanes,
 * keeping any tail pending until Figure mixes it in.
 */
#include "core/files/seen.h"

#include <algorithm>
#include <cstring>

namespace ashen::files {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;
// Pieces read at a time when a file's bytes are looked at again.
constexpr size_t kPiece = size_t{1} << 20;

uint64_t Rotate(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

uint64_t Round(uint64_t lane, uint64_t word) { return Rotate(lane + word * kPrime2, 31) * kPrime1; }

uint64_t Word(const char* at) {
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

size_t Fingerprint::Blocks(const char* at, size_t size) {
    // The lanes are held apart from the bytes, which may be anything.
    uint64_t a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
    size_t done = 0;
    // Each 32-byte block gives one 8-byte word to each lane; a tail shorter than a block is left
    // to the caller.
    for (; size - done >= sizeof m_pending; done += sizeof m_pending) {
        a = Round(a, Word(at + done));
        b = Round(b, Word(at + done + 8));
        c = Round(c, Word(at + done + 16));
        d = Round(d, Word(at + done + 24));
    }
    m_lanes[0] = a;
    m_lanes[1] = b;
    m_lanes[2] = c;
    m_lanes[3] = d;
    return done;
}

void Fingerprint::Add(std::string_view bytes) {
    m_total += bytes.size();
    const char* at = bytes.data();
    size_t left = bytes.size();
    // Fills the pending block first so blocks line up however the input is cut. For example,
    // adding 40 bytes and then 30 takes one block and keeps 8 bytes; then 24 bytes complete a
    // second block and 6 stay pending.
    if (m_pendingSize > 0) {
        const size_t take = std::min(left, sizeof m_pending - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, at, take);
        m_pendingSize += take;
        at += take;
        left -= take;
        if (m_pendingSize < sizeof m_pending) return;
        Blocks(m_pending, sizeof m_pending);
        m_pendingSize = 0;
    }
    const size_t done = Blocks(at, left);
    at += done;
    left -= done;
    std::memcpy(m_pending, at, left);
    m_pendingSize = left;
}

uint64_t Fingerprint::Figure() const {
    uint64_t figure = Rotate(m_lanes[0], 1) + Rotate(m_lanes[1], 7) + Rotate(m_lanes[2], 12) + Rotate(m_lanes[3], 18);
    for (const uint64_t lane : m_lanes) figure = (figure ^ Round(0, lane)) * kPrime1 + kPrime4;
    // The byte count is added, then each pending byte in order, before the final shifts and
    // multiplies spread every bit.
    figure += m_total;
    for (size_t i = 0; i < m_pendingSize; ++i)
        figure = Rotate(figure ^ (static_cast<unsigned char>(m_pending[i]) * kPrime5), 11) * kPrime1;
    figure ^= figure >> 33;
    figure *= kPrime2;
    figure ^= figure >> 29;
    figure *= kPrime3;
    figure ^= figure >> 32;
    return figure;
}

uint64_t FingerprintOf(std::string_view bytes) {
    Fingerprint fingerprint;
    fingerprint.Add(bytes);
    return fingerprint.Figure();
}

SeenFile Before(const std::string& path) {
    SeenFile seen;
    seen.path = path;
    seen.present = platform::ReadFileStamp(path, seen.stamp);
    return seen;
}

void Saw(SeenFile& seen, std::string_view bytes) {
    seen.present = true;
    seen.read = true;
    seen.fingerprint = FingerprintOf(bytes);
}

void Missed(SeenFile& seen) {
    seen.present = false;
    seen.read = false;
}

bool ChangedSince(const SeenFile& seen) {
    platform::FileStamp now;
    const bool there = platform::ReadFileStamp(seen.path, now);
    // A file absent at the read counts as changed only if it exists now.
    if (!seen.present) return there;
    // A file whose bytes were not read, that is gone, or whose stamp differs counts as changed
    // without being read.
    if (!seen.read || !there || !(now == seen.stamp)) return true;
    platform::InputFile file(seen.path);
    if (!file.IsOpen()) return true;
    Fingerprint fingerprint;
    std::string piece(kPiece, '\0');
    for (size_t got; (got = file.Read(piece.data(), piece.size())) > 0;)
        fingerprint.Add(std::string_view(piece.data(), got));
    return fingerprint.Figure() != seen.fingerprint;
}

bool AnyChangedSince(const SeenFiles& seen) {
    return std::any_of(seen.begin(), seen.end(), [](const SeenFile& file) { return ChangedSince(file); });
}

}  // namespace ashen::files
