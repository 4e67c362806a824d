// The settings store: what the main settings file and the world file hold,
// in memory, and the section handle through which every setting is read and
// written. The store never touches a file (see core/settings/save.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/settings/ini.h"

namespace ashen {

namespace settings {
struct WorldSection;
}  // namespace settings

// Names one settings section. Which file's section serves a key depends on
// how the handle was made and on the key's shape:
// - AsLoaded: the rows an older main file held for a store; read-only;
// - Exact: the world file's section, every key;
// - plain, on a registered store name: row keys in the world file, other keys
//   in the main file (falling back to the section's former names on reading);
// - plain, other names: the main file, with the same fallback.
class Config {
public:
    explicit Config(std::string name);
    static Config Exact(const char* name);
    static Config AsLoaded(const char* name);
    // An exact handle through which a learned store writes its own keys:
    // its changes are not outside changes of the section (see WorldSection).
    static Config ForStore(const char* name);

    // The section that serves `key` (before any fallback); null when absent.
    const settings::KeyValues* Section(const char* key) const;
    // The stored value, or null.
    const std::string* Find(const char* key) const;
    std::string Text(const char* key, const std::string& fallback) const;
    // The value read as C's strtol with base 0, clamped to 32 bits; `fallback`
    // when absent, empty or not a number.
    int Int(const char* key, int fallback) const;
    bool Has(const char* key) const;
    std::vector<std::string> Keys() const;

    void SetText(const char* key, const std::string& value) const;
    void SetInt(const char* key, int value) const;
    void Remove(const char* key) const;
    // Removes the main file's section and those of its former names.
    void Forget() const;

    const std::string& Name() const { return m_name; }
    bool IsStoreFile() const { return m_storeFile; }
    bool IsAsLoaded() const { return m_asLoaded; }
    bool IsExact() const { return m_exact; }

private:
    enum class Place { kAsLoaded, kWorld, kMain };
    Place PlaceOf(const char* key) const;
    // The world's lock when `key` is served by a world section.
    std::unique_lock<std::recursive_mutex> Hold(const char* key) const;
    // Marks a changed key of a world section: its new value, or null when removed.
    void NoteWorldChange(settings::WorldSection& section, const std::string& key, const std::string* value) const;

    std::string m_name;
    bool m_storeFile = false;
    bool m_asLoaded = false;
    bool m_exact = false;
    bool m_store = false;
};

namespace settings {

// Texts that make up a file in order, shared with the file writer's jobs.
// A text is never changed once made.
using TextList = std::vector<std::shared_ptr<const std::string>>;

// Where a line of a run's text ends, and how long its key is as written.
struct LineEnd {
    uint32_t end = 0;
    uint32_t keyLength = 0;
};

// A key changed since the runs' texts were made: its value then, or removed.
struct KeyChange {
    std::string key;
    std::string value;
    bool removed = false;
};

struct WorldSection {
    KeyValues keys;
    // WriteSection's text of the section when read or last written: its
    // heading, the key lines in runs of keys, the end of the section. Run i
    // starts at runFirsts[i] (the first run's is the empty key), its text is
    // (*texts)[i + 1] and runLines[i] tells where each of its lines ends. A
    // save puts the changed keys' lines into the runs that hold them, each
    // run copied once around its unchanged lines, and hands the list to the
    // writer as it stands; a list that a job still holds is copied before it
    // changes.
    std::vector<std::string> runFirsts;
    std::vector<std::vector<LineEnd>> runLines;
    std::shared_ptr<TextList> texts;
    // The keys changed since the texts were made, in the order changed;
    // `remake` when there were so many that the runs are made again from
    // the keys instead.
    std::vector<KeyChange> changes;
    bool remake = false;
    bool changed = false;
};

struct AsLoadedSection {
    KeyValues keys;
    bool read = false;   // a store made an AsLoaded handle on it
    bool moved = false;  // after that, the store wrote to its world section
    // The world save that follows the move: once it is on the disk, the
    // rows leave the main file (0 until a save is handed after the move).
    uint64_t movedIn = 0;
};

using WorldSections = std::map<std::string, WorldSection>;
using AsLoadedSections = std::map<std::string, AsLoadedSection>;

// The main file's sections and the rows it held for stores belong to the
// game's thread. The world's sections are shared with the file writer, which
// writes the stores' rows into them and makes the world file's text: they,
// and g_worldChanged, are read and changed only under WorldLock(). Config
// takes the lock itself; a pointer that Find gives into a world section
// stays sound only while the caller holds it.
extern Sections g_mainSections;
extern WorldSections g_worldSections;
extern AsLoadedSections g_asLoaded;
extern bool g_mainChanged;
extern bool g_worldChanged;
std::recursive_mutex& WorldLock();

// The registered store names and the former names of sections, made at first
// use so that static initialisers of other files may register.
std::set<std::string>& StoreFiles();
std::map<std::string, std::vector<std::string>>& LegacySources();

// One or more ASCII letters followed by one or more digits, nothing else.
bool IsRowKey(const std::string& key);

bool RegisterStoreFile(const char* name);
void AddLegacySource(const char* section, const char* older);
// The rows an older main file held for the store `name` went to its world
// section, if the store read them.
void MarkMoved(const std::string& name);

// Outside stamps (game's thread): a section's stamp is raised, from one
// counter of all sections, when the world file is read and at each change of
// a key other than through Config::ForStore: a learned store that finds it
// as it left it knows that its keys are its own.
//
// The section's stamp; 0 when none was given.
uint64_t OutsideStamp(const std::string& name);
// Gives the section a new stamp.
void StampOutsideChange(const std::string& name);
// Forgets every stamp (the world file is read anew).
void ForgetOutsideStamps();
// Notes a changed key of the section: its new value, or null when removed.
void NoteKeyChange(WorldSection& section, const std::string& key, const std::string* value);

}  // namespace settings
}  // namespace ashen
