/*
 * Turns rows to and from text. A Fields visitor walks a row type's steps, and each step either
 * lists its column name, writes its value as a decimal or text cell, or reads a cell back with a
 * fallback and clamping. Read steps take cells in order through Take, which counts each missing
 * cell in m_bad. Write steps append cells through NewCell, which hands back storage that Reuse set
 * aside. Join and Split turn the cell vector into one escaped line and back, and the saturating
 * helpers keep outside figures within 64 or 32 bits.
 */
#include "core/record/fields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ashen::record {

namespace {

// Matches exactly the characters isspace accepts in the C locale, so LeadingInt64 skips the same
// leading white space strtoll does.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool LeadingInt64(std::string_view text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // With no digit after the spaces and optional sign, nothing is read: "", "  -" and "+x" all
    // answer false and leave value untouched.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    // Accumulate as a negative number so that the lowest value fits.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t n = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Once saturated, the remaining digits are still walked so the whole digit run is
        // consumed, but n stops changing.
        if (saturated) continue;
        // Integer division truncates toward zero, so this is exactly the test n * 10 - digit <
        // kMin. For "9223372036854775808" the last step has n = -922337203685477580, which equals
        // (kMin + 8) / 10, so n becomes kMin without saturating.
        if (n < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        n = n * 10 - digit;
    }
    if (saturated) {
        value = negative ? kMin : std::numeric_limits<int64_t>::max();
    } else if (negative) {
        value = n;
    } else {
        // kMin has no positive counterpart, so "9223372036854775808" (n == kMin) gives the highest
        // value instead of negating.
        value = n == kMin ? std::numeric_limits<int64_t>::max() : -n;
    }
    return true;
}

std::string Decimal(int64_t value) {
    // 24 bytes hold the longest result, "-9223372036854775808", which has 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
    // Each test compares before adding, so no overflow occurs: a = kMost - 1 with b = 5 passes a >
    // kMost - 5 and answers kMost.
    if (b > 0 && a > kMost - b) return kMost;
    if (b < 0 && a < kLeast - b) return kLeast;
    return a + b;
}
int64_t SaturatingSub(int64_t a, int64_t b) {
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
    // Subtracting a negative b can overflow upward: a = 0 and b = kLeast give kMost + b = -1, and
    // 0 > -1, so the answer is kMost.
    if (b < 0 && a > kMost + b) return kMost;
    if (b > 0 && a < kLeast + b) return kLeast;
    return a - b;
}

void Fields::Reuse() {
    // The last row's cells, first cell last: the next row's first cell takes its storage.
    for (auto cell = m_cells.rbegin(); cell != m_cells.rend(); ++cell) m_spare.push_back(std::move(*cell));
    // m_cells now holds only moved-from strings, while their storage lives on in m_spare. m_mode,
    // the extra lookup and any older entries in m_spare are kept.
    m_cells.clear();
    m_names.clear();
    m_extras.clear();
    // The read position, the counters and the id go back to their starting values, so the next
    // row's steps start again from cell 0.
    m_next = 0;
    m_used = 0;
    m_bad = 0;
    m_id = 0;
    m_hasId = false;
}

std::string& Fields::NewCell() {
    // With nothing spare, a new empty string is appended. Otherwise the last spare string is moved
    // in still holding its old text, which the write steps overwrite or clear.
    if (m_spare.empty()) return m_cells.emplace_back();
    m_cells.push_back(std::move(m_spare.back()));
    m_spare.pop_back();
    return m_cells.back();
}

int64_t SaturatingWhole(double value) {
    // 2^63 is the first double above the 64-bit range; -2^63 is in it.
    constexpr double kAbove = 9223372036854775808.0;
    // NaN fails every comparison, so it has to be caught before the range tests; infinities fall
    // into those tests.
    if (std::isnan(value)) return 0;
    if (value >= kAbove) return std::numeric_limits<int64_t>::max();
    if (value <= -kAbove) return std::numeric_limits<int64_t>::min();
    // Values strictly between -2^63 and 2^63 convert by cutting toward zero: 3.9 gives 3 and -3.9
    // gives -3.
    return static_cast<int64_t>(value);
}

int32_t Saturating32(int64_t value) {
    using Limits = std::numeric_limits<int32_t>;
    // HeldTo keeps the value within the int32 range, so the cast loses nothing: 5000000000 gives
    // 2147483647.
    return static_cast<int32_t>(HeldTo(value, Limits::min(), Limits::max()));
}

// A highest below the lowest gives the highest for every value.
int64_t HeldTo(int64_t value, int64_t lowest, int64_t highest) {
    if (value < lowest) value = lowest;
    if (value > highest) value = highest;
    return value;
}

