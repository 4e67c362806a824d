// Row text and the field visitor that row types describe their cells with.
//
// A row type has one field function `void F(Fields&, Row&)`; the visitor's
// mode decides whether the steps read the row from cells, write it to cells
// (fully or in its shared form) or list the column names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ashen::record {

// Modes of a visitor.
inline constexpr int32_t kRead = 0;
inline constexpr int32_t kWrite = 1;
inline constexpr int32_t kWriteShared = 2;  // empty-when-shared steps write an empty cell
inline constexpr int32_t kListNames = 3;

// Highest time a `Time` step keeps: 2100-01-01 00:00 UTC.
inline constexpr int64_t kLatestTime = 4102444800;
// Highest money amount an `Amount` step keeps.
inline constexpr int64_t kMostAmount = 1000000000000;

class Fields {
public:
    explicit Fields(int32_t mode) : m_mode(mode) {}
    Fields(int32_t mode, std::vector<std::string> cells) : m_mode(mode), m_cells(std::move(cells)) {}

    // Number steps. A read takes the cell's leading base-10 number, counts a
    // missing cell or one without digits in m_bad (the fallback is used), and
    // clamps to lowest..highest.
    void Int64InRange(const char* name, int64_t& value, int64_t lowest, int64_t highest, int64_t fallback,
                      bool emptyWhenShared);
    void Count(const char* name, int64_t& value, int64_t highest, bool emptyWhenShared);
    // Int64InRange over a 32-bit field, always written in the shared form.
    void Int32InRange(const char* name, int32_t& value, int64_t lowest, int64_t highest, int64_t fallback);
    // A flag as 0 or 1; a read sets it for any value above 0.
    void Flag(const char* name, bool& value);
    void Count32(const char* name, int32_t& value, int32_t highest);
    // Unix seconds, 0..kLatestTime; left out of the shared form unless told otherwise.
    void Time(const char* name, int64_t& value, bool emptyWhenShared = true);
    void IndexUpTo(const char* name, int32_t& value, int32_t highest);
    void Signed(const char* name, int32_t& value, int32_t fallback);
    void Amount(const char* name, int64_t& value);
    void NonNegative64(const char* name, int64_t& value);

    void Text(const char* name, std::string& value);
    // A named cell kept apart from the row line; never takes a cell.
    void Extra(const char* name, std::string& text);
    // The row's own number; lists nothing.
    void OwnId(int& id);
    // Makes a writing visitor ready for the next row: what the steps
    // wrote goes, while the cells' storage serves the next row's cells (a
    // walk over many rows writes them without allocating each anew).
    void Reuse();

    int32_t m_mode = kRead;
    std::vector<std::string> m_cells;
    std::vector<std::string> m_names;
    std::vector<std::pair<std::string, std::string>> m_extras;
    std::string (*m_extraLookup)(void* user, const char* name) = nullptr;
    void* m_extraUser = nullptr;
    int32_t m_next = 0;
    int32_t m_used = 0;
    int32_t m_bad = 0;
    int32_t m_id = 0;
    bool m_hasId = false;

private:
    // The next cell of a read, or null (counted bad) when none is left.
    const std::string* Take();
    // A new last cell of a write, empty or holding what a cell of the last
    // row held (see Reuse).
    std::string& NewCell();
    std::vector<std::string> m_spare;
};

// The cells joined by "|", each escaped so that Split gives them back: "\"
// before "\" and "|", "\n", "\r" and "\0" for LF, CR and NUL, "\s" and "\t"
// for a space or tab at either end of a cell. The text holds no NUL, LF or CR.
std::string Join(const std::vector<std::string>& cells);
// Join into `out`, whose storage is used again.
void JoinInto(std::string& out, const std::vector<std::string>& cells);
// The cells of a row text with the escapes undone ("\" followed by another
// character stands for both); at least one cell.
std::vector<std::string> Split(std::string_view text);
// Split into `cells`, whose strings' storage is used again.
void SplitInto(std::vector<std::string>& cells, std::string_view text);
// The text cut at every separator, no escapes; at least one cell.
std::vector<std::string> SplitPlain(std::string_view text, char separator = '|');
// True when key is prefix followed by 1 to 9 decimal digits; number gets them.
bool NumberAfter(std::string_view key, std::string_view prefix, int& number);

// The leading base-10 number of a text as strtoll reads it: leading white
// space, an optional sign, digits; out-of-range values saturate. False when no
// digit was taken.
bool LeadingInt64(std::string_view text, int64_t& value);
// The decimal text of a value ("-" before a negative one).
std::string Decimal(int64_t value);
// Figures made from outside numbers (the game's, other players', a site's)
// go through these: they hold at the limits instead of overflowing.
// a + b, held at the 64-bit limits.
int64_t SaturatingAdd(int64_t a, int64_t b);
// a - b, held at the 64-bit limits: the difference of two times, either of
// them from the clock or from a file.
int64_t SaturatingSub(int64_t a, int64_t b);
// The whole part of a double (cut toward zero), held at the 64-bit limits;
// NaN gives 0.
int64_t SaturatingWhole(double value);
// The value held at the 32-bit limits.
int32_t Saturating32(int64_t value);
// The value raised to lowest, then lowered to highest: a figure kept as the
// step that reads it back would read it.
int64_t HeldTo(int64_t value, int64_t lowest, int64_t highest);
// An amount as an `Amount` step reads it back: 0..kMostAmount.
inline int64_t HeldAmount(int64_t value) { return HeldTo(value, 0, kMostAmount); }

}  // namespace ashen::record
