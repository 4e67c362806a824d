// Window: the system's own settings page, "Settings". It reads and writes its
// section itself and hands each value to the part of the core that uses it:
// the window glue (scale, window size, frame cap in the background, the close
// question), the overlay (menu key, hide key) and the build watch (version
// tag corner, new builds loaded by themselves). Its tick posts the note of a
// finished update, turns the hide key into hiding and showing, and renews the
// status text.
#include "modules/session/window.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "core/game/window.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "core/overlay/widgets.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/update/build_identity.h"
#include "core/update/build_watch.h"
#include "core/update/update_status.h"
#include "modules/session/notices.h"

namespace windowsettings {

bool IsMenuKey(int32_t key) { return std::find(kMenuKeys.begin(), kMenuKeys.end(), key) != kMenuKeys.end(); }

// Each stored value is read with a default and forced into range before use, so a damaged or
// hand-edited section still yields workable values. For example, scale 7 loads as 4, scale 0 loads
// as 1, and background_fps 90 loads as 60; the client width and height are taken as stored.
Values Load(const ashen::Config& section) {
    Values v;
    v.scale = std::clamp(section.Int("scale", 1), 1, 4);
    v.backgroundFps = std::clamp(section.Int("background_fps", 0), 0, 60);
    v.confirmClose = section.Int("confirm_close", 0) != 0;
    v.clientWidth = section.Int("client_width", 0);
    v.clientHeight = section.Int("client_height", 0);
    v.menuKey = section.Int("menu_key", 45);
    // A stored menu key that is not one of kMenuKeys falls back to the same default, 45, as a
    // missing one.
    if (!IsMenuKey(v.menuKey)) v.menuKey = 45;
    v.hideKey = section.Int("hide_key", 0);
    v.versionTag = std::clamp(section.Int("version_tag", 4), 0, 4);
    v.autoReload = section.Int("auto_reload", 1) != 0;
    return v;
}

// Values is not const because the client size is refreshed from the game window when
// GameWindowClientSize succeeds; if it fails, the size last loaded or saved is written back
// unchanged.
void Save(ashen::Config& section, Values& v) {
    int32_t width = 0;
    int32_t height = 0;
    if (ashen::game::GameWindowClientSize(width, height)) {
        v.clientWidth = width;
        v.clientHeight = height;
    }
    section.SetInt("scale", v.scale);
    section.SetInt("background_fps", v.backgroundFps);
    section.SetInt("confirm_close", v.confirmClose ? 1 : 0);
    section.SetInt("client_width", v.clientWidth);
    section.SetInt("client_height", v.clientHeight);
    section.SetInt("version_tag", v.versionTag);
    section.SetInt("auto_reload", v.autoReload ? 1 : 0);
    section.SetInt("menu_key", v.menuKey);
    section.SetInt("hide_key", v.hideKey);
}

// Every value except the hide key is pushed to its part of the core; the hide key is read by
// OnTick instead. The window is resized only when size is true, which OnLoad passes and OnMenu
// does not, so drawing the menu never resizes the window.
void HandOver(const Values& v, bool size) {
    ashen::game::SetWindowScale(v.scale);
    ashen::game::SetBackgroundFrameRate(v.backgroundFps);
    ashen::game::SetAskBeforeClose(v.confirmClose);
    ashen::internal::SetVersionTagCorner(v.versionTag);
    ashen::internal::SetAutoReload(v.autoReload);
    ashen::overlay::SetMenuKey(v.menuKey);
    if (size) ashen::game::SetGameWindowSize(v.clientWidth, v.clientHeight);
}

// With asked 1 and in use 1 the text stays empty, and asked 1 with in use 2 gives "picture at
// scale 2". Asked 3 with in use 3 gives "picture at scale 3", while asked 3 with in use 2 gives
// "scale 3 asked for, 2 in use".
std::string StatusText(int32_t asked, int32_t inUse) {
    char text[64] = "";
    if (asked <= 1) {
        if (inUse > 1) std::snprintf(text, sizeof text, "picture at scale %d", inUse);
    } else if (asked == inUse) {
        std::snprintf(text, sizeof text, "picture at scale %d", inUse);
    } else {
        std::snprintf(text, sizeof text, "scale %d asked for, %d in use", asked, inUse);
    }
    return text;
}

}  // namespace windowsettings

namespace {

namespace overlay = ashen::overlay;
using windowsettings::kMenuKeys;
using windowsettings::kScaleLabels;

// The width shared by the menu-key list and the scale list.
constexpr float kListWidth = 220;
using ashen::overlay::kOrange;

class Window : public ashen::Module {
public:
    const char* Title() override { return "Settings"; }
    const char* Name() override { return "Window"; }
    int Kind() override { return 3; }
    const char* Group() override { return "Settings"; }
    int MenuOrder() override { return 10; }
    const char* Description() override { return "The menu's key, and the size of the game's picture."; }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return 2; }

