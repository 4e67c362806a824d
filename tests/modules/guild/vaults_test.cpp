// The GuildVaults module over the fake client: the find key and the tooltip
// line over a thing in a game window, the lit vaults drawn in the world, the
// window and the page with the search.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/containers.h"
#include "core/game/memory.h"
#include "core/game/projection.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "modules/guild/guild_vaults.h"
#include "tests/modules/guild/guild_fixture.h"
#include "tests/modules/guild/vault_rows.h"
#include "tests/support/headless_frame.h"
#include "tests/support/list_lines.h"

namespace guild_test {
namespace {

constexpr int32_t kOre = 7001;
constexpr int kMiddleButton = 4;

class Vaults : public GuildModules {
protected:
    void SetUp() override {
        GuildModules::SetUp();
        EnterGuild({{kWren, "Wren", 2, true}});
        m_game.SetView(3900, 2600, 21, 23);
        m_game.SetWorldWindow(0, 0, 803, 619);
        m_bank = m_game.OpenContainer(ashen::game::BankContainerId,
                                      {{"Iron Ore", 120}, {"Gold Bar", 3}, {.name = "Ore Sack", .bag = true}});
        StartModules();
        // The client's own type numbers of the things (read once the system
        // has found the client's addresses).
        for (const ashen::game::Item& item : ashen::game::ContainerItems(ashen::game::BankContainerId))
            if (item.name == "Iron Ore")
                ashen::game::Write<int32_t>(m_game.FindById(item.objectId) + ashen::game::kObjectTypeId, kOre);
        // Three vaults hold Iron Ore: 5, 40 and 12 pieces.
        AddVault(Vault("v5", kGuildVault, 1, 101, 100, {Thing(kOre, "Iron Ore", 5)}));
        AddVault(Vault("v40", kGuildVault, 1, 102, 100, {Thing(kOre, "Iron Ore", 40, "Large Bag")}));
        AddVault(Vault("v12", 8019, 1, 140, 100, {Thing(kOre, "Iron Ore", 12)}, "", "Ore room"));
        AddVault(Vault("far", kGuildVault, 2, 10, 10, {Thing(2, "Gold Bar", 1)}));
    }
    guildvaults::State& State() {
        guildvaults::State* state = guildvaults::StateOf(Hosted("Guild Vaults"));
        EXPECT_NE(state, nullptr);
        static guildvaults::State none;
        return state ? *state : none;
    }
    void Press(int key) {
        ashen::platform::SetFakeKey(key, true);
        Play(16, 16);
        ashen::platform::SetFakeKey(key, false);
        Play(16, 16);
    }
    std::vector<std::string> LitLabels() {
        std::vector<std::string> labels;
        for (const guildvaults::LitVault& lit : State().m_lit) labels.push_back(lit.key + ": " + lit.label);
        return labels;
    }
    // Elements drawn into the world's background list by one frame.
    int BackgroundElements() {
        DrawWindows();
        int drawn = 0;
        for (const ImDrawCmd& command : ImGui::GetBackgroundDrawList()->CmdBuffer)
            drawn += static_cast<int>(command.ElemCount);
        return drawn;
    }
    guildvaults::Rect View() {
        float x = 0, y = 0, w = 0, h = 0;
        EXPECT_TRUE(ashen::game::WorldViewRect(x, y, w, h));
        return {x, y, x + w, y + h};
    }

