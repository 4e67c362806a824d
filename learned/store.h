// Learned stores: rows that the modules learn from the game, kept in the
// store's section of the world settings file.
//
// A store is one global `Store<T>` over a row type T with one field function.
// Every store joins `AllStores()` when it is built; the host loads and saves
// them all through `LoadAllStores` and `SaveAllStores`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/record/fields.h"
#include "core/settings/config.h"
#include "learned/row_text.h"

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

// What the save logic knows of the row at one position.
struct RowState {
    bool hashed = false;   // fingerprint is the row's current one
    bool written = false;  // the row's keys hold its current text
    uint64_t fingerprint = 0;
    std::vector<std::string> keys;  // the keys the row wrote at its last write
};

// Who or what a taken row came from.
struct Origin {
    int32_t kind = 1;
    std::string from;
};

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
    // seconds apart): the groups that rows of the row's key can be in, its
    // own group first. Loading then compares a row only with the held rows of
    // those groups.
    std::function<std::vector<std::string>(const T& row)> keyGroups;
};

// What the host sees of a store. The order of the operations is fixed.
class Base {
public:
    virtual ~Base() = default;
    virtual void Load() = 0;
    virtual void SaveIfChanged(uint64_t now, bool force) = 0;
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
};

// Every store, in the order they were built. Does not own them.
std::vector<Base*>& AllStores();

// The host's load walk: `Load` of every store, first to last. A fault that
// leaves a store's `Load` ends the walk; that store and the ones after it are
// then not saved until a later walk loads them.
void LoadAllStores();
// The host's save walk: `SaveIfChanged(now, force)` of every store, first to
// last, leaving out the stores that the last load walk did not finish and
// every store of a section that one of those shares.
void SaveAllStores(uint64_t now, bool force);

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
// Writes the note's log line.
void LogNote(const std::string& title, const std::string& list, const std::string& text);
// A store leaves the list and the walk's records.
void Leave(Base* store);
// The stores of this title are not to be written in this session: one of them
// left rows in the old place that it could not take.
void HoldSection(const std::string& title);
// True when a key has one of the forms that a store of this title other than
// `self` reads and writes.
bool ClaimedByAnother(const Base* self, const std::string& title, const std::string& key);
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
    void SaveIfChanged(uint64_t now, bool force) override;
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

    void Note(const std::string& text);
    void ReadGone(const Config& section);
    void ReadRows(const Config& section, int32_t storedVersion, int32_t& bad);
    void Save(bool full);
    void SaveAll();
    void WriteGone(Config& section, std::unordered_set<std::string>& written);
    void Trim();
    void SetAside(const T& row);
    void DropMarked(const std::vector<bool>& drop, size_t kept);
    void TakeSnapshot();
    bool ParseRowText(const std::string& text, T& row) const;
    int64_t NewestTimeOf(const T& row) const;
    void RememberOrigin(const std::string& sharedText, int32_t kind, const std::string& from);
    void Changed(const T* row, bool count);
    // The kept row the row was merged into, or the appended copy; null when
    // the store is full and has no rank to make room by.
    T* AddOrMerge(const T& row, bool* added = nullptr);

    // The row's text in a writing mode: own number, cells, nested lists.
    std::string RowText(const T& row, int32_t mode) const;
    // The row's fingerprint for change detection.
    uint64_t RowFingerprint(const T& row) const;
    // The fingerprint over every row, computing the ones not hashed yet.
    uint64_t StoreFingerprint();
    // Clears every state when stale, then adds states up to one per row.
    void UpdateRowStates();
    // True when the last Load ran to its end and the store may be written.
    bool MayWrite() const { return m_loadFinished && !m_readOnly && !m_readOnlySeen; }

    Options<T> m_options;
    std::vector<T> m_rows;
    std::vector<std::string> m_nestedLists;
    std::vector<std::string> m_columns;
    std::string m_problems;
    int32_t m_generation = 0;
    bool m_dirty = false;
    bool m_savedKnown = false;
    uint64_t m_savedFingerprint = 0;
    uint32_t m_savedCount = 0;
    uint64_t m_sameSince = 0;
    bool m_readOnly = false;
    bool m_tookOldRows = false;
    std::vector<T> m_snapshot;
    std::vector<T> m_setAside;
    std::vector<Gone> m_gone;
    std::map<uint64_t, Origin> m_origins;
    int32_t m_snapshotGeneration = 0;
    bool m_snapshotHeld = false;
    bool m_hasOwnIds = false;
    bool m_recordsChanged = false;
    std::vector<RowState> m_rowStates;
    bool m_rowStatesStale = true;
    bool m_fullSaveDone = false;
    uint64_t m_lastFullSave = 0;
    uint32_t m_goneWritten = 0;
    uint32_t m_originsWritten = 0;
    // The last Load ran to its end (a fault inside it leaves this false).
    bool m_loadFinished = false;
    // A load of this session found a later row format: nothing is written
    // for the rest of the session.
    bool m_readOnlySeen = false;
    // A read of stored rows is under way; `m_reads` counts the reads begun.
    // Until it ends the rows change only by the reader's appends and by what
    // `keep` does, so a keep hook may carry what it worked out over the rows
    // from one row to the next.
    bool m_reading = false;
    uint32_t m_reads = 0;

