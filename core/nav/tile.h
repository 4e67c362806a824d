// A tile of a game map, and the distance between two tiles.
#pragma once

#include <cstdint>

namespace ashen::nav {

struct Tile {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Tile&) const = default;
};

// The larger of the two axis distances, in 64 bits so that no pair of
// 32-bit tiles overflows it.
inline int64_t Distance(Tile a, Tile b) {
    const int64_t dx = a.x > b.x ? int64_t{a.x} - b.x : int64_t{b.x} - a.x;
    const int64_t dy = a.y > b.y ? int64_t{a.y} - b.y : int64_t{b.y} - a.y;
    return dx > dy ? dx : dy;
}

// The same distance in 32 bits, held at the largest value where it would not fit.
inline int32_t Chebyshev(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    const int64_t distance = Distance({ax, ay}, {bx, by});
    return distance > INT32_MAX ? INT32_MAX : static_cast<int32_t>(distance);
}

}  // namespace ashen::nav
