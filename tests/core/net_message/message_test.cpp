/*
 * Tests the byte reader and writer for network messages. Reader walks a bounded buffer with
 * little-endian reads. A read that runs past the end fills the missing bytes with 0xFF and leaves
 * the position at the end. Writer appends the same layout, so its output reads back through Reader
 * field for field. Strings are zero-terminated on both sides. A Message with no data gives a
 * reader of size zero, whatever size it claims.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/net/message.h"

namespace {

using ashen::net::Message;
using ashen::net::Reader;
using ashen::net::Writer;

using Bytes = std::vector<unsigned char>;

// Passes the vector's data pointer and its size narrowed to uint32_t; several tests pass a braced
// temporary, which lives until the end of the full expression that reads from it.
Reader Over(const Bytes& bytes) {
    return Reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(Reader, ReadsLittleEndianFieldsInOrder) {
    // Layout, 22 bytes in all: byte 7F; u16 34 12 read as 0x1234; u24 56 34 12 as 0x123456; u32 78
    // 56 34 12; u64 with bytes 08 down to 01; the string "hi" with its zero; then a last 2A.
    Bytes bytes = {0x7F, 0x34, 0x12, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12,
                   0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 'h', 'i', 0, 0x2A};
    Reader reader = Over(bytes);
    EXPECT_EQ(reader.ReadByte(), 0x7F);
    EXPECT_EQ(reader.ReadU16(), 0x1234);
    EXPECT_EQ(reader.ReadU24(), 0x123456u);
    EXPECT_EQ(reader.ReadU32(), 0x12345678u);
    EXPECT_EQ(reader.ReadU64(), 0x0102030405060708ull);
    EXPECT_EQ(reader.ReadString(), "hi");
    EXPECT_EQ(reader.ReadByte(), 0x2A);
    // After the last field the position equals the byte count, and one more byte read gives -1, so
    // ReadByte's result holds -1 as well as 0 to 255.
    EXPECT_EQ(reader.position, bytes.size());
    EXPECT_EQ(reader.ReadByte(), -1);
}

// Each missing high byte is filled with 0xFF: one byte 12 read as u16 gives 0xFF12, while no bytes
// at all give -1 for ReadU16 and all ones for the wider reads.
TEST(Reader, HighBytesReadAsFF) {
    EXPECT_EQ(Over({0xFF}).ReadByte(), 255);
    EXPECT_EQ(Over({0x12}).ReadU16(), 0xFF12);
    EXPECT_EQ(Over({}).ReadU16(), -1);
    EXPECT_EQ(Over({0x34, 0x12}).ReadU24(), 0xFF1234u);
    EXPECT_EQ(Over({}).ReadU24(), 0xFFFFFFu);
    EXPECT_EQ(Over({0x01}).ReadU32(), 0xFFFFFF01u);
    EXPECT_EQ(Over({}).ReadU32(), 0xFFFFFFFFu);
    // The bytes 01 02 03 fill the low end as 0x030201, and the five missing bytes become FF,
    // giving 0xFFFFFFFFFF030201.
    EXPECT_EQ(Over({0x01, 0x02, 0x03}).ReadU64(), 0xFFFFFFFFFF030201ull);
    EXPECT_EQ(Over({}).ReadU64(), ~0ull);
}

// A u64 read over three bytes consumes them and stops at 3 instead of advancing by 8, so later
// reads find nothing left and do not move the position either.
TEST(Reader, PositionStopsAtTheEnd) {
    Bytes bytes = {0x01, 0x02, 0x03};
    Reader reader = Over(bytes);
    reader.ReadU64();
    EXPECT_EQ(reader.position, 3u);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(reader.ReadU32(), 0xFFFFFFFFu);
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_EQ(reader.position, 3u);
}

// A string that meets the end before a zero takes every byte up to the end; no terminator is
// consumed, and the next string read is empty.
TEST(Reader, StringWithoutZeroEndsAtTheEnd) {
    Bytes bytes = {0x41, 0x42};
    Reader reader = Over(bytes);
    EXPECT_EQ(reader.ReadString(), "AB");
    EXPECT_EQ(reader.position, 2u);
    EXPECT_EQ(reader.ReadString(), "");
}

// The zero of an empty string is consumed, so the next read starts at 0x43; after "C" and its
// zero, all three bytes are used.
TEST(Reader, EmptyStringPassesItsZero) {
    Bytes bytes = {0x00, 0x43, 0x00};
    Reader reader = Over(bytes);
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_EQ(reader.ReadString(), "C");
    EXPECT_EQ(reader.position, 3u);
}

TEST(Reader, MessageWithoutDataReadsAsEmpty) {
    Message message;
    message.opcode = 9;
    message.size = 40;  // a size without data is never trusted
    Reader reader(message);
    // The reader's size comes out as 0, not the message's 40, so every read behaves as on an empty
    // buffer.
    EXPECT_EQ(reader.size, 0u);
    EXPECT_EQ(reader.ReadByte(), -1);
    EXPECT_EQ(reader.ReadString(), "");
}

TEST(Reader, ReadsOnlyTheMessagesOwnBytes) {
    // The message is the middle of a larger buffer; nothing beyond it is read.
    Bytes buffer = {0xAA, 0x10, 0x20, 0xBB};
    // Data starts one byte into the buffer with size 2, so ReadU32 gets 10 20 and fills the two
    // high bytes with FF, giving 0xFFFF2010.
    Message message{5, buffer.data() + 1, 2};
    Reader reader(message);
    EXPECT_EQ(reader.ReadU32(), 0xFFFF2010u);
}

TEST(Writer, AppendsLittleEndianAndReadsBack) {
    Writer writer;
    writer.PutByte(0x9A);
    writer.PutU16(0xBEEF);
    writer.PutU24(0xABCDEF);
    writer.PutU32(0xDEADBEEF);
    writer.PutU64(0x1122334455667788ull);
    writer.PutString("name");
    writer.PutString("");
    // The count is 1 + 2 + 3 + 4 + 8 for the numbers, 5 for "name" with its zero, and 1 for the
    // empty string, which is only its zero.
    EXPECT_EQ(writer.bytes.size(), 1u + 2 + 3 + 4 + 8 + 5 + 1);
    // 0xBEEF follows the first byte low byte first: EF, then BE.
    EXPECT_EQ(writer.bytes[1], 0xEF);
    EXPECT_EQ(writer.bytes[2], 0xBE);

    Reader reader = Over(writer.bytes);
    EXPECT_EQ(reader.ReadByte(), 0x9A);
    EXPECT_EQ(reader.ReadU16(), 0xBEEF);
    EXPECT_EQ(reader.ReadU24(), 0xABCDEFu);
    EXPECT_EQ(reader.ReadU32(), 0xDEADBEEFu);
    EXPECT_EQ(reader.ReadU64(), 0x1122334455667788ull);
    EXPECT_EQ(reader.ReadString(), "name");
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(Writer, U24KeepsOnlyThreeBytes) {
    Writer writer;
    // PutU24 drops the top byte of its argument, so 0xFF123456 is written as 56 34 12.
    writer.PutU24(0xFF123456);
    EXPECT_EQ(writer.bytes, (Bytes{0x56, 0x34, 0x12}));
}

}  // namespace