private:
    record::Fields Run(T& row, int32_t mode) const {
        record::Fields fields(mode);
        m_options.fields(fields, row);
        return fields;
    }
    bool SameKey(const T& held, const T& other) const { return m_options.sameKey(held, other); }
    std::string Key(const std::string& prefix, int64_t number) const { return prefix + record::Decimal(number); }
    void WriteRow(Config& section, size_t i, std::unordered_set<std::string>& written);
    // The key texts of held rows, or their positions by key group, when the
    // row type gives them; empty otherwise.
    struct KeyIndex {
        std::unordered_set<std::string> keys;
        std::unordered_map<std::string, std::vector<size_t>> groups;
    };
    template <class Held, class RowOf>
    KeyIndex IndexOf(const std::vector<Held>& held, RowOf rowOf) const {
        KeyIndex index;
        if (!m_options.sameKey) return index;
        if (m_options.keyText) {
            index.keys.reserve(held.size() * 2);
            for (const Held& h : held) index.keys.insert(m_options.keyText(rowOf(h)));
        } else if (m_options.keyGroups) {
            for (size_t i = 0; i < held.size(); ++i) index.groups[m_options.keyGroups(rowOf(held[i])).at(0)].push_back(i);
        }
        return index;
    }
    // True, noting the row's key as held (it is appended next), when no held
    // row has the key of `row`: by the index where the row type gives key
    // texts or groups, else by a scan.
    template <class Held, class RowOf>
    bool Hold(KeyIndex& index, const std::vector<Held>& held, RowOf rowOf, const T& row) const {
        if (m_options.keyText) return index.keys.insert(m_options.keyText(row)).second;
        if (m_options.keyGroups) {
            const std::vector<std::string> groups = m_options.keyGroups(row);
            for (const std::string& group : groups) {
                const auto members = index.groups.find(group);
                if (members == index.groups.end()) continue;
                for (const size_t i : members->second)
                    if (i < held.size() && SameKey(rowOf(held[i]), row)) return false;
            }
            index.groups[groups.at(0)].push_back(held.size());
            return true;
        }
        for (const Held& h : held)
            if (SameKey(rowOf(h), row)) return false;
        return true;
    }
    bool Removable(const std::string& key) const;
    void ClearStatesFrom(size_t position);
};

// ---- construction ----------------------------------------------------------

template <class T>
Store<T>::Store(const Options<T>& options) : m_options(options) {
    settings::RegisterStoreFile(m_options.title.c_str());
    T row{};
    record::Fields listing = Run(row, record::kListNames);
    for (auto& [name, text] : listing.m_extras) m_nestedLists.push_back(name);
    m_columns = std::move(listing.m_names);
    m_hasOwnIds = listing.m_hasId;
    AllStores().push_back(this);
}

template <class T>
Store<T>::~Store() {
    detail::Leave(this);
}

template <class T>
void Store<T>::Note(const std::string& text) {
    if (!m_problems.empty()) m_problems += "; ";
    m_problems += text;
    detail::LogNote(m_options.title, m_options.list, text);
}

// ---- row texts ---------------------------------------------------------------

template <class T>
std::string Store<T>::RowText(const T& row, int32_t mode) const {
    T copy = row;
    return record::RowToText<T>(m_options.fields, copy, mode);
}

template <class T>
uint64_t Store<T>::RowFingerprint(const T& row) const {
    T copy = row;
    const record::Fields shared = Run(copy, record::kWriteShared);
    uint64_t hash = FingerprintMore(kFingerprintStart, record::Join(shared.m_cells));
    for (const auto& extra : shared.m_extras) hash = FingerprintMore(hash, extra.second);
    if (shared.m_hasId) hash = FingerprintMore(hash, record::Decimal(shared.m_id));
    return hash;
}

template <class T>
void Store<T>::UpdateRowStates() {
    if (m_rowStatesStale) {
        for (RowState& state : m_rowStates) {
            state.hashed = false;
            state.written = false;
        }
        m_rowStatesStale = false;
    }
    if (m_rowStates.size() < m_rows.size()) m_rowStates.resize(m_rows.size());
}

template <class T>
uint64_t Store<T>::StoreFingerprint() {
    uint64_t hash = kFingerprintStart;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        RowState& state = m_rowStates[i];
        if (!state.hashed) {
            state.fingerprint = RowFingerprint(m_rows[i]);
            state.hashed = true;
        }
        hash ^= state.fingerprint;
        hash *= kFingerprintPrime;
    }
    return hash;
}

