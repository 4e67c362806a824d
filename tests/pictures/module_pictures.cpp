// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/game/objects.h"
#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/settings/config.h"
#include "data/monster_tables.h"
#include "learned/droprates.h"
#include "learned/guildlog.h"
#include "learned/players.h"
#include "modules/guild_roster.h"
#include "sim/kit/client_data.h"
#include "sim/kit/fake_game.h"
#include "tests/pictures/picture_session.h"
#include "tests/support/headless_frame.h"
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

constexpr int64_t kNow = 1773489600;
constexpr int64_t kDay = 86400;

// The fake guild grown to twelve members with what the roster has learned of
// them over six weeks: last times online, notes, where some were met, and
// what happened in the guild.
void GuildWatchedForWeeks() {
    struct Known {
        const char* name;
        int32_t rank;
        bool online;
        int64_t lastOnline;  // seconds ago; 0: never seen online
        const char* note;
        int32_t level;       // met in the world at that level; 0: not met
    };
    const std::vector<Known> known = {
        {"Wren", 2, true, 0, "", 0},           {"Rook", 3, true, 0, "crafts bows on request", 24},
        {"Moss", 1, false, 3 * 3600, "guild leader", 41},
        {"Ash", 3, false, 2 * kDay, "", 17},  {"Bramble", 3, true, 0, "", 0},
        {"Cinder", 2, false, 9 * kDay, "runs the Tuesday hunts", 33},
        {"Dunmore", 3, false, 34 * kDay, "", 0}, {"Ember", 3, false, 40 * kDay, "on a long trip, back in spring", 12},
        {"Fen", 3, false, 0, "", 0},           {"Gale", 2, true, 0, "", 28},
        {"Hollis", 3, false, 5 * 3600, "", 0}, {"Ivy", 3, false, 16 * kDay, "", 0},
    };
    ashen::sim::FakeGuild guild{.name = "Lantern Wardens", .tag = "LW", .motd = "Meet at the well on Tuesday evenings",
                                .number = 3, .level = 4, .experience = 5500, .nextLevel = 8000, .levelStart = 3000,
                                .ranks = {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}}, .ownRank = 2};
    guildlog::g_memberStore.m_rows.clear();
    uint32_t id = 1001;
    for (const Known& k : known) {
        guild.members.push_back({id++, k.name, k.rank, k.online});
        guildlog::Member row;
        row.server = ashen::game::ServerName();
        row.guild = guild.name;
        row.name = k.name;
        row.rank = k.rank;
        row.first = kNow - 42 * kDay;
        row.seen = kNow;
        row.online = k.online ? kNow : k.lastOnline ? kNow - k.lastOnline : 0;
        row.mine = std::string(k.name) == "Wren";
        row.note = k.note;
        guildlog::g_memberStore.m_rows.push_back(row);
        if (k.level > 0) {
            players::Player met;
            met.name = k.name;
            met.level = k.level;
            met.map = 1;
            met.x = met.y = 100;
            met.first = kNow - 20 * kDay;
            met.seen = kNow - (k.lastOnline ? k.lastOnline : 2 * 3600);
            met.times = 3;
            players::g_store.m_rows.push_back(met);
        }
    }
    ashen::sim::FakeGame::Current()->SetGuild(guild);

    const std::string server = ashen::game::ServerName();
    const auto event = [&server](int32_t kind, int64_t ago, const char* name) {
        guildlog::Event e = guildlog::MakeEvent(server, "Lantern Wardens", kind, kNow - ago, name);
        guildlog::g_eventStore.m_rows.push_back(e);
        return &guildlog::g_eventStore.m_rows.back();
    };
    guildlog::g_eventStore.m_rows.clear();
    event(guildlog::kJoined, 30 * kDay, "Ivy")->missed = true;
    event(guildlog::kLeft, 21 * kDay, "Thistle");
    event(guildlog::kJoined, 12 * kDay, "Hollis");
    guildlog::g_eventStore.m_rows.push_back(guildlog::RankEvent(
        server, "Lantern Wardens", "Gale", 3, 2, {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}}, kNow - 6 * kDay));
    guildlog::Event* motd = event(guildlog::kMessageChanged, 4 * kDay, "Moss");
    motd->was = "Meet at the well";
    motd->now = "Meet at the well on Tuesday evenings";
    event(guildlog::kCameOnline, 3 * kDay, "Cinder");
    event(guildlog::kWentOffline, 2 * kDay, "Ash");
    event(guildlog::kLeft, 26 * 3600, "Quill")->missed = true;
    event(guildlog::kCameOnline, 5 * 3600 + 1800, "Hollis");
    event(guildlog::kWentOffline, 5 * 3600, "Hollis");
    event(guildlog::kCameOnline, 4 * 3600, "Moss");
    event(guildlog::kWentOffline, 3 * 3600, "Moss");
    event(guildlog::kCameOnline, 1800, "Bramble");
    event(guildlog::kCameOnline, 600, "Gale");

    guildlog::Roster* roster = guildlog::RosterOf(ashen::internal::ModuleNamed("Guild Roster"));
    if (!roster) return;
    roster->m_server = ashen::game::ServerName();
    roster->m_guild = guild.name;
    roster->m_linesBuiltAt = 0;
    roster->m_selected = "Cinder";
    std::snprintf(roster->m_note, sizeof roster->m_note, "%s", "runs the Tuesday hunts");
}

void GuildActivity() {
    GuildWatchedForWeeks();
    ashen::test::SelectTab("Activity");
}

const std::vector<ModulePicture> kPictures = {
    {"bestiary-details.png", "Bestiary", &PickAMonster},
    {"game-data-record.png", "Game Data", &PickTheWolf},
    {"game-data-recipes.png", "Game Data", &ShowTheRecipes},
    {"guild-roster-members.png", "Guild Roster", &GuildWatchedForWeeks},
    {"guild-roster-activity.png", "Guild Roster", &GuildActivity},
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
