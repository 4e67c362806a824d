// Learned stores: rows that the modules learn from the game, kept in the
// store's section of the world settings file.
//
// A store is one global `Store<T>` over a row type T with one field function.
// Every store joins `AllStores()` when it is built; the host loads and saves
// them all through `LoadAllStores` and `SaveAllStores`.
//
// This header declares the template; its members are defined in
// learned/store_impl.h, which only the source that instantiates a store's
// row type includes. A row type's header declares that instantiation
// `extern template`, so every other file that uses the store compiles none
// of it.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <atomic>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/record/fields.h"
#include "core/settings/ini.h"

namespace ashen {
class Config;
}  // namespace ashen

namespace ashen::learned {

inline constexpr uint64_t kFingerprintStart = 0x14650FB0739D0383ull;
inline constexpr uint64_t kFingerprintPrime = 0x100000001B3ull;
// Full saves lie at least this far apart; a dirty store whose fingerprint did
// not move is written once it stayed so this long.
inline constexpr uint64_t kFullSaveEveryMs = 600000;
// Removed-row records are forgotten this long after their newer stamp.
inline constexpr int64_t kGoneKeptSeconds = 2592000;
inline constexpr size_t kMostGone = 2000;
// The side list of a trim may hold capacity + this many rows.
inline constexpr size_t kSetAsideSlack = 256;

// Continues a fingerprint over one text and its end mark 0x1F.
uint64_t FingerprintMore(uint64_t hash, std::string_view text);
// The fingerprint of one text.
inline uint64_t Fingerprint(std::string_view text) { return FingerprintMore(kFingerprintStart, text); }

inline constexpr size_t kNoPosition = SIZE_MAX;

// A row as its keys hold it: the value of the list's key and of the keys of
// its non-empty nested lists, and its fingerprint. Made from a copy of the
// row on the writer's thread.
struct RowKeys {
    uint64_t fingerprint = 0;
    // A 64-bit print of the values in full (cells and nested lists), made
    // alike on every build, never 0: with a number, what KeysPrint tells of
    // the keys a write leaves.
    uint64_t content = 0;
    bool hasId = false;
    int64_t id = 0;  // the row's own number, where it has one
    std::string cells;
    std::vector<std::pair<std::string, std::string>> nested;  // list name, value
};

// What the keys of number `number` hold once the row's keys are written
// there: the same print, the same keys and values (0: not known).
inline uint64_t KeysPrint(uint64_t content, int64_t number) {
    if (content == 0) return 0;
    uint64_t mixed = static_cast<uint64_t>(number) + 0x9E3779B97F4A7C15ull;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    const uint64_t print = content ^ (mixed ^ (mixed >> 31));
    return print == 0 ? 1 : print;
}

// A row's keys as a save writes them: made, or made from a copy of the row
// the first time they are asked for. Asked on the file writer alone.
class KeysSource {
public:
    virtual ~KeysSource() = default;
    virtual const RowKeys& Keys() const = 0;
};

class MadeKeys : public KeysSource {
public:
    explicit MadeKeys(RowKeys keys) : m_keys(std::move(keys)) {}
    const RowKeys& Keys() const override { return m_keys; }

private:
    RowKeys m_keys;
};

// What the save logic knows of the row at one position. When rows before it
// go, a row's fingerprint and the place of its text go with it; what the
// file holds for a position (its keys, the fingerprint saved) stays.
struct RowState {
    bool hashed = false;   // fingerprint is the row's current one
    bool written = false;  // the row's keys hold its current text
    bool listed = false;   // the position is in the store's list of positions to look at
    uint64_t fingerprint = 0;
    uint64_t saved = 0;  // the fingerprint of the row at this position at the last save or load
    std::vector<std::string> keys;  // the keys the row wrote at its last write
    // KeysPrint of what the keys hold, as the last load or write found or
    // left them (0: not known); with the keys, it stays at the position.
    uint64_t onFile = 0;
    // The position whose keys hold the row's current text, as the row stood
    // there at the last write, when the row has moved since.
    size_t textAt = kNoPosition;
    // The row's keys as they are to be written, from the row's last copy,
    // until they are; or, where only a full save needs them, as they are.
    std::shared_ptr<const KeysSource> text;
};

// Who or what a taken row came from.
struct Origin {
    int32_t kind = 1;
    std::string from;
};

// The groups of a row whose key holds within a distance: those the row is
// filed under, and those beside them where rows of its key may be filed.
struct KeyGroups {
    std::vector<std::string> own;
    std::vector<std::string> near;
};
// The groups of a key that holds within `reach` tiles (the larger of the two
// axis distances) of the point, among the keys of one `base` text: the point's
// square of a grid of that size, and the eight squares around it.
KeyGroups TileGroups(const std::string& base, int32_t x, int32_t y, int32_t reach);

template <class T>
struct Options {
    std::string title;  // the section in the world file
    std::string list;   // the first part of every key
    int32_t version = 1;
    int32_t capacity = 0;
    std::function<void(record::Fields&, T&)> fields;
    int32_t minCells = 0;
    std::function<bool(const T& held, const T& other)> sameKey;
    std::function<void(T& kept, const T& incoming)> mergeRecorded;
    // The same for a row handed over whole (AddOrMerge of a temporary), free
    // to take its parts; mergeRecorded serves when it is unset.
    std::function<void(T& kept, T&& incoming)> mergeRecordedTaking;
    std::function<bool(const T& a, const T& b)> lessUsed;  // a is of less use than b
    std::function<bool(T& row)> keep;
    std::function<bool(int32_t storedVersion, std::vector<std::string>& cells)> upgrade;
    std::function<void(T& kept, const T& incoming)> mergeTaken;
    bool isPrivate = false;
    bool receiveOnly = false;
    // The key that sameKey compares, as one text, where the row type has one:
    // two rows have the same key exactly when their texts are equal. Loading
    // then finds a repeated key by index, not by comparing each row with every
    // row before it, and stays linear at any capacity.
    std::function<std::string(const T& row)> keyText;
    // Where the key holds within a distance and so has no text (events
    // seconds apart, places a few tiles apart): the row's key groups. Loading
    // then compares a row only with the held rows filed under its groups.
    // A store with a key needs one of the two, or its load grows with the
    // square of its rows.
    std::function<KeyGroups(const T& row)> keyGroups;
};

// What the host sees of a store. The order of the operations is fixed.
class Base {
public:
    virtual ~Base() = default;
    virtual void Load() = 0;
    // Lets go of every row and record, and of what its saver knows, as a
    // store just built holds none: for a load made again from files read
    // anew. No save of it may be queued.
    virtual void Forget() = 0;
    virtual void SaveIfChanged(uint64_t now, bool force) = 0;
    // A part of a walk of the save spread over frames: at most `mostRows`
    // changed rows are handed (of the rows that went, every one, unless the
    // walk ends early, when they wait with the rest of its rows). A walk,
    // from its first part to the one that returns false, hands the rows as
    // its first part found them; rows changed or added after that wait for
    // the next walk, so that a walk ends whatever the store does. True when
    // rows of the walk are left for a later part.
    virtual bool SavePart(uint64_t now, size_t mostRows) = 0;
    virtual const std::string& Title() const = 0;
    virtual const std::string& ListName() const = 0;
    virtual int32_t Version() const = 0;
    virtual bool TakesShared() const = 0;
    virtual bool GivesShared() const = 0;
    virtual void NoteRemovals(int64_t now) = 0;
    virtual void Export(std::vector<std::pair<std::string, std::string>>& rows, std::vector<std::string>& removed) = 0;
    virtual int32_t Take(const std::string& text, int32_t kind, const std::string& from, int64_t now) = 0;
    virtual bool TakeGone(const std::string& text, int64_t now) = 0;
    virtual void ForgetOldGone(int64_t now) = 0;
    virtual const Origin* FromOf(const std::string& sharedText) const = 0;
    virtual size_t Size() const = 0;
    virtual uint32_t CountFrom(int32_t kind) const = 0;
    virtual std::string SharedTextOf(const std::string& text) const = 0;
    virtual const std::vector<std::string>& Columns() const = 0;
    virtual bool HasOwnIds() const = 0;
    virtual int32_t Generation() const = 0;
    // True when the store has no key, or finds a row's key among its rows by
    // the key's text or groups.
    virtual bool KeysIndexed() const = 0;
};

// Every store, in the order they were built. Does not own them.
std::vector<Base*>& AllStores();

// The host's load walk: `Load` of every store, first to last. A fault that
// leaves a store's `Load` ends the walk; that store and the ones after it are
// then not saved until a later walk loads them.
void LoadAllStores();
// `Forget` of every store, and the walks' records of them let go.
void ForgetAllStores();
// The host's save walk: `SaveIfChanged(now, force)` of every store, first to
// last, leaving out the stores that the last load walk did not finish and
// every store of a section that one of those shares.
void SaveAllStores(uint64_t now, bool force);
// One frame's turn of the walk, for a save spread over frames: parts of the
// changed rows of the store at `next` and the ones after it (unless the walk
// leaves them out) are handed until `budgetMs` of the calling thread, by
// platform::PerfMs, is spent; `next` moves on as each store has none left. A
// store's first part in the turn is kRowsPerTurn rows (kFewRowsPerTurn once
// half the budget is spent); each next one half as many as the rest of the
// budget holds at the pace of the one before, at most twice as many; the
// turn ends when that is fewer than kFewRowsPerTurn. False, having saved
// nothing, once every store had its turn.
inline constexpr size_t kRowsPerTurn = 50;
inline constexpr size_t kFewRowsPerTurn = 8;
bool SaveStoreInTurn(uint64_t now, size_t& next, double budgetMs);

namespace detail {
// A signed decimal number: optional sign, then digits; 0 without digits.
int64_t ReadDecimal(std::string_view text);
// Leading hexadecimal digits as an unsigned number; 0 without any.
uint64_t ReadHex(std::string_view text);
std::string Hex16(uint64_t value);
// True when a stamp lies more than kGoneKeptSeconds before now.
inline bool Expired(int64_t stamp, int64_t now) {
    return stamp < now && static_cast<uint64_t>(now) - static_cast<uint64_t>(stamp) > static_cast<uint64_t>(kGoneKeptSeconds);
}
// value + 1, staying at the largest value.
inline int64_t Plus1(int64_t value) { return value == INT64_MAX ? value : value + 1; }
// True when a removed-row record (removed, restored) is newer than the one
// held of its row, which it then replaces: its later time is later, or the
// same with a later restoration.
inline bool NewerGone(int64_t removedAt, int64_t restoredAt, int64_t heldRemovedAt, int64_t heldRestoredAt) {
    const int64_t newer = std::max(removedAt, restoredAt);
    const int64_t heldNewer = std::max(heldRemovedAt, heldRestoredAt);
    return newer > heldNewer || (newer == heldNewer && restoredAt > heldRestoredAt);
}
// Writes the note's log line.
void LogNote(const std::string& title, const std::string& list, const std::string& text);
// A store leaves the list and the walk's records.
void Leave(Base* store);
// The stores of this title are not to be written in this session: one of them
// left rows in the old place that it could not take.
void HoldSection(const std::string& title);

// The number of a read of stored rows: 1, 2, ... over the process.
uint32_t NextReadNumber();

// The parts of the store's work that do not depend on the row type, compiled
// once here rather than with every row type.

// The section of an AsLoaded or Exact handle; for a plain handle, `copy`
// made of its keys and their texts.
const settings::KeyValues& WholeSection(const Config& section, settings::KeyValues& copy);
// A key of a section that is a row of a list, its number and its text.
struct NumberedRow {
    const std::pair<const std::string, std::string>* entry = nullptr;
    int number = 0;
    // The key is the list's name and the number as Decimal writes it (no leading zero).
    bool canonical = false;
    const std::string& Key() const { return entry->first; }
    const std::string& Text() const { return entry->second; }
};
// The keys that are rows of the list (the list's name and 1 to 9 digits), in
// the order a load reads them: by number, then by key text. The other keys
// that start with the list's name go to `others`, when given, in key order.
std::vector<NumberedRow> NumberedRows(const settings::KeyValues& keys, const std::string& list,
                                      std::vector<const std::string*>* others = nullptr);
// What a read learned of a row it took, while the row's stored text was at
// hand: whether that text is the row's text under the key the row writes.
struct ReadNote {
    bool made = false;  // false: the row is looked at again
    bool written = false;
    uint64_t fingerprint = 0;
    uint64_t onFile = 0;  // KeysPrint of the row's keys as read, when written
    int64_t number = 0;
};
// The keys of a section that start with a list's name: its rows, as
// NumberedRows gives them, and the others.
struct ListKeys {
    std::vector<NumberedRow> rows;
    std::vector<const std::string*> others;
};
// Finds the texts of a section's keys, those of the form prefix + number
// (as record::Decimal writes the number) for the given prefixes by their
// number: a walk over every row of a store looks up each row's keys without
// a search of the whole section.
class SectionLookup {
public:
    // `first`: the keys of the first prefix as NumberedRows gives them, when known.
    SectionLookup(const Config& section, const std::vector<std::string>& prefixes,
                  const std::vector<NumberedRow>* first = nullptr);
    SectionLookup(const SectionLookup&) = delete;
    SectionLookup& operator=(const SectionLookup&) = delete;
    // The key's text, or null when the section does not hold the key.
    const std::string* Find(const std::string& key) const;

private:
    const Config& m_section;
    settings::KeyValues m_copy;
    // For each prefix: its keys by number (those it walked, or `first`).
    std::vector<std::string> m_prefixes;
    std::vector<std::vector<NumberedRow>> m_walked;
    std::vector<const std::vector<NumberedRow>*> m_numbered;
    // Where the last number found was: a walk in number order looks there first.
    mutable std::vector<size_t> m_next;
};
// True when one of the keys is a row key of the list.
bool HasRowKey(const std::vector<std::string>& keys, const std::string& list);
// True when the key has a form that a save of the list's store removes when
// it did not write it: a row key, a removed-row or origin record key, or a
// key of one of its nested lists.
bool Removable(const std::string& key, const std::string& list, const std::vector<std::string>& nestedLists);
// The texts of the notes of a load.
std::string LaterVersionNote(int32_t stored, int32_t version);
std::string UnreadRowsNote(int32_t count);
std::string TrimNote(size_t rows, size_t capacity, bool ranked);

// A shared row text taken apart, ready for the row's field function.
class RowTextParts {
public:
    RowTextParts() = default;
    RowTextParts(const RowTextParts&) = delete;
    RowTextParts& operator=(const RowTextParts&) = delete;
    // False when the text is not a row text with at least `minCells` cells.
    bool Read(const std::string& text, int32_t minCells);
    // Reading fields over the row's cells, number and nested lists.
    record::Fields& Fields() { return m_fields; }

private:
    std::vector<std::string> m_cells;
    record::Fields m_fields{record::kRead};
};

// The three cells of a removed-row record; false when the text has not
// exactly three.
bool SplitGoneText(const std::string& text, int64_t& removedAt, int64_t& restoredAt, std::string& rowText);
std::string GoneText(int64_t removedAt, int64_t restoredAt, const std::string& sharedRowText);
// Takes one origin record's text into the map, unless its key fingerprint is
// held already.
void ReadOrigin(const std::string& text, std::map<uint64_t, Origin>& origins);
// The keys a save wrote. A key of the form prefix + number, one of the
// prefixes given and the number as Decimal writes it, is kept as its number;
// any other key whole.
class WrittenKeys {
public:
    explicit WrittenKeys(std::vector<std::string> prefixes);
    void Add(const std::string& key);
    bool Holds(const std::string& key) const;

private:
    // The prefix of `key` and its number; false when it has none of them.
    bool Numbered(const std::string& key, size_t& prefix, int& number) const;