template <class T>
bool Store<T>::ParseRowText(const std::string& text, T& row) const {
    const std::vector<std::string> cells = record::Split(text);
    if (cells.size() < 2 || cells.size() % 2 != 0) return false;
    std::vector<std::string> rowCells = record::Split(cells[1]);
    if (rowCells.size() < static_cast<size_t>(std::max(m_options.minCells, 0))) return false;
    struct Pairs {
        const std::vector<std::string>* cells;
    } pairs{&cells};
    record::Fields fields(record::kRead, std::move(rowCells));
    const int64_t id = detail::ReadDecimal(cells[0]);
    fields.m_id = static_cast<int>(std::clamp<int64_t>(id, INT32_MIN, INT32_MAX));
    fields.m_extraUser = &pairs;
    fields.m_extraLookup = [](void* user, const char* name) -> std::string {
        const auto& all = *static_cast<Pairs*>(user)->cells;
        for (size_t i = 2; i + 1 < all.size(); i += 2) {
            if (all[i] == name) return all[i + 1];
        }
        return std::string();
    };
    m_options.fields(fields, row);
    return true;
}

template <class T>
std::string Store<T>::SharedTextOf(const std::string& text) const {
    T row{};
    if (!ParseRowText(text, row)) return std::string();
    return RowText(row, record::kWriteShared);
}

template <class T>
int64_t Store<T>::NewestTimeOf(const T& row) const {
    T copy = row;
    const std::vector<std::string> full = record::Split(record::Join(Run(copy, record::kWrite).m_cells));
    const std::vector<std::string> shared = record::Split(record::Join(Run(copy, record::kWriteShared).m_cells));
    int64_t newest = 0;
    for (size_t i = 0; i < full.size() && i < shared.size(); ++i) {
        if (shared[i].empty() && !full[i].empty()) newest = std::max(newest, detail::ReadDecimal(full[i]));
    }
    return newest;
}

// ---- loading -----------------------------------------------------------------

template <class T>
void Store<T>::Load() {
    m_loadFinished = false;
    const std::string& list = m_options.list;
    m_problems.clear();
    Config section = Config::Exact(m_options.title.c_str());
    const int32_t stored = section.Int((list + ".schema").c_str(), 0);
    m_readOnly = stored > m_options.version;
    if (m_readOnly) m_readOnlySeen = true;
    ReadGone(section);
    if (m_readOnly) {
        Note("was written by a later version (rows of version " + record::Decimal(stored) + ", this build knows " +
             record::Decimal(m_options.version) + "): read as far as it goes, and not written to in this session");
    }
    if (!m_options.sameKey) m_rows.clear();
    const bool wasDirty = m_dirty;
    m_rowStatesStale = true;
    m_fullSaveDone = false;
    int32_t bad = 0;
    ReadRows(section, stored, bad);
    UpdateRowStates();
    m_savedFingerprint = StoreFingerprint();
    m_savedCount = static_cast<uint32_t>(m_rows.size());
    m_dirty = wasDirty;
    m_savedKnown = !wasDirty;
    m_sameSince = 0;
    const Config old = Config::AsLoaded(m_options.title.c_str());
    const std::vector<std::string> oldKeys = old.Keys();
    m_tookOldRows = !oldKeys.empty() && !m_readOnly;
    int32_t oldBad = 0;
    if (m_tookOldRows) {
        ReadRows(old, 0, oldBad);
        ++m_generation;
        m_dirty = true;
        m_rowStatesStale = true;
    } else if (m_readOnly) {
        // Rows of this list left in the old place must stay there: no store
        // of the section may write it, or the old copy would be dropped.
        int number = 0;
        for (const std::string& key : oldKeys) {
            if (record::NumberAfter(key, list, number)) {
                detail::HoldSection(m_options.title);
                break;
            }
        }
    }
    const int32_t count = bad + oldBad;
    if (count > 0) {
        Note(record::Decimal(count) + (count == 1 ? " row" : " rows") + " could not be read and " +
             (count == 1 ? "was" : "were") + " left out");
    }
    Trim();
    m_loadFinished = true;
}

