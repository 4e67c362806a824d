// Fuzzes the JSON reader: any text is read or refused without a crash, the
// position stays within the text and no value nests deeper than the bound;
// containers read as a plain reading of them, element by element, does.
// Quoted texts read back as themselves once their UTF-8 is clean.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/json/json.h"

namespace {

void SkipBlanks(const std::string& text, size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) ++pos;
}

// The containers read one element after the other into growing lists; the
// other values are left to json::Read.
bool Plain(const std::string& text, size_t& pos, json::Json& value, int depth) {
    SkipBlanks(text, pos);
    if (pos >= text.size() || depth > json::kMaxDepth) return false;
    const char c = text[pos];
    if (c != '[' && c != '{') return json::Read(text, pos, value, depth);
    const bool object = c == '{';
    const char closer = object ? '}' : ']';
    value.kind = object ? json::Object : json::Array;
    ++pos;
    SkipBlanks(text, pos);
    if (pos < text.size() && text[pos] == closer) {
        ++pos;
        return true;
    }
    for (;;) {
        json::Json element;
        if (object) {
            std::string key;
            SkipBlanks(text, pos);
            if (!json::Unescape(text, pos, key)) return false;
            SkipBlanks(text, pos);
            if (pos >= text.size() || text[pos] != ':') return false;
            ++pos;
            if (!Plain(text, pos, element, depth + 1)) return false;
            value.members.emplace_back(std::move(key), std::move(element));
        } else {
            if (!Plain(text, pos, element, depth + 1)) return false;
            value.items.push_back(std::move(element));
        }
        SkipBlanks(text, pos);
        if (pos >= text.size()) return false;
        if (text[pos] == ',') {
            ++pos;
            continue;
        }
        if (text[pos] != closer) return false;
        ++pos;
        return true;
    }
}

bool Same(const json::Json& a, const json::Json& b) {
    if (a.kind != b.kind || a.boolean != b.boolean || std::memcmp(&a.number, &b.number, sizeof a.number) != 0 ||
        a.text != b.text || a.items.size() != b.items.size() || a.members.size() != b.members.size())
        return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (!Same(a.items[i], b.items[i])) return false;
    for (size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].first != b.members[i].first || !Same(a.members[i].second, b.members[i].second)) return false;
    return true;
}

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
    size_t plainPos = 0;
    json::Json plain;
    if (Plain(text, plainPos, plain, 0) != ok || plainPos != pos || !Same(plain, value)) __builtin_trap();

    const std::string quoted = json::Quote(text);
    std::string back;
    size_t at = 0;
    if (!json::Unescape(quoted, at, back) || at != quoted.size()) __builtin_trap();
    if (json::Quote(back) != quoted) __builtin_trap();
    return 0;
}
