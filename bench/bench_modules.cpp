// Every built module together over a busy fake world: the system started
// into the fake client as the game starts it, a character in the world with
// a full backpack, open bags and banks, and many objects around; one game
// frame (the host's tick with every module's) and one overlay frame drawn
// headless (every module's windows). The modules' own figures follow: the
// bestiary's filter and used-in skills, one merge of a guild of 500 members
// into the stored rows, one vault search over 400 vaults.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"
#include "learned/guildlog.h"
#include "learned/vaults.h"
#include "modules/bestiary_page.h"
#include "modules/guild_roster.h"
#include "modules/guild_vaults.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "tests/support/headless_frame.h"
#include "tests/support/monster_tables.h"

namespace {

namespace platform = ashen::platform;
using ashen::sim::FakeCharacter;
using ashen::sim::FakeGame;
using ashen::sim::FakeGuild;
using ashen::sim::FakeThing;

constexpr uintptr_t kGameWindow = 0x1000;
constexpr uint64_t kFrameMs = 16;

// `count` things named after `prefix`, stacks and single ones.
std::vector<FakeThing> Things(const std::string& prefix, int count) {
    std::vector<FakeThing> things;
    for (int i = 0; i < count; ++i) things.push_back({prefix + " " + std::to_string(i), 1 + i % 7 * 25});
    return things;
}

FakeCharacter BusyCharacter() {
    FakeCharacter busy{.name = "Wren", .server = "Dawnmere"};
    busy.carried = Things("Ore", 30);
    for (int bag = 0; bag < 6; ++bag)
        busy.carried.push_back({.name = "Bag " + std::to_string(bag), .inside = Things("Gem " + std::to_string(bag), 40)});
    busy.carried.push_back({"Gold", 12345});
    for (uint32_t slot = 0; slot < 14; ++slot) busy.worn[slot] = {"Armour " + std::to_string(slot)};
    busy.bank = Things("Bank thing", 320);
    busy.sharedBank = Things("Shared thing", 320);
    busy.bankOpen = busy.sharedBankOpen = true;
    return busy;
}

// A guild of 500 members, one in three online.
FakeGuild BusyGuild() {
    FakeGuild guild{.name = "Lantern Wardens", .tag = "LW", .motd = "Meet at the well", .number = 3, .level = 4,
                    .experience = 5500, .nextLevel = 8000, .levelStart = 3000,
                    .ranks = {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}}, .ownRank = 2};
    guild.members.push_back({1001, "Wren", 2, true});
    for (uint32_t i = 1; i < 500; ++i)
        guild.members.push_back({2000 + i, "Member " + std::to_string(i), 1 + int32_t(i % 3), i % 3 == 0});
    return guild;
}

// The system started in a game folder of its own over the busy world, its
// first frames run; stopped and cleaned up at the end.
class Session {
public:
    Session() {
        m_folder = platform::TempFolder() + "tarnwick-bench-modules-" + std::to_string(platform::ProcessId());
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        m_clock.tickMs = 5000000;
        m_clock.machineCounter = true;
        ashen::sim::StartClock(m_clock, 1773489600, 3600);
        platform::UseFakeInput(true);
        platform::SetFakeOwnWindow(kGameWindow);
        platform::SetFakeForegroundWindow(kGameWindow);
        m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
        m_game.PlayCharacter(BusyCharacter());
        m_game.SetGuild(BusyGuild());
        for (uint32_t id = 0; id < 300; ++id)
            m_game.AddObject({.id = 7000 + id, .type = 1, .x = 90 + int32_t(id % 20), .y = 90 + int32_t(id / 20),
                              .map = 1, .health = 10, .maxHealth = 10, .flags = 1, .name = "Passer-by"});
        m_game.Play();
        m_block.size = sizeof m_block;
        m_block.version = 1;
        m_started = AshenStart(&m_block) != 0;
        Frame();
        ashen::test::SetUpPlayedOverlay(kGameWindow);
        // Long enough for every module to be past its waits.
        for (int i = 0; i < 2000; ++i) Frame();
    }
    ~Session() {
        AshenStop();
        ashen::test::EndPlayedOverlay();
        ashen::files::Flush(15000);
        FakeGame::StopPlaying();
        platform::UseFakeClock(nullptr);
        platform::UseFakeInput(false);
        std::filesystem::current_path(platform::TempFolder());
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Started() const { return m_started; }
    void Frame() { Advance(kFrameMs); }
    // The clocks move on without a frame.
    void Advance(uint64_t ms) {
        ashen::sim::AdvanceClock(m_clock, ms);
        m_game.Update();
    }

private:
    std::string m_folder;
    platform::FakeClock m_clock;
    FakeGame m_game;
    loader::LoaderBlock m_block{};
    bool m_started = false;
};

void BM_ModulesGameFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    for (auto _ : state) session.Frame();
}
BENCHMARK(BM_ModulesGameFrame);

void BM_ModulesOverlayFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    for (auto _ : state) {
        session.Frame();
        ashen::test::HeadlessFrame();
    }
}
BENCHMARK(BM_ModulesOverlayFrame);

// ---- the bestiary page, over tables of the built-in tables' counts (547
// monsters, 23,218 drops, 1,225 recipes): the filter with a find text and the
// sort that every frame of the page runs (goal: under 0.2 ms), and the
// tradeskills that use each drop of the monster with the most drops, worked
// out on a click.

