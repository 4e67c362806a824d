/*
 * Runs every learned store: a registry of stores, the host's load and save walks over them, a
 * time-budgeted save in turns, and the detail helpers that write a store's rows as numbered keys
 * of a settings section. Each row has a RowState that records its fingerprint, the keys it holds
 * on file and whether those keys hold its current text. Apply uses these states to write only
 * changed rows between periodic full saves, and Settle builds them after a load. Stores of one
 * title share a section, and they are saved only after all of them loaded. Keys that another list
 * of that section claims are never removed.
 */
#include "learned/store.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/host/creation.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "learned/row_text.h"

namespace ashen::record {

bool HasNestedListMarker(const std::string& text) {
    // The `- 1` leaves out the terminating null of the marker array; a text shorter than the
    // marker does not match.
    return text.compare(0, sizeof kNestedListMarker - 1, kNestedListMarker) == 0;
}

}  // namespace ashen::record

namespace ashen::learned {

namespace {

// One object, made at the first store's joining, so that it outlives every
// store.
struct Registry {
    // In order of joining; Leave takes a store out again.
    std::vector<Base*> stores;
    // The stores whose Load ran to its end in the last load walk.
    std::set<const Base*> loaded;
    // Sections that no store may write in this session.
    std::set<std::string> held;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Stores share a section exactly when their titles are equal.
bool SharesWith(const Base* store, const std::string& title) { return store->Title() == title; }

}  // namespace

uint64_t FingerprintMore(uint64_t hash, std::string_view text) {
    // Each byte is xored in and multiplied by kFingerprintPrime. The 0x1F step afterwards is an
    // end mark, so texts chained through here keep their boundaries: "ab" then "c" hashes apart
    // from "a" then "bc" unless the texts hold that byte.
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFingerprintPrime;
    }
    hash ^= 0x1F;
    hash *= kFingerprintPrime;
    return hash;
}

// A reference to the live list; walks that must not see it change take a copy.
std::vector<Base*>& AllStores() { return TheRegistry().stores; }

KeyGroups TileGroups(const std::string& base, int32_t x, int32_t y, int32_t reach) {
    // A reach below 1 is taken as 1, so the divisions below never divide by zero.
    const int64_t size = std::max(reach, 1);
    // Floor division: the squares of negative coordinates do not fold onto those of positive ones.
    const auto square = [size](int64_t v) { return v >= 0 ? v / size : -((-v - 1) / size) - 1; };
    const int64_t sx = square(x);
    const int64_t sy = square(y);
    const auto group = [&base](int64_t gx, int64_t gy) { return record::Join({base, record::Decimal(gx), record::Decimal(gy)}); };
    KeyGroups groups;
    groups.own.push_back(group(sx, sy));
    for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0) groups.near.push_back(group(sx + dx, sy + dy));
        }
    }
    return groups;
}

void LoadAllStores() {
    Registry& walks = TheRegistry();
    // A store counts as loaded only once its Load has returned in this walk.
    walks.loaded.clear();
    // Stores are never added while the host walks; a copy keeps the walk
    // sound all the same.
    const std::vector<Base*> stores = AllStores();
    for (Base* store : stores) {
        store->Load();
        walks.loaded.insert(store);
    }
}

void ForgetAllStores() {
    Registry& walks = TheRegistry();
    walks.loaded.clear();
    // Held sections are released too, so the next session may write them again.
    walks.held.clear();
    for (Base* store : AllStores()) store->Forget();
}

namespace {

// The save walk's step for the store at `at`, whole or at most `mostRows`
// changed rows of it; true when the store has changed rows left.
bool SaveOne(const std::vector<Base*>& stores, size_t at, uint64_t now, bool force, size_t mostRows) {
    const Registry& walks = TheRegistry();
    Base* store = stores[at];
    const std::string& title = store->Title();
    // A section held for the session, for instance after a later version wrote it, is never saved.
    if (walks.held.count(title)) return false;
    // A store is saved only when every store of its title has loaded in the last walk; one store
    // of a title that failed to load keeps all of them from writing.
    const bool sectionLoaded = std::all_of(stores.begin(), stores.end(), [&](const Base* other) {
        return !SharesWith(other, title) || walks.loaded.count(other) != 0;
    });
    if (!sectionLoaded) return false;
    // SIZE_MAX asks for a whole save, which leaves no rows over.
    if (mostRows == SIZE_MAX) {
        store->SaveIfChanged(now, force);
        return false;
    }
    return store->SavePart(now, mostRows);
}

}  // namespace

void SaveAllStores(uint64_t now, bool force) {
    const std::vector<Base*> stores = AllStores();
    // A whole save of every store in turn, ignoring the time budget.
    for (size_t i = 0; i < stores.size(); ++i) SaveOne(stores, i, now, force, SIZE_MAX);
}

// `next` is the walk's cursor and carries across calls. The result is false only when the walk had
// already ended on entry, and true otherwise, even when this turn just finished the last store.
bool SaveStoreInTurn(uint64_t now, size_t& next, double budgetMs) {
    const std::vector<Base*>& stores = AllStores();
    if (next >= stores.size()) return false;
    const double start = platform::PerfMs();
    size_t rows = kRowsPerTurn;
    while (next < stores.size()) {
        const double before = platform::PerfMs();
        const bool more = SaveOne(stores, next, now, false, rows);
        const double after = platform::PerfMs();
        // The time left is measured from the start of the whole turn, not from the start of this
        // store.
        const double left = budgetMs - (after - start);
        if (left <= 0) {
            // A store that still has rows keeps its place and is resumed in the next turn.
            if (!more) ++next;
            break;
        }
        if (!more) {
            ++next;
            // A store begun late in the turn, at a pace not known yet: a few rows.
            rows = left >= budgetMs / 2 ? kRowsPerTurn : kFewRowsPerTurn;
            continue;
        }
        // The part was full: at its pace, the next takes half of what the
        // rest of the budget holds, as a row's cost varies from part to part.
        const double perRow = (after - before) / static_cast<double>(rows);
        const size_t twice = rows < SIZE_MAX / 2 ? rows * 2 : SIZE_MAX;
        const double fit = perRow > 0 ? left / perRow / 2 : static_cast<double>(twice);
        if (fit < static_cast<double>(kFewRowsPerTurn)) break;
        rows = fit >= static_cast<double>(twice) ? twice : static_cast<size_t>(fit);
    }
    return true;
}

