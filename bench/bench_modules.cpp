// Every built module together over a busy fake world: the system started
// into the fake client as the game starts it, a character in the world with
// a full backpack, open bags and banks, and many objects around; one game
// frame (the host's tick with every module's) and one overlay frame drawn
// headless (every module's windows). The modules' own figures follow: the
// bestiary's filter and used-in skills.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"
#include "learned/holdings.h"
#include "learned/pricebook.h"
#include "modules/wealth.h"
#include "modules/bestiary_page.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "tests/support/headless_frame.h"
#include "tests/support/monster_tables.h"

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

// The Wealth page's figures, built every 3 s while the page shows: 400
// holdings rows (100 characters, four places each, 20 things a row, half of
// them with a price a merchant paid) and 3000 day rows (25 holders over 120
// days).
void BM_WealthFigures(benchmark::State& state) {
    constexpr int32_t kToday = 20526;
    pricebook::g_store.m_rows.clear();
    for (int i = 0; i < 100; ++i) pricebook::NoteOffer("Thing " + std::to_string(i), false, 100 + i, "Smithy", 1);
    std::vector<holdings::Row> rows;
    for (int holder = 0; holder < 100; ++holder) {
        for (int32_t place = 0; place < 4; ++place) {
            std::string things = "Gold=" + std::to_string(holder * 10 + place);
            for (int t = 0; t < 20; ++t) things += ";Thing " + std::to_string((holder + t * 7) % 200) + "=" + std::to_string(t + 1);
            rows.push_back({holder % 3 ? "Dawnmere" : "Halloway", "Holder " + std::to_string(holder), place, things, 1});
        }
    }
    std::vector<holdings::Day> days;
    for (int holder = 0; holder < 25; ++holder) {
        for (int32_t day = kToday - 119; day <= kToday; ++day) {
            holdings::Day row;
            row.server = "Dawnmere";
            row.who = "Holder " + std::to_string(holder);
            row.day = day;
            row.gold = 1000 + day % 17;
            row.things = 500 + holder;
            days.push_back(row);
        }
    }
    for (auto _ : state) {
        const wealth::Figures figures = wealth::BuildFigures(rows, days, wealth::kBest, true, kToday);
        benchmark::DoNotOptimize(figures.total);
    }
    pricebook::g_store.m_rows.clear();
}
BENCHMARK(BM_WealthFigures)->Unit(benchmark::kMicrosecond);

}  // namespace