    uintptr_t m_bank = 0;
};

TEST_F(Vaults, TheFindKeyLightsUpEveryHolder) {
    m_game.HoverSlot(m_bank, 0);
    Press(kMiddleButton);
    EXPECT_EQ(LitLabels(), (std::vector<std::string>{"v40: 40 Iron Ore", "v12: 12 Iron Ore", "v5: 5 Iron Ore"}));
    EXPECT_STREQ(State().m_query, "=Iron Ore");
    EXPECT_TRUE(State().m_window);
    EXPECT_TRUE(m_notices.empty());
    const uint64_t until = State().m_litUntil;
    const std::string window = DrawWindows();
    EXPECT_TRUE(Has(window, "Lit up: Guild Vault (102, 100) and 2 more")) << window;
    EXPECT_TRUE(Has(window, "40 in Guild Vault (102, 100) / Large Bag")) << window;
    EXPECT_FALSE(State().m_focusWindow) << "brought to the front at its drawing";

    // A thing no vault holds: the notice, and the light goes out.
    m_game.HoverSlot(m_bank, 1);
    Play(60000);
    Press(kMiddleButton);
    EXPECT_EQ(m_notices, std::vector<std::string>{"No guild vault is known to hold Gold Bar."});
    EXPECT_TRUE(State().m_lit.empty());
    EXPECT_EQ(State().m_litUntil, 0u);
    EXPECT_STREQ(State().m_query, "=Gold Bar");

    // Again over the ore: lit anew for five minutes from now, then out by itself.
    m_game.HoverSlot(m_bank, 0);
    Press(kMiddleButton);
    EXPECT_GT(State().m_litUntil, until);
    Play(299000);
    EXPECT_EQ(State().m_lit.size(), 3u);
    Play(2000);
    EXPECT_TRUE(State().m_lit.empty());
}

TEST_F(Vaults, TheFindKeyActsOnlyOverAThingInTheWorld) {
    Press(kMiddleButton);  // over nothing
    EXPECT_TRUE(State().m_lit.empty());
    EXPECT_FALSE(State().m_window);
    m_game.HoverSlot(m_bank, 0);
    State().m_findKey = 0;
    Press(kMiddleButton);
    EXPECT_FALSE(State().m_window) << "no find key";
    State().m_findKey = kMiddleButton;
    m_game.LeaveWorld();
    Press(kMiddleButton);
    EXPECT_FALSE(State().m_window) << "outside the world";
    EXPECT_TRUE(m_notices.empty());
    // The show/hide key works outside the world too.
    State().m_hotkey = 'V';
    Press('V');
    EXPECT_TRUE(State().m_window);
    EXPECT_FALSE(Has(DrawWindows(), "what are you looking for")) << "no window outside the world";
    EXPECT_TRUE(Has(DrawPage("Guild Vaults"), "Guild Vault (102, 100)")) << "the page still searches";
    Press('V');
    EXPECT_FALSE(State().m_window);
}

TEST_F(Vaults, PrivateVaultsOnlyWhenAsked) {
    vaults::g_store.m_rows.clear();
    AddVault(Vault("house", 4862, 1, 101, 100, {Thing(kOre, "Iron Ore", 7)}));
    m_game.HoverSlot(m_bank, 0);
    Press(kMiddleButton);
    EXPECT_EQ(m_notices, std::vector<std::string>{"No guild vault is known to hold Iron Ore."});
    State().m_private = true;
    Press(kMiddleButton);
    EXPECT_EQ(LitLabels(), std::vector<std::string>{"house: 7 Iron Ore"});
}

TEST_F(Vaults, TheTooltipLineAfterTheMouseRested) {
    m_game.MoveMouse(300, 200);
    m_game.HoverSlot(m_bank, 0);
    std::string frame = DrawWindows();
    EXPECT_FALSE(Has(frame, "Guild vaults:")) << "not before 350 ms";
    Play(300);
    EXPECT_FALSE(Has(DrawWindows(), "Guild vaults:"));
    Play(100);
    frame = DrawWindows();
    std::erase(frame, '\r');  // Windows' log ends its lines with CR LF
    EXPECT_TRUE(Has(frame, "Guild vaults: 57 in 3 vaults")) << frame;
    EXPECT_TRUE(Has(frame, "40 in Guild Vault (102, 100)\n12 in Ore room\n5 in Guild Vault (101, 100)")) << frame;
    EXPECT_TRUE(Has(frame, ": light up where")) << frame;
    EXPECT_GT(State().m_tooltipSize[0], 0.0f);

    // A holder is found again after the store moved its rows: the line says
    // what it said, and the find key lights the same vaults by their keys.
    vaults::g_store.m_rows.erase(vaults::g_store.m_rows.begin());
    frame = DrawWindows();
    EXPECT_TRUE(Has(frame, "5 in Guild Vault (101, 100)")) << frame;
    Press(kMiddleButton);
    EXPECT_EQ(LitLabels(), (std::vector<std::string>{"v40: 40 Iron Ore", "v12: 12 Iron Ore"}));
    std::rotate(vaults::g_store.m_rows.begin(), vaults::g_store.m_rows.begin() + 1, vaults::g_store.m_rows.end());
    const std::vector<guildvaults::LitMark> marks = guildvaults::LitMarks(State().m_lit, View());
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].text.substr(0, 33), "40 Iron Ore - Guild Vault (102, 1");
    EXPECT_EQ(marks[1].text.substr(0, 22), "12 Iron Ore - Ore room");