const std::string* Fields::Take() {
    // Each failed take counts once in m_bad; the read step that asked gets null and uses its
    // fallback.
    if (m_next < 0 || static_cast<size_t>(m_next) >= m_cells.size()) {
        ++m_bad;
        return nullptr;
    }
    const std::string* cell = &m_cells[static_cast<size_t>(m_next)];
    ++m_next;
    // m_next is the index of the next cell and m_used the number of cells taken so far; Reuse sets
    // both back to 0.
    ++m_used;
    return cell;
}

void Fields::Int64InRange(const char* name, int64_t& value, int64_t lowest, int64_t highest, int64_t fallback,
                          bool emptyWhenShared) {
    // Each mode does one thing per step, so listing, writing and reading a row visit the columns
    // in the same order, with one cell for each step. Any other mode value does nothing.
    switch (m_mode) {
    case kListNames:
        m_names.emplace_back(name ? name : "");
        return;
    case kWrite:
        // The value is written as given, without clamping; the range applies only on read.
        NewCell() = Decimal(value);
        return;
    case kWriteShared:
        // An empty cell has no digits, so reading a shared-form row back counts that cell in m_bad
        // and gives the step its fallback.
        if (emptyWhenShared)
            NewCell().clear();
        else
            NewCell() = Decimal(value);
        return;
    case kRead: {
        int64_t read = fallback;
        if (const std::string* cell = Take()) {
            // Only the leading number is taken: " 42x" gives 42, while "" or "x" is counted bad.
            if (!LeadingInt64(*cell, read)) {
                ++m_bad;
                read = fallback;
            }
        }
        // The fallback is clamped too. With range -1..5, fallback 0 stays 0 and a cell "9" gives
        // 5.
        value = HeldTo(read, lowest, highest);
        return;
    }
    default:
        return;
    }
}

void Fields::Count(const char* name, int64_t& value, int64_t highest, bool emptyWhenShared) {
    Int64InRange(name, value, 0, highest, 0, emptyWhenShared);
}

void Fields::Int32InRange(const char* name, int32_t& value, int64_t lowest, int64_t highest, int64_t fallback) {
    int64_t wide = value;
    Int64InRange(name, wide, lowest, highest, fallback, false);
    // The narrowing cast depends on lowest..highest lying within 32 bits, which holds for the
    // ranges that Count32, IndexUpTo and Signed pass.
    value = static_cast<int32_t>(wide);
}

void Fields::Flag(const char* name, bool& value) {
    int64_t wide = value ? 1 : 0;
    // Reading "7" clamps to 1 and "-2" clamps to 0, so any number above 0 sets the flag.
    Int64InRange(name, wide, 0, 1, 0, false);
    value = wide != 0;
}

void Fields::Count32(const char* name, int32_t& value, int32_t highest) { Int32InRange(name, value, 0, highest, 0); }

void Fields::Time(const char* name, int64_t& value, bool emptyWhenShared) {
    Int64InRange(name, value, 0, kLatestTime, 0, emptyWhenShared);
}

// With the range -1..highest, -1 reads back as itself, while a missing or unreadable cell gives 0.
void Fields::IndexUpTo(const char* name, int32_t& value, int32_t highest) { Int32InRange(name, value, -1, highest, 0); }

void Fields::Signed(const char* name, int32_t& value, int32_t fallback) { Int32InRange(name, value, -1000000, 1000000, fallback); }

void Fields::Amount(const char* name, int64_t& value) {
    Int64InRange(name, value, 0, kMostAmount, 0, false);
}

void Fields::NonNegative64(const char* name, int64_t& value) {
    Int64InRange(name, value, 0, std::numeric_limits<int64_t>::max(), 0, false);
}

void Fields::Text(const char* name, std::string& value) {
    switch (m_mode) {
    case kListNames:
        m_names.emplace_back(name ? name : "");
        return;
    case kWrite:
    case kWriteShared:
        // The text is stored raw; escaping happens only when Join makes the row line.
        NewCell() = value;
        return;
    case kRead:
        // A missing cell is counted bad by Take and leaves the text empty.
        if (const std::string* cell = Take()) {
            value = *cell;
        } else {
            value.clear();
        }
        return;
    default:
        return;
    }
}

void Fields::Extra(const char* name, std::string& text) {
    const char* key = name ? name : "";
    switch (m_mode) {
    case kListNames:
        // Extras are listed in m_extras with an empty value rather than in m_names, and they never
        // add a cell, so they don't shift the other steps' cells.
        m_extras.emplace_back(key, std::string());
        return;
    case kWrite:
    case kWriteShared:
        m_extras.emplace_back(key, text);
        return;
    case kRead:
        // With no lookup set, every extra reads as empty; m_extraUser is passed to the lookup
        // untouched.
        text = m_extraLookup ? m_extraLookup(m_extraUser, key) : std::string();
        return;
    default:
        return;
    }
}

