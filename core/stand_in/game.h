// Stand-in for the parts of the game process interface that are not built
// yet: the game window glue, the game objects, and the message record that
// the taps hand out. The real subsystem takes their place behind the same names.
#pragma once

#include <cstdint>
#include <string>

namespace ashen::game {

// Patches the game's window imports (nothing to patch in the stand-in).
void HookWindowImports();
void ReleaseGameWindow();
// The client exists and is connected to the game.
bool InWorld();
// The logged-in character's name, from the application record.
std::string CharacterName();
// One tick of the game-object cache.
void NewTick();
uint64_t TickNumber();

}  // namespace ashen::game

namespace ashen::net {

struct Message {
    uint8_t opcode = 0;
    const unsigned char* data = nullptr;
    uint32_t size = 0;
};

}  // namespace ashen::net
