// Small calls through which modules and the status report read or change
// host state that other parts own.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ashen::internal {

// The names of the per-tick services, then of the per-message services,
// that ran into an error and are not run again.
std::vector<std::string> FailedServices();
// This session began with a safe start.
bool SafeStarted();

}  // namespace ashen::internal

namespace ashen::sdk {

const std::string& ActiveProfile();
bool PerCharacterProfiles();
// The notice left when a profile was made for an arriving character.
const std::string& ProfileNotice();
void ClearProfileNotice();
// The profile deleted last, which can be brought back; empty when none.
const std::string& DeletedProfile();
// The characters whose profile is `profile`, in the character list's order.
std::vector<std::string> CharactersUsing(const std::string& profile);
std::vector<std::pair<std::string, std::string>> CharacterProfiles();
// Saves the settings now.
void SaveNow();
// Work for the modal-pump hook; an empty function is ignored.
void AddModalPumpWork(std::function<void()> work);

}  // namespace ashen::sdk
