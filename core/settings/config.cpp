/*
 * Keeps settings in three global tables: main sections, world sections guarded by a recursive
 * lock, and sections as loaded. A Config handle picks a table for each key through PlaceOf.
 * As-loaded handles read only their loaded copy, and exact and store handles use the world table.
 * Row keys of a registered store file also go to the world table, and every other key goes to the
 * main table, whose reads fall back to the section's older names. Writes set the matching changed
 * flag; world writes also log the key change and, unless made through a store handle, stamp the
 * section as changed from outside.
 */
#include "core/settings/config.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace ashen {

namespace settings {

Sections g_mainSections;
WorldSections g_worldSections;
AsLoadedSections g_asLoaded;
// Set whenever a write or removal actually changes the main or world tables.
bool g_mainChanged = false;
bool g_worldChanged = false;

// The lock is recursive because Text, Int and Has take it and then call Find, which takes it again
// on the same thread.
std::recursive_mutex& WorldLock() {
    // Never destroyed: the writer's thread may outlive the statics.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

namespace {

// The latest outside-change stamp for each section name, allocated once and never destroyed, like
// the lock.
std::map<std::string, uint64_t>& Stamps() {
    static auto* stamps = new std::map<std::string, uint64_t>;
    return *stamps;
}

// Counting starts at 1, so an OutsideStamp of 0 means the section was never changed from outside,
// and each later change gets a higher stamp.
uint64_t NextOutsideStamp() {
    static uint64_t stamp = 0;
    return ++stamp;
}

}  // namespace

// Names of sections whose row keys live in the world table. Config reads this set when it is
// constructed, so a name must be registered before handles for it are made.
std::set<std::string>& StoreFiles() {
    static std::set<std::string>* names = new std::set<std::string>;
    return *names;
}

// Maps a section name to its older names in the order they were added; main-table reads and Keys
// look through them in that order.
std::map<std::string, std::vector<std::string>>& LegacySources() {
    static auto* sources = new std::map<std::string, std::vector<std::string>>;
    return *sources;
}

// One or more ASCII letters followed by one or more digits: "row12" is a row key, while "row",
// "12" and "r1a" are not.
bool IsRowKey(const std::string& key) {
    size_t i = 0;
    while (i < key.size() && ((key[i] >= 'A' && key[i] <= 'Z') || (key[i] >= 'a' && key[i] <= 'z'))) ++i;
    if (i == 0 || i == key.size()) return false;
    for (; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9') return false;
    return true;
}

bool RegisterStoreFile(const char* name) {
    if (name) StoreFiles().insert(name);
    // Answers true whatever the name, null included.
    return true;
}

void AddLegacySource(const char* section, const char* older) {
    // Null, empty and self names are ignored, and a name already listed is not added again.
    if (!section || !older || !*older || std::string(older) == section) return;
    std::vector<std::string>& list = LegacySources()[section];
    for (const std::string& name : list)
        if (name == older) return;
    list.push_back(older);
}

void MarkMoved(const std::string& name) {
    // Only an as-loaded section that an AsLoaded handle has read gets marked moved.
    const auto it = g_asLoaded.find(name);
    if (it != g_asLoaded.end() && it->second.read) it->second.moved = true;
}

uint64_t OutsideStamp(const std::string& name) {
    const auto it = Stamps().find(name);
    return it == Stamps().end() ? 0 : it->second;
}

void StampOutsideChange(const std::string& name) { Stamps()[name] = NextOutsideStamp(); }

void ForgetOutsideStamps() { Stamps().clear(); }

void NoteKeyChange(WorldSection& section, const std::string& key, const std::string* value) {
    // Before the runs are made, the first making makes them all.
    if (!section.texts || section.remake) return;
    // Past this many, making the runs again from the keys costs no more.
    if (section.changes.size() >= std::max<size_t>(section.keys.size() / 2, 64)) {
        section.remake = true;
        section.changes.clear();
        return;
    }
    KeyChange& change = section.changes.emplace_back();
    change.key = key;
    // A null value records a removal; otherwise the new text is copied.
    if (value)
        change.value = *value;
    else
        change.removed = true;
}

}  // namespace settings

namespace {

using settings::KeyValues;

const KeyValues* MainSection(const std::string& name) {
    const auto it = settings::g_mainSections.find(name);
    return it == settings::g_mainSections.end() ? nullptr : &it->second;
}

const std::vector<std::string>* OlderNames(const std::string& name) {
    const auto& sources = settings::LegacySources();
    const auto it = sources.find(name);
    return it == sources.end() ? nullptr : &it->second;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above every base used, so any other character ends the digits.
    return 99;
}

// strtol with base 0, clamped to the 32-bit range; false when no digit was read.
bool ReadNumber(const std::string& text, int& out) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    // A leading 0 selects octal unless "0x" is followed by a hex digit. "0x1F" gives 31 and "010"
    // gives 8. "0x" with nothing after it reads the 0 in octal and stops at x, giving 0, and "09"
    // also gives 0.
    if (i < text.size() && text[i] == '0') {
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        } else {
            base = 8;
        }
    }
    // The negative limit is 2147483648, so negating it lands exactly on INT_MIN; positive values
    // stop at INT_MAX.
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    int64_t value = 0;
    bool any = false;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
        any = true;
        value = value * base + DigitValue(text[i]);
        // Clamping at every step keeps value at or below 2^31, so value * base + digit never
        // overflows int64, however many digits follow.
        if (value > limit) value = limit;
    }
    if (!any) return false;
    out = static_cast<int>(negative ? -value : value);
    return true;
}

}  // namespace

