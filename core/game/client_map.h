// The client's ordered maps (red-black trees with a head node): a walk over
// the nodes in key order that never trusts the links. At most 4096 nodes are
// taken; each descent to the left and each climb toward the root takes at most
// 4096 steps (the walk goes on from the node reached), and the whole walk at
// most 16384 steps between nodes, four times what the first 4096 nodes of a
// sound tree need. So a broken or looping tree costs the game's thread no more
// than a sound one.
#pragma once

#include <cstdint>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"

namespace ashen::game {

inline constexpr int kMostMapSteps = 4 * kMostMapNodes;

// The node after `node` in key order: the head (an is-nil node) after the
// last, 0 when a link breaks off or the steps left in `budget` run out.
uintptr_t NextMapNode(uintptr_t node, int& budget);

// Calls `visit(node)` for the nodes of the map whose head pointer is stored
// at `map`, in key order, at most 4096, until it answers false.
template <typename Visit>
void WalkClientMap(uintptr_t map, Visit visit) {
    const uintptr_t head = ReadPointer(map);
    uintptr_t node = head ? ReadPointer(head + kMapNodeLeft) : 0;
    int budget = kMostMapSteps;
    for (int n = 0; node && Read<uint8_t>(node + kMapNodeIsNil) == 0 && n < kMostMapNodes; ++n) {
        if (!visit(node)) return;
        node = NextMapNode(node, budget);
    }
}

// The nodes of the map at `map` in key order, at most 4096.
std::vector<uintptr_t> ClientMapNodes(uintptr_t map);

}  // namespace ashen::game
