// The path search against its natural bound, the cells of its window: an
// open 512 x 512 field crossed corner to corner and swept whole (a goal that
// cannot be reached), and a 512 x 512 maze, in expanded tiles a second, with
// the bytes the work arrays take. And a walk across an open 2000 x 2000 map
// of the fake client, whose expanded tiles must fit one tick's budget
// (250,000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/short_work.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "places/path_costs.h"
#include "places/path_search.h"
#include "places/player_map.h"
#include "sim/kit/fake_game.h"

namespace {

using namespace ashen::nav;

constexpr int32_t kSide = 512;

void Report(benchmark::State& state, uint64_t workBefore, int32_t cells) {
    const double expanded = static_cast<double>(PathWork() - workBefore);
    const double runs = static_cast<double>(state.iterations());
    state.counters["expanded"] = expanded / runs;
    state.counters["expanded_per_s"] = benchmark::Counter(expanded, benchmark::Counter::kIsRate);
    state.counters["window_cells"] = cells;
    state.counters["array_bytes"] = static_cast<double>(detail::SearchArrayBytes());
    // cost cache 2, g 4 and state 1 byte a cell, at the largest window
    state.counters["array_bytes_largest_window"] = static_cast<double>(kMostSearchCells * 7);
}

void OpenField(benchmark::State& state, int32_t toX, int32_t toY) {
    const StepCostFunction open = [](int32_t, int32_t) { return 100; };
    size_t length = 0;
    Search(0, 0, kSide, kSide, open, 0, 0, toX, toY, nullptr, kSide * kSide);
    const uint64_t before = PathWork();
    for (auto _ : state) {
        bool partial = false;
        const std::vector<Tile> path = Search(0, 0, kSide, kSide, open, 0, 0, toX, toY, &partial, kSide * kSide);
        length = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    Report(state, before, kSide * kSide);
    state.counters["path_tiles"] = static_cast<double>(length);
}

void BM_OpenFieldCornerToCorner(benchmark::State& state) { OpenField(state, kSide - 1, kSide - 1); }
BENCHMARK(BM_OpenFieldCornerToCorner)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_OpenFieldSweptWhole(benchmark::State& state) { OpenField(state, kSide + 100, kSide / 2); }
BENCHMARK(BM_OpenFieldSweptWhole)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// A perfect maze over 255 x 255 rooms: room (i, j) is tile (2i + 1, 2j + 1),
// opened to a neighbour by clearing the wall tile between them.
std::vector<int32_t> Maze() {
    std::vector<int32_t> costs(size_t(kSide) * kSide, 0);
    const int32_t rooms = (kSide - 1) / 2;
    std::vector<uint8_t> seen(size_t(rooms) * rooms, 0);
    std::vector<std::pair<int32_t, int32_t>> stack = {{0, 0}};
    seen[0] = 1;
    costs[size_t(1) * kSide + 1] = 100;
    uint32_t seed = 2024;
    const int32_t dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        int32_t options[4], count = 0;
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t ni = i + dx[d], nj = j + dy[d];
            if (ni >= 0 && nj >= 0 && ni < rooms && nj < rooms && !seen[size_t(nj) * rooms + ni]) options[count++] = d;
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        seed = seed * 1103515245u + 12345u;
        const int32_t d = options[(seed >> 16) % uint32_t(count)];
        const int32_t ni = i + dx[d], nj = j + dy[d];
        seen[size_t(nj) * rooms + ni] = 1;
        costs[size_t(2 * j + 1 + dy[d]) * kSide + size_t(2 * i + 1 + dx[d])] = 100;
        costs[size_t(2 * nj + 1) * kSide + size_t(2 * ni + 1)] = 100;
        stack.push_back({ni, nj});
    }
    return costs;
}

void BM_Maze(benchmark::State& state) {
    const std::vector<int32_t> maze = Maze();
    const StepCostFunction cost = [&maze](int32_t x, int32_t y) { return maze[size_t(y) * kSide + size_t(x)]; };
    size_t length = 0;
    const uint64_t before = PathWork();
    for (auto _ : state) {
        const std::vector<Tile> path = Search(0, 0, kSide, kSide, cost, 1, 1, kSide - 3, kSide - 3, nullptr, kSide * kSide);
        length = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    if (length == 0) state.SkipWithError("the maze has no way through");
    Report(state, before, kSide * kSide);
    state.counters["path_tiles"] = static_cast<double>(length);
}
BENCHMARK(BM_Maze)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// An open map of 125 x 125 chunks of grass on the fake client, the player on it.
void BM_FindPathAcrossAnOpenMap(benchmark::State& state) {
    ashen::sim::FakeGame game;
    game.Play();
    ashen::game::Addresses = game.Addresses();
    game.SetTileTypes({{"none"}, {"Grass", 1}});
    const uintptr_t map = game.AddGameMap(2, 125, 125, "Plain");
    for (int32_t cy = 0; cy < 125; ++cy)
        for (int32_t cx = 0; cx < 125; ++cx) game.PlaceChunk(map, cx, cy, 1);
    game.SetChunkTiles(1, std::vector<int32_t>(ashen::game::kChunkEntries, 1));
    game.EnterWorld();
    const uintptr_t player = ashen::game::ObjectById(1001).record;
    ashen::game::Write<int32_t>(player + ashen::game::kObjectMap, 2);
    ashen::game::Write<int32_t>(player + ashen::game::kObjectX, 5);
    ashen::game::Write<int32_t>(player + ashen::game::kObjectY, 5);
    ashen::game::NewTick();

    const auto arg = [&state](int i) { return static_cast<int32_t>(state.range(i)); };
    const Tile from{arg(0), arg(1)}, to{arg(2), arg(3)};
    uint64_t most = 0;
    size_t length = 0;
    const uint64_t before = PathWork();
    for (auto _ : state) {
        const uint64_t start = PathWork();
        const std::vector<Tile> path = FindPath(from, to, nullptr, 1000000, 0);
        most = std::max(most, PathWork() - start);
        length = path.size();
        EndTickPathBudget();
    }
    Report(state, before, 2000 * 2000);
    state.counters["path_tiles"] = static_cast<double>(length);
    if (length == 0) state.SkipWithError("no path");
    if (most > static_cast<uint64_t>(kTickPathBudget)) state.SkipWithError("a search expanded more than a tick's budget");
    ashen::sim::FakeGame::StopPlaying();
}
BENCHMARK(BM_FindPathAcrossAnOpenMap)
    ->Args({5, 5, 1994, 1994})
    ->Args({5, 1000, 1994, 1000})
    ->Args({5, 5, 1994, 300})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(ashen::bench::kShortWorkSeconds);

}  // namespace
