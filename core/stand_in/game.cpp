// Stand-in for the game window glue and the game objects.
#include "core/stand_in/game.h"

#include <cstring>

#include "core/game/addresses.h"
#include "core/game/memory.h"

namespace ashen::game {

namespace {
uint64_t g_tickNumber = 0;
constexpr uintptr_t kConnectionState = 0x0C;
constexpr uintptr_t kCharacterName = 6748;
constexpr size_t kCharacterNameRoom = 64;
}  // namespace

void HookWindowImports() {}
void ReleaseGameWindow() {}

bool InWorld() {
    const uintptr_t client = ReadPointer(Addresses.pClient);
    return client && Read<uint32_t>(client + kConnectionState) == 2;
}

std::string CharacterName() {
    const uintptr_t app = ReadPointer(Addresses.pApp);
    if (!app) return "";
    const char* name = reinterpret_cast<const char*>(app + kCharacterName);
    return std::string(name, strnlen(name, kCharacterNameRoom));
}

void NewTick() { ++g_tickNumber; }
uint64_t TickNumber() { return g_tickNumber; }

}  // namespace ashen::game