template <class T>
void Store<T>::ReadGone(const Config& section) {
    if (!m_options.sameKey || m_options.isPrivate) return;
    const std::string gonePrefix = m_options.list + ".gone";
    const std::string fromPrefix = m_options.list + ".from";
    int number = 0;
    KeyIndex held = IndexOf(m_gone, [](const Gone& gone) -> const T& { return gone.row; });
    for (const std::string& key : section.Keys()) {
        if (record::NumberAfter(key, gonePrefix, number)) {
            const std::vector<std::string> cells = record::Split(section.Text(key.c_str(), std::string()));
            if (cells.size() != 3) continue;
            T row{};
            if (!ParseRowText(cells[2], row)) continue;
            const int64_t removedAt = detail::ReadDecimal(cells[0]);
            const int64_t restoredAt = detail::ReadDecimal(cells[1]);
            if (removedAt <= 0 || m_gone.size() >= kMostGone) continue;
            if (!Hold(held, m_gone, [](const Gone& gone) -> const T& { return gone.row; }, row)) continue;
            m_gone.push_back(Gone{std::move(row), removedAt, restoredAt});
        } else if (record::NumberAfter(key, fromPrefix, number)) {
            const std::vector<std::string> cells = record::Split(section.Text(key.c_str(), std::string()));
            if (cells.size() != 3) continue;
            Origin origin;
            origin.kind = cells[0] == "2" ? 2 : 1;
            origin.from = cells[1];
            m_origins.emplace(detail::ReadHex(cells[2]), std::move(origin));
        }
    }
}

template <class T>
void Store<T>::ReadRows(const Config& section, int32_t storedVersion, int32_t& bad) {
    const std::vector<std::string> keys = section.Keys();
    std::vector<std::pair<int, const std::string*>> numbered;
    int number = 0;
    for (const std::string& key : keys) {
        if (record::NumberAfter(key, m_options.list, number)) numbered.emplace_back(number, &key);
    }
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return *a.second < *b.second;
    });
    struct Nested {
        const Config* section;
        int number;
    };
    KeyIndex held = IndexOf(m_rows, [](const T& row) -> const T& { return row; });
    ++m_reads;
    // Cleared however the read ends: a throwing field or keep hook must not leave the store "reading".
    struct Reading {
        bool& flag;
        explicit Reading(bool& f) : flag(f) { flag = true; }
        ~Reading() { flag = false; }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
    } reading(m_reading);
    for (const auto& [rowNumber, key] : numbered) {
        const std::string text = section.Text(key->c_str(), std::string());
        std::vector<std::string> cells = storedVersion != 0 ? record::Split(text) : record::SplitPlain(text, '|');
        if (storedVersion < m_options.version && m_options.upgrade && !m_options.upgrade(storedVersion, cells)) {
            ++bad;
            continue;
        }
        if (cells.size() < static_cast<size_t>(std::max(m_options.minCells, 0))) {
            ++bad;
            continue;
        }
        T row{};
        Nested nested{&section, rowNumber};
        record::Fields fields(record::kRead, std::move(cells));
        fields.m_id = rowNumber;
        fields.m_extraUser = &nested;
        fields.m_extraLookup = [](void* user, const char* name) -> std::string {
            const Nested& where = *static_cast<Nested*>(user);
            return where.section->Text((std::string(name) + record::Decimal(where.number)).c_str(), std::string());
        };
        m_options.fields(fields, row);
        if (m_options.keep && !m_options.keep(row)) {
            ++bad;
            continue;
        }
        if (m_options.sameKey && !Hold(held, m_rows, [](const T& other) -> const T& { return other; }, row)) continue;
        m_rows.push_back(std::move(row));
    }
}

// ---- saving ------------------------------------------------------------------

template <class T>
void Store<T>::Changed(const T* row, bool count) {
    m_dirty = true;
    if (count) ++m_generation;
    const std::less<const T*> before;
    if (row && !m_rows.empty() && !before(row, m_rows.data()) && before(row, m_rows.data() + m_rows.size())) {
        const size_t i = static_cast<size_t>(row - m_rows.data());
        if (i < m_rowStates.size()) {
            m_rowStates[i].hashed = false;
            m_rowStates[i].written = false;
        }
    } else {
        m_rowStatesStale = true;
    }
}

template <class T>
void Store<T>::SaveIfChanged(uint64_t now, bool force) {
    if (!MayWrite() || !m_dirty) return;
    UpdateRowStates();
    const uint64_t fingerprint = StoreFingerprint();
    const bool unchanged = m_savedKnown && fingerprint == m_savedFingerprint && m_rows.size() == m_savedCount &&
                           !m_recordsChanged;
    bool full = force || m_tookOldRows;
    if (unchanged && !full) {
        if (m_sameSince == 0) m_sameSince = now == 0 ? 1 : now;
        // A clock that went back counts as no time passed.
        if (now < m_sameSince || now - m_sameSince < kFullSaveEveryMs) return;
    }
    if (!full) full = !m_fullSaveDone || now - m_lastFullSave >= kFullSaveEveryMs;
    if (full) {
        Save(true);
        m_lastFullSave = now;
    } else {
        Save(false);
    }
    m_savedFingerprint = fingerprint;
    m_savedCount = static_cast<uint32_t>(m_rows.size());
    m_savedKnown = true;
    m_dirty = false;
    m_tookOldRows = false;
    m_recordsChanged = false;
    m_sameSince = 0;
}