namespace detail {

// Reads an optional sign and then leading digits, stopping at the first other character. "", "-"
// and "x1" all give 0.
int64_t ReadDecimal(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t value = 0;
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // The test is value * 10 + digit > limit, done without overflowing. Once it has saturated,
        // value stays at limit, so "99999999999999999999" reads as INT64_MAX.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (!any) return 0;
    if (!negative) return static_cast<int64_t>(value);
    // The magnitude of INT64_MIN is one more than INT64_MAX and cannot be negated as int64_t,
    // hence the separate case.
    return value == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
}

// Reads leading hex digits of either case and stops at the first other character. With more than
// 16 digits the earliest are shifted out.
uint64_t ReadHex(std::string_view text) {
    uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return value;
}

std::string Hex16(uint64_t value) {
    char text[17];
    // Always 16 lowercase digits with zero padding, plus the null in the 17-byte buffer; ReadHex
    // reads it back.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

void LogNote(const std::string& title, const std::string& list, const std::string& text) {
    log::Info("%s: the list \"%s\" %s", title.c_str(), list.c_str(), text.c_str());
}

void Leave(Base* store) {
    std::vector<Base*>& stores = AllStores();
    const auto first = std::find(stores.begin(), stores.end(), store);
    // Every occurrence of the store is removed. It is also dropped from `loaded`, which is keyed
    // by address.
    if (first != stores.end()) stores.erase(std::remove(first, stores.end(), store), stores.end());
    TheRegistry().loaded.erase(store);
}

void HoldSection(const std::string& title) { TheRegistry().held.insert(title); }

uint32_t NextReadNumber() {
    static uint32_t reads = 0;
    // Counts from 1 per process, on every call from every store.
    return ++reads;
}

// Exact or as-loaded sections hand out their own map, or the empty `copy` when they have none;
// others are copied key by key into `copy`. The caller must keep `copy` alive as long as the
// returned reference.
const settings::KeyValues& WholeSection(const Config& section, settings::KeyValues& copy) {
    if (section.IsExact() || section.IsAsLoaded()) {
        if (const settings::KeyValues* keys = section.Section("")) return *keys;
        return copy;
    }
    for (const std::string& key : section.Keys()) copy.emplace(key, section.Text(key.c_str(), std::string()));
    return copy;
}

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The digits after the first `prefixSize` characters of a numbered key write
// its number as Decimal does: no leading zero ("L007" is not the key of row 7).
bool DecimalAfter(std::string_view key, size_t prefixSize) {
    // Expects that digits already follow the prefix; a lone "0" is written as Decimal writes it.
    return key.size() == prefixSize + 1 || key[prefixSize] != '0';
}

// The keys of `keys` that are prefix + 1 to 9 digits, each with its number
// and text, in order of their digits' count, then in key order: the order of
// their numbers, unless a number is written with a leading zero.
std::vector<NumberedRow> ByDigits(const settings::KeyValues& keys, const std::string& prefix,
                                  std::vector<const std::string*>* others = nullptr) {
    // Room for every key of the section: one block, not one for each doubling.
    std::vector<NumberedRow> found;
    // The map is sorted, so lower_bound(prefix) starts the run of keys that begin with the prefix
    // and the walk ends at the first key that does not.
    found.reserve(keys.size());
    int number = 0;
    for (auto it = keys.lower_bound(prefix); it != keys.end() && StartsWith(it->first, prefix); ++it) {
        if (record::NumberAfter(it->first, prefix, number))
            found.push_back({&*it, number, DecimalAfter(it->first, prefix.size())});
        else if (others)
            others->push_back(&it->first);
    }
    // A stable sort by the count of digits (1 to 9), in one pass.
    std::array<size_t, 11> next{};
    const auto digits = [&prefix](const NumberedRow& row) { return row.Key().size() - prefix.size(); };
    // A counting sort: next[d + 1] counts the rows of d digits, and after the running sum next[d]
    // is the first slot for d digits. Keys "L1", "L10", "L2" in map order land as L1, L2, L10.
    // Indices reach 10 for 9 digits, hence 11 entries.
    for (const NumberedRow& row : found) ++next[digits(row) + 1];
    for (size_t d = 1; d < next.size(); ++d) next[d] += next[d - 1];
    std::vector<NumberedRow> ordered(found.size());
    for (const NumberedRow& row : found) ordered[next[digits(row)]++] = row;
    return ordered;
}

}  // namespace

std::vector<NumberedRow> NumberedRows(const settings::KeyValues& keys, const std::string& list,
                                      std::vector<const std::string*>* others) {
    std::vector<NumberedRow> rows = ByDigits(keys, list, others);
    const auto less = [](const NumberedRow& a, const NumberedRow& b) {
        if (a.number != b.number) return a.number < b.number;
        return a.Key() < b.Key();
    };
    // ByDigits is already in number order when every key is written as Decimal writes it. The sort
    // runs only otherwise, for example when "L007" lies among the three-digit keys after "L10".
    if (!std::is_sorted(rows.begin(), rows.end(), less)) std::sort(rows.begin(), rows.end(), less);
    return rows;
}

SectionLookup::SectionLookup(const Config& section, const std::vector<std::string>& prefixes,
                             const std::vector<NumberedRow>* first)
    : m_section(section) {
    // Other sections are not walked: every Find goes to the section itself.
    if (!section.IsExact() && !section.IsAsLoaded()) return;
    const settings::KeyValues& keys = WholeSection(section, m_copy);
    m_prefixes = prefixes;
    // Reserved in full before any push, so the `&m_walked.back()` pointers taken below stay valid.
    m_walked.reserve(prefixes.size());
    for (const std::string& prefix : prefixes) {
        // By digits' count, then key order: for the keys as Decimal writes
        // their number, the order of their numbers.
        m_walked.push_back(first && m_walked.empty() ? std::vector<NumberedRow>() : ByDigits(keys, prefix));
        m_numbered.push_back(first && m_numbered.empty() ? first : &m_walked.back());
    }
    m_next.assign(m_numbered.size(), 0);
}

const std::string* SectionLookup::Find(const std::string& key) const {
    int number = 0;
    // Fastest when keys are asked in rising number order: the cursor m_next then points at the
    // match, and only a miss costs a binary search.
    for (size_t p = 0; p < m_prefixes.size(); ++p) {
        const std::string& prefix = m_prefixes[p];
        if (!record::NumberAfter(key, prefix, number)) continue;
        // Only the key as Decimal writes the number is found by number.
        if (!DecimalAfter(key, prefix.size())) break;
        const std::vector<NumberedRow>& rows = *m_numbered[p];
        size_t at = m_next[p];
        if (at >= rows.size() || rows[at].number != number || !rows[at].canonical) {
            const auto it = std::lower_bound(rows.begin(), rows.end(), number,
                                             [](const NumberedRow& row, int n) { return row.number < n; });
            at = static_cast<size_t>(it - rows.begin());
            while (at < rows.size() && rows[at].number == number && !rows[at].canonical) ++at;
        }
        // Only a row whose key is written as Decimal writes it counts. Without one the answer is
        // null, with no fallback to the section.
        if (at >= rows.size() || rows[at].number != number) return nullptr;
        m_next[p] = at + 1;
        return &rows[at].Text();
    }
    return m_section.Find(key.c_str());
}

bool HasRowKey(const std::vector<std::string>& keys, const std::string& list) {
    int number = 0;
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return record::NumberAfter(key, list, number); });
}

bool Removable(const std::string& key, const std::string& list, const std::vector<std::string>& nestedLists) {
    int number = 0;
    if (record::NumberAfter(key, list, number)) return true;
    // The forms a store writes are row keys, .gone records, .from records and nested list keys;
    // any other key is left alone.
    if (record::NumberAfter(key, list + ".gone", number)) return true;
    if (record::NumberAfter(key, list + ".from", number)) return true;
    for (const std::string& nested : nestedLists) {
        if (record::NumberAfter(key, nested, number)) return true;
    }
    return false;
}

