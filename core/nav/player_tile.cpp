/*
 * Both reads fetch the player's object anew on each call, and answer -1 or false when there is
 * none.
 */
#include "core/nav/player_tile.h"

#include "core/game/objects.h"

namespace ashen::nav {

int32_t PlayerMap() {
    const game::Object player = game::PlayerObject();
    return player ? game::ObjectMap(player) : -1;
}

bool PlayerTile(int32_t tile[2]) {
    const game::Object player = game::PlayerObject();
    if (!player) return false;
    tile[0] = game::ObjectX(player);
    tile[1] = game::ObjectY(player);
    return true;
}

}  // namespace ashen::nav
