/*
 * Keeps the settings profiles: which settings file is the main one, and which profile each named
 * character is tied to. This state is held in g_profiles and saved as a small text file through
 * the file writer's queue. ProfilesFromFile and the Profile(text) constructor read that text back,
 * and fall back to "Default" when the active name is unusable or has no file. The sdk operations
 * take the host lock, save the settings in use, flush the writer's queue before a settings file is
 * copied, moved or read, change the files, then update g_profiles and queue its rewrite.
 * CharacterArrival switches to, or makes, a profile when a new character enters the world, and the
 * last functions turn declared settings and preset rows into the texts a page shows.
 */
#include "core/host/profiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/writer.h"
#include "core/host/carried.h"
#include "core/host/cost.h"
#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "core/text/text.h"
#include "core/game/objects.h"

namespace ashen::internal {

// The profile state in memory. ReadProfileFile fills it, and the operations below queue a rewrite
// with WriteProfileFile after they change it.
settings::Profile g_profiles;
// The character name CharacterArrival last acted on, so that a per-tick call acts once per
// arrival; SetProfilePerCharacter clears it so the character already in the world is looked at
// again.
std::string g_arrivedCharacter;
// Set when CharacterArrival makes a new profile for a character, holding the message for the user;
// nothing in this file clears it.
std::string g_profileNotice;
// Name of the last deleted profile, whose file was kept under DeletedProfileFile's name. Only one
// is remembered: a second DeleteProfile overwrites it, and RestoreDeletedProfile clears it once
// the file is back.
std::string g_deletedProfile;
// The characters that were tied to g_deletedProfile when it was deleted, so that
// RestoreDeletedProfile can tie them again.
std::vector<std::string> g_deletedProfileCharacters;

namespace {

constexpr const char* kDefault = "Default";
constexpr const char* kProfileFile = "Tarnwick.profile";
constexpr const char* kHeader = "; Tarnwick profile: ";
// Longest profile name in bytes: IsProfileName refuses longer names, and ProfileNameFor cuts to
// this length.
constexpr size_t kLongestName = 40;
// The limit handed to each files::Flush call, made before a settings file is copied, moved or
// read, so that queued writes are not missed.
constexpr uint32_t kFlushMs = 15000;

// A byte of a multibyte character is negative or above 'z' and fails every test, so ProfileNameFor
// replaces it byte by byte, e.g. a two-byte "ë" becomes "__".
bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_';
}

// _stricmp's order: bytes compared after ASCII lower-casing.
bool LessNoCase(const std::string& a, const std::string& b) { return text::LessLower(a, b); }

// False when text is shorter than start; otherwise only the first start.size() bytes are compared,
// lower-cased.
bool StartsNoCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && SameTextNoCase(text.substr(0, start.size()), start);
}

// The same as StartsNoCase, for the last end.size() bytes.
bool EndsNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && SameTextNoCase(text.substr(text.size() - end.size()), end);
}

// A folder at the profile's file path also counts, so such a name is seen as existing and cannot
// be made again.
bool ProfileOnDisk(const std::string& name) {
    const std::string file = settings::ProfileFile(name);
    return platform::FileExists(file) || platform::FolderExists(file);
}

// Moves a profile's file to another name; an existing target is not
// replaced. A change of letter case only goes through a name of its own, as
// a case-blind file system may take the move for one onto the file itself.
bool MoveProfileFile(const std::string& from, const std::string& to) {
    const std::string source = settings::ProfileFile(from);
    const std::string target = settings::ProfileFile(to);
    // Names that differ in more than case move in a single step.
    if (!SameTextNoCase(from, to)) return platform::Move(source, target) == platform::kOk;
    // Example: "raid" to "Raid" goes from raid's file to that path plus ".renaming", then on to
    // Raid's file.
    const std::string between = source + ".renaming";
    if (platform::Move(source, between) != platform::kOk) return false;
    if (platform::Move(between, target) == platform::kOk) return true;
    // The second step failed: the file is moved back to its old name, this move's result goes
    // unchecked, and false is returned either way.
    platform::Move(between, source);
    return false;
}

