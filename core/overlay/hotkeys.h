// Hotkeys: every key binding with who uses it, the one key nobody may take
// (the menu key), the button by which a page captures a new key, the warning
// when two bindings share a key, and the names of keys for the user. Runs on
// the game's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ashen::overlay {

// One registered binding; the list is searched by `binding`.
struct Hotkey {
    int* binding = nullptr;
    std::string owner;  // a module's title, or a name given at declaration
    std::string label;  // what the key does
};

inline constexpr int kInsertKey = 45;
inline constexpr uint64_t kMenuKeyWarningMs = 4000;

// In order of registration; records stay until the library is unloaded.
extern std::vector<Hotkey> g_hotkeys;
// The binding whose button waits for a key, or null.
extern int* g_captureTarget;
// The binding that shows the menu-key warning, and until when.
extern int* g_warnTarget;
extern uint64_t g_warnUntil;

// Adds or updates the record of `binding`: a given, non-empty owner and a
// given label (also an empty one) replace the record's.
void RegisterHotkey(int* binding, const char* owner, const char* label);
// Registers a binding from outside a page, under the host lock; a binding on
// the menu key is cleared, with a log line. `menuKey` is the menu key to hold
// it against when that is about to change (a settings load); 0: the one in
// force.
void DeclareHotkey(const char* name, int* binding, int menuKey = 0);
// The button by which a page shows and changes a binding; true when the
// binding changed.
bool HotkeyButton(const char* label, int* binding);
// The key's name for the user. Formatted names share one buffer: use a name
// before the next call.
const char* KeyName(int key);
// Keys 1 to 255 are taken, anything else gives Insert; the key in force.
int SetMenuKey(int key);

// ---- Decisions, without Dear ImGui ----------------------------------------------
// The key that a waiting binding takes now: the first of 8..254, the menu key
// skipped, that `keyDown` reports down; Escape (27) gives 0. -1 when none.
int CapturedKey(int menuKey, const std::function<bool(int)>& keyDown);
// The other records bound to the same key as `binding`, named in list order;
// empty when none shares it (or it is unbound).
std::string SharedKeyText(const int* binding);
// The menu key was pressed: a waiting binding stops waiting, keeps its key
// and shows the warning from `now` on. True when one waited.
bool EndCaptureByMenuKey(uint64_t now);
// KeyName with the keyboard layout's names from `layoutName` (an empty
// answer: the layout has none).
const char* KeyNameFrom(int key, std::string (*layoutName)(int));

namespace detail {
void ForgetHotkeys();
}  // namespace detail

}  // namespace ashen::overlay
