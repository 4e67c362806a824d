// The simulated game session: plays the game's side on the host so that the
// main library runs as it would inside the client. It starts the system with
// a loader block, runs the client's frames on a simulated clock (each one a
// call of the client's update through the call site the system hooked),
// receives packets of server messages into the client's buffer (the system's
// taps split them into messages and hand them to the modules) and flushes
// data to the server, sits in a modal loop once, presses a key, and stops the
// system again. The client is the fake game memory kit of sim/kit.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/files/writer.h"
#include "core/game/containers.h"
#include "core/game/guild.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/game/projection.h"
#include "core/game/shop.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/overlay/menu.h"
#include "core/platform/platform.h"
#include "loader/loader_block.h"
#include "places/place_list.h"
#include "places/player_map.h"
#include "sim/kit/client_data.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/guild_messages.h"
#include "sim/reports.h"
#include "tests/support/headless_frame.h"
#include "tests/support/monster_tables.h"

namespace {

namespace platform = ashen::platform;
using ashen::sim::FakeGame;

constexpr uint64_t kFrameMs = 16;
// A little over ten minutes: long enough for the host's cost summary.
constexpr int kFrames = 38000;
constexpr int kKeyF5 = 0x74;
constexpr uintptr_t kGameWindow = 0x1000;

// A game folder of its own under the temporary folder, with the client's
// "Data" folder in it.
std::string MakeGameFolder() {
    for (unsigned n = 0;; ++n) {
        const std::string folder =
            platform::TempFolder() + "tarnwick-game-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(n);
        if (platform::MakeFolder(folder) != platform::kOk) continue;
        platform::MakeFolder(folder + "/Data");
        return folder + "/";
    }
}

// ---- the loader's side: named values kept across builds -------------------
std::map<std::string, int64_t> g_values;

int64_t GetValue(const char* name, uint32_t low, uint32_t high) {
    const int64_t fallback = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    if (!name) return fallback;
    const auto it = g_values.find(name);
    return it == g_values.end() ? fallback : it->second;
}

void SetValue(const char* name, uint32_t low, uint32_t high) {
    if (name) g_values[name] = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

const char* ReloadStatus() { return ""; }

// ---- the client's side -----------------------------------------------------
// The client receives one packet from the server and handles its messages
// through the packet-handling call that the system tapped.
void ReceivePacket(FakeGame& game, const std::vector<ashen::sim::ServerMessage>& messages, bool tryStop) {
    std::printf("sim: the server sends a packet of %zu message%s\n", messages.size(), messages.size() == 1 ? "" : "s");
    game.Receive(messages, [tryStop] {
        if (tryStop)
            std::printf("sim: AshenStop while the client handles a server message answers %d\n", AshenStop());
    });
}

// Prints what the log gained since the last call.
void PrintNewLogLines() {
    static size_t printed = 0;
    std::string text;
    if (platform::ReadWhole("Tarnwick.log", text) != platform::kOk || text.size() <= printed) return;
    std::fwrite(text.data() + printed, 1, text.size() - printed, stdout);
    printed = text.size();
}

void PrintFile(const std::string& path) {
    std::string text;
    if (platform::ReadWhole(path, text) != platform::kOk) {
        std::printf("sim: %s cannot be read\n", path.c_str());
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The record tables as the modules find them on the game's thread.
void PrintDataTables() {
    std::printf("sim: the data tables hold");
    for (int32_t index = 0; index < ashen::data::kRecordTableCount; ++index)
        std::printf("%s %s %zu", index ? "," : ":", ashen::data::RecordTableTitle(index).c_str(),
                    ashen::data::RecordTable(index).RecordCount());
    std::printf(" records\n");
}

// What the game's readers find in the fake client's world.
void PrintWorld() {
    namespace game = ashen::game;
    std::printf("sim: %s carries", game::CharacterName().c_str());
    for (const game::Item& item : game::ContainerContents(game::PlayerObjectId(), 8))
        std::printf(" [%s x%d]", item.name.c_str(), item.count);
    std::printf(", wears [%s] in \"%s\", %d gold in all, %d free slots in the backpack\n",
                game::ObjectName(game::ObjectById(game::EquippedItemId(6))).c_str(), game::EquipSlotName(6),
                game::CountItemsOfType(119), game::FreeSlots(game::PlayerObjectId()));
    std::printf("sim: the bank window lists %zu item(s); around the player:", game::BankItems().size());
    const game::Object player = game::PlayerObject();
    for (const game::Object& object : game::AllObjects()) {
        if (game::ObjectMap(object) != game::ObjectMap(player) || object.record == player.record) continue;
        std::printf(" [%s, %d tiles, %s]", game::ObjectName(object).c_str(), game::TileDistance(player, object),
                    game::IsAttackable(object) ? "attackable" : game::IsFriendly(object) ? "friendly" : "neutral");
    }
    float x = 0, y = 0, width = 0, height = 0;
    if (game::ObjectOnScreen(3001, x, y, width, height))
        std::printf("; the creature is drawn at (%.0f, %.0f), %.0f x %.0f pixels", x, y, width, height);
    std::printf("\n");

    game::Bars bars;
    game::PlayerBars(bars);
    std::printf("sim: level %d, %lld experience to the next level; health %d / %d, stamina %d / %d\n",
                game::PlayerLevel(), static_cast<long long>(game::ExperienceToNextLevel()), bars.health,
                bars.maxHealth, bars.stamina, bars.maxStamina);
    std::printf("sim: guild (%s) %s, level %d, %.1f%% through it, your rank: %s; members:", game::GuildTag().c_str(),
                game::GuildName().c_str(), game::GuildLevel(), 100.0 * game::GuildLevelProgress(),
                game::GuildRankName(game::GuildRankNumber()).c_str());
    for (const game::GuildMember& member : game::GuildMembers())
        std::printf(" [%s, %s%s]", member.name.c_str(), game::GuildRankName(member.rank).c_str(),
                    member.online ? ", online" : "");
    std::printf("\nsim: the shop \"%s\" is open, selling:", game::ShopName().c_str());
    for (const game::ShopWare& ware : game::ShopWares()) std::printf(" [%s, %.2f]", ware.name.c_str(), ware.price);
    std::printf("\n");
}

// The player's map as the places read it, and what the place list offers.
void PrintPlaces() {
    namespace nav = ashen::nav;
    int32_t tile[2] = {0, 0};
    int32_t loaded = 0, total = 0;
    nav::PlayerTile(tile);
    nav::ChunksLoaded(loaded, total);
    std::printf("sim: the player stands at %d, %d of \"%s\" (%d of %d chunks loaded) on %s; %d, %d is %s\n", tile[0],
                tile[1], nav::MapName().c_str(), loaded, total, nav::TileTypeName(tile[0], tile[1]).c_str(),
                tile[0] + 4, tile[1], nav::TileWalkable(tile[0] + 4, tile[1]) ? "walkable" : "not walkable");
    std::map<std::string, int> bySource;
    ashen::places::ForEach({}, [&bySource](const ashen::places::Place& place) { ++bySource[place.source]; });
    std::printf("sim: the place list offers");
    for (const auto& [source, count] : bySource) std::printf(" [%s: %d]", source.c_str(), count);
    std::printf("%s\n", bySource.empty() ? " nothing" : "");
}

}  // namespace

int main() {
    const std::string folder = MakeGameFolder();
    std::filesystem::current_path(folder);
    std::printf("sim: game folder %s\n", folder.c_str());
    // The game's executable is this program, which lives elsewhere: the data
    // folder is named outright.
    ashen::sim::WriteClientData(folder + "Data/");
    ashen::data::SetFolder(folder + "Data/");

    // 2026-12-13, 20:00 local time, an hour ahead of UTC.
    platform::FakeClock clock;
    clock.tickMs = 5000000;
    clock.machineCounter = true;
    ashen::sim::StartClock(clock, 1797188400, 3600);
    platform::UseFakeInput(true);
    platform::SetFakeOwnWindow(kGameWindow);
    platform::SetFakeForegroundWindow(kGameWindow);

    FakeGame game;
    game.SetCharacterName("Wren");
    game.SetServerName("Dawnmere");
    game.LaySmallWorld();
    // The login screen's connection menu, seen before the game began.
    game.ShowConnectionMenu({"Wren", "", "Moss", ""});
    game.Play();

    loader::LoaderBlock block;
    block.size = sizeof block;
    block.version = 1;
    block.reloads = 0;
    block.GetValue = &GetValue;
    block.SetValue = &SetValue;
    block.ReloadStatus = &ReloadStatus;
    std::printf("sim: AshenStart answers %d\n", AshenStart(&block));
    ashen::files::Flush(5000);
    PrintNewLogLines();
    PrintWorld();
    PrintPlaces();

    // The carried bestiary is empty: the pages show generated tables of the
    // real tables' counts.
    const ashen::test::MadeUpMonsterTables monsters;
    const ashen::test::ScopedMonsterTables monsterTables(monsters);
    std::printf("sim: the bestiary shows generated tables of %zu monsters, %zu drops and %zu recipes\n",
                monsters.Bestiary().size(), monsters.Drops().size(), monsters.Recipes().size());

    bool iniShown = false;
    for (int frame = 0; frame < kFrames; ++frame) {
        ashen::sim::AdvanceClock(clock, kFrameMs);
        game.Update();
        // The overlay is set up at the first Present, after the first tick
        // made the modules; it draws every fourth frame here.
        if (frame == 0) ashen::test::SetUpPlayedOverlay(kGameWindow);
        if (frame % 4 == 0) ashen::test::HeadlessFrame();
        if (frame % 50 == 0) ashen::sim::ReportModules();

        if (frame == 30) game.HideConnectionMenu();
        if (frame == 50) PrintDataTables();
        if (frame == 100) ReceivePacket(game, {{12, std::string("\x05\x00\x01\x02", 4)}}, false);
        if (frame == 101) game.Flush("hello");
        if (frame == 500) ReceivePacket(game, {{40, "world-state"}, {12, std::string("\x07\x00", 2)}}, true);
        if (frame == 900) platform::SetFakeKey(kKeyF5, true);
        if (frame == 904) platform::SetFakeKey(kKeyF5, false);
        if (frame == 1200)
            for (int i = 0; i < 3; ++i) game.ModalPump();
        if (frame == 2500) ReceivePacket(game, {{12, std::string("\x06\x00\x01\x02\x03", 5)}}, false);
        // The menu open at the Bestiary page, then at the Game Data page.
        if (frame == 2960) ashen::overlay::OpenMenuAt("Bestiary");
        if (frame == 3060) ashen::overlay::OpenMenuAt("Game Data");
        if (frame == 3160) ashen::overlay::OpenMenuAt("");
        if (frame == 3000) ReceivePacket(game, {ashen::sim::GuildChatMessage("Rook: the vault by the well is full")}, false);

        // Real time passes between the client's frames: the file writer keeps up.
        ashen::files::Flush(5000);
        PrintNewLogLines();
        if (!iniShown && platform::FileExists("Tarnwick.ini")) {
            iniShown = true;
            std::printf("sim: Tarnwick.ini was saved after %llu ms of simulated time:\n",
                        static_cast<unsigned long long>(ashen::sdk::MsSinceStart()));
            PrintFile("Tarnwick.ini");
        }
    }
    std::printf("sim: %d frames of %llu ms: %d client updates, %d modal pumps\n", kFrames,
                static_cast<unsigned long long>(kFrameMs), game.updates, game.pumps);

    ashen::sim::ReportModules();
    ashen::sim::PrintModuleCosts();

    const int stopped = AshenStop();
    ashen::test::EndPlayedOverlay();
    PrintNewLogLines();
    std::printf("sim: AshenStop answers %d\n", stopped);
    std::printf("sim: the loader now holds build %lld\n", static_cast<long long>(g_values["build"]));
    std::printf("sim: the client's update site is %s\n",
                game.Unpatched(game.Addresses().callClientUpdate) ? "as it was" : "still patched");

    std::printf("sim: the game folder holds:");
    for (const std::string& name : platform::ListFolder(folder, "*")) std::printf(" %s", name.c_str());
    std::printf("\n");

    FakeGame::StopPlaying();
    platform::UseFakeClock(nullptr);
    std::filesystem::current_path(platform::TempFolder());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
