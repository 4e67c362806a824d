// The map's label layout: the candidate test against the view, placed labels,
// leader lines and marks; the choice among candidates with last frame's
// places; duplicates; crowds placed in stacked columns; and that the same
// input always gives the same placements, none of them colliding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modules/map/map_label_layout.h"
#include "tests/modules/map/label_layout_plain.h"

namespace {

using ashen::map::LabelCandidate;
using ashen::map::LabelLayout;
using ashen::map::LabelPacer;
using ashen::map::LabelPlacement;
using ashen::map::MapLabel;
using Rect = LabelLayout::Rect;

MapLabel Label(float x, float y, float w = 40.0f, float h = 10.0f, int32_t priority = 0, uint64_t identity = 0,
               uint64_t group = 0) {
    MapLabel l;
    l.x = x;
    l.y = y;
    l.radius = 4.0f;
    l.width = w;
    l.height = h;
    l.priority = priority;
    l.identity = identity;
    l.group = group;
    return l;
}

LabelCandidate At(float x, float y) {
    LabelCandidate c;
    c.placed = true;
    c.x = x;
    c.y = y;
    return c;
}

LabelCandidate WithLeader(float x, float y, float fromX, float fromY, float toX, float toY) {
    LabelCandidate c = At(x, y);
    c.leader = true;
    c.fromX = fromX;
    c.fromY = fromY;
    c.toX = toX;
    c.toY = toY;
    return c;
}

// A layout over a 400 by 300 view with the given marks, and labels already
// placed at the given candidates (each 40 by 10).
struct Scene {
    LabelLayout layout;
    explicit Scene(std::vector<Rect> obstacles = {}, std::vector<LabelCandidate> placed = {}) {
        layout.m_bounds = {0, 0, 400, 300};
        layout.m_obstacles = std::move(obstacles);
        layout.Arrange();
        for (const LabelCandidate& c : placed) {
            layout.m_labels.push_back(Label(c.x - 10, c.y + 5));
            layout.m_placements.emplace_back();
            layout.Accept(static_cast<int32_t>(layout.m_labels.size()) - 1, c);
        }
    }
};

TEST(LabelLayoutFits, ViewPlacedLabelsLeadersAndMarks) {
    struct Case {
        const char* what;
        std::vector<Rect> obstacles;
        std::vector<LabelCandidate> placed;
        LabelCandidate candidate;
        bool fits;
        float cost;
    };
    // A placed label at (100, 100) covers 98..142 by 98..112 with its margin.
    const LabelCandidate placed = At(100, 100);
    const LabelCandidate leader = WithLeader(300, 100, 200, 200, 299, 105);  // placed with a line
    const std::vector<Case> cases = {
        {"inside, alone", {}, {}, At(10, 10), true, 0},
        {"wholly outside", {}, {}, At(-50, 10), false, 0},
        {"touching the view's edge from outside", {}, {}, At(400, 10), false, 0},
        {"half outside", {}, {}, At(380, 10), true, 6},
        {"touching a placed label's margin", {}, {placed}, At(142, 100), true, 0},
        {"a pixel into a placed label's margin", {}, {placed}, At(141, 100), false, 0},
        {"touching a leader line at one point", {}, {leader}, At(160, 200), false, 0},  // line starts at (200, 200)
        {"just clear of a leader line", {}, {leader}, At(160, 200.5f), true, 0},
        {"over three marks", {{12, 12, 16, 16}, {30, 12, 34, 16}, {45, 15, 60, 30}, {60, 10, 70, 20}}, {},
         At(10, 10), true, 12},
        {"its leader crosses two further marks",
         {{12, 12, 16, 16}, {30, 12, 34, 16}, {45, 16, 60, 30}, {60, 17, 70, 20}, {100, 13, 104, 17}, {150, 13, 154, 17}},
         {},
         WithLeader(10, 10, 200, 15, 51, 15),
         true,
         13},
        {"its leader passes within the margin of a placed label", {}, {placed},
         WithLeader(10, 250, 99, 200, 99, 0), true, 0},
        {"its leader crosses a placed label", {}, {placed}, WithLeader(10, 250, 101, 200, 101, 0), false, 0},
    };
    for (const Case& c : cases) {
        Scene scene(c.obstacles, c.placed);
        LabelCandidate candidate = c.candidate;
        EXPECT_EQ(scene.layout.Fits(40, 10, candidate), c.fits) << c.what;
        if (c.fits) {
            EXPECT_FLOAT_EQ(candidate.cost, c.cost) << c.what;
        }
    }
}

TEST(LabelLayoutFits, SegmentsTouchingAnEdgeMeetIt) {
    const Rect box{10, 10, 20, 20};
    struct Case {
        float ax, ay, bx, by;
        bool meets;
    };
    const std::vector<Case> cases = {
        {0, 15, 30, 15, true},   // through
        {0, 10, 30, 10, true},   // along the top edge
        {0, 0, 10, 10, true},    // ending on a corner
        {20, 0, 20, 5, false},   // on the edge's line, short of it
        {0, 9.9f, 30, 9.9f, false},
        {12, 12, 13, 13, true},  // wholly inside
        {15, 15, 15, 15, true},  // a point inside
        {25, 25, 40, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ashen::map::SegmentMeetsRect(c.ax, c.ay, c.bx, c.by, box), c.meets)
            << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by;
    }
}

TEST(LabelLayoutGrid, EachItemOncePerQueryAndOutsideInTheBorderCells) {
    LabelLayout::Grid grid;
    grid.Reset({0, 0, 100, 50}, 48);
    EXPECT_EQ(grid.columns, 3);
    EXPECT_EQ(grid.rows, 2);
    grid.Insert({10, 10, 99, 49}, 0);     // six cells
    grid.Insert({-500, -500, -400, -400}, 1);  // the top-left cell
    grid.Insert({60, 60, 10, 10}, 2);     // the last cell before the first: nowhere
    std::vector<int32_t> met;
    grid.Query({0, 0, 100, 50}, [&](int32_t i) { met.push_back(i); return false; });
    EXPECT_EQ(met, (std::vector<int32_t>{0, 1}));
    met.clear();
    grid.Query({99, 49, 99, 49}, [&](int32_t i) { met.push_back(i); return false; });
    EXPECT_EQ(met, (std::vector<int32_t>{0}));
    grid.Reset({0, 0, 0, 0}, 48);
    EXPECT_EQ(grid.columns, 1);
    EXPECT_EQ(grid.rows, 1);
}

TEST(LabelLayoutGrid, TheCoverSaysOverlapOnlyWhereThereIsOne) {
    LabelLayout::Grid grid(true);
    grid.Reset({10.25f, 5.5f, 410.25f, 305.5f}, 48);
    const Rect placed{100.3f, 100.6f, 160.7f, 117.2f};
    grid.Insert(placed, 0);
    struct Case {
        const char* what;
        Rect box;
        bool sure;
    };
    const std::vector<Case> cases = {
        {"inside", {120, 105, 130, 110}, true},
        {"over its left edge by two pixels", {60, 100, 102.3f, 115}, true},
        {"touching its right edge", {160.7f, 100, 200, 115}, false},
        {"touching its top edge", {120, 80, 130, 100.6f}, false},
        {"off it", {300, 200, 340, 213}, false},
        {"outside the area", {-100, -100, -50, -50}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.SurelyOverlaps(c.box), c.sure) << c.what;

    // Whatever the rectangles, a sure answer is always an overlap, and a
    // box sharing more than two pixels each way with one is always seen.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(-20, 420), size(0, 90);
    for (int round = 0; round < 50; ++round) {
        grid.Reset({10.25f, 5.5f, 410.25f, 305.5f}, 48);
        std::vector<Rect> rects;
        for (int32_t i = 0; i < 30; ++i) {
            const float x = at(random), y = at(random);
            rects.push_back({x, y, x + size(random), y + size(random) / 4});
            grid.Insert(rects.back(), i);
        }
        for (int probe = 0; probe < 200; ++probe) {
            const float x = at(random), y = at(random);
            const Rect box{x, y, x + size(random), y + 13};
            bool overlaps = false, deep = false;
            for (const Rect& r : rects) {
                overlaps = overlaps || ashen::map::RectsOverlap(box, r);
                const Rect in{std::max({box.x0, r.x0, 10.25f}), std::max({box.y0, r.y0, 5.5f}),
                              std::min({box.x1, r.x1, 410.25f}), std::min({box.y1, r.y1, 305.5f})};
                deep = deep || (in.x1 - in.x0 > 2.2f && in.y1 - in.y0 > 2.2f);
            }
            const bool sure = grid.SurelyOverlaps(box);
            EXPECT_TRUE(!sure || overlaps) << "a sure answer without an overlap";
            EXPECT_TRUE(!deep || sure) << "a wide overlap not seen";
        }
    }
}

LabelLayout Layout(std::vector<MapLabel> labels, Rect bounds = {0, 0, 800, 600}) {
    LabelLayout layout;
    layout.m_bounds = bounds;
    layout.m_labels = std::move(labels);
    return layout;
}

TEST(LabelLayoutArrange, ALoneLabelGoesRightOfItsMark) {
    LabelLayout layout = Layout({Label(200, 200)});
    layout.Arrange();
    const LabelPlacement& p = layout.m_placements[0];
    EXPECT_TRUE(p.placed);
    EXPECT_FALSE(p.leader);
    EXPECT_FLOAT_EQ(p.x, 209);  // x + r + 5
    EXPECT_FLOAT_EQ(p.y, 195);  // y - h/2
}

TEST(LabelLayoutArrange, ALabelWithNoPlaceIsNotShown) {
    LabelLayout layout = Layout({Label(500, 500)}, {0, 0, 10, 10});
    layout.Arrange();
    EXPECT_FALSE(layout.m_placements[0].placed);
}

TEST(LabelLayoutArrange, DuplicatesOfAGroupNearbyAreShownOnce) {
    struct Case {
        float apart;
        int32_t firstPriority, secondPriority;
        bool firstShown, secondShown;
    };
    const std::vector<Case> cases = {
        {10, 0, 0, true, false},   // equal priority: the earlier
        {10, 5, 1, false, true},   // the lower priority value
        {13, 0, 0, true, true},    // past 12: both tried
    };
    for (const Case& c : cases) {
        LabelLayout layout = Layout({Label(200, 200, 40, 8, c.firstPriority, 1, 7),
                                     Label(200 + c.apart, 200 + c.apart, 40, 8, c.secondPriority, 2, 7)});
        layout.Arrange();
        EXPECT_EQ(layout.m_placements[0].placed, c.firstShown) << c.apart;
        EXPECT_EQ(layout.m_placements[1].placed, c.secondShown) << c.apart;
    }
}

TEST(LabelLayoutArrange, ALabelKeepsLastFramesPlaceUnlessABetterOneIsClearlyBetter) {
    // A label 10 wide beside a mark of radius 4 at x 200: views whose edge
    // lies exactly where the right or left place would begin refuse it.
    LabelLayout layout = Layout({Label(200, 200, 10, 10, 0, 42)}, {191, 0, 209, 400});
    layout.Arrange();
    ASSERT_TRUE(layout.m_placements[0].placed);
    EXPECT_FLOAT_EQ(layout.m_placements[0].y, 200 - 4 - 2.5f - 10);  // above (1.5)
    EXPECT_FLOAT_EQ(layout.m_placements[0].x, 195);

    layout.m_bounds = {0, 0, 209, 400};  // the left frees up: 1 against 1.5 - 0.75
    layout.Arrange();
    EXPECT_FLOAT_EQ(layout.m_placements[0].y, 200 - 4 - 2.5f - 10);
    EXPECT_FLOAT_EQ(layout.m_placements[0].x, 195);

    layout.m_bounds = {191, 0, 800, 400};  // the right frees up: 0 wins
    layout.Arrange();
    EXPECT_FLOAT_EQ(layout.m_placements[0].x, 209);
    EXPECT_FLOAT_EQ(layout.m_placements[0].y, 195);

    layout.m_labels.clear();  // a label absent from one arrangement forgets its place
    layout.Arrange();
    EXPECT_TRUE(layout.m_previousOffsets.empty());
}

TEST(LabelLayoutClusters, FourChainedWithin140PixelsMakeACluster) {
    struct Case {
        const char* what;
        int32_t count;
        float step;  // anchors on a line, each (h + 4) x 1.5 = 21 or less from the next
        bool cluster;
    };
    const std::vector<Case> cases = {
        {"three together", 3, 10, false},
        {"four together", 4, 10, true},
        {"eight over 140 pixels", 8, 20, true},
        {"eight over 141 pixels", 8, 141.0f / 7, false},
        {"four too far apart to chain", 4, 21, false},
    };
    for (const Case& c : cases) {
        std::vector<MapLabel> labels;
        for (int32_t i = 0; i < c.count; ++i) {
            labels.push_back(Label(200 + c.step * static_cast<float>(i), 300, 40, 10, 0, static_cast<uint64_t>(i + 1),
                                   static_cast<uint64_t>(i + 1)));
        }
        LabelLayout layout = Layout(labels);
        std::vector<int32_t> clusterOf;
        std::vector<std::vector<int32_t>> clusters;
        layout.FindClusters(clusterOf, clusters);
        EXPECT_EQ(clusters.size(), c.cluster ? 1u : 0u) << c.what;
        if (c.cluster) {
            ASSERT_EQ(clusters.size(), 1u);
            EXPECT_EQ(clusters[0].size(), static_cast<size_t>(c.count)) << c.what;
            for (const int32_t of : clusterOf) EXPECT_EQ(of, 0) << c.what;
        }

        layout.Arrange();
        int32_t withLeader = 0, shown = 0;
        for (const LabelPlacement& p : layout.m_placements) {
            shown += p.placed ? 1 : 0;
            withLeader += p.leader ? 1 : 0;
        }
        EXPECT_EQ(shown, c.count) << c.what;
        if (c.cluster) {
            EXPECT_EQ(withLeader, c.count) << c.what;  // all in columns
        }
    }
}

TEST(LabelLayoutClusters, ColumnsSplitAndStackBesideTheCrowd) {
    // Four anchors 10 apart at x 200..230: left half on the left column, the
    // rest on the right, each a pitch of h + 4 under the other.
    std::vector<MapLabel> labels;
    for (int32_t i = 0; i < 4; ++i) {
        labels.push_back(Label(200 + 10.0f * static_cast<float>(i), 300, 40, 10, 0, static_cast<uint64_t>(i + 1),
                               static_cast<uint64_t>(i + 1)));
    }
    LabelLayout layout = Layout(labels);
    layout.Arrange();
    const float rightStart = 230 + 4 + 17, leftEnd = 200 - 4 - 17;
    EXPECT_FLOAT_EQ(layout.m_placements[0].x, leftEnd - 40);
    EXPECT_FLOAT_EQ(layout.m_placements[1].x, leftEnd - 40);
    EXPECT_FLOAT_EQ(layout.m_placements[2].x, rightStart);
    EXPECT_FLOAT_EQ(layout.m_placements[3].x, rightStart);
    // Two in a column: top = 300 - 2 x 14 / 2 + 2.
    EXPECT_FLOAT_EQ(layout.m_placements[2].y, 288);
    EXPECT_FLOAT_EQ(layout.m_placements[3].y, 302);
    // The leader starts just outside the mark, towards the label's near side.
    EXPECT_FLOAT_EQ(layout.m_placements[2].toX, rightStart - 1);
    EXPECT_FLOAT_EQ(layout.m_placements[2].toY, 293);
    EXPECT_GT(layout.m_placements[2].fromX, 220.0f);
    EXPECT_LT(layout.m_placements[2].fromX, 230.0f + 5.5f + 0.01f);
}

TEST(LabelLayoutClusters, NearTheRightEdgeAllGoLeftEvenWhenTheLeftDoesNotFit) {
    std::vector<MapLabel> labels;
    for (int32_t i = 0; i < 4; ++i) {
        labels.push_back(Label(60 + 10.0f * static_cast<float>(i), 100, 40, 10, 0, static_cast<uint64_t>(i + 1),
                               static_cast<uint64_t>(i + 1)));
    }
    // Right column starts at 90 + 4 + 17 = 111, needs 151 > 140; left ends
    // at 60 - 4 - 17 = 39 and needs 40 from x 0 - 1.
    LabelLayout layout = Layout(labels, {0, 0, 140, 300});
    std::vector<int32_t> clusterOf;
    std::vector<std::vector<int32_t>> clusters;
    layout.FindClusters(clusterOf, clusters);
    ASSERT_EQ(clusters.size(), 1u);
    layout.m_placements.assign(4, LabelPlacement{});
    layout.m_placedGrid.Reset(layout.m_bounds, 48);
    layout.m_leaderGrid.Reset(layout.m_bounds, 48);
    layout.m_obstacleGrid.Reset(layout.m_bounds, 48);
    layout.PlaceCluster(clusters[0]);
    for (const LabelPlacement& p : layout.m_placements) {
        ASSERT_TRUE(p.placed);  // partly outside the view, yet the best there is
        EXPECT_FLOAT_EQ(p.x, 39 - 40);
        EXPECT_TRUE(p.leader);
    }
}

TEST(LabelLayoutClusters, AColumnTallerThanTheViewKeepsTheLowestPriorities) {
    // Six labels in a crowd; the view's height has room for two rows of 14.
    std::vector<MapLabel> labels;
    const int32_t priorities[] = {5, 1, 4, 0, 3, 2};
    for (int32_t i = 0; i < 6; ++i) {
        labels.push_back(Label(30 + 5.0f * static_cast<float>(i), 20, 40, 10, priorities[i],
                               static_cast<uint64_t>(i + 1), static_cast<uint64_t>(i + 1)));
    }
    LabelLayout layout = Layout(labels, {0, 0, 600, 30});  // right column only (left: 30 - 21 - 40 < 0)
    std::vector<int32_t> clusterOf;
    std::vector<std::vector<int32_t>> clusters;
    layout.FindClusters(clusterOf, clusters);
    ASSERT_EQ(clusters.size(), 1u);
    layout.m_placements.assign(6, LabelPlacement{});
    layout.m_placedGrid.Reset(layout.m_bounds, 48);
    layout.m_leaderGrid.Reset(layout.m_bounds, 48);
    layout.m_obstacleGrid.Reset(layout.m_bounds, 48);
    layout.PlaceCluster(clusters[0]);
    std::vector<bool> placed;
    for (const LabelPlacement& p : layout.m_placements) placed.push_back(p.placed);
    EXPECT_EQ(placed, (std::vector<bool>{false, true, false, true, false, false}));

    // In the arrangement the others have their own turns afterwards.
    layout.Arrange();
    EXPECT_TRUE(layout.m_placements[3].leader);
    EXPECT_TRUE(layout.m_placements[1].leader);
}

std::vector<MapLabel> Crowd(int32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(0, 1024), y(0, 768), w(20, 90);
    std::uniform_int_distribution<int32_t> priority(0, 5), group(1, 40);
    std::vector<MapLabel> labels;
    for (int32_t i = 0; i < count; ++i) {
        labels.push_back(Label(x(random), y(random), w(random), 13, priority(random), static_cast<uint64_t>(i + 1),
                               static_cast<uint64_t>(group(random))));
    }
    return labels;
}

TEST(LabelLayoutArrange, TheSameInputGivesTheSamePlacementsNoneColliding) {
    std::vector<Rect> marks;
    const std::vector<MapLabel> labels = Crowd(600, 7);
    for (const MapLabel& l : labels) marks.push_back({l.x - 4, l.y - 4, l.x + 4, l.y + 4});
    auto arrange = [&] {
        LabelLayout layout = Layout(labels, {0, 0, 1024, 768});
        layout.m_obstacles = marks;
        layout.Arrange();
        return layout;
    };
    const LabelLayout a = arrange(), b = arrange();
    int32_t shown = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        const LabelPlacement &p = a.m_placements[i], &q = b.m_placements[i];
        ASSERT_EQ(p.placed, q.placed) << i;
        EXPECT_EQ(p.x, q.x) << i;
        EXPECT_EQ(p.y, q.y) << i;
        EXPECT_EQ(p.leader, q.leader) << i;
        shown += p.placed ? 1 : 0;
    }
    EXPECT_GT(shown, 100);
    // No two placed labels share area, and no leader line meets another label.
    for (size_t i = 0; i < labels.size(); ++i) {
        const LabelPlacement& p = a.m_placements[i];
        if (!p.placed) continue;
        const Rect box{p.x, p.y, p.x + labels[i].width, p.y + labels[i].height};
        for (size_t j = 0; j < labels.size(); ++j) {
            const LabelPlacement& o = a.m_placements[j];
            if (j == i || !o.placed) continue;
            const Rect other{o.x, o.y, o.x + labels[j].width, o.y + labels[j].height};
            EXPECT_FALSE(ashen::map::RectsOverlap(box, other)) << i << " and " << j;
            if (o.leader) {
                EXPECT_FALSE(ashen::map::SegmentMeetsRect(o.fromX, o.fromY, o.toX, o.toY, box)) << i << " crossed by " << j;
            }
        }
    }
}

// Random scenes, each arranged over three frames (the second panned, the
// third with a label in five gone): every placement folded into one FNV-1a
// hash, so that a faster search that changes any place, leader line or
// refusal is caught. The numbers are drawn from the generator's raw output,
// the same on every platform.
struct SceneRandom {
    std::mt19937 random;
    explicit SceneRandom(uint32_t seed) : random(seed) {}
    float Between(float low, float high) {
        return low + (high - low) * static_cast<float>(random() >> 8) * (1.0f / 16777216.0f);
    }
    int32_t Below(int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); }
};