template <class T>
void Store<T>::WriteRow(Config& section, size_t i, std::unordered_set<std::string>& written) {
    RowState& state = m_rowStates[i];
    state.keys.clear();
    const record::Fields fields = Run(m_rows[i], record::kWrite);
    const int64_t number = fields.m_hasId ? static_cast<int64_t>(fields.m_id) : static_cast<int64_t>(i);
    std::string key = Key(m_options.list, number);
    section.SetText(key.c_str(), record::Join(fields.m_cells));
    written.insert(key);
    state.keys.push_back(std::move(key));
    for (const auto& [name, text] : fields.m_extras) {
        if (text.empty()) continue;
        std::string nestedKey = Key(name, number);
        section.SetText(nestedKey.c_str(), text);
        written.insert(nestedKey);
        state.keys.push_back(std::move(nestedKey));
    }
    state.written = true;
}

template <class T>
bool Store<T>::Removable(const std::string& key) const {
    const std::string& list = m_options.list;
    int number = 0;
    if (record::NumberAfter(key, list, number)) return true;
    if (record::NumberAfter(key, list + ".gone", number)) return true;
    if (record::NumberAfter(key, list + ".from", number)) return true;
    for (const std::string& nested : m_nestedLists) {
        if (record::NumberAfter(key, nested, number)) return true;
    }
    return false;
}

template <class T>
void Store<T>::Save(bool full) {
    UpdateRowStates();
    if (full || !m_fullSaveDone) {
        SaveAll();
        return;
    }
    const std::string& list = m_options.list;
    Config section = Config::Exact(m_options.title.c_str());
    section.SetInt((list + ".schema").c_str(), m_options.version);
    std::vector<std::string> oldKeys;
    std::unordered_set<std::string> written;
    for (size_t i = 0; i < m_rowStates.size(); ++i) {
        if (i < m_rows.size() && m_rowStates[i].written) continue;
        for (std::string& key : m_rowStates[i].keys) oldKeys.push_back(std::move(key));
        m_rowStates[i].keys.clear();
        if (i < m_rows.size()) WriteRow(section, i, written);
    }
    m_rowStates.resize(m_rows.size());
    for (const std::string& key : oldKeys) {
        if (!written.count(key)) section.Remove(key.c_str());
    }
    if (m_recordsChanged) {
        std::unordered_set<std::string> records;
        WriteGone(section, records);
        for (size_t k = m_gone.size(); k < m_goneWritten; ++k) section.Remove(Key(list + ".gone", static_cast<int64_t>(k)).c_str());
        for (size_t k = m_origins.size(); k < m_originsWritten; ++k) {
            section.Remove(Key(list + ".from", static_cast<int64_t>(k)).c_str());
        }
        m_goneWritten = static_cast<uint32_t>(m_gone.size());
        m_originsWritten = static_cast<uint32_t>(m_origins.size());
    }
}

template <class T>
void Store<T>::SaveAll() {
    Config section = Config::Exact(m_options.title.c_str());
    section.SetInt((m_options.list + ".schema").c_str(), m_options.version);
    m_rowStates.resize(m_rows.size());
    std::unordered_set<std::string> written;
    written.reserve(m_rows.size() * 2 + 16);
    for (size_t i = 0; i < m_rows.size(); ++i) WriteRow(section, i, written);
    WriteGone(section, written);
    m_goneWritten = static_cast<uint32_t>(m_gone.size());
    m_originsWritten = static_cast<uint32_t>(m_origins.size());
    for (const std::string& key : section.Keys()) {
        if (written.count(key) || !Removable(key)) continue;
        // A section shared with other stores: their keys are theirs alone.
        if (detail::ClaimedByAnother(this, m_options.title, key)) continue;
        section.Remove(key.c_str());
    }
    m_fullSaveDone = true;
}

template <class T>
void Store<T>::WriteGone(Config& section, std::unordered_set<std::string>& written) {
    const std::string gonePrefix = m_options.list + ".gone";
    const std::string fromPrefix = m_options.list + ".from";
    int64_t k = 0;
    for (const Gone& gone : m_gone) {
        std::string key = Key(gonePrefix, k++);
        section.SetText(key.c_str(), record::Join({record::Decimal(gone.removedAt), record::Decimal(gone.restoredAt),
                                                   RowText(gone.row, record::kWriteShared)}));
        written.insert(std::move(key));
    }
    k = 0;
    for (const auto& [fingerprint, origin] : m_origins) {
        std::string key = Key(fromPrefix, k++);
        section.SetText(key.c_str(), record::Join({origin.kind == 2 ? "2" : "1", origin.from, detail::Hex16(fingerprint)}));
        written.insert(std::move(key));
    }
}

// ---- capacity ----------------------------------------------------------------

