// The hot reload: on a timer of the game's window, so on the game's own
// thread between two of its messages, the running build is stopped and a
// copy of the installed one started; when that does not start, the build
// that ran before is brought back.
#include <cstring>

#include "loader/loader.h"

#ifndef TARNWICK_RELOAD_RETRY_MS
#define TARNWICK_RELOAD_RETRY_MS 100
#endif

namespace loader {

char g_pendingCopy[kPathChars];
int g_reloadTries;

namespace {

// How long to wait before asking a busy build again; the test builds shorten it.
constexpr UINT kRetryMs = TARNWICK_RELOAD_RETRY_MS;
constexpr int kMostTries = 100;
// What the busy answers stand for in the shipped build: 100 tries 100 ms apart.
constexpr int kBusySeconds = kMostTries * 100 / 1000;

void DropPendingCopy() {
    if (g_pendingCopy[0]) DeleteFileA(g_pendingCopy);
    g_pendingCopy[0] = '\0';
}

bool SamePath(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// The new build did not start: brings back the one that ran before from a
// fresh copy, when it was let go and did not run from the installed file.
void BringBack(const char* oldPath, bool freed) {
    if (freed && !SamePath(oldPath, g_installedPath)) {
        char copy[kPathChars];
        if (CopyForLoading(oldPath, copy)) {
            if (!SamePath(oldPath, g_previousPath)) DeleteFileA(oldPath);
            if (LoadAndStart(copy)) {
                Log("the installed build did not start; the one that ran before is running again");
                return;
            }
            DeleteFileA(copy);
        }
    }
    Log("the installed build did not start and the one before could not be brought back: the SDK is off until the "
        "game is restarted");
}

}  // namespace

void RequestReload(void* window) {
    if (!window || !g_library) return;
    g_reloadTries = 0;
    SetStatus("");
    SetTimer(static_cast<HWND>(window), kReloadTimerId, 1, &OnReloadTimer);
}

void CALLBACK OnReloadTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    KillTimer(window, id);
    if (!g_library || !g_stop) return;
    if (!g_pendingCopy[0] && !CopyForLoading(g_installedPath, g_pendingCopy)) {
        g_pendingCopy[0] = '\0';
        SetStatus("the installed Tarnwick.dll could not be copied");
        return;
    }

    const int answer = g_stop();
    if (answer == 0) {
        if (++g_reloadTries < kMostTries) {
            SetTimer(window, kReloadTimerId, kRetryMs, &OnReloadTimer);
            return;
        }
        Log("the game stayed in the SDK's code for %d seconds; the reload is put off", kBusySeconds);
        SetStatus("the game was busy; ask again");
        DropPendingCopy();
        return;
    }

    char oldPath[kPathChars];
    Format(oldPath, sizeof oldPath, "%s", g_loadedPath);
    const bool freed = answer == 1;
    if (freed)
        FreeLibrary(g_library);
    else
        Log("the SDK that ran could not be taken out of the game altogether and stays in memory, switched off");
    ++g_block.reloads;
    ForgetLibrary();
    SetStatus("");

    if (LoadAndStart(g_pendingCopy)) {
        if (freed && oldPath[0] && !SamePath(oldPath, g_installedPath) && !SamePath(oldPath, g_previousPath))
            DeleteFileA(oldPath);
        g_pendingCopy[0] = '\0';
        return;
    }
    DropPendingCopy();
    SetStatus("the installed build did not start, see Tarnwick.log");
    BringBack(oldPath, freed);
}

}  // namespace loader
