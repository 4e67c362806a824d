// The members of the learned-store template (see learned/store.h). Included
// by the source that instantiates a store's row type, and by the tests and
// tools that build stores of row types of their own. What does not depend on
// the row type lives in learned/store.cpp.
#pragma once

#include <algorithm>
#include <type_traits>
#include <unordered_map>

#include "core/files/writer.h"
#include "core/settings/config.h"
#include "learned/row_text.h"
#include "learned/store.h"

namespace ashen::learned {

// ---- key index ---------------------------------------------------------------

template <class T>
struct Store<T>::KeyIndex {
    detail::PrintTable keys;                                      // key text's fingerprint: positions
    std::unordered_map<std::string, std::vector<size_t>> groups;  // group: positions filed under it
    // For the index of the held rows: it holds rows [0, filed) of the
    // storage at `data`, and the rows at `recheck` are filed again before the
    // next lookup.
    bool built = false;
    size_t filed = 0;
    const T* data = nullptr;
    std::vector<size_t> recheck;
    // The store's generation when the index last looked at the rows.
    int32_t generation = 0;
};

template <class T>
template <class Held, class RowOf>
typename Store<T>::KeyIndex Store<T>::IndexOf(const std::vector<Held>& held, RowOf rowOf) const {
    KeyIndex index;
    if (!m_options.sameKey) return index;
    if (m_options.keyText) index.keys.Reserve(held.size());
    for (size_t i = 0; i < held.size(); ++i) File(index, rowOf(held[i]), i);
    return index;
}

template <class T>
template <class Held, class RowOf>
size_t Store<T>::Find(const KeyIndex& index, const std::vector<Held>& held, RowOf rowOf, const T& row) const {
    if (m_options.keyText) {
        // A position filed under the key text's fingerprint may be of another
        // key (or of a row whose key changed since): its row tells.
        const std::string text = m_options.keyText(row);
        const size_t first = index.keys.Find(Fingerprint(text), [&](size_t i) {
            return i < held.size() && m_options.keyText(rowOf(held[i])) == text;
        });
        return first == kNoPosition ? held.size() : first;
    }
    size_t first = held.size();
    if (m_options.keyGroups) {
        const KeyGroups groups = m_options.keyGroups(row);
        for (const std::vector<std::string>* list : {&groups.own, &groups.near}) {
            for (const std::string& group : *list) {
                const auto members = index.groups.find(group);
                if (members == index.groups.end()) continue;
                for (const size_t i : members->second)
                    if (i < first && SameKey(rowOf(held[i]), row)) first = i;
            }
        }
        return first;
    }
    for (size_t i = 0; i < held.size(); ++i)
        if (SameKey(rowOf(held[i]), row)) return i;
    return first;
}

template <class T>
void Store<T>::File(KeyIndex& index, const T& row, size_t position) const {
    if (m_options.keyText) {
        index.keys.File(KeyPrint(row), position);
    } else if (m_options.keyGroups) {
        for (std::string& group : m_options.keyGroups(row).own) index.groups[std::move(group)].push_back(position);
    }
}

template <class T>
template <class Held, class RowOf>
bool Store<T>::Hold(KeyIndex& index, const std::vector<Held>& held, RowOf rowOf, const T& row) const {
    if (Find(index, held, rowOf, row) < held.size()) return false;
    File(index, row, held.size());
    return true;
}

template <class T>
size_t Store<T>::Scan(const T& row) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (SameKey(m_rows[i], row)) return i;
    return m_rows.size();
}

template <class T>
typename Store<T>::KeyIndex& Store<T>::HeldKeys() const {
    if (!m_heldKeys) m_heldKeys = std::make_unique<KeyIndex>();
    KeyIndex& index = *m_heldKeys;
    const auto rowOf = [](const T& held) -> const T& { return held; };
    if (index.built && index.data == m_rows.data() && index.filed <= m_rows.size()) {
        // A row handed out is filed under its key as it is now; what it was
        // filed under before stays, and is passed over by every lookup.
        for (const size_t i : index.recheck)
            if (i < index.filed) File(index, m_rows[i], i);
        index.recheck.clear();
        for (size_t i = index.filed; i < m_rows.size(); ++i) File(index, m_rows[i], i);
        index.filed = m_rows.size();
        // Rows replaced other than by the store's operations (the list
        // filled anew, rows taken out and others put in) are told by a
        // change: the first and the last row then show whether the index
        // still knows the rows.
        if (index.generation == m_generation || m_rows.empty() ||
            (Find(index, m_rows, rowOf, m_rows.front()) == 0 &&
             Find(index, m_rows, rowOf, m_rows.back()) < m_rows.size())) {
            index.generation = m_generation;
            return index;
        }
    }
    index = KeyIndex();
    index.keys.Reserve(m_rows.size());
    index.built = true;
    for (size_t i = 0; i < m_rows.size(); ++i) File(index, m_rows[i], i);
    index.filed = m_rows.size();
    index.data = m_rows.data();
    index.generation = m_generation;
    return index;
}

template <class T>
size_t Store<T>::FindHeld(const T& row) const {
    const auto rowOf = [](const T& held) -> const T& { return held; };
    return Find(HeldKeys(), m_rows, rowOf, row);
}

template <class T>
bool Store<T>::HoldHeld(const T& row) {
    KeyIndex& index = HeldKeys();
    const size_t position = m_rows.size();
    const std::string text = m_options.keyText(row);
    const size_t held = index.keys.FindOrFile(Fingerprint(text), position, [&](size_t i) {
        return i < position && m_options.keyText(m_rows[i]) == text;
    });
    if (held != kNoPosition) return false;
    index.filed = position + 1;
    return true;
}