struct PlacementHash {
    uint64_t value = 14695981039346656037ull;
    void Add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    void Add(float v) { Add(&v, sizeof v); }
    void Add(const LabelPlacement& p) {
        const unsigned char flags = static_cast<unsigned char>((p.placed ? 1 : 0) | (p.leader ? 2 : 0));
        Add(&flags, 1);
        if (!p.placed) return;
        Add(p.x);
        Add(p.y);
        if (!p.leader) return;
        for (const float v : {p.fromX, p.fromY, p.toX, p.toY}) Add(v);
    }
};

// Adds label i of a random scene over the area: near the label before one
// time in six (in two for crowded scenes), of the scene's usual height two
// times in three, and with a mark two times in three. Whole-pixel scenes
// round places and sizes; in scenes of empty labels one in eight has no
// width or no height.
enum class SceneKind { Plain, WholePixels, EmptyLabels, Crowded };
void AddRandomLabel(SceneRandom& random, int32_t i, const Rect& area, float height, int32_t groups, SceneKind kind,
                    std::vector<MapLabel>& labels, std::vector<Rect>& marks) {
    MapLabel l;
    if (i > 0 && random.Below(kind == SceneKind::Crowded ? 2 : 6) == 0) {
        l.x = labels.back().x + random.Between(-25, 25);
        l.y = labels.back().y + random.Between(-25, 25);
    } else {
        l.x = random.Between(area.x0 - 40, area.x1 + 40);
        l.y = random.Between(area.y0 - 40, area.y1 + 40);
    }
    l.radius = random.Below(4) == 0 ? 0.0f : random.Between(2, 9);
    l.width = random.Between(10, 120);
    l.height = random.Below(3) == 0 ? random.Between(8, 16) : height;
    if (kind == SceneKind::WholePixels) {
        l.x = static_cast<float>(static_cast<int32_t>(l.x));
        l.y = static_cast<float>(static_cast<int32_t>(l.y));
        l.width = static_cast<float>(static_cast<int32_t>(l.width));
        l.height = static_cast<float>(static_cast<int32_t>(l.height));
    }
    if (kind == SceneKind::EmptyLabels && random.Below(8) == 0) (random.Below(2) == 0 ? l.width : l.height) = 0.0f;
    l.priority = random.Below(6);
    l.identity = static_cast<uint64_t>(i + 1);
    l.group = static_cast<uint64_t>(1 + random.Below(groups));
    labels.push_back(l);
    if (random.Below(3) != 0) {
        const float half = l.radius + random.Between(0, 2);
        marks.push_back({l.x - half, l.y - half, l.x + half, l.y + half});
    }
}

