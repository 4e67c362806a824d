#include "core/json/json.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace json {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// White space as the C library's number conversions skip it.
bool IsCSpace(char c) { return IsBlank(c) || c == '\v' || c == '\f'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void SkipBlanks(const std::string& text, size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

// For a number that the conversion found out of range: whether it is too
// large (rather than too small) for a double, from where its first non-zero
// digit stands and from its exponent.
bool TooLarge(const char* begin, const char* end, bool hex) {
    int64_t magnitude = 0;  // digits before the point from the first non-zero one, or minus leading zeros after it
    bool nonZero = false;
    bool afterPoint = false;
    const char* p = begin;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (hex ? HexValue(c) < 0 : !IsDigit(c)) break;
        if (!nonZero && c != '0') nonZero = true;
        if (!afterPoint && nonZero) ++magnitude;
        if (afterPoint && !nonZero) --magnitude;
    }
    int64_t exponent = 0;
    if (p < end && (*p | 0x20) == (hex ? 'p' : 'e')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < end && IsDigit(*p); ++p) {
            if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    return (hex ? magnitude * 4 : magnitude) + exponent > 0;
}

// The number at the start of s as the C library's strtod reads it: leading
// white space, a sign, then a decimal or "0x" hexadecimal number, or the words
// for infinity and not-a-number. Answers how many characters it took, 0 for none.
size_t ReadNumber(std::string_view s, double& out) {
    size_t i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return 0;
    const char* end = s.data() + s.size();
    double value = 0;
    std::from_chars_result result{};
    const char* begin = s.data() + i;
    bool hex = false;
    if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] | 0x20) == 'x') {
        const size_t j = i + 2;
        const bool digits = j < s.size() && (HexValue(s[j]) >= 0 ||
                                             (s[j] == '.' && j + 1 < s.size() && HexValue(s[j + 1]) >= 0));
        if (digits) {
            hex = true;
            begin = s.data() + j;
            result = std::from_chars(begin, end, value, std::chars_format::hex);
        }
    }
    if (!hex) {
        // from_chars takes no "+" and a second sign would slip through it.
        const char c = static_cast<char>(s[i] | 0x20);
        if (!IsDigit(s[i]) && s[i] != '.' && c != 'i' && c != 'n') return 0;
        result = std::from_chars(begin, end, value, std::chars_format::general);
    }
    if (result.ptr == begin) return 0;
    if (result.ec == std::errc::result_out_of_range) {
        value = TooLarge(begin, result.ptr, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    out = negative ? -value : value;
    return static_cast<size_t>(result.ptr - s.data());
}

void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at i (1 to 4), or 0 when the byte
// there is above 0x7F and leads no complete sequence.
size_t SequenceAt(const std::string& text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string Json::Text(const std::string& key) const {
    for (const auto& member : members) {
        if (member.first == key) return member.second.kind == String ? member.second.text : std::string();
    }
    return std::string();
}

bool Unescape(const std::string& text, size_t& pos, std::string& out) {
    const size_t size = text.size();
    if (pos >= size || text[pos] != '"') return false;
    ++pos;
    const char* const data = text.data();
    while (pos < size) {
        // Plain bytes up to the next quote or backslash go over at once.
        size_t special = pos;
        while (special < size && data[special] != '"' && data[special] != '\\') ++special;
        if (special == size) {
            pos = size;
            return false;
        }
        out.append(data + pos, special - pos);
        pos = special;
        if (data[pos] == '"') {
            ++pos;
            return true;
        }
        if (pos + 1 >= size) return false;
        const char escape = data[pos + 1];
        pos += 2;
        switch (escape) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b':
        case 'f': break;
        case 'u': {
            if (size - pos < 4) return false;
            unsigned code = 0;
            for (size_t k = 0; k < 4; ++k) {
                const int digit = HexValue(data[pos + k]);
                if (digit < 0) return false;
                code = code * 16 + static_cast<unsigned>(digit);
            }
            pos += 4;
            AppendUtf8(out, code);
            break;
        }
        default: out += escape; break;
        }
    }
    return false;
}

namespace {

// The element counts of the containers of one value, in the order their
// openers stand in the text: a first, quick pass over the value finds them,
// so that each list is made once at its size. Containers nested deeper than
// the reader goes, and the text after the value, are not looked at. The
// counts are a hint only: for text that is no sound value they may be off.
std::vector<uint32_t> CountElements(const std::string& text, size_t pos, int depth) {
    std::vector<uint32_t> counts;
    SkipBlanks(text, pos);
    if (pos >= text.size() || (text[pos] != '[' && text[pos] != '{')) return counts;
    // What the pass stops at: 1 an opener, 2 a closer, 3 a comma, 4 a quote.
    static constexpr auto kStop = [] {
        std::array<uint8_t, 256> stop{};
        stop['['] = stop['{'] = 1;
        stop[']'] = stop['}'] = 2;
        stop[','] = 3;
        stop['"'] = 4;
        return stop;
    }();
    std::vector<size_t> open;  // the index in counts of each container open now
    const char* const data = text.data();
    const size_t size = text.size();
    while (pos < size) {
        const uint8_t stop = kStop[static_cast<unsigned char>(data[pos])];
        ++pos;
        if (stop == 0) continue;
        if (stop == 1) {
            if (depth + static_cast<int>(open.size()) > kMaxDepth) break;
            // A container that holds anything holds one element more than its commas.
            SkipBlanks(text, pos);
            const bool empty = pos < size && (data[pos] == ']' || data[pos] == '}');
            open.push_back(counts.size());
            counts.push_back(empty ? 0 : 1);
        } else if (stop == 2) {
            if (open.empty()) break;
            open.pop_back();
            if (open.empty()) break;
        } else if (stop == 3) {
            if (!open.empty()) ++counts[open.back()];
        } else {
            while (pos < size && data[pos] != '"') pos += data[pos] == '\\' ? 2 : 1;
            ++pos;
        }
    }
    return counts;
}

// One reading of a whole value, each list reserved at the size counted for it.
class Reader {
public:
    Reader(const std::string& text, size_t pos, int depth) : m_text(text), m_counts(CountElements(text, pos, depth)) {}

    bool Value(size_t& pos, Json& value, int depth) {
        SkipBlanks(m_text, pos);
        if (pos >= m_text.size()) return false;
        if (depth > kMaxDepth) return false;
        const char c = m_text[pos];
        if (c == '"') {
            value.kind = String;
            return Unescape(m_text, pos, value.text);
        }
        if (c == '[') {
            value.kind = Array;
            return Items(pos, value.items, depth);
        }
        if (c == '{') {
            value.kind = Object;
            return Members(pos, value.members, depth);
        }
        return Scalar(pos, value);
    }

private:
    // After an element: true with pos past a comma (another follows), false
    // with `closed` set past the closer, false otherwise (a failure).
    bool Next(size_t& pos, char closer, bool& closed) {
        SkipBlanks(m_text, pos);
        closed = false;
        if (pos >= m_text.size()) return false;
        if (m_text[pos] == ',') {
            ++pos;
            return true;
        }
        if (m_text[pos] == closer) {
            ++pos;
            closed = true;
        }
        return false;
    }

    // Opens the container at pos: true when it is empty (and closed).
    // Otherwise `list` has room for the elements counted for it.
    template <class List>
    bool Open(size_t& pos, char closer, List& list) {
        const size_t index = m_opened++;
        ++pos;
        SkipBlanks(m_text, pos);
        if (pos < m_text.size() && m_text[pos] == closer) {
            ++pos;
            return true;
        }
        if (index < m_counts.size()) list.reserve(m_counts[index]);
        return false;
    }

    // Each element is read in place at the end of its list and taken off
    // again when it fails.
    bool Items(size_t& pos, std::vector<Json>& items, int depth) {
        if (Open(pos, ']', items)) return true;
        bool closed = false;
        for (;;) {
            items.emplace_back();
            if (!Value(pos, items.back(), depth + 1)) {
                items.pop_back();
                return false;
            }
            if (!Next(pos, ']', closed)) return closed;
        }
    }

    bool Members(size_t& pos, std::vector<std::pair<std::string, Json>>& members, int depth) {
        if (Open(pos, '}', members)) return true;
        bool closed = false;
        for (;;) {
            SkipBlanks(m_text, pos);
            auto& member = members.emplace_back();
            if (!Unescape(m_text, pos, member.first)) {
                members.pop_back();
                return false;
            }
            SkipBlanks(m_text, pos);
            if (pos >= m_text.size() || m_text[pos] != ':' || !Value(++pos, member.second, depth + 1)) {
                members.pop_back();
                return false;
            }
            if (!Next(pos, '}', closed)) return closed;
        }
    }

    bool Scalar(size_t& pos, Json& value) {
        const size_t left = m_text.size() - pos;
        const char* at = m_text.data() + pos;
        if (left >= 4 && std::memcmp(at, "true", 4) == 0) {
            value.kind = Bool;
            value.boolean = true;
            pos += 4;
            return true;
        }
        if (left >= 5 && std::memcmp(at, "false", 5) == 0) {
            value.kind = Bool;
            value.boolean = false;
            pos += 5;
            return true;
        }
        if (left >= 4 && std::memcmp(at, "null", 4) == 0) {
            pos += 4;
            return true;
        }
        double number = 0;
        const size_t taken = ReadNumber(std::string_view(at, left), number);
        if (taken == 0) return false;
        value.number = number;
        value.kind = Number;
        pos += taken;
        return true;
    }

    const std::string& m_text;
    const std::vector<uint32_t> m_counts;
    size_t m_opened = 0;  // containers opened so far, the index of the next one's count
};

}  // namespace

bool Read(const std::string& text, size_t& pos, Json& value, int depth) {
    Reader reader(text, pos, depth);
    return reader.Value(pos, value, depth);
}

std::string Quote(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceAt(text, i);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        const char c = text[i++];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += ' ';
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace json
