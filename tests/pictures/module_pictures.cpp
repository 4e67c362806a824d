// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/data/tables.h"
#include "core/game/client_records.h"
#include "core/game/containers.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/game/projection.h"
#include "core/host/crash.h"
#include "core/host/creation.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/host/tick.h"
#include "core/overlay/menu.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "data/monster_tables.h"
#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/droprates.h"
#include "learned/effects.h"
#include "learned/guildlog.h"
#include "learned/holdings.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sessionhistory.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "learned/vaults.h"
#include "modules/items/accounts.h"
#include "modules/items/bank_search.h"
#include "modules/bestiary/knowledge.h"
#include "modules/session/notices.h"
#include "modules/map/players_recorder.h"
#include "modules/map/rare_watch.h"
#include "modules/session/session_stats_goals.h"
#include "modules/map/map.h"
#include "modules/combat/use_recorder.h"
#include "modules/guild/guild_hall.h"
#include "modules/guild/guild_roster.h"
#include "modules/guild/guild_vaults.h"
#include "modules/items/wealth.h"
#include "places/list_helpers.h"
#include "places/player_map.h"
#include "sim/kit/client_data.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_guild_site.h"
#include "sim/kit/server_messages.h"
#include "tests/pictures/picture_session.h"
#include "tests/support/headless_frame.h"
#include "tests/support/learned_stores.h"
#include "tests/support/list_lines.h"
#include "tests/support/monster_tables.h"
#include "tests/support/spawn_table.h"

