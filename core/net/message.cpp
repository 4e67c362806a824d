/*
 * Reads and writes little-endian fields over a byte span. The Reader's padded reads fill each
 * missing byte with FF instead of failing. The Writer appends in the same layout, so the values a
 * Writer puts read back through the matching Reader calls.
 */
#include "core/net/message.h"

namespace ashen::net {

Reader::Reader(const unsigned char* bytes, uint32_t count)
    : data(bytes), size(bytes ? count : 0), position(0) {}

Reader::Reader(const Message& message) : Reader(message.data, message.size) {}

uint32_t Reader::Remaining() const {
    // Answers 0 rather than wrapping the unsigned subtraction whenever position is not below size.
    return position < size ? size - position : 0;
}

uint64_t Reader::ReadPadded(int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        uint64_t byte = 0xFF;
        // Byte i lands at bits 8*i; with only 0x34 and 0x12 left, a 4-byte read gives 0xFFFF1234.
        if (Remaining() > 0) byte = data[position++];
        value |= byte << (8 * i);
    }
    return value;
}

int Reader::ReadByte() {
    if (Remaining() == 0) return -1;
    return data[position++];
}

int Reader::ReadU16() {
    // Only an empty reader gives -1; with one byte 0x07 left, the read gives 0xFF07.
    if (Remaining() == 0) return -1;
    return static_cast<int>(ReadPadded(2));
}

uint32_t Reader::ReadU24() {
    return static_cast<uint32_t>(ReadPadded(3));
}

uint32_t Reader::ReadU32() {
    return static_cast<uint32_t>(ReadPadded(4));
}

uint64_t Reader::ReadU64() {
    return ReadPadded(8);
}

std::string Reader::ReadString() {
    std::string text;
    while (Remaining() > 0) {
        unsigned char byte = data[position++];
        // The terminator is consumed but not kept; without one, the text runs to the end of the
        // message.
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

uint8_t ReadField8(Reader& reader) { return static_cast<uint8_t>(reader.ReadByte()); }

int16_t ReadSigned16(Reader& reader) { return static_cast<int16_t>(static_cast<uint16_t>(reader.ReadU16())); }

int32_t ReadSigned32(Reader& reader) { return static_cast<int32_t>(reader.ReadU32()); }

void Writer::PutLittleEndian(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void Writer::PutByte(uint8_t value) { bytes.push_back(value); }
void Writer::PutU16(uint16_t value) { PutLittleEndian(value, 2); }
void Writer::PutU24(uint32_t value) { PutLittleEndian(value, 3); }
void Writer::PutU32(uint32_t value) { PutLittleEndian(value, 4); }
void Writer::PutU64(uint64_t value) { PutLittleEndian(value, 8); }

void Writer::PutString(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

}  // namespace ashen::net
