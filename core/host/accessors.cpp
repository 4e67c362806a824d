/*
 * Reads and changes host state that other parts own. FailedServices and CharactersUsing build new
 * lists, CharacterProfiles returns a copy, and the profile calls return references into the shared
 * profile and notice globals. Only SaveNow takes the host lock.
 */
#include "core/host/accessors.h"

#include "core/host/crash.h"
#include "core/host/creation.h"
#include "core/host/profiles.h"
#include "core/host/registry.h"
#include "core/host/tick.h"

namespace ashen::internal {

std::vector<std::string> FailedServices() {
    std::vector<std::string> names;
    // Tick services come before message listeners, so the two kinds stay grouped in the result.
    for (const TickService& service : Services())
        if (service.failed) names.push_back(service.name);
    for (const MessageListener& listener : MessageListeners())
        if (listener.failed) names.push_back(listener.name);
    return names;
}

bool SafeStarted() { return g_safeStarted; }

}  // namespace ashen::internal

namespace ashen::sdk {

const std::string& ActiveProfile() { return internal::g_profiles.m_active; }

bool PerCharacterProfiles() { return internal::g_profiles.m_perCharacter; }

const std::string& ProfileNotice() { return internal::g_profileNotice; }

void ClearProfileNotice() { internal::g_profileNotice.clear(); }

const std::string& DeletedProfile() { return internal::g_deletedProfile; }

std::vector<std::string> CharactersUsing(const std::string& profile) {
    std::vector<std::string> characters;
    // A profile used by several characters yields each of them; no match gives an empty list.
    for (const auto& [character, used] : internal::g_profiles.m_characters)
        if (used == profile) characters.push_back(character);
    return characters;
}

std::vector<std::pair<std::string, std::string>> CharacterProfiles() { return internal::g_profiles.m_characters; }

void SaveNow() {
    // The lock is held for the whole save and released when `hold` leaves scope.
    const auto hold = internal::LockHost();
    internal::SaveSettings(false);
}

void AddModalPumpWork(std::function<void()> work) {
    if (!work) return;
    internal::ModalPumpWork().push_back(std::move(work));
}

}  // namespace ashen::sdk
