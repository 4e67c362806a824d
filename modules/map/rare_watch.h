// RareWatch ("Rare monsters"): what is watched (bosses and the names the
// user gives, `sightings::g_rareWatch`), and what came of it: the rare rows
// the sightings recorder writes, as a status line, an announcement when a
// dead one is due back near the player, one map place each, and the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "learned/sightings.h"
#include "places/place_list.h"

namespace ashen::rare_watch {

inline constexpr size_t kNamesEditSize = 256;
inline constexpr int64_t kCheckEveryMs = 5000;
inline constexpr size_t kMostTold = 400;

int32_t ClampDueWithin(int32_t tiles);
// "off"; "3 known"; "3 known; Bone Lord is in view"; "3 known; Orc due in about 5 min".
std::string StatusText(const std::vector<sightings::Rare>& rows, bool watch, int64_t now);
// The due announcement of a dead rare `distance` tiles away, without the
// module's name in front.
std::string DueAnnouncement(const sightings::Rare& row, int32_t distance, int64_t now);
// The place of a rare on the map.
ashen::places::Place PlaceOf(const sightings::Rare& row, int64_t now);
void FillPlaces(std::vector<ashen::places::Place>& places);
// The page's order: in view, then dead with a known gap by due time, then
// dead without one by the latest death, then alive by the latest sighting.
int64_t SortKey(const sightings::Rare& row, int64_t now);
// The rows to list for a lower-cased search, in the page's order.
std::vector<const sightings::Rare*> ListedRows(const std::vector<sightings::Rare>& rows, const std::string& search,
                                               int64_t now);
// The table's height: none for up to 12 rows, else 22 lines that scroll.
float TableHeight(size_t rows, float lineHeight);
// The "Back in" cell and its tooltip.
std::string BackInText(const sightings::Rare& row);
std::string BackInTooltip(const sightings::Rare& row);
// The "Where" cell: the distance on the player's map, else the map's name,
// then ", near " the nearest listed point's area within 60 tiles, else the
// tile in brackets.
std::string WhereText(const sightings::Rare& row, int32_t playerMap, int32_t playerX, int32_t playerY);
// The sorted names without repeats of what may be attacked on the player's
// map: the picker's "Around you now".
std::vector<std::string> NearbyNames();

namespace detail {
// The watch settings and the generation as at the library's start.
void Forget();
}  // namespace detail

}  // namespace ashen::rare_watch
