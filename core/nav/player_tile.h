// The player's map and tile, read from the player's object.
#pragma once

#include <cstdint>

namespace ashen::nav {

// The map number of the player's object; -1 when the game has no game state,
// no object manager or no player object.
int32_t PlayerMap();
// The player's tile into tile (x then y); false, leaving tile untouched,
// under the same conditions as PlayerMap's -1.
bool PlayerTile(int32_t tile[2]);

}  // namespace ashen::nav