    std::vector<std::string> m_prefixes;
    // Each prefix's numbers, sorted when looked into.
    mutable std::vector<std::vector<int>> m_numbers;
    mutable std::vector<bool> m_sorted;
    std::unordered_set<std::string> m_others;
};
// Writes every origin record, in key order, under list + ".from" + k.
void WriteOrigins(Config& section, const std::string& list, const std::map<uint64_t, Origin>& origins,
                  WrittenKeys& written);
// Drops the origin records of fingerprints not kept; true when one was dropped.
bool KeepOrigins(std::map<uint64_t, Origin>& origins, const std::unordered_set<uint64_t>& kept);
uint32_t CountFrom(const std::map<uint64_t, Origin>& origins, int32_t kind);

// The row fingerprint of a row's fields in shared writing mode, joining the
// cells in `joined` (its storage used again).
uint64_t RowFingerprint(const record::Fields& shared, std::string& joined);
// The newest of the row's local times: the numbers of the cells that its
// full form writes and its shared form leaves empty.
int64_t NewestTime(const record::Fields& full, const record::Fields& shared);

// Where the row at `position` is once the rows that `dropped` marks went
// (the position of the first kept row from it on); kNoPosition stays.
size_t PositionAfterDrops(size_t position, const std::vector<bool>& dropped);
// Clears both flags of the state at the position and lists the position;
// nothing when there is no state for it yet.
void Touch(std::vector<RowState>& states, std::vector<size_t>& touched, size_t position);
// Touch of every position from `position` on.
void TouchFrom(std::vector<RowState>& states, std::vector<size_t>& touched, size_t position);
// The states after the rows that `dropped` marks (by their positions before)
// went and the others moved up: each kept row's fingerprint and the place of
// its text go with it, and its new position is listed to be written.
void FollowRows(std::vector<RowState>& states, std::vector<size_t>& touched, const std::vector<bool>& dropped);
// Writes the keys of the row at `to` from the values of the keys that the
// row at `from` wrote (`keys`, of the list or nested-list names `prefixes`
// and the number `from`), the row's text being there as it is; false, having
// written nothing, when a key is not of that form or holds no value.
bool CopyRowKeys(Config& section, const std::vector<std::string>& prefixes, const std::vector<std::string>& keys,
                 size_t from, size_t to, RowState& state, WrittenKeys& written);
// Lists the position (its flags stay as they are).
void List(std::vector<RowState>& states, std::vector<size_t>& touched, size_t position);
// Adds listed states up to `rows`.
void UpdateRowStates(std::vector<RowState>& states, std::vector<size_t>& touched, size_t rows);
// The listed positions below `rows`, in order, each once.
std::vector<size_t> ListedRows(const std::vector<size_t>& touched, size_t rows);
// After a save that wrote every listed row: their fingerprints are the saved
// ones, and no position is listed. Their texts go, unless `keepTexts`.
void Saved(std::vector<RowState>& states, std::vector<size_t>& touched, bool keepTexts);
// A row's keys from its fields in full and shared writing mode.
RowKeys KeysOf(const record::Fields& full, const record::Fields& shared);
// The same into `text`, its storage and `joined`'s used again.
void KeysInto(RowKeys& text, const record::Fields& full, const record::Fields& shared, std::string& joined);
// Writes a row's keys: L + N and the nested lists' keys S + N of the
// non-empty ones; the state keeps them.
void WriteRowKeys(Config& section, const std::string& list, int64_t number, const RowKeys& text, RowState& state,
                  WrittenKeys& written);
// Notes in the state the keys that a row writes, and whether the section
// holds the row's text in each of them.
void NoteRowKeys(const SectionLookup& section, const std::string& list, int64_t number, const RowKeys& text,
                 RowState& state);
// The text of one origin record.
std::string OriginText(uint64_t fingerprint, const Origin& origin);
// True when the section holds every origin record, in key order, under
// list + ".from" + k.
bool OriginsHeld(const Config& section, const std::string& list, const std::map<uint64_t, Origin>& origins);
// Positions filed under key fingerprints: an open-addressing table in one
// block (no allocation for each entry) of 8 bytes an entry, for indexes of up
// to a million rows. Fingerprints are kept shortened, so that entries of
// other keys may share one: a lookup asks the caller which of them hold.
class PrintTable {
public:
    // The least position filed under the print for which `holds(position)`
    // is true; kNoPosition when none is.
    template <class Holds>
    size_t Find(uint64_t print, Holds holds) const {
        size_t found = kNoPosition;
        if (m_slots.empty()) return found;
        const uint32_t code = Code(print);
        for (size_t at = Home(code);; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[at];
            if (slot.position == kFree) return found;
            if (slot.code == code && slot.position < found && holds(slot.position)) found = slot.position;
        }
    }
    // Find, filing `position` under the print when it finds none.
    template <class Holds>
    size_t FindOrFile(uint64_t print, size_t position, Holds holds) {
        Grow(m_count + 1);
        const uint32_t code = Code(print);
        size_t found = kNoPosition;
        size_t at = Home(code);
        for (; m_slots[at].position != kFree; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[at];
            if (slot.code == code && slot.position < found && holds(slot.position)) found = slot.position;
        }
        if (found != kNoPosition) return found;
        m_slots[at] = Slot{code, static_cast<uint32_t>(position)};
        ++m_count;
        return found;
    }
    // Files the position under the print, unless it is filed there.
    void File(uint64_t print, size_t position);
    // Takes the position filed under the print out, where it is.
    void Erase(uint64_t print, size_t position);
    // Room for `count` entries without growing.
    void Reserve(size_t count) { Grow(count); }
    size_t Size() const { return m_count; }
    // Calls move(position) for each entry: it may change the position, and
    // answers false to drop the entry.
    template <class Move>
    void MoveAll(Move move) {
        // A slot's place depends on its fingerprint alone: positions change
        // where they are, and the dropped entries go after.
        bool dropped = false;
        for (Slot& slot : m_slots) {
            if (slot.position == kFree) continue;
            size_t position = slot.position;
            if (move(position)) {
                slot.position = static_cast<uint32_t>(position);
            } else {
                slot.position = kDropped;
                dropped = true;
            }
        }
        if (dropped) EraseDropped();
    }

private:
    static constexpr uint32_t kFree = UINT32_MAX;
    static constexpr uint32_t kDropped = UINT32_MAX - 1;
    // Empties the slot, moving back into it the entries whose probe passes it.
    void EraseAt(size_t hole);
    void EraseDropped();
    struct Slot {
        uint32_t code = 0;
        uint32_t position = kFree;
    };
    static uint32_t Code(uint64_t print) { return static_cast<uint32_t>(print >> 32 ^ print); }
    size_t Home(uint32_t code) const;
    void Place(const Slot& slot);
    void Grow(size_t count);
    std::vector<Slot> m_slots;  // a power of two of them, at most 7 in 10 taken
    size_t m_count = 0;
};

// The first row of each number (own numbers, or positions): by a table of
// the numbers where they lie close together, else by a hash map.
class FirstRows {
public:
    explicit FirstRows(const std::vector<int64_t>& numbers);
    // The first row of the number; kNoPosition when none has it.
    size_t Of(int64_t number) const;

private:
    bool m_dense = true;
    std::vector<size_t> m_table;
    std::unordered_map<int64_t, size_t> m_map;
};
// The keys of the section that a full save of `self` (the rows of each
// number by `numbers`, `gone` and `origins` records held, the row states as
// noted) would remove: of its forms, not its rows' or records' keys, not
// another store's. `listKeys`: the section's keys of the list, when known.
// `claims`: ClaimsOfOthers(self).
std::vector<std::string> StrayKeys(const Config& section, const Base* self, const std::vector<std::string>& claims,
                                   const std::vector<std::string>& nestedLists, const std::vector<RowState>& states, const std::vector<int64_t>& numbers,
                                   size_t gone, size_t origins, const ListKeys* listKeys = nullptr);
// Removes the old keys that this save did not write.
void RemoveUnwritten(Config& section, const std::vector<std::string>& oldKeys,
                     const WrittenKeys& written);
// Removes the removed-row and origin record keys numbered from the held
// counts up to the counts written before.
void RemoveRecordsFrom(Config& section, const std::string& list, size_t gone, size_t goneWritten, size_t origins,
                       size_t originsWritten);
// The first parts of the keys of the other stores of `self`'s section
// (their lists, records and nested lists), which are theirs alone.
std::vector<std::string> ClaimsOfOthers(const Base* self);
// True when the key is a numbered key of one of the claims.
bool Claimed(const std::vector<std::string>& claims, const std::string& key);
// Removes every key of the section that a full save of the list did not
// write and that has one of its forms and is claimed by no other store.
void RemoveNotWritten(Config& section, const std::string& list, const std::vector<std::string>& nestedLists,
                      const std::vector<std::string>& claims, const WrittenKeys& written);

// The writer's side of a store: what its section holds of it and the texts
// of the rows it has yet to write. Read and changed under `lock` alone: by
// the jobs that the store hands the file writer, and by the store's load.
struct Saver {
    std::mutex lock;
    std::string title;
    std::string list;
    int32_t version = 1;
    std::vector<std::string> nestedLists;
    bool hasOwnIds = false;
    std::vector<std::string> claims;  // see ClaimsOfOthers
    std::vector<RowState> states;
    // The positions whose states may have a flag clear, or whose fingerprint
    // may differ from the saved one (see RowState::listed); a save looks at
    // these rather than at every row.
    std::vector<size_t> touched;
    std::vector<std::string> gone;  // the removed-row records' texts, in order
    std::map<uint64_t, Origin> origins;
    bool recordsChanged = false;
    bool tookOldRows = false;
    uint32_t savedCount = 0;
    bool savedKnown = false;
    uint64_t sameSince = 0;
    bool fullSaveDone = false;
    uint64_t lastFullSave = 0;
    uint32_t goneWritten = 0;
    uint32_t originsWritten = 0;
    // What a load found of the section: the keys of the store's forms that
    // are none of its rows' or records' (the next full save removes them),
    // whether the section holds the records as they are, and the section's
    // outside stamp when the store knew all of its keys.
    std::vector<std::string> strays;
    bool recordsOnFile = false;
    uint64_t sectionSeen = 0;
    // The section holds L + ".schema" as this store writes it (while the
    // section is as the store left it).
    bool schemaOnFile = false;
    // Read by the game's thread: the saver holds changes it has not written
    // (it is to be handed the time again), or lacks the text of a row it is
    // to write (every row's text is to be handed).
    std::atomic<bool> unsaved{false};
    std::atomic<bool> wantsAll{false};
    // Read by the game's thread: the store's handings queued on the writer
    // and not yet applied.
    std::atomic<uint32_t> queued{0};
    // The copies of rows of the parts of a save in turns, once the writer
    // made their keys (each a std::vector<std::pair<size_t, T>>): let go on
    // the game's thread at the store's next handings, so that the writer
    // frees none of that thread's allocations (freed there, they come back to
    // it in bursts within its frames).
    std::mutex spentLock;
    std::vector<std::shared_ptr<void>> spent;
};

// What a store hands its saver at a save: the time, how its rows moved since
// the last handing, the texts of the rows that changed, and its records
// when they changed.
struct Handing {
    uint64_t now = 0;
    bool force = false;
    bool dirty = false;
    bool tookOldRows = false;
    bool all = false;  // every row's text is handed
    size_t rows = 0;
    uint64_t stamp = 0;  // the section's outside stamp
    // The rows that went, in order, each by the positions the rows had then.
    std::vector<std::vector<bool>> drops;
    // The copies of the rows that changed: their count, each one's position,
    // and its keys (made on the writer, valid until the next call).
    size_t copies = 0;
    std::function<size_t(size_t copy)> positionOf;
    std::function<const RowKeys&(size_t copy)> keysOf;
    // After an outside change of the section: the texts of the other rows,
    // made only where a save needs them.
    std::vector<std::pair<size_t, std::shared_ptr<const KeysSource>>> spares;
    bool records = false;
    std::vector<std::string> gone;
    std::map<uint64_t, Origin> origins;
    // More parts of this save follow: the saver writes once the last is in.
    bool more = false;
};

// Brings the saver up to the handing and, as the save logic decides, writes
// the store's keys into its world section. Runs on the file writer.
void Apply(Saver& saver, Handing& handing);
// The part of a load's settling that does not depend on the row type: the
// states hold the rows' keys and fingerprints; `numbers` are the rows'
// numbers, `gone` the removed-row records' texts, `listKeys` the section's
// keys of the list.
void Settle(Saver& saver, const Config& section, const Base* self, const std::vector<int64_t>& numbers,
            std::vector<std::string> gone, const std::map<uint64_t, Origin>& origins, const ListKeys& listKeys);

// The positions 0..n-1 ordered by `less`, stably.
std::vector<size_t> StableOrder(size_t n, const std::function<bool(size_t, size_t)>& less);
// The positions of the texts ordered by `lessUsed` where it tells them apart
// (when given), then by text, then by position.
std::vector<size_t> DropOrder(const std::vector<std::string>& texts, const std::function<bool(size_t, size_t)>& lessUsed);
}  // namespace detail

template <class T>
class Store : public Base {
public:
    struct Gone {
        T row;
        int64_t removedAt = 0;
        int64_t restoredAt = 0;
    };

