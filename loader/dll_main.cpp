// Entry point of the loader, steam_api.dll. At process attach, inside the
// game's loading of this library, it starts the installed main library, or
// the build that the last update replaced; it does nothing at detach.
#include <windows.h>

#include "loader/loader.h"

namespace loader {

namespace {

void Attach(HMODULE self) {
    DisableThreadLibraryCalls(self);
    FindPaths(self);
    DeleteStaleCopies();
    FillBlock();
    if (StartInstalled(g_installedPath) || GetFileAttributesA(g_previousPath) == INVALID_FILE_ATTRIBUTES) return;

    Log("%s did not start; %s, the build it replaced, is started instead", "Tarnwick.dll", "Tarnwick.previous.dll");
    SetValue("fell_back", int64_t{1});
    if (StartInstalled(g_previousPath)) return;

    SetValue("fell_back", int64_t{0});
    Log("%s did not start either", "Tarnwick.previous.dll");
}

}  // namespace

}  // namespace loader

// The game must start whatever happens here: always TRUE.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) loader::Attach(instance);
    return TRUE;
}