// Characters tied to exactly this profile name (letter case counts), in list order.
std::vector<std::string> CharactersOf(const std::string& profile) {
    std::vector<std::string> characters;
    for (const auto& [character, used] : g_profiles.m_characters)
        if (used == profile) characters.push_back(character);
    return characters;
}

}  // namespace

// Both texts are compared after ASCII lower-casing, via text::SameLower.
bool SameTextNoCase(const std::string& a, const std::string& b) { return text::SameLower(a, b); }

// Where DeleteProfile moves a profile's file and RestoreDeletedProfile takes it back from.
std::string DeletedProfileFile(const std::string& name) { return settings::ProfileFile(name) + ".deleted"; }

bool IsProfileName(const std::string& name) {
    // Length must be 1 to kLongestName bytes.
    if (name.empty() || name.size() > kLongestName) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    // "Default" passes every test here, so callers that must refuse it check for it themselves.
    if (settings::IsReservedProfileName(name)) return false;
    return std::all_of(name.begin(), name.end(), IsNameByte);
}

std::string ProfileFileText(const settings::Profile& profiles) {
    std::string text = profiles.m_active + "\n" + (profiles.m_perCharacter ? "1" : "0") + "\nv2\n";
    for (const auto& [character, profile] : profiles.m_characters) text += character + "\t" + profile + "\n";
    return text;
}

void WriteProfileFile() {
    // The text is built now, in the capture, so later changes to g_profiles do not alter what this
    // queued write stores; the disk work runs when the writer reaches it.
    files::Enqueue([text = ProfileFileText(g_profiles)] {
        const std::string temporary = std::string(kProfileFile) + ".tmp";
        // A failed write leaves the existing file as it was and removes the partial temporary
        // file.
        if (platform::WriteWhole(temporary, text, true) != platform::kOk) {
            platform::Delete(temporary);
            return;
        }
        // The temporary file is removed only when moving it over the real file fails.
        if (platform::MoveReplace(temporary, kProfileFile, true) != platform::kOk) platform::Delete(temporary);
    });
}

// The current state is passed in so that it survives unchanged when the file cannot be read.
void ReadProfileFile() { g_profiles = ProfilesFromFile(std::move(g_profiles)); }

settings::Profile ProfilesFromFile(settings::Profile profiles, files::SeenFiles* seen) {
    std::string text;
    // With seen, the file's state is taken before reading, then marked as seen with its text, or
    // as missing when no file exists; a file that exists but failed to read is pushed with neither
    // mark.
    files::SeenFile file = seen ? files::Before(kProfileFile) : files::SeenFile();
    const bool read = platform::ReadWhole(kProfileFile, text) == platform::kOk;
    if (seen) {
        if (read)
            files::Saw(file, text);
        else if (!platform::FileExists(kProfileFile))
            files::Missed(file);
        seen->push_back(std::move(file));
    }
    if (!read) return profiles;
    // A readable file replaces all three fields; what its text lacks keeps the Profile defaults.
    profiles = settings::Profile(text);
    const std::string& active = profiles.m_active;
    // The active name is kept when it is "Default", or when it is a valid name with a file or
    // folder on disk.
    if (active == kDefault || (IsProfileName(active) && ProfileOnDisk(active))) return profiles;
    // A profile's file made later makes it the active one.
    if (seen && IsProfileName(active)) {
        files::SeenFile missing = files::Before(settings::ProfileFile(active));
        files::Missed(missing);
        seen->push_back(std::move(missing));
    }
    // Example: a file naming "Old" with no file for Old gives "Default" as the active profile,
    // while the character pairs are kept as read.
    profiles.m_active = kDefault;
    return profiles;
}

void UseActiveProfileFile() { UseProfileFile(g_profiles.m_active); }

// The main file is set before LoadAll, so the load that follows goes by this profile's file.
void UseProfileFile(const std::string& name, files::SeenFiles* ahead) {
    settings::SetMainFile(settings::ProfileFile(name));
    settings::LoadAll(ahead);
}