    explicit Store(const Options<T>& options);
    ~Store() override;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void Load() override;
    void Forget() override;
    // Hands the saver what changed since the last save, as copies of the
    // changed rows and notes of the rows that went; the file writer makes
    // their texts and writes them (see detail::Apply).
    void SaveIfChanged(uint64_t now, bool force) override;
    bool SavePart(uint64_t now, size_t mostRows) override;
    const std::string& Title() const override { return m_options.title; }
    const std::string& ListName() const override { return m_options.list; }
    int32_t Version() const override { return m_options.version; }
    bool TakesShared() const override {
        return static_cast<bool>(m_options.sameKey) && !m_options.isPrivate && !m_readOnly;
    }
    bool GivesShared() const override { return TakesShared() && !m_options.receiveOnly; }
    void NoteRemovals(int64_t now) override;
    void Export(std::vector<std::pair<std::string, std::string>>& rows, std::vector<std::string>& removed) override;
    int32_t Take(const std::string& text, int32_t kind, const std::string& from, int64_t now) override;
    bool TakeGone(const std::string& text, int64_t now) override;
    void ForgetOldGone(int64_t now) override;
    const Origin* FromOf(const std::string& sharedText) const override;
    size_t Size() const override { return m_rows.size(); }
    uint32_t CountFrom(int32_t kind) const override;
    std::string SharedTextOf(const std::string& text) const override;
    const std::vector<std::string>& Columns() const override { return m_nestedLists; }
    bool HasOwnIds() const override { return m_hasOwnIds; }
    int32_t Generation() const override { return m_generation; }
    bool KeysIndexed() const override {
        return !m_options.sameKey || m_options.keyText || m_options.keyGroups;
    }

