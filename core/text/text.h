// Small text operations shared by the modules: lower-case copies, trimming,
// comma lists and the matching of names against a user's word list.
//
// Texts are byte strings; only the ASCII letters A-Z and a-z count as letters
// and change case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// printf-style format checking for a function's format argument `f` whose
// values start at `a`. MinGW's plain "printf" means the Microsoft runtime's
// formats; the library formats as C99 does.
#if defined(__MINGW32__) && !defined(__clang__)
#define ASHEN_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define ASHEN_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

namespace ashen::text {

// How a line of a text file ends on this system: the log and the sessions
// log are text files.
#if defined(_WIN32)
inline constexpr const char* kLineEnd = "\r\n";
#else
inline constexpr const char* kLineEnd = "\n";
#endif

// How a word of a word list matches a name.
enum MatchMode : int32_t {
    Anywhere = 0,   // the word occurs anywhere in the name
    WholeWord = 1,  // as a whole word, or a whole word followed by "s" or "es"
    WholeName = 2,  // the name is the word
};

// One parsed entry of a word list.
struct Word {
    std::string text;   // the entry without its marks, trimmed, in its own case
    std::string lower;  // text lower-cased: what matching compares
    int32_t mode = Anywhere;
};

// The byte lower-cased when it is an ASCII capital; any other byte as it is.
inline char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
std::string Lower(std::string text);
// True when the two texts are equal once both are lower-cased.
bool SameLower(std::string_view a, std::string_view b);
// The order of the bytes once both texts are lower-cased, a shorter text
// first when it begins the other (_stricmp's order).
bool LessLower(std::string_view a, std::string_view b);
// Without leading and trailing blanks and tabs (line breaks stay).
std::string Trim(const std::string& text);
// Without the blanks, carriage returns and line feeds at its end.
std::string TrimLineEnd(std::string text);
// Every carriage return and line feed made a blank: text from the game or
// from other players as it may stand in a log line.
std::string OneLine(std::string text);
// The bytes as two lower-case hexadecimal digits each.
std::string HexOf(std::string_view bytes);
// The bytes that lower-case hexadecimal digits stand for; false, with
// `bytes` empty, for an odd count or any other character.
bool BytesOfHex(std::string_view digits, std::string& bytes);
// Puts the text into a zero-terminated buffer of `size` bytes (above 0), cut
// to size - 1 bytes: what an edit field shows.
void CopyCut(char* buffer, size_t size, const std::string& text);
// The decimal digits of a number with "," before each group of three
// counted from the right, and "-" before a negative one: -1,234,567.
std::string GroupedDigits(int64_t value);
// The same written into the end of a buffer, for text drawn each frame;
// answers where it begins.
inline constexpr size_t kGroupedDigitsRoom = 28;  // "-9,223,372,036,854,775,808" and its end
const char* GroupedDigits(int64_t value, char (&buffer)[kGroupedDigitsRoom]);
// The size of the longest start of the text of at most `most` bytes that does
// not end inside a UTF-8 character (a stray continuation byte counts as one).
size_t CutAt(std::string_view text, size_t most);
// The most bytes of an outside name drawn before figures.
inline constexpr size_t kShortNameBytes = 100;
// The name as it stands when it has at most `most` bytes (at least 4); else
// cut on a character boundary with "..." after it, `most` bytes in all: a
// name from outside put before figures in one line, so that they show.
std::string ShortName(std::string_view name, size_t most = kShortNameBytes);
// The same of a name on one line (OneLine): as a log line shows it before
// figures.
std::string LogName(std::string name);
// The text printf makes of the format and its values, at most 1023 bytes.
std::string Printed(const char* format, ...) ASHEN_PRINTF_FORMAT(1, 2);
// The texts in order with `separator` between each two.
std::string Join(const std::vector<std::string>& texts, std::string_view separator);
// The run of decimal digits that starts at `at` as a number, kept at `most`
// at the most (0 when no digit stands there); `at` is left after the run.
int64_t ReadDigits(const std::string& text, size_t& at, int64_t most);
// The trimmed pieces between commas, empty ones left out.
std::vector<std::string> SplitCommas(const std::string& text);
// True when a piece of the comma list equals the name, both trimmed and
// lower-cased. A name that trims to nothing is never found.
bool ListHas(const std::string& list, const std::string& name);

// One entry of a word list: "=" leads a whole-name word, a double quote or an
// apostrophe a whole word, a leading or trailing "*" a word found anywhere;
// otherwise the default mode holds.
Word ParseWord(const std::string& entry, int defaultMode);
// Every entry of a comma list, in order, without the empty ones.
std::vector<Word> ParseWords(const std::string& list, int defaultMode);
// True when the word matches a name already lower-cased. Empty words are
// the caller's to leave out, as ParseWords does.
bool MatchesWord(const std::string& lowerName, const Word& word);
// True when at least one word of the list matches the name.
bool MatchesWords(const std::string& name, const std::string& list, int defaultMode);

}  // namespace ashen::text
