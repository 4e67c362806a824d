// The game's frame (the client's update, clear + Present) under wine64, side
// by side: without the system, with it attached and every module running over
// the busiest world of the host's whole-system benchmark (bench/busy_world.h)
// with the menu closed (the version tag in its default corner), and with the
// menu open on the heaviest page; and
// the overlay's own work of a frame (the menu key and the Dear ImGui frame up
// to its render, without Direct3D) with the menu closed and open, beside what
// the frame asks of the system. The map window, open in the busiest world,
// is closed for one case: the difference is its share. Allocations are
// counted per frame: the system's (operator new) and Dear ImGui's; so are the
// overlay textures written (locks for writing: a texture built and uploaded
// again), and the last frame's geometry (vertices, triangles, draw calls) is
// reported beside its time. Under wine the calls to the
// system are round trips to the wine server, and Direct3D draws in software
// on the processor: the whole frames are noisy, and an open menu's pixels
// cost the processor what they cost a graphics card elsewhere.
//
// The benchmarks run in the order written: the first measures the game alone,
// the second starts the system into this program (which plays the game: its
// imports are replaced, its device hooked), the rest measure with it.
// Before <windows.h>, whose macros `near` and `far` break the learned rows' headers.
#include "bench/busy_world.h"

#include <windows.h>

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_impl_win32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/host/cost.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"
#include "core/update/build_watch.h"
#include "core/platform/platform.h"
#include "loader/loader_block.h"
#include "sim/game/rig.h"
#include "sim/kit/fake_game.h"

namespace {

std::atomic<uint64_t> g_allocations{0};
// Locks of overlay textures for writing: each one is a texture built and
// uploaded again.
uint64_t g_textureWrites = 0;

// The device's texture calls, with the locks for writing counted.
const ashen::overlay::TextureCalls& CountingTextureCalls() {
    static const ashen::overlay::TextureCalls calls = [] {
        ashen::overlay::TextureCalls counting = ashen::overlay::backend::DeviceTextureCalls();
        counting.lock = [](void* texture, bool readOnly, int width, int height, uint8_t*& bits, int& pitch) {
            if (!readOnly) ++g_textureWrites;
            return ashen::overlay::backend::DeviceTextureCalls().lock(texture, readOnly, width, height, bits, pitch);
        };
        return counting;
    }();
    return calls;
}

void* CountedAlloc(size_t size, void*) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountedFree(void* block, void*) { std::free(block); }

// The game: its window and device, its client, and the system once started.
struct Game {
    Game() {
        folder = std::filesystem::temp_directory_path() / ("tarnwick-bench-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        client.UseImportsOf(ashen::platform::MainImage());
        ashen::bench::LayBusyWorld(client, 200);
        client.Play();
        rig = std::make_unique<ashen::sim::GameRig>();
        rig->MakeDevice();
    }

    void Attach() {
        if (attached) return;
        attached = true;
        block.size = sizeof block;
        block.version = 1;
        ashen::overlay::detail::UseTextureCalls(&CountingTextureCalls());
        AshenStart(&block);
        // The game's Direct3D object and device are made again through the
        // replaced calls, as the game makes them after its start; the first
        // frames set the overlay up.
        rig->Release();
        rig->MakeDevice();
        // The version tag where the Window page puts it by default: bottom right.
        ashen::internal::SetVersionTagCorner(4);
        for (int i = 0; i < 3; ++i) Frame();
        places = ashen::bench::LayBusiestWorld(client);
        // Every module past its first passes: ten seconds of play, 600
        // frames at 60 a second. Under wine, where the map window's frames
        // take several times that, the ten seconds bound the frames.
        const double start = ashen::platform::PerfMs();
        for (int i = 0; i < 600 && (i < 60 || ashen::platform::PerfMs() - start < 10000); ++i) Frame();
        // The player's mouse rests over the game's window: the Win32 back end
        // follows it by its messages.
        POINT point = {700, 500};
        ClientToScreen(rig->Window(), &point);
        SetCursorPos(point.x, point.y);
        SendMessageA(rig->Window(), WM_MOUSEMOVE, 0, MAKELPARAM(700, 500));
        rig->Pump();
        ImGui::SetAllocatorFunctions(&CountedAlloc, &CountedFree);
    }

    void Frame() {
        client.Update();
        rig->Frame();
    }

    std::filesystem::path folder;
    ashen::sim::FakeGame client;
    std::unique_ptr<ashen::sim::GameRig> rig;
    loader::LoaderBlock block;
    bool attached = false;
    ashen::places::Registration places;
};

Game& TheGame() {
    static Game* game = new Game;
    return *game;
}

// The overlay's own work of a frame on each page of the menu; the page whose
// frames cost most, found once.
const std::string& HeaviestPage() {
    static const std::string heaviest = [] {
        std::vector<std::string> pages = {"Home"};
        for (const ashen::internal::Entry& entry : ashen::internal::Entries()) pages.push_back(entry.name);
        std::string most;
        double mostMs = -1;
        for (const std::string& page : pages) {
            ashen::overlay::OpenMenuAt(page.c_str());
            for (int i = 0; i < 3; ++i) TheGame().Frame();
            const double start = ashen::platform::PerfMs();
            for (int i = 0; i < 20; ++i) {
                ashen::overlay::MenuKeyStep();
                ashen::overlay::BuildFrame();
            }
            const double ms = (ashen::platform::PerfMs() - start) / 20;
            if (ms > mostMs) {
                mostMs = ms;
                most = page;
            }
        }
        return most;
    }();
    return heaviest;
}

// The map window of the busiest world, shown or not.
void ShowMapWindow(bool shown) {
    const auto hold = ashen::internal::LockHost();
    if (ashen::Module* map = ashen::internal::ModuleNamed("Map")) map->Switch(shown);
}

void SetMenu(bool open) {
    if (open)
        ashen::overlay::OpenMenuAt(HeaviestPage().c_str());
    else
        ashen::overlay::OpenMenuAt("");
    // The menu window is made at its first frame.
    for (int i = 0; i < 3; ++i) TheGame().Frame();
}

// What the frames of a benchmark added: allocations, and the time of the
// host's cost section of the overlay's frame (everything the system does in
// the game's Present before the game's own).
struct Added {
    uint64_t allocations = g_allocations.load();
    uint64_t textureWrites = g_textureWrites;
    ashen::internal::CostStats section = Section();

