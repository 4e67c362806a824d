// Named-field record files: the game client's data files whose records hold
// fields found by name. A file is a header the reader skips, then records back
// to back, the last ending exactly at the end of the file. A record is
//
//   int32  N, the number of fields (1..1000)
//   N descriptors: u8 L (name length + 1, at least 2), L-1 name bytes, a zero,
//                  u32 value offset within the data, u32 value size
//   u32    D, the length of the record's data, then the D data bytes
//
// all little-endian. A file is taken all or nothing: any broken rule leaves
// the file empty. Values are read in place from the file's one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ashen::data {

class RecordFile;

// Where a field's value lies in the file's bytes.
struct FieldValue {
    bool found = false;
    const unsigned char* data = nullptr;
    uint32_t size = 0;  // handed back also when the value lies outside the data
};

// One record of a record file, or none (null file, index -1). Valid as long
// as the file is not read again. Every read of a missing field, of a field of
// an unexpected size, or on the empty handle gives its default.
class Row {
public:
    Row() = default;
    Row(const RecordFile* file, int32_t index) : m_file(file), m_index(index) {}

    bool Present() const { return m_file != nullptr; }
    int32_t Index() const { return m_index; }
    const RecordFile* File() const { return m_file; }

    // Sizes 4, 2 and 1: signed 32-bit, signed 16-bit, unsigned byte.
    int32_t Int(std::string_view name, int32_t fallback) const;
    // Size 8 and finite.
    double Real(std::string_view name, double fallback) const;
    // A text-shaped value: the bytes after its length, up to the first zero.
    std::string Text(std::string_view name) const;
    // 32-bit values; a text-shaped value gives none.
    std::vector<uint32_t> Ints(std::string_view name) const;
    // Doubles taken bit for bit; a text-shaped value gives none.
    std::vector<double> Reals(std::string_view name) const;
    // A copy of the value's bytes.
    std::string Bytes(std::string_view name) const;
    // The record's field names in file order.
    std::vector<std::string> FieldNames() const;
    bool Has(std::string_view name) const;
    // A found integer field (size 4, 2 or 1) that is not zero.
    bool Flag(std::string_view name) const;

    FieldValue Field(std::string_view name) const;

private:
    const RecordFile* m_file = nullptr;
    int32_t m_index = -1;
};

class RecordFile {
public:
    // One record: where its first descriptor and its data start (offsets in
    // the file's bytes), its field count and its data length.
    struct Entry {
        uint32_t fields = 0;
        uint32_t count = 0;
        uint32_t data = 0;
        uint32_t length = 0;
    };

    RecordFile() = default;
    RecordFile(RecordFile&&) noexcept = default;
    RecordFile& operator=(RecordFile&&) noexcept = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Reads the whole file and parses it from `start` (the bytes before the
    // first record). False, and empty, on any failure.
    bool Read(const std::string& path, uint32_t start);
    // Takes the bytes and builds the directory; false, and empty, unless the
    // bytes from `start` are whole records ending exactly at the end.
    bool Parse(std::string bytes, uint32_t start);
    // Empties the file and releases its memory.
    void Clear();

    data::Row Row(int32_t index) const;
    FieldValue Field(int32_t record, std::string_view name) const;
    // The first record whose "name" text, or else the first whose "desc"
    // text, equals the text ignoring case; -1 when none.
    int32_t IndexByName(const std::string& text) const;

    size_t RecordCount() const { return m_directory.size(); }
    const std::vector<Entry>& Directory() const { return m_directory; }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::vector<Entry> m_directory;
};

// Records whose "name" or "desc" contains the text ignoring case (every
// record with a name or desc that is not blank when the text is empty), in
// file order, at most `most` of them.
std::vector<int32_t> Names(const RecordFile& file, const std::string& text, size_t most);

// The text shown for a field's value.
std::string Describe(const Row& row, std::string_view name);

}  // namespace ashen::data
