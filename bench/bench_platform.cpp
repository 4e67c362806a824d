// Costs of the platform layer calls that the per-frame path makes.
#include <benchmark/benchmark.h>

#include "bench/short_work.h"
#include "core/platform/platform.h"

static void BM_TickCount(benchmark::State& state) {
    // DoNotOptimize keeps the returned count alive, so the compiler cannot drop the call and the
    // loop times the call itself.
    for (auto _ : state) benchmark::DoNotOptimize(ashen::platform::TickCount());
}
// Each benchmark here runs for at least the shared short minimum time, so that cheap calls still
// gather enough iterations.
BENCHMARK(BM_TickCount)->MinTime(ashen::bench::kShortWorkSeconds);

static void BM_PerfMs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ashen::platform::PerfMs());
}
BENCHMARK(BM_PerfMs)->MinTime(ashen::bench::kShortWorkSeconds);

static void BM_NameMatches(benchmark::State& state) {
    // The name differs from the pattern in letter case, and it has dotted parts where the pattern
    // has its star.
    const std::string name = "Tarnwick.1234.17.dll";
    for (auto _ : state) benchmark::DoNotOptimize(ashen::platform::NameMatches(name, "tarnwick.*.dll"));
}
BENCHMARK(BM_NameMatches)->MinTime(ashen::bench::kShortWorkSeconds);
