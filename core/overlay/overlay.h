// The overlay: it takes over the game's Direct3D 9 device and draws one Dear
// ImGui frame in every Present of it (the version tag, the menu and every
// module's own windows), stands its window procedure in front of the game
// window's, writes the layout file "Tarnwick.imgui.ini" and hides everything
// on request. Everything runs on the game's thread.
//
// The Direct3D and Win32 calls live in takeover_win32.cpp; the frame, the
// set-up of Dear ImGui, the window procedure's rules, the layout and the
// stop are the same on every build.
#pragma once

#include <cstdint>
#include <string>

struct ImGuiStyle;

namespace ashen::overlay {

// ---- Device state (not owned: no reference is held) ----
extern void* g_direct3d;    // the game's IDirect3D9
extern void* g_gameDevice;  // the game's device last created or adopted
extern void* g_device;      // the device the overlay draws with; null while released
extern uintptr_t g_gameWindow;
extern uintptr_t g_gameWindowProc;

// ---- Overlay state ----
extern bool g_ready;  // the Dear ImGui context, fonts, style and window procedure are set up
extern bool g_menuOpen;
extern bool g_hidden;
extern bool g_procedureBehind;  // the stop could not take the window procedure out
extern bool g_menuKeyWasDown;
extern std::string g_layoutText;  // the layout text last written
extern int g_menuKey;

// The layout file, a bare name: it lies in the current folder (the game folder).
inline constexpr const char* kLayoutFile = "Tarnwick.imgui.ini";

// Replaces the game's import of Direct3DCreate9 and, at a reload, adopts the
// device the build before handed on. True when the import is replaced.
bool AdoptDevice();
// Lets go of the overlay's device: textures keep their pixels, the Dear ImGui
// Direct3D back end shuts down.
void ReleaseDevice();
// At stop: hands on the device and the menu's state, releases the device,
// takes the window procedure out and saves the layout. 1 when the procedure
// was taken out, 0 when it stays behind another one.
int Detach();
// Writes the layout file when forced or asked by Dear ImGui, and only when
// the text differs from the last one written.
void SaveLayout(bool force);
void SetHidden(bool hidden);
bool Hidden();
bool MenuOpen();
// The game's window once the overlay is set up, else null.
void* GameWindow();
// The virtual key that opens the menu.
int MenuKey();
// The overlay takes the keyboard now (the tick then reads no hotkeys).
bool TakesKeys();

// ---- Pieces of the frame and the set-up ------------------------------------------
// Set-up for the game's focus window: the Dear ImGui context with the layout,
// the font and the style, the platform back end, the window procedure in
// front of the game's. Null window: nothing happens.
void SetUp(uintptr_t focusWindow);
// The menu key's edge (the frame's step before the back ends' new frame).
void MenuKeyStep();
// The display size at a window scale above 1: each side cut to a whole
// number and divided by the scale in whole numbers.
void ScaleDisplaySize(float& width, float& height, int scale);
// From the display size to Dear ImGui's render: the menu, every module's
// OnDraw under the host lock (also while hidden). True when the frame is to
// be rendered (nothing is hidden).
bool BuildFrame();
// The overlay's style over Dear ImGui's dark one.
void ApplyStyle(ImGuiStyle& style);
// The menu window (the frame draws it while the menu is open).
void DrawMenu();
// The rules of the overlay's window procedure for one message.
intptr_t HandleMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

namespace detail {
// Everything back to what a new load of the library has; destroys a context
// that is left.
void ForgetOverlay();
}  // namespace detail

}  // namespace ashen::overlay
