// A bounds-checked view of the game executable's image as the loader mapped
// it: base, size and sections. Every read of the image goes through it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ashen::game {

struct ImageSection {
    uint32_t start = 0;  // base + VirtualAddress
    uint32_t end = 0;    // start + VirtualSize (or SizeOfRawData), never beyond base + size
    bool code = false;
    bool writable = false;
};

inline constexpr uint32_t kMaxImageSections = 16;

struct GameImage {
    const uint8_t* bytes = nullptr;  // the image's first byte, at address `base`
    uint32_t base = 0;
    uint32_t size = 0;  // SizeOfImage
    std::array<ImageSection, kMaxImageSections> sections{};
    uint32_t sectionCount = 0;
    // Count of each byte value over the first code section; empty when not made.
    std::vector<uint32_t> byteCounts;

    // Whether `length` bytes at `address` lie in the image.
    bool Readable(uint32_t address, uint32_t length) const;
    // The 32-bit word at `address`; false when it is out of bounds.
    bool Read32(uint32_t address, uint32_t& value) const;
    // The byte at `address`, which must be readable.
    uint8_t ByteAt(uint32_t address) const { return bytes[address - base]; }
    // The first section with the code flag, or null.
    const ImageSection* FirstCode() const;
    // The first section holding `address`, or null.
    const ImageSection* SectionOf(uint32_t address) const;
};

// The PE time stamp and SizeOfImage of a mapped image whose headers lie in its
// first page. False when the headers are not those of a PE image.
bool ReadImageStamp(const uint8_t* bytes, uint32_t& stamp, uint32_t& sizeOfImage);

// Reads the headers and section table of an image of `size` bytes mapped at
// `base`. False when they cannot be read (the image is then of no use).
bool ReadGameImage(const uint8_t* bytes, uint32_t base, uint32_t size, GameImage& out);

// Fills byteCounts from the first code section.
void CountImageBytes(GameImage& image);

}  // namespace ashen::game
