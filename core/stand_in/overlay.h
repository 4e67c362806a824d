// Stand-in for the parts of the overlay, menu and updates that are not built
// yet: the running build's number and text, the update and build-watch
// threads (none yet) and the hotkeys.
#pragma once

#include <string>

namespace ashen::internal {

int BuildNumber();
// "build %d (%s, %s)": number, commit text, build time.
std::string BuildText();
std::string InstalledBuildText();
void StartUpdates();
void StopUpdates();
void WatchInstalledBuild();
void StopWatchingInstalledBuild();
void ReloadWhenAsked();

}  // namespace ashen::internal

namespace ashen::overlay {

// Registers a module's hotkey binding.
void DeclareHotkey(const char* title, int& key);

}  // namespace ashen::overlay
