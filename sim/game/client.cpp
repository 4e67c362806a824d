// The stand-in game's client: the fake game kit lays out the client's memory
// and code in this library and fills the game's exported played game with
// them, the imports being the game's own. The game imports this library
// before steam_api.dll, so all of it is in place when the loader starts the
// main library at its own process attach, as the real client is.
#include <windows.h>

#include "core/game/played_game.h"
#include "sim/kit/fake_game.h"

namespace {

ashen::sim::FakeGame* g_game = nullptr;

void LayOutClient() {
    auto* played = reinterpret_cast<ashen::game::PlayedGame*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), ashen::game::kPlayedGameExport)));
    if (!played) return;
    g_game = new ashen::sim::FakeGame;
    g_game->UseImportsOf(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    g_game->Play();
    *played = g_game->Played();
}

}  // namespace

// One frame of the client's work: its update, through the call site that the
// main library wraps.
extern "C" __declspec(dllexport) void StandInClientUpdate() {
    if (g_game) g_game->Update();
}

// The client lives as long as the process.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        try {
            LayOutClient();
        } catch (...) {
        }
    }
    return TRUE;
}