template <class T>
void Store<T>::HandedOut(size_t position) {
    if (!m_heldKeys || !m_heldKeys->built) return;
    // Told between lookups again and again (a row changed each frame), a
    // position is kept once before the list grows.
    std::vector<size_t>& recheck = m_heldKeys->recheck;
    if (recheck.size() >= 64 && recheck.size() == recheck.capacity()) {
        std::sort(recheck.begin(), recheck.end());
        recheck.erase(std::unique(recheck.begin(), recheck.end()), recheck.end());
    }
    recheck.push_back(position);
}

template <class T>
void Store<T>::RowsMoved(const T* from) {
    if (m_heldKeys && m_heldKeys->built && m_heldKeys->data == from) m_heldKeys->data = m_rows.data();
}

template <class T>
void Store<T>::KeysCounted() {
    if (m_heldKeys && m_heldKeys->built && m_heldKeys->generation + 1 == m_generation)
        m_heldKeys->generation = m_generation;
}

template <class T>
void Store<T>::RowAppended(const T* from) {
    if (!m_heldKeys || !m_heldKeys->built) return;
    KeyIndex& index = *m_heldKeys;
    // An index behind the rows is brought up, or made again, at the next lookup.
    if (index.data != from || index.filed + 1 != m_rows.size()) return;
    File(index, m_rows.back(), index.filed);
    ++index.filed;
    index.data = m_rows.data();
}

template <class T>
void Store<T>::KeysDropped(const std::vector<bool>& dropped) {
    if (!m_heldKeys || !m_heldKeys->built) return;
    KeyIndex& index = *m_heldKeys;
    if (index.filed != dropped.size()) {
        index.built = false;
        return;
    }
    std::vector<size_t> droppedAt;
    for (size_t i = 0; i < dropped.size(); ++i)
        if (dropped[i]) droppedAt.push_back(i);
    // A kept row moves up by the rows dropped before it.
    const auto moved = [&](size_t& position) {
        if (position >= dropped.size() || dropped[position]) return false;
        position -= static_cast<size_t>(std::lower_bound(droppedAt.begin(), droppedAt.end(), position) - droppedAt.begin());
        return true;
    };
    index.keys.MoveAll(moved);
    std::vector<size_t> recheck;
    for (size_t position : index.recheck)
        if (moved(position)) recheck.push_back(position);
    index.recheck = std::move(recheck);
    index.filed = dropped.size() - droppedAt.size();
    index.data = m_rows.data();
    if (index.filed != m_rows.size()) index.built = false;
}

// ---- construction ----------------------------------------------------------

template <class T>
Store<T>::Store(const Options<T>& options) : m_options(options) {
    settings::RegisterStoreFile(m_options.title.c_str());
    T row{};
    record::Fields listing = Run(row, record::kListNames);
    for (auto& [name, text] : listing.m_extras) m_nestedLists.push_back(name);
    m_columns = std::move(listing.m_names);
    m_hasOwnIds = listing.m_hasId;
    m_saver = NewSaver();
    AllStores().push_back(this);
}

