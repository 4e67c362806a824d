// What the host adds to every game frame before any module works: one tick
// with idle modules, and the close-out of the frame's cost account, on the
// fake game client of the simulated session. The 64-bit Windows build runs it
// under wine64 as well, once more with the input read from the system.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/short_work.h"
#include "core/game/find_addresses.h"
#include "core/host/creation.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "sim/kit/fake_game.h"

namespace {

namespace internal = ashen::internal;
using ashen::Module;

// A module that does nothing; with a switch it is on by itself.
class Idle : public Module {
public:
    Idle(std::string name, bool withSwitch) : m_name(std::move(name)), m_withSwitch(withSwitch) {}
    const char* Title() override { return m_name.c_str(); }
    const char* Name() override { return m_name.c_str(); }
    bool HasSwitch() override { return m_withSwitch; }
    bool IsOn() override { return m_withSwitch; }
    void OnTick() override { benchmark::ClobberMemory(); }

private:
    std::string m_name;
    bool m_withSwitch;
};

// Hosts `count` idle modules as the first tick would have, without the files.
void HostIdleModules(int count, bool withSwitch) {
    internal::detail::ForgetSession();
    for (Module* module : internal::Modules()) delete module;
    internal::Entries().clear();
    internal::Modules().clear();
    std::vector<internal::Entry> entries;
    for (int i = 0; i < count; ++i) {
        internal::Entry entry;
        entry.module = new Idle("Idle" + std::to_string(i), withSwitch);
        internal::FillEntry(entry);
        entries.push_back(std::move(entry));
    }
    internal::TakeIntoHost(std::move(entries));
    internal::g_startTime = ashen::platform::TickCount();
    internal::g_modulesCreated = true;
}

// The tick with the input played (no system call) or read from the system:
// under wine each key state is a round trip that the fake input hides.
void HostTick(benchmark::State& state, bool realInput) {
    // The tick reads the game's memory: the fake client's, through its addresses.
    ashen::sim::FakeGame game;
    game.Play();
    if (!ashen::game::FindAddresses()) {
        state.SkipWithError("the fake game's addresses were not taken");
        return;
    }
    internal::InstallGuard();
    ashen::platform::UseFakeInput(!realInput);
    HostIdleModules(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        // The periodic save is not part of an idle tick.
        internal::g_lastSave = ashen::platform::TickCount();
        internal::OnUpdate();
        internal::AfterClientUpdate();
    }
    state.SetItemsProcessed(state.iterations());
    HostIdleModules(0, false);
    ashen::platform::UseFakeInput(false);
    ashen::sim::FakeGame::StopPlaying();
}

void BM_HostTick(benchmark::State& state) { HostTick(state, false); }
BENCHMARK(BM_HostTick)
    ->ArgNames({"modules", "switched_on"})
    ->Args({0, 0})
    ->Args({30, 0})
    ->Args({30, 1})
    ->MinTime(ashen::bench::kShortWorkSeconds);

#if defined(_WIN32)
// The keys and the window in front as the game's thread reads them.
void BM_HostTickRealInput(benchmark::State& state) { HostTick(state, true); }
BENCHMARK(BM_HostTickRealInput)
    ->ArgNames({"modules", "switched_on"})
    ->Args({0, 0})
    ->Args({30, 0})
    ->Args({30, 1})
    ->MinTime(ashen::bench::kShortWorkSeconds);
#endif

}  // namespace