std::string LaterVersionNote(int32_t stored, int32_t version) {
    return "was written by a later version (rows of version " + record::Decimal(stored) + ", this build knows " +
           record::Decimal(version) + "): read as far as it goes, and not written to in this session";
}

std::string UnreadRowsNote(int32_t count) {
    // With a count of 1 this reads "1 row could not be read and was left out".
    return record::Decimal(count) + (count == 1 ? " row" : " rows") + " could not be read and " +
           (count == 1 ? "was" : "were") + " left out";
}

// Expects rows of at least capacity, as the dropped count is an unsigned difference.
std::string TrimNote(size_t rows, size_t capacity, bool ranked) {
    return "had " + record::Decimal(static_cast<int64_t>(rows)) + " rows to keep and has room for " +
           record::Decimal(static_cast<int64_t>(capacity)) + ": " +
           record::Decimal(static_cast<int64_t>(rows - capacity)) +
           (ranked ? " of the least use were dropped" : " at the end were dropped");
}

bool RowTextParts::Read(const std::string& text, int32_t minCells) {
    m_cells = record::Split(text);
    // A row text is cell 0 (the id), cell 1 (the row's own cells) and then name/value pairs, so
    // the count must be even and at least 2.
    if (m_cells.size() < 2 || m_cells.size() % 2 != 0) return false;
    std::vector<std::string> rowCells = record::Split(m_cells[1]);
    // A negative minCells counts as 0.
    if (rowCells.size() < static_cast<size_t>(std::max(minCells, 0))) return false;
    m_fields = record::Fields(record::kRead, std::move(rowCells));
    // Ids out of int32 range are clamped, not refused.
    m_fields.m_id = static_cast<int>(std::clamp<int64_t>(ReadDecimal(m_cells[0]), INT32_MIN, INT32_MAX));
    // The lookup points into m_cells, so extras can be read only while this object lives and
    // m_cells stays as it is.
    m_fields.m_extraUser = &m_cells;
    m_fields.m_extraLookup = [](void* user, const char* name) -> std::string {
        const auto& all = *static_cast<const std::vector<std::string>*>(user);
        // The pairs are scanned from cell 2; a name with no pair gives an empty string.
        for (size_t i = 2; i + 1 < all.size(); i += 2) {
            if (all[i] == name) return all[i + 1];
        }
        return std::string();
    };
    return true;
}

bool SplitGoneText(const std::string& text, int64_t& removedAt, int64_t& restoredAt, std::string& rowText) {
    std::vector<std::string> cells = record::Split(text);
    // Exactly three cells: removed time, restored time and row text, as GoneText joins them.
    if (cells.size() != 3) return false;
    removedAt = ReadDecimal(cells[0]);
    restoredAt = ReadDecimal(cells[1]);
    rowText = std::move(cells[2]);
    return true;
}

std::string GoneText(int64_t removedAt, int64_t restoredAt, const std::string& sharedRowText) {
    return record::Join({record::Decimal(removedAt), record::Decimal(restoredAt), sharedRowText});
}

void ReadOrigin(const std::string& text, std::map<uint64_t, Origin>& origins) {
    const std::vector<std::string> cells = record::Split(text);
    if (cells.size() != 3) return;
    Origin origin;
    // Any kind but "2" reads as 1. For a duplicate fingerprint, emplace keeps the entry read
    // first.
    origin.kind = cells[0] == "2" ? 2 : 1;
    origin.from = cells[1];
    origins.emplace(ReadHex(cells[2]), std::move(origin));
}

std::string OriginText(uint64_t fingerprint, const Origin& origin) {
    // The kind, the source and 16 hex digits of the fingerprint, which ReadOrigin reads back.
    return record::Join({origin.kind == 2 ? "2" : "1", origin.from, Hex16(fingerprint)});
}

WrittenKeys::WrittenKeys(std::vector<std::string> prefixes)
    : m_prefixes(std::move(prefixes)), m_numbers(m_prefixes.size()), m_sorted(m_prefixes.size(), true) {}

bool WrittenKeys::Numbered(const std::string& key, size_t& prefix, int& number) const {
    for (prefix = 0; prefix < m_prefixes.size(); ++prefix) {
        const std::string& p = m_prefixes[prefix];
        // The first prefix that matches decides. A leading-zero key is not numbered and is kept as
        // text among the others.
        if (record::NumberAfter(key, p, number)) return DecimalAfter(key, p.size());
    }
    return false;
}

void WrittenKeys::Add(const std::string& key) {
    size_t prefix = 0;
    int number = 0;
    if (!Numbered(key, prefix, number)) {
        m_others.insert(key);
        return;
    }
    std::vector<int>& numbers = m_numbers[prefix];
    // Appends are cheap; the flag records whether the numbers are still sorted, and Holds sorts
    // them only when it is next called.
    if (!numbers.empty() && numbers.back() > number) m_sorted[prefix] = false;
    numbers.push_back(number);
}

bool WrittenKeys::Holds(const std::string& key) const {
    size_t prefix = 0;
    int number = 0;
    // Numbered keys match by prefix and number alone, so each is found by a binary search after at
    // most one sort.
    if (!Numbered(key, prefix, number)) return m_others.count(key) != 0;
    std::vector<int>& numbers = m_numbers[prefix];
    if (!m_sorted[prefix]) {
        std::sort(numbers.begin(), numbers.end());
        m_sorted[prefix] = true;
    }
    return std::binary_search(numbers.begin(), numbers.end(), number);
}

void WriteOrigins(Config& section, const std::string& list, const std::map<uint64_t, Origin>& origins,
                  WrittenKeys& written) {
    const std::string fromPrefix = list + ".from";
    int64_t k = 0;
    for (const auto& [fingerprint, origin] : origins) {
        // Keys .from0, .from1 and so on, in fingerprint order; a shorter list leaves higher keys
        // that RemoveRecordsFrom clears.
        std::string key = fromPrefix + record::Decimal(k++);
        section.SetText(key.c_str(), OriginText(fingerprint, origin));
        written.Add(key);
    }
}

// Checks only the first origins.size() keys, so further stale keys do not count against it; empty
// origins always hold.
bool OriginsHeld(const Config& section, const std::string& list, const std::map<uint64_t, Origin>& origins) {
    const std::string fromPrefix = list + ".from";
    int64_t k = 0;
    for (const auto& [fingerprint, origin] : origins) {
        const std::string* held = section.Find((fromPrefix + record::Decimal(k++)).c_str());
        if (!held || *held != OriginText(fingerprint, origin)) return false;
    }
    return true;
}

bool KeepOrigins(std::map<uint64_t, Origin>& origins, const std::unordered_set<uint64_t>& kept) {
    bool dropped = false;
    for (auto it = origins.begin(); it != origins.end();) {
        if (kept.count(it->first)) {
            ++it;
        } else {
            it = origins.erase(it);
            dropped = true;
        }
    }
    // True when any origin was dropped, so the caller knows the records changed.
    return dropped;
}

