// Load, full save and a partial save of one changed row, for stores of
// 10,000 and 100,000 rows, through the settings layer's sections in memory.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "learned/store.h"

namespace {

namespace record = ashen::record;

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

// A store of a log kind: no key hook, so that loading is not a scan per row.
ashen::learned::Options<Row> MakeOptions(const std::string& title) {
    ashen::learned::Options<Row> options;
    options.title = title;
    options.list = "r";
    options.capacity = 1000000;
    options.fields = RowFields;
    options.minCells = 4;
    return options;
}

Row MakeRow(int64_t i) {
    return Row{"Goblin warrior " + std::to_string(i), i % 977, 1700000000 + i, "Dungeon level 3, north hall"};
}

// A loaded store of n rows whose section holds them.
std::unique_ptr<ashen::learned::Store<Row>> Filled(const std::string& title, int64_t n) {
    auto store = std::make_unique<ashen::learned::Store<Row>>(MakeOptions(title));
    store->Load();
    for (int64_t i = 0; i < n; ++i) store->AddOrMerge(MakeRow(i));
    store->SaveIfChanged(1, true);
    return store;
}

void BM_Load(benchmark::State& state) {
    const std::string title = "Bench load " + std::to_string(state.range(0));
    auto writer = Filled(title, state.range(0));
    writer.reset();
    ashen::learned::Store<Row> store(MakeOptions(title));
    for (auto _ : state) {
        store.Load();
        benchmark::DoNotOptimize(store.m_rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FullSave(benchmark::State& state) {
    auto store = Filled("Bench full " + std::to_string(state.range(0)), state.range(0));
    uint64_t now = 2;
    for (auto _ : state) {
        store->m_rows[0].count += 1;
        store->Changed(&store->m_rows[0], true);
        store->m_rowStatesStale = true;  // as after a load: every row rendered again
        store->SaveIfChanged(++now, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PartialSaveOfOneRow(benchmark::State& state) {
    auto store = Filled("Bench partial " + std::to_string(state.range(0)), state.range(0));
    uint64_t now = 2;
    size_t i = 0;
    for (auto _ : state) {
        Row& row = store->m_rows[(i++ * 7919) % store->m_rows.size()];
        row.count += 1;
        store->Changed(&row, true);
        store->SaveIfChanged(++now, false);  // within 600000 ms of the last full save
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartialSaveOfOneRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