namespace {

namespace internal = ashen::internal;
namespace platform = ashen::platform;

// ---- the buff bar: Wren in the world with her spell book, buffs and harm
// on her, a wanted list, the bar switched on.
void LayBuffs() {
    using ashen::sim::FakeGame;
    FakeGame& game = *FakeGame::Current();
    game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
    game.AddObject({.id = 3002, .type = 1, .x = 101, .y = 100, .map = 1, .health = 50, .maxHealth = 50,
                    .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .name = "Rook"});
    game.ReadyCasting();
    game.castableSpells = {1, 2, 4, 5};
    game.AddType(7001, "Ember Rune");
    game.AddType(7002, "Frost Rune");
    game.SetRune(1, 7001, 12);
    game.SetRune(2, 7002, 4);
    ashen::game::Write<int32_t>(game.SpellBook() + ashen::game::kRuneBarSlots, 4);
    game.SetSpell({1, "Bless", "Raises your strength by 5 for 30 minutes.", 2, 1, 0, 8, 0, false, 2, 0, 10});
    game.SetSpell({2, "Ward", "Guards you from harm for 2 minutes.", 1, 1, 0, 8, 0, false, 3, 0, 12});
    game.SetSpell({3, "Fire Bolt", "Deals 10-20 damage.", 0, 2, 0, 2, 0, true, 1, 0, 5});
    game.SetSpell({4, "Stone Skin", "Gives 4 extra armor.", 1, 1, 0, 8, 0, false, 4, 0, 20});
    game.SetSpell({5, "Haste", "Speeds your movement.", 3, 1, 0, 8, 0, false, 4, 0, 20});
    game.SetSpell({6, "Greater Might", "Raises your strength by 10 and your constitution by 5 for 1 hour.", 2, 1,
                   0, 8, 0, false, 6, 0, 40});
    game.SetSpell({7, "Mend", "Heals 30 health.", 1, 1, 0, 8, 0, false, 2, 0, 8});
    // Her arrival switches to her settings profile.
    for (int i = 0; i < 3; ++i) game.Update();

    const int64_t now = ashen::platform::UnixMs();
    effects::Length haste;
    haste.name = "Haste";
    haste.times = 4;
    haste.shortest = 150000;
    haste.longest = 210000;
    haste.average = 180000;
    effects::g_store.AddOrMerge(haste);
    const auto effect = [now](int32_t kind, const char* name, const char* by, const char* detail, int64_t since,
                              int64_t until) {
        effects::Active a;
        a.kind = kind;
        a.name = name;
        a.by = by;
        a.detail = detail;
        a.since = since > 0 ? now - since : 0;
        a.noticed = now - (since > 0 ? since : 90000);
        a.until = until > 0 ? now + until : 0;
        return a;
    };
    effects::TheBoard().active = {
        effect(effects::kSpell, "Bless", "Rook", "Strength +5", 360000, 1440000),
        effect(effects::kSpell, "Ward", "", "a ward against damage", 75000, 45000),
        effect(effects::kSpell, "Haste", "", "movement speed", 60000, 0),
        effect(effects::kFood, "Food", "", "strength", 0, 0),
        effect(effects::kPoison, "Poisoned", "Spider", "", 12000, 0),
        effect(effects::kSlow, "Slowed", "Spider", "", 8000, 0),
    };
    const auto hold = ashen::internal::LockHost();
    ashen::Module* bar = ashen::internal::ModuleNamed("Buff Bar");
    if (!bar) return;
    ashen::sdk::Hold(*bar, ashen::sdk::UserOwner());
    for (ashen::settings::Entry& setting : ashen::internal::EntryOf(bar)->schema.m_entries) {
        if (setting.m_key == "wanted") std::snprintf(setting.TextValue(), 256, "%s", "Bless, Greater Might, Ward");
        if (setting.m_key == "warn_chat") *setting.OnOffValue() = true;
    }
}

void OpenSpellChooser() {
    LayBuffs();
    ashen::test::OpenPagePopup({"Add a spell"}, "spell chooser");
}

struct ModulePicture {
    const char* file;
    // The module page shown; null: the menu closed, the modules' own windows.
    const char* page;
    // Puts the module in the state shown, once the menu stands; may be null.
    void (*before)();
    // Pixels that must differ from the game's colour; 0: the usual for a
    // page or for the windows.
    size_t covered = 0;
};

void SwitchSessionWindow(bool on) {
    const auto hold = internal::LockHost();
    if (ashen::Module* module = internal::ModuleNamed("Session")) internal::SwitchByUser(*module, on);
}

// The skill goals at the end of the page.
void SkillGoals() { ashen::overlay::OpenMenuScrolled("This session", 100000); }

// Three weeks of sessions of Wren and Moss, one or two a day; the Session
// window off again.
void PastSessions() {
    SwitchSessionWindow(false);
    const int64_t now = platform::UnixSeconds();
    for (int day = 20; day >= 1; --day) {
        for (int second = 0; second < 1 + day % 2; ++second) {
            sessionhistory::Session row;
            row.server = "Dawnmere";
            row.character = day % 5 == 0 ? "Moss" : "Wren";
            row.started = now - day * 86400 + second * 14400;
            row.seconds = 1800 + (day * 977) % 5400;
            row.ended = row.started + row.seconds;
            row.level_from = 10 + (20 - day) / 4;
            row.level_to = row.level_from + (day % 3 == 0 ? 1 : 0);
            row.experience = row.seconds * (2 + (day * 7) % 9);
            row.gold_from = 1000 + day * 50;
            row.gold_to = row.gold_from + row.seconds / 4;
            row.kills = static_cast<int32_t>(row.seconds / 90);
            row.deaths = day % 4 == 0 ? 1 : 0;
            row.killed = "Grey Wolf " + std::to_string(row.kills * 2 / 3) + ", Cave Bat " +
                         std::to_string(row.kills - row.kills * 2 / 3);
            row.skills = day % 3 == 0 ? "Mining 11>12" : "";
            row.maps = "Underground " + std::to_string(row.seconds * 3 / 4) + ", Dawnmere " +
                       std::to_string(row.seconds / 4);
            sessionhistory::g_store.AddOrMerge(row);
        }
    }
}

// A module ran into an error, and the last run crashed: a safe start.
void FaultAndSafeStart() {
    const auto hold = internal::LockHost();
    if (ashen::Module* module = internal::ModuleNamed("Session History"))
        internal::Guarded(*module, "OnTick", [] { throw std::runtime_error("broken"); });
    platform::WriteWhole("Tarnwick.crashed", "the game crashed (C0000005 at Game.exe+0x1234)\n", false);
    internal::detail::ForgetCrashState();
    internal::SafeStart();
}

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
        // The pointer rests below the menu, over the game, hovering nothing.
        POINT rest{400, 594};
        PostMessageA(game, WM_MOUSEMOVE, 0, MAKELPARAM(rest.x, rest.y));
        ClientToScreen(game, &rest);
        SetCursorPos(rest.x, rest.y);
        Frames(2);
    }

    // The client's data tables, and skill goals for Mining and Fishing.
    void BeforeStart() override {
        const std::string data = m_folder / "Data/";
        platform::MakeFolder(data);
        ashen::sim::WriteClientData(data);
        ashen::data::SetFolder(data);
        platform::WriteWhole("Tarnwick.ini",
                             "[Session]\r\ngoals.rows = 2\r\ngoals0 = 0|15|0|0|11500|Mining\r\n"
                             "goals1 = 1|5|0|0|2100|Fishing\r\n",
                             false);
    }

    // The fake world as the modules see it before the pictures: the prices a
    // smith paid, then each character in the world long enough to be written
    // down, Wren last and still in the world, with his own kills of the
    // pictured monster and a quarter of an hour of mining, an ore a minute.
    void PlayWorld() {
        for (const auto& [name, price] : {std::pair<const char*, int64_t>{"Iron Ore", 350}, {"Copper Ore", 220},
                                          {"Ash Logs", 120}, {"Forest Bow", 4200}, {"Ore Bag", 1500}})
            pricebook::NoteOffer(name, false, price, "Smithy", m_clock.unixSeconds);
        m_game.ShowConnectionMenu(ashen::sim::SampleSlots());
        Play(1000);
        m_game.HideConnectionMenu();
        std::vector<ashen::sim::FakeCharacter> characters = ashen::sim::SampleCharacters();
        std::swap(characters.front(), characters.back());
        std::vector<int32_t> table;
        for (int level = 0; level <= 103; ++level) table.push_back(level * 1000);
        for (const ashen::sim::FakeCharacter& character : characters) {
            m_game.PlayCharacter(character);
            // Wren's level and skills stand as she comes in, before this
            // session's first look at her.
            if (&character == &characters.back()) {
                m_game.SetLevel(12, 5000);
                m_game.SetSkillTable(table);
                m_game.SetSkill(0, "Mining", 12, 11500);
                m_game.SetSkill(1, "Fishing", 3, 2100);
            }
            Play(bank_search::kSettleMs + 2 * bank_search::kPassEveryMs);
        }
        m_game.SetDamageTypeNames({"Normal", "Blunt", "Pierce", "Cut", "Arrow", "Magic Missile", "Nature", "Soul",
                                   "Mind", "Body", "Poison", "Disease"});
        const std::span<const ashen::lore::DropRow> drops = ashen::lore::DropsOf(Pictured());
        droprates::Monster kills;
        kills.name = Pictured().name;
        kills.kills = 14;
        kills.corpses = 12;
        kills.drops = {{"Gold", 12, 900}, {drops[0].name, 2, 2}, {drops[2].name, 9, 11}};
        droprates::g_monsters.push_back(kills);
        Play(2000);
        const uint32_t ore = Carried("Iron Ore");
        const uint32_t gem = Carried("Gem");
        for (int minute = 1; minute <= 15; ++minute) {
            Play(60000, 250);
            m_game.SetStack(ore, 25 + minute);
            if (minute % 4 == 0) m_game.SetStack(gem, 3 + minute / 4);
            m_game.SetSkill(0, "Mining", 12, 11500 + minute * 40);
            m_game.SetLevel(12, 5000 + minute * 180);
        }
        Play(2000);
        const auto hold = internal::LockHost();
        internal::SaveSettings(false);
    }

    // Guild Hall speaking to the kit's guild site, which takes Wren as a
    // member of the rank "Keeper": she registers and shares in turn.
    void ConnectGuildHall() {
        static ashen::sim::FakeGuildSite site("https://guild.lanternwardens.example");
        guildhall::g_site = site.base;
        guildhall::g_send = [](const ashen::http::Request& request) { return site.Send(request); };
        m_game.SetGuild({.name = "Lantern Wardens",
                         .tag = "LW",
                         .ranks = {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}},
                         .members = {{1001, "Wren", 2, true}, {1002, "Moss", 3, false}},
                         .ownRank = 2});
        Play(3000);
    }

    void TearDown() override {
        guildhall::g_send = nullptr;
        guildhall::g_site = guildhall::settings::kGuildSite;
        PictureSession::TearDown();
        ashen::data::SetFolder("");
        ashen::test::Rebuild(droprates::g_store);
        ashen::test::Rebuild(deathlog::g_store);
        ashen::test::Rebuild(casttimes::g_store);
        ashen::test::Rebuild(stations::g_store);
        ashen::test::Rebuild(townsfolk::g_store);
        ashen::test::Rebuild(players::g_store);
        ashen::test::Rebuild(sightings::g_placeStore);
        ashen::test::Rebuild(sightings::g_checkStore);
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

    // The map window at a zoom step, on the small world's loaded chunks, with
    // a spot ringed by a map request; the menu closed.
    void ShowTheMap(int32_t zoom) {
        if (!m_mapsLaid) {
            m_game.LaySmallMaps();
            m_mapsLaid = true;
        }
        {
            const auto hold = internal::LockHost();
            ashen::Config("Map").SetInt("zoom", zoom);
            ashen::Config("Map").SetInt("window", 1);
            internal::LoadInto(*internal::EntryOf(internal::ModuleNamed("Map")));
        }
        ashen::places::g_mapRequest = {true, ashen::nav::PlayerMap(), 103, 98, "Old Mine Bank"};
        ashen::overlay::OpenMenuAt("");
        Play(500, 250);
        Frames(2);
        // The window as the picture's screen holds it, the pointer off the map.
        ImGui::SetWindowPos("Map##lite", ImVec2(20, 20));
        ImGui::SetWindowSize("Map##lite", ImVec2(760, 560));
        m_game.MoveMouse(6, 594);
        Play(500, 250);
    }
    // The Map page with two saved places, the map window off.
    void MapPageWithPlaces() {
        {
            const auto hold = internal::LockHost();
            ashen::Config map("Map");
            map.SetInt("window", 0);
            map.SetInt("places.rows", 2);
            map.SetText("places0", "Dry Well|1|96|104|");
            map.SetText("places1", "Camp by the lake|0|2210|1385|");
            internal::LoadInto(*internal::EntryOf(internal::ModuleNamed("Map")));
        }
    }
    // The map window with the creatures and those around hidden: the layers
    // panel greys them, and still counts what they hold.
    void HideCreaturesOnTheMap() {
        {
            const auto hold = internal::LockHost();
            ashen::Config map("Map");
            for (const char* key : {"show_enemies", "show_players", "show_seen", "show_rares", "show_spawns"}) {
                map.SetInt(key, 0);
            }
        }
        ShowTheMap(4);
        const auto hold = internal::LockHost();
        ashen::Config map("Map");
        for (const char* key : {"show_enemies", "show_players", "show_seen", "show_rares", "show_spawns"}) {
            map.SetInt(key, 1);
        }
    }
    // The same with a text in the find box: the nearest matches listed at the
    // side, ringed and named on the map, every other mark left out.
    void FindOnTheMap(const char* text) {
        ShowTheMap(6);
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (std::string(window->Name).rfind("Map##lite/side_", 0) != 0) continue;
            ImGui::ActivateItemByID(window->GetID("##find"));
        }
        Frames(1);
        ImGui::GetIO().AddInputCharactersUTF8(text);
        Frames(1);
        ImGui::ClearActiveID();
        Frames(2);
    }
    bool m_mapsLaid = false;

    // What the Knowledge tabs list: spawns and checked places, drops of three
    // monsters, stations, merchants and a banker, other players and prices,
    // around the player on map 1 and elsewhere, seen at times over a week.
    void LayKnowledge() {
        const int64_t now = ashen::platform::UnixSeconds();
        const std::string pictured = Pictured().name;
        const std::string second = m_monsters.m_bestiary[3].name;
        const std::string third = m_monsters.m_bestiary[12].name;
        const auto place = [now](int32_t id, const std::string& kind, int32_t map, int32_t x, int32_t y, int32_t count,
                                 int32_t most, int64_t ago, std::vector<int32_t> refills) {
            sightings::Place row;
            row.id = id;
            row.kind = kind;
            row.kindKey = ashen::text::Lower(kind);
            row.map = map;
            row.x = x;
            row.y = y;
            row.count = count;
            row.most = most;
            row.seen = now - ago;
            row.refills = std::move(refills);
            return row;
        };
        sightings::g_placeRows = {place(1, pictured, 1, 104, 98, 23, 3, 300, {240, 260, 250}),
                                  place(2, pictured, 1, 131, 121, 8, 2, 7200, {600}),
                                  place(3, second, 1, 88, 110, 15, 4, 90000, {95, 80, 120, 5}),
                                  place(4, third, 0, 2150, 1380, 4, 1, 400000, {}),
                                  place(5, second, 0, 1730, 980, 11, 3, 250000, {7300})};
        const auto check = [now](const std::string& kind, int32_t map, int32_t x, int32_t y, int32_t visits,
                                 int32_t shown, int64_t ago) {
            sightings::Check row;
            row.kind = kind;
            row.kindKey = ashen::text::Lower(kind);
            row.map = map;
            row.x = x;
            row.y = y;
            row.visits = visits;
            row.shown = shown;
            row.at = now - ago;
            return row;
        };
        sightings::g_checkRows = {check(pictured, 1, 104, 97, 5, 4, 600), check(third, 0, 2200, 1400, 3, 0, 86400),
                                  check(second, 1, 90, 112, 2, 1, 20000)};
        droprates::Monster wolf;
        wolf.name = second;
        wolf.kills = 31;
        wolf.corpses = 27;
        wolf.seen = now - 4000;
        wolf.drops = {{"Gold", 25, 410}, {"Wolf Pelt", 18, 22}, {"Fang", 4, 4}};
        droprates::Monster bat;
        bat.name = third;
        bat.kills = 6;
        bat.corpses = 2;
        bat.seen = now - 200000;
        bat.drops = {{"Iron Ore", 1, 3}};
        droprates::g_monsters.push_back(wolf);
        droprates::g_monsters.push_back(bat);
        Knowledge::g_selectedMonster = second;
        const auto station = [now](int32_t number, const char* kind, const char* name, int32_t map, int32_t x,
                                   int32_t y, int64_t ago, int32_t missed) {
            stations::Station row;
            row.number = number;
            row.kind = kind;
            row.name = name;
            row.map = map;
            row.x = x;
            row.y = y;
            row.seen = now - ago;
            row.missed = missed;
            return row;
        };
        stations::g_rows = {station(1, "forge", "Forge", 1, 103, 96, 120, 0),
                            station(2, "anvil", "Anvil", 1, 104, 96, 120, 0),
                            station(3, "well", "Well", 1, 95, 108, 3600, 0),
                            station(4, "spinning wheel", "Spinning Wheel", 0, 1210, 870, 172800, 1),
                            station(5, "tanning vat", "Tanning Vat", 0, 1222, 880, 172800, 0)};
        const auto person = [now](int32_t serial, const char* name, const char* shop, int32_t x, int32_t y) {
            townsfolk::Person row;
            row.serial = serial;
            row.name = name;
            row.shop = shop;
            row.map = 1;
            row.x = x;
            row.y = y;
            row.seen = now - 900;
            return row;
        };
        townsfolk::Person smith = person(1, "Tamsin", "Smithy", 106, 99);
        smith.isMerchant = true;
        smith.shopOpened = 4;
        smith.waresAt = now - 1800;
        smith.wares = {{"Short Sword", 4250}, {"Iron Helm", 3100}, {"Ore Bag", 1500}};
        smith.takes = {{"Iron Ore", 350}, {"Copper Ore", 220}, {"Wolf Pelt", 0}};
        townsfolk::Person banker = person(2, "Hild", "", 98, 102);
        banker.isBanker = true;
        banker.bankOpened = 12;
        townsfolk::Person trader = person(3, "Odo", "Odd Wares", 115, 90);
        trader.isMerchant = true;
        trader.forGold = false;
        trader.refused = 2;
        townsfolk::g_people = {smith, banker, trader};
        townsfolk::g_store.Changed(nullptr, true);
        Knowledge::g_selectedPerson = 1;
        const auto player = [now](const char* name, int32_t level, int32_t label, bool tell, const char* note,
                                  int32_t x, int64_t ago, int32_t times) {
            players::Player row;
            row.name = name;
            row.level = level;
            row.label = label;
            row.tell = tell;
            row.note = note;
            row.map = 1;
            row.x = x;
            row.y = 100;
            row.seen = now - ago;
            row.times = times;
            return row;
        };
        players::g_players = {player("Rook", 34, 1, true, "guild mate", 102, 30, 41),
                              player("Mira", 51, 3, false, "sells ore cheap", 140, 5400, 6),
                              player("Fen", 0, 0, false, "", 70, 250000, 1),
                              player("Kestrel", 22, 2, false, "", 300, 90000, 3)};
        players::g_editedName = "rook";
        for (const auto& [map, name] : {std::pair<int32_t, const char*>{0, "Overworld"}, {1, "Silverthorn Mines"},
                                        {4, "Hollow Barrows"}, {7, "Saltmarsh Caves"}})
            ashen::uses::LearnMapName(map, name);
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

    // The carried thing of that name, bags' contents included.
    static uint32_t Carried(const std::string& name) {
        for (const ashen::game::Item& item : ashen::game::ContainerContents(ashen::game::PlayerObjectId(), 3))
            if (item.name == name) return item.objectId;
        return 0;
    }
};