uint64_t ArrangeScene(uint32_t seed, int32_t* shown) {
    SceneRandom random(seed);
    LabelLayout layout;
    // Every tenth scene as full as the map window gets: 1,000 labels.
    const bool dense = seed % 10 == 0;
    const float x0 = random.Between(-50, 300), y0 = random.Between(-50, 200);
    const float wide = dense ? 1024 : random.Between(60, 1400), high = dense ? 768 : random.Between(40, 900);
    layout.m_bounds = {x0, y0, x0 + wide, y0 + high};
    const int32_t count = dense ? 1000 : random.Below(400);
    const int32_t groups = 1 + random.Below(60);
    const float height = random.Between(8, 16);
    for (int32_t i = 0; i < count; ++i)
        AddRandomLabel(random, i, layout.m_bounds, height, groups, SceneKind::Plain, layout.m_labels, layout.m_obstacles);
    PlacementHash hash;
    const float panX = random.Between(-30, 30), panY = random.Between(-30, 30);
    for (int32_t frame = 0; frame < 3; ++frame) {
        if (frame == 1) {
            for (MapLabel& l : layout.m_labels) {
                l.x += panX;
                l.y += panY;
            }
            for (Rect& o : layout.m_obstacles) o = {o.x0 + panX, o.y0 + panY, o.x1 + panX, o.y1 + panY};
        }
        if (frame == 2) {
            std::vector<MapLabel> kept;
            for (size_t i = 0; i < layout.m_labels.size(); ++i) {
                if (i % 5 != 3) kept.push_back(layout.m_labels[i]);
            }
            layout.m_labels = kept;
        }
        layout.Arrange();
        for (const LabelPlacement& p : layout.m_placements) {
            hash.Add(p);
            *shown += p.placed ? 1 : 0;
        }
    }
    return hash.value;
}

