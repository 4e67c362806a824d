/*
 * Works out what the tiles of the current map cost to step on, and keeps registries of zones and
 * blocked tiles, all in the one Registries g. PathCache scans every object once per game tick, and
 * again when the map or player ids change, into a tile-to-cost map, the tiles holding mobiles or
 * characters, and the fixed blockers. RefreshFarBlockers folds those blockers into a set that
 * outlives the tick. Zones and blocked tiles come from named owners: each call replaces that
 * owner's entry, then rebuilds the merged per-map view and bumps a version counter that readers
 * can compare. ForgetPathCosts resets everything.
 */
#include "places/path_costs.h"

#include <algorithm>
#include <limits>
#include <map>

#include "core/game/addresses.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"

namespace ashen::nav {

namespace {

using game::Read;

// Object flag bit; with it, a character or mobile costs as a mobile.
constexpr uint32_t kFlagFurther = 1u << 4;
constexpr uint32_t kTypeFlagBlocks = 1u << 1;
constexpr int32_t kKindHeavy = 1;
constexpr int32_t kKindBlocking = 7;
// Once the far-blocker set holds more tiles than this, the next refresh drops it whole.
constexpr size_t kMostFarBlockers = 500000;
// Tiles around the player within which far blockers are checked again on each refresh.
constexpr int64_t kFarBlockerReach = 10;
// The most zone cost one tile can add up to.
constexpr int64_t kMostZoneCost = 6000;

struct OwnerZones {
    int32_t map = -1;
    std::vector<Zone> zones;
};

struct OwnerTiles {
    int32_t map = -1;
    TileSet tiles;
};

struct Registries {
    ObjectCosts objectCosts;
    TileSet farBlockers;
    int32_t farBlockerMap = -1;
    // Keyed by owner name, so RebuildZones concatenates zones in owner-name order, and a cell's
    // zone indexes refer to that order.
    std::map<std::string, OwnerZones> zoneOwners;
    std::unordered_map<int32_t, MapZoneSet> mapZones;
    // Tiles added one at a time through AddBlockedTile, apart from any owner.
    std::unordered_map<int32_t, TileSet> singleTiles;
    std::map<std::string, OwnerTiles> tileOwners;
    // Per map, the single tiles together with every owner's tiles; this is what readers see.
    std::unordered_map<int32_t, TileSet> mergedTiles;
    // Both versions change on every change to what they cover, so a reader can tell when to
    // rebuild its own copies.
    int32_t zonesVersion = 0;
    int32_t blockedTilesVersion = 0;
};

Registries g;

// The game state's two object ids of the player; 0 without a game state.
void PlayerIds(int32_t ids[2]) {
    const uintptr_t state = game::ReadPointer(game::Addresses.pGame);
    // Without a game state both ids are 0, and StandsOnMap already turns away an object with id 0.
    ids[0] = state ? Read<int32_t>(state + game::kGameCharacterId) : 0;
    ids[1] = state ? Read<int32_t>(state + game::kGameWorldId) : 0;
}

// In the world on the view's map, not in a container, and not the player's.
bool StandsOnMap(game::Object object, int32_t map, const int32_t playerIds[2]) {
    const uint32_t flags = game::ObjectFlags(object);
    // Only listed objects outside containers stand on the map.
    if (!(flags & game::kFlagListed) || (flags & game::kFlagInContainer)) return false;
    if (game::ObjectMap(object) != map) return false;
    const uint32_t id = game::ObjectId(object);
    return id != 0 && id != static_cast<uint32_t>(playerIds[0]) && id != static_cast<uint32_t>(playerIds[1]);
}

int64_t CellKey(int64_t cx, int64_t cy) {
    // Packs the cell column into the high 32 bits and the row, cut to 32 bits, into the low ones;
    // example: (1, -1) gives 0x00000001FFFFFFFF.
    return static_cast<int64_t>(static_cast<uint64_t>(cx) << 32 | static_cast<uint32_t>(cy));
}

// floor(weight x (radius + 1 - d)^2 / (radius + 1)^2), in 64 bits while the
// product fits.
int64_t ZoneShare(int64_t weight, int64_t radius, int64_t d) {
    // Example: weight 100, radius 3, d 1 gives near 9 and whole 16, so 100 * 9 / 16 = 56. At d 0
    // the whole weight counts.
    const int64_t near = (radius + 1 - d) * (radius + 1 - d);
    const int64_t whole = (radius + 1) * (radius + 1);
    // When weight * near would overflow, the share is taken in long double and cut toward zero.
    if (near != 0 && weight > std::numeric_limits<int64_t>::max() / near)
        return static_cast<int64_t>(static_cast<long double>(weight) * near / whole);
    return weight * near / whole;
}

void RebuildZones() {
    // Owners are grouped by map, keeping each owner's zones in order.
    std::unordered_map<int32_t, std::vector<Zone>> byMap;
    for (const auto& [owner, entry] : g.zoneOwners) {
        std::vector<Zone>& zones = byMap[entry.map];
        zones.insert(zones.end(), entry.zones.begin(), entry.zones.end());
    }
    // All maps' cells are rebuilt from scratch, so a map whose last owner left loses its set.
    g.mapZones.clear();
    for (auto& [map, zones] : byMap) {
        MapZoneSet& set = g.mapZones[map];
        set.zones = std::move(zones);
        for (size_t i = 0; i < set.zones.size(); ++i) {
            const Zone& z = set.zones[i];
            // A zone with no weight or a negative radius stays in the list but goes into no cell.
            if (z.weight <= 0 || z.radius < 0) continue;
            // Arithmetic shifts round toward minus infinity.
            for (int64_t cy = (int64_t{z.y} - z.radius) >> 4; cy <= (int64_t{z.y} + z.radius) >> 4; ++cy) {
                // Each zone is listed in every cell its square reaches; example: x 20 with radius
                // 5 spans tiles 15 to 25, so cells 0 and 1.
                for (int64_t cx = (int64_t{z.x} - z.radius) >> 4; cx <= (int64_t{z.x} + z.radius) >> 4; ++cx)
                    set.cells[CellKey(cx, cy)].push_back(static_cast<int32_t>(i));
            }
        }
    }
    // Bumped on every rebuild, removals included.
    ++g.zonesVersion;
}

// A null owner is the same owner as "".
std::string OwnerName(const char* owner) { return owner ? owner : ""; }

void MergeBlockedTiles() {
    // Starts from the single tiles, then adds each owner's tiles to its map.
    g.mergedTiles = g.singleTiles;
    for (const auto& [owner, entry] : g.tileOwners) g.mergedTiles[entry.map].insert(entry.tiles.begin(), entry.tiles.end());
}

bool Holds(const TileSet& set, int32_t x, int32_t y) { return set.count(Tile{x, y}) != 0; }

// Calls `visit` for each tile within `reach` of `at` (clamped to 32-bit
// coordinates) until it answers true; answers whether one did.
template <typename Visit>
bool AnyTileWithin(Tile at, int64_t reach, Visit visit) {
    // The square is clamped so that tiles near the 32-bit limits do not wrap.
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    for (int64_t ty = std::max(at.y - reach, kLow); ty <= std::min(at.y + reach, kHigh); ++ty) {
        for (int64_t tx = std::max(at.x - reach, kLow); tx <= std::min(at.x + reach, kHigh); ++tx) {
            if (visit(Tile{static_cast<int32_t>(tx), static_cast<int32_t>(ty)})) return true;
        }
    }
    return false;
}

}  // namespace

int32_t ObjectStepCost(const MapView& view, game::Object object) {
    const uint32_t flags = game::ObjectFlags(object);
    const bool mobile = (flags & game::kFlagMobile) != 0;
    const bool character = (flags & game::kFlagCharacter) != 0;
    const bool further = (flags & kFlagFurther) != 0;
    const uintptr_t type = game::ObjectType(object);
    // An object without a type record is judged by its flags alone.
    if (!type) {
        if (mobile) return kCostMobile;
        if (character) return further ? kCostMobile : kCostCharacter;
        return kCostBlocking;
    }
    const bool blocks = (Read<uint32_t>(type + game::kTypeFlags) & kTypeFlagBlocks) != 0;
    const int32_t kind = Read<int32_t>(type + game::kTypeClass);
    // A type that blocks and is of kind 7 always blocks, and kind 1 is heavy whatever the flags
    // say.
    if (blocks && kind == kKindBlocking) return kCostBlocking;
    if (kind == kKindHeavy) return kCostHeavy;
    if (mobile) {
        if (further) return kCostMobile;
        // A mobile without kFlagFurther, with empty key and display names and a zero word 280,
        // costs as a mobile; any other mobile blocks or is heavy by the type's block bit.
        const bool unnamed = Read<char>(type + game::kTypeKeyName) == 0 && Read<char>(type + game::kTypeDisplayName) == 0;
        if (Read<int32_t>(object.record + game::kObjectWord280) == 0 && unnamed) return kCostMobile;
        return blocks ? kCostBlocking : kCostHeavy;
    }
    if (character) return further ? kCostMobile : kCostCharacter;
    // An object that is neither mobile nor a character and does not block costs 0 and is not
    // recorded.
    if (!blocks) return 0;
    // A blocking type with word 708 at 0 counts as a low blocker when the tile type named by its
    // word 196 has its blocked byte or its flag-134 byte set.
    if (Read<int32_t>(type + game::kTypeWord708) == 0) {
        const uintptr_t tileType = TypeRecord(view, Read<int32_t>(type + game::kTypeWord196));
        if (tileType && (Read<uint8_t>(tileType + game::kTileTypeBlocked) != 0 ||
                         Read<uint8_t>(tileType + game::kTileTypeFlag134) != 0)) {
            return kCostLowBlocker;
        }
    }
    return kCostBlocking;
}

const ObjectCosts& PathCache(const MapView& view) {
    ObjectCosts& c = g.objectCosts;
    const int32_t tick = static_cast<int32_t>(game::TickCount());
    int32_t ids[2];
    PlayerIds(ids);
    // The cache holds for one tick, one map and the same two player ids; any change rescans every
    // object.
    if (c.tick == tick && c.map == view.map && c.playerIds[0] == ids[0] && c.playerIds[1] == ids[1]) return c;
    c.tick = tick;
    c.map = view.map;
    c.playerIds[0] = ids[0];
    c.playerIds[1] = ids[1];
    c.costs.clear();
    c.mobiles.clear();
    c.blockers.clear();
    for (const game::Object object : game::AllObjects()) {
        if (!object || !StandsOnMap(object, view.map, ids)) continue;
        const Tile tile{game::ObjectX(object), game::ObjectY(object)};
        const uint32_t flags = game::ObjectFlags(object);
        const bool standing = (flags & (game::kFlagMobile | game::kFlagCharacter)) != 0;
        if (standing) c.mobiles.insert(tile);
        const int32_t cost = ObjectStepCost(view, object);
        if (cost != 0) {
            // When several objects share a tile, the highest cost stays.
            const auto [at, added] = c.costs.try_emplace(tile, cost);
            if (!added) at->second = std::max(at->second, cost);
        }
        // Only full blockers that are not mobiles or characters go to the blocker list that feeds
        // the far-blocker set.
        if (cost == kCostBlocking && !standing) c.blockers.push_back(tile);
    }
    return c;
}

bool MobileAt(int32_t x, int32_t y) {
    MapView view;
    // False when there is no current map.
    return CurrentMap(view) && Holds(PathCache(view).mobiles, x, y);
}

// Scans the objects directly rather than the cache, since it needs the object's name; the first
// low blocker on the tile wins.
bool LowCostBlockerAt(int32_t x, int32_t y, std::string* name) {
    MapView view;
    if (!CurrentMap(view)) return false;
    int32_t ids[2];
    PlayerIds(ids);
    for (const game::Object object : game::AllObjects()) {
        if (!object || !StandsOnMap(object, view.map, ids)) continue;
        if (game::ObjectX(object) != x || game::ObjectY(object) != y) continue;
        if (ObjectStepCost(view, object) != kCostLowBlocker) continue;
        if (name) *name = game::ObjectName(object);
        return true;
    }
    return false;
}

void RefreshFarBlockers(const MapView& view) {
    // A new map, or a set that has grown too large, starts the set again.
    if (view.map != g.farBlockerMap || g.farBlockers.size() > kMostFarBlockers) {
        g.farBlockers.clear();
        g.farBlockerMap = view.map;
    }
    const ObjectCosts& costs = PathCache(view);
    const game::Object player = game::PlayerObject();
    if (player) {
        // Blockers near the player are seen afresh each tick: drop those no longer there.
        const Tile at{game::ObjectX(player), game::ObjectY(player)};
        // The visitor always answers false, so every tile of the 21 x 21 square is visited. A held
        // tile whose cost is now absent or below kCostBlocking is dropped.
        AnyTileWithin(at, kFarBlockerReach, [&costs](Tile t) {
            const auto held = g.farBlockers.find(t);
            if (held == g.farBlockers.end()) return false;
            const auto cost = costs.costs.find(t);
            if (cost == costs.costs.end() || cost->second < kCostBlocking) g.farBlockers.erase(held);
            return false;
        });
    }
    // This tick's blockers are added afterwards, so a tile near the player that still blocks stays
    // in the set.
    g.farBlockers.insert(costs.blockers.begin(), costs.blockers.end());
}

const TileSet& FarBlockers() { return g.farBlockers; }

void ClearFarBlockers() { g.farBlockers.clear(); }

void SetZones(const char* owner, int32_t map, const std::vector<Zone>& zones) {
    const std::string name = OwnerName(owner);
    const auto it = g.zoneOwners.find(name);
    // An empty list removes the owner; removing an owner that is not there rebuilds nothing.
    if (zones.empty()) {
        if (it == g.zoneOwners.end()) return;
        g.zoneOwners.erase(it);
        RebuildZones();
        return;
    }
    // The same map and the same zones cause no rebuild and no version bump.
    if (it != g.zoneOwners.end() && it->second.map == map && it->second.zones == zones) return;
    OwnerZones& entry = g.zoneOwners[name];
    entry.map = map;
    entry.zones = zones;
    RebuildZones();
}

// An empty list takes the removal path, so the -1 map is never stored.
void ClearZones(const char* owner) { SetZones(owner, -1, {}); }

const MapZoneSet* MapZones(int32_t map) {
    const auto it = g.mapZones.find(map);
    // A map whose zones reach no cell counts as having none.
    return it == g.mapZones.end() || it->second.cells.empty() ? nullptr : &it->second;
}

int32_t ZoneCostIn(const MapZoneSet& zones, int32_t x, int32_t y) {
    // Only the zones listed in the tile's cell are checked, each against its own radius.
    const auto cell = zones.cells.find(CellKey(x >> 4, y >> 4));
    if (cell == zones.cells.end()) return 0;
    int64_t sum = 0;
    for (const int32_t i : cell->second) {
        const Zone& z = zones.zones[static_cast<size_t>(i)];
        if (z.weight <= 0) continue;
        const int64_t d = Distance(Tile{x, y}, Tile{z.x, z.y});
        if (d > z.radius) continue;
        sum += ZoneShare(z.weight, z.radius, d);
        // Stops at kMostZoneCost once reached; example: shares of 4000 and 3000 give 6000.
        if (sum >= kMostZoneCost) return static_cast<int32_t>(kMostZoneCost);
    }
    return static_cast<int32_t>(sum);
}

int32_t ZoneCost(int32_t x, int32_t y) {
    MapView view;
    if (!CurrentMap(view)) return 0;
    const MapZoneSet* zones = MapZones(view.map);
    return zones ? ZoneCostIn(*zones, x, y) : 0;
}

bool ZoneNear(int32_t x, int32_t y, int32_t extra) {
    MapView view;
    if (!CurrentMap(view)) return false;
    const auto it = g.mapZones.find(view.map);
    if (it == g.mapZones.end()) return false;
    // Walks every zone of the current map, not the cells, with each radius widened by extra.
    for (const Zone& z : it->second.zones) {
        if (z.weight > 0 && Distance(Tile{x, y}, Tile{z.x, z.y}) <= int64_t{z.radius} + extra) return true;
    }
    return false;
}

int32_t ZonesVersion() { return g.zonesVersion; }

bool AddBlockedTile(int32_t map, int32_t x, int32_t y) {
    // A tile already held returns false and changes nothing, the version included.
    if (!g.singleTiles[map].insert(Tile{x, y}).second) return false;
    // An added tile goes straight into the merged set, with no full merge.
    g.mergedTiles[map].insert(Tile{x, y});
    ++g.blockedTilesVersion;
    return true;
}

void RemoveBlockedTile(int32_t map, int32_t x, int32_t y) {
    const auto it = g.singleTiles.find(map);
    // A removal needs a full merge, since an owner may still hold the same tile.
    if (it == g.singleTiles.end() || it->second.erase(Tile{x, y}) == 0) return;
    MergeBlockedTiles();
    ++g.blockedTilesVersion;
}

void ClearBlockedTiles() {
    // The version is bumped only when some single tile was held.
    const bool held = std::any_of(g.singleTiles.begin(), g.singleTiles.end(),
                                  [](const auto& entry) { return !entry.second.empty(); });
    g.singleTiles.clear();
    if (!held) return;
    MergeBlockedTiles();
    ++g.blockedTilesVersion;
}

void SetOwnerBlockedTiles(const char* owner, int32_t map, const std::vector<Tile>& tiles) {
    const std::string name = OwnerName(owner);
    // Repeated tiles collapse in the set before it is compared with the owner's stored one.
    const TileSet set(tiles.begin(), tiles.end());
    const auto it = g.tileOwners.find(name);
    if (set.empty()) {
        if (it == g.tileOwners.end()) return;
        g.tileOwners.erase(it);
    } else {
        if (it != g.tileOwners.end() && it->second.map == map && it->second.tiles == set) return;
        OwnerTiles& entry = g.tileOwners[name];
        entry.map = map;
        entry.tiles = set;
    }
    MergeBlockedTiles();
    ++g.blockedTilesVersion;
}

void ClearOwnerBlockedTiles(const char* owner) { SetOwnerBlockedTiles(owner, -1, {}); }

bool IsBlockedTile(int32_t map, int32_t x, int32_t y) {
    const TileSet* set = MapBlockedTiles(map);
    return set && Holds(*set, x, y);
}

bool BlockedTileNear(int32_t x, int32_t y, int32_t r) {
    MapView view;
    if (!CurrentMap(view)) return false;
    const TileSet* set = MapBlockedTiles(view.map);
    if (!set) return false;
    // A negative r counts as 0.
    const int64_t reach = std::max(r, 0);
    const Tile at{x, y};
    const int64_t side = 2 * reach + 1;
    // The first test keeps side * side from overflowing 64 bits. When the square holds at least as
    // many tiles as the set, the set is scanned instead; example: r 2 gives 25 tiles, so a set of
    // 10 tiles is scanned.
    if (side > 3037000499LL || side * side >= static_cast<int64_t>(set->size())) {
        return std::any_of(set->begin(), set->end(), [&](Tile t) { return Distance(t, at) <= reach; });
    }
    return AnyTileWithin(at, reach, [set](Tile t) { return set->count(t) != 0; });
}

const TileSet* MapBlockedTiles(int32_t map) {
    const auto it = g.mergedTiles.find(map);
    // An empty set counts as none.
    return it == g.mergedTiles.end() || it->second.empty() ? nullptr : &it->second;
}

int32_t BlockedTilesVersion() { return g.blockedTilesVersion; }

// Resets every registry and both versions to their starting values.
void detail::ForgetPathCosts() { g = Registries{}; }

}  // namespace ashen::nav