// The session the pictures are taken in, for the pictures' `before`.
ModulePictures* g_session = nullptr;

// The hosted module's search, with the query.
bank_search::Search& ItemSearchWith(const char* query) {
    bank_search::Search* search = bank_search::SearchOf(internal::ModuleNamed("Bank Search"));
    static bank_search::Search none;
    if (!search) return none;
    std::snprintf(search->query, sizeof search->query, "%s", query);
    return *search;
}

// The Knowledge page on one tab, over the rows LayKnowledge put in.
void KnowledgeTab(int32_t tab) {
    static bool laid = false;
    if (!laid) g_session->LayKnowledge();
    laid = true;
    const auto hold = internal::LockHost();
    ashen::Config("Knowledge").SetInt("tab", tab);
    internal::LoadInto(*internal::EntryOf(internal::ModuleNamed("Knowledge")));
}

// The rows the Knowledge pictures put in go again, so that the map shows
// none of them; then the map window.
void MapAfterKnowledge() {
    stations::g_rows.clear();
    sightings::g_placeRows.clear();
    sightings::g_checkRows.clear();
    townsfolk::g_people.clear();
    townsfolk::g_store.Changed(nullptr, true);
    players::g_players.clear();
    g_session->ShowTheMap(6);
}

// The map window switched off again.
void MapWindowOff() {
    const auto hold = internal::LockHost();
    ashen::Config("Map").SetInt("window", 0);
    internal::LoadInto(*internal::EntryOf(internal::ModuleNamed("Map")));
}

