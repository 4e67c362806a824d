// Helpers of the pages that list what was learned: the "Map" button of a row
// with the map request it leaves for the Map module, and whether a corpse can
// be a creature's. The search test and where a price row's merchant stands
// are learned/list_helpers.h's.
#pragma once

#include <cstdint>
#include <string>

namespace ashen::places {

// A request to open the map window on a spot, taken by the Map module at its
// next tick. Written by page drawing, read by that tick; game's thread only.
struct MapRequest {
    bool pending = false;
    int32_t map = -1;
    int32_t x = 0;
    int32_t y = 0;
    std::string label;  // what the ring is labelled with
};
inline MapRequest g_mapRequest;

// The map button of one row, labelled `label`, in the current window: greyed
// unless the character is in the world on that map; a click there sets
// g_mapRequest. tile holds x then y.
void MapLink(int32_t map, const int32_t tile[2], const std::string& text, const char* label);
// Whether a corpse of that name can be the creature's: its name holds the
// creature's, or holds neither "grave" nor any other built-in creature's name.
bool CorpseNameMatches(const std::string& corpse, const std::string& creature);

}  // namespace ashen::places
