// Loads the built main library as the loader does, starts it with a loader
// block, runs the client's frames through the call sites it hooked, stops it
// and unloads it, twenty times in a row. After each unload the library must
// leave the process: no thread of its own may keep it loaded.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "core/game/played_game.h"
#include "core/update/build_identity.h"
#include "loader/loader_block.h"
#include "sim/kit/fake_game.h"
#include "tests/support/test_support.h"

// The game that the library's FindAddresses finds in this program.
extern "C" __declspec(dllexport) ashen::game::PlayedGame TarnwickPlayedGame;
ashen::game::PlayedGame TarnwickPlayedGame;

namespace {

using StartFunction = int (*)(loader::LoaderBlock*);
using StopFunction = int (*)();

std::map<std::string, int64_t> g_values;

int64_t GetValue(const char* name, uint32_t low, uint32_t high) {
    const auto it = g_values.find(name ? name : "");
    if (it != g_values.end()) return it->second;
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

void SetValue(const char* name, uint32_t low, uint32_t high) {
    g_values[name] = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

std::string LibraryPath() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + "..\\core\\dll\\Tarnwick.dll";
}

int ThreadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

// Waits, a bounded time, for the library's worker threads to end and let go
// of it, and, when `threads` is not negative, for the process to have no
// more threads than that.
bool LibraryLeft(int threads) {
    for (int i = 0; i < 500; ++i) {
        if (!GetModuleHandleA("Tarnwick.dll") && (threads < 0 || ThreadsOfThisProcess() <= threads)) return true;
        Sleep(20);
    }
    return false;
}

TEST(MainLibrary, LoadStartTickStopUnloadTwentyTimes) {
    ashen::test::TempFolder folder;
    char oldFolder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, oldFolder);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));

    ashen::sim::FakeGame game;
    game.Play();  // its index answers for this game
    TarnwickPlayedGame = game.Played();
    const uintptr_t updateSite = game.Addresses().callClientUpdate;
    const uintptr_t packetSite = game.Addresses().callHandlePacket;
    int heard = 0;

    loader::LoaderBlock block;
    block.size = sizeof block;
    block.version = 1;
    block.GetValue = &GetValue;
    block.SetValue = &SetValue;

    const std::string path = LibraryPath();
    // Wine may start threads of its own at the first load; the count after
    // the first round is the one every later round must come back to.
    int threads = -1;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        block.reloads = static_cast<uint32_t>(round);
        HMODULE library = LoadLibraryA(path.c_str());
        ASSERT_NE(library, nullptr) << path;
        auto start = reinterpret_cast<StartFunction>(reinterpret_cast<void*>(GetProcAddress(library, "AshenStart")));
        auto stop = reinterpret_cast<StopFunction>(reinterpret_cast<void*>(GetProcAddress(library, "AshenStop")));
        ASSERT_NE(start, nullptr);
        ASSERT_NE(stop, nullptr);

        ASSERT_EQ(start(&block), 1);
        ASSERT_FALSE(game.Unpatched(updateSite));
        ASSERT_FALSE(game.Unpatched(packetSite));
        game.updates = 0;
        for (int frame = 0; frame < 50; ++frame) game.Update();
        // Stop answers busy inside the client's handling of a server message.
        game.Receive({{12, "abc"}, {13, "de"}}, [&] {
            ++heard;
            EXPECT_EQ(stop(), 0);
        });
        game.Flush("abc");
        game.ModalPump();
        EXPECT_EQ(game.updates, 50);

        ASSERT_EQ(stop(), 1);
        EXPECT_TRUE(game.Unpatched(updateSite));
        EXPECT_TRUE(game.Unpatched(packetSite));
        EXPECT_EQ(g_values["build"], 25);
        ASSERT_TRUE(FreeLibrary(library));
        ASSERT_TRUE(LibraryLeft(threads)) << "the library stays loaded, or a thread of it runs on: "
                                          << (GetModuleHandleA("Tarnwick.dll") ? "loaded, " : "unloaded, ")
                                          << ThreadsOfThisProcess() << " threads, " << threads << " before";
        if (round == 0) threads = ThreadsOfThisProcess();
    }

    std::string log;
    {
        FILE* file = std::fopen("Tarnwick.log", "rb");
        ASSERT_NE(file, nullptr);
        char piece[4096];
        size_t got;
        while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) log.append(piece, got);
        std::fclose(file);
    }
    size_t left = 0;
    for (size_t at = log.find("has left after"); at != std::string::npos; at = log.find("has left after", at + 1))
        ++left;
    EXPECT_EQ(left, 20u);
    EXPECT_EQ(heard, 20);
    EXPECT_NE(log.find("starting in the running game, in place of build 25"), std::string::npos);
    SetCurrentDirectoryA(oldFolder);
}

TEST(MainLibrary, CarriesItsBuildMarker) {
    int number = 0;
    std::string commit;
    ASSERT_TRUE(ashen::internal::ReadBuildMarker(LibraryPath(), number, commit));
    EXPECT_EQ(number, ashen::internal::BuildNumber());
    EXPECT_EQ(commit, ashen::internal::BuildCommit());
}

}  // namespace