// The map window switched off, the item search's window switched on,
// browsing the bank of the character in play by value.
void ItemSearchWindow() {
    MapWindowOff();
    ItemSearchWith("").pickPlace = holdings::kBank;
    ashen::Module* module = internal::ModuleNamed("Bank Search");
    ASSERT_NE(module, nullptr);
    ashen::sdk::Hold(*module, ashen::sdk::UserOwner());
    for (ashen::settings::Entry& setting : internal::EntryOf(module)->schema.m_entries)
        if (setting.m_key == "sort") *setting.IntValue() = 1;
}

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

// The user lets go of the modules that show a window of their own.
void LetGoOf(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (ashen::Module* module = internal::ModuleNamed(name)) ashen::sdk::LetGo(*module, ashen::sdk::UserOwner());
}

guildvaults::State* VaultsState() { return guildvaults::StateOf(internal::ModuleNamed("Guild Vaults")); }

// The item search's window and the buff bar switched off again, the lit
// vaults put out, then a safe start.
void SdkStatus() {
    LetGoOf({"Bank Search", "Buff Bar"});
    if (guildvaults::State* vaults = VaultsState()) vaults->StopLight();
    FaultAndSafeStart();
}

// The item search's window switched off again, then the buff bar laid out.
void BuffBar() {
    LetGoOf({"Bank Search"});
    LayBuffs();
}

