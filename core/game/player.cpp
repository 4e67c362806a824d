#include "core/game/player.h"

#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/game/objects.h"

namespace ashen::game {

namespace {
constexpr uintptr_t kBlockBytes = 16;
}  // namespace

int32_t PlayerLevel() {
    if (!InWorld()) return 0;
    return Read<int32_t>(ReadPointer(Addresses.pGame) + kGameLevel);
}

bool PlayerAttributes(Attributes& attributes) {
    if (!InWorld()) return false;
    const uintptr_t game = ReadPointer(Addresses.pGame);
    for (size_t i = 0; i < attributes.blocks.size(); ++i) {
        const uintptr_t block = game + kGameAttributes + kBlockBytes * i;
        attributes.blocks[i].first = Read<int32_t>(block);
        attributes.blocks[i].second = Read<int32_t>(block + 4);
        attributes.blocks[i].third = Read<int32_t>(block + 8);
        attributes.blocks[i].flag = Read<uint8_t>(block + 12) != 0;
    }
    attributes.extra = Read<int32_t>(game + kGameAttributeExtra);
    return true;
}

}  // namespace ashen::game
