// The player's own state in the game state record: the level and the four
// attribute blocks.
#pragma once

#include <array>
#include <cstdint>

namespace ashen::game {

struct AttributeBlock {
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
    bool flag = false;
};

// The four attribute blocks in game-state order, then the number after them.
struct Attributes {
    std::array<AttributeBlock, 4> blocks{};
    int32_t extra = 0;
};

// The player's level; 0 unless InWorld.
int32_t PlayerLevel();
// Fills the attribute blocks; false (record untouched) unless InWorld.
bool PlayerAttributes(Attributes& attributes);

}  // namespace ashen::game