// Both cast windows, and the marker over the wolf.
void WindUpAFight() { g_session->WindUpAFight(); }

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

// The buff bar switched off again, then a peek into a vault.
void PeekAfterTheBuffBar() {
    LetGoOf({"Buff Bar"});
    PeekIntoAVault();
}

// The find key on Iron Ore after the peek: the Smithing vault beside Wren
// lit up on its chest, and a pointer at the edge of the view towards the
// ore room 40 tiles east; the mouse moved off the chest, which ends the peek.
void LightTheVaults() {
    ModulePictures& session = *g_session;
    int32_t tile[2] = {0, 0};
    ashen::nav::PlayerTile(tile);
    vaults::Vault room;
    room.server = "Dawnmere";
    room.map = ashen::nav::PlayerMap();
    room.x = tile[0] + 40;
    room.y = tile[1] + 4;
    room.key = vaults::KeyOf(room.server, room.map, room.x, room.y);
    room.type = guildvaults::kGuildVaultTypes[1];
    room.name = "Guild Vault";
    room.label = "Ore room";
    room.seen = ashen::platform::UnixSeconds() - 26 * 3600;
    room.seen_by = "Cinder";
    vaults::Thing ore;
    ore.type = 31;
    ore.name = "Iron Ore";
    ore.count = 300;
    room.items.push_back(ore);
    vaults::g_store.AddOrMerge(room);
    session.Game().MoveMouse(700, 560);
    guildvaults::State* state = VaultsState();
    if (!state) return;
    state->LightUp({{room.key, "300 Iron Ore"}, {vaults::KeyOf("Dawnmere", 1, 120, 80), "120 Iron Ore"}},
                   ashen::sdk::MsSinceStart());
    // On to a bright beat of the pulse.
    for (int i = 0; i < 80 && guildvaults::Pulse(ashen::sdk::MsSinceStart() + 48) < 0.95f; ++i) session.PlayMs(16);
}

// Enemy markers over the game: a wolf and a bat, the pictured monster far
// above the player's level that she fights (framed, its label orange), and a
// deer that leaves her alone, unmarked. The peek's tooltip goes with the
// mouse.
void ShowTheMarkers() {
    ModulePictures& session = *g_session;
    ashen::sim::FakeGame& game = session.Game();
    game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
    game.SetLevel(12, 74000);
    game.SetView(3900, 2600, 21, 23);
    game.SetWorldWindow(0, 0, 803, 619);
    const struct {
        uint32_t id;
        const char* name;
        int32_t level, health, standing;
        int32_t left, top, right, bottom;
    } creatures[] = {{3201, "Grey Wolf", 11, 30, 100, 360, 300, 400, 340},
                     {3202, "Cave Bat", 9, 12, 100, 200, 180, 230, 210},
                     {3203, session.Pictured().name, 30, 160, 100, 520, 200, 590, 290},
                     {3204, "Red Deer", 4, 25, 5, 620, 420, 660, 460}};
    game.AddType(3200, "beast", ashen::game::kClassNpc);
    for (const auto& c : creatures) {
        game.AddObject({.id = c.id, .type = 3200, .x = 100 + int32_t(c.id % 10), .y = 99, .map = 1,
                        .health = c.health, .maxHealth = c.level * 10, .flags = ashen::game::kFlagListed |
                        ashen::game::kFlagMobile, .standing = c.standing, .level = c.level, .attackable = true,
                        .name = c.name});
        game.AddSprite(c.id, 1, c.left, c.top, c.right, c.bottom);
    }
    ashen::game::Write<uint32_t>(game.GameState() + ashen::game::kGameFighting, 1);
    ashen::game::Write<uint32_t>(game.View() + ashen::game::kViewCombatTarget, 3203);
    game.MoveMouse(790, 600);
    {
        const auto hold = internal::LockHost();
        ashen::sdk::Hold(*internal::ModuleNamed("Markers"), ashen::sdk::UserOwner());
    }
    session.PlayMs(400);
}

