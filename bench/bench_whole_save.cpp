// The whole save of the busiest world: its world file (every learned store at
// its capacity, the map names at 1,000,000 rows) loaded, every store then told
// changed as a whole, and saved as the game's tick saves, the periodic save's
// frames one after another on the game's thread until it handed the files.
// Counters: the slowest of those frames in wall and processor time, the file
// writer's processor time for the save, the time until the files are on the
// disk, and the process's peak RSS during the save beside its RSS after the
// load. One case with the rows as loaded, one with every row's text changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/busy_world.h"
#include "bench/save_rig.h"
#include "core/files/writer.h"
#include "core/game/find_addresses.h"
#include "core/game/objects.h"
#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "learned/store.h"
#include "sim/kit/fake_game.h"

namespace {

namespace settings = ashen::settings;
namespace bench = ashen::bench;

constexpr int kFrameMs = 16;

const std::string& ProcessFolder() {
    static const std::string folder = bench::MakeProcessFolder("whole-save");
    return folder;
}

// A field of /proc/self/status ("VmRSS", "VmHWM"), in megabytes.
double StatusMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

// Starts the peak RSS again from the RSS now; false where the system does not.
bool ResetPeakRss() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

// The file writer's processor time so far, read on its thread in a job of
// its own, queued behind whatever was handed before.
double WriterCpuSeconds() {
    auto seconds = std::make_shared<std::atomic<double>>(-1.0);
    ashen::files::Enqueue([seconds] { seconds->store(bench::ThreadCpuSeconds()); });
    bench::WaitForWriter();
    return seconds->load();
}

// The busiest world's stores and settings as a first tick loads them from a
// copy of its files in a folder of the round's own. The round's process
// holds nothing loaded before.
void LoadBusiestWorld(int round) {
    const std::string folder = ProcessFolder() + "/round-" + std::to_string(round) + "/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(bench::BusiestWorldFile(ProcessFolder()), folder + "Tarnwick.world.ini",
                               std::filesystem::copy_options::overwrite_existing);
    settings::SetMainFile(folder + "Tarnwick.ini");
    settings::LoadAll();
    ashen::learned::LoadAllStores();
}

// Every store told changed as a whole; with `newTexts`, each row is first
// replaced by the next one's maker row, so that every row's text changes.
void TellEveryStoreChanged(bool newTexts, int64_t shift) {
    bench::ForEachStore([&](auto& store, auto make) {
        if (newTexts)
            for (size_t i = 0; i < store.m_rows.size(); ++i) store.m_rows[i] = make(static_cast<int64_t>(i) + shift);
        store.Changed(nullptr, true);
    });
}

// What one round measured.
struct Figures {
    double slowestWallMs = 0;
    double slowestCpuMs = 0;
    double frames = 0;
    double framesOverMs = 0;  // frames of over 1 ms of the game thread's processor time
    double writerCpuS = 0;
    double onDiskS = 0;
    double afterLoadMb = 0;
    double peakMb = -1;  // -1: the system keeps no peak that can be started again
    bool done = false;
};

// One round, in a process of its own: the load, the change untimed, then the
// save as the tick saves it, frame by frame, and the wait for the writer.
Figures Round(int round, bool newTexts) {
    Figures figures;
    // The writer's thread, as in the game; the process ends with it running.
    ashen::files::StartWriter();
    // The host's notes at a save read the game's memory: the fake client's.
    ashen::sim::FakeGame game;
    bench::LayBusyWorld(game, 0);
    game.Play();
    if (!ashen::game::FindAddresses()) return figures;
    // The objects' index, which a game frame makes before any save.
    ashen::game::InWorld();
    LoadBusiestWorld(round);
    TellEveryStoreChanged(newTexts, round);
    bench::WaitForWriter();
    // What the load let go of goes back to the system: the RSS is what the
    // loaded world holds.
    malloc_trim(0);
    figures.afterLoadMb = StatusMb("VmRSS");
    const bool peakKnown = ResetPeakRss();
    const double writerBefore = WriterCpuSeconds();
    const auto began = std::chrono::steady_clock::now();
    {
        const auto hold = ashen::internal::LockHost();
        // A frame every 16 ms, as the game draws them: the writer works
        // beside the game's thread while it waits for its next frame.
        auto next = std::chrono::steady_clock::now();
        const auto frame = [&figures, &next](auto part) {
            std::this_thread::sleep_until(next);
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameMs);
            const bench::ThreadTime time = bench::TimeOnThisThread(part);
            figures.slowestWallMs = std::max(figures.slowestWallMs, time.wallMs);
            figures.slowestCpuMs = std::max(figures.slowestCpuMs, time.cpuMs);
            if (time.cpuMs > 1) ++figures.framesOverMs;
            ++figures.frames;
        };
        frame([] { ashen::internal::StartSaveInTurns(); });
        while (ashen::internal::SaveInTurnsUnderWay()) frame([] { ashen::internal::SaveInTurns(); });
    }
    bench::WaitForWriter();
    figures.onDiskS = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    figures.writerCpuS = WriterCpuSeconds() - writerBefore;
    if (peakKnown) figures.peakMb = StatusMb("VmHWM");
    figures.done = true;
    return figures;
}

