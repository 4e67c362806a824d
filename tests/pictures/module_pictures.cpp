// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "core/data/tables.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "data/monster_tables.h"
#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/droprates.h"
#include "sim/kit/client_data.h"
#include "sim/kit/server_messages.h"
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
        ashen::test::Rebuild(deathlog::g_store);
        ashen::test::Rebuild(casttimes::g_store);
    }
    // A grey wolf in view and a cave bat out of sight wind up spells while
    // the player winds up a Fireball under the cast overlay, after a
    // Fireball that went off, a swing and a potion.
    void WindUpAFight() {
        constexpr uint32_t kPlayer = 1001, kWolf = 3101, kBat = 3102;
        constexpr int64_t kLearnedAt = 1773489600000;
        for (const auto& [what, name, ms, spell] :
             {std::tuple{casttimes::kOwnSpell, "Fireball", 3000, ""}, {casttimes::kCreatureSpell, "Grey Wolf", 2500,
                                                                       "Frost Bolt"},
              {casttimes::kSwing, "Bare hands", 2400, ""}})
            casttimes::RecordTiming(what, name, ms, spell, kLearnedAt);
        for (int i = 0; i < 5; ++i) casttimes::RecordTiming(casttimes::kRecast, "Fireball", 12000, "", kLearnedAt);
        m_game.AddType(46, "wolf", ashen::game::kClassNpc);
        for (const auto& [id, x, name] : {std::tuple{kWolf, 105, "Grey Wolf"}, {kBat, 90, "Cave Bat"}})
            m_game.AddObject({.id = id, .type = 46, .x = x, .y = 100, .map = 1, .health = 50, .maxHealth = 50,
                              .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100,
                              .attackable = true, .name = name});
        m_game.SetView(3900, 2600, 21, 23);
        m_game.SetWorldWindow(0, 0, 803, 619);
        m_game.AddSprite(kWolf, 1, 380, 280, 420, 330);
        m_game.ReadyCasting();
        m_game.SetSpell(7, "Fireball");
        {
            const auto hold = internal::LockHost();
            ashen::sdk::Hold(*internal::ModuleNamed("Cast Overlay"), ashen::sdk::UserOwner());
        }
        Play(200);
        m_game.Receive({ashen::sim::SpellWentOffMessage(7, kPlayer), ashen::sim::SwingMessage(kPlayer),
                        ashen::sim::ChatMessage(0, "You can't drink that for another 1 minute and 5 seconds."),
                        ashen::sim::WindupMessage(kWolf, 3), ashen::sim::WindupMessage(kBat, 3)});
        Play(400);
        m_game.windupShown = true;
        m_game.SetCasting(7);
        Play(1400);
    }

    // The pictured monster three tiles away, the player fighting it with the
    // target frame on.
    void FightThePictured() {
        constexpr uint32_t kTarget = 3100;
        m_game.AddType(kPicturedType, "pictured", ashen::game::kClassNpc);
        m_game.AddObject({.id = kTarget, .type = kPicturedType, .x = 103, .y = 101, .map = 1, .health = 310,
                          .maxHealth = 420, .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile,
                          .standing = 100, .level = 90, .attackable = true, .name = Pictured().name});
        m_game.SetBars(61, 80, 35, 50);
        {
            const auto hold = internal::LockHost();
            ashen::sdk::Hold(*internal::ModuleNamed("Frames"), ashen::sdk::UserOwner());
        }
        ashen::game::Write<uint32_t>(m_game.GameState() + ashen::game::kGameFighting, 1);
        ashen::game::Write<uint32_t>(m_game.View() + ashen::game::kViewCombatTarget, kTarget);
        Play(600);
    }
    void StopFighting() {
        ashen::game::Write<uint32_t>(m_game.GameState() + ashen::game::kGameFighting, 0);
        ashen::game::Write<uint32_t>(m_game.View() + ashen::game::kViewCombatTarget, 0);
        {
            const auto hold = internal::LockHost();
            ashen::sdk::SwitchOff(*internal::ModuleNamed("Frames"), ashen::sdk::UserOwner());
        }
        m_game.SetBars(80, 80, 50, 50);
    }

    // Deaths of two characters over the last two weeks, three of them to the
    // pictured monster, and a note; the verdicts passed on them.
    void WriteDeaths() {
        const int64_t now = ashen::platform::UnixSeconds();
        const auto death = [now](const char* character, int64_t hoursAgo, const std::string& killer,
                                 int32_t killerLevel, int32_t x, int32_t y, int32_t level, const char* damage) {
            deathlog::Death d;
            d.when = now - hoursAgo * 3600;
            d.server = "Dawnmere";
            d.character = character;
            d.level = level;
            d.map = 1;
            d.x = x;
            d.y = y;
            d.place = "Underground";
            d.killer = killer;
            d.killer_level = killerLevel;
            d.damage = damage;
            d.enemies = 2;
            return d;
        };
        const std::string pictured = Pictured().name;
        const std::string second = m_monsters.m_bestiary[3].name;
        deathlog::g_store.m_rows = {
            death("Wren", 300, pictured, 98, 104, 97, 94, "Bite 212 (4 hits), Crushing Blow 90"),
            death("Moss", 200, second, 41, 40, 212, 38, "Arrow 60 (2 hits)"),
            death("Wren", 50, pictured, 98, 110, 101, 95, "Bite 180 (3 hits)"),
            death("Wren", 20, "", 0, 300, 40, 95, ""),
            death("Moss", 6, second, 41, 44, 208, 39, "Arrow 75 (3 hits), pain 12"),
            death("Wren", 2, pictured, 98, 102, 99, 96, "Bite 240 (5 hits), Crushing Blow 95"),
        };
        deathlog::g_store.m_rows[2].note = "went in without a potion";
        deathlog::g_store.m_rows.back().count = 9;
        deathlog::g_store.m_rows[3].map = -1;
        Play(31000, 250);
    }

    static constexpr int32_t kPicturedType = 45;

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

// The target frame over the game, the player fighting the pictured monster.
void ShowTheTargetFrame() { g_session->FightThePictured(); }

// The Deaths page over the deaths written down, scrolled down to the
// places and the deaths; the target frame goes.
void ShowTheDeaths() {
    g_session->StopFighting();
    g_session->WriteDeaths();
    ashen::overlay::OpenMenuScrolled("Death Log", 330);
}

// Both cast windows, and the marker over the wolf.
void WindUpAFight() { g_session->WindUpAFight(); }

const std::vector<ModulePicture> kPictures = {
    {"bestiary-details.png", "Bestiary", &PickAMonster},
    {"game-data-record.png", "Game Data", &PickTheWolf},
    {"game-data-recipes.png", "Game Data", &ShowTheRecipes},
    {"target-frame.png", nullptr, &ShowTheTargetFrame},
    {"death-log.png", "Death Log", &ShowTheDeaths},
    {"cast-windows.png", nullptr, &WindUpAFight},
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
