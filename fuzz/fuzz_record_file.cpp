// Fuzzes the record-file parser, the typed field reads, the searches and the
// value texts. The first byte picks the start offset; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/data/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ashen::data;
    if (size == 0) return 0;
    static const uint32_t kStarts[] = {4, 8, 16, 0};
    RecordFile file;
    const bool parsed = file.Parse(std::string(reinterpret_cast<const char*>(data + 1), size - 1), kStarts[data[0] & 3]);
    // All or nothing.
    if (parsed != (file.RecordCount() != 0) || parsed == file.Bytes().empty()) __builtin_trap();
    for (size_t r = 0; r < file.RecordCount() && r < 64; ++r) {
        const Row row = file.Row(static_cast<int32_t>(r));
        const auto names = row.FieldNames();
        if (names.empty()) __builtin_trap();
        for (const std::string& name : names) {
            // Every value of a parsed file lies within its record's data.
            const FieldValue value = row.Field(name);
            if (!value.found || !row.Has(name)) __builtin_trap();
            if (row.Text(name).size() >= value.size + 1) __builtin_trap();
            if (row.Bytes(name).size() != value.size) __builtin_trap();
            if (row.Ints(name).size() * 4 > value.size || row.Reals(name).size() * 8 > value.size) __builtin_trap();
            (void)row.Int(name, 0);
            (void)row.Real(name, 0);
            (void)row.Flag(name);
            (void)Describe(row, name);
        }
        (void)Describe(row, "rate");
    }
    (void)Names(file, "a", 16);
    (void)file.IndexByName("a");
    return 0;
}
