// Every built module together over a busy fake world: the system started
// into the fake client as the game starts it, a character in the world with
// a full backpack, open bags and banks, and many objects around; one game
// frame (the host's tick with every module's) and one overlay frame drawn
// headless (every module's windows). The modules' own figures follow.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "learned/effects.h"
#include "modules/buff_bar.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "tests/support/headless_frame.h"

namespace {

namespace platform = ashen::platform;
using ashen::sim::FakeCharacter;
using ashen::sim::FakeGame;
using ashen::sim::FakeThing;

constexpr uintptr_t kGameWindow = 0x1000;
constexpr uint64_t kFrameMs = 16;

// `count` things named after `prefix`, stacks and single ones.
std::vector<FakeThing> Things(const std::string& prefix, int count) {
    std::vector<FakeThing> things;
    for (int i = 0; i < count; ++i) things.push_back({prefix + " " + std::to_string(i), 1 + i % 7 * 25});
    return things;
}

FakeCharacter BusyCharacter() {
    FakeCharacter busy{.name = "Wren", .server = "Dawnmere"};
    busy.carried = Things("Ore", 30);
    for (int bag = 0; bag < 6; ++bag)
        busy.carried.push_back({.name = "Bag " + std::to_string(bag), .inside = Things("Gem " + std::to_string(bag), 40)});
    busy.carried.push_back({"Gold", 12345});
    for (uint32_t slot = 0; slot < 14; ++slot) busy.worn[slot] = {"Armour " + std::to_string(slot)};
    busy.bank = Things("Bank thing", 320);
    busy.sharedBank = Things("Shared thing", 320);
    busy.bankOpen = busy.sharedBankOpen = true;
    return busy;
}

// The system started in a game folder of its own over the busy world, its
// first frames run; stopped and cleaned up at the end.
class Session {
public:
    Session() {
        m_folder = platform::TempFolder() + "tarnwick-bench-modules-" + std::to_string(platform::ProcessId());
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        m_clock.tickMs = 5000000;
        m_clock.machineCounter = true;
        ashen::sim::StartClock(m_clock, 1773489600, 3600);
        platform::UseFakeInput(true);
        platform::SetFakeOwnWindow(kGameWindow);
        platform::SetFakeForegroundWindow(kGameWindow);
        m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
        m_game.PlayCharacter(BusyCharacter());
        for (uint32_t id = 0; id < 300; ++id)
            m_game.AddObject({.id = 7000 + id, .type = 1, .x = 90 + int32_t(id % 20), .y = 90 + int32_t(id / 20),
                              .map = 1, .health = 10, .maxHealth = 10, .flags = 1, .name = "Passer-by"});
        m_game.Play();
        m_block.size = sizeof m_block;
        m_block.version = 1;
        m_started = AshenStart(&m_block) != 0;
        Frame();
        ashen::test::SetUpPlayedOverlay(kGameWindow);
        // Long enough for every module to be past its waits.
        for (int i = 0; i < 2000; ++i) Frame();
    }
    ~Session() {
        AshenStop();
        ashen::test::EndPlayedOverlay();
        ashen::files::Flush(15000);
        FakeGame::StopPlaying();
        platform::UseFakeClock(nullptr);
        platform::UseFakeInput(false);
        std::filesystem::current_path(platform::TempFolder());
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Started() const { return m_started; }
    void Frame() {
        ashen::sim::AdvanceClock(m_clock, kFrameMs);
        m_game.Update();
    }

private:
    std::string m_folder;
    platform::FakeClock m_clock;
    FakeGame m_game;
    loader::LoaderBlock m_block{};
    bool m_started = false;
};

void BM_ModulesGameFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    for (auto _ : state) session.Frame();
}
BENCHMARK(BM_ModulesGameFrame);

void BM_ModulesOverlayFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    for (auto _ : state) {
        session.Frame();
        ashen::test::HeadlessFrame();
    }
}
BENCHMARK(BM_ModulesOverlayFrame);

// ---- the buff bar

constexpr int64_t kBuffNow = 1773489600000;  // Unix ms

// A full board of 64 effects of every kind, none about to end, and a full
// store of 400 learned lengths, a quarter of them lengths of those effects.
void FillBuffs(int64_t now) {
    effects::g_store.m_rows.clear();
    for (int i = 0; i < 400; ++i)
        buffbar::LearnLength((i % 4 == 0 ? "Buff " : "Other ") + std::to_string(i / 4), 60000 + i, now / 1000 * 1000);
    std::vector<effects::Active>& active = effects::TheBoard().active;
    active.clear();
    for (int i = 0; i < 64; ++i) {
        effects::Active a;
        a.kind = i % 8 < 4 ? effects::kSpell : i % 8 - 3;
        a.name = "Buff " + std::to_string(i);
        a.by = i % 3 ? "Spider" : "";
        a.detail = a.kind == effects::kSpell ? "Strength +5" : "";
        a.since = i % 5 ? now - 1000 * i : 0;
        a.noticed = now - 1000 * i;
        a.until = i % 2 ? now + 3600000 + i : 0;
        a.told = true;
        active.push_back(a);
    }
}

// The half-second update over the full board, the flags unchanged.
void BM_BuffBarUpdate(benchmark::State& state) {
    FillBuffs(kBuffNow);
    effects::Board& board = effects::TheBoard();
    buffbar::Watch watch{"Wren", true, buffbar::kPoisoned};
    const buffbar::Reading reading{"Wren", false, buffbar::kPoisoned};
    const buffbar::Warning warning{true, 60};
    for (auto _ : state) {
        buffbar::Outcome outcome = buffbar::Update(board, watch, reading, warning, "Might, Buff 3, =Ward", kBuffNow);
        benchmark::DoNotOptimize(outcome);
    }
    if (board.active.size() != 64) state.SkipWithError("the board changed");
}
BENCHMARK(BM_BuffBarUpdate);

// One frame of the bar with 64 rows: the module's drawing alone, timed inside
// a Dear ImGui frame of its own (the text log of the headless frames off).
void BM_BuffBarFrame(benchmark::State& state) {
    Session session;
    ashen::Module* bar = nullptr;
    {
        const auto hold = ashen::internal::LockHost();
        bar = ashen::internal::ModuleNamed("Buff Bar");
        if (bar) ashen::sdk::Hold(*bar, ashen::sdk::UserOwner());
    }
    if (!session.Started() || !bar) {
        state.SkipWithError("the system or the buff bar did not start");
        return;
    }
    FillBuffs(platform::UnixMs());
    ashen::test::HeadlessFrame();
    ImGuiIO& io = ImGui::GetIO();
    for (auto _ : state) {
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::LogFinish();
        const auto start = std::chrono::steady_clock::now();
        bar->OnDraw();
        const auto end = std::chrono::steady_clock::now();
        ImGui::EndFrame();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    effects::TheBoard().active.clear();
}
// One session a process: the system starts once (the host makes its modules at the first start).
BENCHMARK(BM_BuffBarFrame)->UseManualTime()->Iterations(20000);

}  // namespace