// ---- the recorders' pages, the peek's page, the markers' page and the
// notices, on and off screen

// The Shops and Banks page over the people the Knowledge pictures lay,
// nobody picked: the list, then the kinds that make bankers and merchants.
void ShopsAndBanksPage() {
    KnowledgeTab(Knowledge::kShopsAndBanks);
    Knowledge::g_selectedPerson = 0;
}

// The Players page over the players the Knowledge pictures lay, Rook picked
// there and first met three weeks ago: scrolled down to his label, tell wish
// and note.
void PlayersPageScrolled() {
    KnowledgeTab(Knowledge::kPlayers);
    if (players::Player* rook = players::Find("rook")) rook->first = platform::UnixSeconds() - 21 * 86400;
    ashen::overlay::OpenMenuScrolled("Players", 137);
}

// Four notices over the game as the modules word them, a moment apart: a
// rare due back, a friend come into view, a skill goal reached and the
// guild's new message of the day.
void ShowNotices() {
    const int64_t now = platform::UnixSeconds();
    sightings::Rare lord;
    lord.kind = "Bone Lord";
    lord.homeX = 140;
    lord.homeY = 60;
    lord.gone = true;
    lord.died = now - 3720;
    lord.watched = {3600, 3500, 3700};
    players::Player rook;
    rook.name = "Rook";
    rook.label = 1;
    rook.note = "guild mate";
    for (const std::string& text :
         {"Rare Watch: " + ashen::rare_watch::DueAnnouncement(lord, 12, now), ashen::players_recorder::ArrivalText(rook),
          skillgoals::ReachedText("Mining", 15, 15),
          std::string("Guild: the message of the day is now: Meet at the well on Tuesday evenings")}) {
        ashen::notices::Post(text);
        g_session->PlayMs(600);
    }
}

// The Notices page once the notices on screen are gone: the last ones,
// newest first.
void NoticesGone() { g_session->PlayMs(9000); }

// The rare watch's page: a boar in view, a dead boss due in a few minutes,
// one overdue, one dead with no time to come back learned and one alive.
void RareWatchRows() {
    LetGoOf({"Markers"});
    ashen::game::Write<uint32_t>(g_session->Game().GameState() + ashen::game::kGameFighting, 0);
    const int64_t now = ashen::platform::UnixSeconds();
    const auto rare = [now](const char* kind, int32_t x, int32_t y, int32_t count, int32_t deaths, int64_t seenAgo) {
        sightings::Rare r;
        r.id = sightings::g_nextId++;
        r.kind = kind;
        r.kindKey = ashen::text::Lower(kind);
        r.map = 1;
        r.x = r.homeX = x;
        r.y = r.homeY = y;
        r.count = count;
        r.deaths = deaths;
        r.seen = now - seenAgo;
        return r;
    };
    sightings::Rare boar = rare("Old Tusker", 106, 104, 3, 1, 0);
    boar.inView = true;
    boar.watched = {1500, 1800};
    sightings::Rare lord = rare("Bone Lord", 140, 60, 5, 4, 3600);
    lord.gone = true;
    lord.died = now - 3300;
    lord.watched = {3600, 3500, 3700};
    sightings::Rare queen = rare("Spider Queen", 60, 130, 2, 2, 9000);
    queen.gone = true;
    queen.died = now - 8000;
    queen.later = {5400};
    sightings::Rare shade = rare("Pale Shade", 90, 160, 1, 1, 600);
    shade.gone = true;
    shade.died = now - 500;
    const sightings::Rare golem = rare("Moss Golem", 180, 120, 7, 0, 86400 * 2);
    for (const sightings::Rare& r : {boar, lord, queen, shade, golem}) sightings::g_rareStore.AddOrMerge(r);
    ashen::Config section("Rare Watch");
    section.SetText("names", "Old Tusker, Spider Queen, Moss Golem");
    const auto hold = internal::LockHost();
    internal::ModuleNamed("Rare Watch")->OnLoad(section);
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

// ---- pictures of the pages and windows not pictured before: the map's key
// and right-click menu, the Guild Vaults page and window, the target frame's
// and the cast bars' pages, the guild roster's Gone quiet tab.

// The pointer moved to a point of the game's window as the user moves it,
// with a frame drawn; moved again by what Dear ImGui saw it miss by.
void PointerAt(ImVec2 point) {
    HWND game = static_cast<HWND>(ImGui::GetMainViewport()->PlatformHandleRaw);
    ImVec2 aim = point;
    for (int i = 0; i < 3; ++i) {
        POINT at{static_cast<LONG>(aim.x), static_cast<LONG>(aim.y)};
        const LPARAM where = MAKELPARAM(at.x, at.y);
        ClientToScreen(game, &at);
        SetCursorPos(at.x, at.y);
        PostMessageA(game, WM_MOUSEMOVE, 0, where);
        g_session->Draw(1);
        const ImVec2 seen = ImGui::GetIO().MousePos;
        if (std::fabs(seen.x - point.x) < 1 && std::fabs(seen.y - point.y) < 1) return;
        aim = ImVec2(aim.x + point.x - seen.x, aim.y + point.y - seen.y);
    }
}

// A right click at the point, frames drawn before and in between.
void RightClickAt(ImVec2 point) {
    PointerAt(point);
    g_session->Draw(1);
    HWND game = static_cast<HWND>(ImGui::GetMainViewport()->PlatformHandleRaw);
    const LPARAM where = MAKELPARAM(static_cast<LONG>(point.x), static_cast<LONG>(point.y));
    PostMessageA(game, WM_RBUTTONDOWN, MK_RBUTTON, where);
    g_session->Draw(2);
    PostMessageA(game, WM_RBUTTONUP, 0, where);
    g_session->Draw(2);
}

ImGuiWindow* WindowNamed(const std::string& start) {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->Active && std::string(window->Name).rfind(start, 0) == 0) return window;
    return nullptr;
}

