// The search over synthetic costs: costs and shapes of paths against a plain
// Dijkstra search, the start and goal cases, corners, the expansion limit,
// the work arrays left clean after a search (and after one that failed),
// allocation failures; thinning paths; the per-tick budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <queue>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "places/path_search.h"
#include "tests/support/alloc_faults.h"
#include "tests/support/test_support.h"

namespace ashen::nav {
namespace {

// The distance in 32 bits: the larger axis, held at the largest value where
// the true distance does not fit.
TEST(TileDistance, ChebyshevTable) {
    // Each case is two points and the distance expected between them, for example (0, 0) to (3,
    // -5) gives the larger axis, 5.
    struct Case {
        int32_t ax, ay, bx, by, want;
    };
    const Case cases[] = {
        {7, 7, 7, 7, 0},
        {0, 0, 3, -5, 5},
        {-10, 2, -4, 1, 6},
        {0, 0, INT32_MAX, 0, INT32_MAX},
        {0, INT32_MIN, 0, 0, INT32_MAX},
        {INT32_MIN, 0, INT32_MAX, 0, INT32_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(Chebyshev(c.ax, c.ay, c.bx, c.by), c.want) << c.ax << "," << c.ay;
}

// A window of costs from rows of text: '.' 100, '#' 0 (cannot be entered),
// '2' 200, '9' 70000 (dearer than the search takes).
struct Grid {
    // Width in tiles, taken from the first row; every row is read as if it had this length.
    int32_t w = 0;
    int32_t h = 0;
    // Row-major: the cost of (x, y) is at y * w + x.
    std::vector<int32_t> costs;
    explicit Grid(const std::vector<std::string>& rows) : w(static_cast<int32_t>(rows[0].size())),
                                                          h(static_cast<int32_t>(rows.size())) {
        for (const std::string& row : rows) {
            // Any character other than '#', '2' or '9' gives the plain cost 100.
            for (const char c : row) costs.push_back(c == '#' ? 0 : c == '2' ? 200 : c == '9' ? 70000 : 100);
        }
    }
    Grid(int32_t width, int32_t height, int32_t cost) : w(width), h(height), costs(size_t(width) * height, cost) {}
    // x must be in [0, w) and y in [0, h); there is no bounds check here.
    int32_t At(int32_t x, int32_t y) const { return costs[size_t(y) * w + x]; }
    StepCostFunction Function() const {
        // The function holds a pointer to this grid, so the grid must outlive every search that
        // uses it.
        return [this](int32_t x, int32_t y) { return At(x, y); };
    }
};

// The grid's costs at (x + dx, y + dy), noting every tile asked.
StepCostFunction Noting(const Grid& grid, std::set<std::pair<int32_t, int32_t>>& asked, int32_t dx = 0, int32_t dy = 0) {
    // The grid and the set are held by reference, the offsets by value: a search over map
    // coordinates reads grid tile (x + dx, y + dy), so in the test below map (1001, -49) reads
    // grid (1, 1).
    return [&grid, &asked, dx, dy](int32_t x, int32_t y) {
        asked.insert({x, y});
        return grid.At(x + dx, y + dy);
    };
}

// The cost model the checks expect from the search: non-positive means a wall (0), anything else
// is held to [100, 65534], so 70000 counts as 65534 and 150 stays 150.
int32_t Clamped(int32_t c) { return c <= 0 ? 0 : std::clamp(c, 100, 65534); }

// What a path costs: a diagonal step its tile's cost, a straight one one less.
int64_t PathCost(const Grid& grid, const std::vector<Tile>& path) {
    int64_t sum = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        // A step is diagonal only when both coordinates change.
        const bool diagonal = path[i].x != path[i - 1].x && path[i].y != path[i - 1].y;
        // For example, (0, 0) to (3, 1) in open ground is one diagonal (100) and two straight
        // steps (99 each), 298 in all.
        sum += Clamped(grid.At(path[i].x, path[i].y)) - (diagonal ? 0 : 1);
    }
    return sum;
}

// Every step moves one tile onto an enterable tile without cutting a corner
// (the start counts as enterable).
void ExpectWalkable(const Grid& grid, const std::vector<Tile>& path) {
    // The start counts as enterable even on a wall, because the search never asks its cost.
    const auto enterable = [&](int32_t x, int32_t y) {
        return (x == path[0].x && y == path[0].y) || grid.At(x, y) > 0;
    };
    for (size_t i = 1; i < path.size(); ++i) {
        const Tile a = path[i - 1], b = path[i];
        // Each step must reach a tile one apart, so jumps and repeated tiles fail here.
        ASSERT_EQ(Distance(a, b), 1) << i;
        EXPECT_GT(grid.At(b.x, b.y), 0) << i;
        // A diagonal step may not cut a corner: both tiles at its sides must be enterable.
        if (a.x != b.x && a.y != b.y) {
            EXPECT_TRUE(enterable(b.x, a.y)) << i;
            EXPECT_TRUE(enterable(a.x, b.y)) << i;
        }
    }
}

// The cheapest cost from one tile to another by the same step rules, or -1.
int64_t Cheapest(const Grid& grid, Tile from, Tile to) {
    // Dijkstra search with lazy deletion; INT64_MAX marks a tile not yet reached.
    std::vector<int64_t> best(grid.costs.size(), INT64_MAX);
    using Entry = std::pair<int64_t, int32_t>;
    // std::greater turns the heap into a min-heap on cost; ties go to the lower cell index.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[size_t(from.y) * grid.w + from.x] = 0;
    open.push({0, from.y * grid.w + from.x});
    const auto enterable = [&](int32_t x, int32_t y) {
        return (x == from.x && y == from.y) || grid.At(x, y) > 0;
    };
    while (!open.empty()) {
        const auto [g, cell] = open.top();
        open.pop();
        // A stale entry, already beaten by a cheaper push, is skipped.
        if (g != best[size_t(cell)]) continue;
        const int32_t x = cell % grid.w, y = cell / grid.w;
        // The first time the goal leaves the heap its cost is final, since step costs are never
        // negative.
        if (x == to.x && y == to.y) return g;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx, ny = y + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= grid.w || ny >= grid.h) continue;
                // The start is never entered again, so a walled start still acts only as a source.
                if (!enterable(nx, ny) || (nx == from.x && ny == from.y)) continue;
                if (dx != 0 && dy != 0 && (!enterable(nx, y) || !enterable(x, ny))) continue;
                // Uses the same step rule as PathCost, so the two are directly comparable.
                const int64_t step = Clamped(grid.At(nx, ny)) - (dx != 0 && dy != 0 ? 0 : 1);
                const int32_t next = ny * grid.w + nx;
                if (g + step < best[size_t(next)]) {
                    best[size_t(next)] = g + step;
                    open.push({g + step, next});
                }
            }
        }
    }
    // The goal was never reached.
    return -1;
}