TEST(LabelLayoutArrange, RandomScenesKeepTheirPlacements) {
    PlacementHash all;
    int32_t shown = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        const uint64_t scene = ArrangeScene(seed, &shown);
        all.Add(&scene, sizeof scene);
    }
    EXPECT_GT(shown, 10000);
    EXPECT_EQ(all.value, 0x21b7ac4752bcf264ull) << std::hex << all.value;
}

// The layout against the plain one, which makes every candidate and tests
// each in full, over random scenes of four frames (as placed, panned by a
// fraction of a pixel, panned further with a label in five gone, the same
// again): scenes sparse and crowded, with whole-pixel coordinates, with
// labels of no width or height, with few groups.
TEST(LabelLayoutArrange, RandomScenesMatchThePlainLayout) {
    for (uint32_t seed = 1; seed <= 48; ++seed) {
        SceneRandom random(seed * 7919u);
        const auto kind = static_cast<SceneKind>(seed % 4);
        const float x0 = random.Between(-50, 300), y0 = random.Between(-50, 200);
        const float wide = random.Between(60, 1100), high = random.Between(40, 800);
        std::vector<MapLabel> labels;
        std::vector<Rect> marks;
        const int32_t count = seed % 12 == 0 ? 500 : random.Below(300);
        const int32_t groups = 1 + random.Below(kind == SceneKind::Crowded ? 4 : 60);
        const float height = random.Between(8, 16);
        for (int32_t i = 0; i < count; ++i)
            AddRandomLabel(random, i, {x0, y0, x0 + wide, y0 + high}, height, groups, kind, labels, marks);
        LabelLayout layout;
        layout.m_bounds = {x0, y0, x0 + wide, y0 + high};
        label_layout_plain::Offsets offsets;
        for (int32_t frame = 0; frame < 4; ++frame) {
            const float pan = frame == 1 ? random.Between(-1, 1) : frame == 2 ? random.Between(-30, 30) : 0.0f;
            for (MapLabel& l : labels) {
                l.x += pan;
                l.y -= pan;
            }
            for (Rect& o : marks) o = {o.x0 + pan, o.y0 - pan, o.x1 + pan, o.y1 - pan};
            if (frame == 2) {
                std::vector<MapLabel> kept;
                for (size_t i = 0; i < labels.size(); ++i) {
                    if (i % 5 != 3) kept.push_back(labels[i]);
                }
                labels = kept;
            }
            layout.m_labels = labels;
            layout.m_obstacles = marks;
            layout.Arrange();
            const std::vector<LabelPlacement> plain = label_layout_plain::Arrange(layout.m_bounds, marks, labels, offsets);
            ASSERT_EQ(layout.m_placements.size(), plain.size());
            PlacementHash fast, slow;
            for (size_t i = 0; i < plain.size(); ++i) {
                fast.Add(layout.m_placements[i]);
                slow.Add(plain[i]);
            }
            ASSERT_EQ(fast.value, slow.value) << "seed " << seed << ", frame " << frame;
        }
    }
}

