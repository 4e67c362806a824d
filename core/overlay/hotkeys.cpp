/*
 * Keeps a list of key bindings, each an int owned by its caller and identified by its address,
 * with the owner and label that name it to the user. A page's HotkeyButton registers its binding
 * on every frame, clears it when it equals the menu key, and on a click makes it the one capture
 * target; on that frame and each later one, TakePressedKey polls the keyboard through CapturedKey
 * until a key is taken or the wait ends. MenuKeyStep ends a wait through EndCaptureByMenuKey. Key
 * names are formatted into one shared buffer.
 */
#include "core/overlay/hotkeys.h"

#include <imgui.h>

#include <cstdio>

#include "core/host/registry.h"
#include "core/log/log.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "core/platform/platform.h"

namespace ashen::overlay {

// Searched by the binding's address, so registering the same int again updates its record rather
// than adding one.
std::vector<Hotkey> g_hotkeys;
// Holds at most one binding: clicking another button moves the wait to that binding.
int* g_captureTarget = nullptr;
int* g_warnTarget = nullptr;
// In platform::TickCount milliseconds; the warning shows while the current time is below it.
uint64_t g_warnUntil = 0;

namespace {

// Taking Escape unbinds: it gives 0, which KeyName shows as "none".
constexpr int kEscape = 27;
constexpr int kFirstKey = 8;  // below: mouse buttons
constexpr int kLastKey = 254;
const ImVec4 kOrange(1.0f, 0.66f, 0.36f, 1.0f);

// Shared by every formatted name, so each KeyName result is overwritten by the next call; snprintf
// truncates longer layout names to 31 characters.
char g_nameBuffer[32];

Hotkey* RecordOf(const int* binding) {
    for (Hotkey& record : g_hotkeys)
        if (record.binding == binding) return &record;
    return nullptr;
}

// A waiting binding takes the key pressed now, if any.
bool TakePressedKey(int* binding) {
    const int key = CapturedKey(g_menuKey, [](int k) { return platform::KeyDown(k); });
    // Nothing down: the binding keeps waiting and is polled again on the next frame.
    if (key < 0) return false;
    *binding = key;
    // Any taken key, Escape's 0 included, ends the wait.
    g_captureTarget = nullptr;
    return true;
}

struct NamedKey {
    int key;
    const char* name;
};

constexpr NamedKey kFixedNames[] = {
    {19, "Pause"},  {33, "Page Up"}, {34, "Page Down"}, {35, "End"},       {36, "Home"},        {37, "Left"},
    {38, "Up"},     {39, "Right"},   {40, "Down"},      {45, "Insert"},    {46, "Delete"},      {106, "Numpad *"},
    {107, "Numpad +"}, {109, "Numpad -"}, {110, "Numpad ."}, {111, "Numpad /"}, {145, "Scroll Lock"},
};

}  // namespace

// A null or empty owner keeps the record's owner, and a null label keeps its label, so
// HotkeyButton, drawn outside a page with g_pageOwner null, leaves a declared name in place.
void RegisterHotkey(int* binding, const char* owner, const char* label) {
    if (Hotkey* record = RecordOf(binding)) {
        if (owner && *owner) record->owner = owner;
        if (label) record->label = label;
        return;
    }
    g_hotkeys.push_back({binding, owner ? owner : "", label ? label : ""});
}

void DeclareHotkey(const char* name, int* binding, int menuKey) {
    if (!binding) return;
    // HotkeyButton is drawn under the lock that BuildFrame takes; a declaration from elsewhere
    // takes it here.
    const auto hold = internal::LockHost();
    RegisterHotkey(binding, name, nullptr);
    // Example: a settings load that is about to make Home (36) the menu key passes 36, so a
    // binding on 36 is cleared while g_menuKey is still 45.
    const int opensMenu = menuKey > 0 ? menuKey : g_menuKey;
    if (*binding != opensMenu) return;
    *binding = 0;
    log::Info("%s: its hotkey was set to %s, which opens the menu; the binding was cleared",
              name && *name ? name : "hotkey", KeyName(opensMenu));
}

int CapturedKey(int menuKey, const std::function<bool(int)>& keyDown) {
    // Ascending scan: when several keys are down, the lowest code wins, e.g. Shift (16) before A
    // (65).
    for (int key = kFirstKey; key <= kLastKey; ++key) {
        if (key == menuKey || !keyDown(key)) continue;
        return key == kEscape ? 0 : key;
    }
    return -1;
}

std::string SharedKeyText(const int* binding) {
    std::string text;
    if (!binding || *binding == 0) return text;
    for (const Hotkey& other : g_hotkeys) {
        // Skips the binding itself and any record whose binding pointer is null.
        if (other.binding == binding || !other.binding || *other.binding != *binding) continue;
        if (!text.empty()) text += ", ";
        if (!other.owner.empty() && !other.label.empty())
            text += other.owner + " (" + other.label + ")";
        else if (!other.owner.empty())
            text += other.owner;
        else if (!other.label.empty())
            text += other.label;
        else
            text += "another hotkey";
    }
    return text;
}

bool EndCaptureByMenuKey(uint64_t now) {
    if (!g_captureTarget) return false;
    g_warnTarget = g_captureTarget;
    g_warnUntil = now + kMenuKeyWarningMs;
    g_captureTarget = nullptr;
    return true;
}

bool HotkeyButton(const char* label, int* binding) {
    if (!binding) return false;
    if (!label) label = "";
    // Re-registered every frame so the label and page owner stay current.
    RegisterHotkey(binding, g_pageOwner, label);
    const uint64_t now = platform::TickCount();
    bool changed = false;
    // Catches a binding that already equals the menu key, e.g. after the menu key changed to it.
    if (*binding != 0 && *binding == g_menuKey) {
        *binding = 0;
        g_warnTarget = binding;
        g_warnUntil = now + kMenuKeyWarningMs;
        changed = true;
    }

    char text[96];
    // The "###label" part fixes the button's ID to the label, so switching between "press a
    // key..." and the key's name keeps the same widget.
    if (g_captureTarget == binding) {
        std::snprintf(text, sizeof text, "%s: %s###%s", label, "press a key...", label);
        // A second click cancels the wait and keeps the old key.
        if (ImGui::Button(text))
            g_captureTarget = nullptr;
        else
            changed |= TakePressedKey(binding);
    } else {
        std::snprintf(text, sizeof text, "%s: %s###%s", label, KeyName(*binding), label);
        if (ImGui::Button(text)) {
            g_captureTarget = binding;
            changed |= TakePressedKey(binding);
        }
    }

    // The menu-key warning replaces the shared-key note until it expires.
    if (g_warnTarget == binding && now < g_warnUntil) {
        ImGui::SameLine();
        ImGui::TextColored(kOrange, "%s opens this menu and cannot be a hotkey.", KeyName(g_menuKey));
        return changed;
    }
    if (g_captureTarget == binding) return changed;
    const std::string shared = SharedKeyText(binding);
    if (!shared.empty()) {
        ImGui::SameLine();
        ImGui::TextColored(kOrange, "(!) also the key of %s", shared.c_str());
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Pressing %s triggers all of them at once.", KeyName(*binding));
    }
    return changed;
}

// Examples: 0 gives "none", 100 gives "Numpad 4", 112 gives "F1" and 135 "F24", and 300, which no
// layout is asked for, gives "key 0x12C".
const char* KeyNameFrom(int key, std::string (*layoutName)(int)) {
    if (key <= 0) return "none";
    for (const NamedKey& fixed : kFixedNames)
        if (fixed.key == key) return fixed.name;
    if (key >= 96 && key <= 105)
        std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "Numpad %d", key - 96);
    else if (key >= 112 && key <= 135)
        std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "F%d", key - 111);
    else {
        // A null layout function, or a code of 256 or more, falls through to the hexadecimal name.
        const std::string named = key < 256 && layoutName ? layoutName(key) : std::string();
        if (!named.empty())
            std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "%s", named.c_str());
        else
            std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "key 0x%02X", static_cast<unsigned>(key));
    }
    return g_nameBuffer;
}

const char* KeyName(int key) { return KeyNameFrom(key, &platform::KeyLayoutName); }

int SetMenuKey(int key) {
    // Out of range falls back to Insert: 0 or 300 gives 45.
    g_menuKey = key >= 1 && key <= 255 ? key : kInsertKey;
    return g_menuKey;
}

void detail::ForgetHotkeys() {
    g_hotkeys.clear();
    g_captureTarget = nullptr;
    g_warnTarget = nullptr;
    g_warnUntil = 0;
}

}  // namespace ashen::overlay
