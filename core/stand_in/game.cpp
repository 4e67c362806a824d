// Stand-in for the game window glue and the character's name.
#include "core/stand_in/game.h"

#include <cstring>

#include "core/game/addresses.h"
#include "core/game/memory.h"

namespace ashen::game {

namespace {
constexpr uintptr_t kCharacterName = 6748;
constexpr size_t kCharacterNameRoom = 64;
}  // namespace

void HookWindowImports() {}
void ReleaseGameWindow() {}

std::string CharacterName() {
    const uintptr_t app = ReadPointer(Addresses.pApp);
    if (!app) return "";
    const char* name = reinterpret_cast<const char*>(app + kCharacterName);
    return std::string(name, strnlen(name, kCharacterNameRoom));
}

}  // namespace ashen::game
