// The stand-in game: a 64-bit Windows program that plays the game's
// executable under wine64. Like the game, it imports from steam_api.dll
// through its import table, so the loader's process attach runs at its start,
// before main; it then opens a window and runs a message loop with one frame
// of work per turn, which is where a main library's timers fire.
//
//   stand_in_game [--frames N] [--max-ms N]
//     --frames N   end after N frames (default: run until the window closes
//                  or the program is told to quit)
//     --max-ms N   end after N milliseconds at most (default 60000); the exit
//                  code is then 3
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The stand-in Steam API library answers every function with its own name.
extern "C" __declspec(dllimport) const char* SteamAPI_Init();
extern "C" __declspec(dllimport) const char* SteamAPI_RunCallbacks();
extern "C" __declspec(dllimport) const char* SteamAPI_Shutdown();
extern "C" __declspec(dllimport) const char* g_pSteamClientGameServer;

namespace {

constexpr const char* kWindowClass = "StandInGame";
constexpr DWORD kFrameMs = 16;
constexpr int kTimedOut = 3;

struct Options {
    long frames = 0;  // 0: no limit
    long maxMs = 60000;
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) options.frames = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--max-ms") == 0) options.maxMs = std::strtol(argv[i + 1], nullptr, 10);
    }
    return options;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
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

HWND OpenWindow(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassA(&windowClass)) return nullptr;
    HWND window = CreateWindowExA(0, kWindowClass, "Stand-in game", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  800, 600, nullptr, nullptr, instance, nullptr);
    if (!window) return nullptr;
    SetWindowPos(window, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    ShowWindow(window, SW_SHOW);
    return window;
}

// One frame of the game's own work.
void Frame() { SteamAPI_RunCallbacks(); }

// Runs the message loop: false when it ran out of time.
bool RunLoop(const Options& options) {
    const ULONGLONG started = GetTickCount64();
    for (long frames = 0; options.frames == 0 || frames < options.frames; ++frames) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Frame();
        const ULONGLONG elapsed = GetTickCount64() - started;
        if (elapsed >= static_cast<ULONGLONG>(options.maxMs)) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kFrameMs, QS_ALLINPUT);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    std::printf("stand-in game: SteamAPI_Init answers %s; g_pSteamClientGameServer holds %s\n", SteamAPI_Init(),
                g_pSteamClientGameServer);
    std::fflush(stdout);

    HWND window = OpenWindow(GetModuleHandleA(nullptr));
    if (!window) {
        std::printf("stand-in game: no window (error %lu)\n", GetLastError());
        return 2;
    }
    const bool inTime = RunLoop(options);
    // The window goes with the process: without a window manager (Xvfb),
    // wine waits two seconds for a destroyed window to be withdrawn.
    std::printf("stand-in game: SteamAPI_Shutdown answers %s\n", SteamAPI_Shutdown());
    std::printf("stand-in game: %s\n", inTime ? "ended" : "ran out of time");
    return inTime ? 0 : kTimedOut;
}
