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
#include "core/game/client_records.h"
#include "core/game/guild.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/game/projection.h"
#include "core/game/shop.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/net/message.h"
#include "core/overlay/menu.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "learned/holdings.h"
#include "loader/loader_block.h"
#include "modules/items/bank_search.h"
#include "modules/guild/guild_hall.h"
#include "modules/map/sightings_recorder.h"
#include "modules/map/stations_recorder.h"
#include "places/place_list.h"
#include "places/player_map.h"
#include "sim/kit/client_data.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_guild_site.h"
#include "sim/kit/guild_messages.h"
#include "sim/kit/server_messages.h"
#include "sim/reports.h"
#include "tests/support/headless_frame.h"
#include "tests/support/monster_tables.h"

namespace {

namespace platform = ashen::platform;
using ashen::sim::FakeGame;

constexpr uint64_t kFrameMs = 16;
// A little over ten minutes: long enough for the host's cost summary.
constexpr int kFrames = 38000;
constexpr uintptr_t kGameWindow = 0x1000;
// About three and a half minutes in, the second character plays; later the
// item search window opens.
constexpr int kMossEnters = 13000;
constexpr int kWindowShown = 20000;
// Wren dies to a cave troll after her ward wore off, before Moss comes in.
constexpr int kDeathAt = 11000;
// Wren kills a wolf and reads its corpse.
constexpr int kKillAt = 4000;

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

// The user opens the item search window (its switch) with its query.
void ShowItemSearch() {
    const auto hold = ashen::internal::LockHost();
    ashen::Module* search = ashen::internal::ModuleNamed("Bank Search");
    if (!search) return;
    ashen::sdk::Hold(*search, ashen::sdk::UserOwner());
    if (bank_search::Search* state = bank_search::SearchOf(search))
        std::snprintf(state->query, sizeof state->query, "%s", "ore");
    std::printf("sim: the item search window opens, looking for \"ore\"\n");
}

// A cave troll comes up to the player, who turns on the target frame and
// fights it; the troll hits her three times and casts a blow, and she dies;
// the server tells its count and the tile; she rises with full bars. Then the
// Deaths page is opened and closed. `step` counts frames from the start.
void PlayADeath(FakeGame& game, int step) {
    namespace sim = ashen::sim;
    constexpr uint32_t kTroll = 3003;
    if (step == 0) {
        game.AddObject({.id = kTroll, .type = 40, .x = 101, .y = 101, .map = 1, .health = 50, .maxHealth = 50,
                        .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100, .level = 14,
                        .attackable = true, .name = "Cave Troll"});
        const auto hold = ashen::internal::LockHost();
        ashen::sdk::Hold(*ashen::internal::ModuleNamed("Frames"), ashen::sdk::UserOwner());
        ashen::game::Write<uint32_t>(game.GameState() + ashen::game::kGameFighting, 1);
        ashen::game::Write<uint32_t>(game.View() + ashen::game::kViewCombatTarget, kTroll);
    }
    if (step == 40) ReceivePacket(game, {sim::NamedObjectMessage(kTroll), sim::CombatTextMessage(2, kTroll, 18)}, false);
    if (step == 80) ReceivePacket(game, {sim::CombatTextMessage(2, kTroll, 21)}, false);
    if (step == 120) {
        ReceivePacket(game, {sim::CombatTextMessage(2, kTroll, 25),
                             sim::ChatMessage(8, "Cave Troll casts Crushing Blow on you for 40 damage")},
                      false);
        game.SetBars(0, 80, 12, 50);
    }
    if (step == 140) ReceivePacket(game, {sim::DeathMessage()}, false);
    if (step == 150)
        ReceivePacket(game, {sim::ChatMessage(0, "You have died 4 times."),
                             sim::ChatMessage(0, "Your death occurred at 100,100")},
                      false);
    if (step == 300) {
        ashen::game::Write<uint32_t>(game.GameState() + ashen::game::kGameFighting, 0);
        ashen::game::Write<uint32_t>(game.View() + ashen::game::kViewCombatTarget, 0);
        game.SetBars(80, 80, 50, 50);
        ashen::overlay::OpenMenuAt("Death Log");
    }
    if (step == 400) ashen::overlay::OpenMenuAt("");
}

// Prints the lines the game's chat was asked to show since the last call.
void PrintNewChatLines(const FakeGame& game) {
    static size_t printed = 0;
    for (; printed < game.chatPrinted.size(); ++printed)
        std::printf("sim: the game's chat shows \"%s\"\n", game.chatPrinted[printed].text.c_str());
}

// The buff bar: the player switches it on with its chat warnings; Rook
// blesses her, she wards herself; the ward wears off two minutes later.
void PlayBuffs(FakeGame& game, int frame) {
    using ashen::sim::ChatMessage;
    using ashen::sim::SpellWentOffMessage;
    if (frame == 60) {
        const auto hold = ashen::internal::LockHost();
        ashen::Module* bar = ashen::internal::ModuleNamed("Buff Bar");
        if (!bar || !ashen::sdk::Hold(*bar, ashen::sdk::UserOwner())) return;
        for (ashen::settings::Entry& setting : ashen::internal::EntryOf(bar)->schema.m_entries)
            if (setting.m_key == "warn_chat") *setting.OnOffValue() = true;
        std::printf("sim: the player switches the buff bar on, with its warnings in the chat\n");
    }
    if (frame == 3000) ReceivePacket(game, {SpellWentOffMessage(1, 3002, 1001), ChatMessage(0, "Rook has cast Bless on you.")}, false);
    if (frame == 3100) ReceivePacket(game, {SpellWentOffMessage(2, 1001, 1001), ChatMessage(0, "You cast Ward on yourself.")}, false);
    // Frames the loop drew: what the overlay showed.
    if (frame == 3200 || frame == 9000) {
        const std::string& text = ashen::test::FrameText();
        for (size_t start = 0, end; start < text.size(); start = end + 1) {
            end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) std::printf("sim: on screen: %s\n", text.substr(start, end - start).c_str());
        }
    }
    if (frame == 10600) ReceivePacket(game, {ChatMessage(0, "Your Ward has worn off.")}, false);
    PrintNewChatLines(game);
}