void Fields::OwnId(int& id) {
    // Reading copies the stored id out, and every other mode stores the row's id; either way
    // m_hasId records that an OwnId step ran.
    if (m_mode == kRead) {
        id = m_id;
    } else {
        m_id = id;
    }
    m_hasId = true;
}

namespace {

// Appends the cell as Join writes it.
void AppendEscaped(std::string& out, const std::string& cell) {
    const size_t n = cell.size();
    size_t run = 0;  // the first character not yet appended
    for (size_t i = 0; i < n; ++i) {
        const char ch = cell[i];
        // Only the first and last characters count as edges. A one-character cell " " is both and
        // becomes "\s", while "a b" keeps its inner space bare.
        const bool atEdge = i == 0 || i + 1 == n;
        const char* escape = nullptr;
        switch (ch) {
        case '\\': escape = "\\\\"; break;
        case '|': escape = "\\|"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\0': escape = "\\0"; break;
        case ' ': escape = atEdge ? "\\s" : nullptr; break;
        case '\t': escape = atEdge ? "\\t" : nullptr; break;
        default: break;
        }
        if (!escape) continue;
        // Unescaped characters are copied in whole runs rather than one by one; run then moves
        // past the escaped character.
        out.append(cell, run, i - run);
        out.append(escape, 2);
        run = i + 1;
    }
    out.append(cell, run, n - run);
}

}  // namespace

void JoinInto(std::string& out, const std::vector<std::string>& cells) {
    // The estimate counts one separator per cell plus the raw text; escapes may still grow the
    // string past it.
    size_t size = cells.size();
    for (const std::string& cell : cells) size += cell.size();
    out.clear();
    out.reserve(size);
    for (size_t c = 0; c < cells.size(); ++c) {
        // An empty vector and a vector of one empty cell both join to "", and Split("") gives back
        // the one empty cell.
        if (c > 0) out += '|';
        AppendEscaped(out, cells[c]);
    }
}

std::string Join(const std::vector<std::string>& cells) {
    std::string out;
    JoinInto(out, cells);
    return out;
}

std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> cells;
    SplitInto(cells, text);
    return cells;
}

void SplitInto(std::vector<std::string>& cells, std::string_view text) {
    // The cells already there keep their storage for the new ones.
    size_t count = 1;
    const auto next = [&]() -> std::string& {
        if (count > cells.size()) cells.emplace_back();
        std::string& cell = cells[count - 1];
        cell.clear();
        return cell;
    };
    next();
    size_t run = 0;  // the first character of the current cell not yet appended
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '|' && ch != '\\') continue;
        std::string& cell = cells[count - 1];
        // The run before the special character goes in first, so escapes and separators land in
        // order.
        cell.append(text.data() + run, i - run);
        run = i + 1;
        if (ch == '|') {
            ++count;
            next();
            continue;
        }
        // A backslash as the last character has nothing to escape and is kept as it stands: "a\"
        // gives the cell "a\".
        if (i + 1 == text.size()) {
            cell += ch;
            continue;
        }
        const char next = text[++i];
        run = i + 1;
        switch (next) {
        case '\\':
        // For example, "a\|b|c" gives the cells "a|b" and "c".
        case '|': cell += next; break;
        case 'n': cell += '\n'; break;
        case 'r': cell += '\r'; break;
        case '0': cell += '\0'; break;
        case 's': cell += ' '; break;
        case 't': cell += '\t'; break;
        // An unknown escape keeps both characters, so "\q" stays "\q".
        default:
            cell += '\\';
            cell += next;
            break;
        }
    }
    cells[count - 1].append(text.data() + run, text.size() - run);
    // Cells left over from an earlier, longer split are dropped.
    cells.resize(count);
}

std::vector<std::string> SplitPlain(std::string_view text, char separator) {
    // Starts with one empty cell, so "" gives [""] and "a||b" gives "a", "" and "b".
    std::vector<std::string> cells(1);
    for (const char ch : text) {
        if (ch == separator) {
            cells.emplace_back();
        } else {
            cells.back() += ch;
        }
    }
    return cells;
}

bool NumberAfter(std::string_view key, std::string_view prefix, int& number) {
    // At most 9 digits keep n below 10^9, within int, so the loop cannot overflow.
    if (key.size() <= prefix.size() || key.size() - prefix.size() > 9) return false;
    if (key.substr(0, prefix.size()) != prefix) return false;
    int n = 0;
    for (size_t i = prefix.size(); i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return false;
        // Leading zeros are allowed: "slot007" with the prefix "slot" gives 7.
        n = n * 10 + (key[i] - '0');
    }
    number = n;
    return true;
}

}  // namespace ashen::record
