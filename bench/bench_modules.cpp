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
#include "core/game/client_records.h"
#include "core/host/cost.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "learned/casttimes.h"
#include "modules/bestiary_page.h"
#include "modules/cast_overlay.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/server_messages.h"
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
        // Each run of a benchmark starts the system anew, as a new load of
        // the library: the modules are made again.
        ashen::internal::detail::ForgetSession();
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
    FakeGame& Game() { return m_game; }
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

// ---- the cast overlay with 20 creatures winding up, each drawn on screen,
// half of their kinds timed: the housekeeping pass of its tick (stale
// wind-ups, travel, cooldowns, status), and the overlay frame with its two
// windows and 20 markers (goal: the module's drawing under 0.05 ms; the
// counter "cast_draw_ms" is the host's cost record of it).

constexpr uint32_t kFirstCaster = 8000;
constexpr int kCasters = 20;

void LayCasters(FakeGame& game) {
    game.AddType(45, "wolf", ashen::game::kClassNpc);
    game.SetView(3900, 2600, 21, 23);
    game.SetWorldWindow(0, 0, 803, 619);
    for (int i = 0; i < kCasters; ++i) {
        const uint32_t id = kFirstCaster + static_cast<uint32_t>(i);
        game.AddObject({.id = id, .type = 45, .x = 95 + i % 10, .y = 98 + i / 10, .map = 1, .health = 50,
                        .maxHealth = 50, .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100,
                        .attackable = true, .name = "Caster " + std::to_string(i)});
        game.AddSprite(id, 1, 40 + 36 * i, 200 + 60 * (i % 3), 72 + 36 * i, 250 + 60 * (i % 3));
        if (i % 2 == 0)
            casttimes::RecordTiming(casttimes::kCreatureSpell, "Caster " + std::to_string(i), 2000, "Frost Bolt",
                                    1773489600000);
    }
}

void BM_CastOverlayHousekeeping(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    LayCasters(session.Game());
    session.Frame();
    const int64_t now = static_cast<int64_t>(ashen::sdk::MsSinceStart());
    const int64_t unixMs = ashen::platform::UnixSeconds() * 1000;
    ashen::castoverlay::Tracker tracker;
    for (int i = 0; i < kCasters; ++i)
        casttimes::StartCast(tracker.enemyCasts, static_cast<int32_t>(kFirstCaster) + i, "Caster", now);
    for (const char* name : {"Next potion", "Your corpse can be looted", "Dock Lantern"})
        casttimes::NoteCooldown(tracker.cooldowns, name, 600000, unixMs);
    for (auto _ : state) {
        session.Game().clientCalls.clear();
        tracker.nextRefresh = 0;
        tracker.Tick(now, unixMs);
        benchmark::DoNotOptimize(tracker.status.data());
    }
    state.counters["windups"] = static_cast<double>(tracker.enemyCasts.size());
}
BENCHMARK(BM_CastOverlayHousekeeping)->Unit(benchmark::kMicrosecond);

void BM_CastOverlayFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    LayCasters(session.Game());
    ashen::Module* module = nullptr;
    {
        const auto hold = ashen::internal::LockHost();
        module = ashen::internal::ModuleNamed("Cast Overlay");
        if (module) ashen::sdk::Hold(*module, ashen::sdk::UserOwner());
    }
    if (!module) {
        state.SkipWithError("no cast overlay");
        return;
    }
    std::vector<ashen::sim::ServerMessage> windups;
    for (int i = 0; i < kCasters; ++i)
        windups.push_back(ashen::sim::WindupMessage(kFirstCaster + static_cast<uint32_t>(i), 3));
    session.Game().Receive(windups);
    for (int i = 0; i < 60; ++i) session.Frame();
    // The fake client records each call of its functions: emptied each
    // frame, so that the record's growth is not measured.
    for (auto _ : state) {
        session.Game().clientCalls.clear();
        ashen::test::HeadlessFrame();
    }
    const ashen::internal::ModuleCostView cost = ashen::internal::ModuleCostOf(module);
    state.counters["cast_draw_ms"] =
        cost.drawing.count ? cost.drawing.totalMs / static_cast<double>(cost.drawing.count) : 0.0;
}
BENCHMARK(BM_CastOverlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
