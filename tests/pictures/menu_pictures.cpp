// Pictures of the menu's pages, drawn for real under wine64 (PictureSession):
// a few sample modules fill the menu, and each page is written as a PNG file.
// Each picture must show the menu over the game's colour.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "core/host/creation.h"
#include "core/host/profiles.h"
#include "core/host/registry.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/menu.h"
#include "core/overlay/widgets.h"
#include "core/settings/schema.h"
#include "tests/pictures/picture_session.h"
#include "tests/support/host_fixture.h"

namespace {

namespace overlay = ashen::overlay;
namespace internal = ashen::internal;

const char* const kStyles[] = {"Quiet", "Normal", "Everything"};

// A sample module: a title, a group, a switch and a description.
class Sample : public ashen::test::NeverFreedModule {
public:
    Sample(const char* title, const char* group, const char* description, bool on)
        : m_title(title), m_group(group), m_description(description), m_on(on) {}
    const char* Title() override { return m_title; }
    const char* Name() override { return m_title; }
    const char* Group() override { return m_group; }
    const char* Description() override { return m_description; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_on; }
    void Switch(bool on) override { m_on = on; }

private:
    const char* m_title;
    const char* m_group;
    const char* m_description;
    bool m_on;
};

// A page with a control for every kind of setting.
class Marks : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Screen Marks"; }
    const char* Name() override { return "ScreenMarks"; }
    const char* Group() override { return "On screen"; }
    const char* Description() override { return "Marks what you pick out on the screen, with a label of your own."; }
    int MenuOrder() override { return 10; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_on; }
    void Switch(bool on) override { m_on = on; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.Number("size", m_size).Range(8, 64).Label("Size").Format("%d px");
        schema.Number("limit", m_limit).Label("Most marks");
        schema.OnOff("names", m_names).Label("Show names").Help("The name of each mark beside it.");
        schema.String("label", m_label).Label("Label");
        schema.Text("prefix", m_prefix).Label("Prefix");
        schema.Hotkey("toggle", m_toggle).Label("Show or hide");
        schema.Hotkey("next", m_next).Label("Next mark");
        schema.Choice("style", m_style, kStyles, 3).Label("Style");
    }
    void OnMenu() override {
        overlay::DescriptionLine(
            "Marks stay where you put them: they are kept with the settings and come back the next time.");
        overlay::SectionHeading("Looks");
        for (const char* key : {"size", "names", "style", "label", "prefix"}) overlay::SettingControl(this, key);
        overlay::SectionHeading("Keys and limits");
        for (const char* key : {"toggle", "next", "limit"}) overlay::SettingControl(this, key);
    }
    bool m_on = true;
    int m_size = 24;
    int m_limit = 40;
    bool m_names = true;
    std::string m_label = "mark";
    char m_prefix[16] = "#";
    int m_toggle = 0x74;  // F5
    int m_next = 0x75;    // F6
    int m_style = 1;
};

// Declares its own key, as the Map module does.
class Map : public Sample {
public:
    Map() : Sample("Map", "Map", "A map of the land around you.", true) {}
    void OnLoad(ashen::Config&) override { overlay::DeclareHotkey("Map", &m_key); }
    int m_key = 0x74;  // F5
};

// The settings page with the presets.
class Settings : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Settings"; }
    const char* Name() override { return "Settings"; }
    const char* Group() override { return "Settings"; }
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
            if (entry.schema.m_entries.empty()) continue;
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
ashen::Module* MakeLoot() { return new Sample("Loot Filter", "Items", "Hides the loot you never pick up.", true); }
ashen::Module* MakeBags() { return new Sample("Bag Summary", "Items", "What your bags hold, at a glance.", false); }
ashen::Module* MakeSpawns() {
    return new Sample("Rare Spawns", "Monsters", "Tells you when a rare one shows up nearby.", false);
}
ashen::Module* MakeRoster() { return new Sample("Roster", "Guild", "Who of the guild is online.", true); }
const bool g_registered = [] {
    internal::RegisterFactory(&MakeLoot, "PictureLoot");
    internal::RegisterFactory(&MakeBags, "PictureBags");
    internal::RegisterFactory(&Make<Map>, "PictureMap");
    internal::RegisterFactory(&Make<Marks>, "PictureMarks");
    internal::RegisterFactory(&MakeSpawns, "PictureSpawns");
    internal::RegisterFactory(&MakeRoster, "PictureRoster");
    internal::RegisterFactory(&Make<Settings>, "PictureSettings");
    return true;
}();

class MenuPictures : public ashen::test::PictureSession {
protected:
    void SetUp() override {
        PictureSession::SetUp();
        internal::Presets() = {
            {"quiet", "Quiet evenings", "", {{"ScreenMarks", "names", "0"}, {"ScreenMarks", "style", "0"}}},
            {"busy", "Busy market days", "", {{"ScreenMarks", "limit", "120"}, {"Loot Filter", "level", "3"}}},
        };
    }
    void TearDown() override {
        internal::Presets().clear();
        PictureSession::TearDown();
    }
};

TEST_F(MenuPictures, OnePicturePerPage) {
    Frames(2);
    Marks* marks = nullptr;
    for (ashen::Module* module : internal::Modules())
        if (auto* found = dynamic_cast<Marks*>(module)) marks = found;
    ASSERT_NE(marks, nullptr);

    overlay::SelectedPage = "Home";
    Take("", "menu-home.png");
    Take("ScreenMarks", "menu-settings-of-every-kind.png");
    Take("Settings", "menu-presets.png");
    // "Next mark" waits for a key; "Show or hide" shares F5 with the map.
    Take("ScreenMarks", "menu-hotkey-capture.png", [marks] { overlay::g_captureTarget = &marks->m_next; });
    overlay::g_captureTarget = nullptr;
}

}  // namespace
