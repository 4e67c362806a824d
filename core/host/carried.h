// Carried switches and automation notes: what was on for the player and what
// was on for automation only, noted in the settings section "SDK" at every
// save and read back at every load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen {
class Config;
}

namespace ashen::internal {

// How the game's run stood at the last save: "running", "closed" or "reload".
extern const char* g_sessionEnd;
// Set while the tick changes the settings profile for an arriving character;
// the carried switches are not written meanwhile.
extern bool g_profileSwitching;
// What the last load read.
extern std::vector<std::string> g_carriedOn;
extern std::string g_carriedCharacter;
extern std::string g_carriedEnded;
extern int64_t g_carriedAt;
// The names the last save of this run noted as on for automation only.
extern std::vector<std::string> g_notedForAutomation;

// Writes "carry_on", "carry_character", "carry_at" and "carry_ended".
void NoteOnForPlayer();
// Writes "automation_noted" and the list "automation".
void NoteOnForAutomation();
// Reads the four "carry_" keys.
void ReadCarried();
// Switches off the modules that the automation notes (or the older
// transient list) name.
void EndAutomationLeftovers();
// The values of the keys name0, name1, ... up to the first empty or absent.
std::vector<std::string> ReadList(const Config& section, const char* name);

}  // namespace ashen::internal

namespace ashen::sdk {

// The modules that were on for the player at the last save.
const std::vector<std::string>& Carried();

}  // namespace ashen::sdk