    static ashen::internal::CostStats Section() {
        const auto it = ashen::internal::g_sectionCosts.find("drawing the SDK's windows");
        return it == ashen::internal::g_sectionCosts.end() ? ashen::internal::CostStats() : it->second;
    }

    void Report(benchmark::State& state) const {
        const double frames = static_cast<double>(state.iterations());
        state.counters["allocations/frame"] = static_cast<double>(g_allocations.load() - allocations) / frames;
        state.counters["texture writes/frame"] = static_cast<double>(g_textureWrites - textureWrites) / frames;
        // What the last frame handed to Direct3D.
        if (const ImDrawData* data = ImGui::GetDrawData()) {
            int commands = 0;
            for (const ImDrawList* list : data->CmdLists) commands += list->CmdBuffer.Size;
            state.counters["vertices"] = data->TotalVtxCount;
            state.counters["triangles"] = data->TotalIdxCount / 3;
            state.counters["draw calls"] = commands;
        }
        const ashen::internal::CostStats now = Section();
        if (now.m_count > section.m_count)
            state.counters["overlay us/frame"] =
                1000.0 * (now.m_totalMs - section.m_totalMs) / static_cast<double>(now.m_count - section.m_count);
    }
};

void GameFrameAlone(benchmark::State& state) {
    Game& game = TheGame();
    for (auto _ : state) game.Frame();
}

void GameFrameWithSystem(benchmark::State& state, bool menuOpen, bool mapWindow) {
    Game& game = TheGame();
    game.Attach();
    ShowMapWindow(mapWindow);
    SetMenu(menuOpen);
    if (menuOpen) state.SetLabel(HeaviestPage());
    const Added added;
    for (auto _ : state) game.Frame();
    added.Report(state);
    ShowMapWindow(true);
}

// The overlay's own work of a frame: the menu key, the Dear ImGui frame and
// every module's drawing up to the render; no Direct3D.
void OverlayWork(benchmark::State& state, bool menuOpen) {
    Game& game = TheGame();
    game.Attach();
    SetMenu(menuOpen);
    ImGuiIO& io = ImGui::GetIO();
    const Added added;
    for (auto _ : state) {
        io.DeltaTime = 1.0f / 60;
        ashen::overlay::MenuKeyStep();
        ashen::overlay::BuildFrame();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    added.Report(state);
}

// The whole frame varies with wine's software rendering: each is measured
// five times and reported by its median.
BENCHMARK(GameFrameAlone)
    ->Name("game frame/without the system")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(GameFrameWithSystem, closed, false, true)
    ->Name("game frame/with the system, menu closed")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(GameFrameWithSystem, no_map, false, false)
    ->Name("game frame/with the system, menu closed, map window closed")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(GameFrameWithSystem, open, true, true)
    ->Name("game frame/with the system, menu open")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// What the frame asks of the system each frame (the menu key, the window in
// front, the client area, the time): cheap on Windows, round trips to the
// wine server here.
void SystemCallsOfAFrame(benchmark::State& state) {
    HWND window = TheGame().rig->Window();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetAsyncKeyState(VK_INSERT));
        benchmark::DoNotOptimize(GetForegroundWindow());
        RECT client;
        GetClientRect(window, &client);
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        benchmark::DoNotOptimize(now);
    }
}

// Dear ImGui's Win32 back end's part of a frame.
void Win32BackEndFrame(benchmark::State& state) {
    TheGame().Attach();
    for (auto _ : state) ImGui_ImplWin32_NewFrame();
}

BENCHMARK(Win32BackEndFrame)->Name("Win32 back end's new frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(SystemCallsOfAFrame)->Name("system calls of a frame")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OverlayWork, closed, false)->Name("overlay's own work/menu closed")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OverlayWork, open, true)->Name("overlay's own work/menu open")->Unit(benchmark::kMicrosecond);

// Each module's mean tick and drawing over every frame above, from the host's
// cost record, the heaviest first.
void ModuleCosts(benchmark::State& state) {
    for (auto _ : state) {
    }
    struct Row {
        std::string title;
        double tick, drawing;
    };
    std::vector<Row> rows;
    for (const ashen::internal::Entry& entry : ashen::internal::Entries()) {
        const ashen::internal::ModuleCostView cost = ashen::internal::ModuleCostOf(entry.module);
        const auto mean = [](const ashen::internal::CostFigures& f) { return f.count ? f.totalMs / double(f.count) : 0.0; };
        rows.push_back({entry.title, mean(cost.tick), mean(cost.drawing)});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.tick + a.drawing > b.tick + b.drawing; });
    std::printf("\n  %-22s %12s %12s\n", "module", "mean tick", "mean draw");
    for (const Row& row : rows) std::printf("  %-22s %9.4f ms %9.4f ms\n", row.title.c_str(), row.tick, row.drawing);
    std::fflush(stdout);
}
BENCHMARK(ModuleCosts)->Name("each module's costs, printed")->Iterations(1);

}  // namespace

// Every allocation of the program through operator new, counted.
void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}
void operator delete(void* block, size_t) noexcept {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

BENCHMARK_MAIN();