    // The hotkey is declared after Load so it is checked against the menu key just read, and
    // before HandOver gives that key to the overlay.
    void OnLoad(ashen::Config& section) override {
        m_values = windowsettings::Load(section);
        // Held against the menu key this load brings, which is handed over below.
        overlay::DeclareHotkey("Settings", &m_values.hideKey, m_values.menuKey);
        windowsettings::HandOver(m_values, true);
    }
    void OnSave(ashen::Config& section) override { windowsettings::Save(section, m_values); }

    // Each tick posts any non-empty note returned by UpdatedNote. It flips the overlay between
    // hidden and shown on each press of the hide key, and recomputes the status from the asked and
    // the actual scale.
    void OnTick() override {
        const std::string note = ashen::update_logic::UpdatedNote();
        if (!note.empty()) ashen::notices::Post(note);
        if (ashen::sdk::KeyPressed(m_values.hideKey)) overlay::SetHidden(!overlay::Hidden());
        m_status = windowsettings::StatusText(m_values.scale, ashen::game::WindowScaleNow());
    }

    void OnMenu() override {
        ImGui::SetNextItemWidth(kListWidth);
        if (ImGui::BeginCombo("Opens and closes this menu", overlay::KeyName(m_values.menuKey))) {
            for (const int32_t key : kMenuKeys) {
                // The key code becomes part of the ImGui ID, so two keys with the same display
                // name still get distinct selectables.
                ImGui::PushID(key);
                if (ImGui::Selectable(overlay::KeyName(key), key == m_values.menuKey)) m_values.menuKey = key;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        overlay::HotkeyButton("Hide everything", &m_values.hideKey);
        overlay::HelpMarker(
            "Takes this menu and every window of Tarnwick off the screen, and puts them back at the next press.");
        ImGui::SetNextItemWidth(kListWidth);
        // The stored scale 1..4 maps to a label index 0..3; choosing entry i stores i + 1, so
        // picking the second label stores scale 2.
        const int shown = std::clamp(m_values.scale, 1, 4) - 1;
        if (ImGui::BeginCombo("Size of the game's picture", kScaleLabels[shown])) {
            for (int i = 0; i < static_cast<int>(kScaleLabels.size()); ++i)
                if (ImGui::Selectable(kScaleLabels[i], i == shown)) m_values.scale = i + 1;
            ImGui::EndCombo();
        }
        overlay::HelpMarker(
            "On a large screen the game is small. Bigger makes everything larger, this menu too, and shows less of "
            "the world. Only in a window (maximized is fine), not in the game's own fullscreen.");
        ImGui::Checkbox("Install new versions by themselves", &m_values.autoReload);
        overlay::HelpMarker(
            "When a new version of Tarnwick has been put in the game folder, it takes over at once, without "
            "restarting the game.");
        ImGui::Dummy(ImVec2(0, 8));
        ImGui::TextDisabled("Tarnwick %s", ashen::internal::BuildText().c_str());
        const std::string installed = ashen::internal::InstalledBuildText();
        // The text of an installed build is shown, in orange, only when InstalledBuildText returns
        // something.
        if (!installed.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kOrange);
            ImGui::TextWrapped("%s", installed.c_str());
            ImGui::PopStyleColor();
        }
        // The button is drawn only while CanLoadInstalledBuild is true, because the && skips it
        // otherwise.
        if (ashen::internal::CanLoadInstalledBuild() && ImGui::Button("Use the new version now"))
            ashen::internal::AskForInstalledBuild();
        const std::string update = ashen::update_logic::StatusText();
        if (!update.empty()) ImGui::TextDisabled("%s", update.c_str());
        // The SDK Status page has no sidebar entry: it opens from here.
        ImGui::Dummy(ImVec2(0, 8));
        if (ImGui::SmallButton("SDK Status")) overlay::ShowMenuPage("SDK Status");
        ImGui::SameLine();
        ImGui::TextDisabled("what is not in order, and what each module costs");
        // Running HandOver after the widgets makes choices take effect in the same frame, except
        // the window size, which only a load applies.
        windowsettings::HandOver(m_values, false);
    }

private:
    windowsettings::Values m_values;
    std::string m_status;
};

// The lambda runs during static initialization, registering the factory under "Window" before any
// module is made; returning true gives the constant its value.
const bool g_windowRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<Window>, "Window");
    return true;
}();

}  // namespace
