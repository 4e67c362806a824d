// Pictures of the menu's pages, drawn for real under wine64 (PictureSession):
// the real modules fill the menu, and each page is written as a PNG file.
// Each picture must show the menu over the game's colour.
//
// Two pages here are the test's own, each for one picture and listed nowhere
// (neither on the home page nor in the sidebar): no module shows the presets,
// and none has a number without bounds, a line of text or a short text among
// its settings. Every other control they show is a real module's setting.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "core/host/creation.h"
#include "core/host/profiles.h"
#include "core/host/registry.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/menu.h"
#include "core/overlay/widgets.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "tests/pictures/picture_session.h"
#include "tests/support/host_fixture.h"

namespace {

namespace overlay = ashen::overlay;
namespace internal = ashen::internal;

constexpr int kF5 = 0x74;

// A page of the test, opened by its name only.
class TestPage : public ashen::test::NeverFreedModule {
public:
    const char* Group() override { return "Settings"; }
    bool Listed() override { return false; }
};

// A control for every kind of setting: the modules' own where a module has
// that kind, the page's own settings for the kinds that no module has.
class EveryKind : public TestPage {
public:
    const char* Title() override { return "Every kind of setting"; }
    const char* Name() override { return "EveryKind"; }
    const char* Description() override { return "How each kind of setting shows on a page."; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.Number("limit", m_limit).Label("A number without bounds");
        schema.String("label", m_label).Label("A line of text");
        schema.Text("prefix", m_prefix).Label("A short text");
    }
    void OnMenu() override {
        overlay::SectionHeading("As the modules have them");
        for (const auto& [module, key] : kReal)
            if (ashen::Module* found = internal::ModuleNamed(module)) overlay::SettingControl(found, key);
        if (m_itemSearchKey) overlay::HotkeyButton("Item search window", m_itemSearchKey);
        overlay::SectionHeading("Kinds no module has yet");
        for (const char* key : {"limit", "label", "prefix"}) overlay::SettingControl(this, key);
    }

    // The item search's window key, whose page shows it with a button of its own.
    int* m_itemSearchKey = nullptr;

private:
    static constexpr std::pair<const char*, const char*> kReal[] = {
        {"Buff Bar", "show_harm"},
        {"Notices", "seconds"},
        {"Cast Overlay", "head"},
    };
    int m_limit = 40;
    std::string m_label = "mark";
    char m_prefix[16] = "#";
};

// The presets and putting a page back as it starts, over the real modules'
// settings.
class PresetsPage : public TestPage {
public:
    const char* Title() override { return "Presets"; }
    const char* Name() override { return "Presets"; }
    const char* Description() override { return "Presets, and each page's settings as they start."; }
    void OnMenu() override {
        overlay::SectionHeading("Presets");
        for (const internal::Preset& preset : internal::Presets()) {
            ImGui::PushID(preset.name);
            if (ImGui::Button("Lay over")) internal::ApplyPreset(preset.name);
            ImGui::SameLine();
            ImGui::TextUnformatted(preset.title);
            for (const ashen::sdk::PresetChange& change : ashen::sdk::PreviewPreset(preset.name))
                ImGui::TextDisabled("    %s: %s -> %s  (%s)", change.m_setting.c_str(), change.m_now.c_str(),
                                    change.m_preset.c_str(), change.m_moduleTitle.c_str());
            ImGui::PopID();
        }
        overlay::SectionHeading("Put a page back as it starts");
        for (internal::Entry& entry : internal::Entries()) {
            if (entry.schema.m_entries.empty() || dynamic_cast<TestPage*>(entry.module)) continue;
            ImGui::PushID(entry.name.c_str());
            if (ImGui::Button("Put back")) internal::ResetModuleSettings(entry);
            ImGui::SameLine();
            ImGui::TextUnformatted(entry.title.c_str());
            ImGui::PopID();
        }
    }
};

template <class M>
ashen::Module* Make() {
    return new M;
}
const bool g_registered = [] {
    internal::RegisterFactory(&Make<EveryKind>, "PictureEveryKind");
    internal::RegisterFactory(&Make<PresetsPage>, "PicturePresets");
    return true;
}();

// The key binding of a module's declared hotkey setting; null without one.
int* HotkeyOf(const char* module, const char* key) {
    internal::Entry* entry = internal::EntryOf(internal::ModuleNamed(module));
    if (!entry) return nullptr;
    for (ashen::settings::Entry& setting : entry->schema.m_entries)
        if (setting.m_key == key) return setting.IntValue();
    return nullptr;
}

class MenuPictures : public ashen::test::PictureSession {
protected:
    void SetUp() override {
        PictureSession::SetUp();
        internal::Presets() = {
            {"quiet", "Quiet evenings", "", {{"Notices", "seconds", "4"}, {"Cast Overlay", "enemies", "0"}}},
            {"busy", "Busy market days", "", {{"Notices", "seconds", "15"}, {"Container Peek", "list_ms", "600"}}},
        };
    }
    void TearDown() override {
        internal::Presets().clear();
        PictureSession::TearDown();
    }
};

TEST_F(MenuPictures, OnePicturePerPage) {
    Frames(2);
    // The item search's window key and the map's are both F5.
    {
        const auto hold = internal::LockHost();
        for (const char* module : {"Map", "Bank Search"}) {
            ashen::Config(module).SetInt("hotkey", kF5);
            internal::LoadInto(*internal::EntryOf(internal::ModuleNamed(module)));
        }
    }
    int* itemSearchKey = HotkeyOf("Bank Search", "hotkey");
    ASSERT_NE(itemSearchKey, nullptr);
    ASSERT_EQ(*itemSearchKey, kF5);
    for (ashen::Module* module : internal::Modules())
        if (auto* everyKind = dynamic_cast<EveryKind*>(module)) everyKind->m_itemSearchKey = itemSearchKey;

    overlay::SelectedPage = "Home";
    Take("", "menu-home.png");
    Take("EveryKind", "menu-settings-of-every-kind.png");
    Take("Presets", "menu-presets.png");
    // The item search's window key waits for a key.
    Take("Bank Search", "menu-hotkey-capture.png", [itemSearchKey] { overlay::g_captureTarget = itemSearchKey; });
    overlay::g_captureTarget = nullptr;
}

}  // namespace