template <class T>
void Store<T>::Trim() {
    const size_t n = m_rows.size();
    const size_t capacity = static_cast<size_t>(std::max(m_options.capacity, 0));
    if (n <= capacity) return;
    const size_t k = n - capacity;
    if (m_options.lessUsed) {
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return m_options.lessUsed(m_rows[a], m_rows[b]); });
        std::vector<bool> drop(n, false);
        for (size_t i = 0; i < k; ++i) drop[order[i]] = true;
        DropMarked(drop, capacity);
    } else {
        for (size_t i = capacity; i < n; ++i) SetAside(m_rows[i]);
        m_rows.resize(capacity);
    }
    m_dirty = true;
    ++m_generation;
    m_rowStatesStale = true;
    Note("had " + record::Decimal(static_cast<int64_t>(n)) + " rows to keep and has room for " +
         record::Decimal(static_cast<int64_t>(capacity)) + ": " + record::Decimal(static_cast<int64_t>(k)) +
         (m_options.lessUsed ? " of the least use were dropped" : " at the end were dropped"));
}

// Sets the marked rows aside and keeps the others in order (`kept` of them).
template <class T>
void Store<T>::DropMarked(const std::vector<bool>& drop, size_t kept) {
    std::vector<T> rows;
    rows.reserve(kept);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (drop[i]) {
            SetAside(m_rows[i]);
        } else {
            rows.push_back(std::move(m_rows[i]));
        }
    }
    m_rows = std::move(rows);
}

template <class T>
void Store<T>::SetAside(const T& row) {
    if (!TakesShared() || !m_snapshotHeld) return;
    if (m_setAside.size() < static_cast<size_t>(std::max(m_options.capacity, 0)) + kSetAsideSlack) {
        m_setAside.push_back(row);
        return;
    }
    m_setAside.clear();
    m_snapshot.clear();
    m_snapshotHeld = false;
}

// ---- row operations for modules ----------------------------------------------

template <class T>
void Store<T>::ClearStatesFrom(size_t position) {
    for (size_t i = position; i < m_rowStates.size(); ++i) {
        m_rowStates[i].hashed = false;
        m_rowStates[i].written = false;
    }
}

template <class T>
T* Store<T>::AddOrMerge(const T& row, bool* added) {
    if (added) *added = false;
    ++m_generation;
    m_dirty = true;
    if (m_options.sameKey) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (!SameKey(m_rows[i], row)) continue;
            if (m_options.mergeRecorded) m_options.mergeRecorded(m_rows[i], row);
            if (i < m_rowStates.size()) {
                m_rowStates[i].hashed = false;
                m_rowStates[i].written = false;
            }
            return &m_rows[i];
        }
    }
    if (m_rows.size() >= static_cast<size_t>(std::max(m_options.capacity, 0))) {
        if (!m_options.lessUsed || m_rows.empty()) return nullptr;
        size_t candidate = 0;
        for (size_t i = 1; i < m_rows.size(); ++i) {
            if (m_options.lessUsed(m_rows[i], m_rows[candidate])) candidate = i;
        }
        SetAside(m_rows[candidate]);
        ClearStatesFrom(candidate);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(candidate));
    }
    m_rows.push_back(row);
    if (m_rows.size() - 1 < m_rowStates.size()) {
        m_rowStates[m_rows.size() - 1].hashed = false;
        m_rowStates[m_rows.size() - 1].written = false;
    }
    if (added) *added = true;
    return &m_rows.back();
}

// ---- removed rows, origins and sharing ---------------------------------------

template <class T>
void Store<T>::TakeSnapshot() {
    m_snapshot = m_rows;
    m_setAside.clear();
    m_snapshotGeneration = m_generation;
}

template <class T>
void Store<T>::NoteRemovals(int64_t now) {
    if (!TakesShared()) return;
    if (!m_snapshotHeld) {
        m_snapshotHeld = true;
        TakeSnapshot();
        return;
    }
    if (m_generation == m_snapshotGeneration) return;
    for (size_t i = 0; i < m_snapshot.size(); ++i) {
        const T& s = m_snapshot[i];
        if (i < m_rows.size() && SameKey(m_rows[i], s)) continue;
        const auto same = [&](const T& held) { return SameKey(held, s); };
        if (std::any_of(m_rows.begin(), m_rows.end(), same)) continue;
        if (std::any_of(m_setAside.begin(), m_setAside.end(), same)) continue;
        size_t g = 0;
        while (g < m_gone.size() && !SameKey(m_gone[g].row, s)) ++g;
        if (g == m_gone.size()) m_gone.push_back(Gone{s, 0, 0});
        m_gone[g].row = s;
        m_gone[g].removedAt = std::max(now, NewestTimeOf(s));
        m_gone[g].restoredAt = 0;
        m_dirty = true;
        m_recordsChanged = true;
    }
    for (Gone& gone : m_gone) {
        if (gone.removedAt < gone.restoredAt) continue;
        for (const T& row : m_rows) {
            if (!SameKey(row, gone.row) || NewestTimeOf(row) > gone.removedAt) continue;
            gone.restoredAt = std::max(detail::Plus1(gone.removedAt), now);
            m_dirty = true;
            m_recordsChanged = true;
            break;
        }
    }
    TakeSnapshot();
}

