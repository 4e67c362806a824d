// Decoding typed tables of about 5 MB generated as the client lays them out:
// an Encounters file (40 maps of 128 x 128 cells, most cells naming a few
// creatures, some named twice so that they merge) and a Recipes file (30
// trades and recipes of one to six materials). Decoding from memory, and
// reading and decoding the file as the table's first use does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/short_work.h"
#include "core/data/encounter_table.h"
#include "core/data/recipe_table.h"
#include "core/platform/platform.h"
#include "tools/table_writer.h"

namespace {

namespace data = ashen::data;
namespace platform = ashen::platform;
namespace tools = ashen::tools;

constexpr uint32_t kMask = 0x2468ACE1;
constexpr size_t kTargetBytes = 5u << 20;

// A small deterministic generator, the same on every run.
uint32_t Next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

const std::string& EncountersBytes() {
    static const std::string bytes = [] {
        uint32_t state = 1;
        std::vector<tools::EncounterMapEntry> maps;
        size_t words = 2;
        for (int32_t id = 0; words * 4 < kTargetBytes; ++id) {
            tools::EncounterMapEntry map{id, 128, 128, {}};
            words += 4;
            for (int32_t cell = 0; cell < 128 * 128 && words * 4 < kTargetBytes; ++cell) {
                if (Next(state) % 4 == 0) continue;  // a quarter of the cells hold nothing
                tools::EncounterMapEntry::Cell entry{cell, {}};
                for (uint32_t n = 1 + Next(state) % 5; n > 0; --n)
                    entry.creatures.push_back(static_cast<int32_t>(Next(state) % 3000));
                words += 2 + entry.creatures.size();
                map.cells.push_back(entry);
                if (Next(state) % 16 == 0) {  // named again further on: merged
                    map.cells.push_back({cell, {entry.creatures.front(), 7}});
                    words += 4;
                }
            }
            maps.push_back(std::move(map));
        }
        return tools::EncountersFile(kMask, maps);
    }();
    return bytes;
}

const std::string& RecipesBytes() {
    static const std::string bytes = [] {
        uint32_t state = 2;
        std::vector<data::Trade> trades;
        for (int32_t t = 0; t < 30; ++t) trades.push_back({t, "Trade " + std::to_string(t)});
        std::vector<data::Recipe> recipes;
        size_t size = 12 + 36 * trades.size();
        while (size < kTargetBytes) {
            data::Recipe recipe;
            recipe.product = static_cast<int32_t>(Next(state) % 20000);
            recipe.level = static_cast<int32_t>(Next(state) % 100);
            recipe.trade = static_cast<int32_t>(Next(state) % trades.size());
            recipe.unmappedB = static_cast<int32_t>(Next(state));
            for (uint32_t n = 1 + Next(state) % 6; n > 0; --n)
                recipe.materials.push_back({static_cast<int32_t>(Next(state) % 20000), 1 + static_cast<int32_t>(Next(state) % 20)});
            size += 24 + 8 * recipe.materials.size();
            recipes.push_back(std::move(recipe));
        }
        return tools::RecipesFile(kMask, trades, recipes);
    }();
    return bytes;
}

// Written once per run into the temporary folder, deleted at exit.
std::string WrittenFile(const char* name, const std::string& bytes) {
    const std::string path =
        platform::TempFolder() + "tarnwick-bench-" + name + "-" + std::to_string(platform::ProcessId());
    if (platform::WriteWhole(path, bytes, false) != platform::kOk) return {};
    return path;
}

// The handler is registered once the path is made, so that the path is
// destroyed after the handler has run.
const std::string& EncountersPath() {
    static const std::string path = WrittenFile("Data30", EncountersBytes());
    static const bool removedAtExit = std::atexit([] { platform::Delete(path); }) == 0;
    (void)removedAtExit;
    return path;
}

const std::string& RecipesPath() {
    static const std::string path = WrittenFile("Data32", RecipesBytes());
    static const bool removedAtExit = std::atexit([] { platform::Delete(path); }) == 0;
    (void)removedAtExit;
    return path;
}

void BM_Encounters_Decode(benchmark::State& state) {
    const std::string& bytes = EncountersBytes();
    data::EncounterTable table;
    for (auto _ : state) {
        if (!table.Decode(bytes, kMask)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(table.maps.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    size_t cells = 0;
    for (const data::EncounterMap& map : table.maps) cells += map.cells.size();
    state.counters["MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["maps"] = static_cast<double>(table.maps.size());
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_Encounters_Decode)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_Recipes_Decode(benchmark::State& state) {
    const std::string& bytes = RecipesBytes();
    data::RecipeTable table;
    for (auto _ : state) {
        if (!table.Decode(bytes, kMask)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(table.recipes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["recipes"] = static_cast<double>(table.recipes.size());
}
BENCHMARK(BM_Recipes_Decode)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// The whole first use: the file read from disk, then decoded.
void BM_ReadThenDecode(benchmark::State& state) {
    const bool encounters = state.range(0) == 0;
    const std::string& path = encounters ? EncountersPath() : RecipesPath();
    for (auto _ : state) {
        std::string bytes;
        if (!data::ReadWhole(path, bytes)) state.SkipWithError("read failed");
        const bool ok = encounters ? data::EncounterTable().Decode(bytes, kMask)
                                   : data::RecipeTable().Decode(bytes, kMask);
        if (!ok) state.SkipWithError("decode failed");
    }
    state.SetLabel(encounters ? "Encounters" : "Recipes");
}
BENCHMARK(BM_ReadThenDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

}  // namespace
