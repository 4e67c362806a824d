// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/game/objects.h"
#include "core/platform/platform.h"
#include "learned/guildlog.h"
#include "learned/players.h"
#include "learned/vaults.h"
#include "modules/guild_roster.h"
#include "modules/guild_vaults.h"
#include "sim/kit/fake_game.h"
#include "tests/pictures/picture_session.h"
#include "tests/support/headless_frame.h"

namespace {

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
        if (k.level > 0)
            players::g_store.m_rows.push_back(
                {.name = k.name, .level = k.level, .map = 1, .x = 100, .y = 100, .first = kNow - 20 * kDay,
                 .seen = kNow - (k.lastOnline ? k.lastOnline : 2 * 3600), .times = 3});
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
    roster->m_linesBuiltAt = 0;
    roster->m_selected = "Cinder";
    std::snprintf(roster->m_note, sizeof roster->m_note, "%s", "runs the Tuesday hunts");
}

void GuildActivity() {
    GuildWatchedForWeeks();
    ashen::test::SelectTab("Activity");
}

// Two guild vaults of the fake world lit up by the find key: one beside the
// player, one out of view to the east.
void LitVault() {
    const std::string server = ashen::game::ServerName();
    const auto vault = [&server](const char* key, int32_t x, int32_t y, const char* label) {
        vaults::Vault row;
        row.key = key;
        row.server = server;
        row.map = 1;
        row.x = x;
        row.y = y;
        row.type = guildvaults::kGuildVaultTypes[0];
        row.name = "Guild Vault";
        row.label = label;
        row.seen = kNow - 3600;
        row.seen_by = "Wren";
        vaults::Thing ore;
        ore.type = 7001;
        ore.name = "Iron Ore";
        ore.count = 40;
        row.items.push_back(ore);
        vaults::g_store.m_rows.push_back(row);
    };
    vault("lit-near", 97, 98, "");
    vault("lit-far", 140, 104, "Ore room");
    guildvaults::State* state = guildvaults::StateOf(ashen::internal::ModuleNamed("Guild Vaults"));
    if (state) state->LightUp({{"lit-near", "40 Iron Ore"}, {"lit-far", "40 Iron Ore"}}, ashen::sdk::MsSinceStart());
}

const std::vector<ModulePicture> kPictures = {
    {"guild-roster-members.png", "Guild Roster", &GuildWatchedForWeeks},
    {"guild-roster-activity.png", "Guild Roster", &GuildActivity},
    {"guild-vaults-lit.png", nullptr, &LitVault, 3000},
};

class ModulePictures : public ashen::test::PictureSession {
protected:
    // The fake world as the modules see it before the pictures.
    void PlayWorld() {
        m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
        Play(1000);
        m_game.HideConnectionMenu();
    }
};

TEST_F(ModulePictures, OnePicturePerLine) {
    Frames(2);
    PlayWorld();
    for (const ModulePicture& picture : kPictures)
        Take(picture.page, picture.file, picture.before,
             picture.covered ? picture.covered : picture.page ? 300000 : 30000);
}

}  // namespace
