// Fuzzes the JSON reader: any text is read or refused without a crash, the
// position stays within the text and no value nests deeper than the bound.
// Quoted texts read back as themselves once their UTF-8 is clean.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/json/json.h"

namespace {

int Depth(const json::Json& value) {
    int deepest = 0;
    for (const json::Json& item : value.items) {
        const int d = Depth(item) + 1;
        if (d > deepest) deepest = d;
    }
    for (const auto& member : value.members) {
        const int d = Depth(member.second) + 1;
        if (d > deepest) deepest = d;
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    json::Json value;
    const bool ok = json::Read(text, pos, value, 0);
    if (pos > text.size()) __builtin_trap();
    if (Depth(value) > json::kMaxDepth) __builtin_trap();
    if (ok && pos == 0) __builtin_trap();

    const std::string quoted = json::Quote(text);
    std::string back;
    size_t at = 0;
    if (!json::Unescape(quoted, at, back) || at != quoted.size()) __builtin_trap();
    if (json::Quote(back) != quoted) __builtin_trap();
    return 0;
}
