// What the path search adds to the game's own tile data: the client's objects
// standing on tiles (priced once per tick), blocking objects seen earlier
// (far blockers), and the zones and blocked tiles that parts of the system
// register by an owner name. Queries about the player's map answer false or
// 0 without a valid view of it.
//
// Game's thread only: every registry, cache and counter is unguarded.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/game/objects.h"
#include "core/nav/tile.h"
#include "places/player_map.h"

namespace ashen::nav {

// Sets and maps of tiles bucket a tile by its x alone.
struct TileHash {
    size_t operator()(Tile t) const { return static_cast<size_t>(static_cast<uint32_t>(t.x)); }
};
using TileSet = std::unordered_set<Tile, TileHash>;
template <typename T>
using TileMap = std::unordered_map<Tile, T, TileHash>;

// Object step costs; one above 63,999 forbids the tile.
inline constexpr int32_t kCostLowBlocker = 150;
inline constexpr int32_t kCostMobile = 200;
inline constexpr int32_t kCostCharacter = 400;
inline constexpr int32_t kCostHeavy = 1600;
inline constexpr int32_t kCostBlocking = 64000;

// This tick's object costs.
struct ObjectCosts {
    int32_t tick = 0;
    int32_t map = -2;  // -2: never built, so the first use builds
    int32_t playerIds[2] = {0, 0};
    TileMap<int32_t> costs;  // the highest cost of the objects on each tile
    TileSet mobiles;         // tiles where a creature or player character stands
    std::vector<Tile> blockers;  // once per blocking object that is neither
};

// A weighted square of tiles within Chebyshev distance radius of (x, y).
struct Zone {
    int32_t x = 0;
    int32_t y = 0;
    int32_t radius = 0;
    int32_t weight = 0;
    bool operator==(const Zone&) const = default;
};

// The zones of every owner registered for one map, with the indexes of those
// of weight above 0 and radius 0 or more listed by each 16 x 16-tile cell
// their square reaches into.
struct MapZoneSet {
    std::vector<Zone> zones;
    std::unordered_map<int64_t, std::vector<int32_t>> cells;
};

// The cost of one object on the view's map.
int32_t ObjectStepCost(const MapView& view, game::Object object);
// This tick's object costs, built again when the tick counter, the view's
// map or the player's ids changed.
const ObjectCosts& PathCache(const MapView& view);
// A creature or player character stands on (x, y) of the player's map.
bool MobileAt(int32_t x, int32_t y);
// An object of cost 150 stands on (x, y) of the player's map; the first
// one's name goes to `name` when given.
bool LowCostBlockerAt(int32_t x, int32_t y, std::string* name);

// ---- far blockers: blocking objects remembered until the player comes
// within 10 tiles of them without them being listed
// Drops them on another map or past 500,000 tiles, drops those near the
// player that this tick's objects no longer block, adds this tick's blockers.
void RefreshFarBlockers(const MapView& view);
const TileSet& FarBlockers();
void ClearFarBlockers();

// ---- zones
// A null owner counts as empty. Empty zones remove the owner's entry.
void SetZones(const char* owner, int32_t map, const std::vector<Zone>& zones);
void ClearZones(const char* owner);
// The map's zones; null when none of them is indexed.
const MapZoneSet* MapZones(int32_t map);
// The zone cost of (x, y) from the zones listed for its cell, 0..6000.
int32_t ZoneCostIn(const MapZoneSet& zones, int32_t x, int32_t y);
// The zone cost of (x, y) on the player's map.
int32_t ZoneCost(int32_t x, int32_t y);
// A zone of weight above 0 on the player's map has its centre within its
// radius + extra of (x, y).
bool ZoneNear(int32_t x, int32_t y, int32_t extra);
int32_t ZonesVersion();

// ---- blocked tiles
// True when the tile was not blocked before.
bool AddBlockedTile(int32_t map, int32_t x, int32_t y);
void RemoveBlockedTile(int32_t map, int32_t x, int32_t y);
void ClearBlockedTiles();
// A null owner counts as empty. Empty tiles remove the owner's entry.
void SetOwnerBlockedTiles(const char* owner, int32_t map, const std::vector<Tile>& tiles);
void ClearOwnerBlockedTiles(const char* owner);
bool IsBlockedTile(int32_t map, int32_t x, int32_t y);
// A blocked tile of the player's map lies within Chebyshev distance r of (x, y).
bool BlockedTileNear(int32_t x, int32_t y, int32_t r);
// The map's blocked tiles and every owner's for it; null when there are none.
const TileSet* MapBlockedTiles(int32_t map);
int32_t BlockedTilesVersion();

namespace detail {
// Forgets every registry, cache and counter, as a new load of the library does.
void ForgetPathCosts();
}  // namespace detail

}  // namespace ashen::nav
