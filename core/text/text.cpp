/*
 * Implements the shared text helpers: ASCII case folding and ordering, trimming, hex, UTF-8-aware
 * cutting, grouped digits and comma lists. A word list goes through SplitCommas, then ParseWord,
 * which turns leading marks into a match mode, then MatchesWord, which compares each word with a
 * name already lower-cased. MatchesWords runs that whole path for one name.
 */
#include "core/text/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace ashen::text {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Tries each occurrence of the word in turn. An occurrence counts when no letter stands before it
// and after it comes the end, a non-letter, or "s" or "es" that ends the word. For "wolf" in "dire
// wolfs", the match at 5 ends at 9, where a final "s" follows.
bool WholeWordIn(const std::string& name, const std::string& word) {
    for (size_t p = name.find(word); p != std::string::npos; p = name.find(word, p + 1)) {
        // A letter stands before the match, so the word is inside a longer one; the next
        // occurrence is tried.
        if (p != 0 && IsLetter(name[p - 1])) continue;
        const size_t e = p + word.size();
        if (e == name.size() || !IsLetter(name[e])) return true;
        if (name.size() - e >= 2 && name.compare(e, 2, "es") == 0 &&
            (e + 2 == name.size() || !IsLetter(name[e + 2])))
            return true;
        if (name[e] == 's' && (e + 1 == name.size() || !IsLetter(name[e + 1]))) return true;
    }
    return false;
}

}  // namespace

bool MatchesWord(const std::string& lowerName, const Word& word) {
    // Anywhere, and any mode outside MatchMode, use the plain substring search.
    switch (word.mode) {
    case WholeName: return lowerName == word.lower;
    case WholeWord: return WholeWordIn(lowerName, word.lower);
    default: return lowerName.find(word.lower) != std::string::npos;
    }
}

std::string HexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

bool BytesOfHex(std::string_view digits, std::string& bytes) {
    bytes.clear();
    // Only lower-case digits are read; 'A' to 'F' give -1 and fail the whole text.
    const auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = value(digits[i]);
        const int low = value(digits[i + 1]);
        // A bad pair also empties the bytes already built.
        if (high < 0 || low < 0) {
            bytes.clear();
            return false;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text) c = LowerChar(c);
    return text;
}

