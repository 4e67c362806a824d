// Loading a store, a full save and a partial save of one changed row, at 1,000,
// 10,000 and 100,000 rows, through the settings layer's sections in memory
// (the partial save with the settings layer's part and the writer's thread).
// Every run starts from a section of exactly that many rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/save_rig.h"
#include "bench/short_work.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "learned/store_impl.h"

namespace {

namespace record = ashen::record;
using ashen::learned::Options;
using ashen::learned::Store;

struct Row {
    std::string name;
    int64_t count = 0;
    int64_t seen = 0;
    std::string where;
};

void RowFields(record::Fields& fields, Row& row) {
    fields.Text("name", row.name);
    fields.Count("count", row.count, 1000000000, false);
    fields.Count("seen", row.seen, 4102444800, true);
    fields.Text("where", row.where);
}

enum class Kind {
    kLog,     // no key hook: every row is kept
    kKeyed,   // a key hook and the key's text: repeated keys found by index
    kScanned  // a key hook alone: each row compared with the rows before it
};

Options<Row> MakeOptions(const std::string& title, Kind kind) {
    Options<Row> options;
    options.title = title;
    options.list = "r";
    options.capacity = 1000000;
    options.fields = RowFields;
    options.minCells = 4;
    if (kind != Kind::kLog) options.sameKey = [](const Row& a, const Row& b) { return a.name == b.name; };
    if (kind == Kind::kKeyed) options.keyText = [](const Row& row) { return row.name; };
    return options;
}

Row MakeRow(int64_t i) {
    return Row{"Goblin warrior " + std::to_string(i), i % 977, 1700000000 + i, "Dungeon level 3, north hall"};
}

std::string Title(const char* what, int64_t rows) { return std::string("Bench ") + what + " " + std::to_string(rows); }

// A loaded store of the kind whose section holds exactly n rows, each of its
// own key (written by a store of the log kind, which appends without a scan).
std::unique_ptr<Store<Row>> Filled(const std::string& title, Kind kind, int64_t n) {
    ashen::settings::g_worldSections.erase(title);
    {
        Store<Row> writer(MakeOptions(title, Kind::kLog));
        writer.Load();
        for (int64_t i = 0; i < n; ++i) writer.AddOrMerge(MakeRow(i));
        writer.SaveIfChanged(1, true);
        // Where the writer's thread runs, the rows reach the section there.
        ashen::bench::WaitForWriter();
    }
    auto store = std::make_unique<Store<Row>>(MakeOptions(title, kind));
    store->Load();
    return store;
}

// One load of a store made afresh, as at the game's start.
void Load(benchmark::State& state, Kind kind, const char* what) {
    const int64_t n = state.range(0);
    const std::string title = Title(what, n);
    Filled(title, Kind::kLog, n).reset();
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<Store<Row>>(MakeOptions(title, kind));
        state.ResumeTiming();
        store->Load();
        state.PauseTiming();
        if (static_cast<int64_t>(store->Size()) != n) state.SkipWithError("the load did not give every row");
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_LoadLog(benchmark::State& state) { Load(state, Kind::kLog, "log"); }
void BM_LoadKeyed(benchmark::State& state) { Load(state, Kind::kKeyed, "keyed"); }
void BM_LoadKeyedByScan(benchmark::State& state) { Load(state, Kind::kScanned, "scanned"); }

void BM_FullSave(benchmark::State& state) {
    auto store = Filled(Title("full", state.range(0)), Kind::kKeyed, state.range(0));
    uint64_t now = 2;
    for (auto _ : state) {
        store->m_rows[0].count += 1;
        store->Changed(&store->m_rows[0], true);
        store->m_allChanged = true;  // as after a load: every row rendered again
        store->SaveIfChanged(++now, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The game thread's whole part: the store's save and the settings layer's,
// up to handing the world file (this store's section alone) to the writer.
void BM_PartialSaveOfOneRow(benchmark::State& state) {
    ashen::bench::StartSaveRig();
    ashen::settings::g_worldSections.clear();
    auto store = Filled(Title("partial", state.range(0)), Kind::kKeyed, state.range(0));
    ashen::settings::SaveAll();
    ashen::bench::WaitForWriter();
    uint64_t now = 2;
    size_t i = 0;
    double threadCpu = 0;
    for (auto _ : state) {
        ashen::bench::SaveRound(
            state,
            [&] {
                Row& row = store->m_rows[(i++ * 7919) % store->m_rows.size()];
                row.count += 1;
                store->Changed(&row, true);
            },
            [&] {
                store->SaveIfChanged(++now, false);  // within 600000 ms of the last full save
                ashen::settings::SaveAll();
            },
            threadCpu);
    }
    ashen::bench::ReportThreadCpu(state, threadCpu);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Short work, but for 100,000 rows, whose case then runs once: its store is
// made once, not again for each run that estimates the rounds.
BENCHMARK(BM_LoadLog)->Arg(1000)->Arg(10000)->Arg(100000)
    ->MinTime(ashen::bench::kShortWorkSeconds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadKeyed)->Arg(1000)->Arg(10000)->Arg(100000)
    ->MinTime(ashen::bench::kShortWorkSeconds)
    ->Unit(benchmark::kMillisecond);
// The scan grows with the square of the rows: measured where it still ends soon.
BENCHMARK(BM_LoadKeyedByScan)->Arg(1000)->Arg(10000)
    ->MinTime(ashen::bench::kShortWorkSeconds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSave)->Arg(1000)->Arg(10000)->Arg(100000)
    ->MinTime(ashen::bench::kShortWorkSeconds)
    ->Unit(benchmark::kMillisecond);
// Each round waits for the writer to write the section's file: bounded rounds.
BENCHMARK(BM_PartialSaveOfOneRow)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
