// The built-in table of monster spawn points that the library carries. Its
// rows come from data/spawn_points.tsv, which the build turns into this table.
#pragma once

#include <cstdint>
#include <span>

namespace ashen::places {

struct SpawnPoint {
    int16_t map;
    int16_t x;
    int16_t y;
    const char* creature;
    const char* amounts;  // "many", "some", "few", "boss", maybe with ", split"; or empty
    const char* place;    // may be empty
    const char* area;
};

// The rows in their fixed order, read only; a row is referred to by its
// number. Tests put a table of their own in its place.
extern std::span<const SpawnPoint> g_spawnPoints;

}  // namespace ashen::places
