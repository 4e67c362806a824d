/*
 * Gives most of the host's later parts empty bodies. It keeps a few working pieces: the running
 * time as text, the active profile read from the first line of the profile text, and the profile
 * file name. UseActiveProfileFile and ProfileExists both get their file name from ProfileFile.
 */
#include "core/stand_in/host_parts.h"

#include <cstdio>

#include "core/host/guard.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "core/settings/save.h"

namespace ashen::internal {

void NoteGameTick() {}
void SetCrashCallback() {}
void ClearCrashCallback() {}

std::string& LastSessionText() {
    static std::string text;
    return text;
}

void NoteCleanStop() {}
void SafeStart() {}
std::vector<std::string> g_safeStartOff;
void StartFreezeWatch() {}
void StopFreezeWatch() {}

std::string FormatDuration(uint64_t ms) {
    char text[48];
    const auto n = static_cast<unsigned long long>(ms);
    // From an hour up this shows hours and minutes, so 5,400,000 ms gives "1 h 30 min". From a
    // minute up it shows whole minutes, and below that whole seconds, each rounded down.
    if (n >= 3600000ull)
        std::snprintf(text, sizeof text, "%llu h %llu min", n / 60000ull / 60ull, n / 60000ull % 60ull);
    else if (n >= 60000ull)
        std::snprintf(text, sizeof text, "%llu min", n / 60000ull);
    else
        std::snprintf(text, sizeof text, "%llu s", n / 1000ull);
    return text;
}

std::string DurationText() { return FormatDuration(sdk::MsSinceStart()); }

const char* g_sessionEnd = "running";
void ReadCarried() {}
void EndAutomationLeftovers() {}
void NoteOnForAutomation() {}
void NoteOnForPlayer() {}

void CharacterArrival() {}

void UseActiveProfileFile() {
    settings::SetMainFile(settings::ProfileFile(g_profiles.m_active));
    settings::LoadAll();
}

settings::Profile g_profiles;

}  // namespace ashen::internal

namespace ashen::settings {

Profile::Profile(const std::string& text) {
    // Only the first line counts, with a trailing carriage return dropped; empty text or an empty
    // first line keeps "Default".
    const std::string first = text.substr(0, text.find('\n'));
    std::string name = first;
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) m_active = name;
}

std::string ProfileFile(const std::string& name) {
    if (name == "Default") return "Tarnwick.ini";
    return "Tarnwick." + name + ".ini";
}

}  // namespace ashen::settings

namespace ashen::sdk {

bool ProfileExists(const std::string& name) {
    // "imgui" and "world" never count as profiles; "Default" always counts, whether or not its
    // file exists.
    if (platform::SameName(name, "imgui") || platform::SameName(name, "world")) return false;
    if (name == "Default") return true;
    return platform::FileExists(settings::ProfileFile(name)) || platform::FolderExists(settings::ProfileFile(name));
}

}  // namespace ashen::sdk
