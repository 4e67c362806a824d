// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/game/projection.h"
#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/settings/config.h"
#include "data/monster_tables.h"
#include "learned/droprates.h"
#include "learned/holdings.h"
#include "learned/pricebook.h"
#include "learned/vaults.h"
#include "modules/wealth.h"
#include "sim/kit/client_data.h"
#include "tests/pictures/picture_session.h"
#include "tests/support/learned_stores.h"
#include "tests/support/list_lines.h"
#include "tests/support/monster_tables.h"
#include "tests/support/spawn_table.h"

namespace {

namespace internal = ashen::internal;

struct ModulePicture {
    const char* file;
    // The module page shown; null: the menu closed, the modules' own windows.
    const char* page;
    // Puts the module in the state shown, once the menu stands; may be null.
    void (*before)();
};

class ModulePictures : public ashen::test::PictureSession {
public:
    ashen::sim::FakeGame& Game() { return m_game; }
    void PlayMs(uint64_t ms) { Play(ms, 16); }
    void Draw(int frames) { Frames(frames); }
    // A click on line `line` of a page's list (ListLinePoint) as the user
    // makes it: the pointer moved there, the button pressed and let go,
    // through the game's window, with frames drawn before and in between.
    void ClickLine(const char* list, int line, bool header) {
        Frames(2);
        ImVec2 point;
        ASSERT_TRUE(ashen::test::ListLinePoint(list, line, header, point)) << list;
        POINT at{static_cast<LONG>(point.x), static_cast<LONG>(point.y)};
        HWND game = m_rig->Window();
        const LPARAM where = MAKELPARAM(at.x, at.y);
        ClientToScreen(game, &at);
        SetCursorPos(at.x, at.y);
        PostMessageA(game, WM_MOUSEMOVE, 0, where);
        Frames(2);
        PostMessageA(game, WM_LBUTTONDOWN, MK_LBUTTON, where);
        Frames(2);
        PostMessageA(game, WM_LBUTTONUP, 0, where);
        Frames(2);
        // The pointer rests on the sidebar's empty part, hovering nothing.
        POINT rest{100, 500};
        PostMessageA(game, WM_MOUSEMOVE, 0, MAKELPARAM(rest.x, rest.y));
        ClientToScreen(game, &rest);
        SetCursorPos(rest.x, rest.y);
        Frames(2);
    }
    // The fake world as the modules see it before the pictures.
    void PlayWorld() {
        m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
        Play(1000);
        m_game.HideConnectionMenu();
        std::filesystem::create_directories(m_folder.Path() + "Data/");
        ashen::sim::WriteClientData(m_folder.Path() + "Data/");
        ashen::data::SetFolder(m_folder.Path() + "Data/");
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        m_game.SetDamageTypeNames({"Normal", "Blunt", "Pierce", "Cut", "Arrow", "Magic Missile", "Nature", "Soul",
                                   "Mind", "Body", "Poison", "Disease"});
        m_game.SetLevel(96, 0);
        // The player's own kills of the pictured monster: two of its drops.
        const std::span<const ashen::lore::DropRow> drops = ashen::lore::DropsOf(Pictured());
        droprates::Monster kills;
        kills.name = Pictured().name;
        kills.kills = 14;
        kills.corpses = 12;
        kills.drops = {{"Gold", 12, 900}, {drops[0].name, 2, 2}, {drops[2].name, 9, 11}};
        droprates::g_monsters.push_back(kills);
        Play(1000);
    }
    void TearDown() override {
        PictureSession::TearDown();
        ashen::data::SetFolder("");
        ashen::test::Rebuild(droprates::g_store);
    }

