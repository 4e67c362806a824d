// Loading and fully saving each learned store, at a quarter of its capacity
// and at its capacity, through the settings layer's sections in memory.
// "per_row" is the time per row: about the same at both sizes, since no
// store's load compares a row with every row before it.
//
// Then one new row into each store at its capacity: the add alone, and the
// map names found by their number.
//
// Then the game thread's whole part of a save (the stores' and the settings
// layer's, up to handing the world file to the writer's thread) with every
// store at its capacity: a partial save of one changed row, and the full save
// of every store with a row changed in each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/save_rig.h"
#include "bench/short_work.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "tests/support/row_makers.h"

namespace {

using ashen::learned::Store;
namespace test = ashen::test;

// The store's section holding exactly n rows of distinct keys, and the store
// loaded from it.
template <class T>
void Fill(Store<T>& store, T (*make)(int64_t), int64_t n) {
    ashen::settings::g_worldSections.erase(store.Title());
    store.m_rows.clear();
    store.m_gone.clear();
    store.Load();
    for (int64_t i = 0; i < n; ++i) store.m_rows.push_back(make(i));
    store.Changed(nullptr, true);
    store.SaveIfChanged(1, true);
}

void PerRow(benchmark::State& state, int64_t n) {
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                benchmark::Counter::kInvert);
}

template <class T>
void BM_Load(benchmark::State& state, Store<T>* store, T (*make)(int64_t)) {
    const int64_t n = state.range(0);
    Fill(*store, make, n);
    for (auto _ : state) {
        state.PauseTiming();
        store->m_rows.clear();
        store->m_gone.clear();
        state.ResumeTiming();
        store->Load();
        state.PauseTiming();
        if (static_cast<int64_t>(store->Size()) != n) state.SkipWithError("the load did not give every row");
        state.ResumeTiming();
    }
    PerRow(state, n);
}

template <class T>
void BM_FullSave(benchmark::State& state, Store<T>* store, T (*make)(int64_t)) {
    const int64_t n = state.range(0);
    Fill(*store, make, n);
    uint64_t now = 2;
    for (auto _ : state) {
        store->Changed(nullptr, true);  // every row rendered again, as after a load
        store->SaveIfChanged(++now, true);
    }
    PerRow(state, n);
}

// One new row at a time into the store at its capacity, through AddOrMerge:
// a row of a key the store does not hold, for which a row of least use makes
// room (the map names, which rank none, keep theirs and take none). Timed:
// the add alone; its worst round is a counter.
template <class T>
void BM_AddAtCapacity(benchmark::State& state, Store<T>* store, T (*make)(int64_t)) {
    const int64_t capacity = state.range(0);
    store->m_rows.clear();
    for (int64_t i = 0; i < capacity; ++i) store->m_rows.push_back(make(i));
    store->Changed(nullptr, true);
    int64_t next = capacity;
    // The rows were put in by hand, past the store's index of them: the first
    // add, untimed, makes the index again.
    store->AddOrMerge(make(next++));
    double worstMs = 0;
    for (auto _ : state) {
        T row = make(next++);
        const auto before = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store->AddOrMerge(std::move(row)));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        state.SetIterationTime(ms / 1000);
        worstMs = std::max(worstMs, ms);
    }
    if (static_cast<int64_t>(store->Size()) != capacity) state.SkipWithError("the store is not at its capacity");
    state.counters["worst_ms"] = worstMs;
}

// The name of a held map, found by its number among 1,000,000.
void BM_MapNameOf(benchmark::State& state) {
    worldgraph::g_store.m_rows.clear();
    for (int64_t i = 0; i < 1000000; ++i) worldgraph::g_store.m_rows.push_back(test::MakeMapName(i));
    worldgraph::g_store.Changed(nullptr, true);
    // The store's index of its rows is made at the first lookup, as after a load.
    benchmark::DoNotOptimize(worldgraph::MapNameOf(0));
    uint64_t k = 0;
    for (auto _ : state) {
        const worldgraph::MapName& row = worldgraph::g_store.m_rows[(++k * 7919) % worldgraph::g_store.m_rows.size()];
        benchmark::DoNotOptimize(worldgraph::MapNameOf(row.map));
    }
}
BENCHMARK(BM_MapNameOf)->MinTime(ashen::bench::kShortWorkSeconds)->Unit(benchmark::kMicrosecond);

// What the game-thread benchmarks do with each store: fill it with n rows,
// and change one of its rows (the k-th change) to a row of a key it did not hold.
struct Filled {
    const ashen::learned::Base* store;
    int64_t capacity;
    std::function<void(int64_t n)> fill;
    std::function<void(uint64_t k)> change;
};

std::vector<Filled>& Stores() {
    static std::vector<Filled> stores;
    return stores;
}

template <class T>
void ChangeOneRow(Store<T>& store, T (*make)(int64_t), uint64_t k) {
    if (store.m_rows.empty()) return;
    T& row = store.m_rows[(k * 7919) % store.m_rows.size()];
    row = make(static_cast<int64_t>(100000000 + k));
    store.Changed(&row, true);
}