template <class T>
std::shared_ptr<detail::Saver> Store<T>::NewSaver() const {
    auto saver = std::make_shared<detail::Saver>();
    saver->title = m_options.title;
    saver->list = m_options.list;
    saver->version = m_options.version;
    saver->nestedLists = m_nestedLists;
    saver->hasOwnIds = m_hasOwnIds;
    return saver;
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

// The keys of a row, as the file writer makes them.
template <class T>
RowKeys KeysOfRow(const std::function<void(record::Fields&, T&)>& fields, T& row) {
    record::Fields full(record::kWrite);
    fields(full, row);
    record::Fields shared(record::kWriteShared);
    fields(shared, row);
    return detail::KeysOf(full, shared);
}

// Makes rows' keys one after another, its storage used again from row to row.
template <class T>
class KeysMaker {
public:
    explicit KeysMaker(const std::function<void(record::Fields&, T&)>& fields) : m_fields(fields) {}
    const RowKeys& Of(T& row) {
        m_full.Reuse();
        m_fields(m_full, row);
        m_shared.Reuse();
        m_fields(m_shared, row);
        detail::KeysInto(m_keys, m_full, m_shared, m_joined);
        return m_keys;
    }

private:
    const std::function<void(record::Fields&, T&)>& m_fields;
    record::Fields m_full{record::kWrite};
    record::Fields m_shared{record::kWriteShared};
    RowKeys m_keys;
    std::string m_joined;
};

template <class T>
std::shared_ptr<const KeysSource> MadeKeysOf(const std::function<void(record::Fields&, T&)>& fields, T& row) {
    return std::make_shared<const MadeKeys>(KeysOfRow(fields, row));
}

// A copy of a row, whose keys are made when first asked for.
template <class T>
class SpareRow : public KeysSource {
public:
    SpareRow(std::function<void(record::Fields&, T&)> fields, T row) : m_fields(std::move(fields)), m_row(std::move(row)) {}
    const RowKeys& Keys() const override {
        if (!m_keys) m_keys = std::make_unique<RowKeys>(KeysOfRow(m_fields, m_row));
        return *m_keys;
    }

private:
    std::function<void(record::Fields&, T&)> m_fields;
    mutable T m_row;
    mutable std::unique_ptr<RowKeys> m_keys;
};

template <class T>
bool Store<T>::ParseRowText(const std::string& text, T& row) const {
    detail::RowTextParts parts;
    if (!parts.Read(text, m_options.minCells)) return false;
    m_options.fields(parts.Fields(), row);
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
    return detail::NewestTime(Run(copy, record::kWrite), Run(copy, record::kWriteShared));
}

// ---- loading -----------------------------------------------------------------

template <class T>
void Store<T>::Load() {
    // The world's sections are read as they stand: no save of the file
    // writer changes them meanwhile. The saver's lock comes first, as the
    // writer takes the two.
    const std::lock_guard<std::mutex> saving(m_saver->lock);
    // A save still queued on the writer (one it did not get to in the load's
    // wait) was made of the rows held now, and brings the saver up to them:
    // both stay as they are, or the section's older rows would come back.
    if (m_saver->queued.load() > 0) return;
    m_loadFinished = false;
    const std::string& list = m_options.list;
    m_problems.clear();
    const std::lock_guard<std::recursive_mutex> world(settings::WorldLock());
    Config section = Config::Exact(m_options.title.c_str());
    const int32_t stored = section.Int((list + ".schema").c_str(), 0);
    m_readOnly = stored > m_options.version;
    if (m_readOnly) m_readOnlySeen = true;
    ReadGone(section);
    if (m_readOnly) Note(detail::LaterVersionNote(stored, m_options.version));
    if (!m_options.sameKey) m_rows.clear();
    const bool wasUnsaved = Unsaved();
    int32_t bad = 0;
    settings::KeyValues none;
    detail::ListKeys listKeys;
    listKeys.rows = detail::NumberedRows(detail::WholeSection(section, none), list, &listKeys.others);
    std::vector<detail::ReadNote> notes;
    ReadRows(section, listKeys.rows, stored, bad, &notes);
    const size_t read = m_rows.size();
    m_dirty = wasUnsaved;
    const Config old = Config::AsLoaded(m_options.title.c_str());
    const std::vector<std::string> oldKeys = old.Keys();
    m_tookOldRows = !oldKeys.empty() && !m_readOnly;
    int32_t oldBad = 0;
    if (m_tookOldRows) {
        settings::KeyValues oldCopy;
        ReadRows(old, detail::NumberedRows(detail::WholeSection(old, oldCopy), list), 0, oldBad);
        ++m_generation;
        m_dirty = true;
    } else if (m_readOnly && detail::HasRowKey(oldKeys, list)) {
        // Rows of this list left in the old place must stay there: no store
        // of the section may write it, or the old copy would be dropped.
        detail::HoldSection(m_options.title);
    }
    if (bad + oldBad > 0) Note(detail::UnreadRowsNote(bad + oldBad));
    Trim();
    // Rows dropped, changed or added since the read: its notes do not hold.
    if (m_allChanged || m_rows.size() != read) notes.clear();
    if (!m_readOnly) Settle(section, listKeys, std::move(notes), read, wasUnsaved);
    m_loadFinished = true;
}

template <class T>
void Store<T>::Forget() {
    m_rows.clear();
    m_problems.clear();
    m_dirty = false;
    m_readOnly = false;
    m_readOnlySeen = false;
    m_tookOldRows = false;
    m_loadFinished = false;
    m_snapshot.clear();
    m_setAside.clear();
    m_gone.clear();
    m_origins.clear();
    m_snapshotHeld = false;
    m_recordsChanged = false;
    ForgetChanges();
    m_heldKeys.reset();
    ++m_generation;
    m_saver = NewSaver();
    m_handedStamp = 0;
}

template <class T>
void Store<T>::Settle(const Config& section, const detail::ListKeys& listKeys, std::vector<detail::ReadNote> notes,
                      size_t read, bool wasUnsaved) {
    detail::Saver& saver = *m_saver;
    saver.states.assign(m_rows.size(), RowState());
    std::vector<int64_t> numbers(m_rows.size());
    std::unordered_map<int64_t, size_t> firstOf;
    std::vector<std::string> prefixes{m_options.list};
    prefixes.insert(prefixes.end(), m_nestedLists.begin(), m_nestedLists.end());
    const detail::SectionLookup lookup(section, prefixes, &listKeys.rows);
    KeysMaker<T> maker(m_options.fields);
    notes.resize(m_rows.size());
    for (const std::vector<size_t>* list : {&m_changedList, &m_laterList})
        for (const size_t i : *list)
            if (i < notes.size()) notes[i].made = false;
    for (size_t i = std::min(m_changedFrom, notes.size()); i < notes.size(); ++i) notes[i].made = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        RowState& state = saver.states[i];
        const detail::ReadNote& note = notes[i];
        if (note.made) {
            numbers[i] = note.number;
            state.keys.assign(1, m_options.list + record::Decimal(note.number));
            state.written = note.written;
            state.onFile = note.written ? note.onFile : 0;
            state.fingerprint = note.fingerprint;
        } else {
            const RowKeys& text = maker.Of(m_rows[i]);
            numbers[i] = text.hasId ? text.id : static_cast<int64_t>(i);
            detail::NoteRowKeys(lookup, m_options.list, numbers[i], text, state);
            state.fingerprint = text.fingerprint;
        }
        state.saved = state.fingerprint;
        state.hashed = true;
        if (m_hasOwnIds) {
            // Rows of one number write the same keys: they are written again,
            // in order, so that the last of them holds the keys as a full save
            // leaves them.
            const auto [first, isFirst] = firstOf.emplace(numbers[i], i);
            RowState& earlier = saver.states[first->second];
            if (!isFirst && earlier.written) {
                earlier.written = false;
                earlier.onFile = 0;
                earlier.text = MadeKeysOf(m_options.fields, m_rows[first->second]);
            }
            if (!isFirst) {
                state.written = false;
                state.onFile = 0;
            }
        }
        // Kept until written, where the section does not hold it.
        if (!state.written) state.text = MadeKeysOf(m_options.fields, m_rows[i]);
    }
    std::vector<std::string> gone;
    gone.reserve(m_gone.size());
    for (const Gone& g : m_gone)
        gone.push_back(detail::GoneText(g.removedAt, g.restoredAt, RowText(g.row, record::kWriteShared)));
    detail::Settle(saver, section, this, numbers, std::move(gone), m_origins, listKeys);
    saver.savedCount = static_cast<uint32_t>(read);
    saver.savedKnown = !wasUnsaved;
    ForgetChanges();
    m_handedStamp = saver.sectionSeen;
}

