// Stand-in for the parts of the game process interface that are not built
// yet: the game window glue and the character's name. The real subsystem
// takes their place behind the same names.
#pragma once

#include <string>

namespace ashen::game {

// Patches the game's window imports (nothing to patch in the stand-in).
void HookWindowImports();
void ReleaseGameWindow();
// The logged-in character's name, from the application record.
std::string CharacterName();

}  // namespace ashen::game
