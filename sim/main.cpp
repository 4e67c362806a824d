// The simulated game session: plays the game's side on the host so that the
// main library runs as it would inside the client. It starts the system with
// a loader block, runs the client's frames on a simulated clock (each one a
// call of the client's update through the call site the system hooked),
// delivers server messages and client flushes, sits in a modal loop once,
// presses a key, and stops the system again.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "core/files/writer.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "core/stand_in/fake_game.h"
#include "core/stand_in/game.h"
#include "loader/loader_block.h"

namespace {

namespace platform = ashen::platform;
using ashen::stand_in::FakeGame;

constexpr uint64_t kFrameMs = 16;
// A little over ten minutes: long enough for the host's cost summary.
constexpr int kFrames = 38000;
constexpr int kKeyF5 = 0x74;
constexpr uintptr_t kGameWindow = 0x1000;

// A game folder of its own under the temporary folder, with the client's
// "Data" folder in it.
std::string MakeGameFolder() {
    for (unsigned n = 0;; ++n) {
        const std::string folder =
            platform::TempFolder() + "tarnwick-game-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(n);
        if (platform::MakeFolder(folder) != platform::kOk) continue;
        platform::MakeFolder(folder + "/Data");
        return folder + "/";
    }
}

// ---- the loader's side: named values kept across builds -------------------
std::map<std::string, int64_t> g_values;

int64_t GetValue(const char* name, uint32_t low, uint32_t high) {
    const int64_t fallback = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    if (!name) return fallback;
    const auto it = g_values.find(name);
    return it == g_values.end() ? fallback : it->second;
}

void SetValue(const char* name, uint32_t low, uint32_t high) {
    if (name) g_values[name] = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

const char* ReloadStatus() { return ""; }

// ---- the client's side -----------------------------------------------------
unsigned g_updates = 0;
unsigned g_pumps = 0;
void ClientUpdate() { ++g_updates; }
void ModalPump() { ++g_pumps; }
uintptr_t g_updateSite = reinterpret_cast<uintptr_t>(&ClientUpdate);
uintptr_t g_pumpSite = reinterpret_cast<uintptr_t>(&ModalPump);

FakeGame g_game;

// The client receives one server message: it handles it, with the taps around.
void ReceiveMessage(unsigned opcode, const std::string& bytes, bool tryStop) {
    if (g_game.beforeMessage) g_game.beforeMessage();
    if (tryStop)
        std::printf("sim: AshenStop while the client handles a server message answers %d\n", AshenStop());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (g_game.afterMessage) g_game.afterMessage(opcode, data, static_cast<unsigned>(bytes.size()));
}

void Flush(const std::string& bytes) {
    if (g_game.flushed)
        g_game.flushed(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

// Moves the simulated clock on, local time included.
void Advance(platform::FakeClock& clock, uint64_t ms) {
    const int64_t before = clock.unixSeconds;
    clock.Advance(ms);
    for (int64_t s = before; s < clock.unixSeconds; ++s) {
        if (++clock.local.second < 60) continue;
        clock.local.second = 0;
        if (++clock.local.minute < 60) continue;
        clock.local.minute = 0;
        ++clock.local.hour;
    }
}

// Prints what the log gained since the last call.
void PrintNewLogLines() {
    static size_t printed = 0;
    std::string text;
    if (platform::ReadWhole("Tarnwick.log", text) != platform::kOk || text.size() <= printed) return;
    std::fwrite(text.data() + printed, 1, text.size() - printed, stdout);
    printed = text.size();
}

void PrintFile(const std::string& path) {
    std::string text;
    if (platform::ReadWhole(path, text) != platform::kOk) {
        std::printf("sim: %s cannot be read\n", path.c_str());
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int main() {
    const std::string folder = MakeGameFolder();
    std::filesystem::current_path(folder);
    std::printf("sim: game folder %s\n", folder.c_str());

    platform::FakeClock clock;
    clock.tickMs = 5000000;
    clock.local = {2026, 12, 13, 20, 0, 0, 0, 0};
    platform::UseFakeClock(&clock);
    platform::UseFakeInput(true);
    platform::SetFakeOwnWindow(kGameWindow);
    platform::SetFakeForegroundWindow(kGameWindow);

    g_game.callClientUpdate = reinterpret_cast<uintptr_t>(&g_updateSite);
    g_game.fnClientUpdate = reinterpret_cast<uintptr_t>(&ClientUpdate);
    g_game.callModalPump = reinterpret_cast<uintptr_t>(&g_pumpSite);
    g_game.fnModalPump = reinterpret_cast<uintptr_t>(&ModalPump);
    std::strcpy(g_game.character, "Wren");
    g_game.inWorld = 1;
    ashen::stand_in::UseFakeGame(&g_game);

    loader::LoaderBlock block;
    block.size = sizeof block;
    block.version = 1;
    block.reloads = 0;
    block.GetValue = &GetValue;
    block.SetValue = &SetValue;
    block.ReloadStatus = &ReloadStatus;
    std::printf("sim: AshenStart answers %d\n", AshenStart(&block));
    ashen::files::Flush(5000);
    PrintNewLogLines();

    bool iniShown = false;
    for (int frame = 0; frame < kFrames; ++frame) {
        Advance(clock, kFrameMs);
        ashen::stand_in::CallThrough(g_game.callClientUpdate);

        if (frame == 100) ReceiveMessage(12, std::string("\x0c\x05\x00\x01\x02", 5), false);
        if (frame == 101) Flush("hello");
        if (frame == 500) ReceiveMessage(40, "world-state", true);
        if (frame == 900) platform::SetFakeKey(kKeyF5, true);
        if (frame == 904) platform::SetFakeKey(kKeyF5, false);
        if (frame == 1200)
            for (int i = 0; i < 3; ++i) ashen::stand_in::CallThrough(g_game.callModalPump);
        if (frame == 2500) ReceiveMessage(12, std::string("\x0c\x06\x00\x01\x02\x03", 6), false);

        // Real time passes between the client's frames: the file writer keeps up.
        ashen::files::Flush(5000);
        PrintNewLogLines();
        if (!iniShown && platform::FileExists("Tarnwick.ini")) {
            iniShown = true;
            std::printf("sim: Tarnwick.ini was saved after %llu ms of simulated time:\n",
                        static_cast<unsigned long long>(ashen::sdk::MsSinceStart()));
            PrintFile("Tarnwick.ini");
        }
    }
    std::printf("sim: %d frames of %llu ms: %u client updates, %u modal pumps\n", kFrames,
                static_cast<unsigned long long>(kFrameMs), g_updates, g_pumps);

    const int stopped = AshenStop();
    PrintNewLogLines();
    std::printf("sim: AshenStop answers %d\n", stopped);
    std::printf("sim: the loader now holds build %lld\n", static_cast<long long>(g_values["build"]));
    std::printf("sim: the client's update site is %s\n",
                g_updateSite == reinterpret_cast<uintptr_t>(&ClientUpdate) ? "as it was" : "still patched");

    std::printf("sim: the game folder holds:");
    for (const std::string& name : platform::ListFolder(folder, "*")) std::printf(" %s", name.c_str());
    std::printf("\n");

    platform::UseFakeClock(nullptr);
    std::filesystem::current_path(platform::TempFolder());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