// Example: " Sir Ölaf! " becomes " Sir __laf_ " by bytes, then "Sir __laf_" once trimmed; a name
// that is reserved or is "Default" in any case gets "_" added, so "default" gives "default_".
std::string ProfileNameFor(const std::string& character) {
    std::string name = character;
    for (char& c : name)
        if (!IsNameByte(c)) c = '_';
    const size_t first = name.find_first_not_of(' ');
    // An empty name, or one of spaces only, gives no profile name.
    if (first == std::string::npos) return "";
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (name.size() > kLongestName) {
        name.resize(kLongestName);
        // After cutting to 40 bytes, trailing spaces are removed again, since the cut may end on
        // one.
        name.erase(name.find_last_not_of(' ') + 1);
    }
    if (settings::IsReservedProfileName(name) || SameTextNoCase(name, kDefault)) name += "_";
    return name;
}

void CharacterArrival() {
    // Runs only with per-character profiles on and a character in the world, and is meant to be
    // called every tick.
    if (!g_profiles.m_perCharacter || !game::InWorld()) return;
    const std::string name = game::CharacterName();
    // Same character as last time: nothing to do until another one arrives.
    if (name == g_arrivedCharacter) return;
    g_arrivedCharacter = name;

    WorkTimer timer("a character arriving (its profile)");
    // The carried switches are not noted while the profile changes.
    struct Switching {
        // Set in the constructor and cleared in the destructor, so the flag drops on every way out
        // of this function.
        Switching() { g_profileSwitching = true; }
        ~Switching() { g_profileSwitching = false; }
    } switching;
    std::string target;
    if (!name.empty()) {
        // A remembered pair is followed only while its profile still exists; otherwise the name
        // made from the character's is tried.
        const auto pair = std::find_if(g_profiles.m_characters.begin(), g_profiles.m_characters.end(),
                                       [&name](const auto& p) { return p.first == name; });
        if (pair != g_profiles.m_characters.end() && sdk::ProfileExists(pair->second))
            target = pair->second;
        else
            target = ProfileNameFor(name);
    }
    const std::string previous = g_profiles.m_active;
    if (!target.empty() && target != g_profiles.m_active) {
        // The made name may already have a file, from an earlier arrival or made by hand, and is
        // then simply switched to.
        if (sdk::ProfileExists(target)) {
            if (sdk::UseProfile(target))
                log::Info("settings profile: %s is the one %s uses", target.c_str(), name.c_str());
        } else if (sdk::NewProfile(target, 0)) {
            g_profileNotice = "Made the profile " + target + " for " + name + ", as a copy of " + previous +
                              ". From here on what you change is this character's alone.";
            log::Info("settings profile: made %s for %s, as a copy of %s", target.c_str(), name.c_str(),
                      previous.c_str());
        } else {
            log::Error("settings profile: could not make %s for %s; it goes on with %s", target.c_str(),
                       name.c_str(), previous.c_str());
        }
    }
    // Ties the character to whichever profile is active now: the target on success, the previous
    // one on failure. It writes only when the pair changed; an empty name changes nothing.
    if (g_profiles.Set(name, g_profiles.m_active)) WriteProfileFile();
}

// value must point at the bound variable of the type kind implies: int for Number, Hotkey and
// Choice, bool for OnOff, std::string for String, and a C string for Text. Null or any other kind
// gives empty text.
std::string CurrentValueText(settings::Kind kind, const void* value) {
    if (!value) return "";
    switch (kind) {
        case settings::Kind::Number:
        case settings::Kind::Hotkey:
        case settings::Kind::Choice:
            return std::to_string(*static_cast<const int*>(value));
        case settings::Kind::OnOff:
            return *static_cast<const bool*>(value) ? "1" : "0";
        case settings::Kind::String:
            return *static_cast<const std::string*>(value);
        case settings::Kind::Text:
            return static_cast<const char*>(value);
        default:
            return "";
    }
}