    // One holder: "vault" without "s"; the line goes when the mouse leaves,
    // and coming back waits again.
    vaults::g_store.m_rows.resize(1);
    m_game.HoverSlot(m_bank, -1);
    DrawWindows();
    EXPECT_EQ(State().m_hoveredId, 0u);
    m_game.HoverSlot(m_bank, 0);
    DrawWindows();
    EXPECT_FALSE(Has(DrawWindows(), "Guild vaults:"));
    Play(400);
    frame = DrawWindows();
    std::erase(frame, '\r');
    EXPECT_TRUE(Has(frame, "in 1 vault\n")) << frame;
}

TEST_F(Vaults, NoTooltipLineOverABagOrWhenSwitchedOff) {
    m_game.HoverSlot(m_bank, 2);
    Play(400);
    DrawWindows();
    EXPECT_FALSE(Has(DrawWindows(), "Guild vaults:"));
    EXPECT_EQ(State().m_hoveredId, 0u) << "a bag shows no line";
    m_game.HoverSlot(m_bank, 0);
    State().m_itemTooltip = false;
    DrawWindows();
    Play(400);
    EXPECT_FALSE(Has(DrawWindows(), "Guild vaults:"));
}

TEST_F(Vaults, ThreeLitVaultsDrawnInTheWorld) {
    // The first vault's chest is an object drawn in the view; the second has
    // no object but its tile is in view; the third lies 40 tiles away.
    m_game.AddType(kGuildVault, "guild vault", 0, ashen::game::kTypeFlagContainer);
    m_game.AddObject({.id = 8001, .type = kGuildVault, .x = 101, .y = 100, .map = 1, .flags = ashen::game::kFlagListed});
    m_game.AddObject({.id = 8002, .type = 1, .x = 102, .y = 100, .map = 1, .flags = ashen::game::kFlagListed});
    m_game.AddSprite(8001, 1, 380, 280, 420, 330);
    // What other modules draw in the world's background before any vault is lit.
    Play(16, 16);
    const int before = BackgroundElements();
    State().LightUp({{"v5", "5 Iron Ore"}, {"v40", "40 Iron Ore"}, {"v12", "12 Iron Ore"}, {"far", "1 Gold Bar"},
                     {"gone", "nothing"}},
                    ashen::sdk::MsSinceStart());
    Play(16, 16);
    const guildvaults::Rect view = View();
    const std::vector<guildvaults::LitMark> marks = guildvaults::LitMarks(State().m_lit, view);
    ASSERT_EQ(marks.size(), 3u) << "another map and a row that is gone are passed over";

    float cx = 0, cy = 0, w = 0, h = 0;
    ASSERT_TRUE(ashen::game::ObjectOnScreen(8001, cx, cy, w, h));
    EXPECT_TRUE(marks[0].inView);
    EXPECT_EQ(marks[0].text, "5 Iron Ore - Guild Vault (101, 100)");
    EXPECT_FLOAT_EQ(marks[0].anchor.x, cx);
    EXPECT_FLOAT_EQ(marks[0].anchor.y, cy);
    EXPECT_FLOAT_EQ(marks[0].width, w);

    ashen::game::TileQuad quad;
    ASSERT_TRUE(ashen::game::TileToScreen(102, 100, &quad));
    EXPECT_TRUE(marks[1].inView) << "on its tile: the object there is no container";
    EXPECT_EQ(marks[1].text, "40 Iron Ore - Guild Vault (102, 100)");
    EXPECT_FLOAT_EQ(marks[1].anchor.x, (quad.corners[0].x + quad.corners[1].x + quad.corners[2].x + quad.corners[3].x) / 4);
    EXPECT_FLOAT_EQ(marks[1].width, 40);
    EXPECT_FLOAT_EQ(marks[1].height, 30);

    EXPECT_FALSE(marks[2].inView);
    EXPECT_EQ(marks[2].text, "12 Iron Ore - Ore room (40 tiles)");

    // The frame draws them into the background list, clipped to the view.
    DrawWindows();
    const ImDrawList* list = ImGui::GetBackgroundDrawList();
    ASSERT_FALSE(list->CmdBuffer.empty());
    EXPECT_GT(list->VtxBuffer.Size, 300) << "three rings, markers, a pointer and three labels";
    bool clipped = false;
    for (const ImDrawCmd& command : list->CmdBuffer)
        clipped = clipped || (command.ElemCount > 0 && command.ClipRect.x == view.left &&
                              command.ClipRect.z == view.right && command.ClipRect.w == view.bottom);
    EXPECT_TRUE(clipped);

    EXPECT_GT(BackgroundElements(), before);

    // Nothing of the vaults once the light is out.
    State().StopLight();
    EXPECT_EQ(BackgroundElements(), before);
}

