// Stand-in for the parts of the overlay and menu that are not built yet: the
// Direct3D device (nothing to take over), the game's window, the keyboard and
// hotkeys.
#pragma once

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
// The game's window once the overlay is set up (an HWND); null before.
void* GameWindow();

namespace detail {
// Notes the game's window as the overlay's set-up will; null forgets it.
void SetGameWindow(void* window);
}  // namespace detail

}  // namespace ashen::overlay