// ---- The labels frame by frame: arrangements spread over frames ----

// The inputs of one frame.
struct FrameInputs {
    Rect bounds;
    std::vector<Rect> obstacles;
    std::vector<MapLabel> labels;
};

void Give(LabelPacer& pacer, const FrameInputs& in) {
    pacer.m_bounds = in.bounds;
    pacer.m_obstacles = in.obstacles;
    pacer.m_labels = in.labels;
}

// A random scene of up to 300 labels with marks under most, and what moves
// it from one frame to the next, chosen at random: half the time nothing (a
// still view), else a pan of everything, a mark stepping (obstacles only), a
// label's mark stepping, the view resized, a label gone or a new label.
struct MovingScene {
    SceneRandom random;
    FrameInputs in;
    int32_t next = 0;
    int32_t groups;
    float height;

    explicit MovingScene(uint32_t seed, int32_t count = -1) : random(seed) {
        const float x0 = random.Between(-50, 300), y0 = random.Between(-50, 200);
        in.bounds = {x0, y0, x0 + random.Between(200, 1100), y0 + random.Between(150, 800)};
        groups = 1 + random.Below(60);
        height = random.Between(8, 16);
        if (count < 0) count = seed % 5 == 0 ? 300 : random.Below(200);
        for (; next < count; ++next) Add();
    }
    void Add() {
        AddRandomLabel(random, next, in.bounds, height, groups, SceneKind::Plain, in.labels, in.obstacles);
    }
    void Step() {
        switch (random.Below(12)) {
            case 0: {
                const float dx = random.Between(-20, 20), dy = random.Between(-20, 20);
                for (MapLabel& l : in.labels) {
                    l.x += dx;
                    l.y += dy;
                }
                for (Rect& o : in.obstacles) o = {o.x0 + dx, o.y0 + dy, o.x1 + dx, o.y1 + dy};
                break;
            }
            case 1:
                if (!in.obstacles.empty()) {
                    const int32_t k = random.Below(static_cast<int32_t>(in.obstacles.size()));
                    Rect& o = in.obstacles[static_cast<size_t>(k)];
                    o = {o.x0 + 2, o.y0, o.x1 + 2, o.y1};
                }
                break;
            case 2:
                if (!in.labels.empty()) {
                    MapLabel& l = in.labels[static_cast<size_t>(random.Below(static_cast<int32_t>(in.labels.size())))];
                    l.y += random.Between(-6, 6);
                }
                break;
            case 3:
                in.bounds.x1 += random.Between(-10, 10);
                break;
            case 4:
                if (!in.labels.empty())
                    in.labels.erase(in.labels.begin() + random.Below(static_cast<int32_t>(in.labels.size())));
                break;
            case 5: {
                std::vector<Rect> marks;  // a new label, its mark with it
                AddRandomLabel(random, next++, in.bounds, height, groups, SceneKind::Plain, in.labels, marks);
                in.obstacles.insert(in.obstacles.end(), marks.begin(), marks.end());
                break;
            }
            default:
                break;
        }
    }
};