    void Note(const std::string& text);
    void ReadGone(const Config& section);
    // The newest kMostGone records stay, newest first, when there are more.
    static void KeepNewestGone(std::vector<Gone>& gone);
    // Reads the section's rows of the list (`numbered`, as NumberedRows gives them).
    // `notes`, when given, gets a note of each row taken, by its position.
    void ReadRows(const Config& section, const std::vector<detail::NumberedRow>& numbered, int32_t storedVersion,
                  int32_t& bad, std::vector<detail::ReadNote>* notes = nullptr);
    void Trim();
    void SetAside(const T& row);
    void DropMarked(const std::vector<bool>& drop, size_t kept);
    // The saver is told which rows stayed when the marked ones went.
    void RowsDropped(const std::vector<bool>& dropped);
    void TakeSnapshot();
    bool ParseRowText(const std::string& text, T& row) const;
    int64_t NewestTimeOf(const T& row) const;
    void RememberOrigin(const std::string& sharedText, int32_t kind, const std::string& from);
    void Changed(const T* row, bool count);
    // Counts a change that leaves every held row where and as it was (a row
    // being read or taken, not held yet): the store is marked changed and
    // its generation rises; no row is looked at again by the next save.
    void CountChange();
    // The kept row the row was merged into, or the appended copy; null when
    // the store is full and has no rank to make room by.
    T* AddOrMerge(const T& row, bool* added = nullptr);
    // The same for a row handed over: moved in when appended, merged by
    // mergeRecordedTaking where the store has it.
    T* AddOrMerge(T&& row, bool* added = nullptr);