TEST(Search, OpenGroundCostsExactlyTheEstimate) {
    const Grid grid(10, 10, 100);
    bool partial = true;
    // The arguments are the window's corner and size, the cost function, start, goal, the partial
    // flag and the expansion limit.
    const std::vector<Tile> path = Search(0, 0, 10, 10, grid.Function(), 0, 0, 3, 1, &partial, 1000);
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path.front().x, 0);
    EXPECT_EQ(path.back().x, 3);
    EXPECT_EQ(path.back().y, 1);
    // 298 is one diagonal step plus two straight ones (100 + 99 + 99), the cheapest possible.
    EXPECT_EQ(PathCost(grid, path), 298);
    EXPECT_FALSE(partial);
    ExpectWalkable(grid, path);
}

TEST(Search, AWindowAwayFromTheOriginUsesMapCoordinates) {
    const Grid grid(10, 10, 100);
    std::set<std::pair<int32_t, int32_t>> asked;
    const StepCostFunction cost = Noting(grid, asked, -1000, 50);
    const std::vector<Tile> path = Search(1000, -50, 10, 10, cost, 1001, -49, 1007, -45, nullptr, 1000);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front().x, 1001);
    EXPECT_EQ(path.front().y, -49);
    EXPECT_EQ(path.back().x, 1007);
    EXPECT_EQ(path.back().y, -45);
    // Every tile asked must lie inside the window [1000, 1010) by [-50, -40).
    for (const auto& [x, y] : asked) {
        EXPECT_TRUE(x >= 1000 && x < 1010 && y >= -50 && y < -40) << x << "," << y;
    }
}