template <class T>
void Register(const std::string& name, Store<T>& store, T (*make)(int64_t), int64_t capacity) {
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark(("Load/" + name).c_str(), BM_Load<T>, &store, make),
          benchmark::RegisterBenchmark(("FullSave/" + name).c_str(), BM_FullSave<T>, &store, make)})
        b->Arg(capacity / 4)->Arg(capacity)->MinTime(ashen::bench::kShortWorkSeconds)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("AddAtCapacity/" + name).c_str(), BM_AddAtCapacity<T>, &store, make)
        ->Arg(capacity)
        ->UseManualTime()
        ->MinTime(ashen::bench::kShortWorkSeconds)
        ->Unit(benchmark::kMicrosecond);
    Stores().push_back(Filled{&store, capacity, [&store, make](int64_t n) { Fill(store, make, n); },
                              [&store, make](uint64_t k) { ChangeOneRow(store, make, k); }});
}

// Every store at its capacity, the map-name store at `mapNames` rows, loaded
// again from the sections as at the game's start, and fully saved once (so
// that later saves within ten minutes are partial).
void FillEveryStore(int64_t mapNames) {
    ashen::bench::StartSaveRig();
    for (const Filled& filled : Stores())
        filled.fill(filled.store == &worldgraph::g_store ? mapNames : filled.capacity);
    ashen::learned::LoadAllStores();
    ashen::learned::SaveAllStores(1, true);
    ashen::settings::SaveAll();
    ashen::bench::WaitForWriter();
}

// One row of the map-name store changed, then a partial save.
void BM_GameThreadPartialSave(benchmark::State& state) {
    FillEveryStore(state.range(0));
    const Filled& mapNames = *std::find_if(Stores().begin(), Stores().end(),
                                           [](const Filled& f) { return f.store == &worldgraph::g_store; });
    uint64_t now = 2;
    double threadCpu = 0;
    for (auto _ : state) {
        ashen::bench::SaveRound(
            state, [&] { mapNames.change(now); },
            [&] {
                ashen::learned::SaveAllStores(++now, false);
                ashen::settings::SaveAll();
            },
            threadCpu);
    }
    ashen::bench::ReportThreadCpu(state, threadCpu);
}

// One row of each store changed, then the full save of every store.
void BM_GameThreadFullSave(benchmark::State& state) {
    FillEveryStore(state.range(0));
    uint64_t now = 2;
    double threadCpu = 0;
    for (auto _ : state) {
        ashen::bench::SaveRound(
            state, [&] { for (const Filled& filled : Stores()) filled.change(now); },
            [&] {
                ashen::learned::SaveAllStores(++now, true);
                ashen::settings::SaveAll();
            },
            threadCpu);
    }
    ashen::bench::ReportThreadCpu(state, threadCpu);
}

const bool g_registered = [] {
    Register("fight_record", fightrecord::g_store, test::MakeFight, 2400);
    Register("death_log", deathlog::g_store, test::MakeDeath, 400);
    Register("effect_lengths", effects::g_store, test::MakeLength, 400);
    Register("cast_times", casttimes::g_store, test::MakeTiming, 600);
    Register("guild_events", guildlog::g_eventStore, test::MakeEvent, 800);
    Register("guild_members", guildlog::g_memberStore, test::MakeMember, 600);
    Register("wealth_by_day", holdings::g_dayStore, test::MakeDay, 3000);
    Register("holdings", holdings::g_rowStore, test::MakeHolding, 400);
    Register("drop_rates", droprates::g_store, test::MakeMonster, 600);
    Register("map_names", worldgraph::g_store, test::MakeMapName, 1000000);
    Register("townsfolk", townsfolk::g_store, test::MakePerson, 500);
    Register("rare_spawns", sightings::g_rareStore, test::MakeRare, 200);
    Register("checked_places", sightings::g_checkStore, test::MakeCheck, 600);
    Register("spawn_places", sightings::g_placeStore, test::MakePlace, 1500);
    Register("session_history", sessionhistory::g_store, test::MakeSession, 500);
    Register("vaults", vaults::g_store, test::MakeVault, 400);
    Register("known_players", players::g_store, test::MakePlayer, 400);
    Register("stations", stations::g_store, test::MakeStation, 800);
    Register("price_book", pricebook::g_store, test::MakeEntry, 2000);
    // Every store at its capacity, the map-name store at 100,000 rows and at
    // its capacity. Each round waits for the writer to write the whole world
    // file (4 MB and 38 MB): the rounds are bounded, as many as give a steady
    // mean rather than as many as fill the minimum time with saves of
    // microseconds (at 38 MB a round takes most of a second).
    benchmark::RegisterBenchmark("GameThread/PartialSave/every_store/map_names", BM_GameThreadPartialSave)
        ->Arg(100000)
        ->UseManualTime()
        ->Iterations(200)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("GameThread/PartialSave/every_store/map_names", BM_GameThreadPartialSave)
        ->Arg(1000000)
        ->UseManualTime()
        ->Iterations(20)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("GameThread/FullSave/every_store/map_names", BM_GameThreadFullSave)
        ->Arg(100000)
        ->UseManualTime()
        ->Iterations(200)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