    // The row's text in a writing mode: own number, cells, nested lists.
    std::string RowText(const T& row, int32_t mode) const;
    // True when the last Load ran to its end and the store may be written.
    bool MayWrite() const { return m_loadFinished && !m_readOnly && !m_readOnlySeen; }
    // True while the store holds changes that no file holds yet: changed
    // since the last save, or handed and not yet written (a change of local
    // times alone waits up to kFullSaveEveryMs).
    bool Unsaved() const { return m_dirty || m_saver->unsaved.load() || m_saver->queued.load() > 0; }
    // The writer's side; its parts are read under its lock.
    detail::Saver& SaverOf() { return *m_saver; }

    Options<T> m_options;
    std::vector<T> m_rows;
    std::vector<std::string> m_nestedLists;
    std::vector<std::string> m_columns;
    std::string m_problems;
    int32_t m_generation = 0;
    bool m_dirty = false;
    bool m_readOnly = false;
    // The last load took rows from the old main file, and no handing that
    // ended a walk with its rows (or a whole save) has handed them since.
    bool m_tookOldRows = false;
    std::vector<T> m_snapshot;
    std::vector<T> m_setAside;
    std::vector<Gone> m_gone;
    std::map<uint64_t, Origin> m_origins;
    int32_t m_snapshotGeneration = 0;
    bool m_snapshotHeld = false;
    bool m_hasOwnIds = false;
    bool m_recordsChanged = false;
    // The last Load ran to its end (a fault inside it leaves this false).
    bool m_loadFinished = false;
    // A load of this session found a later row format: nothing is written
    // for the rest of the session.
    bool m_readOnlySeen = false;
    // A read of stored rows is under way; `m_reads` numbers the last read
    // begun, uniquely among the reads of every store of the process (a store
    // built again does not repeat a number).
    // Until it ends the rows change only by the reader's appends and by what
    // `keep` does, so a keep hook may carry what it worked out over the rows
    // from one row to the next.
    bool m_reading = false;
    uint32_t m_reads = 0;
    // What the saver is told at the next save: the positions of the rows
    // that changed (a flag a row, and a list; while a walk of the save in
    // turns is under way, rows that change for the first time since it
    // found them wait in a list of their own for the next), or that every
    // row may have; the rows that went, in order; how many of the rows the
    // saver knows, at their present positions.
    static constexpr uint8_t kChangedNow = 1;
    static constexpr uint8_t kChangedLater = 2;
    std::vector<uint8_t> m_changed;
    std::vector<size_t> m_changedList;
    std::vector<size_t> m_laterList;
    bool m_allChanged = false;
    std::vector<std::vector<bool>> m_drops;
    size_t m_savedRows = 0;
    // The rows the saver was told of at the last handing, where the rows
    // that went since are not counted out.
    size_t m_handedRows = 0;
    // A walk of the save in turns is under way at this store: its first part
    // was handed and its last was not. It hands the rows below m_walkEnd (at
    // their present positions), those it found, and ends early, at its next
    // part, once m_walkClosing is set.
    bool m_walk = false;
    bool m_walkClosing = false;
    size_t m_walkEnd = kNoPosition;
    // A save in parts under way: every row the saver knows from this
    // position on is still to be handed, as changed (the store changed as a
    // whole, or rows of own numbers from the first that went); and, after a
    // change of the section from outside, the rows from this one on that are
    // handed no text go along as spares. kNoPosition: none.
    size_t m_changedFrom = kNoPosition;
    size_t m_sparesFrom = kNoPosition;

private:
    record::Fields Run(T& row, int32_t mode) const {
        record::Fields fields(mode);
        m_options.fields(fields, row);
        return fields;
    }
    bool SameKey(const T& held, const T& other) const { return m_options.sameKey(held, other); }
    // The held rows by key text or key group, where the row type gives them.
    struct KeyIndex;
    template <class Held, class RowOf>
    KeyIndex IndexOf(const std::vector<Held>& held, RowOf rowOf) const;
    // The position of the first held row with the key of `row`, or the
    // number of held rows when none has it: by the index where the row type
    // gives key texts or groups, else by a scan.
    template <class Held, class RowOf>
    size_t Find(const KeyIndex& index, const std::vector<Held>& held, RowOf rowOf, const T& row) const;
    // Files the row, held at `position`, in the index.
    void File(KeyIndex& index, const T& row, size_t position) const;
    // True, filing the row (it is appended next), when no held row has its key.
    template <class Held, class RowOf>
    bool Hold(KeyIndex& index, const std::vector<Held>& held, RowOf rowOf, const T& row) const;
    // The fingerprint of the row's key text.
    uint64_t KeyPrint(const T& row) const { return Fingerprint(m_options.keyText(row)); }
    // The position of the first held row with the key of `row` by a look at
    // every row; the row count when none.
    size_t Scan(const T& row) const;
    // Where the row type gives key texts, the held rows are indexed by them
    // for as long as they are held (rather than for a read alone): the index
    // follows the store's own operations, files the rows appended since it
    // last looked, files again the rows it handed out (they may have been
    // changed through the pointer), is made again when the rows are fewer or
    // in other storage than it knew, or after a change that left it not
    // knowing the first or the last row, and believes a position it finds
    // only when the row there has the key text.
    // The index, brought up to the rows.
    KeyIndex& HeldKeys() const;
    // The position of the first held row with the key of `row`, by the index
    // of the held rows; the row count when none.
    size_t FindHeld(const T& row) const;
    // True, filing the row in the index of the held rows (it is appended
    // next), when no held row has its key.
    bool HoldHeld(const T& row);
    // The position was handed out, or its row changed: the row is filed again
    // before the next lookup.
    void HandedOut(size_t position);
    // The rows were moved from the storage at `from`: the index follows them.
    void RowsMoved(const T* from);
    // A row was appended to the rows, which were at `from` before: the index
    // files it.
    void RowAppended(const T* from);
    // The store counted a change of its own right after the index looked at
    // the rows (the index follows the change itself).
    void KeysCounted();
    mutable std::unique_ptr<KeyIndex> m_heldKeys;
    // The index of the rows while a read of stored rows is under way.
    KeyIndex* m_readIndex = nullptr;
    // AddOrMerge, copying or moving the row in.
    template <class Row>
    T* Put(Row&& row, bool* added);

public:
    // The position of the first row of the row's key (by the index of the
    // held rows where the row type gives key texts, by the read's index while
    // a read is under way); the row count when none.
    size_t HeldOfKey(const T& row) const;
    // Merges the row into a held row, keeping the index of it true.
    void MergeIntoHeld(T& held, const T& row, const std::function<void(T&, const T&)>& merge);
    // The rows that `dropped` marks (by their positions before) went, the
    // others moving up: the index of the held rows follows them.
    void KeysDropped(const std::vector<bool>& dropped);

private:
    // Hands the saver, after a load, what the section holds of the rows.
    // Called with the saver's lock held. `listKeys`: the section's keys of
    // the list, as the load found them;
    // `notes`: the read's notes of the rows, where they still hold.
    void Settle(const Config& section, const detail::ListKeys& listKeys, std::vector<detail::ReadNote> notes,
                size_t read, bool wasUnsaved);
    // Hands the saver what changed, at most `mostRows` changed rows of it
    // unless every row is to be handed; true when changed rows are left.
    bool Hand(uint64_t now, bool force, size_t mostRows);
    // The row at the position changed since the last handing.
    void Touch(size_t position);
    // The rows that changed after the walk under way found them are to be
    // handed by the next.
    void PromoteLater();
    // Nothing changed since the last handing, as far as the saver is told.
    void ForgetChanges();
    // A saver that knows nothing of the rows.
    std::shared_ptr<detail::Saver> NewSaver() const;

