// One frame of a knowledge list over 2000 rows with a search text: the search,
// the keys and the stable sort of the view. The goal is well under 0.2 ms a
// frame, since it runs every frame the page is open.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/short_work.h"
#include "learned/sightings.h"
#include "learned/views.h"

namespace {

using ashen::learned::views::Here;
using ashen::learned::views::ListState;
using ashen::learned::views::OrderRows;

constexpr int kRows = 2000;

// Spawn places spread over ten maps, every kind a wolf of some sort.
std::vector<sightings::Place> Places() {
    static const char* const kKinds[] = {"Grey wolf", "Timber Wolf", "Wolf pup", "Dire wolf", "Wolfhound"};
    std::vector<sightings::Place> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        sightings::Place& p = rows[static_cast<size_t>(i)];
        p.kind = std::string(kKinds[i % 5]) + " " + std::to_string((i * 7919) % kRows);
        p.map = (i * 31) % 10;
        p.x = (i * 7) % 500;
        p.y = (i * 13) % 500;
    }
    return rows;
}

void Frames(benchmark::State& state, bool keysKept) {
    const std::vector<sightings::Place> rows = Places();
    ListState<sightings::Place> list;
    std::snprintf(list.m_search, sizeof list.m_search, "%s", "WOLF");
    list.m_order = static_cast<int32_t>(state.range(0));
    Here here;
    here.map = 5;
    here.tile = {250, 250};
    const auto kind = [](const sightings::Place& row) -> const std::string& { return row.kind; };
    uint64_t now = 1000;
    size_t shown = 0;
    for (auto _ : state) {
        // Keys are kept for a second: most frames reuse them, one a second
        // works them out again.
        if (!keysKept) now += 1000;
        const std::vector<const sightings::Place*> ordered = OrderRows(list, rows, kind, now, here);
        shown = ordered.size();
        benchmark::DoNotOptimize(ordered.data());
    }
    if (shown != rows.size()) state.SkipWithError("the search did not keep every row");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ListFrame(benchmark::State& state) { Frames(state, true); }
void BM_ListFrameNewKeys(benchmark::State& state) { Frames(state, false); }

}  // namespace

// Argument: the order choice, 0 "This map, nearest", 1 "Name".
BENCHMARK(BM_ListFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);
BENCHMARK(BM_ListFrameNewKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);
