// Every built module together over a busy fake world: the system started
// into the fake client as the game starts it, a character in the world with
// a full backpack, open bags and banks, and many objects around; one game
// frame (the host's tick with every module's) and one overlay frame drawn
// headless (every module's windows, the item search's open). The modules'
// own figures follow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "learned/holdings.h"
#include "modules/bank_search.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "tests/support/headless_frame.h"

namespace {

namespace platform = ashen::platform;
using ashen::sim::FakeCharacter;
using ashen::sim::FakeGame;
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
        const auto hold = ashen::internal::LockHost();
        if (ashen::Module* search = ashen::internal::ModuleNamed("Bank Search")) {
            ashen::sdk::Hold(*search, ashen::sdk::UserOwner());
            std::snprintf(bank_search::SearchOf(search)->query, 96, "%s", "thing");
        }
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
    void Frame() {
        ashen::sim::AdvanceClock(m_clock, kFrameMs);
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

// ---- the item search

// A place's things text from `kinds` different things (above 300 the least
// valuable go).
void BM_ItemSearchThingsText(benchmark::State& state) {
    std::vector<ashen::game::Item> items;
    for (int i = 0; i < state.range(0); ++i)
        items.push_back({.name = "Thing of kind " + std::to_string(i), .count = 1 + i % 50});
    for (auto _ : state) benchmark::DoNotOptimize(bank_search::ThingsText(items));
}
BENCHMARK(BM_ItemSearchThingsText)->Arg(300)->Arg(400);

// 400 rows of 100 characters, 30 things each.
std::vector<holdings::Row> FullStore() {
    std::vector<holdings::Row> rows;
    for (int i = 0; i < 400; ++i) {
        std::string things;
        for (int t = 0; t < 30; ++t) {
            if (t) things += ';';
            things += t % 3 ? "Iron Ore " : "Ash Log ";
            things += std::to_string(t);
            things += '=';
            things += std::to_string(i + t);
        }
        rows.push_back({i % 2 ? "Dawnmere" : "Halloway", "Character " + std::to_string(i / 4), i % 4, things, 1});
    }
    return rows;
}

// The queries: one thing of every row, a tenth of all things, and nothing
// (the look through the rows alone).
const char* const kQueries[] = {"=iron ore 7", "ash log 1", "dragon"};

// The search of a query over a full store, as the open window does it while
// the rows stay: the things found and their totals from the index.
void BM_ItemSearchFind(benchmark::State& state) {
    const std::vector<holdings::Row> rows = FullStore();
    holdings::ThingIndex index;
    holdings::IndexThings(rows, index);
    const char* query = kQueries[state.range(0)];
    std::vector<uint32_t> holders;
    for (auto _ : state) {
        const std::vector<holdings::Found> found = holdings::FindThings(index, rows, query, &holders);
        benchmark::DoNotOptimize(holdings::TotalsByThing(found, holders));
    }
}
BENCHMARK(BM_ItemSearchFind)->ArgName("query")->Arg(0)->Arg(1)->Arg(2);

// The index of a full store, made again in its own room when the store
// changed.
void BM_ItemSearchIndex(benchmark::State& state) {
    const std::vector<holdings::Row> rows = FullStore();
    holdings::ThingIndex index;
    for (auto _ : state) {
        holdings::IndexThings(rows, index);
        benchmark::DoNotOptimize(index.entries.data());
    }
}
BENCHMARK(BM_ItemSearchIndex);

// Everything the window rebuilds when the query changes (typing): things
// found, totals and the browsed place.
void BM_ItemSearchRefresh(benchmark::State& state) {
    const std::vector<holdings::Row> rows = FullStore();
    bank_search::Search search;
    const char* const queries[] = {kQueries[0], "=iron ore 8"};
    const bank_search::Player player{true, "Dawnmere", "Character 3"};
    size_t typed = 0;
    for (auto _ : state) {
        std::snprintf(search.query, sizeof search.query, "%s", queries[++typed % 2]);
        bank_search::Refresh(search, rows, 1, 0, player, 0);
    }
}
BENCHMARK(BM_ItemSearchRefresh);

// The same when the store changed: the index made again too.
void BM_ItemSearchRefreshStoreChanged(benchmark::State& state) {
    const std::vector<holdings::Row> rows = FullStore();
    bank_search::Search search;
    std::snprintf(search.query, sizeof search.query, "%s", kQueries[0]);
    const bank_search::Player player{true, "Dawnmere", "Character 3"};
    int32_t generation = 0;
    for (auto _ : state) bank_search::Refresh(search, rows, ++generation, 0, player, 0);
}
BENCHMARK(BM_ItemSearchRefreshStoreChanged);

}  // namespace