// The map window at zoom 6 with every layer shown and its key at the side;
// the pointer resting on the key's Banks row, whose tooltip says what the
// layer holds and what a click does.
void MapKey() {
    {
        const auto hold = internal::LockHost();
        ashen::Config map("Map");
        map.SetInt("layers_panel", 1);
        for (const ashen::map::Layer& layer : ashen::map::kLayers)
            map.SetInt((std::string("show_") + layer.key).c_str(), 1);
    }
    g_session->ShowTheMap(6);
    g_session->Draw(2);
    ImGuiWindow* side = WindowNamed("Map##lite/side_");
    ASSERT_NE(side, nullptr);
    // Down the key until the pointer is on the row.
    const ImGuiID banks = ashen::test::ItemId(side->ID, {"Places and services", 4, "##layer"});
    const float x = side->Pos.x + side->Size.x / 2;
    for (float y = side->Pos.y + 4; y < side->Pos.y + side->Size.y; y += 6) {
        PointerAt(ImVec2(x, y));
        if (ImGui::GetCurrentContext()->HoveredId == banks) break;
    }
    EXPECT_EQ(ImGui::GetCurrentContext()->HoveredId, banks) << "the key's Banks row";
    g_session->Draw(30);
}

// The map's right-click menu opened on a saved place, the ore seam five
// tiles north-west of the character.
void MapMenu() {
    g_session->MapPageWithPlaces();
    {
        const auto hold = internal::LockHost();
        ashen::Config map("Map");
        map.SetInt("places.rows", 3);
        map.SetText("places2", "Ore seam|1|95|95|");
        internal::LoadInto(*internal::EntryOf(internal::ModuleNamed("Map")));
    }
    g_session->ShowTheMap(6);
    // The window's place and size taken.
    g_session->Draw(2);
    ImGuiWindow* view = WindowNamed("Map##lite/view_");
    ASSERT_NE(view, nullptr);
    constexpr float kPixels = 6;
    const auto cells = [](float extent) { return std::clamp(static_cast<int32_t>(extent / kPixels), 32, 1024); };
    // The view follows the character, at 100, 100.
    const int32_t left = 100 - cells(view->Size.x) / 2, top = 100 - cells(view->Size.y) / 2;
    RightClickAt(ImVec2(view->Pos.x + (static_cast<float>(95 - left) + 0.5f) * kPixels,
                        view->Pos.y + (static_cast<float>(95 - top) + 0.5f) * kPixels));
}

// A third vault, of potions and ore, seen by Ash three days ago on the
// overworld.
void AddThePotionVault() {
    vaults::Vault row;
    row.server = "Dawnmere";
    row.map = 0;
    row.x = 1212;
    row.y = 877;
    row.key = vaults::KeyOf(row.server, row.map, row.x, row.y);
    row.type = guildvaults::kGuildVaultTypes[0];
    row.name = "Guild Vault";
    row.label = "Potions";
    row.cells = 40;
    row.seen = ashen::platform::UnixSeconds() - 3 * 86400;
    row.seen_by = "Ash";
    int32_t slot = 0;
    for (const auto& [type, name, count, value] :
         {std::tuple{36, "Healing Potion", 48, 8}, {38, "Mana Potion", 30, 12}, {39, "Bandage", 75, 2},
          {37, "Copper Ore", 40, 6}, {31, "Iron Ore", 60, 12}}) {
        vaults::Thing thing;
        thing.type = type;
        thing.name = name;
        thing.count = count;
        thing.slot = slot++;
        thing.value = value;
        row.items.push_back(thing);
    }
    vaults::g_store.AddOrMerge(row);
}

// The map window off and its menu closed; the Guild Vaults page over the
// three vaults known, the lit ones still lit.
void GuildVaultsPage() {
    if (!ImGui::GetCurrentContext()->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, false);
    MapWindowOff();
    AddThePotionVault();
}

// The Guild Vaults window over the game, searching "ore".
void GuildVaultsWindow() {
    AddThePotionVault();
    guildvaults::State* vaults = VaultsState();
    ASSERT_NE(vaults, nullptr);
    std::snprintf(vaults->m_query, sizeof vaults->m_query, "%s", "ore");
    {
        const auto hold = internal::LockHost();
        ashen::sdk::Hold(*internal::ModuleNamed("Guild Vaults"), ashen::sdk::UserOwner());
    }
    g_session->Draw(2);
    ImGui::SetWindowPos("Guild Vaults##lite", ImVec2(80, 50));
    ImGui::SetWindowSize("Guild Vaults##lite", ImVec2(640, 420));
}

// The Guild Vaults window closed and its search emptied again.
void GuildVaultsClosed() {
    LetGoOf({"Guild Vaults"});
    if (guildvaults::State* vaults = VaultsState()) vaults->m_query[0] = '\0';
}