Config::Config(std::string name) : m_name(std::move(name)) {
    // m_storeFile is fixed here from the registry; registering the name later does not change
    // handles that already exist.
    m_storeFile = settings::StoreFiles().count(m_name) != 0;
}

Config Config::Exact(const char* name) {
    Config handle(name ? name : "");
    // Exact handles send every key to the world table, row key or not, and never fall back to
    // older names.
    handle.m_storeFile = false;
    handle.m_exact = true;
    return handle;
}

Config Config::ForStore(const char* name) {
    Config handle = Exact(name);
    // Store handles write like exact ones but neither stamp outside changes nor mark the as-loaded
    // section moved.
    handle.m_store = true;
    return handle;
}

Config Config::AsLoaded(const char* name) {
    Config handle(name ? name : "");
    handle.m_asLoaded = true;
    const auto it = settings::g_asLoaded.find(handle.m_name);
    // Marking the section read lets a later world write to it flag the loaded copy as moved.
    if (it != settings::g_asLoaded.end()) it->second.read = true;
    return handle;
}

void Config::NoteWorldChange(settings::WorldSection& section, const std::string& key, const std::string* value) const {
    section.changed = true;
    settings::g_worldChanged = true;
    settings::NoteKeyChange(section, key, value);
    // Writes through a store handle are the store's own, so only other writers leave an outside
    // stamp.
    if (!m_store) settings::StampOutsideChange(m_name);
}

std::unique_lock<std::recursive_mutex> Config::Hold(const char* key) const {
    if (PlaceOf(key) == Place::kWorld) return std::unique_lock<std::recursive_mutex>(settings::WorldLock());
    // Main and as-loaded keys take no lock; an empty unique_lock owns nothing and releases
    // nothing.
    return std::unique_lock<std::recursive_mutex>();
}

Config::Place Config::PlaceOf(const char* key) const {
    // The checks run in this order: as-loaded first, then exact, then a row key of a registered
    // store file. For a store file, "row3" goes to the world table while "width" stays in main.
    if (m_asLoaded) return Place::kAsLoaded;
    if (m_exact) return Place::kWorld;
    if (m_storeFile && settings::IsRowKey(key ? key : "")) return Place::kWorld;
    return Place::kMain;
}

const KeyValues* Config::Section(const char* key) const {
    switch (PlaceOf(key)) {
        case Place::kAsLoaded: {
            const auto it = settings::g_asLoaded.find(m_name);
            // The returned pointers point into the global maps; for world keys, Find and Keys take
            // the world lock before calling this.
            return it == settings::g_asLoaded.end() ? nullptr : &it->second.keys;
        }
        case Place::kWorld: {
            const auto it = settings::g_worldSections.find(m_name);
            return it == settings::g_worldSections.end() ? nullptr : &it->second.keys;
        }
        case Place::kMain: break;
    }
    return MainSection(m_name);
}

const std::string* Config::Find(const char* key) const {
    if (!key) return nullptr;
    const auto hold = Hold(key);
    const std::string wanted = key;
    if (const KeyValues* keys = Section(key)) {
        const auto it = keys->find(wanted);
        if (it != keys->end()) return &it->second;
    }
    // Only main-table keys fall back to older names, and the first older section that holds the
    // key wins.
    if (PlaceOf(key) != Place::kMain) return nullptr;
    if (const std::vector<std::string>* older = OlderNames(m_name)) {
        for (const std::string& name : *older) {
            const KeyValues* keys = MainSection(name);
            if (!keys) continue;
            const auto it = keys->find(wanted);
            if (it != keys->end()) return &it->second;
        }
    }
    return nullptr;
}

std::string Config::Text(const char* key, const std::string& fallback) const {
    // Find takes the recursive lock again; holding it here keeps a world key locked until the
    // found value is copied.
    const auto hold = Hold(key);
    const std::string* value = Find(key);
    return value ? *value : fallback;
}

