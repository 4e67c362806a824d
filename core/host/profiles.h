// Settings profiles: which main settings file is active, which profile each
// character uses, the operations on profiles, and the tick's step for a
// character arriving in the world. Also the texts with which pages show
// declared settings and presets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/files/seen.h"
#include "core/sdk.h"
#include "core/settings/schema.h"

namespace ashen::settings {

// The state of the profiles, as "Tarnwick.profile" keeps it.
struct Profile {
    std::string m_active = "Default";
    bool m_perCharacter = true;
    std::vector<std::pair<std::string, std::string>> m_characters;

    Profile() = default;
    // Parses the text of "Tarnwick.profile".
    explicit Profile(const std::string& text);
    // Sets the character's profile; true when the list changed.
    bool Set(const std::string& character, const std::string& profile);
};

// "Tarnwick.ini" for "Default", else "Tarnwick." + name + ".ini". Callers
// check the name first (ashen::internal::IsProfileName).
std::string ProfileFile(const std::string& name);
// "imgui" and "world", in any case.
bool IsReservedProfileName(const std::string& name);

}  // namespace ashen::settings

namespace ashen::internal {

extern settings::Profile g_profiles;
extern std::string g_arrivedCharacter;
extern std::string g_profileNotice;
extern std::string g_deletedProfile;
extern std::vector<std::string> g_deletedProfileCharacters;

std::string DeletedProfileFile(const std::string& name);
bool SameTextNoCase(const std::string& a, const std::string& b);
// The shape of a profile name: 1 to 40 bytes of ASCII letters, digits, space,
// "-" and "_", no space first or last, not reserved. Only a name of this
// shape ever becomes part of a file path.
bool IsProfileName(const std::string& name);
// The text of "Tarnwick.profile" for `profiles`.
std::string ProfileFileText(const settings::Profile& profiles);
// Hands "Tarnwick.profile" to the file writer, written safely (".tmp", on
// the disk, then moved into place).
void WriteProfileFile();
// Reads "Tarnwick.profile" into g_profiles; an active profile that does not
// exist gives "Default".
void ReadProfileFile();
// What ReadProfileFile makes of `profiles`, leaving g_profiles alone. With
// `seen`, the files it looked at are added there as it saw them.
settings::Profile ProfilesFromFile(settings::Profile profiles, files::SeenFiles* seen = nullptr);
// Makes the active profile's file the main settings file and loads the files.
void UseActiveProfileFile();
// The same for the profile `name`; with `ahead`, a load made ahead of its use
// (see settings::LoadAll).
void UseProfileFile(const std::string& name, files::SeenFiles* ahead = nullptr);
// The tick's step for a character arriving in the world.
void CharacterArrival();
// The profile name made from a character's name; empty when none can be made.
std::string ProfileNameFor(const std::string& character);

// The value of a bound variable as stored text.
std::string CurrentValueText(settings::Kind kind, const void* value);
// The stored text as shown to the user; `entry` may be null.
std::string ShownValue(const settings::Entry* entry, const std::string& text);

}  // namespace ashen::internal

namespace ashen::sdk {

// One declared setting described for a page.
struct SettingInfo {
    std::string m_key;
    std::string m_label;
    std::string m_help;
    int32_t m_valueKind = 0;  // 0 number, 1 on/off, 2 text, 3 choice
    bool m_hasRange = false;
    int32_t m_lowest = 0;
    int32_t m_highest = 0;
    std::vector<std::string> m_choices;
    std::string m_value;
};

// One setting that a preset would set.
struct PresetChange {
    std::string m_moduleTitle;
    std::string m_moduleName;
    std::string m_setting;
    std::string m_now;
    std::string m_preset;
};

bool ProfileExists(const std::string& name);
std::vector<std::string> ListProfiles();
bool CanNameProfile(const std::string& name);
bool UseProfile(const std::string& name);
// from: 0 a copy of the settings in use, 1 the declared defaults.
bool NewProfile(const std::string& name, int from);
bool CopyProfile(const std::string& from, const std::string& to);
bool RenameProfile(const std::string& from, const std::string& to);
bool DeleteProfile(const std::string& name);
bool RestoreDeletedProfile();
std::string ExportProfile();
std::string ExportedProfileName(const std::string& text);
bool ImportProfile(const std::string& text, const std::string& name);
void SetProfilePerCharacter(bool on);
bool SetCharacterProfile(const std::string& character, const std::string& profile);
void ForgetCharacterProfile(const std::string& character);

std::vector<SettingInfo> SettingsOf(Module& module);
std::string SettingText(Module& module, const std::string& key, bool* known = nullptr);
std::vector<PresetChange> PreviewPreset(const std::string& name);

}  // namespace ashen::sdk