bool SameLower(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;  // the usual case, compared at once
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

bool LessLower(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Bytes are compared as unsigned, so bytes above 127 sort after ASCII.
        const auto x = static_cast<unsigned char>(LowerChar(a[i]));
        const auto y = static_cast<unsigned char>(LowerChar(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string TrimLineEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

void CopyCut(char* buffer, size_t size, const std::string& text) {
    // With size 6, "abcdefgh" leaves "abcde" and the terminator.
    const size_t n = std::min(text.size(), size - 1);
    text.copy(buffer, n);
    buffer[n] = '\0';
}

size_t CutAt(std::string_view text, size_t most) {
    if (text.size() <= most) return text.size();
    const auto continues = [&](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    // When the byte at the cut is not a continuation byte, a character starts there and the cut
    // stands.
    if (!continues(most)) return most;
    // Back to the lead byte of the character the cut falls in: at most three
    // continuation bytes follow one.
    for (size_t at = most; at > 0 && most - at < 3;) {
        --at;
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        // A lead byte (11xxxxxx) was found, so the cut goes before it and the partial character is
        // dropped.
        if ((byte & 0xC0) == 0xC0) return at;
        // An ASCII byte comes first, or more than three continuation bytes: those bytes are stray,
        // and the cut stays at `most`.
        if ((byte & 0x80) == 0) break;
    }
    return most;
}

std::string ShortName(std::string_view name, size_t most) {
    if (name.size() <= most) return std::string(name);
    constexpr std::string_view kEllipsis = "...";
    // Room for the ellipsis is taken first, so with most 10 at most 7 name bytes stand before
    // "...". A most of 3 or less leaves only "...".
    std::string shown(name.substr(0, CutAt(name, most > kEllipsis.size() ? most - kEllipsis.size() : 0)));
    shown += kEllipsis;
    return shown;
}

std::string LogName(std::string name) { return ShortName(OneLine(std::move(name))); }

std::string Printed(const char* format, ...) {
    char text[1024];
    va_list values;
    va_start(values, format);
    // vsnprintf cuts the text to 1023 bytes and always ends it with a terminator.
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return text;
}

std::string Join(const std::vector<std::string>& texts, std::string_view separator) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined += separator;
        joined += texts[i];
    }
    return joined;
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string GroupedDigits(int64_t value) {
    char buffer[kGroupedDigitsRoom];
    // The std::string copies the digits from where they begin before the local buffer goes out of
    // scope.
    return GroupedDigits(value, buffer);
}

const char* GroupedDigits(int64_t value, char (&buffer)[kGroupedDigitsRoom]) {
    // The magnitude unsigned, so that the lowest value has one too; its
    // digits written from the right.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Writing starts from the terminator, and digits go leftward with a comma before every fourth
    // one. 1234567 is written as 7, 6, 5, ",", 4, 3, 2, ",", 1, giving "1,234,567"; do-while still
    // writes the digit of 0.
    char* at = buffer + kGroupedDigitsRoom;
    *--at = '\0';
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) *--at = ',';
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude > 0);
    if (value < 0) *--at = '-';
    return at;
}

int64_t ReadDigits(const std::string& text, size_t& at, int64_t most) {
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // Clamps instead of overflowing. With most 255, "300" gives 3, then 30, then 255, and any
        // further digits keep 255 while `at` still moves past them.
        value = digit > most || value > (most - digit) / 10 ? most : value * 10 + digit;
    }
    return value;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // The <= gives empty text, or text ending in a comma, one last pass; the empty piece it finds
    // is dropped.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string piece = Trim(text.substr(start, comma - start));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        start = comma + 1;
    }
    return pieces;
}

bool ListHas(const std::string& list, const std::string& name) {
    const std::string wanted = Lower(Trim(name));
    if (wanted.empty()) return false;
    for (const std::string& piece : SplitCommas(list)) {
        if (Lower(piece) == wanted) return true;
    }
    return false;
}

Word ParseWord(const std::string& entry, int defaultMode) {
    std::string t = Trim(entry);
    // A defaultMode outside MatchMode is kept as it is and matches as Anywhere.
    int32_t mode = defaultMode;
    if (!t.empty()) {
        const char first = t.front();
        if (first == '=') {
            mode = WholeName;
            t.erase(0, 1);
        } else if (first == '"' || first == '\'') {
            mode = WholeWord;
            t.erase(0, 1);
            // Only a matching closing quote is dropped, so "'wolf" and "'wolf'" both give wolf.
            if (!t.empty() && t.back() == first) t.pop_back();
        } else if (first == '*' || t.back() == '*') {
            mode = Anywhere;
            const size_t begin = t.find_first_not_of('*');
            if (begin == std::string::npos) {
                t.clear();
            } else {
                // Strips every leading and trailing star. An entry of stars alone gives an empty
                // word, which ParseWords drops.
                t = t.substr(begin, t.find_last_not_of('*') + 1 - begin);
            }
        }
    }
    Word word;
    // The text is trimmed again because blanks may follow a mark, as in "= wolf".
    word.text = Trim(t);
    word.lower = Lower(word.text);
    word.mode = mode;
    return word;
}

std::vector<Word> ParseWords(const std::string& list, int defaultMode) {
    std::vector<Word> words;
    for (const std::string& piece : SplitCommas(list)) {
        Word word = ParseWord(piece, defaultMode);
        if (!word.lower.empty()) words.push_back(std::move(word));
    }
    return words;
}

bool MatchesWords(const std::string& name, const std::string& list, int defaultMode) {
    const std::vector<Word> words = ParseWords(list, defaultMode);
    // A list with no words matches nothing, not even an empty name.
    if (words.empty()) return false;
    const std::string lowerName = Lower(name);
    for (const Word& word : words) {
        if (MatchesWord(lowerName, word)) return true;
    }
    return false;
}

}  // namespace ashen::text
