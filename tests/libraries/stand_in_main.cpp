// A stand-in for the main library, for the loader's tests. It is built under
// several names (STAND_IN_NAME, with a number STAND_IN_ID); its answers come
// from "stand-in.control" beside the installed library and it writes what it
// sees to "stand-in.record" there, one tab-separated line per event.
//
// Control lines: "<name> <key> <value>", keys:
//   start N      what AshenStart answers (default 1)
//   busy N       how many times AshenStop answers 0 first; -1: always
//   stop N       what AshenStop answers after that (default 1)
//   install F    at the first tick of a build started with the game, copy the
//                file F of the folder over the installed library
//   remove installed   at that tick, delete the installed library
//   request R    then ask for a reload: "window" (the game's window), "twice"
//                (two requests in a row) or "null" (a null window)
//   then null    once the reload status is not empty, ask again with a null
//                window
// A build started into the running game ends the game's message loop once
// the loader is done; so does a build that asked for a reload, once the
// reload status is not empty (or at the next tick after a null request).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "loader/loader_block.h"

namespace {

constexpr const char* kName = STAND_IN_NAME;
constexpr int64_t kId = STAND_IN_ID;
constexpr int64_t kUnset = -7;
constexpr UINT kTickMs = 10;

HMODULE g_self = nullptr;
loader::LoaderBlock* g_block = nullptr;
UINT_PTR g_tick = 0;
int g_stops = 0;
bool g_acted = false;
bool g_waiting = false;
bool g_askedWithNull = false;

std::string Folder() {
    std::string path = g_block && g_block->installedPath ? g_block->installedPath : "";
    return path.substr(0, path.find_last_of('\\') + 1);
}

std::string Setting(const std::string& key, const std::string& fallback) {
    std::ifstream in(Folder() + "stand-in.control");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, setting, value;
        if (words >> name >> setting >> value && name == kName && setting == key) return value;
    }
    return fallback;
}

int Number(const std::string& key, int fallback) {
    return std::atoi(Setting(key, std::to_string(fallback)).c_str());
}

void Record(const std::string& line) {
    std::ofstream out(Folder() + "stand-in.record", std::ios::app);
    out << kName << '\t' << line << '\n';
}

std::string OwnFile() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(g_self, path, MAX_PATH);
    return path;
}

std::string Status() { return g_block->ReloadStatus ? g_block->ReloadStatus() : "(none)"; }

HWND GameWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM into) -> BOOL {
            if (!IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(into) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The first tick of a build started with the game installs the next build
// and asks for the reload; later ticks wait for the reload's outcome.
void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_block) return;
    if (!g_acted) {
        g_acted = true;
        if (g_block->reloads != 0) return;
        const std::string install = Setting("install", "");
        if (!install.empty()) {
            const BOOL copied = CopyFileA((Folder() + install).c_str(), g_block->installedPath, FALSE);
            Record("install\tok=" + std::to_string(copied ? 1 : 0));
        }
        if (Setting("remove", "") == "installed") {
            const BOOL removed = DeleteFileA(g_block->installedPath);
            Record("remove\tok=" + std::to_string(removed ? 1 : 0));
        }
        const std::string request = Setting("request", "");
        if (request == "window" || request == "twice") {
            HWND window = GameWindow();
            Record(std::string("request\twindow=") + (window ? "1" : "0"));
            g_block->RequestReload(window);
            if (request == "twice") g_block->RequestReload(window);
            g_waiting = true;
        } else if (request == "null") {
            Record("request\twindow=0");
            g_block->RequestReload(nullptr);
            g_askedWithNull = true;
        }
        return;
    }
    const std::string status = Status();
    if (g_askedWithNull || (g_waiting && !status.empty())) {
        Record("status\ttext=" + status + "\treloads=" + std::to_string(g_block->reloads));
        if (g_waiting && Setting("then", "") == "null") {
            Record("request\twindow=0");
            g_block->RequestReload(nullptr);
            g_waiting = false;
            g_askedWithNull = true;
            return;
        }
        g_askedWithNull = g_waiting = false;
        PostQuitMessage(0);
    }
}

int64_t Value(const char* name) { return loader::GetValue(*g_block, name, kUnset); }

}  // namespace

extern "C" __declspec(dllexport) int AshenStart(loader::LoaderBlock* block) {
    g_block = block;
    const int answer = Number("start", 1);
    std::ostringstream line;
    line << "start\treloads=" << block->reloads << "\tsize=" << block->size << "\tversion=" << block->version
         << "\tfell_back=" << Value("fell_back") << "\tleft=" << Value("stand-in.left") << "\tstatus=" << Status()
         << "\tfile=" << OwnFile() << "\tinstalled=" << (block->installedPath ? block->installedPath : "(null)")
         << "\tanswer=" << answer;
    Record(line.str());
    if (answer != 0 && !g_tick) g_tick = SetTimer(nullptr, 0, kTickMs, &OnTick);
    if (block->reloads != 0) PostQuitMessage(0);
    return answer;
}

extern "C" __declspec(dllexport) int AshenStop() {
    ++g_stops;
    const int busy = Number("busy", 0);
    const int answer = busy < 0 || g_stops <= busy ? 0 : Number("stop", 1);
    Record("stop\tanswer=" + std::to_string(answer));
    if (answer != 0) {
        if (g_tick) KillTimer(nullptr, g_tick);
        g_tick = 0;
        loader::SetValue(*g_block, "stand-in.left", kId);
    }
    return answer;
}

// The block this build was started with, for tests that load the loader
// into their own process.
extern "C" __declspec(dllexport) loader::LoaderBlock* StandInBlock() { return g_block; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) g_self = instance;
    if (reason == DLL_PROCESS_DETACH && g_block) {
        std::ostringstream line;
        line << "detach\thow=" << (reserved ? "exit" : "unload") << "\tfell_back=" << Value("fell_back");
        Record(line.str());
    }
    return TRUE;
}
