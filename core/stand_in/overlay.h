// Stand-in for the parts of the overlay, menu and updates that are not built
// yet: the update thread (none yet) and the hotkeys.
#pragma once

namespace ashen::internal {

void StartUpdates();
void StopUpdates();

}  // namespace ashen::internal

namespace ashen::overlay {

// Registers a module's hotkey binding.
void DeclareHotkey(const char* title, int& key);

}  // namespace ashen::overlay