void BestiaryFilter(benchmark::State& state, const std::string& find, int32_t column) {
    const ashen::test::MadeUpMonsterTables tables;
    const ashen::test::ScopedMonsterTables scope(tables);
    ashen::bestiary::Filter filter;
    filter.find = find;
    size_t kept = 0;
    for (auto _ : state) {
        std::vector<const ashen::lore::BuiltInRow*> rows = ashen::bestiary::FilterRows(filter);
        ashen::bestiary::SortRows(rows, column, false);
        kept = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(kept);
}

// A drop's name: most rows are kept only after their drops were searched.
void BM_BestiaryFilterADrop(benchmark::State& state) { BestiaryFilter(state, "thing 0123", ashen::bestiary::kLevel); }
BENCHMARK(BM_BestiaryFilterADrop)->Unit(benchmark::kMicrosecond);

// Found nowhere: every name, kind and drop of every row is searched.
void BM_BestiaryFilterNothing(benchmark::State& state) {
    BestiaryFilter(state, "no such thing", ashen::bestiary::kMonster);
}
BENCHMARK(BM_BestiaryFilterNothing)->Unit(benchmark::kMicrosecond);

void BM_BestiaryFilterEmpty(benchmark::State& state) { BestiaryFilter(state, "", ashen::bestiary::kNotes); }
BENCHMARK(BM_BestiaryFilterEmpty)->Unit(benchmark::kMicrosecond);

// The page's first frame (or the first after the tables change): the filter
// makes the lower-cased texts it searches.
void BM_BestiaryFirstFilter(benchmark::State& state) {
    const ashen::test::MadeUpMonsterTables tables;
    const ashen::test::ScopedMonsterTables scope(tables);
    ashen::bestiary::Filter filter;
    filter.find = "thing 0123";
    for (auto _ : state) {
        state.PauseTiming();
        ashen::lore::detail::NoteTablesChanged();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ashen::bestiary::FilterRows(filter).data());
    }
}
BENCHMARK(BM_BestiaryFirstFilter)->Unit(benchmark::kMicrosecond);

void BM_BestiaryUsedIn(benchmark::State& state) {
    const ashen::test::MadeUpMonsterTables tables;
    const ashen::test::ScopedMonsterTables scope(tables);
    size_t used = 0;
    for (auto _ : state) {
        const std::vector<std::string> usedIn = ashen::bestiary::ComputeUsedIn(tables.Longest());
        used = 0;
        for (const std::string& skills : usedIn) used += !skills.empty();
        benchmark::DoNotOptimize(usedIn.data());
    }
    state.counters["drops"] = static_cast<double>(tables.Longest().dropCount);
    state.counters["used"] = static_cast<double>(used);
}
BENCHMARK(BM_BestiaryUsedIn)->Unit(benchmark::kMicrosecond);

// One merge of the game's list of 500 members into their stored rows, a
// minute after the last, so that every row is written again (goal: under
// 0.2 ms).
void BM_GuildRosterMerge(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    guildlog::Roster roster;
    roster.m_server = "Dawnmere";
    roster.m_guild = "Lantern Wardens";
    const std::vector<ashen::game::GuildMember> list = ashen::game::GuildMembers();
    roster.Merge(list, true);
    if (list.size() != 500 || guildlog::g_memberStore.m_rows.size() != 500) {
        state.SkipWithError("the guild's members are not stored");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        session.Advance(60000);
        state.ResumeTiming();
        roster.Merge(list, false);
    }
}
BENCHMARK(BM_GuildRosterMerge)->Unit(benchmark::kMillisecond);

// A search of the page over 400 guild vaults of 24 things each, every match
// with its holders (goal: under 0.2 ms): one thing by its whole name, one
// word found in an eighth of the things, and three terms that match three
// things in four.
void GuildVaultSearch(benchmark::State& state, const std::string& query) {
    const std::vector<vaults::Vault> kept = vaults::g_store.m_rows;
    vaults::g_store.m_rows.clear();
    for (int32_t v = 0; v < 400; ++v) {
        vaults::Vault row;
        row.key = "vault " + std::to_string(v);
        row.server = "Dawnmere";
        row.map = 1 + v % 4;
        row.x = v % 50;
        row.y = v / 50;
        row.type = guildvaults::kGuildVaultTypes[v % 3];
        row.name = "Guild Vault";
        for (int32_t i = 0; i < 24; ++i) {
            vaults::Thing thing;
            thing.type = 100 + (v * 7 + i) % 300;
            thing.name = (i % 4 == 0 ? "Iron Ore " : i % 4 == 1 ? "Gold Bar " : "Gem of ") + std::to_string(thing.type);
            thing.count = 1 + i;
            row.items.push_back(std::move(thing));
        }
        vaults::g_store.m_rows.push_back(std::move(row));
    }
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<guildvaults::FoundThing> things = guildvaults::FindThings(query, false);
        found = things.size();
        benchmark::DoNotOptimize(things.data());
    }
    state.counters["things found"] = static_cast<double>(found);
    vaults::g_store.m_rows = kept;
}
void BM_GuildVaultSearchOneThing(benchmark::State& state) { GuildVaultSearch(state, "=gold bar 101"); }
BENCHMARK(BM_GuildVaultSearchOneThing)->Unit(benchmark::kMillisecond);
void BM_GuildVaultSearchAWord(benchmark::State& state) { GuildVaultSearch(state, "ore 1"); }
BENCHMARK(BM_GuildVaultSearchAWord)->Unit(benchmark::kMillisecond);
void BM_GuildVaultSearchMost(benchmark::State& state) { GuildVaultSearch(state, "ore, =gold bar 101, \"gem"); }
BENCHMARK(BM_GuildVaultSearchMost)->Unit(benchmark::kMillisecond);

}  // namespace
