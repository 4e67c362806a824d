#include "core/game/client_map.h"

namespace ashen::game {

namespace {
bool IsNil(uintptr_t node) { return Read<uint8_t>(node + kMapNodeIsNil) != 0; }
}  // namespace

uintptr_t NextMapNode(uintptr_t node, int& budget) {
    if (--budget < 0) return 0;
    uintptr_t right = ReadPointer(node + kMapNodeRight);
    if (right && !IsNil(right)) {
        for (int step = 0; step < kMostMapNodes; ++step) {
            const uintptr_t left = ReadPointer(right + kMapNodeLeft);
            if (!left || IsNil(left)) break;
            if (--budget < 0) return 0;
            right = left;
        }
        return right;
    }
    uintptr_t parent = ReadPointer(node + kMapNodeParent);
    if (!parent || IsNil(parent)) return parent;
    for (int step = 0; step < kMostMapNodes && node == ReadPointer(parent + kMapNodeRight); ++step) {
        if (--budget < 0) return 0;
        node = parent;
        parent = ReadPointer(node + kMapNodeParent);
        if (!parent) return 0;
    }
    return parent;
}

std::vector<uintptr_t> ClientMapNodes(uintptr_t map) {
    std::vector<uintptr_t> nodes;
    if (!map) return nodes;
    WalkClientMap(map, [&nodes](uintptr_t node) {
        nodes.push_back(node);
        return true;
    });
    return nodes;
}

}  // namespace ashen::game