TEST(Search, PathsAreAsCheapAsAPlainSearchFinds) {
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so the 40 rounds are the same on every
    // run; each call gives 15 bits.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 40; ++round) {
        Grid grid(24, 18, 100);
        for (int32_t& c : grid.costs) {
            const uint32_t r = next() % 10;
            // About 30% walls, 20% costs 150..549, 10% at 70000 (held to 65534), 10% at -5 (a
            // wall) and 30% plain.
            c = r < 3 ? 0 : r < 5 ? 150 + int32_t(next() % 400) : r < 6 ? 70000 : r < 7 ? -5 : 100;
        }
        const Tile from{int32_t(next() % 24), int32_t(next() % 18)};
        const Tile to{int32_t(next() % 24), int32_t(next() % 18)};
        const int64_t cheapest = Cheapest(grid, from, to);
        bool partial = false;
        // The limit of 100000 is far above the 432 tiles of the window, so it never cuts the
        // search short.
        const std::vector<Tile> path = Search(0, 0, 24, 18, grid.Function(), from.x, from.y, to.x, to.y, &partial, 100000);
        SCOPED_TRACE(round);
        // When no path exists the search must report it as partial; whatever path it gives is not
        // checked.
        if (cheapest < 0) {
            EXPECT_TRUE(partial);
            continue;
        }
        ASSERT_FALSE(partial);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front().x, from.x);
        EXPECT_EQ(path.front().y, from.y);
        EXPECT_EQ(path.back().x, to.x);
        EXPECT_EQ(path.back().y, to.y);
        ExpectWalkable(grid, path);
        EXPECT_EQ(PathCost(grid, path), cheapest);
    }
}

TEST(Search, StartAndGoalCases) {
    const Grid open(10, 10, 100);
    bool partial = true;
    // Start equal to goal gives a single-tile path that is not partial.
    std::vector<Tile> path = Search(0, 0, 10, 10, open.Function(), 4, 4, 4, 4, &partial, 10);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].x, 4);
    EXPECT_FALSE(partial);

    // The start is never asked: a start on a tile that cannot be entered
    // still searches from it.
    Grid walledStart(10, 10, 100);
    // Index 0 is tile (0, 0), the start.
    walledStart.costs[0] = 0;
    std::set<std::pair<int32_t, int32_t>> asked;
    const StepCostFunction cost = Noting(walledStart, asked);
    path = Search(0, 0, 10, 10, cost, 0, 0, 5, 5, &partial, 1000);
    // Five diagonal steps to (5, 5), so six tiles.
    EXPECT_EQ(path.size(), 6u);
    EXPECT_FALSE(partial);
    EXPECT_EQ(asked.count({0, 0}), 0u);

    // A goal that cannot be entered: the path to the closest tile with the
    // flag, nothing without it.
    Grid walledGoal(10, 10, 100);
    // Index 77 is tile (7, 7), the goal.
    walledGoal.costs[7 * 10 + 7] = 0;
    path = Search(0, 0, 10, 10, walledGoal.Function(), 1, 1, 7, 7, &partial, 1000);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(Distance(path.back(), Tile{7, 7}), 1);
    EXPECT_TRUE(partial);
    ExpectWalkable(walledGoal, path);
    // Without the flag pointer, a goal that cannot be reached gives no path at all rather than a
    // partial one.
    EXPECT_TRUE(Search(0, 0, 10, 10, walledGoal.Function(), 1, 1, 7, 7, nullptr, 1000).empty());

    // A goal outside the window is approached as closely as the window lets.
    path = Search(0, 0, 10, 10, open.Function(), 2, 2, 50, 3, &partial, 1000);
    ASSERT_FALSE(path.empty());
    // Column 9 is the last column of the 10-wide window, the closest it gets to x 50.
    EXPECT_EQ(path.back().x, 9);
    EXPECT_TRUE(partial);
}

