// Stand-in for the game window glue.
#include "core/stand_in/game.h"

namespace ashen::game {

void HookWindowImports() {}
void ReleaseGameWindow() {}

}  // namespace ashen::game
