/*
 * Finds walking paths with an A* search over a rectangle of tiles, with eight directions and no
 * cutting past a blocked corner. FindPath builds a cost function from the current map view (chunk
 * tile indexes, tile type, zones, far blockers, blocked tiles and object costs) and hands it to
 * Search, which checks the window and catches allocation failure around RunSearch. RunSearch keeps
 * its cost cache, g values, states and heap in file-wide arrays between searches and resets only
 * the cells listed in `touched`. Chunk lookups are cached the same way for one search and reset
 * through `filled`. StepCost and CanStep price single tiles, and Waypoints and ThinPath shorten a
 * finished path.
 */
#include "places/path_search.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/game/memory.h"
#include "core/log/log.h"
#include "places/path_costs.h"
#include "places/player_map.h"

namespace ashen::nav {

namespace {

// Marks a cell the cost function has not priced yet; stored costs are 0 or 100..65534, so they
// never equal it.
constexpr uint16_t kNotAsked = 0xFFFF;
constexpr int32_t kLeastCost = 100;
constexpr int32_t kMostCost = 65534;
// State byte: the low four bits hold the direction (1..8) by which the cell was last reached, plus
// the opened and closed flags.
constexpr uint8_t kClosed = 0x10;
constexpr uint8_t kOpened = 0x20;
constexpr uint8_t kDirectionBits = 0x0F;
constexpr uint32_t kMostG = std::numeric_limits<uint32_t>::max();
// Maps of more tiles than this are searched in a window around both ends.
constexpr int64_t kMostWholeMapTiles = 4194304;
// Example: from (1000, 2000) to (1300, 1900) gives the window x 488..1812, y 1388..2512, cut to
// the map's edges.
constexpr int64_t kWindowMargin = 512;

// Directions 1..8 from north, clockwise; index 0 unused.
constexpr int32_t kDx[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kDy[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};

// f is g plus the heuristic, saturated to 32 bits; the heap pops the smallest f and, on a tie, the
// larger g.
struct HeapEntry {
    uint32_t f = 0;
    uint32_t g = 0;
    uint32_t cell = 0;
};

// Lower priority: larger f, or equal f and smaller g.
bool LowerPriority(const HeapEntry& a, const HeapEntry& b) { return a.f > b.f || (a.f == b.f && a.g < b.g); }

// `dirty` is set by PrepareWork and cleared only when RunSearch runs to its end, so a search cut
// short by an exception makes the next one clear the arrays whole. `failureLogged` keeps the
// out-of-memory message to one until a search completes.
struct Work {
    std::vector<uint16_t> cost;
    std::vector<uint32_t> g;
    std::vector<uint8_t> state;
    std::vector<HeapEntry> heap;
    std::vector<uint32_t> touched;
    bool dirty = false;
    bool failureLogged = false;
};

// Per search: each chunk of the map not fetched, or its tile indexes (0: none).
constexpr uintptr_t kNotFetched = std::numeric_limits<uintptr_t>::max();
// `slots` has one entry per chunk, at chunk y times the view's width plus chunk x; `filled` lists
// the entries set, so resetting costs only what was fetched.
struct ChunkSlots {
    std::vector<uintptr_t> slots;
    std::vector<size_t> filled;
};

// Shared by every search, so a search cannot run inside another one's cost function.
Work g_work;
ChunkSlots g_chunks;

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// 99 per straight step and 100 per diagonal one, as open ground costs.
uint64_t Heuristic(int64_t x, int64_t y, int64_t toX, int64_t toY) {
    const int64_t dx = Abs(x - toX);
    const int64_t dy = Abs(y - toY);
    // Example: dx 5 and dy 2 give 99 * 3 + 100 * 2 = 497. Clamped costs make a straight step cost
    // at least 99 and a diagonal one at least 100, so this never exceeds the true remaining cost.
    return static_cast<uint64_t>(99 * Abs(dx - dy) + 100 * std::min(dx, dy));
}

uint32_t Saturated(uint64_t v) { return v > kMostG ? kMostG : static_cast<uint32_t>(v); }

void ResetChunkSlots() {
    for (const size_t i : g_chunks.filled) g_chunks.slots[i] = kNotFetched;
    g_chunks.filled.clear();
}

// Grows the arrays to `cells`, clearing them whole after a search that did
// not end.
void PrepareWork(size_t cells) {
    Work& w = g_work;
    if (w.dirty) {
        std::fill(w.cost.begin(), w.cost.end(), kNotAsked);
        std::fill(w.state.begin(), w.state.end(), uint8_t{0});
    }
    // The arrays only grow; the part already there was reset by the touched loop or by the fills
    // above.
    if (w.cost.size() < cells) w.cost.resize(cells, kNotAsked);
    if (w.g.size() < cells) w.g.resize(cells, 0);
    if (w.state.size() < cells) w.state.resize(cells, 0);
    w.heap.clear();
    w.touched.clear();
    w.dirty = true;
}

std::vector<Tile> RunSearch(int32_t x0, int32_t y0, int32_t w, int32_t h, const StepCostFunction& cost, int32_t fromX,
                            int32_t fromY, int32_t toX, int32_t toY, bool* partial, int32_t maxExpand) {
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    PrepareWork(cells);
    Work& work = g_work;
    const uint32_t width = static_cast<uint32_t>(w);

    // The cell's clamped cost, asking the cost function the first time.
    const auto costOf = [&](uint32_t cell, int32_t cx, int32_t cy) -> uint16_t {
        if (work.cost[cell] == kNotAsked) {
            const int32_t c = cost(x0 + cx, y0 + cy);
            work.touched.push_back(cell);
            // A cost of 0 or less marks the cell as impassable. Other costs are clamped: 50
            // becomes 100, 64000 stays, and 70000 becomes 65534.
            work.cost[cell] = c <= 0 ? 0 : static_cast<uint16_t>(std::clamp(c, kLeastCost, kMostCost));
        }
        return work.cost[cell];
    };
    const auto push = [&](uint32_t g, uint32_t cell, int64_t x, int64_t y) {
        work.heap.push_back({Saturated(uint64_t{g} + Heuristic(x, y, toX, toY)), g, cell});
        std::push_heap(work.heap.begin(), work.heap.end(), LowerPriority);
    };

    // The start cell is priced 100 whatever the cost function says, so a search may begin on a
    // tile it could not enter.
    const uint32_t start = static_cast<uint32_t>(fromY - y0) * width + static_cast<uint32_t>(fromX - x0);
    work.cost[start] = kLeastCost;
    work.g[start] = 0;
    work.state[start] = kOpened;
    work.touched.push_back(start);
    push(0, start, fromX, fromY);

    uint32_t best = start;
    int64_t bestDistance = Distance(Tile{fromX, fromY}, Tile{toX, toY});
    bool reached = false;
    int64_t expanded = 0;
    const int64_t mostExpanded = std::max(maxExpand, 1);
    while (!work.heap.empty()) {
        std::pop_heap(work.heap.begin(), work.heap.end(), LowerPriority);
        const HeapEntry top = work.heap.back();
        work.heap.pop_back();
        // Outdated heap entries are skipped lazily: the cell is already closed, or a cheaper g
        // replaced this one after it was pushed.
        if ((work.state[top.cell] & kClosed) || top.g != work.g[top.cell]) continue;
        work.state[top.cell] |= kClosed;
        const int32_t cx = static_cast<int32_t>(top.cell % width);
        const int32_t cy = static_cast<int32_t>(top.cell / width);
        const int64_t d = Distance(Tile{x0 + cx, y0 + cy}, Tile{toX, toY});
        // The d == 0 test makes the goal the best cell even when the start is the goal and
        // bestDistance is already 0.
        if (d < bestDistance || d == 0) {
            bestDistance = d;
            best = top.cell;
        }
        if (d == 0) {
            reached = true;
            break;
        }
        // The goal test comes before the expansion limit, so a goal popped after the limit is
        // spent is still reached. A maxExpand of 0 or less still allows one expansion.
        if (expanded >= mostExpanded) break;
        ++expanded;
        for (uint8_t dir = 1; dir <= 8; ++dir) {
            const int32_t nx = cx + kDx[dir];
            const int32_t ny = cy + kDy[dir];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const uint32_t next = static_cast<uint32_t>(ny) * width + static_cast<uint32_t>(nx);
            if (work.state[next] & kClosed) continue;
            const uint16_t c = costOf(next, nx, ny);
            if (c == 0) continue;
            const bool diagonal = kDx[dir] != 0 && kDy[dir] != 0;
            // A diagonal step needs both side tiles enterable. These lookups also fill the cost
            // cache for those tiles.
            if (diagonal && (costOf(static_cast<uint32_t>(cy) * width + static_cast<uint32_t>(nx), nx, cy) == 0 ||
                             costOf(static_cast<uint32_t>(ny) * width + static_cast<uint32_t>(cx), cx, ny) == 0)) {
                continue;
            }
            // A straight step costs one less than the tile's price, so open ground costs 99
            // straight and 100 diagonal, matching the heuristic.
            const uint32_t g = Saturated(uint64_t{work.g[top.cell]} + (diagonal ? c : c - 1u));
            if ((work.state[next] & kOpened) && g >= work.g[next]) continue;
            work.g[next] = g;
            work.state[next] = static_cast<uint8_t>(dir | kOpened);
            push(g, next, int64_t{x0} + nx, int64_t{y0} + ny);
        }
    }

    std::vector<Tile> path;
    // Without `partial`, a missed goal gives an empty path; with it, the path leads to the closest
    // cell found.
    if (reached || partial) {
        // Back against each cell's direction to the start; every cell on the
        // way was touched, which bounds the walk.
        uint32_t cell = best;
        for (size_t steps = 0; steps <= work.touched.size(); ++steps) {
            const int32_t cx = static_cast<int32_t>(cell % width);
            const int32_t cy = static_cast<int32_t>(cell / width);
            path.push_back(Tile{x0 + cx, y0 + cy});
            const uint8_t dir = work.state[cell] & kDirectionBits;
            if (dir == 0 || dir > 8) break;
            // Moves one step against the stored direction, back toward the cell the search came
            // from.
            cell = static_cast<uint32_t>(cy - kDy[dir]) * width + static_cast<uint32_t>(cx - kDx[dir]);
        }
        std::reverse(path.begin(), path.end());
        if (partial) *partial = !reached;
    }

    // g is not reset, because the opened flag is cleared and g is only read for opened cells.
    for (const uint32_t cell : work.touched) {
        work.cost[cell] = kNotAsked;
        work.state[cell] = 0;
    }
    work.dirty = false;
    work.failureLogged = false;
    AddPathWork(expanded);
    return path;
}

// The tile's type passes for the mode, from the chunk's tile indexes.
bool TilePasses(const MapView& view, uintptr_t indexes, int32_t x, int32_t y, Mode mode) {
    // A chunk's indexes are 16 x 16 int32 values in row order; x & 15 and y & 15 select the tile
    // within the chunk.
    const int32_t index = game::Read<int32_t>(indexes + 4 * static_cast<uintptr_t>((y & 15) * 16 + (x & 15)));
    const uintptr_t type = TypeRecord(view, index);
    return type && TypePasses(type, mode);
}

// The object cost part of a tile's price: 0 for a blocking object, else the
// cost (at least 100), or 100 without one.
int32_t WithObjectCost(const ObjectCosts& objects, int32_t x, int32_t y) {
    const auto it = objects.costs.find(Tile{x, y});
    if (it == objects.costs.end()) return kLeastCost;
    // A blocking cost of 64000 or more gives 0; a lower cost is raised to at least 100.
    return it->second >= kCostBlocking ? 0 : std::max(it->second, kLeastCost);
}

bool InsideInt(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

std::vector<Tile> Search(int32_t x0, int32_t y0, int32_t w, int32_t h, const StepCostFunction& cost, int32_t fromX,
                         int32_t fromY, int32_t toX, int32_t toY, bool* partial, int32_t maxExpand) {
    if (partial) *partial = false;
    if (w < 1 || h < 1 || int64_t{w} * h > kMostSearchCells || !cost) return {};
    // Only the start must lie inside the window. A goal outside it is never reached, so the result
    // is empty or partial.
    if (int64_t{fromX} < x0 || int64_t{fromY} < y0 || int64_t{fromX} >= int64_t{x0} + w ||
        int64_t{fromY} >= int64_t{y0} + h) {
        return {};
    }
    try {
        return RunSearch(x0, y0, w, h, cost, fromX, fromY, toX, toY, partial, maxExpand);
    } catch (const std::bad_alloc&) {
        if (partial) *partial = false;
        if (!g_work.failureLogged) {
            g_work.failureLogged = true;
            log::Error("Path search: not enough memory for a window of %d x %d tiles; no path", w, h);
        }
        return {};
    }
}

std::vector<Tile> FindPath(Tile from, Tile to, bool* partial, int32_t maxExpand, Mode mode) {
    if (partial) *partial = false;
    MapView view;
    if (!CurrentMap(view) || !OnMap(view, from.x, from.y)) return {};
    // The view's width and height count chunks of 16 tiles.
    const int64_t mapWidth = int64_t{view.width} * 16;
    const int64_t mapHeight = int64_t{view.height} * 16;
    int64_t x0 = 0, y0 = 0, x1 = mapWidth, y1 = mapHeight;
    if (mapWidth * mapHeight > kMostWholeMapTiles) {
        x0 = std::max<int64_t>(0, std::min(from.x, to.x) - kWindowMargin);
        y0 = std::max<int64_t>(0, std::min(from.y, to.y) - kWindowMargin);
        x1 = std::min<int64_t>(mapWidth, int64_t{std::max(from.x, to.x)} + kWindowMargin + 1);
        y1 = std::min<int64_t>(mapHeight, int64_t{std::max(from.y, to.y)} + kWindowMargin + 1);
    }

    RefreshFarBlockers(view);
    const ObjectCosts& objects = PathCache(view);
    const TileSet& far = FarBlockers();
    const TileSet* blocked = MapBlockedTiles(view.map);
    // Zone costs apply only in mode 0.
    const MapZoneSet* zones = mode == 0 ? MapZones(view.map) : nullptr;
    ResetChunkSlots();
    // resize keeps the entries already there, which ResetChunkSlots has just set back to
    // unfetched.
    g_chunks.slots.resize(static_cast<size_t>(view.width) * static_cast<size_t>(view.height), kNotFetched);

    const StepCostFunction cost = [&](int32_t x, int32_t y) -> int32_t {
        if (!OnMap(view, x, y)) return 0;
        const size_t chunk = static_cast<size_t>(y >> 4) * static_cast<size_t>(view.width) + static_cast<size_t>(x >> 4);
        uintptr_t& slot = g_chunks.slots[chunk];
        if (slot == kNotFetched) {
            g_chunks.filled.push_back(chunk);
            slot = ChunkIndexes(view, ChunkIdAt(view, x, y));
        }
        if (!slot || !TilePasses(view, slot, x, y, mode)) return 0;
        const int32_t extra = zones ? ZoneCostIn(*zones, x, y) : 0;
        // Far and registered blocked tiles refuse the tile before its object cost is looked up.
        if (far.count(Tile{x, y}) || (blocked && blocked->count(Tile{x, y}))) return 0;
        const int32_t price = WithObjectCost(objects, x, y);
        // The zone cost (up to 6000) is added on top; RunSearch clamps the sum to 65534.
        return price == 0 ? 0 : extra + price;
    };
    std::vector<Tile> path =
        Search(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
               static_cast<int32_t>(y1 - y0), cost, from.x, from.y, to.x, to.y, partial, maxExpand);
    ResetChunkSlots();
    return path;
}

int32_t StepCost(int32_t x, int32_t y, Mode mode) {
    MapView view;
    if (!CurrentMap(view) || !OnMap(view, x, y)) return 0;
    const uintptr_t indexes = ChunkIndexes(view, ChunkIdAt(view, x, y));
    if (!indexes || !TilePasses(view, indexes, x, y, mode)) return 0;
    // Unlike the search's cost, this ignores zones and far blockers.
    if (IsBlockedTile(view.map, x, y)) return 0;
    return WithObjectCost(PathCache(view), x, y);
}

bool CanStep(int32_t x, int32_t y, int32_t dx, int32_t dy, Mode mode) {
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0)) return false;
    const int64_t tx = int64_t{x} + dx;
    const int64_t ty = int64_t{y} + dy;
    // The target must fit in int32 before any lookup is made.
    if (!InsideInt(tx) || !InsideInt(ty)) return false;
    if (StepCost(static_cast<int32_t>(tx), static_cast<int32_t>(ty), mode) <= 0) return false;
    if (dx == 0 || dy == 0) return true;
    // Applies the same corner rule as the search: a diagonal step needs both side tiles enterable.
    return StepCost(static_cast<int32_t>(tx), y, mode) > 0 && StepCost(x, static_cast<int32_t>(ty), mode) > 0;
}

std::vector<Tile> Waypoints(const std::vector<Tile>& path, int32_t span) {
    const size_t reach = static_cast<size_t>(std::clamp(span, 1, 16));
    std::vector<Tile> out;
    if (path.size() < 2) return out;
    const size_t last = path.size() - 1;
    size_t anchor = 0;
    while (anchor < last) {
        size_t end = anchor + 1;
        // Extends the stretch while it stays within `reach` tiles and each next tile's Distance
        // from the anchor equals its step count. Example: span 3 on a 10-tile straight path gives
        // the ends 3, 6 and 9, always including the last tile and never the start.
        while (end < last && end + 1 - anchor <= reach &&
               Distance(path[end + 1], path[anchor]) == static_cast<int64_t>(end + 1 - anchor)) {
            ++end;
        }
        out.push_back(path[end]);
        anchor = end;
    }
    return out;
}

std::vector<Tile> ThinPath(const std::vector<Tile>& path, int32_t n) {
    const size_t every = static_cast<size_t>(std::clamp(n, 1, 16));
    std::vector<Tile> out;
    if (path.size() < 2) return out;
    const size_t last = path.size() - 1;
    // Example: n 3 on an 8-tile path gives indexes 3 and 6, then 7.
    for (size_t i = every; i < last; i += every) out.push_back(path[i]);
    out.push_back(path[last]);
    return out;
}

uint64_t detail::SearchArrayBytes() {
    // The state array holds one byte per cell; the heap and touched lists are not counted.
    return g_work.cost.size() * sizeof(uint16_t) + g_work.g.size() * sizeof(uint32_t) + g_work.state.size();
}

void detail::ForgetPathSearch() {
    g_work = Work{};
    g_chunks = ChunkSlots{};
    ForgetPathBudget();
}

}  // namespace ashen::nav