uint32_t CountFrom(const std::map<uint64_t, Origin>& origins, int32_t kind) {
    uint32_t count = 0;
    for (const auto& entry : origins) {
        if (entry.second.kind == kind) ++count;
    }
    return count;
}

// Hashes the shared cells, then each extra's value without its name, then the id when the row has
// one. `joined` is a scratch buffer the caller reuses.
uint64_t RowFingerprint(const record::Fields& shared, std::string& joined) {
    record::JoinInto(joined, shared.m_cells);
    uint64_t hash = FingerprintMore(kFingerprintStart, joined);
    for (const auto& extra : shared.m_extras) hash = FingerprintMore(hash, extra.second);
    if (shared.m_hasId) hash = FingerprintMore(hash, record::Decimal(shared.m_id));
    return hash;
}

int64_t NewestTime(const record::Fields& full, const record::Fields& shared) {
    const std::vector<std::string> fullCells = record::Split(record::Join(full.m_cells));
    const std::vector<std::string> sharedCells = record::Split(record::Join(shared.m_cells));
    int64_t newest = 0;
    // The largest number among cells that the shared fields leave empty and the full ones fill; 0
    // when there is none. Full ["a","120"] against shared ["a",""] gives 120.
    for (size_t i = 0; i < fullCells.size() && i < sharedCells.size(); ++i) {
        if (sharedCells[i].empty() && !fullCells[i].empty()) newest = std::max(newest, ReadDecimal(fullCells[i]));
    }
    return newest;
}

size_t PositionAfterDrops(size_t position, const std::vector<bool>& dropped) {
    if (position == kNoPosition) return position;
    const size_t end = std::min(position, dropped.size());
    // Subtracts the drops that lie before the position: position 5 with drops at 1 and 3 gives 3.
    // kNoPosition passes through unchanged.
    return position - static_cast<size_t>(std::count(dropped.begin(), dropped.begin() + static_cast<std::ptrdiff_t>(end), true));
}

void List(std::vector<RowState>& states, std::vector<size_t>& touched, size_t position) {
    // Each position enters `touched` once until Saved clears the flags; out-of-range positions are
    // ignored.
    if (position >= states.size() || states[position].listed) return;
    states[position].listed = true;
    touched.push_back(position);
}

void Touch(std::vector<RowState>& states, std::vector<size_t>& touched, size_t position) {
    if (position >= states.size()) return;
    // Forgets everything known about the row's text and keys on file but keeps state.keys, which
    // name the old keys to remove later.
    states[position].hashed = false;
    states[position].written = false;
    states[position].textAt = kNoPosition;
    states[position].text.reset();
    List(states, touched, position);
}

void TouchFrom(std::vector<RowState>& states, std::vector<size_t>& touched, size_t position) {
    for (size_t i = position; i < states.size(); ++i) Touch(states, touched, i);
}

void FollowRows(std::vector<RowState>& states, std::vector<size_t>& touched, const std::vector<bool>& dropped) {
    size_t to = 0;
    // Upwards: a state is read before a later row takes its place.
    for (size_t from = 0; from < dropped.size(); ++from) {
        if (dropped[from]) continue;
        if (to != from && to < states.size()) {
            RowState& state = states[to];
            if (from < states.size()) {
                RowState& moved = states[from];
                state.hashed = moved.hashed;
                state.fingerprint = moved.fingerprint;
                // The moved row's text is still on file at `from` when it was written there, so it
                // can later be copied from that place rather than rewritten from text.
                state.textAt = moved.textAt != kNoPosition ? moved.textAt : moved.written ? from : kNoPosition;
                state.text = std::move(moved.text);
            } else {
                state.hashed = false;
                state.textAt = kNoPosition;
                state.text.reset();
            }
            // States past the last kept row are not cut off here; WriteChangedRows resizes them to
            // the row count.
            state.written = false;
            List(states, touched, to);
        }
        ++to;
    }
}

bool CopyRowKeys(Config& section, const std::vector<std::string>& prefixes, const std::vector<std::string>& keys,
                 size_t from, size_t to, RowState& state, WrittenKeys& written) {
    // All or nothing: every value is looked up first, and a key that is not of a prefix with
    // number `from`, or not in the section, aborts before anything is written.
    std::vector<std::pair<std::string, const std::string*>> copies;
    copies.reserve(keys.size());
    for (const std::string& key : keys) {
        int number = 0;
        const auto prefix = std::find_if(prefixes.begin(), prefixes.end(), [&](const std::string& p) {
            return record::NumberAfter(key, p, number) && static_cast<size_t>(number) == from;
        });
        const std::string* value = prefix == prefixes.end() ? nullptr : section.Find(key.c_str());
        if (!value) return false;
        // The key keeps its prefix and takes the new number, so "s5" becomes "s3" for a move from
        // 5 to 3.
        copies.emplace_back(*prefix + record::Decimal(static_cast<int64_t>(to)), value);
    }
    state.keys.clear();
    for (auto& [key, value] : copies) {
        section.SetText(key.c_str(), *value);
        written.Add(key);
        state.keys.push_back(std::move(key));
    }
    state.written = true;
    state.textAt = kNoPosition;
    // No print is known for copied keys, so a later text for this row is never taken as already on
    // file.
    state.onFile = 0;
    return true;
}

void UpdateRowStates(std::vector<RowState>& states, std::vector<size_t>& touched, size_t rows) {
    const size_t had = states.size();
    // Grows only, listing each new row; shrinking is left to the save.
    if (had >= rows) return;
    states.resize(rows);
    for (size_t i = had; i < rows; ++i) List(states, touched, i);
}

std::vector<size_t> ListedRows(const std::vector<size_t>& touched, size_t rows) {
    std::vector<size_t> listed;
    listed.reserve(touched.size());
    for (const size_t i : touched)
        if (i < rows) listed.push_back(i);
    // A store handed whole lists its rows in order.
    if (!std::is_sorted(listed.begin(), listed.end())) std::sort(listed.begin(), listed.end());
    // Touched may repeat positions after drops; each one is written once.
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    return listed;
}

void Saved(std::vector<RowState>& states, std::vector<size_t>& touched, bool keepTexts) {
    for (const size_t i : touched) {
        if (i >= states.size()) continue;
        // The fingerprint of this save becomes the one later handings compare with; unlisted rows
        // keep theirs.
        states[i].saved = states[i].fingerprint;
        states[i].listed = false;
        if (!keepTexts) states[i].text.reset();
    }
    touched.clear();
}

namespace {

// Continues a 64-bit print over one text, its length first: the same on
// every build, and a text holding the end mark cannot pass for two.
uint64_t PrintMore(uint64_t hash, std::string_view text) {
    // The length goes in first as decimal digits, so two texts cannot be regrouped into the same
    // print.
    char length[24];
    const auto made = std::to_chars(length, length + sizeof length, static_cast<uint64_t>(text.size()));
    return FingerprintMore(FingerprintMore(hash, std::string_view(length, static_cast<size_t>(made.ptr - length))), text);
}

}  // namespace