void ExpectSamePlacements(const std::vector<LabelPlacement>& got, const std::vector<LabelPlacement>& want,
                          const std::string& where) {
    ASSERT_EQ(got.size(), want.size()) << where;
    for (size_t i = 0; i < got.size(); ++i) {
        const LabelPlacement &g = got[i], &w = want[i];
        ASSERT_EQ(g.placed, w.placed) << where << ", label " << i;
        if (!g.placed) continue;
        ASSERT_EQ(g.leader, w.leader) << where << ", label " << i;
        ASSERT_EQ(g.x, w.x) << where << ", label " << i;
        ASSERT_EQ(g.y, w.y) << where << ", label " << i;
        if (!g.leader) continue;
        ASSERT_EQ(g.fromX, w.fromX) << where << ", label " << i;
        ASSERT_EQ(g.fromY, w.fromY) << where << ", label " << i;
        ASSERT_EQ(g.toX, w.toX) << where << ", label " << i;
        ASSERT_EQ(g.toY, w.toY) << where << ", label " << i;
    }
}

// With all the time it wants, each frame either arranges once or keeps the
// last placements: the same, frame by frame, as a fresh arrangement every
// frame, whatever moved; and a still view costs no arrangement once settled.
TEST(LabelPacer, ReuseGivesWhatAFreshArrangementGives) {
    uint64_t frames = 0, arranged = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        MovingScene scene(seed * 104729u);
        LabelPacer pacer;
        pacer.m_clock = [] { return 0.0; };
        LabelLayout fresh;
        for (int32_t frame = 0; frame < 40; ++frame) {
            if (frame > 0) scene.Step();
            Give(pacer, scene.in);
            pacer.Place();
            fresh.m_bounds = scene.in.bounds;
            fresh.m_obstacles = scene.in.obstacles;
            fresh.m_labels = scene.in.labels;
            fresh.Arrange();
            ExpectSamePlacements(pacer.m_placements, fresh.m_placements,
                                 "seed " + std::to_string(seed) + ", frame " + std::to_string(frame));
            if (HasFatalFailure()) return;
            ASSERT_EQ(pacer.m_made, pacer.m_begun);
        }
        frames += 40;
        arranged += pacer.m_made;
    }
    // Most frames of a scene standing still arrange nothing.
    EXPECT_LT(arranged, frames * 3 / 4);
}

