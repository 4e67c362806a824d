// The stand-in game: a 64-bit Windows program that plays the game's
// executable under wine64. Like the game, it imports from steam_api.dll
// through its import table, so the loader's process attach runs at its start,
// before main; it imports Direct3DCreate9, ShowWindow, SetWindowPos and
// GetAdaptersInfo as the game does. It opens a window and runs a message loop
// with one frame per turn: the client's update (played by stand_in_client.dll,
// which also hands the main library the client's addresses), then a Direct3D
// device cleared to the game's colour and presented. A WM_SIZE that the game
// sees restored makes a new device of that size.
//
//   stand_in_game [--frames N] [--max-ms N] [--picture PATH] [--close]
//     --frames N      end after N frames (default: run until the window closes
//                     or the program is told to quit)
//     --max-ms N      end after N milliseconds at most (default 60000); the
//                     exit code is then 3
//     --picture PATH  press the menu key, and write a frame with the menu open
//                     to PATH (PNG)
//     --close         end by closing the window, as the player does
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/game/played_game.h"
#include "sim/game/rig.h"

// The stand-in Steam API library answers every function with its own name.
extern "C" __declspec(dllimport) const char* SteamAPI_Init();
extern "C" __declspec(dllimport) const char* SteamAPI_RunCallbacks();
extern "C" __declspec(dllimport) const char* SteamAPI_Shutdown();
extern "C" __declspec(dllimport) const char* g_pSteamClientGameServer;
// The client's update, played by stand_in_client.dll.
extern "C" __declspec(dllimport) void StandInClientUpdate();

// The client's addresses, filled in by stand_in_client.dll at its start.
extern "C" __declspec(dllexport) ashen::game::PlayedGame TarnwickPlayedGame;
ashen::game::PlayedGame TarnwickPlayedGame;

namespace {

constexpr DWORD kFrameMs = 16;
constexpr int kTimedOut = 3;
constexpr int kMenuKey = VK_INSERT;
// The picture: the menu key goes down at this frame, up a few frames later,
// and the frame is read back once the menu has been drawn a while.
constexpr long kPressAt = 20;
constexpr long kReleaseAt = 24;
constexpr long kPictureAt = 40;

struct Options {
    long frames = 0;  // 0: no limit
    long maxMs = 60000;
    std::string picture;
    bool close = false;
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && more) options.frames = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--max-ms") == 0 && more) options.maxMs = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--picture") == 0 && more) options.picture = argv[++i];
        else if (std::strcmp(argv[i], "--close") == 0) options.close = true;
    }
    if (!options.picture.empty() && options.frames != 0 && options.frames <= kPictureAt) options.frames = kPictureAt + 1;
    return options;
}

// A device of this size is wanted (a WM_SIZE the game saw restored).
int g_wantedWidth = 0;
int g_wantedHeight = 0;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (wParam == SIZE_RESTORED && LOWORD(lParam) > 0 && HIWORD(lParam) > 0) {
            g_wantedWidth = LOWORD(lParam);
            g_wantedHeight = HIWORD(lParam);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// One frame of the game's own work.
void Frame(ashen::sim::GameRig& rig) {
    StandInClientUpdate();
    SteamAPI_RunCallbacks();
    if (g_wantedWidth > 0 && rig.Device()) {
        rig.MakeDevice(g_wantedWidth, g_wantedHeight);
        g_wantedWidth = g_wantedHeight = 0;
    }
    rig.Frame();
}

void TakePicture(const ashen::sim::GameRig& rig, const std::string& path) {
    const ashen::sim::Picture picture = rig.ReadBack();
    if (picture.pixels.empty() || !ashen::sim::WritePng(picture, path)) {
        std::printf("stand-in game: the picture could not be written to %s\n", path.c_str());
        return;
    }
    std::printf("stand-in game: a frame with the menu open is in %s (%zu of %zu pixels drawn over the game's)\n",
                path.c_str(), picture.CountOtherThan(ashen::sim::GameRig::kGameColour), picture.pixels.size());
}

// Runs the message loop: false when it ran out of time.
bool RunLoop(ashen::sim::GameRig& rig, const Options& options) {
    const ULONGLONG started = GetTickCount64();
    bool closing = false;
    for (long frames = 0;; ++frames) {
        if (options.frames != 0 && frames >= options.frames) {
            if (!options.close) return true;
            if (!closing) PostMessageA(rig.Window(), WM_CLOSE, 0, 0);
            closing = true;
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (!options.picture.empty()) {
            if (frames == kPressAt) ashen::sim::GameRig::PressKey(kMenuKey, true);
            if (frames == kReleaseAt) ashen::sim::GameRig::PressKey(kMenuKey, false);
            if (frames == kPictureAt) TakePicture(rig, options.picture);
        }
        Frame(rig);
        const ULONGLONG elapsed = GetTickCount64() - started;
        if (elapsed >= static_cast<ULONGLONG>(options.maxMs)) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kFrameMs, QS_ALLINPUT);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    std::printf("stand-in game: SteamAPI_Init answers %s; g_pSteamClientGameServer holds %s\n", SteamAPI_Init(),
                g_pSteamClientGameServer);
    std::fflush(stdout);

    ashen::sim::GameRig rig(&WindowProcedure);
    if (!rig.Window()) {
        std::printf("stand-in game: no window (error %lu)\n", GetLastError());
        return 2;
    }
    const HRESULT made = rig.MakeDevice();
    if (FAILED(made)) std::printf("stand-in game: no Direct3D device (%08lX)\n", static_cast<unsigned long>(made));
    const bool inTime = RunLoop(rig, options);
    std::printf("stand-in game: SteamAPI_Shutdown answers %s\n", SteamAPI_Shutdown());
    std::printf("stand-in game: %s\n", inTime ? "ended" : "ran out of time");
    std::fflush(stdout);
    return inTime ? 0 : kTimedOut;
}
