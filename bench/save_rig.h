// What the benchmarks of saves share: the settings files in a folder of
// their own and the file writer's thread running, as in the game, so that a
// save's time is the game thread's part of it alone.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/platform/platform.h"
#include "core/settings/save.h"

namespace ashen::bench {

// A fresh folder "tarnwick-bench-<name>-<process>" of the temporary folder,
// gone with what it holds at exit. Made once by each caller.
inline std::string MakeProcessFolder(const std::string& name) {
    static std::vector<std::string>* made = new std::vector<std::string>;
    const std::string folder =
        platform::TempFolder() + "tarnwick-bench-" + name + "-" + std::to_string(platform::ProcessId());
    std::filesystem::create_directories(folder);
    if (made->empty()) {
        std::atexit([] {
            std::filesystem::current_path(platform::TempFolder());
            std::error_code ignored;
            for (const std::string& gone : *made) std::filesystem::remove_all(gone, ignored);
        });
    }
    made->push_back(folder);
    return folder;
}

// Once per process: the main file in a fresh folder of the temporary folder,
// and the writer started. The files go at exit.
inline void StartSaveRig() {
    static const bool started = [] {
        const std::string folder = MakeProcessFolder("saves") + "/";
        settings::SetMainFile(folder + "Tarnwick.ini");
        files::StartWriter();
        // Registered after the folder's removal: it runs first.
        std::atexit([] { files::StopWriter(60000); });
        return true;
    }();
    (void)started;
}

// Waits for the writer to finish the files handed to it (outside the timing).
inline void WaitForWriter() { files::Flush(600000); }

// The CPU time of the calling thread, in seconds.
inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One round of a benchmark of manual time: `change` untimed, then the game
// thread's part of a save timed (its wall time is the iteration's time, its
// CPU time goes to `threadCpu`), then the wait for the writer, untimed. The
// process's CPU time would count the writer's thread too.
template <class Change, class Part>
void SaveRound(benchmark::State& state, Change change, Part part, double& threadCpu) {
    change();
    const double cpuBefore = ThreadCpuSeconds();
    const auto before = std::chrono::steady_clock::now();
    part();
    const auto after = std::chrono::steady_clock::now();
    threadCpu += ThreadCpuSeconds() - cpuBefore;
    state.SetIterationTime(std::chrono::duration<double>(after - before).count());
    WaitForWriter();
}

// The wall and processor time `part` takes on the calling thread, in
// milliseconds.
struct ThreadTime {
    double wallMs = 0;
    double cpuMs = 0;
};
template <class Part>
ThreadTime TimeOnThisThread(Part part) {
    const double cpuBefore = ThreadCpuSeconds();
    const auto before = std::chrono::steady_clock::now();
    part();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count(),
            (ThreadCpuSeconds() - cpuBefore) * 1e3};
}

// The game thread's wall and processor times of the rounds of one kind of
// work, in milliseconds, reported as counters: their median and worst.
class GameThreadTimes {
public:
    // Times `part` on the calling thread; its wall time in milliseconds.
    template <class Part>
    double Time(Part part) {
        const ThreadTime time = TimeOnThisThread(part);
        Add(time.wallMs, time.cpuMs);
        return time.wallMs;
    }
    // A round timed elsewhere.
    void Add(double wallMs, double cpuMs) {
        m_wall.push_back(wallMs);
        m_cpu.push_back(cpuMs);
    }
    // name + "_median_ms", "_worst_ms", "_median_cpu_ms", "_worst_cpu_ms".
    void Report(benchmark::State& state, const std::string& name) const {
        if (m_wall.empty()) return;
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        state.counters[name + "_median_ms"] = median(m_wall);
        state.counters[name + "_worst_ms"] = *std::max_element(m_wall.begin(), m_wall.end());
        state.counters[name + "_median_cpu_ms"] = median(m_cpu);
        state.counters[name + "_worst_cpu_ms"] = *std::max_element(m_cpu.begin(), m_cpu.end());
    }

private:
    std::vector<double> m_wall;
    std::vector<double> m_cpu;
};

// The game thread's CPU time per round, in microseconds.
inline void ReportThreadCpu(benchmark::State& state, double threadCpu) {
    state.counters["thread_cpu_us"] =
        benchmark::Counter(threadCpu * 1e6 / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
}

}  // namespace ashen::bench
