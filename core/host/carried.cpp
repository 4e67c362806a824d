/*
 * Keeps the settings section "SDK" in step with which modules are on and why. NoteOnForPlayer
 * writes the player's switches with the character, time and session end. NoteOnForAutomation lists
 * modules held only by other owners. At load, ReadCarried restores the carry keys into globals,
 * and EndAutomationLeftovers turns off what automation alone had on.
 */
#include "core/host/carried.h"

#include <cstdlib>

#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/game/objects.h"

namespace ashen::internal {

const char* g_sessionEnd = "running";
bool g_profileSwitching = false;
std::vector<std::string> g_carriedOn;
std::string g_carriedCharacter;
std::string g_carriedEnded;
int64_t g_carriedAt = 0;
std::vector<std::string> g_notedForAutomation;

namespace {

constexpr const char* kSection = "SDK";

bool HeldForThePlayer(const Module* module) {
    return g_holders.Has(module, "user") || g_holders.Has(module, "direct");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void NoteOnForPlayer() {
    // Nothing is written here, so the keys from the previous save stay as they were.
    if (!game::InWorld() || g_profileSwitching) return;
    std::string list;
    for (const Entry& entry : Entries()) {
        if (!entry.module || HasFaulted(entry.module)) continue;
        if (!SwitchOf(*entry.module).isOn) continue;
        if (!HeldForThePlayer(entry.module)) continue;
        if (!list.empty()) list += ",";
        list += entry.name;
    }
    const Config section(kSection);
    section.SetText("carry_on", list);
    section.SetText("carry_character", game::CharacterName());
    section.SetText("carry_at", std::to_string(platform::UnixSeconds()));
    section.SetText("carry_ended", g_sessionEnd);
}

void NoteOnForAutomation() {
    std::vector<std::string> names;
    for (const Entry& entry : Entries()) {
        if (!entry.module) continue;
        // A faulted module can no longer report its holders, so it stays listed only if the
        // previous save of this run noted it.
        if (HasFaulted(entry.module)) {
            for (const std::string& noted : g_notedForAutomation)
                if (noted == entry.name) {
                    names.push_back(entry.name);
                    break;
                }
            continue;
        }
        const std::vector<sdk::Owner>* holders = g_holders.Of(entry.module);
        // A module with no holders at all is off for everyone and is not noted.
        if (!holders || holders->empty()) continue;
        if (HeldForThePlayer(entry.module)) continue;
        names.push_back(entry.name);
    }
    const Config section(kSection);
    section.SetText("automation_noted", "1");
    // Every automation key from the new count upward is then removed. For example, three names
    // before and one now removes automation1 and automation2. The size and digit checks skip
    // "automation_noted", and strtoull reads only the leading digits.
    for (size_t i = 0; i < names.size(); ++i) section.SetText(("automation" + std::to_string(i)).c_str(), names[i]);
    for (const std::string& key : section.Keys()) {
        if (key.size() <= 10 || key.compare(0, 10, "automation") != 0 || !IsDigit(key[10])) continue;
        const unsigned long long number = std::strtoull(key.c_str() + 10, nullptr, 10);
        if (number >= names.size()) section.Remove(key.c_str());
    }
    g_notedForAutomation = std::move(names);
}

void ReadCarried() {
    g_carriedOn.clear();
    g_carriedCharacter.clear();
    g_carriedEnded.clear();
    g_carriedAt = 0;
    const Config section(kSection);
    g_carriedEnded = section.Text("carry_ended", "");
    g_carriedCharacter = section.Text("carry_character", "");
    const std::string at = section.Text("carry_at", "");
    // Only 1 to 12 digits are accepted, which always fits in int64; anything else leaves the time
    // at 0.
    bool digits = !at.empty() && at.size() <= 12;
    for (char c : at) digits = digits && IsDigit(c);
    if (digits) g_carriedAt = std::strtoll(at.c_str(), nullptr, 10);
    const std::string on = section.Text("carry_on", "");
    size_t start = 0;
    // Empty pieces are skipped, so "a,,b," gives a and b and an empty value gives nothing.
    // Stepping past the last comma ends the loop.
    while (start <= on.size()) {
        size_t comma = on.find(',', start);
        if (comma == std::string::npos) comma = on.size();
        if (comma > start) g_carriedOn.push_back(on.substr(start, comma - start));
        start = comma + 1;
    }
}

void EndAutomationLeftovers() {
    g_notedForAutomation.clear();
    const Config sdk(kSection);
    // The older "transient" list in "Runs" is read only when no save has noted automation yet.
    const std::vector<std::string> names =
        sdk.Int("automation_noted", 0) != 0 ? ReadList(sdk, "automation") : ReadList(Config("Runs"), "transient");
    for (const std::string& name : names) {
        Module* module = ModuleNamed(name);
        Entry* entry = module ? EntryOf(module) : nullptr;
        // A name that no longer matches a registered module is skipped.
        if (!entry) continue;
        g_holders.Forget(module);
        TurnOff(*entry, "it was on for a run, a plan or a rule when the settings were saved, not for you");
    }
}

std::vector<std::string> ReadList(const Config& section, const char* name) {
    std::vector<std::string> values;
    for (int i = 0;; ++i) {
        const std::string value = section.Text((std::string(name) + std::to_string(i)).c_str(), "");
        // An empty value ends the list, so a gap hides any later keys.
        if (value.empty()) break;
        values.push_back(value);
    }
    return values;
}

}  // namespace ashen::internal

namespace ashen::sdk {

const std::vector<std::string>& Carried() { return internal::g_carriedOn; }

}  // namespace ashen::sdk
