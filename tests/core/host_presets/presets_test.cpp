// Presets laid over the active profile and a module's settings put back, with
// a started system of two modules that declare settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_session.h"

namespace {

namespace internal = ashen::internal;

// Choice names for ChatLog's colour, passed with their count of 2.
const char* const kColours[] = {"plain", "bright"};

// Counts Loot's OnSave calls. SetUp sets it to 0 after starting, so only saves made by the test
// count.
int g_saves = 0;

// Loot can be switched and declares two settings. It also reads and writes a key "own" itself,
// outside the schema, through OnLoad and OnSave.
class Loot : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Loot Filter"; }
    const char* Name() override { return "LootFilter"; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_on; }
    void Switch(bool on) override { m_on = on; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.Number("level", m_level).Range(1, 10).Label("Level");
        schema.OnOff("loud", m_loud).Label("Loud");
    }
    // "unset" is the value when the section has no "own" key.
    void OnLoad(ashen::Config& section) override { m_own = section.Text("own", "unset"); }
    void OnSave(ashen::Config& section) override {
        ++g_saves;
        section.SetText("own", m_own);
    }
    bool m_on = false;
    int m_level = 5;
    bool m_loud = false;
    std::string m_own;
};

// ChatLog has no switch and declares a string and a choice.
class ChatLog : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Chat Log"; }
    const char* Name() override { return "ChatLog"; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.String("note", m_note).Label("Note");
        schema.Choice("colour", m_colour, kColours, 2).Label("Colour");
    }
    std::string m_note = "first";
    int m_colour = 0;
};

// One factory per module type, so both registrations share this template.
template <class M>
ashen::Module* Make() {
    return new M;
}
const bool g_registered = [] {
    internal::RegisterFactory(&Make<Loot>, "TestLoot");
    internal::RegisterFactory(&Make<ChatLog>, "TestChatLog");
    return true;
}();

class Presets : public ashen::test::HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        // A started system with one frame, so the modules exist and have loaded their settings.
        ASSERT_EQ(Start(), 1);
        Frame();
        for (ashen::Module* module : internal::Modules()) {
            // Each module is found by its type rather than by its place in the list.
            if (auto* loot = dynamic_cast<Loot*>(module)) m_loot = loot;
            if (auto* chat = dynamic_cast<ChatLog*>(module)) m_chat = chat;
        }
        ASSERT_TRUE(m_loot && m_chat);
        g_saves = 0;
    }
    void TearDown() override {
        // The preset list is global, so it is emptied to keep presets from reaching later tests.
        internal::Presets().clear();
        HostSession::TearDown();
    }
    // The section of the settings file, as written.
    std::string Section(const std::string& name) {
        const std::string text = Read("Tarnwick.ini");
        // Cuts from the "[name]" header up to the next line that starts with '['. Returns empty
        // text when the header is missing.
        const size_t at = text.find("[" + name + "]");
        if (at == std::string::npos) return "";
        const size_t end = text.find("\n[", at + 1);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    Loot* m_loot = nullptr;
    ChatLog* m_chat = nullptr;
};

TEST_F(Presets, APresetIsLaidOverTwoModulesLoadedAndSaved) {
    m_loot->m_own = "kept";
    // The entries test each case: 50 lies above Loot's range of 1..10, "Nobody" is no module,
    // "own" is not declared, and "Chat Log" is a title rather than a name.
    internal::Presets().push_back({"Quiet", "Quiet play", "", {{"LootFilter", "level", "50"},
                                                                {"ChatLog", "note", "hush"},
                                                                {"Nobody", "a", "b"},
                                                                {"LootFilter", "own", "mine"},
                                                                {"Chat Log", "colour", "1"}}});
    // Only log lines written after this mark are checked.
    const size_t mark = ashen::test::LogMark();
    ASSERT_TRUE(internal::ApplyPreset("Quiet"));

    EXPECT_EQ(m_loot->m_level, 10) << "a preset's value keeps to the declared range";
    EXPECT_EQ(m_loot->m_own, "mine") << "keys the module reads itself reach its OnLoad";
    EXPECT_EQ(m_chat->m_note, "hush");
    EXPECT_EQ(m_chat->m_colour, 1) << "found by title";
    EXPECT_EQ(g_saves, 2) << "saved before and after";
    const std::vector<std::string> lines = ashen::test::LinesSince(mark);
    // The count of 2 shows that the unknown module is not counted.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "settings profile: the preset Quiet play was laid over Default (2 modules)"),
              lines.end());

    const std::string loot = Section("LootFilter");
    EXPECT_NE(loot.find("level = 10"), std::string::npos) << loot;
    EXPECT_NE(loot.find("own = mine"), std::string::npos) << loot;
    const std::string chat = Section("ChatLog");
    EXPECT_NE(chat.find("note = hush"), std::string::npos) << chat;
    EXPECT_NE(chat.find("colour = 1"), std::string::npos) << chat;
    // An entry for an unknown module adds no section to the file.
    EXPECT_EQ(Read("Tarnwick.ini").find("[Nobody]"), std::string::npos);
}

TEST_F(Presets, AnUnknownPresetChangesAndSavesNothing) {
    // A preset with an empty name shows that lookup is by exact name, and "Loud" is no preset.
    internal::Presets().push_back({"", "Unnamed", "", {{"LootFilter", "level", "2"}}});
    EXPECT_FALSE(internal::ApplyPreset("Loud"));
    EXPECT_EQ(g_saves, 0);
    EXPECT_EQ(m_loot->m_level, 5);
    EXPECT_TRUE(internal::ApplyPreset("")) << "an empty name finds the preset with an empty name";
    EXPECT_EQ(m_loot->m_level, 2);
}

TEST_F(Presets, AModulesSettingsArePutBackAndItIsSwitchedOffFirst) {
    internal::SwitchByUser(*m_loot, true);
    ASSERT_TRUE(m_loot->m_on);
    m_loot->m_level = 9;
    m_loot->m_loud = true;
    m_loot->m_own = "kept";
    m_chat->m_note = "changed";
    // Saved, so the file holds the changed values before the reset.
    internal::SaveSettings(false);
    ASSERT_NE(Section("LootFilter").find("level = 9"), std::string::npos);

    const size_t mark = ashen::test::LogMark();
    // The reset switches Loot off, drops its whole section including its own key, and reloads what
    // it starts with.
    internal::ResetModuleSettings(*internal::EntryOf(m_loot));
    EXPECT_FALSE(m_loot->m_on);
    EXPECT_EQ(m_loot->m_level, 5);
    EXPECT_FALSE(m_loot->m_loud);
    EXPECT_EQ(m_loot->m_own, "unset") << "its own keys go with the section";
    EXPECT_EQ(m_chat->m_note, "changed") << "other modules keep theirs";
    const std::vector<std::string> expected = {"Loot Filter: switched off - by you",
                                               "Loot Filter: its settings were put back to what it starts with"};
    std::vector<std::string> lines = ashen::test::LinesSince(mark);
    // Only Loot's lines are kept, since other parts may log in between.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("Loot Filter:") == std::string::npos; }),
                lines.end());
    EXPECT_EQ(lines, expected);

    // A new save writes the reset values, while ChatLog keeps its changed note.
    internal::SaveSettings(false);
    const std::string loot = Section("LootFilter");
    EXPECT_NE(loot.find("level = 5"), std::string::npos) << loot;
    EXPECT_NE(loot.find("loud = 0"), std::string::npos) << loot;
    EXPECT_NE(Section("ChatLog").find("note = changed"), std::string::npos);
}

}  // namespace
