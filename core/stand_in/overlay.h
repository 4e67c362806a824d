// Stand-in for the overlay, menu and updates: the running build's number and
// text, the update and build-watch threads (none yet), the Direct3D device
// (nothing to take over), the keyboard and hotkeys.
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

// Takes over the game's Direct3D device; true when the hooks went in.
bool AdoptDevice();
// The overlay takes the keyboard now.
bool TakesKeys();
// Registers a module's hotkey binding.
void DeclareHotkey(const char* title, int& key);
// Lets go of the device and the window; false when the overlay's window
// procedure could not be taken out.
bool Detach();

}  // namespace ashen::overlay
