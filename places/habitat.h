// Creature habitat hints: the client's Encounters table says which kinds of
// creature may appear in each 16 x 16-tile cell of a map. Built on it: the
// creature kinds within a radius of a tile, the community-map landmarks near
// a creature's habitat with the section the creature pages draw, and the index
// of creature names the spawn table is checked against.
//
// Game's thread only. The two caches follow the client-data generation.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/data/encounter_table.h"
#include "places/community_markers.h"

namespace ashen::places {

// Tiles around a landmark's point that count as near it.
inline constexpr int32_t kHabitatReach = 32;

struct LandmarkHit {
    const CommunityMarker* marker = nullptr;
    int32_t x = 0;  // the row's point that lies near the habitat
    int32_t y = 0;
};

struct HabitatHintIndex {
    int64_t generation = -1;
    // Lower-cased creature name or description to the object type ids that
    // bear it, each once, in record order.
    std::map<std::string, std::vector<int32_t>> byName;
    // The ids that occur in at least one cell of any map.
    std::set<int32_t> withCells;
};

// The creature ids, ascending and each once, of the cells of the map that
// overlap the square of `radius` tiles around (x, y).
std::vector<int32_t> TilesWithin(const data::EncounterTable& table, int32_t map, int32_t x, int32_t y,
                                 int32_t radius);
// The same over the client's table.
std::vector<int32_t> HabitatIdsNear(int32_t map, int32_t x, int32_t y, int32_t radius);
// The ids of the cells within 32 tiles of any of the row's points.
std::vector<int32_t> HabitatIdsNearMarker(const CommunityMarker& row);
// The points of rows that pass the filter and lie within 32 tiles of a cell
// holding the creature, in table order, at most `limit`.
std::vector<LandmarkHit> LandmarksNear(int32_t creature, const MarkerFilter& filter, unsigned limit);
// The index brought up to date with the client-data generation.
const HabitatHintIndex& HabitatHints();

// The collapsing section "Map landmarks near its habitat" of a creature.
void DrawLandmarksNearHabitat(int32_t creature);
// The body of a landmark's tooltip; the caller opens and closes the tooltip.
void DrawMarkerTooltip(const CommunityMarker& row);

// The resistance line of a creature: "<value>% <kind>" for every kind 1 to 11
// whose value is not 0, joined by ", ".
std::string ResistanceLine(const int32_t (&resist)[12]);

}  // namespace ashen::places
