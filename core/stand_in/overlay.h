// Stand-in for the part of the overlay and menu that is not built yet: the
// hotkeys.
#pragma once

namespace ashen::overlay {

// Registers a module's hotkey binding.
void DeclareHotkey(const char* title, int& key);

}  // namespace ashen::overlay