// Example: a Choice with choices {"low","high"} turns "1" into "high" and keeps "5" as it is;
// OnOff turns "0" into "off"; a Number with format "%d%%" turns "40" into "40%".
std::string ShownValue(const settings::Entry* entry, const std::string& text) {
    if (!entry) return text;
    // Text that is not a number gives 0 here.
    const int n = std::atoi(text.c_str());
    switch (entry->m_kind) {
        case settings::Kind::OnOff:
            return n != 0 ? "on" : "off";
        case settings::Kind::Choice:
            if (n >= 0 && static_cast<size_t>(n) < entry->m_choices.size()) return entry->m_choices[n];
            return text;
        case settings::Kind::Number: {
            if (entry->m_format.empty()) return text;
            char shown[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // Output longer than the 63 bytes that fit is cut short by snprintf.
            std::snprintf(shown, sizeof shown, entry->m_format.c_str(), n);
#pragma GCC diagnostic pop
            return shown;
        }
        default:
            return text.empty() ? "(empty)" : text;
    }
}

}  // namespace ashen::internal

namespace ashen::settings {

// Splits on "\n" and drops one trailing "\r" per line, so files with either line ending read
// alike.
Profile::Profile(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    // An empty first line keeps "Default" as the active profile.
    if (!lines.empty() && !lines[0].empty()) m_active = lines[0];
    // Without "v2" on the third line only the active name is taken; the per-character flag and the
    // pairs keep their defaults.
    if (lines.size() < 3 || lines[2] != "v2") return;
    m_perCharacter = lines[1] != "0";
    for (size_t i = 3; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t tab = line.find('\t');
        // Lines without a tab, or with an empty character or profile (e.g. "Mage\t"), are skipped.
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        // Through Set, a character listed twice ends with the profile of its last line.
        Set(line.substr(0, tab), line.substr(tab + 1));
    }
}

// Linear search on exact names; a new character is added at the end, and an empty one is refused
// without change.
bool Profile::Set(const std::string& character, const std::string& profile) {
    if (character.empty()) return false;
    for (auto& [name, used] : m_characters) {
        if (name != character) continue;
        if (used == profile) return false;
        used = profile;
        return true;
    }
    m_characters.emplace_back(character, profile);
    return true;
}

std::string ProfileFile(const std::string& name) {
    // Only the exact text "Default" maps to the shared file; "default" gets a file of its own
    // name.
    if (name == "Default") return "Tarnwick.ini";
    return "Tarnwick." + name + ".ini";
}

bool IsReservedProfileName(const std::string& name) {
    return internal::SameTextNoCase(name, "imgui") || internal::SameTextNoCase(name, "world");
}

}  // namespace ashen::settings