template <class T>
void Store<T>::RememberOrigin(const std::string& sharedText, int32_t kind, const std::string& from) {
    if (kind == 0) return;
    m_origins[Fingerprint(sharedText)] = Origin{kind, from};
    m_recordsChanged = true;
}

template <class T>
int32_t Store<T>::Take(const std::string& text, int32_t kind, const std::string& from, int64_t now) {
    if (!TakesShared()) return 5;
    NoteRemovals(now);
    T taken{};
    if (!ParseRowText(text, taken)) return 5;
    size_t held = m_rows.size();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (SameKey(m_rows[i], taken)) {
            held = i;
            break;
        }
    }
    std::string fullBefore;
    std::string sharedBefore;
    if (held < m_rows.size()) {
        fullBefore = RowText(m_rows[held], record::kWrite);
        sharedBefore = RowText(m_rows[held], record::kWriteShared);
    }
    const int32_t generation = m_generation;
    const bool dirty = m_dirty;
    if (m_options.keep && !m_options.keep(taken)) {
        m_generation = generation;
        m_dirty = dirty;
        m_snapshotGeneration = m_generation;
        return 5;
    }
    if (held < m_rows.size()) {
        // The keep hook may have changed the rows; find the held row again.
        held = m_rows.size();
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (SameKey(m_rows[i], taken)) {
                held = i;
                break;
            }
        }
    }
    if (held < m_rows.size()) {
        std::string kept;
        if (m_options.mergeTaken) {
            T a = m_rows[held];
            m_options.mergeTaken(a, taken);
            T b = taken;
            m_options.mergeTaken(b, m_rows[held]);
            kept = RowText(a, record::kWriteShared) < RowText(b, record::kWriteShared) ? RowText(b, record::kWrite)
                                                                                       : RowText(a, record::kWrite);
        } else {
            const int64_t heldTime = NewestTimeOf(m_rows[held]);
            const int64_t takenTime = NewestTimeOf(taken);
            if (takenTime > heldTime ||
                (takenTime == heldTime && RowText(taken, record::kWriteShared) > RowText(m_rows[held], record::kWriteShared))) {
                kept = RowText(taken, record::kWrite);
            } else {
                kept = RowText(m_rows[held], record::kWrite);
            }
        }
        T& row = m_rows[held];
        ParseRowText(kept, row);
        const std::string fullAfter = RowText(row, record::kWrite);
        const std::string sharedAfter = RowText(row, record::kWriteShared);
        m_generation = generation;
        m_dirty = dirty;
        int32_t result;
        if (sharedAfter == sharedBefore) {
            if (fullAfter == fullBefore) {
                result = 3;
            } else {
                Changed(&row, false);
                result = 2;
            }
        } else {
            Changed(&row, true);
            if (sharedAfter == RowText(taken, record::kWriteShared)) RememberOrigin(sharedAfter, kind, from);
            result = 1;
        }
        m_snapshotGeneration = m_generation;
        return result;
    }
    const int64_t takenTime = NewestTimeOf(taken);
    for (const Gone& gone : m_gone) {
        if (gone.removedAt < gone.restoredAt || !SameKey(gone.row, taken)) continue;
        if (gone.removedAt >= takenTime) {
            m_generation = generation;
            m_dirty = dirty;
            m_snapshotGeneration = m_generation;
            return 4;
        }
    }
    m_generation = generation;
    m_rows.push_back(taken);
    m_snapshot.push_back(taken);
    RememberOrigin(RowText(taken, record::kWriteShared), kind, from);
    Changed(&m_rows.back(), true);
    m_snapshotGeneration = m_generation;
    return 0;
}

template <class T>
bool Store<T>::TakeGone(const std::string& text, int64_t now) {
    if (!TakesShared()) return false;
    NoteRemovals(now);
    const std::vector<std::string> cells = record::Split(text);
    if (cells.size() != 3) return false;
    T row{};
    if (!ParseRowText(cells[2], row)) return false;
    const int64_t removedAt = detail::ReadDecimal(cells[0]);
    const int64_t restoredAt = detail::ReadDecimal(cells[1]);
    if (removedAt <= 0) return false;
    const int64_t newer = std::max(removedAt, restoredAt);
    if (detail::Expired(newer, now)) return false;
    size_t g = 0;
    while (g < m_gone.size() && !SameKey(m_gone[g].row, row)) ++g;
    if (g < m_gone.size()) {
        const int64_t heldNewer = std::max(m_gone[g].removedAt, m_gone[g].restoredAt);
        if (heldNewer > newer || (heldNewer == newer && m_gone[g].restoredAt >= restoredAt)) return false;
        m_gone[g] = Gone{row, removedAt, restoredAt};
    } else {
        m_gone.push_back(Gone{row, removedAt, restoredAt});
    }
    m_dirty = true;
    m_recordsChanged = true;
    if (removedAt >= restoredAt) {
        std::vector<T> kept;
        bool removed = false;
        for (T& held : m_rows) {
            if (SameKey(held, row) && NewestTimeOf(held) <= removedAt) {
                SetAside(held);
                removed = true;
            } else {
                kept.push_back(std::move(held));
            }
        }
        m_rows = std::move(kept);
        if (removed) {
            m_dirty = true;
            m_rowStatesStale = true;
            ++m_generation;
            m_snapshotGeneration = m_generation;
        }
    }
    return true;
}