template <class T>
void Store<T>::Touch(size_t position) {
    if (position >= m_rows.size()) return;
    if (m_changed.size() < m_rows.size()) m_changed.resize(m_rows.size(), 0);
    if (m_changed[position]) return;
    if (m_walk) {
        m_changed[position] = kChangedLater;
        m_laterList.push_back(position);
        return;
    }
    m_changed[position] = kChangedNow;
    m_changedList.push_back(position);
}

template <class T>
void Store<T>::PromoteLater() {
    for (const size_t i : m_laterList) {
        if (i >= m_changed.size() || m_changed[i] != kChangedLater) continue;
        m_changed[i] = kChangedNow;
        m_changedList.push_back(i);
    }
    m_laterList.clear();
}

template <class T>
void Store<T>::ForgetChanges() {
    m_changed.clear();
    m_changedList.clear();
    m_laterList.clear();
    m_allChanged = false;
    m_drops.clear();
    m_savedRows = m_rows.size();
    m_handedRows = m_rows.size();
    m_changedFrom = kNoPosition;
    m_sparesFrom = kNoPosition;
    m_walk = false;
    m_walkClosing = false;
    m_walkEnd = kNoPosition;
}

template <class T>
void Store<T>::ReadGone(const Config& section) {
    if (!m_options.sameKey || m_options.isPrivate) return;
    const std::string gonePrefix = m_options.list + ".gone";
    const std::string fromPrefix = m_options.list + ".from";
    const auto rowOf = [](const Gone& gone) -> const T& { return gone.row; };
    KeyIndex held = IndexOf(m_gone, rowOf);
    settings::KeyValues copy;
    const settings::KeyValues& keys = detail::WholeSection(section, copy);
    // In the order written; more than a load keeps leaves the oldest out.
    for (const detail::NumberedRow& record : detail::NumberedRows(keys, gonePrefix)) {
        int64_t removedAt = 0;
        int64_t restoredAt = 0;
        std::string rowText;
        if (!detail::SplitGoneText(record.Text(), removedAt, restoredAt, rowText)) continue;
        T row{};
        if (!ParseRowText(rowText, row)) continue;
        if (removedAt <= 0) continue;
        // Of two records of one row, the newer is in force.
        const size_t at = Find(held, m_gone, rowOf, row);
        if (at < m_gone.size()) {
            Gone& kept = m_gone[at];
            if (detail::NewerGone(removedAt, restoredAt, kept.removedAt, kept.restoredAt))
                kept = Gone{std::move(row), removedAt, restoredAt};
            continue;
        }
        File(held, row, m_gone.size());
        m_gone.push_back(Gone{std::move(row), removedAt, restoredAt});
    }
    KeepNewestGone(m_gone);
    int number = 0;
    for (auto it = keys.lower_bound(fromPrefix); it != keys.end() && it->first.compare(0, fromPrefix.size(), fromPrefix) == 0; ++it)
        if (record::NumberAfter(it->first, fromPrefix, number)) detail::ReadOrigin(it->second, m_origins);
}

template <class T>
void Store<T>::KeepNewestGone(std::vector<Gone>& gone) {
    if (gone.size() <= kMostGone) return;
    const std::vector<size_t> order = detail::StableOrder(gone.size(), [&gone](size_t a, size_t b) {
        return std::max(gone[a].removedAt, gone[a].restoredAt) > std::max(gone[b].removedAt, gone[b].restoredAt);
    });
    std::vector<Gone> kept;
    kept.reserve(kMostGone);
    for (size_t i = 0; i < kMostGone; ++i) kept.push_back(std::move(gone[order[i]]));
    gone = std::move(kept);
}

