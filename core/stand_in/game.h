// Stand-in for the game window glue, which is not built yet. The real
// subsystem takes its place behind the same names.
#pragma once

namespace ashen::game {

// Patches the game's window imports (nothing to patch in the stand-in).
void HookWindowImports();
void ReleaseGameWindow();

}  // namespace ashen::game