RowKeys KeysOf(const record::Fields& full, const record::Fields& shared) {
    RowKeys text;
    std::string joined;
    KeysInto(text, full, shared, joined);
    return text;
}

void KeysInto(RowKeys& text, const record::Fields& full, const record::Fields& shared, std::string& joined) {
    // The fingerprint comes from the shared fields, but the cells written come from the full ones.
    text.fingerprint = RowFingerprint(shared, joined);
    text.hasId = full.m_hasId;
    text.id = full.m_id;
    record::JoinInto(text.cells, full.m_cells);
    text.nested.clear();
    for (const auto& [name, value] : full.m_extras)
        if (!value.empty()) text.nested.emplace_back(name, value);
    uint64_t content = PrintMore(kFingerprintStart, text.cells);
    for (const auto& [name, value] : text.nested) content = PrintMore(PrintMore(content, name), value);
    // 0 is kept for "nothing known on file" in RowState::onFile, so a print of 0 is stored as 1.
    text.content = content == 0 ? 1 : content;
}

void WriteRowKeys(Config& section, const std::string& list, int64_t number, const RowKeys& text, RowState& state,
                  WrittenKeys& written) {
    // The state's previous keys are dropped here, so callers that need them to remove old keys
    // take them first, as WriteChangedRows does.
    state.keys.clear();
    state.textAt = kNoPosition;
    std::string key = list + record::Decimal(number);
    section.SetText(key.c_str(), text.cells);
    written.Add(key);
    state.keys.push_back(std::move(key));
    for (const auto& [name, value] : text.nested) {
        std::string nestedKey = name + record::Decimal(number);
        section.SetText(nestedKey.c_str(), value);
        written.Add(nestedKey);
        state.keys.push_back(std::move(nestedKey));
    }
    state.written = true;
    // Apply compares this print with a later text at the same number to skip writing keys that
    // already hold it.
    state.onFile = KeysPrint(text.content, number);
}

void NoteRowKeys(const SectionLookup& section, const std::string& list, int64_t number, const RowKeys& text,
                 RowState& state) {
    // Writes nothing: the row counts as written only when its main key and every nested key
    // already hold its text, but state.keys lists them either way.
    state.keys.clear();
    const auto holds = [&section](const std::string& key, const std::string& value) {
        const std::string* held = section.Find(key);
        return held && *held == value;
    };
    std::string key = list + record::Decimal(number);
    bool written = holds(key, text.cells);
    state.keys.push_back(std::move(key));
    for (const auto& [name, value] : text.nested) {
        std::string nestedKey = name + record::Decimal(number);
        written = written && holds(nestedKey, value);
        state.keys.push_back(std::move(nestedKey));
    }
    state.written = written;
    state.onFile = written ? KeysPrint(text.content, number) : 0;
}

