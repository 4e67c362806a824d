// Fuzzes the row text: Split gives back every non-empty vector of cells that
// Join wrote, and the field steps read any cells within their bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"

namespace record = ashen::record;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::string> cells;
    const size_t count = input.ConsumeIntegralInRange<size_t>(1, 16);
    for (size_t i = 0; i < count; ++i) cells.push_back(input.ConsumeRandomLengthString(64));

    const std::string text = record::Join(cells);
    if (record::Split(text) != cells) __builtin_trap();
    if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos) __builtin_trap();

    // Any text splits into cells that join to a text splitting the same way.
    const std::string raw = input.ConsumeRandomLengthString(256);
    const std::vector<std::string> split = record::Split(raw);
    if (split.empty() || record::Split(record::Join(split)) != split) __builtin_trap();
    if (record::SplitPlain(raw).empty()) __builtin_trap();
    int number = -1;
    if (record::NumberAfter(raw, "row", number) && number < 0) __builtin_trap();

    // The steps keep what they read within their bounds.
    record::Fields f(record::kRead, split);
    int64_t a = 0, t = 0, m = 0, n = 0;
    int32_t c = 0, i = 0, s = 0;
    std::string x;
    f.Int64InRange("a", a, -10, 10, 99, false);
    f.Time("t", t);
    f.Amount("m", m);
    f.NonNegative64("n", n);
    f.Count32("c", c, 1000);
    f.IndexUpTo("i", i, 50);
    f.Signed("s", s, 7);
    f.Text("x", x);
    if (a < -10 || a > 10 || t < 0 || t > record::kLatestTime || m < 0 || m > record::kMostAmount || n < 0 ||
        c < 0 || c > 1000 || i < -1 || i > 50 || s < -1000000 || s > 1000000)
        __builtin_trap();
    if (f.m_used + f.m_bad < 8 || f.m_used > static_cast<int32_t>(split.size())) __builtin_trap();
    return 0;
}