namespace ashen::sdk {

using namespace ashen::internal;

// Checks in order: reserved names never exist, "Default" always does, and any other name needs the
// right shape and must be active or on disk. Names compare exactly here.
bool ProfileExists(const std::string& name) {
    if (settings::IsReservedProfileName(name)) return false;
    if (name == kDefault) return true;
    if (!IsProfileName(name)) return false;
    // The active profile's file may still wait in the file writer's queue.
    return name == g_profiles.m_active || ProfileOnDisk(name);
}

std::vector<std::string> ListProfiles() {
    const std::string start = "Tarnwick.";
    const std::string end = ".ini";
    std::vector<std::string> names;
    for (const std::string& file : platform::ListFolder(platform::CurrentFolder(), "Tarnwick.*.ini")) {
        // The shared file is skipped, since "Default" is put first below.
        if (SameTextNoCase(file, "Tarnwick.ini")) continue;
        // Requires the prefix, the suffix and at least one byte between them, in any case.
        if (file.size() <= start.size() + end.size() || !StartsNoCase(file, start) || !EndsNoCase(file, end))
            continue;
        // Example: the prefix, then "Raid", then ".ini" gives "Raid".
        const std::string name = file.substr(start.size(), file.size() - start.size() - end.size());
        // A name that could not be used is not offered.
        if (!IsProfileName(name) || SameTextNoCase(name, kDefault)) continue;
        names.push_back(name);
    }
    // Case-blind order; names that compare equal keep the order the folder gave them.
    std::stable_sort(names.begin(), names.end(), LessNoCase);
    // "Default" is always first, whether or not its file exists.
    names.insert(names.begin(), kDefault);
    return names;
}

// Refuses any name that matches a listed one in any case, so "default" or "RAID" beside "Raid"
// cannot be used.
bool CanNameProfile(const std::string& name) {
    if (!IsProfileName(name)) return false;
    for (const std::string& listed : ListProfiles())
        if (SameTextNoCase(listed, name)) return false;
    return true;
}

bool UseProfile(const std::string& name) {
    if (!ProfileExists(name)) return false;
    const auto hold = LockHost();
    // Switching saves the profile being left, points the main file at the new one, loads it and
    // pushes the values into the modules, in that order.
    if (name != g_profiles.m_active) {
        SaveSettings(true);
        g_profiles.m_active = name;
        UseActiveProfileFile();
        LoadIntoModules();
        log::Info("settings profile: %s", name.c_str());
    }
    // The character in the world is tied to the profile even when it was already active, and the
    // file is queued either way.
    if (g_profiles.m_perCharacter && game::InWorld()) g_profiles.Set(game::CharacterName(), g_profiles.m_active);
    WriteProfileFile();
    return true;
}

bool NewProfile(const std::string& name, int from) {
    if (!CanNameProfile(name)) return false;
    const auto hold = LockHost();
    // Only 1 means the declared defaults; any other value makes a copy of the settings in use.
    const bool fromDefaults = from == 1;
    // The profile being left is saved before the main file changes.
    SaveSettings(fromDefaults);
    g_profiles.m_active = name;
    if (fromDefaults) {
        UseActiveProfileFile();
        LoadIntoModules();
    } else {
        // For a copy only the main file moves; the values in memory stay and are written into the
        // new file by the save below.
        settings::SetMainFile(settings::ProfileFile(name));
    }
    SaveSettings(false);
    if (g_profiles.m_perCharacter && game::InWorld()) g_profiles.Set(game::CharacterName(), name);
    WriteProfileFile();
    log::Info("settings profile: %s (new, %s)", name.c_str(), fromDefaults ? "from the defaults" : "a copy");
    return true;
}

bool CopyProfile(const std::string& from, const std::string& to) {
    if (!ProfileExists(from) || !CanNameProfile(to)) return false;
    const auto hold = LockHost();
    // The active profile is saved first, and the flush puts that save on disk before its file is
    // copied.
    if (from == g_profiles.m_active) SaveSettings(false);
    files::Flush(kFlushMs);
    return platform::CopyTo(settings::ProfileFile(from), settings::ProfileFile(to), true) == platform::kOk;
}

bool RenameProfile(const std::string& from, const std::string& to) {
    // "Default" cannot be renamed, and renaming to the very same name is refused.
    if (from == kDefault || to == from || !ProfileExists(from)) return false;
    if (!IsProfileName(to)) return false;
    // A change of case alone skips the name clash check, as the old name would clash with itself:
    // "raid" to "Raid" is allowed.
    if (!SameTextNoCase(from, to) && !CanNameProfile(to)) return false;
    const auto hold = LockHost();
    if (from == g_profiles.m_active) SaveSettings(false);
    files::Flush(kFlushMs);
    if (!MoveProfileFile(from, to)) return false;
    // Characters tied to the old name follow the file to the new one.
    for (auto& pair : g_profiles.m_characters)
        if (pair.second == from) pair.second = to;
    if (g_profiles.m_active == from) {
        g_profiles.m_active = to;
        // The main file is pointed at the moved file without loading, as its contents have not
        // changed.
        settings::SetMainFile(settings::ProfileFile(to));
    }
    WriteProfileFile();
    log::Info("settings profile: %s is now called %s", from.c_str(), to.c_str());
    return true;
}

bool DeleteProfile(const std::string& name) {
    if (name == kDefault || !ProfileExists(name)) return false;
    const auto hold = LockHost();
    // Deleting the active profile switches to "Default" first, saving and loading as UseProfile
    // does.
    if (name == g_profiles.m_active) {
        SaveSettings(true);
        g_profiles.m_active = kDefault;
        UseActiveProfileFile();
        LoadIntoModules();
    }
    files::Flush(kFlushMs);
    const std::string deleted = DeletedProfileFile(name);
    // The file is moved aside, not removed; when the move fails nothing after this runs, though a
    // switch to "Default" above has already taken place.
    if (platform::MoveReplace(settings::ProfileFile(name), deleted, false) != platform::kOk) return false;
    // Taken before the pairs are dropped, so the restore knows whom to tie again.
    g_deletedProfileCharacters = CharactersOf(name);
    auto& pairs = g_profiles.m_characters;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&name](const auto& p) { return p.second == name; }),
                pairs.end());
    g_deletedProfile = name;
    WriteProfileFile();
    log::Info("settings profile: %s was deleted (its file is kept as %s)", name.c_str(), deleted.c_str());
    return true;
}