// Each frame spends at most its budget on the arrangement under way (the
// clock moves on a 64th of a millisecond at each reading), and an
// arrangement of 100 labels, 16 a frame, is made in its seventh frame over
// the inputs of its first, whatever changed meanwhile; the next begins the
// frame after, over that frame's inputs. Once an arrangement over unchanged
// inputs settles, no more begin and the clock is read once a frame.
TEST(LabelPacer, SpendsItsBudgetAFrameAndNoMore) {
    // Labels far apart: each stays at its first place.
    FrameInputs in;
    in.bounds = {0, 0, 2000, 1000};
    for (int32_t i = 0; i < 100; ++i) {
        const float x = 20 + 190 * static_cast<float>(i % 10), y = 20 + 95 * static_cast<float>(i / 10);
        in.labels.push_back(Label(x, y, 60, 12, i % 3, static_cast<uint64_t>(i + 1), static_cast<uint64_t>(i + 1)));
        in.obstacles.push_back({x - 4, y - 4, x + 4, y + 4});
    }
    int64_t reads = 0;
    LabelPacer pacer;
    pacer.m_budgetMs = 0.25;
    pacer.m_clock = [&] { return static_cast<double>(reads++) / 64.0; };
    const auto frame = [&] {
        Give(pacer, in);
        const int64_t before = reads;
        pacer.Place();
        return reads - before;
    };

    const FrameInputs first = in;
    for (int32_t f = 1; f <= 7; ++f) {
        const int64_t read = frame();
        EXPECT_EQ(read, f == 7 ? 4 : 17) << f;  // each label but the first, and the start
        EXPECT_LE(static_cast<double>(read - 1) / 64.0, pacer.m_budgetMs) << f;
        EXPECT_EQ(pacer.m_begun, 1u) << f;
        EXPECT_EQ(pacer.m_made, f == 7 ? 1u : 0u) << f;
        for (MapLabel& l : in.labels) l.x += 1;  // moving meanwhile
    }
    LabelLayout layout;  // what the first frame's inputs give
    layout.m_bounds = first.bounds;
    layout.m_obstacles = first.obstacles;
    layout.m_labels = first.labels;
    layout.Arrange();
    for (size_t i = 0; i < layout.m_placements.size(); ++i) {
        ASSERT_TRUE(pacer.m_placements[i].placed);
        // The labels had moved on 6 px by the seventh frame.
        EXPECT_EQ(pacer.m_placements[i].x, layout.m_placements[i].x + 6) << i;
        EXPECT_EQ(pacer.m_placements[i].y, layout.m_placements[i].y) << i;
    }
    // Standing still from the eighth frame on: the second arrangement, over
    // its inputs, is made in seven frames and, having left every offset as
    // it found it, settles: nothing more begins.
    for (int32_t f = 8; f <= 14; ++f) {
        frame();
        EXPECT_EQ(pacer.m_begun, 2u) << f;
        EXPECT_EQ(pacer.m_made, f == 14 ? 2u : 1u) << f;
    }
    for (int32_t f = 0; f < 20; ++f) EXPECT_EQ(frame(), 1);
    EXPECT_EQ(pacer.m_begun, 2u);

    // With a clock that does not move, a whole arrangement a frame. Over
    // unchanged inputs the first of a new pacer does not settle (there was
    // no offset before it): the second frame arranges again.
    LabelPacer still;
    still.m_clock = [] { return 5.0; };
    for (int32_t f = 1; f <= 4; ++f) {
        Give(still, in);
        still.Place();
        EXPECT_EQ(still.m_made, static_cast<uint64_t>(std::min(f, 2))) << f;
    }
}