TEST(Search, BadArgumentsGiveNoPath) {
    const Grid grid(10, 10, 100);
    struct Case {
        int32_t x0, y0, w, h, fromX, fromY;
    };
    // The cases are zero width, negative height, a start at x 10 (one past the window), a start at
    // x -1, a start left of a window that begins at x 5, and an 8193 by 8192 window, which is
    // refused.
    for (const Case& c : std::vector<Case>{{0, 0, 0, 10, 1, 1},
                                           {0, 0, 10, -1, 1, 1},
                                           {0, 0, 10, 10, 10, 1},
                                           {0, 0, 10, 10, -1, 1},
                                           {5, 5, 5, 5, 4, 6},
                                           {0, 0, 8193, 8192, 1, 1}}) {
        bool partial = true;
        EXPECT_TRUE(Search(c.x0, c.y0, c.w, c.h, grid.Function(), c.fromX, c.fromY, 3, 3, &partial, 10).empty());
        // The flag is cleared even when there is no path.
        EXPECT_FALSE(partial);
    }
    // An empty cost function also gives no path.
    EXPECT_TRUE(Search(0, 0, 10, 10, StepCostFunction{}, 1, 1, 3, 3, nullptr, 10).empty());
}

TEST(Search, DiagonalStepsNeedBothSideTiles) {
    struct Case {
        std::vector<std::string> rows;
        size_t length;  // tiles of the path from the top left to the bottom right
    };
    // Open ground goes straight across, one wall at a side forces the two-step way round, and
    // walls at both sides leave no path.
    for (const Case& c : std::vector<Case>{
             {{"..", ".."}, 2},
             {{".#", ".."}, 3},
             {{"..", "#."}, 3},
             {{".#", "#."}, 0},
         }) {
        const Grid grid(c.rows);
        const std::vector<Tile> path = Search(0, 0, 2, 2, grid.Function(), 0, 0, 1, 1, nullptr, 100);
        EXPECT_EQ(path.size(), c.length) << c.rows[0] << "/" << c.rows[1];
        ExpectWalkable(grid, path);
    }
}

TEST(Search, TheExpansionLimitExpandsOnlyTheStart) {
    const Grid grid(11, 11, 100);
    std::set<std::pair<int32_t, int32_t>> asked;
    const StepCostFunction cost = Noting(grid, asked);
    // Limits of 1, 0 and negative all expand the start alone.
    for (const int32_t limit : {1, 0, -7}) {
        asked.clear();
        bool partial = false;
        const uint64_t work = PathWork();
        const std::vector<Tile> path = Search(0, 0, 11, 11, cost, 5, 5, 10, 5, &partial, limit);
        // PathWork counts expanded tiles; here it grows by one.
        EXPECT_EQ(PathWork() - work, 1u) << limit;
        EXPECT_TRUE(partial);
        ASSERT_EQ(path.size(), 2u);
        EXPECT_EQ(path[1].x, 6);
        EXPECT_EQ(path[1].y, 5);
        // Only the eight neighbours of the start are asked.
        EXPECT_EQ(asked.size(), 8u);
        for (const auto& [x, y] : asked) EXPECT_EQ(Distance(Tile{x, y}, Tile{5, 5}), 1);
    }
    // The next tile taken may be the goal itself.
    bool partial = true;
    // With the goal next to the start, the one tile taken is the goal, so the result is complete.
    EXPECT_EQ(Search(0, 0, 11, 11, cost, 5, 5, 6, 6, &partial, 1).size(), 2u);
    EXPECT_FALSE(partial);
}