    std::shared_ptr<detail::Saver> m_saver;
    uint64_t m_handedStamp = 0;  // the section's outside stamp at the last handing
};

// Rows of a store that `drop` picks go, the others keep their order; the
// store counts one change when any went. The number that went.
template <class T, class Drop>
size_t DropRows(Store<T>& store, Drop drop) {
    std::vector<bool> dropped(store.m_rows.size());
    size_t count = 0;
    for (size_t i = 0; i < dropped.size(); ++i) {
        dropped[i] = static_cast<bool>(drop(store.m_rows[i]));
        if (dropped[i]) ++count;
    }
    if (count == 0) return 0;
    size_t kept = 0;
    for (size_t i = 0; i < dropped.size(); ++i) {
        if (dropped[i]) continue;
        if (kept != i) store.m_rows[kept] = std::move(store.m_rows[i]);
        ++kept;
    }
    store.m_rows.resize(kept);
    store.CountChange();
    store.RowsDropped(dropped);
    store.KeysDropped(dropped);
    return count;
}


// The store's row list with room reserved for `rows` rows: what a row
// namespace's reference to its rows is set to.
template <class T>
std::vector<T>& ReservedRows(Store<T>& store, size_t rows) {
    store.m_rows.reserve(rows);
    return store.m_rows;
}

}  // namespace ashen::learned

