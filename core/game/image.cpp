/*
 * Turns a mapped PE image into a GameImage. ReadImageStamp reads only the time stamp and
 * SizeOfImage from headers that must lie in the first page. ReadGameImage checks the NT header
 * position and signature, then turns up to kMaxImageSections section headers into address ranges
 * clipped to base + size. It rejects an image with no code section and writes `out` only on
 * success. CountImageBytes then counts byte values over the first code section.
 */
#include "core/game/image.h"

#include <cstring>

namespace ashen::game {

namespace {

// Section characteristic bits for code and writable memory; 0xF8 is the size of the 32-bit NT
// headers.
constexpr uint32_t kScnCode = 0x00000020;
constexpr uint32_t kScnWrite = 0x80000000;
constexpr uint32_t kNtHeadersSize = 0xF8;
constexpr uint32_t kPageSize = 0x1000;

// memcpy allows unaligned fields. It reads in host byte order, which matches PE's little-endian
// layout on x86.
uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t Half(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

}  // namespace

bool GameImage::Readable(uint32_t address, uint32_t length) const {
    // The order of checks keeps the subtraction from wrapping. With base 0x400000 and size 0x1000,
    // address 0x400FFC with length 4 passes (0xFFC <= 0xFFC), but 0x400FFD fails.
    if (!bytes || size < length || address < base) return false;
    return address - base <= size - length;
}

bool GameImage::Read32(uint32_t address, uint32_t& value) const {
    if (!Readable(address, 4)) return false;
    value = Word(bytes + (address - base));
    return true;
}

const ImageSection* GameImage::FirstCode() const {
    for (uint32_t i = 0; i < sectionCount; ++i)
        if (sections[i].code) return &sections[i];
    return nullptr;
}

const ImageSection* GameImage::SectionOf(uint32_t address) const {
    for (uint32_t i = 0; i < sectionCount; ++i)
        if (sections[i].start <= address && address < sections[i].end) return &sections[i];
    return nullptr;
}

bool ReadImageStamp(const uint8_t* bytes, uint32_t& stamp, uint32_t& sizeOfImage) {
    if (!bytes) return false;
    // The NT header offset is stored at 0x3C of the DOS header.
    const uint32_t nt = Word(bytes + 0x3C);
    // nt <= 0x1000 - 0xF8 keeps every read below within the first page. The stamp is at NT + 8,
    // and SizeOfImage is 56 bytes into the optional header at NT + 0x18.
    if (nt > kPageSize - kNtHeadersSize) return false;
    if (std::memcmp(bytes + nt, "PE\0\0", 4) != 0) return false;
    stamp = Word(bytes + nt + 8);
    sizeOfImage = Word(bytes + nt + 0x18 + 56);
    return true;
}

bool ReadGameImage(const uint8_t* bytes, uint32_t base, uint32_t size, GameImage& out) {
    GameImage image;
    image.bytes = bytes;
    image.base = base;
    image.size = size;
    // These checks make the read at 0x3C safe and keep size - kNtHeadersSize from wrapping.
    if (!bytes || size < 64 || size < kNtHeadersSize) return false;
    const uint32_t nt = Word(bytes + 0x3C);
    if (nt > size - kNtHeadersSize) return false;
    if (std::memcmp(bytes + nt, "PE\0\0", 4) != 0) return false;
    const uint16_t count = Half(bytes + nt + 6);
    const uint16_t optionalSize = Half(bytes + nt + 0x14);
    if (count == 0) return false;
    // The section table follows the optional header. The sum is done in 64 bits so that a large
    // optionalSize cannot wrap.
    const uint64_t firstHeader = static_cast<uint64_t>(nt) + 0x18 + optionalSize;
    // Section headers after the 16th are ignored.
    const uint32_t taken = count < kMaxImageSections ? count : kMaxImageSections;
    const uint64_t imageEnd = static_cast<uint64_t>(base) + size;
    // Sections store 32-bit addresses, so the whole image must end at or below 4 GiB.
    if (imageEnd > 0xFFFFFFFFull) return false;
    for (uint32_t i = 0; i < taken; ++i) {
        const uint64_t header = firstHeader + 40ull * i;
        // VirtualSize, VirtualAddress, SizeOfRawData at 8..19, Characteristics at 36..39.
        if (header + 40 > size) return false;
        const uint8_t* h = bytes + header;
        const uint32_t virtualSize = Word(h + 8);
        const uint32_t virtualAddress = Word(h + 12);
        const uint32_t rawSize = Word(h + 16);
        const uint32_t characteristics = Word(h + 36);
        ImageSection& s = image.sections[i];
        const uint64_t start = static_cast<uint64_t>(base) + virtualAddress;
        uint64_t end = start + (virtualSize != 0 ? virtualSize : rawSize);
        // With base 0x400000, size 0x10000, VA 0xF000 and size 0x3000, the end is clipped to
        // 0x410000. A start past the image gives an empty range at its end.
        if (end > imageEnd) end = imageEnd;
        if (start > imageEnd) {
            s.start = s.end = static_cast<uint32_t>(imageEnd);
        } else {
            s.start = static_cast<uint32_t>(start);
            s.end = static_cast<uint32_t>(end);
        }
        s.code = (characteristics & kScnCode) != 0;
        s.writable = (characteristics & kScnWrite) != 0;
    }
    image.sectionCount = taken;
    if (!image.FirstCode()) return false;
    out = std::move(image);
    return true;
}

void CountImageBytes(GameImage& image) {
    // The counts reset to 256 zeros on every call.
    image.byteCounts.assign(256, 0);
    const ImageSection* code = image.FirstCode();
    if (!code) return;
    // The section's start is at or above base and its end within base + size, so every counted
    // byte lies in the image.
    const uint8_t* p = image.bytes + (code->start - image.base);
    for (uint32_t n = code->end - code->start; n > 0; --n) ++image.byteCounts[*p++];
}

}  // namespace ashen::game
