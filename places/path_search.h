// Walking paths over the player's current map: an A* search over a window of
// tiles with eight directions and no corner cutting, whose work arrays are
// kept between searches and reset through the cells a search touched; the
// step cost of the game's tile data, objects, zones and blocked tiles; single
// steps; thinning a path into waypoints. Each search adds the tiles it
// expanded to the per-tick budget of core/nav/path_budget.h.
//
// Game's thread only; a search is not re-entrant (a cost function must not
// start another one).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/nav/path_budget.h"
#include "core/nav/tile.h"

namespace ashen::nav {

// 0: walking, with zone costs; 1: only tiles of walk class 4; any other
// value: walking without zone costs.
using Mode = int32_t;

// The cost of entering (x, y): 0 or less when it cannot be entered, else at
// least 100.
using StepCostFunction = std::function<int32_t(int32_t x, int32_t y)>;

// The largest window a search takes, in cells.
inline constexpr int64_t kMostSearchCells = 0x4000000;

// A path from `from` towards `to` on the player's map, one tile per step,
// both ends included. Empty without a path; with `partial` given, the path to
// the tile closest to the goal and *partial true when the goal was missed.
std::vector<Tile> FindPath(Tile from, Tile to, bool* partial, int32_t maxExpand, Mode mode);
// The search itself over the window (x0, y0, w, h) with any cost function.
std::vector<Tile> Search(int32_t x0, int32_t y0, int32_t w, int32_t h, const StepCostFunction& cost, int32_t fromX,
                         int32_t fromY, int32_t toX, int32_t toY, bool* partial, int32_t maxExpand);
// The cost of entering (x, y) on the player's map without zones or far
// blockers: 0 when it cannot be entered, else the object cost (at least 100)
// or 100.
int32_t StepCost(int32_t x, int32_t y, Mode mode);
// One step from (x, y) by (dx, dy), each -1..1, is possible.
bool CanStep(int32_t x, int32_t y, int32_t dx, int32_t dy, Mode mode);
// The ends of the path's straight stretches of up to `span` (1..16) tiles.
std::vector<Tile> Waypoints(const std::vector<Tile>& path, int32_t span);
// Every n-th tile (n 1..16) before the last, then the last; never the start.
std::vector<Tile> ThinPath(const std::vector<Tile>& path, int32_t n);

namespace detail {
// The bytes the work arrays hold now (cost cache, g, state).
uint64_t SearchArrayBytes();
// Frees the work arrays and forgets the work counted (detail::ForgetPathBudget),
// as a new load of the library does.
void ForgetPathSearch();
}  // namespace detail

}  // namespace ashen::nav