int Config::Int(const char* key, int fallback) const {
    const auto hold = Hold(key);
    const std::string* value = Find(key);
    // An empty value counts as absent and gives the fallback. "12abc" gives 12, while "abc" gives
    // the fallback.
    if (!value || value->empty()) return fallback;
    int number = 0;
    return ReadNumber(*value, number) ? number : fallback;
}

bool Config::Has(const char* key) const {
    const auto hold = Hold(key);
    return Find(key) != nullptr;
}

std::vector<std::string> Config::Keys() const {
    std::vector<std::string> keys;
    const auto addAll = [&keys](const KeyValues* section) {
        if (section)
            for (const auto& entry : *section) keys.push_back(entry.first);
    };
    // As-loaded and exact handles list their one section only.
    if (m_asLoaded || m_exact) {
        const auto hold = Hold("");
        addAll(Section(""));
        return keys;
    }
    // A store file's world keys come first, filtered to row keys, and the main section's keys
    // follow.
    if (m_storeFile) {
        const std::lock_guard<std::recursive_mutex> hold(settings::WorldLock());
        const auto it = settings::g_worldSections.find(m_name);
        if (it != settings::g_worldSections.end())
            for (const auto& entry : it->second.keys)
                if (settings::IsRowKey(entry.first)) keys.push_back(entry.first);
    }
    addAll(MainSection(m_name));
    if (const std::vector<std::string>* older = OlderNames(m_name)) {
        // seen is built only when older names exist; an older section adds only keys not yet
        // listed, so a key kept under both names appears once.
        std::set<std::string> seen(keys.begin(), keys.end());
        for (const std::string& name : *older) {
            const KeyValues* section = MainSection(name);
            if (!section) continue;
            for (const auto& entry : *section)
                if (seen.insert(entry.first).second) keys.push_back(entry.first);
        }
    }
    return keys;
}

void Config::SetText(const char* key, const std::string& value) const {
    if (!key) return;
    switch (PlaceOf(key)) {
        // As-loaded sections are read-only, and writes to them are dropped silently.
        case Place::kAsLoaded: return;
        case Place::kWorld: {
            const std::lock_guard<std::recursive_mutex> hold(settings::WorldLock());
            // The world section is created on its first write; a handle other than a store handle
            // stamps that creation as an outside change.
            const auto [made, madeNow] = settings::g_worldSections.try_emplace(m_name);
            settings::WorldSection& section = made->second;
            if (!m_store) {
                if (madeNow) settings::StampOutsideChange(m_name);
                // The as-loaded copy is marked moved before the value is compared, so even writing
                // an unchanged value marks it.
                settings::MarkMoved(m_name);
            }
            auto [it, added] = section.keys.try_emplace(key, value);
            if (!added) {
                // Writing the same text is not a change, so no flag, log entry or stamp follows.
                if (it->second == value) return;
                it->second = value;
            }
            // it->first and it->second live in the map node, so NoteKeyChange copies strings that
            // stay valid during the call.
            NoteWorldChange(section, it->first, &it->second);
            return;
        }
        case Place::kMain: {
            // operator[] creates the main section on its first write.
            auto [it, added] = settings::g_mainSections[m_name].try_emplace(key, value);
            if (!added) {
                if (it->second == value) return;
                it->second = value;
            }
            settings::g_mainChanged = true;
            return;
        }
    }
}

// to_string gives plain decimal, for example -5 as "-5", which Int reads back unchanged.
void Config::SetInt(const char* key, int value) const { SetText(key, std::to_string(value)); }

void Config::Remove(const char* key) const {
    if (!key) return;
    switch (PlaceOf(key)) {
        case Place::kAsLoaded: return;
        case Place::kWorld: {
            const std::lock_guard<std::recursive_mutex> hold(settings::WorldLock());
            const auto section = settings::g_worldSections.find(m_name);
            // Removing a key that is missing, or from a section that is missing, changes nothing
            // and logs nothing.
            if (section == settings::g_worldSections.end() || section->second.keys.erase(key) == 0) return;
            // The removal is passed with a null value, which NoteKeyChange records as removed.
            NoteWorldChange(section->second, key, nullptr);
            if (!m_store) settings::MarkMoved(m_name);
            return;
        }
        case Place::kMain: {
            const auto section = settings::g_mainSections.find(m_name);
            if (section == settings::g_mainSections.end() || section->second.erase(key) == 0) return;
            settings::g_mainChanged = true;
            return;
        }
    }
}

void Config::Forget() const {
    if (m_asLoaded || m_exact) return;
    // Drops the whole main section and every older-named one; world sections and the as-loaded
    // copy are left as they are.
    if (settings::g_mainSections.erase(m_name)) settings::g_mainChanged = true;
    if (const std::vector<std::string>* older = OlderNames(m_name))
        for (const std::string& name : *older)
            if (settings::g_mainSections.erase(name)) settings::g_mainChanged = true;
}

}  // namespace ashen
