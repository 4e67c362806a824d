// The Knowledge module: the tab a page name opens, the host's calls handed
// to the hosted recorders in their order, the saved tab opened once, the
// recorders' switches on their tabs, and a fault in a hosted recorder
// switching Knowledge off through the host's guard, and nothing else.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/host/registry.h"
#include "core/net/message.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "modules/bestiary/drops_recorder.h"
#include "modules/bestiary/knowledge.h"
#include "modules/combat/use_recorder.h"
#include "sim/kit/client_messages.h"
#include "tests/modules/bestiary/drops_world.h"
#include "tests/modules/bestiary/pages_fixture.h"
#include "tests/support/headless_frame.h"

namespace {

using ashen::test::Has;

// Every name, known or not and even null, is expected to lead to the "Knowledge" page; only some
// names move the tab. The cases show that the match ignores case ("drops", "STATIONS") but not
// spaces ("Drops " leaves the tab). "World Links" and "map names" both reach tab 6. Knowledge's
// own name, other pages' names and the empty string leave the tab where it was.
TEST(KnowledgeTabs, OpenTabByName) {
    struct Case {
        const char* asked;
        int32_t tab;  // the tab chosen; -1: unchanged
    };
    const Case cases[] = {
        {nullptr, -1},          {"Spawns Seen", 0}, {"drops", 1},           {"STATIONS", 2},
        {"Prices", 4},          {"World Links", 6}, {"map names", 6},       {"Shops and banks", -1},
        {"Players", -1},        {"Knowledge", -1},  {"Drops ", -1},         {"", -1},
    };
    for (const Case& c : cases) {
        // A fresh module per case, hosting no recorders, so a tab chosen by one case cannot carry
        // into the next.
        Knowledge knowledge(std::vector<ashen::Module*>{});
        knowledge.OpenTab("Stations");  // a tab other than 0, to see "unchanged"
        EXPECT_STREQ(knowledge.PageFor(c.asked), "Knowledge") << (c.asked ? c.asked : "null");
        // An unchanged tab is kStations, the one set just above; the streamed name labels the
        // failing case, with "null" standing for the null pointer.
        EXPECT_EQ(knowledge.CurrentTab(), c.tab < 0 ? Knowledge::kStations : c.tab) << (c.asked ? c.asked : "null");
    }
}

// A recorder that writes down which of the host's calls reached it.
class Recording : public ashen::Module {
public:
    // The recorder keeps a reference to the caller's vector, so that vector must outlive it; every
    // recorder of a test appends to the same vector.
    Recording(const char* name, std::vector<std::string>& calls) : m_name(name), m_calls(calls) {}
    const char* Title() override { return m_name; }
    const char* Name() override { return m_name; }
    // The section's name is noted too, so the test can see which Config section the host handed to
    // each recorder.
    void OnLoad(ashen::Config& section) override { Note("load " + section.Name()); }
    void OnSave(ashen::Config& section) override { Note("save " + section.Name()); }
    void OnTick() override { Note("tick"); }
    void OnMessage(const ashen::net::Message& message) override { Note("message " + std::to_string(message.opcode)); }
    // Only the byte count is noted, enough to show that the whole buffer was passed on.
    void OnFlush(const unsigned char*, unsigned int size) override { Note("flush " + std::to_string(size)); }

private:
    // Each entry starts with the recorder's name, so one shared vector records both which recorder
    // heard a call and the order of the calls.
    void Note(const std::string& call) { m_calls.push_back(std::string(m_name) + ": " + call); }
    const char* m_name;
    std::vector<std::string>& m_calls;
};

// Keeps the base defaults: nothing reaches it.
class Quiet : public ashen::Module {
public:
    const char* Title() override { return "Quiet"; }
    const char* Name() override { return "Quiet"; }
};

// Quiet sits between the two recorders. The expected list has no entry for it, and for each of the
// five host calls First comes before Second.
TEST(KnowledgeHosting, CallsReachEachRecorderInOrder) {
    std::vector<std::string> calls;
    Recording first("First", calls);
    Quiet quiet;
    Recording second("Second", calls);
    const std::vector<ashen::Module*> recorders = {&first, &quiet, &second};
    Knowledge knowledge(recorders);
    ashen::Config own("Knowledge");
    // Four bytes, so the flush below must be noted as "flush 4".
    const unsigned char bytes[] = {46, 1, 2, 3};

    knowledge.OnLoad(own);
    knowledge.OnTick();
    // A message with opcode 70; the recorders note only the opcode.
    knowledge.OnMessage({70, bytes, 0});
    knowledge.OnFlush(bytes, sizeof bytes);
    knowledge.OnSave(own);
    // Knowledge is loaded and saved with its own "Knowledge" section, yet each recorder is
    // expected to get a section named after itself ("load First", "save Second").
    EXPECT_EQ(calls, (std::vector<std::string>{"First: load First", "Second: load Second", "First: tick",
                                               "Second: tick", "First: message 70", "Second: message 70",
                                               "First: flush 4", "Second: flush 4", "First: save First",
                                               "Second: save Second"}));
}

// Hosted() hands back the same static list on each call, in tab order. Its second entry is the
// drops recorder's singleton itself.
TEST(KnowledgeHosting, TheHostedRecorders) {
    std::vector<std::string> names;
    for (ashen::Module* recorder : Knowledge::Hosted()) names.push_back(recorder->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Spawns Seen", "Drops", "Stations", "Prices", "World Links"}));
    EXPECT_EQ(Knowledge::Hosted()[1], DropsRecorder::Instance());
    EXPECT_EQ(&Knowledge::Hosted(), &Knowledge::Hosted());
}

class KnowledgePage : public ashen::test::DropsWorld {
protected:
    // The page as drawn at its second frame: the menu's child windows draw
    // nothing at their first.
    std::string Show(const std::string& name) {
        DrawPage(name);
        return DrawPage(name);
    }
    // dynamic_cast yields nullptr when the module hosted under that name is not a Knowledge, which
    // the tests check with ASSERT_NE before using it.
    Knowledge* Module() { return dynamic_cast<Knowledge*>(Hosted("Knowledge")); }

    // Clicks the tab of that label in the last frame's tab bar.
    void ClickTab(const char* label) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // (-1, -1) marks "not found". If several tab bars hold the label, the last one scanned
        // wins.
        ImVec2 at(-1, -1);
        for (int i = 0; i < g.TabBars.GetMapSize(); ++i) {
            ImGuiTabBar* bar = g.TabBars.TryGetMapData(i);
            if (!bar) continue;
            for (ImGuiTabItem& tab : bar->Tabs) {
                if (std::string(ImGui::TabBarGetTabName(bar, &tab)) != label) continue;
                // The tab's middle: the bar's left edge plus the tab's offset and half its width,
                // at the bar's vertical centre.
                at = ImVec2(bar->BarRect.Min.x + tab.Offset + tab.Width / 2, (bar->BarRect.Min.y + bar->BarRect.Max.y) / 2);
            }
        }
        // An ASSERT in a void helper returns from the helper only; the calling test is still
        // marked failed.
        ASSERT_GE(at.x, 0.0f) << label;
        ImGuiIO& io = ImGui::GetIO();
        // Hover, press and release each get a frame of their own. ImGui first sees the cursor over
        // the tab, then the button going down, then a complete click.
        io.AddMousePosEvent(at.x, at.y);
        ashen::test::HeadlessFrame();
        io.AddMouseButtonEvent(0, true);
        ashen::test::HeadlessFrame();
        io.AddMouseButtonEvent(0, false);
        ashen::test::HeadlessFrame();
        // The cursor is moved off every window so that later frames hover nothing.
        io.AddMousePosEvent(-1, -1);
    }
    // Texts drawn only by the Drops tab and by the Shops and banks tab; finding one tells which
    // tab is open.
    static constexpr const char* kDropsText = "Your kills and the corpses whose contents you read";
    static constexpr const char* kShopsText = "Shop recognition and bank settings";
};

// With tab = 3 saved, the page first opens on Shops and banks. After a click on Drops, drawing the
// page again keeps Drops, so the saved value is applied once at load and not on each draw.
TEST_F(KnowledgePage, TheSavedTabOpensOnce) {
    // The settings file is written before StartModules so that the module reads it as it loads.
    ashen::platform::WriteWhole("Tarnwick.ini", "[Knowledge]\r\ntab = 3\r\n", false);
    StartModules();
    ASSERT_NE(Module(), nullptr);
    EXPECT_TRUE(Has(Show("Knowledge"), kShopsText));
    ClickTab("Drops");
    const std::string again = Show("Knowledge");
    EXPECT_TRUE(Has(again, kDropsText));
    EXPECT_FALSE(Has(again, kShopsText));
    EXPECT_EQ(Module()->CurrentTab(), Knowledge::kDrops);
    // A page asked for by a recorder's name opens its tab.
    EXPECT_TRUE(Has(Show("Prices"), "Record prices of unknown origin"));
    EXPECT_EQ(Module()->CurrentTab(), Knowledge::kPrices);
}

TEST_F(KnowledgePage, ATabValueOutOfBoundsIsClamped) {
    // The value 9 lies past the tabs; the test expects the load to settle on kMapNames rather than
    // keep the raw value.
    ashen::platform::WriteWhole("Tarnwick.ini", "[Knowledge]\r\ntab = 9\r\n", false);
    StartModules();
    ASSERT_NE(Module(), nullptr);
    EXPECT_EQ(Module()->CurrentTab(), Knowledge::kMapNames);
}

// Each recorder's tab shows that recorder's own switch and not the other one; the World Links tab
// shows neither.
TEST_F(KnowledgePage, SwitchesOnTheRecorderTabs) {
    StartModules();
    const std::string drops = Show("Drops");
    EXPECT_TRUE(Has(drops, "Record observations"));
    EXPECT_TRUE(Has(drops, kDropsText));
    const std::string prices = Show("Prices");
    EXPECT_TRUE(Has(prices, "Record prices of unknown origin"));
    EXPECT_FALSE(Has(prices, "Record observations"));
    const std::string names = Show("World Links");
    EXPECT_FALSE(Has(names, "Record observations"));
    EXPECT_FALSE(Has(names, "Record prices"));
    EXPECT_TRUE(Has(names, "The name of every map"));
}

TEST_F(KnowledgePage, HostedRecordersGetTheClientsCalls) {
    StartModules();
    // A flushed use reaches UseRecorder, a hit reaches the drops recorder.
    m_game.AddObject({.id = 5002, .type = 1, .x = 101, .y = 100, .map = 1, .flags = ashen::game::kFlagListed,
                      .name = "Old Lever"});
    m_game.Flush(ashen::sim::UseObjectMessage(5002));
    // The use reached UseRecorder through Knowledge, as the global last-use record shows.
    EXPECT_EQ(ashen::uses::g_lastUse.name, "Old Lever");
    KillAWolf(3001, 104, 100);
    EXPECT_EQ(Kills("Grey Wolf"), 1);
}

// A fault inside one hosted recorder is expected to fault Knowledge and no other module. It must
// be logged against Knowledge's OnTick, and from then on every recorder it hosts stays silent.
TEST_F(KnowledgePage, AFaultInARecorderSwitchesKnowledgeOffAlone) {
    StartModules();
    Play(500);
    KillAWolf(3001, 104, 100);
    // The live wolf is removed so that only the corpse stands on its spot.
    m_game.RemoveObject(3001);
    // The corpse's window lists an item node at an address that cannot be
    // read: the drops recorder faults as it reads the corpse.
    m_game.PlaceVault({.id = 5001, .type = ashen::test::drops_world::kCorpseType, .name = "Grey Wolf corpse",
                       .map = 1, .x = 104, .y = 100, .open = false});
    const uintptr_t window = m_game.AddContainerWindow(5001, {});
    // The window's item list is pointed at an address that cannot be read.
    ashen::game::Write<uint32_t>(window + ashen::game::kContainerItems, 0x10);
    // The ticks that follow let the drops recorder reach the corpse and fault.
    Play(1000);

    ashen::Module* knowledge = Hosted("Knowledge");
    ASSERT_NE(knowledge, nullptr);
    EXPECT_TRUE(ashen::sdk::Faulted(*knowledge));
    // Every other module of the host must still be running.
    for (ashen::Module* module : ashen::internal::AllModules())
        if (module != knowledge) {
            EXPECT_FALSE(ashen::sdk::Faulted(*module)) << module->Title();
        }
    bool logged = false;
    // A log line must name both the module and the host call it faulted in.
    for (const std::string& line : ErrorMessages()) logged = logged || (Has(line, "Knowledge") && Has(line, "OnTick"));
    EXPECT_TRUE(logged);

    // From then on no hosted recorder hears of anything.
    m_game.CloseContainer(5001);
    m_game.RemoveObject(5001);
    KillAWolf(3002, 104, 100);
    Play(200);
    // The second wolf is not counted; the count stays at the 1 from before the fault.
    EXPECT_EQ(Kills("Grey Wolf"), 1);
    // The page no longer draws the Drops tab's text.
    EXPECT_FALSE(Has(Show("Knowledge"), kDropsText));
}

}  // namespace