    // The bestiary shows the generated tables; the pictured monster, line 7
    // of its table, spawns around the player.
    const ashen::lore::BuiltInRow& Pictured() const { return m_monsters.m_bestiary[7]; }
    ashen::test::MadeUpMonsterTables m_monsters;
    ashen::test::ScopedMonsterTables m_monsterTables{m_monsters};
    std::vector<ashen::places::SpawnPoint> m_spawnRows = {
        {1, 104, 97, Pictured().name, "many", "Area 012", "Around Town 003"},
        {1, 130, 120, Pictured().name, "some, split", "Area 013", ""},
        {0, 2200, 1400, Pictured().name, "boss", "Area 200", "Around Town 040"},
    };
    ashen::test::ScopedSpawnPoints m_spawns{m_spawnRows};
};

// The session the pictures are taken in, for the pictures' `before`.
ModulePictures* g_session = nullptr;

// A monster picked, the page scrolled down to its details.
void PickAMonster() {
    g_session->ClickLine("mobs", 7, true);
    ashen::overlay::OpenMenuScrolled("Bestiary", 372);
}

// The Object types table with the wolf picked.
void PickTheWolf() { g_session->ClickLine("rows", 4, false); }

// The recipes, the first one picked.
void ShowTheRecipes() {
    {
        const auto hold = internal::LockHost();
        ashen::Config("Game Data").SetInt("file", 9);
        internal::LoadInto(*internal::EntryOf(internal::ModuleNamed("Game Data")));
    }
    g_session->ClickLine("content_rows", 0, false);
}

// Three characters and a shared bank on two servers, with 120 days of rows
// behind them: the tables, the changes and the chart.
void WealthWithAChart() {
    const int64_t now = ashen::platform::UnixSeconds();
    for (const auto& [name, price] : {std::pair<const char*, int64_t>{"Iron Ore", 1200}, {"Wolf Pelt", 4500},
                                      {"Ruby", 250000}, {"Short Sword", 9000}, {"Healing Potion", 800}})
        pricebook::NoteOffer(name, false, price, "Smithy", now);
    const holdings::Row rows[] = {
        {"Dawnmere", "Wren", holdings::kCarried, "Gold=1520;Iron Ore=40;Healing Potion=12", now},
        {"Dawnmere", "Wren", holdings::kWorn, "Short Sword=1", now},
        {"Dawnmere", "Wren", holdings::kBank, "Gold=48200;Ruby=3;Wolf Pelt=25", now - 3 * 86400},
        {"Dawnmere", "Moss", holdings::kCarried, "Gold=310;Wolf Pelt=6", now},
        {"Dawnmere", "Moss", holdings::kBank, "Gold=9100;Iron Ore=200", now - 20 * 86400},
        {"Dawnmere", "Wren", holdings::kSharedBank, "Gold=125000;Ruby=2", now - 86400},
        {"Halloway", "Tamsin", holdings::kCarried, "Gold=77;Healing Potion=3", now},
    };
    for (const holdings::Row& row : rows) holdings::g_rowStore.AddOrMerge(row);
    const int32_t today = wealth::DayNumber();
    const struct {
        const char* server;
        const char* who;
        bool shared;
        int64_t start, rise;
    } holders[] = {{"Dawnmere", "Wren", false, 30000, 260},
                   {"Dawnmere", "Moss", false, 6000, 45},
                   {"Dawnmere", "Wren", true, 90000, 300},
                   {"Halloway", "Tamsin", false, 50, 1}};
    for (const auto& h : holders) {
        for (int32_t back = 119; back >= 0; --back) {
            const int32_t day = today - back;
            if (back % 9 == 4) continue;  // days not played
            holdings::Day row;
            row.server = h.server;
            row.who = h.who;
            row.shared = h.shared;
            row.day = day;
            const int64_t step = 119 - back;
            row.gold = h.start + h.rise * step + static_cast<int64_t>(h.rise * 20 * std::sin(step / 6.0));
            row.things = row.gold / 3;
            row.things_paid = row.gold / 4;
            row.at = now - back * 86400LL;
            holdings::g_dayStore.AddOrMerge(row);
        }
    }
}

// A guild vault standing next to the player, known from its Vaults row, with
// the mouse resting on it long enough for every thing to be listed.
void PeekIntoAVault() {
    ModulePictures& session = *g_session;
    ashen::sim::FakeGame& game = session.Game();
    game.PlayCharacter({.name = "Wren", .server = "Dawnmere", .carried = {{"Gold", 250}}});
    game.PlaceVault({.id = 7001, .x = 120, .y = 80, .open = false});
    game.SetView(3900, 2600, 21, 23);
    game.SetWorldWindow(0, 0, 803, 619);
    game.AddSprite(7001, 1, 250, 120, 330, 200);
    vaults::Vault row;
    row.key = vaults::KeyOf("Dawnmere", 1, 120, 80);
    row.server = "Dawnmere";
    row.map = 1;
    row.x = 120;
    row.y = 80;
    row.type = 6581;
    row.name = "Guild Vault";
    row.label = "Smithing";
    row.cells = 30;
    row.seen = ashen::platform::UnixSeconds() - 2 * 3600;
    row.seen_by = "Moss";
    const struct {
        int32_t type;
        const char* name;
        int32_t count;
        const char* inside;
        int32_t value;
        bool container;
    } things[] = {{119, "Gold", 5400, "", 1, false},          {30, "Short Sword", 1, "", 90, false},
                  {30, "Short Sword", 1, "", 90, false},      {31, "Iron Ore", 120, "", 12, false},
                  {32, "Coal", 80, "", 4, false},             {33, "Smithing Hammer", 1, "", 35, false},
                  {20, "Pouch", 1, "", 0, true},              {34, "Ruby", 2, "Pouch", 2500, false},
                  {35, "Sapphire", 1, "Pouch", 1800, false},  {36, "Healing Potion", 12, "", 8, false}};
    int32_t slot = 0;
    for (const auto& t : things) {
        vaults::Thing thing;
        thing.type = t.type;
        thing.name = t.name;
        thing.count = t.count;
        thing.slot = *t.inside ? 0 : slot++;
        thing.inside = t.inside;
        thing.value = t.value;
        thing.container = t.container;
        row.items.push_back(thing);
    }
    vaults::g_store.AddOrMerge(row);
    float x = 0, y = 0, width = 0, height = 0;
    ashen::game::ObjectOnScreen(7001, x, y, width, height);
    game.MoveMouse(static_cast<int32_t>(x), static_cast<int32_t>(y));
    // The hover begins, then the mouse rests past the wait to list.
    session.Draw(1);
    session.PlayMs(1400);
}

const std::vector<ModulePicture> kPictures = {
    {"bestiary-details.png", "Bestiary", &PickAMonster},
    {"game-data-record.png", "Game Data", &PickTheWolf},
    {"game-data-recipes.png", "Game Data", &ShowTheRecipes},
    {"wealth.png", "Wealth", &WealthWithAChart},
    {"container_peek.png", nullptr, &PeekIntoAVault},
};

TEST_F(ModulePictures, OnePicturePerLine) {
    g_session = this;
    Frames(2);
    PlayWorld();
    for (const ModulePicture& picture : kPictures)
        Take(picture.page, picture.file, picture.before, picture.page ? 300000 : 30000);
    g_session = nullptr;
}

}  // namespace