bool RestoreDeletedProfile() {
    // Refused when nothing is remembered, or when a profile of that name exists again.
    if (g_deletedProfile.empty() || ProfileExists(g_deletedProfile)) return false;
    const std::string name = g_deletedProfile;
    if (platform::Move(DeletedProfileFile(name), settings::ProfileFile(name)) != platform::kOk) return false;
    g_deletedProfile.clear();
    // A character is tied again only when it has not been given a profile since.
    for (const std::string& character : g_deletedProfileCharacters) {
        const bool listed = std::any_of(g_profiles.m_characters.begin(), g_profiles.m_characters.end(),
                                        [&character](const auto& p) { return p.first == character; });
        if (!listed) g_profiles.m_characters.emplace_back(character, name);
    }
    WriteProfileFile();
    log::Info("settings profile: %s is back", name.c_str());
    return true;
}

std::string ExportProfile() {
    const auto hold = LockHost();
    SaveSettings(false);
    files::Flush(kFlushMs);
    // Example: active "Raid" gives the header line ending in "Raid\r\n" followed by the file's
    // text; an unreadable file leaves the header alone.
    std::string text = kHeader + g_profiles.m_active + "\r\n";
    std::string settings;
    if (platform::ReadWhole(settings::ProfileFile(g_profiles.m_active), settings) == platform::kOk) text += settings;
    return text;
}

std::string ExportedProfileName(const std::string& text) {
    const std::string header = kHeader;
    // Text that does not start with the header, lacks a "\r\n" after it, or names nothing gives
    // "".
    if (text.compare(0, header.size(), header) != 0) return "";
    const size_t end = text.find("\r\n", header.size());
    if (end == std::string::npos) return "";
    return text.substr(header.size(), end - header.size());
}

bool ImportProfile(const std::string& text, const std::string& name) {
    const std::string exported = ExportedProfileName(text);
    if (exported.empty() || !CanNameProfile(name)) return false;
    // The header's "\r\n" is known to exist, as ExportedProfileName found it; blank lines after it
    // are skipped.
    size_t at = text.find("\r\n") + 2;
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    // Written at once, not queued, under the name the caller gives; the profile is neither
    // switched to nor tied to a character.
    if (platform::WriteWhole(settings::ProfileFile(name), text.substr(at), false) != platform::kOk) return false;
    log::Info("settings profile \"%s\" was brought in (exported as \"%s\")", name.c_str(), exported.c_str());
    return true;
}

void SetProfilePerCharacter(bool on) {
    g_profiles.m_perCharacter = on;
    // Clearing the remembered character makes the next CharacterArrival look at the character in
    // the world again.
    g_arrivedCharacter.clear();
    WriteProfileFile();
}

