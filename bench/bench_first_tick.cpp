// The first tick with the busiest world's world file in the game folder
// (every learned store at its capacity, the map names at 1,000,000 rows):
// the system started into the busy fake client as the game starts it, every
// built module registered, then its first game frame, in which the modules
// are made and the settings and every store are loaded. Timed on the game's
// thread, in wall and processor time: the first frame right after the start,
// and the first frame a second after the start, as when the game shows its
// login screen first (the files are read ahead meanwhile; the frame waits
// for whatever of that is not done). Each round starts the system afresh in a
// game folder of its own; the median and the worst round are counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/busy_world.h"
#include "bench/save_rig.h"
#include "core/files/writer.h"
#include "core/host/creation.h"
#include "core/host/guard.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "learned/store.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"

namespace {

namespace platform = ashen::platform;
namespace settings = ashen::settings;
using ashen::sim::FakeGame;

constexpr uintptr_t kGameWindow = 0x1000;
constexpr uint64_t kFrameMs = 16;

// The process's folder, gone at exit.
const std::string& ProcessFolder() {
    static const std::string folder = ashen::bench::MakeProcessFolder("first-tick");
    return folder;
}

const std::string& BusiestWorldFile() { return ashen::bench::BusiestWorldFile(ProcessFolder()); }

// One start of the system in a fresh game folder that holds the world file,
// as a new load of the library finds the process; stopped and cleaned up at
// the end.
class Start {
public:
    Start() {
        static int starts = 0;
        m_folder = ProcessFolder() + "/start-" + std::to_string(++starts);
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(BusiestWorldFile(), m_folder + "/Tarnwick.world.ini");
        std::filesystem::current_path(m_folder);
        m_clock.tickMs = 5000000;
        m_clock.machineCounter = true;
        ashen::sim::StartClock(m_clock, 1773489600, 3600);
        platform::UseFakeInput(true);
        platform::SetFakeOwnWindow(kGameWindow);
        platform::SetFakeForegroundWindow(kGameWindow);
        ashen::bench::LayBusyWorld(m_game, 0);
        m_game.Play();
        // Nothing of the last start's files is held, as in a new load of the library.
        ashen::internal::detail::ForgetSession();
        ashen::bench::EmptyEveryStore();
        settings::g_worldSections.clear();
        settings::g_mainSections.clear();
        settings::g_asLoaded.clear();
        settings::ForgetWorldLoad();
        m_block.size = sizeof m_block;
        m_block.version = 1;
        m_started = AshenStart(&m_block) != 0;
    }
    ~Start() {
        AshenStop();
        ashen::internal::detail::WaitForWorkers(15000);
        ashen::files::Flush(15000);
        FakeGame::StopPlaying();
        platform::UseFakeClock(nullptr);
        platform::UseFakeInput(false);
        std::filesystem::current_path(ProcessFolder());
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    bool Started() const { return m_started; }
    // One game frame, timed among `frames`; its wall time in milliseconds.
    double TimedFrame(ashen::bench::GameThreadTimes& frames) {
        ashen::sim::AdvanceClock(m_clock, kFrameMs);
        return frames.Time([this] { m_game.Update(); });
    }

private:
    std::string m_folder;
    platform::FakeClock m_clock;
    FakeGame m_game;
    loader::LoaderBlock m_block{};
    bool m_started = false;
};

// The whole load of the settings and every store from the busiest world's
// files, as a first tick right after the start runs it: its wall time, and
// as counters the settings' part (the files read and parsed) and the stores'.
void BM_LoadBusiestWorld(benchmark::State& state) {
    const std::string& world = BusiestWorldFile();
    const std::string folder = world.substr(0, world.size() - std::string("Tarnwick.world.ini").size());
    ashen::bench::GameThreadTimes settingsTimes, storeTimes;
    for (auto _ : state) {
        ashen::bench::EmptyEveryStore();
        settings::g_worldSections.clear();
        settings::ForgetWorldLoad();
        settings::SetMainFile(folder + "Tarnwick.ini");
        const double ms = settingsTimes.Time([] { settings::LoadAll(); }) +
                          storeTimes.Time([] { ashen::learned::LoadAllStores(); });
        state.SetIterationTime(ms / 1000);
    }
    settingsTimes.Report(state, "settings");
    storeTimes.Report(state, "stores");
    state.counters["world_file_mb"] = static_cast<double>(std::filesystem::file_size(world)) / 1e6;
    ashen::bench::EmptyEveryStore();
    settings::g_worldSections.clear();
}
BENCHMARK(BM_LoadBusiestWorld)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// `waitMs` of real time between the start and the first frame; -1: the
// first frame comes once the files were read ahead, however long it took
// (its own share of the game's thread). A counter tells how often the load
// was done by the first frame.
void BM_FirstTick(benchmark::State& state) {
    const int64_t waitMs = state.range(0);
    BusiestWorldFile();
    ashen::bench::GameThreadTimes frames;
    double done = 0;
    double rounds = 0;
    for (auto _ : state) {
        Start start;
        if (!start.Started()) {
            state.SkipWithError("the system did not start");
            break;
        }
        if (waitMs > 0) platform::SleepMs(static_cast<uint32_t>(waitMs));
        if (waitMs < 0) ashen::internal::detail::WaitForLoadAhead(600000);
        if (ashen::internal::detail::WaitForLoadAhead(0)) ++done;
        state.SetIterationTime(start.TimedFrame(frames) / 1000);
        ++rounds;
    }
    frames.Report(state, "first_tick");
    state.counters["loaded_before"] = done / std::max(rounds, 1.0);
}
// A round starts the system and takes about as long as the load: a few
// rounds (make bench has ten minutes for every program).
BENCHMARK(BM_FirstTick)
    ->ArgName("after_ms")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(-1)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace
