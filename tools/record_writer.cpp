/*
 * Encodes typed values as little-endian byte strings and assembles them into records and record
 * files. Value helpers such as Int32Value and TextValue produce each field's bytes, and Record
 * collects name and byte pairs in order. RecordBytes lays out a descriptor table followed by a
 * single data block. RecordFileBytes puts zero header bytes before the records, and
 * WriteRecordFile hands that result to the platform layer.
 */
#include "tools/record_writer.h"

#include <cstring>

#include "core/platform/platform.h"

namespace ashen::tools {

namespace {

// Emits the low byte first, so 0x01020304 becomes 04 03 02 01 whatever the host's byte order.
void AppendU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendReal(std::string& out, double value) {
    uint64_t bits;
    // Copies the double's bit pattern into an integer so it can be shifted; the low 32 bits go out
    // first, giving eight little-endian bytes.
    std::memcpy(&bits, &value, sizeof bits);
    AppendU32(out, static_cast<uint32_t>(bits));
    AppendU32(out, static_cast<uint32_t>(bits >> 32));
}

}  // namespace

std::string Int32Value(int32_t value) {
    std::string out;
    AppendU32(out, static_cast<uint32_t>(value));
    return out;
}

std::string Int16Value(int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

std::string ByteValue(uint8_t value) { return std::string(1, static_cast<char>(value)); }

std::string RealValue(double value) {
    std::string out;
    AppendReal(out, value);
    return out;
}

std::string TextValue(std::string_view text) {
    std::string out;
    // For "ab" this yields 03 00 00 00 'a' 'b' 00.
    AppendU32(out, static_cast<uint32_t>(text.size() + 1));
    out.append(text);
    out += '\0';
    return out;
}

std::string IntsValue(const std::vector<uint32_t>& values) {
    std::string out;
    for (uint32_t value : values) AppendU32(out, value);
    return out;
}

std::string RealsValue(const std::vector<double>& values) {
    std::string out;
    for (double value : values) AppendReal(out, value);
    return out;
}

Record& Record::Raw(std::string name, std::string value) {
    fields.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::string RecordBytes(const Record& record) {
    std::string out;
    AppendU32(out, static_cast<uint32_t>(record.fields.size()));
    // Values are gathered separately so each descriptor can record its value's offset within this
    // block; fields of 4 and 8 bytes get offsets 0 and 4 and a data length of 12.
    std::string data;
    for (const auto& [name, value] : record.fields) {
        // The length byte counts the trailing zero, like TextValue's prefix.
        out += static_cast<char>(name.size() + 1);
        out += name;
        out += '\0';
        AppendU32(out, static_cast<uint32_t>(data.size()));
        AppendU32(out, static_cast<uint32_t>(value.size()));
        data += value;
    }
    AppendU32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

std::string RecordFileBytes(const std::vector<Record>& records, size_t header) {
    std::string out(header, '\0');
    for (const Record& record : records) out += RecordBytes(record);
    return out;
}

bool WriteRecordFile(const std::string& path, const std::vector<Record>& records, size_t header) {
    return platform::WriteWhole(path, RecordFileBytes(records, header), false) == platform::kOk;
}

// Callers must leave at least four bytes from at to the end, since operator[] does no bounds
// check.
void PutU32(std::string& bytes, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

}  // namespace ashen::tools