template <class T>
void Store<T>::Export(std::vector<std::pair<std::string, std::string>>& rows, std::vector<std::string>& removed) {
    if (!TakesShared()) return;
    std::unordered_set<uint64_t> kept;
    for (const T& row : m_rows) {
        std::string shared = RowText(row, record::kWriteShared);
        kept.insert(Fingerprint(shared));
        rows.emplace_back(RowText(row, record::kWrite), std::move(shared));
    }
    for (const Gone& gone : m_gone) {
        removed.push_back(record::Join({record::Decimal(gone.removedAt), record::Decimal(gone.restoredAt),
                                        RowText(gone.row, record::kWriteShared)}));
    }
    bool dropped = false;
    for (auto it = m_origins.begin(); it != m_origins.end();) {
        if (kept.count(it->first)) {
            ++it;
        } else {
            it = m_origins.erase(it);
            dropped = true;
        }
    }
    if (dropped) {
        m_dirty = true;
        m_recordsChanged = true;
    }
}

template <class T>
void Store<T>::ForgetOldGone(int64_t now) {
    if (!TakesShared()) return;
    const size_t before = m_gone.size();
    const auto newer = [](const Gone& g) { return std::max(g.removedAt, g.restoredAt); };
    m_gone.erase(std::remove_if(m_gone.begin(), m_gone.end(),
                                [&](const Gone& g) { return detail::Expired(newer(g), now); }),
                 m_gone.end());
    if (m_gone.size() > kMostGone) {
        std::stable_sort(m_gone.begin(), m_gone.end(), [&](const Gone& a, const Gone& b) { return newer(a) > newer(b); });
        m_gone.resize(kMostGone);
    }
    if (m_gone.size() != before) {
        m_dirty = true;
        m_recordsChanged = true;
    }
    const size_t n = m_rows.size();
    const size_t capacity = static_cast<size_t>(std::max(m_options.capacity, 0));
    if (n <= capacity) return;
    std::vector<std::pair<size_t, std::string>> order;
    order.reserve(n);
    for (size_t i = 0; i < n; ++i) order.emplace_back(i, RowText(m_rows[i], record::kWriteShared));
    std::sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
        if (m_options.lessUsed) {
            if (m_options.lessUsed(m_rows[a.first], m_rows[b.first])) return true;
            if (m_options.lessUsed(m_rows[b.first], m_rows[a.first])) return false;
        }
        if (a.second != b.second) return a.second < b.second;
        return a.first < b.first;
    });
    std::vector<bool> drop(n, false);
    for (size_t i = 0; i < n - capacity; ++i) drop[order[i].first] = true;
    DropMarked(drop, capacity);
    m_dirty = true;
    m_rowStatesStale = true;
    ++m_generation;
    m_snapshotGeneration = m_generation;
}

template <class T>
const Origin* Store<T>::FromOf(const std::string& sharedText) const {
    const auto it = m_origins.find(Fingerprint(sharedText));
    return it == m_origins.end() ? nullptr : &it->second;
}

template <class T>
uint32_t Store<T>::CountFrom(int32_t kind) const {
    uint32_t count = 0;
    for (const auto& entry : m_origins) {
        if (entry.second.kind == kind) ++count;
    }
    return count;
}

// What a keep hook that folds a repeated row does: counts a change of the
// whole store, then merges the row into the first held row of its key and
// counts a further change.
template <class T, class Merge>
void FoldIntoHeld(Store<T>& store, const T& row, Merge merge) {
    store.Changed(nullptr, true);
    if (!store.m_options.sameKey) return;
    for (T& held : store.m_rows) {
        if (!store.m_options.sameKey(held, row)) continue;
        merge(held, row);
        store.Changed(nullptr, true);
        return;
    }
}

// The store's row list with room reserved for `rows` rows: what a row
// namespace's reference to its rows is set to.
template <class T>
std::vector<T>& ReservedRows(Store<T>& store, size_t rows) {
    store.m_rows.reserve(rows);
    return store.m_rows;
}

}  // namespace ashen::learned
