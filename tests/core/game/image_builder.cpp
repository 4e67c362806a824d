#include "tests/core/game/image_builder.h"

#include <cstring>
#include <stdexcept>

namespace ashen::game::test {

namespace {

uint32_t RoundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

void Put16(std::vector<uint8_t>& bytes, uint32_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); }
void Put32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

}  // namespace

Bytes PatternBytes(const std::string& text, uint8_t wildcard) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size() + 1; i += 3) {
        const std::string token = text.substr(i, 2);
        out.push_back(token == "??" ? wildcard : static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
    }
    return out;
}

std::string PatternText(const Bytes& bytes) {
    static const char* kHex = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

Bytes Le32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

ImageBuilder::ImageBuilder(uint32_t codeSize, uint32_t rdataSize, uint32_t dataSize, uint8_t codeFill) {
    const uint32_t codeRva = 0x1000;
    const uint32_t rdataRva = codeRva + RoundUp(codeSize, 0x1000);
    const uint32_t dataRva = rdataRva + RoundUp(rdataSize, 0x1000);
    const uint32_t sizeOfImage = dataRva + RoundUp(dataSize, 0x1000);
    m_bytes.assign(sizeOfImage, 0);
    std::memset(&m_bytes[codeRva], codeFill, codeSize);
    m_sections[0] = {kBase + codeRva, codeSize, kBase + codeRva};
    m_sections[1] = {kBase + rdataRva, rdataSize, kBase + rdataRva};
    m_sections[2] = {kBase + dataRva, dataSize, kBase + dataRva};

    m_bytes[0] = 'M';
    m_bytes[1] = 'Z';
    m_nt = 0x80;
    Put32(m_bytes, 0x3C, m_nt);
    std::memcpy(&m_bytes[m_nt], "PE\0\0", 4);
    Put16(m_bytes, m_nt + 4, 0x14C);
    Put16(m_bytes, m_nt + 6, 3);
    Put32(m_bytes, m_nt + 8, 0x6A0F1234);
    Put16(m_bytes, m_nt + 0x14, 0xE0);
    const uint32_t optional = m_nt + 0x18;
    Put16(m_bytes, optional, 0x10B);
    Put32(m_bytes, optional + 28, kBase);
    Put32(m_bytes, optional + 56, sizeOfImage);
    Put32(m_bytes, optional + 92, 16);
    m_sectionHeaders = optional + 0xE0;
    const char* names[3] = {".text", ".rdata", ".data"};
    const uint32_t flags[3] = {0x60000020, 0x40000040, 0xC0000040};
    for (int i = 0; i < 3; ++i) {
        const uint32_t h = m_sectionHeaders + 40 * i;
        std::memcpy(&m_bytes[h], names[i], std::strlen(names[i]));
        Put32(m_bytes, h + 8, m_sections[i].size);
        Put32(m_bytes, h + 12, m_sections[i].start - kBase);
        Put32(m_bytes, h + 16, RoundUp(m_sections[i].size, 0x200));
        Put32(m_bytes, h + 36, flags[i]);
    }
}

uint32_t ImageBuilder::Append(int section, const Bytes& bytes, uint32_t align) {
    Section& s = m_sections[section];
    const uint32_t at = RoundUp(s.next, align);
    if (at + bytes.size() > s.start + s.size) throw std::runtime_error("section full");
    s.next = at + static_cast<uint32_t>(bytes.size());
    Put(at, bytes);
    return at;
}

uint32_t ImageBuilder::Code(const Bytes& bytes, uint32_t align) { return Append(0, bytes, align); }
uint32_t ImageBuilder::RData(const Bytes& bytes, uint32_t align) { return Append(1, bytes, align); }
uint32_t ImageBuilder::Data(const Bytes& bytes, uint32_t align) { return Append(2, bytes, align); }

uint32_t ImageBuilder::String(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return RData(bytes, 1);
}

uint32_t ImageBuilder::CallFrom(uint32_t tag, uint32_t target) {
    const uint32_t at = Code(Join({{0x68}, Le32(tag), {0xE8, 0, 0, 0, 0}}));
    Put(at + 6, Le32(target - (at + 10)));
    return at + 5;
}

uint32_t ImageBuilder::Class(const std::string& typeName, const std::vector<uint32_t>& slots,
                             uint32_t subObjectOffset) {
    Bytes descriptor = Join({Le32(0), Le32(0)});
    descriptor.insert(descriptor.end(), typeName.begin(), typeName.end());
    descriptor.push_back(0);
    const uint32_t td = Data(descriptor);
    const uint32_t locator = RData(Join({Le32(0), Le32(subObjectOffset), Le32(0), Le32(td), Le32(0)}));
    Bytes table = Le32(locator);
    for (uint32_t slot : slots) {
        const Bytes word = Le32(slot);
        table.insert(table.end(), word.begin(), word.end());
    }
    return RData(table) + 4;
}

void ImageBuilder::Put(uint32_t address, const Bytes& bytes) {
    if (address < kBase || address - kBase + bytes.size() > m_bytes.size()) throw std::runtime_error("out of image");
    std::memcpy(&m_bytes[address - kBase], bytes.data(), bytes.size());
}

void ImageBuilder::SetStamp(uint32_t stamp) { Put32(m_bytes, m_nt + 8, stamp); }

void ImageBuilder::SetFlags(int section, bool code, bool writable) {
    Put32(m_bytes, m_sectionHeaders + 40 * section + 36,
          0x40000040u | (code ? 0x20u : 0u) | (writable ? 0x80000000u : 0u));
}

GameImage ImageBuilder::Image() const {
    GameImage image;
    if (!ReadGameImage(m_bytes.data(), kBase, Size(), image)) throw std::runtime_error("unreadable image");
    return image;
}

}  // namespace ashen::game::test