// A grey wolf in view winds up a spell under the cast overlay; the server
// says it went off 800 ms later (the overlay learns the wolf's wind-up), and
// it winds up again. `step` counts frames from the start.
void PlayAWindup(FakeGame& game, int step) {
    namespace sim = ashen::sim;
    constexpr uint32_t kWolf = 3001;
    if (step == 0) {
        {
            const auto hold = ashen::internal::LockHost();
            ashen::sdk::Hold(*ashen::internal::ModuleNamed("Cast Overlay"), ashen::sdk::UserOwner());
        }
        ReceivePacket(game, {sim::WindupMessage(kWolf, 3)}, false);
    }
    if (step == 50) ReceivePacket(game, {sim::SpellWentOffMessage(0, kWolf, 1001)}, false);
    if (step == 60) ReceivePacket(game, {sim::WindupMessage(kWolf, 3)}, false);
}

// A grey wolf comes up; the player hits it and it dies; its corpse lies
// where it fell and the player opens it, takes two wolf pelts and a fang and
// leaves it. Then the Knowledge page's Drops tab is opened and closed.
// `step` counts frames from the start.
void PlayAKill(FakeGame& game, int step) {
    namespace game_ = ashen::game;
    constexpr uint32_t kKilled = 3005;
    constexpr uint32_t kCorpse = 5105;
    constexpr int32_t kCorpseType = 80, kPeltType = 81, kFangType = 82;
    if (step == 0) {
        game.AddType(kCorpseType, "corpse", 0, game_::kTypeFlag21);
        game.AddType(kPeltType, "wolf pelt", 0, 0x30 | game_::kTypeFlagStackable);
        game.AddType(kFangType, "fang", 0, 0x30);
        game.AddObject({.id = kKilled, .type = 40, .x = 103, .y = 100, .map = 1, .health = 40, .maxHealth = 40,
                        .flags = game_::kFlagListed | game_::kFlagMobile, .standing = 100, .level = 12,
                        .attackable = true});
        std::printf("sim: a grey wolf comes up; Wren hits it\n");
    }
    if (step == 20) ReceivePacket(game, {ashen::sim::CombatTextMessage(1, kKilled, 25)}, false);
    if (step == 60) {
        const game_::Object wolf = game_::ObjectById(kKilled);
        if (wolf) game_::Write<int32_t>(wolf.record + game_::kObjectHealth, 0);
    }
    if (step == 90) {
        game.RemoveObject(kKilled);
        game.PlaceVault({.id = kCorpse, .type = kCorpseType, .name = "Grey Wolf corpse", .map = 1, .x = 103, .y = 100,
                         .inside = {{.name = "Wolf Pelt", .count = 2, .type = kPeltType},
                                    {.name = "Fang", .type = kFangType}}});
        std::printf("sim: the wolf dies; Wren opens its corpse\n");
    }
    if (step == 250) {
        game.CloseContainer(kCorpse);
        game.RemoveObject(kCorpse);
        ashen::overlay::OpenMenuAt("Drops");
    }
    if (step == 360) ashen::overlay::OpenMenuAt("");
}