// The guild of GuildWatchedForWeeks on its Gone quiet tab, Ember picked.
void GuildGoneQuiet() {
    GuildWatchedForWeeks();
    if (guildlog::Roster* roster = guildlog::RosterOf(internal::ModuleNamed("Guild Roster"))) {
        roster->m_selected = "Ember";
        std::snprintf(roster->m_note, sizeof roster->m_note, "%s", "on a long trip, back in spring");
    }
    ashen::test::SelectTab("Gone quiet");
    // Down to the list and the picked member.
    ashen::overlay::OpenMenuScrolled("Guild Roster", 176);
}

// A window the menu leaves open stays over what follows: the target frame is
// switched off again by ShowTheDeaths, the cast windows before the Settings
// page, the Session window by PastSessions, the map's by ItemSearchWindow, the
// item search's by BuffBar, the buff bar by PeekAfterTheBuffBar, the peek by
// LightTheVaults, the lit vaults by SdkStatus; the safe start comes last.
const std::vector<ModulePicture> kPictures = {
    {"item-search-page.png", "Bank Search", [] { ItemSearchWith("ore"); }},
    {"wealth.png", "Wealth", &WealthWithAChart},
    {"bestiary-details.png", "Bestiary", &PickAMonster},
    {"game-data-record.png", "Game Data", &PickTheWolf},
    {"game-data-recipes.png", "Game Data", &ShowTheRecipes},
    {"guild-roster-members.png", "Guild Roster", &GuildWatchedForWeeks},
    {"guild-roster-activity.png", "Guild Roster", &GuildActivity},
    {"guild-hall.png", "Guild Hall", [] { g_session->ConnectGuildHall(); }},
    {"target-frame.png", nullptr, &ShowTheTargetFrame},
    {"death-log.png", "Death Log", &ShowTheDeaths},
    {"cast-windows.png", nullptr, &WindUpAFight},
    {"settings.png", "Settings", [] { LetGoOf({"Cast Overlay"}); }},
    {"this-session.png", "This session", nullptr},
    {"skill-goals.png", "This session", &SkillGoals},
    {"session-window.png", nullptr, [] { SwitchSessionWindow(true); }},
    {"past-sessions.png", "Past sessions", &PastSessions},
    {"knowledge-spawns.png", "Knowledge", [] { KnowledgeTab(Knowledge::kSpawns); }},
    {"knowledge-drops.png", "Knowledge", [] { KnowledgeTab(Knowledge::kDrops); }},
    {"knowledge-stations.png", "Knowledge", [] { KnowledgeTab(Knowledge::kStations); }},
    {"knowledge-shops-and-banks.png", "Knowledge", [] { KnowledgeTab(Knowledge::kShopsAndBanks); }},
    {"knowledge-prices.png", "Knowledge", [] { KnowledgeTab(Knowledge::kPrices); }},
    {"knowledge-players.png", "Knowledge", [] { KnowledgeTab(Knowledge::kPlayers); }},
    {"knowledge-map-names.png", "Knowledge", [] { KnowledgeTab(Knowledge::kMapNames); }},
    {"players-page.png", "Players", &PlayersPageScrolled},
    {"shops-and-banks-page.png", "Shops and Banks", &ShopsAndBanksPage},
    {"peek-inside-page.png", "Container Peek", nullptr},
    {"markers-page.png", "Markers", nullptr},
    {"notices.png", nullptr, &ShowNotices},
    {"notices-page.png", "Notices", &NoticesGone},
    {"map-window.png", nullptr, &MapAfterKnowledge},
    {"map-window-far.png", nullptr, [] { g_session->ShowTheMap(1); }},
    {"map-layers.png", nullptr, [] { g_session->HideCreaturesOnTheMap(); }},
    {"map-find.png", nullptr, [] { g_session->FindOnTheMap("beast"); }},
    {"map-page.png", "Map", [] { g_session->MapPageWithPlaces(); }},
    {"item-search-window.png", nullptr, &ItemSearchWindow},
    {"buff-bar.png", nullptr, &BuffBar},
    {"buff-bar-page.png", "Buff Bar", &LayBuffs},
    {"buff-bar-spell-book.png", "Buff Bar", &OpenSpellChooser},
    {"container-peek.png", nullptr, &PeekAfterTheBuffBar},
    {"markers.png", nullptr, &ShowTheMarkers, 2000},
    {"rare-watch.png", "Rare Watch", &RareWatchRows},
    {"guild-vaults-lit.png", nullptr, &LightTheVaults, 3000},
    // The pages and windows pictured last, before the safe start.
    {"map-key.png", nullptr, &MapKey},
    {"map-menu.png", nullptr, &MapMenu},
    {"guild-vaults-page.png", "Guild Vaults", &GuildVaultsPage},
    {"guild-vaults-window.png", nullptr, &GuildVaultsWindow},
    {"target-frame-page.png", "Frames", &GuildVaultsClosed},
    {"cast-bars-page.png", "Cast Overlay", nullptr},
    {"guild-roster-gone-quiet.png", "Guild Roster", &GuildGoneQuiet},
    {"sdk-status-safe-start.png", "SDK Status", &SdkStatus},
};

TEST_F(ModulePictures, OnePicturePerLine) {
    g_session = this;
    Frames(2);
    PlayWorld();
    // TARNWICK_PICTURES_ONLY: take only the pictures whose file names hold it.
    const char* only = std::getenv("TARNWICK_PICTURES_ONLY");
    for (const ModulePicture& picture : kPictures) {
        if (only && *only && std::string(picture.file).find(only) == std::string::npos) continue;
        Take(picture.page, picture.file, picture.before,
             picture.covered ? picture.covered : picture.page ? 300000 : 30000);
    }
    g_session = nullptr;
}

}  // namespace
