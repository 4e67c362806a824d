// The fault guard's cost around every module operation.
#include <benchmark/benchmark.h>

#include "bench/short_work.h"
#include "core/host/guard.h"

namespace {

// A module whose tick only forces a memory barrier, so a guarded tick's timed cost is almost all
// the guard's own.
class Idle : public ashen::Module {
public:
    const char* Title() override { return "Idle"; }
    const char* Name() override { return "Idle"; }
    void OnTick() override { benchmark::ClobberMemory(); }
};

void BM_CallGuarded(benchmark::State& state) {
    // Installed before the loop, so installing stays out of the timed rounds.
    ashen::internal::InstallGuard();
    // The lambda's only work is a compiler barrier, and DoNotOptimize keeps the guard's result
    // live so the call is not dropped.
    for (auto _ : state) benchmark::DoNotOptimize(ashen::internal::CallGuarded([] { benchmark::ClobberMemory(); }));
}
BENCHMARK(BM_CallGuarded)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_Guarded(benchmark::State& state) {
    ashen::internal::InstallGuard();
    Idle module;
    for (auto _ : state) {
        // The same barrier, reached through a module and an operation name; the gap from
        // BM_CallGuarded is what that route adds.
        benchmark::DoNotOptimize(ashen::internal::Guarded(module, "OnTick", [&] { module.OnTick(); }));
    }
}
BENCHMARK(BM_Guarded)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_GuardedCore(benchmark::State& state) {
    ashen::internal::InstallGuard();
    for (auto _ : state) {
        // Core work is guarded under a text label instead of a module.
        benchmark::DoNotOptimize(ashen::internal::GuardedCore("modal pump", [] { benchmark::ClobberMemory(); }));
    }
}
BENCHMARK(BM_GuardedCore)->MinTime(ashen::bench::kShortWorkSeconds);

}  // namespace
