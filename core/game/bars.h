// The player's bars: health and stamina with their maximums.
#pragma once

#include <cstdint>

namespace ashen::game {

struct Bars {
    int32_t health = 0;
    int32_t maxHealth = 0;
    int32_t stamina = 0;
    int32_t maxStamina = 0;
    int32_t fifth = 0;  // a fifth bar value the client keeps beside them
};

}  // namespace ashen::game