size_t PrintTable::Home(uint32_t code) const {
    // Fibonacci hashing: the top bits of the product.
    return static_cast<size_t>((code * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
}

void PrintTable::Place(const Slot& slot) {
    size_t at = Home(slot.code);
    while (m_slots[at].position != kFree) at = (at + 1) & (m_slots.size() - 1);
    m_slots[at] = slot;
    ++m_count;
}

void PrintTable::Grow(size_t count) {
    size_t size = 16;
    while (size * 7 < count * 10) size *= 2;
    if (size <= m_slots.size()) return;
    std::vector<Slot> slots(size);
    slots.swap(m_slots);
    m_count = 0;
    for (const Slot& slot : slots)
        if (slot.position != kFree) Place(slot);
}

void PrintTable::File(uint64_t print, size_t position) {
    // Grows before probing, so a free slot always ends the probe. The position is narrowed to 32
    // bits.
    Grow(m_count + 1);
    const Slot filed{Code(print), static_cast<uint32_t>(position)};
    size_t at = Home(filed.code);
    // The same print at the same position is filed only once.
    for (; m_slots[at].position != kFree; at = (at + 1) & (m_slots.size() - 1))
        if (m_slots[at].code == filed.code && m_slots[at].position == filed.position) return;
    m_slots[at] = filed;
    ++m_count;
}

void PrintTable::Erase(uint64_t print, size_t position) {
    if (m_slots.empty()) return;
    const size_t mask = m_slots.size() - 1;
    const uint32_t code = Code(print);
    for (size_t at = Home(code); m_slots[at].position != kFree; at = (at + 1) & mask) {
        if (m_slots[at].code == code && m_slots[at].position == position) {
            EraseAt(at);
            return;
        }
    }
}

void PrintTable::EraseDropped() {
    // An entry moved back into a slot is looked at again there.
    for (size_t at = 0; at < m_slots.size();) {
        // `at` is not advanced after an erase, because EraseAt may have shifted a later entry into
        // it.
        if (m_slots[at].position == kDropped)
            EraseAt(at);
        else
            ++at;
    }
}

void PrintTable::EraseAt(size_t hole) {
    const size_t mask = m_slots.size() - 1;
    for (size_t at = (hole + 1) & mask; m_slots[at].position != kFree; at = (at + 1) & mask) {
        const size_t home = Home(m_slots[at].code);
        // Backward-shift deletion: an entry stays when its home lies cyclically in (hole, at], as
        // moving it would put it before its home. With 8 slots and a hole at 2, an entry at 4 with
        // home 3 stays, while one at 5 with home 2 moves into 2 and the hole moves to 5.
        const bool homeAfterHole = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (homeAfterHole) continue;
        m_slots[hole] = m_slots[at];
        hole = at;
    }
    m_slots[hole] = Slot{};
    --m_count;
}

FirstRows::FirstRows(const std::vector<int64_t>& numbers) {
    int64_t most = -1;
    bool dense = true;
    for (const int64_t number : numbers) {
        if (number < 0) dense = false;
        most = std::max(most, number);
    }
    // A plain table is used when every number is non-negative and the largest is below 4 × count +
    // 1024: 100 numbers with a largest of 1200 give a table of 1201. Empty input gives an empty
    // dense table.
    if (dense && most < static_cast<int64_t>(numbers.size()) * 4 + 1024) {
        m_table.assign(static_cast<size_t>(most + 1), kNoPosition);
        for (size_t i = 0; i < numbers.size(); ++i) {
            size_t& first = m_table[static_cast<size_t>(numbers[i])];
            if (first == kNoPosition) first = i;
        }
        return;
    }
    m_dense = false;
    // emplace keeps the first position of a repeated number, as the table does.
    for (size_t i = 0; i < numbers.size(); ++i) m_map.emplace(numbers[i], i);
}

size_t FirstRows::Of(int64_t number) const {
    // Negative or too-large numbers are absent: kNoPosition.
    if (m_dense) return number >= 0 && static_cast<uint64_t>(number) < m_table.size() ? m_table[static_cast<size_t>(number)] : kNoPosition;
    const auto it = m_map.find(number);
    return it == m_map.end() ? kNoPosition : it->second;
}

std::vector<std::string> StrayKeys(const Config& section, const Base* self, const std::vector<std::string>& claims,
                                   const std::vector<std::string>& nestedLists, const std::vector<RowState>& states, const std::vector<int64_t>& numbers,
                                   size_t gone, size_t origins, const ListKeys* listKeys) {
    // Lists the keys of this store's forms that nothing held now owns. These are row keys that
    // their row did not write, .gone and .from keys at or past the record counts, and keys another
    // list of the section does not claim.
    const std::string& list = self->ListName();
    const std::string gonePrefix = list + ".gone";
    const std::string fromPrefix = list + ".from";
    const FirstRows rowOf(numbers);
    const auto rowKey = [&](const std::string& key, int number) {
        // A numbered key is held only when the first row of that number wrote exactly this key.
        const size_t row = rowOf.Of(number);
        if (row == kNoPosition) return false;
        const std::vector<std::string>& keys = states[row].keys;
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    const auto recordKey = [](const std::string& key, const std::string& prefix, int number, size_t count) {
        // A record key is held when its number is below the record count and written as Decimal
        // writes it.
        return number >= 0 && static_cast<size_t>(number) < count && key == prefix + record::Decimal(number);
    };
    int number = 0;
    const auto removable = [&](const std::string& key) {
        if (record::NumberAfter(key, list, number) || record::NumberAfter(key, gonePrefix, number) ||
            record::NumberAfter(key, fromPrefix, number))
            return true;
        for (const std::string& nested : nestedLists)
            if (record::NumberAfter(key, nested, number)) return true;
        return false;
    };
    // Every key of the store's forms starts with the list's name or a nested
    // list's: only those are walked, each once, in key order.
    std::vector<std::string> starts{list};
    starts.insert(starts.end(), nestedLists.begin(), nestedLists.end());
    std::sort(starts.begin(), starts.end());
    std::vector<std::string> walked;
    for (const std::string& start : starts)
        if (walked.empty() || !StartsWith(start, walked.back())) walked.push_back(start);
    std::vector<std::string> strays;
    const auto look = [&](const std::string& key) {
        if (!removable(key)) return;
        bool held = false;
        if (record::NumberAfter(key, list, number)) held = rowKey(key, number);
        for (const std::string& nested : nestedLists)
            if (!held && record::NumberAfter(key, nested, number)) held = rowKey(key, number);
        if (!held && record::NumberAfter(key, gonePrefix, number)) held = recordKey(key, gonePrefix, number, gone);
        if (!held && record::NumberAfter(key, fromPrefix, number)) held = recordKey(key, fromPrefix, number, origins);
        if (held || Claimed(claims, key)) return;
        strays.push_back(key);
    };
    settings::KeyValues copy;
    const settings::KeyValues& keys = WholeSection(section, copy);
    bool sorted = true;
    for (const std::string& start : walked) {
        // With the load's keys at hand, the list's run comes from them rather than from the
        // section. That order is not key order, hence the sort at the end.
        if (listKeys && start == list) {
            // The list's keys as the load found them, row keys in number order.
            for (const NumberedRow& row : listKeys->rows) {
                // The key a row of its number writes first: held.
                if (row.canonical && rowOf.Of(row.number) != kNoPosition) continue;
                look(row.Key());
            }
            for (const std::string* key : listKeys->others) look(*key);
            sorted = false;
            continue;
        }
        for (auto it = keys.lower_bound(start); it != keys.end() && StartsWith(it->first, start); ++it) look(it->first);
    }
    if (!sorted) std::sort(strays.begin(), strays.end());
    return strays;
}

void RemoveUnwritten(Config& section, const std::vector<std::string>& oldKeys,
                     const WrittenKeys& written) {
    for (const std::string& key : oldKeys) {
        // Keys written in this save stay, even when a row moved onto them.
        if (!written.Holds(key)) section.Remove(key.c_str());
    }
}

void RemoveRecordsFrom(Config& section, const std::string& list, size_t gone, size_t goneWritten, size_t origins,
                       size_t originsWritten) {
    // Clears the tail left when a list shrank: gone 3 against goneWritten 5 removes .gone3 and
    // .gone4.
    for (size_t k = gone; k < goneWritten; ++k) section.Remove((list + ".gone" + record::Decimal(static_cast<int64_t>(k))).c_str());
    for (size_t k = origins; k < originsWritten; ++k) {
        section.Remove((list + ".from" + record::Decimal(static_cast<int64_t>(k))).c_str());
    }
}

std::vector<std::string> ClaimsOfOthers(const Base* self) {
    std::vector<std::string> claims;
    for (const Base* other : AllStores()) {
        // A store of the same list is the same kind of store: its keys are not another's.
        if (other == self || !SharesWith(other, self->Title()) || other->ListName() == self->ListName()) continue;
        const std::string& list = other->ListName();
        claims.insert(claims.end(), {list, list + ".gone", list + ".from"});
        claims.insert(claims.end(), other->Columns().begin(), other->Columns().end());
    }
    return claims;
}

bool Claimed(const std::vector<std::string>& claims, const std::string& key) {
    int number = 0;
    return std::any_of(claims.begin(), claims.end(),
                       [&](const std::string& prefix) { return record::NumberAfter(key, prefix, number); });
}

void RemoveNotWritten(Config& section, const std::string& list, const std::vector<std::string>& nestedLists,
                      const std::vector<std::string>& claims, const WrittenKeys& written) {
    for (const std::string& key : section.Keys()) {
        // Walks every key of the section, for saves that cannot rely on the keys recorded on load.
        if (written.Holds(key) || !Removable(key, list, nestedLists)) continue;
        // A section shared with other stores: their keys are theirs alone.
        if (Claimed(claims, key)) continue;
        section.Remove(key.c_str());
    }
}

namespace {

std::vector<std::string> KeyPrefixes(const Saver& saver) {
    std::vector<std::string> prefixes{saver.list};
    prefixes.insert(prefixes.end(), saver.nestedLists.begin(), saver.nestedLists.end());
    return prefixes;
}

// True when every key is a key of one of the prefixes and the number `from`
// and the section holds it.
bool CanCopyRowKeys(const Config& section, const std::vector<std::string>& prefixes,
                    const std::vector<std::string>& keys, size_t from) {
    // The same checks as CopyRowKeys, without writing; an empty key list passes.
    return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) {
        int number = 0;
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&](const std::string& p) {
                               return record::NumberAfter(key, p, number) && static_cast<size_t>(number) == from;
                           }) &&
               section.Find(key.c_str()) != nullptr;
    });
}

int64_t NumberOf(const RowKeys& text, size_t position) {
    // Rows with their own id are keyed by it, others by their position.
    return text.hasId ? text.id : static_cast<int64_t>(position);
}

// The prefixes of the keys a save of the store writes numbered.
std::vector<std::string> WrittenPrefixes(const Saver& saver) {
    std::vector<std::string> prefixes = KeyPrefixes(saver);
    prefixes.push_back(saver.list + ".gone");
    prefixes.push_back(saver.list + ".from");
    return prefixes;
}

void WriteSchema(Saver& saver, Config& section, bool asLeft) {
    // Skipped only when the section is as the store left it and already holds the schema.
    if (asLeft && saver.schemaOnFile) return;
    section.SetInt((saver.list + ".schema").c_str(), saver.version);
    saver.schemaOnFile = true;
}