bool SetCharacterProfile(const std::string& character, const std::string& profile) {
    if (character.empty() || !ProfileExists(profile)) return false;
    // For the character in the world this goes through UseProfile, so the switch happens now.
    if (game::InWorld() && game::CharacterName() == character) return UseProfile(profile);
    g_profiles.Set(character, profile);
    WriteProfileFile();
    return true;
}

void ForgetCharacterProfile(const std::string& character) {
    auto& pairs = g_profiles.m_characters;
    // A character that is not listed is harmless; the file is queued either way.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&character](const auto& p) { return p.first == character; }),
                pairs.end());
    WriteProfileFile();
}

std::vector<SettingInfo> SettingsOf(Module& module) {
    std::vector<SettingInfo> infos;
    const Entry* entry = EntryOf(&module);
    if (!entry) return infos;
    for (const settings::Entry& e : entry->schema.m_entries) {
        // Hotkeys and lists are not described.
        if (e.m_kind == settings::Kind::Hotkey || e.m_kind == settings::Kind::List) continue;
        SettingInfo info;
        info.m_key = e.m_key;
        info.m_label = e.m_label;
        info.m_help = e.m_help;
        switch (e.m_kind) {
            // Kinds map to 0 number, 1 on/off, 3 choice, and 2 for every other kind that gets
            // here.
            case settings::Kind::Number: info.m_valueKind = 0; break;
            case settings::Kind::OnOff: info.m_valueKind = 1; break;
            case settings::Kind::Choice: info.m_valueKind = 3; break;
            default: info.m_valueKind = 2; break;
        }
        info.m_hasRange = e.m_hasRange;
        info.m_lowest = e.m_lowest;
        info.m_highest = e.m_highest;
        if (e.m_kind == settings::Kind::Choice) info.m_choices = e.m_choices;
        info.m_value = CurrentValueText(e.m_kind, e.m_value);
        infos.push_back(std::move(info));
    }
    return infos;
}

std::string SettingText(Module& module, const std::string& key, bool* known) {
    if (known) *known = false;
    const Entry* entry = EntryOf(&module);
    if (!entry) return "";
    const Config section(entry->name);
    const settings::Entry* found = nullptr;
    for (const settings::Entry& e : entry->schema.m_entries)
        if (e.m_key == key) {
            found = &e;
            break;
        }
    // known is true for a declared key, or for an undeclared one the module's section stores.
    if (known) *known = found ? true : section.Has(key.c_str());
    // Lists and undeclared keys are read as stored text from the section; other declared keys come
    // from the bound variable.
    if (found && found->m_kind != settings::Kind::List) return CurrentValueText(found->m_kind, found->m_value);
    return section.Text(key.c_str(), "");
}

std::vector<PresetChange> PreviewPreset(const std::string& name) {
    std::vector<PresetChange> changes;
    const Preset* preset = FindPreset(name);
    if (!preset) return changes;
    // The host lock is held while current values are read.
    const auto hold = LockHost();
    for (const ResolvedRow& row : ResolvePreset(*preset)) {
        const Config section(row.entry->name);
        // A row with a null key is shown with an empty key.
        const std::string key = row.row->key ? row.row->key : "";
        bool stored = true;
        std::string now;
        if (row.setting) {
            now = CurrentValueText(row.setting->m_kind, row.setting->m_value);
        } else {
            // An undeclared setting that its section does not hold is shown as "as it starts".
            stored = section.Has(key.c_str());
            now = section.Text(key.c_str(), "");
        }
        PresetChange change;
        change.m_moduleTitle = row.entry->title;
        change.m_moduleName = row.entry->name;
        // The setting's label is shown when it has one, otherwise its key.
        change.m_setting = row.setting && !row.setting->m_label.empty() ? row.setting->m_label : key;
        change.m_now = stored ? ShownValue(row.setting, now) : "as it starts";
        // A null preset value is shown as empty text, or as "(empty)" where ShownValue does so.
        change.m_preset = ShownValue(row.setting, row.row->value ? row.row->value : "");
        changes.push_back(std::move(change));
    }
    return changes;
}

}  // namespace ashen::sdk
