// The recorders' pages, edited as the user edits them in the menu: a player's
// label, tell wish and note on the Players page (and the Knowledge tab that
// leads there), the kinds of bankers and merchants on the Shops and Banks
// page and the kinds of stations on the Stations tab, each changing what is
// recorded and listed once the field is left.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <string>

#include "core/settings/config.h"
#include "learned/players.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "modules/bestiary/knowledge.h"
#include "tests/modules/map/world_watch_session.h"
#include "tests/support/headless_frame.h"
#include "tests/support/list_lines.h"

namespace {

using ashen::test::Has;
using ashen::test::ItemId;
using ashen::test::WindowId;

class RecorderPages : public ashen::test::WorldWatchSession {
protected:
    void SetUp() override {
        WorldWatchSession::SetUp();
        EnterWorld();
        players::g_editedName.clear();
        Knowledge::g_onlyMarked = false;
    }
    void TearDown() override {
        ImGui::ClearActiveID();
        players::g_editedName.clear();
        WorldWatchSession::TearDown();
    }
    // Types at the end of the text of the field `field` of the page `page`
    // (its ID path in the page); the field stays active until Leave.
    void TypeInto(const char* page, std::initializer_list<ashen::test::IdStep> field, const char* text) {
        DrawPage(page);
        ImGui::ActivateItemByID(ItemId(WindowId(), field));
        DrawPage(page);
        // One event a frame: keys and characters of one frame would wait.
        ImGui::GetIO().AddKeyEvent(ImGuiKey_End, true);
        DrawPage(page);
        ImGui::GetIO().AddKeyEvent(ImGuiKey_End, false);
        DrawPage(page);
        ImGui::GetIO().AddInputCharactersUTF8(text);
        DrawPage(page);
    }
    void Leave(const char* page) {
        ImGui::ClearActiveID();
        DrawPage(page);
    }
    // A left click on line `line` of the page's list, as the user makes it.
    void ClickLine(const char* page, int line) {
        DrawPage(page);
        ASSERT_TRUE(ashen::test::ClickListLine("rows", line, true, [&] { DrawPage(page); }));
    }
    static players::Player Player(const char* name, int32_t level, int32_t x) {
        players::Player row;
        row.name = name;
        row.level = level;
        row.map = kMap;
        row.x = x;
        row.y = 100;
        row.times = 6;
        return row;
    }
};

TEST_F(RecorderPages, APlayersLabelTellAndNoteEditedOnThePlayersPage) {
    StartModules();
    // Mira stands nearest, so she heads the list.
    players::g_store.AddOrMerge(Player("Mira", 51, 101));
    players::g_store.AddOrMerge(Player("Bren", 0, 140));
    ClickLine("Players", 0);
    ASSERT_EQ(players::g_editedName, "mira");
    std::string page = DrawPage("Players");
    for (const char* piece : {"Level 51. First seen -, came into view 6 times. Last seen -",
                              "at 101, 100 on Silverthorn Mines.", "Label (x) none ( ) friend ( ) leave alone ( ) watch for",
                              "Tell me [ ] when they come into view"})
        EXPECT_TRUE(Has(page, piece)) << piece << "\n" << page;

    players::Player& mira = *players::Find("mira");
    int32_t generation = players::g_store.Generation();
    ashen::test::Press(ItemId(WindowId(), {"shown", "leave alone"}));
    EXPECT_EQ(mira.label, 2);
    EXPECT_GT(players::g_store.Generation(), generation) << "a label is a change of the store";
    generation = players::g_store.Generation();
    ashen::test::Press(ItemId(WindowId(), {"shown", "when they come into view"}));
    EXPECT_TRUE(mira.tell);
    EXPECT_GT(players::g_store.Generation(), generation);

    // The note is a change of the store, and keeps 80 characters of what is typed.
    generation = players::g_store.Generation();
    TypeInto("Players", {"shown", "##note"}, "sells ore cheap");
    Leave("Players");
    EXPECT_EQ(mira.note, "sells ore cheap");
    EXPECT_GT(players::g_store.Generation(), generation);
    TypeInto("Players", {"shown", "##note"}, std::string(100, '!').c_str());
    Leave("Players");
    EXPECT_EQ(mira.note, "sells ore cheap" + std::string(65, '!'));
    EXPECT_EQ(mira.note.size(), players::kMostNote);
    page = DrawPage("Players");
    EXPECT_TRUE(Has(page, "| Mira | 51 | leave alone | yes | 1 tiles away (101, 100) | - | 6 | sells ore cheap!!!")) << page;
    EXPECT_TRUE(Has(page, "Label ( ) none ( ) friend (x) leave alone ( ) watch for")) << page;
    EXPECT_EQ(players::Find("bren")->label, 0) << "only the selected player changes";

    // The Knowledge tab shows the same selection and leads back to this page.
    DrawPage("Knowledge");
    ashen::test::SelectTab("Players");
    page = DrawPage("Knowledge");
    EXPECT_TRUE(Has(page, "[ Edit this player's label and note ]")) << page;
    EXPECT_FALSE(Has(page, "when they come into view")) << page;
    ashen::test::Press(ItemId(WindowId(), {"knowledge tabs", "Players", "Edit this player's label and note"}));
    ashen::test::HeadlessFrame();
    page = ashen::test::FrameText();
    EXPECT_TRUE(Has(page, "Tell me [x] when they come into view")) << page;
}

TEST_F(RecorderPages, TheKindsOfBankersAndMerchantsEditedOnTheShopsAndBanksPage) {
    AddPerson(3001, 61, "Night Elf Teller", "Tom", 104, 100);
    AddPerson(3002, 62, "Port Trader", "Ann", 96, 100);
    StartModules();
    Play(2000);
    EXPECT_TRUE(townsfolk::g_people.empty()) << "neither kind is a banker's or a merchant's yet";
    std::string page = DrawPage("Shops and Banks");
    for (const char* piece : {"{ Banker } Kinds that are bankers", "{ Shopkeep, Merchant, Vendor } Kinds that are merchants",
                              "Nothing learned yet."})
        EXPECT_TRUE(Has(page, piece)) << piece << "\n" << page;

    // What is typed counts once the field is left.
    TypeInto("Shops and Banks", {"Kinds that are bankers"}, ", Teller");
    page = DrawPage("Shops and Banks");
    EXPECT_TRUE(Has(page, "{ Banker, Teller } Kinds that are bankers")) << page;
    EXPECT_EQ(townsfolk::g_bankerKinds, "Banker");
    Leave("Shops and Banks");
    EXPECT_EQ(townsfolk::g_bankerKinds, "Banker, Teller");
    TypeInto("Shops and Banks", {"Kinds that are merchants"}, ", Trader");
    Leave("Shops and Banks");
    EXPECT_EQ(townsfolk::g_merchantKinds, "Shopkeep, Merchant, Vendor, Trader");
    Play(2000);
    ASSERT_EQ(townsfolk::g_people.size(), 2u);
    EXPECT_EQ(LoggedCount("Shops and Banks: saw Tom (Night Elf Teller) at 104, 100 on Silverthorn Mines"), 1u);
    page = DrawPage("Shops and Banks");
    EXPECT_TRUE(Has(page, "| Tom | bank  | 4 tiles away (104, 100) | opened 0 |")) << page;
    EXPECT_TRUE(Has(page, "| Ann | shop | 4 tiles away (96, 100) | stock unknown |")) << page;

    ashen::Config section("Shops and Banks Test");
    Hosted("Shops and Banks")->OnSave(section);
    EXPECT_EQ(section.Text("banker_kinds", ""), "Banker, Teller");
    EXPECT_EQ(section.Text("merchant_kinds", ""), "Shopkeep, Merchant, Vendor, Trader");
}

TEST_F(RecorderPages, TheKindsOfStationsEditedOnTheStationsTab) {
    m_game.AddType(70, "kiln");
    m_game.AddObject({.id = 5001, .type = 70, .x = 102, .y = 100, .map = kMap, .flags = ashen::game::kFlagListed,
                      .name = "Brick Kiln"});
    StartModules();
    Play(2000);
    EXPECT_TRUE(stations::g_store.m_rows.empty()) << "a kiln is no station yet";
    const std::initializer_list<ashen::test::IdStep> kinds = {"knowledge tabs", "Stations", "Kinds"};
    DrawPage("Stations");  // the tab bar's first frame; the tab shows from the next
    std::string page = DrawPage("Stations");
    EXPECT_TRUE(Has(page, "{ " + std::string(stations::kDefaultKinds) + " } Kinds")) << page;

    TypeInto("Stations", kinds, ", Kiln");
    page = DrawPage("Stations");
    EXPECT_TRUE(Has(page, ", Well, Kiln } Kinds")) << page;
    EXPECT_EQ(stations::g_kinds, stations::kDefaultKinds) << "not before the field is left";
    Leave("Stations");
    EXPECT_EQ(stations::g_kinds, std::string(stations::kDefaultKinds) + ", Kiln");
    Play(2000);
    page = DrawPage("Stations");
    EXPECT_TRUE(Has(page, "| Kiln | Brick Kiln | 2 tiles away (102, 100) |")) << page;

    // Back to the usual kinds: the field shows them again, and the kiln is
    // looked at anew (it stays known, no new one is written down).
    ashen::test::Press(ItemId(WindowId(), {"knowledge tabs", "Stations", "Back to the usual kinds"}));
    EXPECT_EQ(stations::g_kinds, stations::kDefaultKinds);
    page = DrawPage("Stations");
    EXPECT_TRUE(Has(page, ", Well } Kinds")) << page;
    m_game.AddObject({.id = 5002, .type = 70, .x = 120, .y = 100, .map = kMap, .flags = ashen::game::kFlagListed,
                      .name = "Brick Kiln"});
    Play(2000);
    EXPECT_EQ(stations::g_store.m_rows.size(), 1u);
}

}  // namespace
