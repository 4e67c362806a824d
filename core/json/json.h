// JSON values as the web services answer them, a small reader and the quoting
// of a text as a string literal. There is no writer of whole values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace json {

enum Kind : int32_t {
    Null = 0,
    Bool = 1,
    Number = 2,
    String = 3,
    Array = 4,
    Object = 5,
};

// Deepest nesting the reader takes: the top value has depth 0.
inline constexpr int kMaxDepth = 24;

struct Json {
    // Declared here and defaulted below the struct, where the member types
    // are complete.
    Json();
    Json(const Json&);
    Json(Json&&) noexcept;
    Json& operator=(const Json&);
    Json& operator=(Json&&) noexcept;
    ~Json();

    int32_t kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    // In the order of the text; a key that occurs twice gives two members.
    std::vector<std::pair<std::string, Json>> members;

    // The text of the first member with exactly this key when it is a string;
    // otherwise empty.
    std::string Text(const std::string& key) const;
};

inline Json::Json() = default;
inline Json::Json(const Json&) = default;
inline Json::Json(Json&&) noexcept = default;
inline Json& Json::operator=(const Json&) = default;
inline Json& Json::operator=(Json&&) noexcept = default;
inline Json::~Json() = default;

// Reads one value starting at pos (blanks before it skipped) into value, which
// should be fresh; depth is 0 for the top value. On success pos stands just
// after the value; what follows is not examined. On failure value and pos are
// left where reading stopped.
bool Read(const std::string& text, size_t& pos, Json& value, int depth);
// Reads the string literal whose opening quote is at pos and appends its
// decoded bytes to out; pos ends just after the closing quote.
bool Unescape(const std::string& text, size_t& pos, std::string& out);
// The text as a string literal in double quotes, its UTF-8 cleaned.
std::string Quote(const std::string& text);

}  // namespace json
