// Writes named-field record files as the game client lays them out, for the
// tests, the benchmarks and the simulated session's "Data" folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ashen::tools {

// Value encodings.
std::string Int32Value(int32_t value);
std::string Int16Value(int16_t value);
std::string ByteValue(uint8_t value);
std::string RealValue(double value);
// u32 n, then the text and a zero (n counts the zero).
std::string TextValue(std::string_view text);
std::string IntsValue(const std::vector<uint32_t>& values);
std::string RealsValue(const std::vector<double>& values);

// One record: its fields in order, each a name and the value's bytes.
struct Record {
    std::vector<std::pair<std::string, std::string>> fields;

    Record& Raw(std::string name, std::string value);
    Record& Int(std::string name, int32_t value) { return Raw(std::move(name), Int32Value(value)); }
    Record& Real(std::string name, double value) { return Raw(std::move(name), RealValue(value)); }
    Record& Text(std::string name, std::string_view text) { return Raw(std::move(name), TextValue(text)); }
    Record& Ints(std::string name, const std::vector<uint32_t>& values) {
        return Raw(std::move(name), IntsValue(values));
    }
    Record& Reals(std::string name, const std::vector<double>& values) {
        return Raw(std::move(name), RealsValue(values));
    }
};

// One record's bytes: the field count, the descriptors, the data length and
// the values back to back in field order.
std::string RecordBytes(const Record& record);
// A whole file: `header` zero bytes, then the records.
std::string RecordFileBytes(const std::vector<Record>& records, size_t header);
// Writes the file; false when it could not be written.
bool WriteRecordFile(const std::string& path, const std::vector<Record>& records, size_t header);

// Overwrites four bytes of `bytes` at `at` with a little-endian value.
void PutU32(std::string& bytes, size_t at, uint32_t value);

}  // namespace ashen::tools
