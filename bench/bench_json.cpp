// Reading a 1 MB JSON document (5,000 objects with strings, numbers and
// nested arrays) with json::Read, beside nlohmann-json and RapidJSON reading
// the same text. Each figure covers reading and dropping the value.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/short_work.h"
#include "core/json/json.h"

namespace {

// glibc hands the top of its heap back to the system whenever a free leaves
// it above a threshold that it moves as it goes. In a loop that builds and
// drops a 1 MB document, whether every repetition then faults its pages in
// again depends on the layout that a reader's allocations happen to leave,
// and on the benchmarks run before it: a figure swings up to tenfold for
// reasons that are not the reader's. The thresholds are fixed here, for every
// reader alike, so each is measured reading into a warm heap, as in a game
// that runs for hours.
[[maybe_unused]] const bool g_warmHeap = [] {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
    return true;
}();

const std::string& Document() {
    static const std::string text = [] {
        std::string out = "[";
        for (int i = 0; i < 5000; ++i) {
            if (i) out += ",\n";
            const std::string n = std::to_string(i);
            out += "{\"id\":" + n + ",\"name\":\"Warden " + n + "\",\"zone\":\"\\\"Cinders\\\" \\u00e9\",\"level\":" +
                   std::to_string(i % 90) + ".5,\"hp\":-" + n + "e2,\"rare\":" + (i % 7 ? "false" : "true") +
                   ",\"note\":null,\"tags\":[\"melee\",\"night\"],\"drops\":[[" + n +
                   ",0.25,\"Iron Ore\"],[17,12.125,\"Bone Shard\"],[]]}";
        }
        out += "]";
        return out;
    }();
    return text;
}

void BM_JsonRead_Ours(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        json::Json value;
        size_t pos = 0;
        if (!json::Read(text, pos, value, 0) || value.items.size() != 5000) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonRead_Ours)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_JsonRead_Nlohmann(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(text);
        if (value.size() != 5000) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonRead_Nlohmann)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_JsonRead_RapidJson(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        rapidjson::Document value;
        value.Parse(text.c_str(), text.size());
        if (value.HasParseError() || value.Size() != 5000) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonRead_RapidJson)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

}  // namespace