TEST(Search, EachTileIsAskedOnceAndTheArraysAreCleanForTheNextSearch) {
    // A wall down x 3 in the top three rows; the only way through is the bottom row.
    const Grid wall({"...#....", "...#....", "...#....", "........"});
    std::vector<int> asks(wall.costs.size(), 0);
    const StepCostFunction counted = [&](int32_t x, int32_t y) {
        // Counts each ask per tile, to show costs are cached within one search.
        ++asks[size_t(y) * wall.w + x];
        return wall.At(x, y);
    };
    std::vector<Tile> path = Search(0, 0, 8, 4, counted, 0, 0, 7, 0, nullptr, 1000);
    ASSERT_FALSE(path.empty());
    EXPECT_LE(*std::max_element(asks.begin(), asks.end()), 1);

    // The same window, now open: nothing of the wall is remembered.
    const Grid open(8, 4, 100);
    // Had the wall's costs survived in the work arrays, this path would detour; eight tiles means
    // it goes straight along row 0.
    path = Search(0, 0, 8, 4, open.Function(), 0, 0, 7, 0, nullptr, 1000);
    EXPECT_EQ(path.size(), 8u);

    // A cost function that fails part-way leaves the arrays to be cleared
    // whole by the next search.
    const StepCostFunction failing = [&](int32_t x, int32_t y) -> int32_t {
        // Thrown once the search asks a tile in column 5, after the wall is passed.
        if (x == 5) throw std::runtime_error("the client's data went away");
        return wall.At(x, y);
    };
    // The exception passes out of Search unchanged.
    EXPECT_THROW(Search(0, 0, 8, 4, failing, 0, 0, 7, 0, nullptr, 1000), std::runtime_error);
    bool partial = true;
    // The next search must treat every tile as new despite the interrupted one.
    path = Search(0, 0, 8, 4, open.Function(), 0, 0, 7, 0, &partial, 1000);
    EXPECT_EQ(path.size(), 8u);
    EXPECT_FALSE(partial);
}

TEST(Search, WorkArraysThatCannotBeHadGiveNoPathAndOneLogLine) {
    // Drops the kept work arrays so the search below must allocate them again.
    detail::ForgetPathSearch();
    // The log goes to a folder of this test's own and is pointed away before the folder goes.
    const ashen::test::TempFolder folder;
    // Declared after the folder, so it is destroyed first and the log is pointed away before the
    // folder is removed.
    struct LogIn {
        explicit LogIn(const std::string& path) { log::detail::Reset(path); }
        ~LogIn() { log::detail::Reset(""); }
    } const logIn(folder.Path());
    const auto failures = [] {
        const std::vector<std::string> lines = log::AllLineTexts();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("Path search: not enough memory") != std::string::npos; });
    };
    const Grid small(10, 10, 100);
    const StepCostFunction open = [](int32_t, int32_t) { return 100; };
    {
        // Allocations above 1 << 20 bytes fail while this lasts; a 2048 by 2048 window needs more
        // than that.
        ashen::test::FailAllocationsOver(1 << 20);
        bool partial = true;
        EXPECT_TRUE(Search(0, 0, 2048, 2048, open, 0, 0, 2000, 2000, &partial, 100).empty());
        EXPECT_FALSE(partial);
        // A second failure in a row adds no log line, as the count below shows.
        EXPECT_TRUE(Search(0, 0, 2048, 2048, open, 0, 0, 2000, 2000, &partial, 100).empty());
        ashen::test::StopFailingAllocations();
    }
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(Search(0, 0, 10, 10, small.Function(), 0, 0, 3, 1, nullptr, 100).size(), 4u);
    // Once allocations succeed the large window works again: a straight run from x 0 to 20 is 21
    // tiles.
    EXPECT_EQ(Search(0, 0, 2048, 2048, open, 0, 0, 20, 0, nullptr, 100).size(), 21u);
    // The arrays kept afterwards hold at least 7 bytes per tile of the largest window searched.
    EXPECT_GE(detail::SearchArrayBytes(), uint64_t{2048} * 2048 * 7);
}