// `work` in a child process, its answer read back through a pipe: each round
// starts from a process that holds nothing of the rounds before it.
template <class Answer, class Work>
Answer InChild(Work work) {
    Answer answer{};
    int ends[2];
    if (pipe(ends) != 0) return answer;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const Answer made = work();
        const ssize_t wrote = write(ends[1], &made, sizeof made);
        _exit(wrote == static_cast<ssize_t>(sizeof made) ? 0 : 1);
    }
    close(ends[1]);
    if (child > 0) {
        if (read(ends[0], &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) answer = Answer{};
        waitpid(child, nullptr, 0);
    }
    close(ends[0]);
    return answer;
}

void BM_WholeSaveOfTheBusiestWorld(benchmark::State& state) {
    const bool newTexts = state.range(0) != 0;
    // The world file, made once in a child of its own.
    const std::string& folder = ProcessFolder();
    if (!InChild<bool>([&folder] { return !bench::BusiestWorldFile(folder).empty(); })) {
        state.SkipWithError("the busiest world's file was not made");
        return;
    }
    Figures worst;
    bool peakKnown = true;
    int round = 0;
    for (auto _ : state) {
        const int number = ++round;
        const Figures figures = InChild<Figures>([&] { return Round(number, newTexts); });
        if (!figures.done) {
            state.SkipWithError("a round did not end");
            return;
        }
        worst.slowestWallMs = std::max(worst.slowestWallMs, figures.slowestWallMs);
        worst.slowestCpuMs = std::max(worst.slowestCpuMs, figures.slowestCpuMs);
        worst.frames = std::max(worst.frames, figures.frames);
        worst.framesOverMs = std::max(worst.framesOverMs, figures.framesOverMs);
        worst.writerCpuS = std::max(worst.writerCpuS, figures.writerCpuS);
        worst.onDiskS = std::max(worst.onDiskS, figures.onDiskS);
        worst.afterLoadMb = std::max(worst.afterLoadMb, figures.afterLoadMb);
        peakKnown = peakKnown && figures.peakMb >= 0;
        worst.peakMb = std::max(worst.peakMb, figures.peakMb);
        state.SetIterationTime(figures.slowestWallMs / 1000);
    }
    state.counters["slowest_frame_ms"] = worst.slowestWallMs;
    state.counters["slowest_frame_cpu_ms"] = worst.slowestCpuMs;
    state.counters["frames"] = worst.frames;
    state.counters["frames_over_1ms_cpu"] = worst.framesOverMs;
    state.counters["writer_cpu_s"] = worst.writerCpuS;
    state.counters["on_disk_s"] = worst.onDiskS;
    state.counters["rss_after_load_mb"] = worst.afterLoadMb;
    if (peakKnown) {
        state.counters["peak_rss_mb"] = worst.peakMb;
        state.counters["peak_over_load"] = worst.peakMb / std::max(worst.afterLoadMb, 1.0);
    }
}
// Each round loads 38 MB of world file in a process of its own and saves over
// some ten seconds of frames: two rounds, the worst of each figure.
BENCHMARK(BM_WholeSaveOfTheBusiestWorld)
    ->ArgName("new_texts")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
