// The bestiary page's work over tables of the built-in tables' counts (547
// monsters, 23,218 drops, 1,225 recipes): the filter with a find text and the
// sort that every frame of the page runs (goal: under 0.2 ms), and the
// tradeskills that use each drop of the monster with the most drops, worked
// out on a click.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "modules/bestiary_page.h"
#include "tests/support/monster_tables.h"

namespace {

using namespace ashen;

void Filter(benchmark::State& state, const std::string& find, int32_t column) {
    const test::MadeUpMonsterTables tables;
    const test::ScopedMonsterTables scope(tables);
    bestiary::Filter filter;
    filter.find = find;
    size_t kept = 0;
    for (auto _ : state) {
        std::vector<const lore::BuiltInRow*> rows = bestiary::FilterRows(filter);
        bestiary::SortRows(rows, column, false);
        kept = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(kept);
}

// A drop's name: most rows are kept only after their drops were searched.
void BM_BestiaryFilterADrop(benchmark::State& state) { Filter(state, "thing 0123", bestiary::kLevel); }
BENCHMARK(BM_BestiaryFilterADrop)->Unit(benchmark::kMicrosecond);

// Found nowhere: every name, kind and drop of every row is searched.
void BM_BestiaryFilterNothing(benchmark::State& state) { Filter(state, "no such thing", bestiary::kMonster); }
BENCHMARK(BM_BestiaryFilterNothing)->Unit(benchmark::kMicrosecond);

void BM_BestiaryFilterEmpty(benchmark::State& state) { Filter(state, "", bestiary::kNotes); }
BENCHMARK(BM_BestiaryFilterEmpty)->Unit(benchmark::kMicrosecond);

void BM_BestiaryUsedIn(benchmark::State& state) {
    const test::MadeUpMonsterTables tables;
    const test::ScopedMonsterTables scope(tables);
    size_t used = 0;
    for (auto _ : state) {
        const std::vector<std::string> usedIn = bestiary::ComputeUsedIn(tables.Longest());
        used = 0;
        for (const std::string& skills : usedIn) used += !skills.empty();
        benchmark::DoNotOptimize(usedIn.data());
    }
    state.counters["drops"] = static_cast<double>(tables.Longest().dropCount);
    state.counters["used"] = static_cast<double>(used);
}
BENCHMARK(BM_BestiaryUsedIn)->Unit(benchmark::kMicrosecond);

}  // namespace