void WriteGone(const Saver& saver, Config& section, WrittenKeys& written) {
    const std::string gonePrefix = saver.list + ".gone";
    int64_t k = 0;
    for (const std::string& text : saver.gone) {
        std::string key = gonePrefix + record::Decimal(k++);
        section.SetText(key.c_str(), text);
        written.Add(key);
    }
    // Origins are written after the gone records into the same `written` set.
    WriteOrigins(section, saver.list, saver.origins, written);
}

// The rows below `rows` that are to be written, and whether each is written
// from the keys of its old place (else from its text). False, with nothing
// chosen, when a row has neither.
bool RowsToWrite(const Saver& saver, const Config& section, size_t rows, bool asLeft,
                 const std::vector<std::string>& prefixes, std::vector<std::pair<size_t, bool>>& chosen) {
    for (const size_t i : ListedRows(saver.touched, rows)) {
        const RowState& state = saver.states[i];
        if (state.written) continue;
        const size_t from = state.textAt;
        // Copying needs `from > i`: the rows are taken in rising order, so the old place's keys
        // are read before that later row is itself rewritten. It also needs the section to be as
        // left and the old keys to be still there.
        const bool copy = asLeft && from != kNoPosition && from > i && from < saver.states.size() &&
                          CanCopyRowKeys(section, prefixes, saver.states[from].keys, from);
        if (!copy && !state.text) {
            chosen.clear();
            return false;
        }
        chosen.emplace_back(i, copy);
    }
    return true;
}

// Writes the listed rows whose keys may not hold their text, and removes the
// keys they wrote before and the keys of rows that no longer exist. A row
// that moved up is written from its text at the keys of its old place while
// the section holds them as the store left them; the keys of a place are
// written again only after every row that moved from it.
void WriteChangedRows(Saver& saver, Config& section, const std::vector<std::pair<size_t, bool>>& chosen,
                      const std::vector<std::string>& prefixes, size_t rows, WrittenKeys& written) {
    std::vector<std::string> oldKeys;
    for (const auto& [i, copy] : chosen) {
        RowState& state = saver.states[i];
        const size_t from = state.textAt;
        // The keys this row wrote before, collected for removal once every row is written.
        std::vector<std::string> keys = std::move(state.keys);
        state.keys.clear();
        // A copy that cannot be made falls back to writing from the row's text.
        if (!copy || !CopyRowKeys(section, prefixes, saver.states[from].keys, from, i, state, written)) {
            if (!state.text) {
                // Not to be had (RowsToWrite saw to it): the row stays as it was.
                state.keys = std::move(keys);
                continue;
            }
            const RowKeys& text = state.text->Keys();
            WriteRowKeys(section, saver.list, NumberOf(text, i), text, state, written);
        }
        for (std::string& key : keys) oldKeys.push_back(std::move(key));
    }
    // Rows at or past the new count no longer exist: all of their keys are old.
    for (size_t i = rows; i < saver.states.size(); ++i)
        for (std::string& key : saver.states[i].keys) oldKeys.push_back(std::move(key));
    saver.states.resize(rows);
    RemoveUnwritten(section, oldKeys, written);
}

// The save of the handed rows: all of the store's keys (full), or the
// changed rows' alone. False, having written nothing, when the text of a row
// to be written is not at hand.
bool Save(Saver& saver, const Handing& handing, bool full) {
    // Apply calls this with saver.lock held, so the lock order is saver lock, then world lock.
    const std::lock_guard<std::recursive_mutex> hold(settings::WorldLock());
    Config section = Config::ForStore(saver.title.c_str());
    // The section is as left when its outside stamp is the one recorded at the last load or full
    // save.
    const bool asLeft = handing.stamp == saver.sectionSeen;
    const size_t rows = handing.rows;
    const std::vector<std::string> prefixes = KeyPrefixes(saver);
    WrittenKeys written(WrittenPrefixes(saver));
    // A partial save writes only listed rows and, when they changed, the records. It leaves
    // sectionSeen and the strays alone, so the next full save still sees any change from outside.
    if (!full && saver.fullSaveDone) {
        std::vector<std::pair<size_t, bool>> chosen;
        if (!RowsToWrite(saver, section, rows, asLeft, prefixes, chosen)) return false;
        WriteSchema(saver, section, asLeft);
        WriteChangedRows(saver, section, chosen, prefixes, rows, written);
        if (saver.recordsChanged) {
            WrittenKeys records(WrittenPrefixes(saver));
            WriteGone(saver, section, records);
            RemoveRecordsFrom(section, saver.list, saver.gone.size(), saver.goneWritten, saver.origins.size(),
                              saver.originsWritten);
            saver.goneWritten = static_cast<uint32_t>(saver.gone.size());
            saver.originsWritten = static_cast<uint32_t>(saver.origins.size());
        }
        return true;
    }
    if (asLeft) {
        // The section holds what the last load found and this store wrote
        // since: every row whose keys hold its text is as a full save
        // writes it, and the keys to remove are known.
        std::vector<std::pair<size_t, bool>> chosen;
        if (!RowsToWrite(saver, section, rows, asLeft, prefixes, chosen)) return false;
        WriteSchema(saver, section, asLeft);
        WriteChangedRows(saver, section, chosen, prefixes, rows, written);
        // Records are rewritten when they changed, when the load found them not on file, or when
        // their counts differ from what was last written.
        if (saver.recordsChanged || !saver.recordsOnFile || saver.gone.size() != saver.goneWritten ||
            saver.origins.size() != saver.originsWritten) {
            WriteGone(saver, section, written);
            RemoveRecordsFrom(section, saver.list, saver.gone.size(), saver.goneWritten, saver.origins.size(),
                              saver.originsWritten);
        }
        RemoveUnwritten(section, saver.strays, written);
    } else {
        // Something else changed the section: every row is written and
        // every key of the store's forms that this save did not write goes.
        if (saver.states.size() < rows) return false;
        for (size_t i = 0; i < rows; ++i)
            if (!saver.states[i].text) return false;
        WriteSchema(saver, section, asLeft);
        // States of rows past the end go here; their keys are removed by RemoveNotWritten.
        saver.states.resize(rows);
        for (size_t i = 0; i < rows; ++i) {
            RowState& state = saver.states[i];
            const RowKeys& text = state.text->Keys();
            WriteRowKeys(section, saver.list, NumberOf(text, i), text, state, written);
        }
        WriteGone(saver, section, written);
        RemoveNotWritten(section, saver.list, saver.nestedLists, saver.claims, written);
    }
    // Only full saves reach this point: the records, the stamp and the full-save flag now match
    // the section.
    saver.goneWritten = static_cast<uint32_t>(saver.gone.size());
    saver.originsWritten = static_cast<uint32_t>(saver.origins.size());
    saver.strays.clear();
    saver.recordsOnFile = true;
    saver.sectionSeen = handing.stamp;
    saver.fullSaveDone = true;
    return true;
}