TEST_F(Vaults, ThePageSearches) {
    State().m_lit = {{"far", "1 Gold Bar"}};
    std::string page = DrawPage("Guild Vaults");
    EXPECT_TRUE(Has(page, "Show the window")) << page;
    EXPECT_TRUE(Has(page, "Lit up: Guild Vault (10, 10) (on map 2)")) << page;
    // Every vault by map, then y, then x, with what it holds and when seen.
    const size_t first = page.find("Guild Vault (101, 100)");
    const size_t second = page.find("Guild Vault (102, 100)");
    const size_t third = page.find("Ore room");
    const size_t fourth = page.find("Guild Vault (10, 10)", page.find("Seen"));
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
    EXPECT_TRUE(Has(page, "| 1 |")) << page;

    std::snprintf(State().m_query, sizeof State().m_query, "%s", "ore");
    page = DrawPage("Guild Vaults");
    EXPECT_TRUE(Has(page, "Iron Ore | 57 | 40 in Guild Vault (102, 100) / Large Bag")) << page;
    std::snprintf(State().m_query, sizeof State().m_query, "%s", "silver");
    EXPECT_TRUE(Has(DrawPage("Guild Vaults"), "No known vault holds anything of that name."));
    vaults::g_store.m_rows.clear();
    State().m_query[0] = '\0';
    page = DrawPage("Guild Vaults");
    EXPECT_TRUE(Has(page, "No vault is known yet")) << page;
    EXPECT_TRUE(Has(page, "Lit up: ?")) << page;
}

// Labels from the guild's site and names from the game drawn as they stand
// on the page, each vault picked apart: labels a Dear ImGui label would cut
// at "##" and that differ only after it, a vault's name with "###" and "%s",
// and the bags things are in.
TEST_F(Vaults, OutsideNamesShowWholeAndEachVaultIsPickedApart) {
    vaults::g_store.m_rows.clear();
    AddVault(Vault("a", kGuildVault, 1, 101, 100, {Thing(kOre, "Iron Ore", 6, "Sack ##2")}, "Guild Vault",
                   "Loot ##7 room"));
    AddVault(Vault("b", kGuildVault, 1, 102, 100, {Thing(kOre, "Iron Ore", 4, "Bag ###x %s")}, "Guild Vault",
                   "Loot ##8 room"));
    AddVault(Vault("c", kGuildVault, 1, 103, 100, {Thing(kOre, "Iron Ore", 2)}, "Vault ###x %s"));
    const std::vector<std::pair<std::string, std::string>> vaults = {
        {"a", "Loot ##7 room"}, {"b", "Loot ##8 room"}, {"c", "Vault ###x %s (103, 100)"}};
    // The list of vaults, by place: a click on a line lights that vault up.
    std::string page = DrawPage("Guild Vaults");
    for (size_t line = 0; line < vaults.size(); ++line) {
        const auto& [key, title] = vaults[line];
        EXPECT_TRUE(Has(page, "| " + title + " | 1 |")) << title << " in\n" << page;
        ASSERT_TRUE(ashen::test::ClickListLine("vaults", static_cast<int>(line), true,
                                               [this] { DrawPage("Guild Vaults"); }));
        ASSERT_FALSE(State().m_lit.empty()) << title;
        EXPECT_EQ(State().m_lit.front().key, key) << title;
        EXPECT_TRUE(Has(DrawPage("Guild Vaults"), "Lit up: " + title + " [ Stop ]")) << title;
    }
    // Where a thing is: each holder's line, the bag it is in too, pressed
    // apart.
    std::snprintf(State().m_query, sizeof State().m_query, "%s", "ore");
    page = DrawPage("Guild Vaults");
    for (const char* line : {"| Iron Ore | 12 | 6 in Loot ##7 room / Sack ##2\n", "\n4 in Loot ##8 room / Bag ###x %s\n",
                             "\n2 in Vault ###x %s (103, 100) |"})
        EXPECT_TRUE(Has(page, line)) << line << " in\n" << page;
    for (int holder = 0; holder < 3; ++holder) {
        ashen::test::Press(ashen::test::ItemId(ashen::test::WindowId(), {"found", holder, "##where"}));
        ASSERT_FALSE(State().m_lit.empty());
        EXPECT_EQ(State().m_lit.front().key, vaults[static_cast<size_t>(holder)].first);
    }
}

}  // namespace
}  // namespace guild_test
