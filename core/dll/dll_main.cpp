// Entry point of Tarnwick.dll. The exports AshenStart and AshenStop live with
// the start and stop sequences (core/host/start_stop.cpp).
#include <windows.h>

#include "core/game/address_cache.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved) {
        // The process is ending; a detach by an unload leaves the marker to the stop.
        ashen::game::DeleteRunMarkerAtExit();
    }
    return TRUE;
}