// The saver's states after the rows that `dropped` marks went.
void RowsDropped(Saver& saver, const std::vector<bool>& dropped) {
    if (saver.hasOwnIds) {
        // A row's keys are named by its own number, not by its position:
        // every row from the first that went is written again.
        const auto first = std::find(dropped.begin(), dropped.end(), true);
        // With no drop at all, first is the end and only states past the drop vector are touched.
        TouchFrom(saver.states, saver.touched, static_cast<size_t>(first - dropped.begin()));
        return;
    }
    FollowRows(saver.states, saver.touched, dropped);
}

}  // namespace

void Apply(Saver& saver, Handing& handing) {
    const std::lock_guard<std::mutex> hold(saver.lock);
    // Drops come first, as they renumber the positions that the rest of the handing uses.
    for (const std::vector<bool>& dropped : handing.drops) RowsDropped(saver, dropped);
    if (handing.all) TouchFrom(saver.states, saver.touched, 0);
    UpdateRowStates(saver.states, saver.touched, handing.rows);
    const bool asLeft = handing.stamp == saver.sectionSeen;
    for (size_t k = 0; k < handing.copies; ++k) {
        const size_t i = handing.positionOf(k);
        if (i >= saver.states.size()) continue;
        Touch(saver.states, saver.touched, i);
        RowState& state = saver.states[i];
        const RowKeys& keys = handing.keysOf(k);
        state.fingerprint = keys.fingerprint;
        state.hashed = true;
        // Keys that hold this very text in a section as this store left it:
        // nothing to write, and the text need not wait for the save.
        if (asLeft && state.onFile != 0 && state.onFile == KeysPrint(keys.content, NumberOf(keys, i))) {
            state.written = true;
            continue;
        }
        state.text = std::make_shared<const MadeKeys>(keys);
    }
    for (auto& [i, text] : handing.spares)
        if (i < saver.states.size() && !saver.states[i].text) saver.states[i].text = std::move(text);
    if (handing.records) {
        saver.gone = std::move(handing.gone);
        saver.origins = std::move(handing.origins);
        saver.recordsChanged = true;
    }
    if (handing.tookOldRows) saver.tookOldRows = true;
    if (handing.dirty) saver.unsaved = true;
    // Nothing is saved until the last handing of a batch, and only if something is unsaved.
    if (!saver.unsaved || handing.more) return;

    const uint64_t now = handing.now;
    // Rows not listed hold their fingerprint of the last save: only the listed
    // ones can tell that the rows' shared texts changed.
    bool unchanged = saver.savedKnown && handing.rows == saver.savedCount && !saver.recordsChanged;
    for (const size_t i : saver.touched) {
        if (i >= handing.rows) continue;
        const RowState& state = saver.states[i];
        // A listed row without a fingerprint leaves the change unknown: the store is asked for all
        // rows and nothing is saved yet.
        if (!state.hashed) {
            saver.wantsAll = true;
            return;
        }
        if (state.fingerprint != state.saved) unchanged = false;
    }
    bool full = handing.force || saver.tookOldRows;
    if (unchanged && !full) {
        // 0 means the time has not been taken, so a clock at 0 is taken as 1.
        if (saver.sameSince == 0) saver.sameSince = now == 0 ? 1 : now;
        // A clock that went back counts as no time passed.
        if (now < saver.sameSince || now - saver.sameSince < kFullSaveEveryMs) return;
    }
    // A full save is due before the first one and then every kFullSaveEveryMs.
    if (!full) full = !saver.fullSaveDone || now - saver.lastFullSave >= kFullSaveEveryMs;
    if (!Save(saver, handing, full)) {
        // A failed save keeps `unsaved` set, so the next batch tries again.
        saver.wantsAll = true;
        return;
    }
    if (full) {
        saver.lastFullSave = now;
        // Every row's keys hold its text now.
        for (RowState& state : saver.states) state.text.reset();
    }
    // A section changed from outside since the last full save is written
    // whole by the next one: until then every row keeps its text.
    Saved(saver.states, saver.touched, handing.stamp != saver.sectionSeen);
    saver.savedCount = static_cast<uint32_t>(handing.rows);
    saver.savedKnown = true;
    saver.tookOldRows = false;
    saver.recordsChanged = false;
    saver.sameSince = 0;
    saver.unsaved = false;
}

void Settle(Saver& saver, const Config& section, const Base* self, const std::vector<int64_t>& numbers,
            std::vector<std::string> gone, const std::map<uint64_t, Origin>& origins, const ListKeys& listKeys) {
    std::vector<RowState>& states = saver.states;
    // Listed from here on: the rows that the section does not hold as they are.
    saver.touched.clear();
    for (RowState& state : states) state.listed = false;
    for (size_t i = 0; i < states.size(); ++i)
        if (!states[i].written) List(states, saver.touched, i);
    const std::string gonePrefix = saver.list + ".gone";
    saver.recordsOnFile = OriginsHeld(section, saver.list, origins);
    // The records count as on file only when the origins and every gone text match key for key.
    for (size_t k = 0; k < gone.size() && saver.recordsOnFile; ++k) {
        const std::string* held = section.Find((gonePrefix + record::Decimal(static_cast<int64_t>(k))).c_str());
        saver.recordsOnFile = held && *held == gone[k];
    }
    saver.goneWritten = static_cast<uint32_t>(gone.size());
    saver.originsWritten = static_cast<uint32_t>(origins.size());
    saver.claims = ClaimsOfOthers(self);
    saver.strays = StrayKeys(section, self, saver.claims, saver.nestedLists, states, numbers, gone.size(),
                             origins.size(), &listKeys);
    saver.sectionSeen = settings::OutsideStamp(saver.title);
    const std::string* schema = section.Find((saver.list + ".schema").c_str());
    saver.schemaOnFile = schema && *schema == record::Decimal(saver.version);
    saver.gone = std::move(gone);
    saver.origins = origins;
    saver.recordsChanged = false;
    saver.tookOldRows = false;
    saver.sameSince = 0;
    // The first save after a load is always full, and unsaved is reset because the loaded rows are
    // what the section holds.
    saver.fullSaveDone = false;
    saver.lastFullSave = 0;
    saver.unsaved = false;
    saver.wantsAll = false;
}

std::vector<size_t> StableOrder(size_t n, const std::function<bool(size_t, size_t)>& less) {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    // stable_sort keeps equal rows in index order.
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

std::vector<size_t> DropOrder(const std::vector<std::string>& texts, const std::function<bool(size_t, size_t)>& lessUsed) {
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Use comes first, then the text, then the index, so the order is total and the same every
    // run. Two rows of equal use with texts "b" and "a" put "a" first.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (lessUsed) {
            if (lessUsed(a, b)) return true;
            if (lessUsed(b, a)) return false;
        }
        if (texts[a] != texts[b]) return texts[a] < texts[b];
        return a < b;
    });
    return order;
}

}  // namespace detail

namespace {

// The host loads and saves every store with the modules' settings.
const bool g_storesWithHost = [] {
    // Runs during static initialization of this file, handing the host the four walks before any
    // load or save.
    internal::RegisterWorldStores(&LoadAllStores, &SaveAllStores, &SaveStoreInTurn, &ForgetAllStores);
    return true;
}();

}  // namespace

}  // namespace ashen::learned
