// The built-in table of monster spawn points and, beside it, the table of
// dungeon, cave and level entrances that the library carries. Their rows come
// from data/spawn_points.tsv and data/spawn_entrances.tsv, which the build
// turns into these tables.
#pragma once

#include <cstdint>
#include <span>

namespace ashen::places {

// Sorted by creature name.
struct SpawnPoint {
    int16_t map;  // 0 overworld, 1 underground
    int16_t x;
    int16_t y;
    const char* creature;
    const char* amounts;  // "many", "some", "few", "boss", maybe with ", split"; or empty
    const char* place;    // the area the spawn lies in, as "Zule Cave"; may be empty
    const char* area;     // where it lies from a town, as "Around Hammerfist"
};

// Sorted by name.
struct SpawnEntrance {
    int16_t map;
    int16_t x;
    int16_t y;
    const char* name;  // the dungeon, cave or level
    const char* whereabouts;
};

// The rows in their fixed order, read only; a spawn point is referred to by
// its number. Tests put tables of their own in their place.
extern std::span<const SpawnPoint> g_spawnPoints;
extern std::span<const SpawnEntrance> g_spawnEntrances;

}  // namespace ashen::places