// A guild vault stands next to the player, its window open; later the
// player puts the sword from the backpack into it.
constexpr uint32_t kVault = 5001;
void OpenGuildVault(FakeGame& game) {
    game.PlaceVault({.id = kVault, .name = "Guild Vault", .x = 101, .y = 100, .inside = {{"Iron Ore", 5}}, .cells = 30});
    std::printf("sim: the player opens the guild vault\n");
}
void PutSwordInVault(FakeGame& game) {
    game.CloseContainer(1001);
    game.AddContainerWindow(1001, {2001, 2002});
    game.CloseContainer(kVault);
    game.OpenContainer(kVault, {{"Iron Ore", 5}, {.name = "Short Sword (Made by Tom)", .type = 30}});
    std::printf("sim: the player puts the sword into the guild vault\n");
}

// Bram the smith keeps the open shop, an anvil stands by, and later a rare
// boar comes out of the woods.
constexpr uint32_t kSmith = 3013;
constexpr uint32_t kTusker = 3014;
void LayTownsfolk(FakeGame& game) {
    game.AddType(42, "shopkeep", ashen::game::kClassNpc);
    game.AddObject({.id = kSmith, .type = 42, .x = 101, .y = 99, .map = 1, .health = 90, .maxHealth = 90,
                    .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .name = "Bram"});
    game.AddType(50, "anvil");
    game.AddObject({.id = 5002, .type = 50, .x = 98, .y = 101, .map = 1, .flags = ashen::game::kFlagListed,
                    .name = "Anvil"});
}
void RareBoarAppears(FakeGame& game) {
    game.AddType(43, "boar", ashen::game::kClassNpc);
    game.AddObject({.id = kTusker, .type = 43, .x = 106, .y = 104, .map = 1, .health = 200, .maxHealth = 200,
                    .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100, .level = 14,
                    .attackable = true, .name = "Old Tusker"});
    std::printf("sim: Old Tusker, a rare boar, comes out of the woods\n");
}
void SmithOpensShop(FakeGame& game) {
    ReceivePacket(game, {ashen::sim::ShopOpening("Smithy", 0, kSmith, 119, true, true)}, false);
    std::printf("sim: Bram opens his shop\n");
}
// The shop lists its sword; the Knowledge module hands the listing to the
// price recorder it hosts.
void ListShopSword(FakeGame& game) {
    ReceivePacket(game, {ashen::sim::ShopListing(30, 0, 1, 4250, 1)}, false);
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
    // Mining at 12 with a goal of 13, and the Session window on.
    std::vector<int32_t> skillLevels;
    for (int32_t level = 0; level <= 103; ++level) skillLevels.push_back(1000 * level);
    game.SetSkillTable(skillLevels);
    game.SetSkill(0, "Mining", 12, 12500);
    platform::WriteWhole("Tarnwick.ini",
                         "[Session]\r\nwindow = 1\r\ngoals.rows = 1\r\ngoals0 = 0|13|0|0|12500|Mining\r\n"
                         "[Rare Watch]\r\nnames = Old Tusker\r\n[Markers]\r\nenabled = 1\r\n",
                         false);
    std::printf("sim: Tarnwick.ini sets a skill goal (Mining to 13), switches the Session window and the enemy "
                "markers on, and has the rare watch look out for Old Tusker\n");
    LayTownsfolk(game);
    // The login screen's connection menu, seen before the game began, and
    // the shared bank of Wren's account open beside the bank.
    game.ShowConnectionMenu(ashen::sim::SampleSlots());
    const std::vector<ashen::sim::FakeCharacter> characters = ashen::sim::SampleCharacters();
    game.OpenContainer(ashen::game::SharedBankContainerId, characters[0].sharedBank);
    // Her spell book.
    game.SetSpell({.number = 1, .name = "Bless", .text = "Raises your strength by 5 for 30 minutes.", .school = 2,
                   .range = 1, .targets = 8, .runes = 2, .stamina = 10});
    game.SetSpell({.number = 2, .name = "Ward", .text = "Guards you from harm for 2 minutes.", .school = 1,
                   .range = 1, .targets = 8, .runes = 3, .stamina = 12});
    game.Play();
    // The guild's site, played in place of the HTTP client: it takes Wren as
    // a member, and Guild Hall registers her and shares what she sees.
    ashen::sim::FakeGuildSite guildSite("https://guild.example");
    guildhall::g_site = guildSite.base;
    guildhall::g_send = [&guildSite](const ashen::http::Request& request) { return guildSite.Send(request); };
    std::printf("sim: the guild's site is played at %s\n", guildSite.base.c_str());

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
        if (frame == 1200)
            for (int i = 0; i < 3; ++i) game.ModalPump();
        if (frame == 2500) ReceivePacket(game, {{12, std::string("\x06\x00\x01\x02\x03", 5)}}, false);
        if (frame == 2900) {
            std::printf("sim: the bank and the shop close\n");
            game.CloseContainer(ashen::game::BankContainerId);
            game.CloseContainer(ashen::game::SharedBankContainerId);
            game.CloseShop();
        }
        if (frame == 3000) {
            std::printf("sim: Mining rises to 13; four gems come into the bag; 400 experience is gained\n");
            game.SetSkill(0, "Mining", 13, 13100);
            game.SetStack(2004, 7);
            game.SetLevel(12, 74400);
        }
        if (frame == 3500) ReceivePacket(game, {{70, std::string("\xE9\x03", 2)}}, false);
        // The menu open at the Bestiary page, then at the Game Data page.
        if (frame == 2960) ashen::overlay::OpenMenuAt("Bestiary");
        if (frame == 3060) ashen::overlay::OpenMenuAt("Game Data");
        if (frame == 3160) ashen::overlay::OpenMenuAt("");
        // Wren goes back to the connection menu and Moss, of the same
        // account, comes into the world with the bank and shared bank open.
        if (frame == kMossEnters - 100) {
            std::printf("sim: Wren leaves the world; Moss comes in\n");
            game.LeaveWorld();
            game.ShowConnectionMenu(ashen::sim::SampleSlots());
        }
        if (frame == kMossEnters) {
            game.HideConnectionMenu();
            game.PlayCharacter(characters[1]);
        }
        if (frame == kWindowShown) ShowItemSearch();
        if (frame >= kDeathAt) PlayADeath(game, frame - kDeathAt);
        if (frame >= kKillAt && frame < kKillAt + 400) PlayAKill(game, frame - kKillAt);
        PlayBuffs(game, frame);
        // The map window, following the player two steps away and back.
        if (frame == 3200) {
            const auto hold = ashen::internal::LockHost();
            ashen::sdk::Hold(*ashen::internal::ModuleNamed("Map"), ashen::sdk::UserOwner());
        }
        if (frame == 3210 || frame == 3260) {
            const uintptr_t player = ashen::game::PlayerObject().record;
            const int32_t away = frame == 3210 ? 2 : 0;
            if (player) {
                ashen::game::Write<int32_t>(player + ashen::game::kObjectX, 100 + away);
                ashen::game::Write<int32_t>(player + ashen::game::kObjectY, 100 + away / 2);
            }
        }
        if (frame >= 3180 && frame < 3300) PlayAWindup(game, frame - 3180);
        // A guild vault opens beside the player, the sword goes into it, and
        // the shop lists its sword, before the bank and the shop close.
        if (frame == 2700) OpenGuildVault(game);
        if (frame == 2800) PutSwordInVault(game);
        if (frame == 2840) SmithOpensShop(game);
        if (frame == 2850) ListShopSword(game);
        if (frame == 2600) RareBoarAppears(game);
        // A guild mate says something in the guild channel.
        if (frame == 3020) ReceivePacket(game, {ashen::sim::GuildChatMessage("Rook: the vault by the well is full")}, false);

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

    std::printf("sim: the guild's site was asked:");
    for (const std::string& request : guildSite.Take()) std::printf(" [%s]", request.c_str());
    std::printf("\n");

    const int stopped = AshenStop();
    // The data read-ahead read the generated tables: it ends before they go.
    ashen::internal::detail::WaitForWorkers(15000);
    guildhall::g_send = nullptr;
    ashen::test::EndPlayedOverlay();
    PrintNewLogLines();
    std::printf("sim: AshenStop answers %d\n", stopped);
    std::printf("sim: Tarnwick.sessions.log holds:\n");
    PrintFile("Tarnwick.sessions.log");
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
