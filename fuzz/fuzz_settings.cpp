// Fuzzes the settings layer against a model of what it must keep.
//
// Two profiles' main files and the world file start with settings, and the
// main file of the first with rows of a learned store from an older build.
// The input is a list of steps: values set and removed through plain and
// exact handles, saves, writes of either file that fail, reloads, profile
// switches and copies, the store taking the old rows over, starts afresh, and
// files damaged before a start.
//
// Checked after every step: what the store holds in memory is what the model
// says; and nothing that was on a disk leaves it unless the model dropped or
// changed it (an old row leaves its main file only once the world file holds
// it). A world file damaged before a start gives way to a backup that is one
// of the world files that were on the disk, whole.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/ini.h"
#include "core/settings/save.h"
#include "fuzz/settings_files.h"

namespace {

namespace settings = ashen::settings;
namespace platform = ashen::platform;
using ashen::Config;
using settings::Sections;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr const char* kStore = "Death Log";
const char* const kSections[] = {"Map", kStore, "Other"};
const char* const kKeys[] = {"zoom", "mode", "row1", "row2", "row7", "a3"};
// The third profile is made as a copy, or switched to while it has no file.
const char* const kProfiles[] = {"Tarnwick.ini", "Tarnwick.Alt.ini", "Tarnwick.Copy.ini"};
constexpr const char* kWorld = "Tarnwick.world.ini";

const std::string& Folder() {
    static const bool registered = settings::RegisterStoreFile(kStore);
    (void)registered;
    return fuzz::Folder("tarnwick-fuzz-settings");
}

std::string PathOf(const std::string& name) { return Folder() + name; }

bool g_worldFails = false;
bool g_mainFails = false;

void UseFaults() {
    platform::UseFileFault([](const std::string& operation, const std::string& path) -> uint32_t {
        if (operation == "append" && path == PathOf("Tarnwick.log")) return platform::kErrorAccessDenied;
        if (operation != "write") return platform::kOk;
        if (g_worldFails && path == PathOf(std::string(kWorld) + ".tmp")) return platform::kErrorDiskFull;
        if (g_mainFails)
            for (const char* profile : kProfiles)
                if (path == PathOf(std::string(profile) + ".tmp")) return platform::kErrorDiskFull;
        return platform::kOk;
    });
}

// A value as a file gives it back: without NUL bytes and the blanks at its ends.
std::string Kept(const std::string& value) {
    std::string text;
    for (const char c : value)
        if (c != '\0') text += c;
    return settings::TrimmedPart(text, 0, text.size());
}

Sections Normalised(const Sections& sections) {
    Sections kept;
    for (const auto& [name, keys] : sections)
        for (const auto& [key, value] : keys) kept[name][key] = Kept(value);
    return kept;
}

bool IsOldRow(const std::string& section, const std::string& key) { return section == kStore && settings::IsRowKey(key); }

// A main file's own settings: its old store rows are not among them.
Sections Own(const Sections& main) {
    Sections own;
    for (const auto& [name, keys] : main)
        for (const auto& [key, value] : keys)
            if (!IsOldRow(name, key)) own[name][key] = value;
    return own;
}

Sections OnDisk(const std::string& name) {
    Sections sections;
    const int read = settings::ParseIni(PathOf(name), sections);
    Check(read == settings::kIniRead || read == settings::kIniAbsent);
    return sections;
}

std::string Serialised(const Sections& sections) {
    std::string text;
    for (const auto& [name, keys] : sections) settings::WriteSection(text, name, keys);
    return text;
}

const std::string* Find(const Sections& sections, const std::string& section, const std::string& key) {
    const auto s = sections.find(section);
    if (s == sections.end()) return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

struct Model {
    Sections world;
    std::map<std::string, Sections> main;  // each profile's own settings, by file name
    std::string active = kProfiles[0];
    std::map<std::string, Sections> disk;  // every file as last seen
    std::set<std::string> worldsOnDisk;    // every world file seen on the disk, whole
    std::set<std::string> takenOver;       // old rows the store read in their old place
    std::string left;                      // the profile active before this step

    void ReadDisk() {
        for (const char* name : {kWorld, kProfiles[0], kProfiles[1], kProfiles[2]}) disk[name] = OnDisk(name);
        worldsOnDisk.insert(Serialised(disk[kWorld]));
    }

    // Nothing left a disk that the model still holds.
    void CheckDisk() {
        std::map<std::string, Sections> now;
        for (const char* name : {kWorld, kProfiles[0], kProfiles[1], kProfiles[2]}) now[name] = OnDisk(name);
        for (const auto& [name, before] : disk) {
            const bool isWorld = name == kWorld;
            const Sections& after = now[name];
            for (const auto& [section, keys] : before) {
                for (const auto& [key, value] : keys) {
                    const std::string* later = Find(after, section, key);
                    if (later && *later == value) continue;
                    if (isWorld) {
                        // Changed or removed through the store only.
                        const std::string* wanted = Find(world, section, key);
                        Check(later ? wanted && Kept(*wanted) == *later : !wanted);
                    } else if (IsOldRow(section, key)) {
                        // An old row leaves only for the world file (or after the
                        // store took it over and dropped it since).
                        Check(!later && (Find(now[kWorld], section, key) ||
                                         (takenOver.count(key) && !Find(world, section, key))));
                    } else {
                        // Only the active profile's file is written (a switch
                        // saves the one it leaves).
                        Check(name == active || name == left);
                        const std::string* wanted = Find(main[name], section, key);
                        Check(later ? wanted && Kept(*wanted) == *later : !wanted);
                    }
                }
            }
        }
        disk = now;
        worldsOnDisk.insert(Serialised(disk[kWorld]));
    }

    // What the store holds is what the model says.
    void CheckMemory() const {
        Sections systemWorld;
        for (const auto& [name, section] : settings::g_worldSections)
            if (!section.keys.empty()) systemWorld[name] = section.keys;
        Check(Normalised(systemWorld) == Normalised(world));
        Sections systemMain;
        for (const auto& [name, keys] : settings::g_mainSections)
            if (!keys.empty()) systemMain[name] = keys;
        const auto own = main.find(active);
        Check(Normalised(systemMain) == Normalised(own == main.end() ? Sections() : own->second));
    }
};

class Steps {
public:
    Steps(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    template <size_t N>
    const char* Pick(const char* const (&names)[N]) {
        return names[Byte() % N];
    }
    // Any bytes but line ends: those no caller may store.
    std::string Value() {
        std::string value;
        for (size_t length = Byte() % 10; length > 0; --length) {
            const char c = static_cast<char>(Byte());
            if (c != '\n' && c != '\r') value += c;
        }
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The place a handle writes a key to.
Sections& PlaceOf(Model& model, bool exact, const std::string& section, const std::string& key) {
    if (exact || IsOldRow(section, key)) return model.world;
    return model.main[model.active];
}

// A new load of the library, its writes sound again.
void Start(Model& model) {
    g_worldFails = g_mainFails = false;
    fuzz::StartSettings(PathOf(model.active));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ForgetLogAtEnd forget(Folder());
    for (const char* name : {kWorld, kProfiles[0], kProfiles[1], kProfiles[2]})
        for (const char* suffix : {"", ".bak", ".damaged", ".tmp"}) platform::Delete(PathOf(std::string(name) + suffix));
    UseFaults();
    platform::WriteWhole(PathOf(kProfiles[0]),
                         "[Death Log]\r\nenabled = 1\r\nrow1 = old one\r\nrow5 = old five\r\n\r\n[Map]\r\nzoom = 3\r\n", false);
    platform::WriteWhole(PathOf(kProfiles[1]), "[Map]\r\nzoom = 9\r\n[Death Log]\r\nenabled = 0\r\n", false);
    platform::WriteWhole(PathOf(kWorld), "[Death Log]\r\nrow2 = learned two\r\n[Other]\r\nkept = yes\r\n", false);

    Model model;
    Start(model);
    model.ReadDisk();
    model.world = model.disk[kWorld];
    model.main[kProfiles[0]] = Own(model.disk[kProfiles[0]]);
    model.main[kProfiles[1]] = Own(model.disk[kProfiles[1]]);
    model.main[kProfiles[2]] = Sections();
    model.CheckMemory();

    Steps steps(data, size);
    for (int step = 0; steps.More() && step < 80; ++step) {
        const uint8_t what = steps.Byte() % 13;
        model.left = model.active;
        switch (what) {
        case 0:
        case 1:
        case 2: {
            const bool exact = steps.Byte() % 3 == 0;
            const std::string section = steps.Pick(kSections);
            const std::string key = steps.Pick(kKeys);
            const std::string value = steps.Value();
            const Config handle = exact ? Config::Exact(section.c_str()) : Config(section);
            handle.SetText(key.c_str(), value);
            PlaceOf(model, exact, section, key)[section][key] = value;
            break;
        }
        case 3: {
            const bool exact = steps.Byte() % 3 == 0;
            const std::string section = steps.Pick(kSections);
            const std::string key = steps.Pick(kKeys);
            (exact ? Config::Exact(section.c_str()) : Config(section)).Remove(key.c_str());
            Sections& place = PlaceOf(model, exact, section, key);
            place[section].erase(key);
            if (place[section].empty()) place.erase(section);
            break;
        }
        case 4: settings::SaveAll(); break;
        case 5: g_worldFails = !g_worldFails; break;
        case 6: g_mainFails = !g_mainFails; break;
        case 7:
            // Loaded again with the same profile: the world stays as known.
            settings::LoadAll();
            model.main[model.active] = Own(OnDisk(model.active));
            break;
        case 8: {
            // A switch to another profile saves first.
            settings::SaveAll();
            const char* next = steps.Pick(kProfiles);
            if (next == model.active) break;
            model.active = next;
            settings::SetMainFile(PathOf(model.active));
            settings::LoadAll();
            model.main[model.active] = Own(OnDisk(model.active));
            break;
        }
        case 9: {
            // A new profile made as a copy of the settings in memory.
            if (model.active == kProfiles[2] || platform::FileExists(PathOf(kProfiles[2]))) break;
            const Sections own = model.main[model.active];
            model.active = kProfiles[2];
            model.main[model.active] = own;
            settings::SetMainFile(PathOf(model.active));
            settings::SaveAll();
            break;
        }
        case 10: {
            // The store takes the old rows it finds over.
            const Config old = Config::AsLoaded(kStore);
            for (const std::string& key : old.Keys()) {
                model.takenOver.insert(key);
                if (Find(model.world, kStore, key)) continue;
                const std::string value = old.Text(key.c_str(), "");
                Config::Exact(kStore).SetText(key.c_str(), value);
                model.world[kStore][key] = value;
            }
            break;
        }
        case 11:
            // A start afresh: what was not on a disk is gone.
            Start(model);
            model.world = OnDisk(kWorld);
            model.main[model.active] = Own(OnDisk(model.active));
            break;
        default: {
            // A file damaged while the game was away, then a start.
            const bool world = steps.Byte() % 2 == 0;
            const std::string name = world ? kWorld : model.active;
            const bool backup = platform::FileExists(PathOf(std::string(kWorld) + ".bak"));
            platform::WriteWhole(PathOf(name), std::string("cut\0short", 9), false);
            Start(model);
            if (world) {
                const Sections known = backup ? OnDisk(std::string(kWorld) + ".bak") : Sections();
                // A backup is a whole world file that was on the disk.
                if (backup) Check(model.worldsOnDisk.count(Serialised(known)) == 1);
                model.world = known;
                model.main[model.active] = Own(OnDisk(model.active));
            } else {
                model.world = OnDisk(kWorld);
                model.main[model.active] = Sections();
            }
            // The damage is not the store's doing: the disk as it is now is the start.
            model.ReadDisk();
            break;
        }
        }
        model.CheckMemory();
        model.CheckDisk();
    }
    platform::UseFileFault(nullptr);
    return 0;
}