TEST(ThinPath, EveryNthTileAndTheLast) {
    std::vector<Tile> ten;
    for (int32_t i = 0; i < 10; ++i) ten.push_back({i, 0});
    const auto xs = [](const std::vector<Tile>& tiles) {
        std::vector<int32_t> out;
        for (const Tile t : tiles) out.push_back(t.x);
        return out;
    };
    // The first tile is dropped, then every nth is kept plus the last: with n 4 that is 4, 8 and
    // 9; with n 3 the last is already a multiple.
    EXPECT_EQ(xs(ThinPath(ten, 4)), (std::vector<int32_t>{4, 8, 9}));
    EXPECT_EQ(xs(ThinPath(ten, 3)), (std::vector<int32_t>{3, 6, 9}));
    // A step of 0 acts as 1 and keeps every tile after the first.
    EXPECT_EQ(xs(ThinPath(ten, 0)), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(xs(ThinPath(ten, 40)), (std::vector<int32_t>{9}));  // 16 at most
    // A path of one tile or none has nothing left after its start.
    EXPECT_TRUE(ThinPath({ten[0]}, 4).empty());
    EXPECT_TRUE(ThinPath({}, 4).empty());
}

TEST(Waypoints, TheEndsOfStretchesThatMoveAwayFromTheirStartEveryStep) {
    const auto walk = [](const std::vector<std::pair<int32_t, int32_t>>& moves) {
        // Builds a path from (0, 0) by adding each move to the previous tile.
        std::vector<Tile> path = {{0, 0}};
        for (const auto& [dx, dy] : moves) path.push_back({path.back().x + dx, path.back().y + dy});
        return path;
    };
    const auto points = [](const std::vector<Tile>& tiles) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Tile t : tiles) out.push_back({t.x, t.y});
        return out;
    };
    using P = std::vector<std::pair<int32_t, int32_t>>;
    // East 4, then south 3: the turn ends a stretch.
    const std::vector<Tile> corner = walk({{1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 1}, {0, 1}});
    // At (4, 0) the next step south stays 4 from the start, so the stretch ends there; the next
    // one ends at the goal.
    EXPECT_EQ(points(Waypoints(corner, 16)), (P{{4, 0}, {4, 3}}));
    // A span of 2 also cuts each stretch every two tiles.
    EXPECT_EQ(points(Waypoints(corner, 2)), (P{{2, 0}, {4, 0}, {4, 2}, {4, 3}}));
    EXPECT_EQ(points(Waypoints(corner, 0)).size(), corner.size() - 1);  // span 1: every tile
    // A span of 99 gives the same as 16.
    EXPECT_EQ(points(Waypoints(corner, 99)), (P{{4, 0}, {4, 3}}));
    // East 2, then south-east 2: every tile one further from the start.
    EXPECT_EQ(points(Waypoints(walk({{1, 0}, {1, 0}, {1, 1}, {1, 1}}), 16)), (P{{4, 2}}));
    EXPECT_TRUE(Waypoints({corner[0]}, 4).empty());
}

TEST(PathBudget, WorkBeyondATicksBudgetIsCarriedOverUpToALimit) {
    // Resets the work and load counters so the numbers below start from zero.
    detail::ForgetPathSearch();
    const StepCostFunction open = [](int32_t, int32_t) { return 100; };
    // A goal outside the window is never reached: the search expands up to its limit.
    const auto work = [&](int32_t tiles) {
        // A goal at x -5 lies outside the 1000 by 1000 window, so the search runs until its limit
        // of expanded tiles.
        EXPECT_TRUE(Search(0, 0, 1000, 1000, open, 500, 500, -5, 500, nullptr, tiles).empty());
    };
    work(600000);
    EXPECT_EQ(PathWork(), 600000u);
    // PathWork is the running total; PathLoad is the work still carried against the budget.
    EXPECT_EQ(PathLoad(), 600000);
    EXPECT_FALSE(PathBudgetLeft());
    // Each tick's end takes 250000 off the load: 600000, then 350000, then 100000.
    EndTickPathBudget();
    EXPECT_EQ(PathLoad(), 350000);
    EXPECT_FALSE(PathBudgetLeft());
    EndTickPathBudget();
    EXPECT_EQ(PathLoad(), 100000);
    EXPECT_TRUE(PathBudgetLeft());
    // 100000 plus 700000 would leave 550000 after one tick; 500000 shows the carried load was held
    // down by a limit.
    work(700000);
    EndTickPathBudget();
    EXPECT_EQ(PathLoad(), 500000);
    EndTickPathBudget();
    EndTickPathBudget();
    EndTickPathBudget();
    // Three more ticks reach 0, and the load stays there rather than going negative.
    EXPECT_EQ(PathLoad(), 0);
    // The total is untouched by ticks: 600000 plus 700000.
    EXPECT_EQ(PathWork(), 1300000u);
}

}  // namespace
}  // namespace ashen::nav
