// Synthetic PE images of a 32-bit game executable for the address tests:
// headers, a code section, read-only data and writable data, with helpers to
// lay out code, strings, pointer tables and MSVC type information.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/image.h"

namespace ashen::game::test {

using Bytes = std::vector<uint8_t>;

// Bytes of a pattern text, with "??" taken as `wildcard`.
Bytes PatternBytes(const std::string& text, uint8_t wildcard = 0x01);
// Pattern text of bytes ("55 8B EC").
std::string PatternText(const Bytes& bytes);
Bytes Le32(uint32_t value);
Bytes Join(std::initializer_list<Bytes> parts);

class ImageBuilder {
public:
    static constexpr uint32_t kBase = 0x00400000;
    static constexpr uint32_t kCodeStart = kBase + 0x1000;

    // Sizes of the code, read-only data and writable data sections.
    explicit ImageBuilder(uint32_t codeSize = 0x8000, uint32_t rdataSize = 0x4000, uint32_t dataSize = 0x2000,
                          uint8_t codeFill = 0x00);

    // Appends to a section at the next multiple of `align`; answers the address.
    uint32_t Code(const Bytes& bytes, uint32_t align = 1);
    uint32_t RData(const Bytes& bytes, uint32_t align = 4);
    uint32_t Data(const Bytes& bytes, uint32_t align = 4);
    // A zero-terminated string in read-only data.
    uint32_t String(const std::string& text);
    // An E8 call from a new place in code to `target`, after a push of `tag`.
    uint32_t CallFrom(uint32_t tag, uint32_t target);
    // A class with MSVC type information: type descriptor in writable data,
    // locator (with `subObjectOffset`) and method table in read-only data.
    // Answers the method table's address.
    uint32_t Class(const std::string& typeName, const std::vector<uint32_t>& slots, uint32_t subObjectOffset = 0);

    void Put(uint32_t address, const Bytes& bytes);
    void SetStamp(uint32_t stamp);
    // Makes the section's characteristics say code / writable.
    void SetFlags(int section, bool code, bool writable);

    GameImage Image() const;
    const uint8_t* Bytes0() const { return m_bytes.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t CodeEnd() const { return m_sections[0].start + m_sections[0].size; }
    std::vector<uint8_t>& Raw() { return m_bytes; }

private:
    struct Section {
        uint32_t start;
        uint32_t size;
        uint32_t next;
    };
    uint32_t Append(int section, const Bytes& bytes, uint32_t align);

    std::vector<uint8_t> m_bytes;
    Section m_sections[3];
    uint32_t m_sectionHeaders = 0;
    uint32_t m_nt = 0;
};

}  // namespace ashen::game::test