template <class T>
void Store<T>::ReadRows(const Config& section, const std::vector<detail::NumberedRow>& numbered,
                        int32_t storedVersion, int32_t& bad, std::vector<detail::ReadNote>* notes) {
    struct Nested {
        const Config* section;
        int number;
    };
    const auto rowOf = [](const T& row) -> const T& { return row; };
    // Where the row type gives key texts, the index of the held rows serves
    // the read; else an index of its own, made now.
    const bool heldKeys = m_options.sameKey && m_options.keyText;
    const size_t room = std::min(m_rows.size() + numbered.size(), static_cast<size_t>(std::max(m_options.capacity, 0)));
    if (room > m_rows.capacity()) {
        const T* storage = m_rows.data();
        m_rows.reserve(room);
        RowsMoved(storage);
    }
    KeyIndex held;
    if (heldKeys)
        HeldKeys().keys.Reserve(m_rows.size() + numbered.size());
    else
        held = IndexOf(m_rows, rowOf);
    m_reads = detail::NextReadNumber();
    // Cleared however the read ends: a throwing field or keep hook must not
    // leave the store "reading" with an index that is gone.
    struct Reading {
        bool& flag;
        KeyIndex*& index;
        Reading(bool& f, KeyIndex*& i, KeyIndex& held) : flag(f), index(i) {
            flag = true;
            index = &held;
        }
        ~Reading() {
            flag = false;
            index = nullptr;
        }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
    } reading(m_reading, m_readIndex, held);
    // The cells of one row, their storage used again from row to row.
    std::vector<std::string> cells;
    KeysMaker<T> maker(m_options.fields);
    for (const detail::NumberedRow& stored : numbered) {
        const std::string& text = stored.Text();
        if (storedVersion != 0)
            record::SplitInto(cells, text);
        else
            cells = record::SplitPlain(text, '|');
        if (storedVersion < m_options.version && m_options.upgrade && !m_options.upgrade(storedVersion, cells)) {
            ++bad;
            continue;
        }
        if (cells.size() < static_cast<size_t>(std::max(m_options.minCells, 0))) {
            ++bad;
            continue;
        }
        T row{};
        Nested nested{&section, stored.number};
        record::Fields fields(record::kRead, std::move(cells));
        fields.m_id = stored.number;
        fields.m_extraUser = &nested;
        fields.m_extraLookup = [](void* user, const char* name) -> std::string {
            const Nested& where = *static_cast<Nested*>(user);
            return where.section->Text((std::string(name) + record::Decimal(where.number)).c_str(), std::string());
        };
        m_options.fields(fields, row);
        cells = std::move(fields.m_cells);
        if (m_options.keep && !m_options.keep(row)) {
            ++bad;
            continue;
        }
        if (heldKeys ? !HoldHeld(row) : m_options.sameKey && !Hold(held, m_rows, rowOf, row)) continue;
        const T* storage = m_rows.data();
        m_rows.push_back(std::move(row));
        RowsMoved(storage);
        if (notes) {
            // The row's keys made now, while its stored text is at hand.
            const size_t position = m_rows.size() - 1;
            const RowKeys& made = maker.Of(m_rows.back());
            notes->resize(position + 1);
            if (!made.nested.empty()) continue;
            detail::ReadNote& note = (*notes)[position];
            note.number = made.hasId ? made.id : static_cast<int64_t>(position);
            // Under another key than it was read from, the row is looked at again.
            if (note.number != stored.number || !stored.canonical) continue;
            note.made = true;
            note.written = made.cells == text;
            note.onFile = note.written ? KeysPrint(made.content, note.number) : 0;
            note.fingerprint = made.fingerprint;
        }
    }
}

// ---- saving ------------------------------------------------------------------

template <class T>
void Store<T>::Changed(const T* row, bool count) {
    m_dirty = true;
    if (count) ++m_generation;
    const std::less<const T*> before;
    if (row && !m_rows.empty() && !before(row, m_rows.data()) && before(row, m_rows.data() + m_rows.size())) {
        const size_t position = static_cast<size_t>(row - m_rows.data());
        Touch(position);
        // Its key may have changed with it: the index files it again.
        HandedOut(position);
    } else {
        m_allChanged = true;
    }
}

template <class T>
void Store<T>::CountChange() {
    m_dirty = true;
    ++m_generation;
}

template <class T>
void Store<T>::SaveIfChanged(uint64_t now, bool force) {
    Hand(now, force, SIZE_MAX);
}

template <class T>
bool Store<T>::SavePart(uint64_t now, size_t mostRows) {
    return Hand(now, false, mostRows);
}

