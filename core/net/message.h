// One message of the game's traffic as the handlers see it, the cursor that
// reads its fields, and a writer that builds bytes in the same order.
//
// Messages are little-endian. A reader never fails and never reads past the
// message: a byte missing at the end reads as FF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::net {

// One server message: its opcode and its bytes after the opcode, inside the
// client's receive buffer. Valid only during the handler call; the bytes are
// the client's and are not copied. Data is null (and size 0) when the
// message's extent did not fit the buffer.
struct Message {
    uint8_t opcode = 0;
    const unsigned char* data = nullptr;
    uint32_t size = 0;
};

// A cursor over a message's bytes. The position never passes the size.
struct Reader {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;

    Reader() = default;
    // A null data pointer reads as an empty message, whatever the size.
    Reader(const unsigned char* bytes, uint32_t count);
    explicit Reader(const Message& message);

    uint32_t Remaining() const;
    // 0..255, or -1 when no byte is left.
    int ReadByte();
    // 0..65535; -1 when no byte is left; with one byte left, that byte under FF.
    int ReadU16();
    // A 24-bit object id; missing bytes read as FF (FFFFFF when none is left).
    uint32_t ReadU24();
    // Missing bytes read as FF.
    uint32_t ReadU32();
    uint64_t ReadU64();
    // The bytes up to a zero byte or the end; the zero byte is passed over.
    std::string ReadString();

private:
    // `width` bytes, little-endian, each missing one as FF.
    uint64_t ReadPadded(int width);
};

// The byte as the server's 8-bit field holds it: 255 when missing.
uint8_t ReadField8(Reader& reader);
// A 16-bit or 32-bit field, sign-extended; missing bytes read as FF.
int16_t ReadSigned16(Reader& reader);
int32_t ReadSigned32(Reader& reader);

// A growing byte vector with little-endian appends.
struct Writer {
    std::vector<unsigned char> bytes;

    void PutByte(uint8_t value);
    void PutU16(uint16_t value);
    void PutU24(uint32_t value);
    void PutU32(uint32_t value);
    void PutU64(uint64_t value);
    // The text's bytes and a terminating zero.
    void PutString(const std::string& text);

private:
    void PutLittleEndian(uint64_t value, int width);
};

}  // namespace ashen::net