// Between arrangements each label keeps the place of the last arrangement
// made, moved with its mark, leader line and all; a label that arrangement
// did not have shows at the first place beside its mark; one it left out
// stays out. Checked in every frame of random moving scenes whose
// arrangements each take several frames, against the layout arranging, in
// turn, the inputs each arrangement began with.
TEST(LabelPacer, BetweenArrangementsEachLabelKeepsItsOffsetFromItsMark) {
    uint64_t followed = 0, fresh = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        MovingScene scene(seed * 7919u + 5, 120 + static_cast<int32_t>(seed) * 10);
        int64_t reads = 0;
        LabelPacer pacer;
        pacer.m_budgetMs = 0.25;
        pacer.m_clock = [&] { return static_cast<double>(reads++) / 64.0; };
        LabelLayout layout;
        FrameInputs begun;
        std::vector<MapLabel> made;
        std::vector<LabelPlacement> placements;
        for (int32_t frame = 0; frame < 120; ++frame) {
            // Mostly moving: a still view is the other test's.
            for (int32_t k = 0; k < 3; ++k) scene.Step();
            Give(pacer, scene.in);
            const uint64_t begunBefore = pacer.m_begun, madeBefore = pacer.m_made;
            pacer.Place();
            if (pacer.m_begun != begunBefore) begun = scene.in;
            if (pacer.m_made != madeBefore) {
                ASSERT_EQ(pacer.m_made, madeBefore + 1);
                layout.m_bounds = begun.bounds;
                layout.m_obstacles = begun.obstacles;
                layout.m_labels = begun.labels;
                layout.Arrange();
                made = begun.labels;
                placements = layout.m_placements;
            }
            const std::string where = "seed " + std::to_string(seed) + ", frame " + std::to_string(frame);
            ASSERT_EQ(pacer.m_placements.size(), scene.in.labels.size()) << where;
            for (size_t i = 0; i < scene.in.labels.size(); ++i) {
                const MapLabel& l = scene.in.labels[i];
                const auto at = std::find_if(made.begin(), made.end(),
                                             [&](const MapLabel& m) { return m.identity == l.identity; });
                LabelPlacement want;
                if (at == made.end()) {
                    want.placed = true;
                    want.x = l.x + l.radius + 5;
                    want.y = l.y - l.height / 2;
                    ++fresh;
                } else {
                    want = placements[static_cast<size_t>(at - made.begin())];
                    const float dx = l.x - at->x, dy = l.y - at->y;
                    want.x += dx;
                    want.y += dy;
                    want.fromX += dx;
                    want.fromY += dy;
                    want.toX += dx;
                    want.toY += dy;
                    ++followed;
                }
                ExpectSamePlacements({pacer.m_placements[i]}, {want}, where + ", label " + std::to_string(i));
                if (HasFatalFailure()) return;
            }
        }
        EXPECT_GT(pacer.m_made, 3u) << seed;
    }
    EXPECT_GT(followed, 100000u);
    EXPECT_GT(fresh, 1000u);
}

}  // namespace
