// The least of the module host's own later parts (profiles, carried notes,
// crash handling, freeze watch) that the start, the tick, creation and saving
// call. Each goes when its real part is built; the names and arguments are
// theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ashen {
class Module;
}

namespace ashen::internal {

// ---- crash report, freeze watch --------------------------------------------
void NoteGameTick();
void SetCrashCallback();
void ClearCrashCallback();
// What the last session left in the crash marker; empty when it ended well.
std::string& LastSessionText();
void NoteCleanStop();
void SafeStart();
// The Entry names of the modules that the safe start switched off.
extern std::vector<std::string> g_safeStartOff;
void StartFreezeWatch();
void StopFreezeWatch();
std::string FormatDuration(uint64_t ms);
// The time the system has been running, as text.
std::string DurationText();

// ---- carried notes ---------------------------------------------------------
extern const char* g_sessionEnd;
void ReadCarried();
void EndAutomationLeftovers();
void NoteOnForAutomation();
void NoteOnForPlayer();

// ---- profiles --------------------------------------------------------------
// The tick's step for a character arriving in the world.
void CharacterArrival();
// Makes the active profile's file the main settings file and loads the files.
void UseActiveProfileFile();

}  // namespace ashen::internal

namespace ashen::settings {

struct Profile {
    std::string m_active = "Default";
    bool m_perCharacter = true;
    std::vector<std::pair<std::string, std::string>> m_characters;

    Profile() = default;
    // Parses the text of "Tarnwick.profile".
    explicit Profile(const std::string& text);
};

// "Tarnwick.ini" for "Default", else "Tarnwick." + name + ".ini".
std::string ProfileFile(const std::string& name);

}  // namespace ashen::settings

namespace ashen::internal {
extern settings::Profile g_profiles;
}

namespace ashen::sdk {
bool ProfileExists(const std::string& name);
}