template <class T>
bool Store<T>::Hand(uint64_t now, bool force, size_t mostRows) {
    if (!MayWrite()) return false;
    detail::Saver& saver = *m_saver;
    // Copies the writer is done with, let go here: in a part of a save in
    // turns as many rows as it hands at most, so that a backlog goes over
    // frames; all of them at a whole save.
    // The writer only adds to the list's end: its first entry stays this
    // thread's to empty outside the lock.
    using Spent = std::vector<std::pair<size_t, T>>;
    for (size_t room = mostRows; room > 0;) {
        std::shared_ptr<void> entry;
        {
            const std::lock_guard<std::mutex> hold(saver.spentLock);
            if (saver.spent.empty()) break;
            entry = saver.spent.front();
        }
        Spent& spent = *static_cast<Spent*>(entry.get());
        for (; room > 0 && !spent.empty(); --room) spent.pop_back();
        if (!spent.empty()) break;
        const std::lock_guard<std::mutex> hold(saver.spentLock);
        saver.spent.erase(saver.spent.begin());
    }
    // A forced save goes to the writer even when nothing changed since the
    // last handing: a save queued before it, unforced, may defer what it
    // holds. The queue is looked at first: once it is empty, every save
    // handed before has marked the saver.
    const bool queued = saver.queued.load() > 0;
    if (!m_dirty && !saver.unsaved.load() && !(force && queued)) return false;
    const bool inTurns = mostRows != SIZE_MAX;
    // A part after the first of a walk of the save in turns hands the rows
    // as the walk found them; a walk's first part, or a whole save, takes
    // them as they stand.
    const bool goesOn = inTurns && m_walk;
    const uint64_t stamp = settings::OutsideStamp(m_options.title);
    if (!goesOn) {
        PromoteLater();
        m_walkClosing = false;
        m_walkEnd = m_rows.size();
        if (saver.wantsAll.exchange(false)) m_allChanged = true;
        // A full save may find the section changed from outside and write
        // every row: the rows not handed otherwise go along as spares, their
        // texts made only if it does.
        if (stamp != m_handedStamp) m_sparesFrom = 0;
        m_handedStamp = stamp;
    }
    // Where the rest of the walk's rows cannot be handed as they are now
    // (the store changed as a whole: its rows may have moved; or rows of own
    // numbers went before those still to come, which the saver then wants
    // again), the walk ends here, handing nothing of its rows, and leaves
    // them to the next; the saver writes what it was handed.
    const bool closing = goesOn && (m_walkClosing || m_allChanged);
    // What changed goes to the writer as plain copies; their texts are made there.
    struct Copies {
        detail::Handing handing;
        std::vector<std::pair<size_t, T>> rows;
        std::vector<Gone> gone;
    };
    auto copies = std::make_shared<Copies>();
    detail::Handing& handing = copies->handing;
    handing.now = now;
    handing.force = force;
    handing.dirty = m_dirty;
    handing.tookOldRows = m_tookOldRows;
    handing.stamp = stamp;
    if (m_recordsChanged || (m_allChanged && !closing)) {
        handing.records = true;
        copies->gone = m_gone;
        handing.origins = m_origins;
    }
    bool more = false;
    if (closing) {
        // The drops since the last part wait too: the saver is told of the
        // rows as it last was.
        handing.rows = m_handedRows;
    } else {
        handing.all = m_allChanged;
        handing.drops = std::move(m_drops);
        m_drops.clear();
        // A store changed as a whole hands every row it knows, in parts as
        // changed rows are.
        if (m_allChanged) m_changedFrom = 0;
        m_allChanged = false;
        // The rows the saver is told of: those it knew and as many of the
        // later ones as the part leaves room for, once the changed rows are
        // handed.
        const size_t known = std::min(m_savedRows, m_rows.size());
        if (m_changedFrom >= known) m_changedFrom = kNoPosition;
        size_t room = mostRows;
        // The list's rows below the rows changed from m_changedFrom; the
        // others are handed by position.
        const auto listed = [&](size_t i) {
            return i < known && i < m_changedFrom && i < m_changed.size() && m_changed[i] == kChangedNow;
        };
        while (room > 0 && !m_changedList.empty()) {
            const size_t i = m_changedList.back();
            m_changedList.pop_back();
            if (!listed(i)) continue;
            copies->rows.emplace_back(i, m_rows[i]);
            m_changed[i] = 0;
            --room;
        }
        while (!m_changedList.empty() && !listed(m_changedList.back())) m_changedList.pop_back();
        for (; room > 0 && m_changedFrom < known; ++m_changedFrom, --room) {
            copies->rows.emplace_back(m_changedFrom, m_rows[m_changedFrom]);
            if (m_changedFrom < m_changed.size()) m_changed[m_changedFrom] = 0;
        }
        if (m_changedFrom >= known) m_changedFrom = kNoPosition;
        // Spares: the rows below those changed from m_changedFrom whose
        // texts the walk does not hand.
        const size_t sparesEnd = std::min(known, m_changedFrom);
        for (; room > 0 && m_sparesFrom < sparesEnd; ++m_sparesFrom) {
            const size_t i = m_sparesFrom;
            if (i < m_changed.size() && m_changed[i] == kChangedNow) continue;
            handing.spares.emplace_back(i, std::make_shared<const SpareRow<T>>(m_options.fields, m_rows[i]));
            --room;
        }
        if (m_sparesFrom >= sparesEnd) m_sparesFrom = kNoPosition;
        // The walk's rows: every row unless the walk went on from an earlier
        // part, whose rows are those it found, not those added since.
        const size_t end = goesOn ? std::min(m_walkEnd, m_rows.size()) : m_rows.size();
        const size_t rows = known + std::min(end > known ? end - known : 0, room);
        for (size_t i = known; i < rows; ++i) {
            copies->rows.emplace_back(i, m_rows[i]);
            if (i < m_changed.size()) m_changed[i] = 0;
        }
        handing.rows = rows;
        more = rows < end || !m_changedList.empty() || m_changedFrom != kNoPosition || m_sparesFrom != kNoPosition;
    }
    handing.more = more;
    // The rows taken from the old main file leave it once a world save holds
    // them: the one that follows the handing that ends the walk with its rows
    // (a walk that ends early leaves the saver's full save to the next).
    if (m_tookOldRows && !more && !closing) {
        settings::MarkMoved(m_options.title);
        m_tookOldRows = false;
    }
    // Once the walk ended, what changed after it found the rows is what
    // the next one hands.
    if (!more) PromoteLater();
    // (A closing part leaves what it held back; any other handed the drops
    // and the whole change.)
    const bool left = closing || more || !m_changedList.empty() || handing.rows < m_rows.size();
    if (!left) {
        ForgetChanges();
    } else if (!closing) {
        m_savedRows = handing.rows;
    }
    if (!closing) m_handedRows = handing.rows;
    m_walk = inTurns && more;
    m_dirty = left;
    m_recordsChanged = false;
    ++saver.queued;
    files::Enqueue([saver = m_saver, fields = m_options.fields, copies, inTurns]() mutable {
        struct Applied {
            detail::Saver& saver;
            ~Applied() { --saver.queued; }
        } const applied{*saver};
        const files::NotWriting making;
        detail::Handing& handing = copies->handing;
        for (Gone& g : copies->gone)
            handing.gone.push_back(
                detail::GoneText(g.removedAt, g.restoredAt, record::RowToText<T>(fields, g.row, record::kWriteShared)));
        copies->gone.clear();
        // Each copy's keys made in one storage, used again from row to row:
        // the saver keeps a copy of them only where it is to write them.
        KeysMaker<T> maker(fields);
        handing.copies = copies->rows.size();
        handing.positionOf = [&copies](size_t k) { return copies->rows[k].first; };
        handing.keysOf = [&copies, &maker](size_t k) -> const RowKeys& { return maker.Of(copies->rows[k].second); };
        detail::Apply(*saver, handing);
        handing.positionOf = nullptr;
        handing.keysOf = nullptr;
        if (inTurns) {
            auto spent = std::make_shared<std::vector<std::pair<size_t, T>>>(std::move(copies->rows));
            copies.reset();
            const std::lock_guard<std::mutex> hold(saver->spentLock);
            saver->spent.push_back(std::move(spent));
        }
    });
    return more;
}

