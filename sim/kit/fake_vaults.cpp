// The fake client's containers standing in the world: vaults, chests and
// crates, each an object on a map tile with a window of its own while open.
#include "core/game/client_records.h"
#include "sim/kit/fake_game.h"

namespace ashen::sim {

uint32_t FakeGame::PlaceVault(const FakeVault& vault) {
    if (!m_types.count(vault.type)) AddType(vault.type, "vault", 0, game::kTypeFlagContainer);
    AddObject({.id = vault.id, .type = vault.type, .x = vault.x, .y = vault.y, .map = vault.map,
               .flags = game::kFlagListed, .name = vault.name});
    if (vault.cells > 0) capacities[vault.id] = vault.cells;
    if (vault.open) OpenContainer(vault.id, vault.inside);
    return vault.id;
}

}  // namespace ashen::sim