// ---- capacity ----------------------------------------------------------------

template <class T>
void Store<T>::Trim() {
    const size_t n = m_rows.size();
    const size_t capacity = static_cast<size_t>(std::max(m_options.capacity, 0));
    if (n <= capacity) return;
    if (m_options.lessUsed) {
        const std::vector<size_t> order =
            detail::StableOrder(n, [this](size_t a, size_t b) { return m_options.lessUsed(m_rows[a], m_rows[b]); });
        std::vector<bool> drop(n, false);
        for (size_t i = 0; i < n - capacity; ++i) drop[order[i]] = true;
        DropMarked(drop, capacity);
    } else {
        for (size_t i = capacity; i < n; ++i) SetAside(m_rows[i]);
        m_rows.resize(capacity);
    }
    m_dirty = true;
    ++m_generation;
    m_allChanged = true;
    Note(detail::TrimNote(n, capacity, static_cast<bool>(m_options.lessUsed)));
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
    RowsDropped(drop);
    KeysDropped(drop);
}

template <class T>
void Store<T>::RowsDropped(const std::vector<bool>& dropped) {
    // Every row is handed again, from wherever it is now; but a walk under
    // way hands the rows it found at their places until it ends.
    if (m_allChanged && !m_walk) return;
    const size_t savedBefore = m_savedRows;
    // The changed rows keep their flags at their new positions.
    std::vector<uint8_t> changed;
    changed.reserve(m_rows.size());
    size_t savedRows = 0;
    size_t first = dropped.size();
    for (size_t i = 0; i < dropped.size(); ++i) {
        if (dropped[i]) {
            first = std::min(first, i);
            continue;
        }
        changed.push_back(i < m_changed.size() ? m_changed[i] : 0);
        if (i < m_savedRows) ++savedRows;
    }
    m_savedRows = savedRows;
    m_changed = std::move(changed);
    m_changedList.clear();
    m_laterList.clear();
    for (size_t i = 0; i < m_changed.size(); ++i) {
        if (m_changed[i] == kChangedNow) m_changedList.push_back(i);
        if (m_changed[i] == kChangedLater) m_laterList.push_back(i);
    }
    m_drops.push_back(dropped);
    m_changedFrom = detail::PositionAfterDrops(m_changedFrom, dropped);
    m_sparesFrom = detail::PositionAfterDrops(m_sparesFrom, dropped);
    m_walkEnd = detail::PositionAfterDrops(m_walkEnd, dropped);
    // Rows named by their own numbers are written again from the first that
    // went (see detail::Apply): by the walk under way where it is to hand
    // them anyway (or the saver knew none of them), else by the next.
    if (m_hasOwnIds && first < m_rows.size()) {
        if (m_walk && first < m_changedFrom && first < savedBefore) m_walkClosing = true;
        m_changedFrom = std::min(m_changedFrom, first);
    }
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
T* Store<T>::AddOrMerge(const T& row, bool* added) {
    return Put(row, added);
}

template <class T>
T* Store<T>::AddOrMerge(T&& row, bool* added) {
    return Put(std::move(row), added);
}

template <class T>
template <class Row>
T* Store<T>::Put(Row&& row, bool* added) {
    if (added) *added = false;
    // Looked up before the count, so that the index of the held rows knows
    // the count as its own.
    const size_t i = m_options.sameKey ? HeldOfKey(row) : m_rows.size();
    ++m_generation;
    m_dirty = true;
    KeysCounted();
    if (i < m_rows.size()) {
        HandedOut(i);
        if constexpr (std::is_same_v<Row, T>) {
            if (m_options.mergeRecordedTaking) {
                m_options.mergeRecordedTaking(m_rows[i], std::move(row));
                Touch(i);
                return &m_rows[i];
            }
        }
        if (m_options.mergeRecorded) m_options.mergeRecorded(m_rows[i], row);
        Touch(i);
        return &m_rows[i];
    }
    if (m_rows.size() >= static_cast<size_t>(std::max(m_options.capacity, 0))) {
        if (!m_options.lessUsed || m_rows.empty()) return nullptr;
        size_t candidate = 0;
        for (size_t i = 1; i < m_rows.size(); ++i) {
            if (m_options.lessUsed(m_rows[i], m_rows[candidate])) candidate = i;
        }
        SetAside(m_rows[candidate]);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(candidate));
        std::vector<bool> dropped(m_rows.size() + 1, false);
        dropped[candidate] = true;
        RowsDropped(dropped);
        KeysDropped(dropped);
    }
    const T* storage = m_rows.data();
    m_rows.push_back(std::forward<Row>(row));
    RowAppended(storage);
    Touch(m_rows.size() - 1);
    HandedOut(m_rows.size() - 1);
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
    const auto heldIn = [this](const std::vector<T>& rows, const T& row) {
        for (const T& held : rows)
            if (SameKey(held, row)) return true;
        return false;
    };
    for (size_t i = 0; i < m_snapshot.size(); ++i) {
        const T& s = m_snapshot[i];
        if (i < m_rows.size() && SameKey(m_rows[i], s)) continue;
        if (heldIn(m_rows, s) || heldIn(m_setAside, s)) continue;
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
size_t Store<T>::HeldOfKey(const T& row) const {
    if (m_options.keyText) return FindHeld(row);
    const auto rowOf = [](const T& held) -> const T& { return held; };
    if (m_readIndex) return Find(*m_readIndex, m_rows, rowOf, row);
    return Scan(row);
}

template <class T>
void Store<T>::MergeIntoHeld(T& held, const T& row, const std::function<void(T&, const T&)>& merge) {
    if (m_options.keyText) {
        // A merge may move the held row's key: it is filed again where it then belongs.
        KeyIndex& index = HeldKeys();
        const size_t position = static_cast<size_t>(&held - m_rows.data());
        const uint64_t before = KeyPrint(held);
        merge(held, row);
        const uint64_t after = KeyPrint(held);
        if (after == before) return;
        index.keys.Erase(before, position);
        index.keys.File(after, position);
        return;
    }
    if (!m_readIndex || !m_options.keyGroups) {
        merge(held, row);
        return;
    }
    const size_t position = static_cast<size_t>(&held - m_rows.data());
    KeyIndex& index = *m_readIndex;
    const std::vector<std::string> before = m_options.keyGroups(held).own;
    merge(held, row);
    const std::vector<std::string> after = m_options.keyGroups(held).own;
    if (after == before) return;
    for (const std::string& group : before) {
        std::vector<size_t>& members = index.groups[group];
        members.erase(std::remove(members.begin(), members.end(), position), members.end());
    }
    for (const std::string& group : after) index.groups[group].push_back(position);
}

template <class T>
int32_t Store<T>::Take(const std::string& text, int32_t kind, const std::string& from, int64_t now) {
    if (!TakesShared()) return 5;
    NoteRemovals(now);
    T taken{};
    if (!ParseRowText(text, taken)) return 5;
    size_t held = HeldOfKey(taken);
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
    // The keep hook may have changed the rows; find the held row again.
    if (held < m_rows.size()) held = HeldOfKey(taken);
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
        HandedOut(held);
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
    const T* storage = m_rows.data();
    m_rows.push_back(taken);
    RowAppended(storage);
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
    int64_t removedAt = 0;
    int64_t restoredAt = 0;
    std::string rowText;
    if (!detail::SplitGoneText(text, removedAt, restoredAt, rowText)) return false;
    T row{};
    if (!ParseRowText(rowText, row)) return false;
    if (removedAt <= 0) return false;
    const int64_t newer = std::max(removedAt, restoredAt);
    if (detail::Expired(newer, now)) return false;
    size_t g = 0;
    while (g < m_gone.size() && !SameKey(m_gone[g].row, row)) ++g;
    if (g < m_gone.size()) {
        if (!detail::NewerGone(removedAt, restoredAt, m_gone[g].removedAt, m_gone[g].restoredAt)) return false;
        m_gone[g] = Gone{row, removedAt, restoredAt};
    } else {
        m_gone.push_back(Gone{row, removedAt, restoredAt});
    }
    m_dirty = true;
    m_recordsChanged = true;
    if (removedAt >= restoredAt) {
        std::vector<bool> drop(m_rows.size(), false);
        size_t dropped = 0;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (!SameKey(m_rows[i], row) || NewestTimeOf(m_rows[i]) > removedAt) continue;
            drop[i] = true;
            ++dropped;
        }
        if (dropped > 0) {
            DropMarked(drop, m_rows.size() - dropped);
            m_dirty = true;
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
        removed.push_back(detail::GoneText(gone.removedAt, gone.restoredAt, RowText(gone.row, record::kWriteShared)));
    }
    if (detail::KeepOrigins(m_origins, kept)) {
        m_dirty = true;
        m_recordsChanged = true;
    }
}

template <class T>
void Store<T>::ForgetOldGone(int64_t now) {
    if (!TakesShared()) return;
    const size_t before = m_gone.size();
    std::erase_if(m_gone, [now](const Gone& g) { return detail::Expired(std::max(g.removedAt, g.restoredAt), now); });
    KeepNewestGone(m_gone);
    if (m_gone.size() != before) {
        m_dirty = true;
        m_recordsChanged = true;
    }
    const size_t n = m_rows.size();
    const size_t capacity = static_cast<size_t>(std::max(m_options.capacity, 0));
    if (n <= capacity) return;
    std::vector<std::string> texts;
    texts.reserve(n);
    for (const T& row : m_rows) texts.push_back(RowText(row, record::kWriteShared));
    std::function<bool(size_t, size_t)> lessUsed;
    if (m_options.lessUsed) lessUsed = [this](size_t a, size_t b) { return m_options.lessUsed(m_rows[a], m_rows[b]); };
    const std::vector<size_t> order = detail::DropOrder(texts, lessUsed);
    std::vector<bool> drop(n, false);
    for (size_t i = 0; i < n - capacity; ++i) drop[order[i]] = true;
    DropMarked(drop, capacity);
    m_dirty = true;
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
    return detail::CountFrom(m_origins, kind);
}

// What a keep hook that folds a repeated row does: counts a change, then
// merges the row into the first held row of its key and counts a change of
// that row.
template <class T, class Merge>
void FoldIntoHeld(Store<T>& store, const T& row, Merge merge) {
    store.CountChange();
    if (!store.m_options.sameKey) return;
    const size_t held = store.HeldOfKey(row);
    if (held >= store.m_rows.size()) return;
    store.MergeIntoHeld(store.m_rows[held], row, merge);
    store.Changed(&store.m_rows[held], true);
}

}  // namespace ashen::learned
