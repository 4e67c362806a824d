/*
 * Lays out map labels one at a time, in order of priority, against three grids that each accepted
 * label feeds: obstacles, placed label boxes and leader lines. Arrange first groups anchors into
 * clusters; the first label of a cluster reached in that order places the whole cluster in stacked
 * columns beside it. Any other label not yet placed and not a duplicate goes through Choose, which
 * keeps the cheapest candidate that Fits allows. Accept records every placement in all the shared
 * state, so later labels see earlier ones. Last call's offsets lower the cost of a label's old
 * place, and the offsets are replaced on return.
 */
#include "tests/modules/map/label_layout_plain.h"

#include <algorithm>
#include <cmath>

namespace label_layout_plain {

namespace {

using ashen::map::LabelCandidate;

constexpr float kCell = 48.0f;

// A grid of 48-pixel cells; a query visits each item once, row by row, cell
// by cell, in order of insertion within a cell.
struct Grid {
    float minX = 0.0f, minY = 0.0f;
    int32_t columns = 1, rows = 1;
    std::vector<std::vector<int32_t>> cells;

    // Each axis gets ceil(extent / 48) cells, clamped to 1..4096; for example, 100 wide gives
    // ceil(2.08) = 3 columns. A zero, negative or NaN extent fails `n >= 1` and gives 1.
    explicit Grid(const Rect& area) : minX(area.x0), minY(area.y0) {
        const auto count = [](float extent) {
            const float n = std::ceil(extent / kCell);
            return n >= 1.0f ? static_cast<int32_t>(std::min(n, 4096.0f)) : 1;
        };
        columns = count(area.x1 - area.x0);
        rows = count(area.y1 - area.y0);
        cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), {});
    }
    // Clamps to the border cells: a negative or NaN offset gives cell 0 and anything past the end
    // gives the last cell, so rectangles outside the area still land somewhere.
    static int32_t CellOf(float v, float origin, int32_t count) {
        const float c = std::floor((v - origin) / kCell);
        if (!(c >= 0.0f)) return 0;
        return c >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(c);
    }
    // The cells `r` touches, row by row.
    std::vector<size_t> CellsOf(const Rect& r) const {
        // A rectangle whose far corner maps to an earlier cell than its near corner yields no
        // cells, so it is neither stored nor met.
        const int32_t c0 = CellOf(r.x0, minX, columns), c1 = CellOf(r.x1, minX, columns);
        const int32_t r0 = CellOf(r.y0, minY, rows), r1 = CellOf(r.y1, minY, rows);
        std::vector<size_t> at;
        for (int32_t row = r0; row <= r1; ++row) {
            for (int32_t column = c0; column <= c1; ++column) at.push_back(static_cast<size_t>(row * columns + column));
        }
        return at;
    }
    void Insert(const Rect& r, int32_t index) {
        for (const size_t at : CellsOf(r)) cells[at].push_back(index);
    }
    // Each item once: the stamp of the last query that met it.
    mutable std::vector<int32_t> marks;
    mutable int32_t stamp = 0;
    template <class Visit>
    void Query(const Rect& r, Visit&& visit) const {
        // A fresh stamp per query means marks never needs clearing. Stamps start at 1 while marks
        // grows with 0, so an item never yet met is never skipped.
        ++stamp;
        for (const size_t at : CellsOf(r)) {
            for (const int32_t i : cells[at]) {
                if (marks.size() <= static_cast<size_t>(i)) marks.resize(static_cast<size_t>(i) + 1, 0);
                if (marks[static_cast<size_t>(i)] == stamp) continue;
                marks[static_cast<size_t>(i)] = stamp;
                visit(i);
            }
        }
    }
};

// Comparisons are strict, so rectangles that only share an edge do not overlap.
bool Overlap(const Rect& a, const Rect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// The line ends 1 px outside the label's side nearer the anchor, at half its height. It starts
// radius + 1.5 from the anchor, pointing towards that end. The length is floored at 0.01 so an end
// on the anchor cannot divide by zero. Example: anchor x 200, candidate x 221, width 40: 200 is
// not past 241, so toX = 220.
void SetLeader(const MapLabel& label, LabelCandidate& c) {
    c.leader = true;
    c.toX = label.x > c.x + label.width * 0.5f ? c.x + label.width + 1.0f : c.x - 1.0f;
    c.toY = c.y + label.height * 0.5f;
    const float dx = c.toX - label.x, dy = c.toY - label.y;
    const float length = std::max(std::sqrt(dx * dx + dy * dy), 0.01f);
    c.fromX = label.x + dx / length * (label.radius + 1.5f);
    c.fromY = label.y + dy / length * (label.radius + 1.5f);
}

LabelCandidate Make(const MapLabel& label, float x, float y, float cost, bool leader) {
    LabelCandidate c;
    c.placed = true;
    c.x = x;
    c.y = y;
    c.cost = cost;
    if (leader) SetLeader(label, c);
    return c;
}

// Bounding box of the leader segment, used only to query the grids.
Rect LineBox(const LabelPlacement& c) {
    return {std::min(c.fromX, c.toX), std::min(c.fromY, c.toY), std::max(c.fromX, c.toX), std::max(c.fromY, c.toY)};
}

// Holds references to the caller's inputs, which must outlive it. placements is indexed by label.
// placedRects and leaders are indexed in order of acceptance, and those indexes are what
// placedGrid and leaderGrid store.
struct Layout {
    Rect bounds;
    const std::vector<Rect>& obstacles;
    const std::vector<MapLabel>& labels;
    const Offsets& previous;
    Grid obstacleGrid, placedGrid, leaderGrid;
    std::vector<LabelPlacement> placements;
    std::vector<Rect> placedRects;
    std::vector<LabelPlacement> leaders;
    Offsets offsets;
    std::unordered_map<uint64_t, std::vector<int32_t>> placedByGroup;

    Layout(const Rect& b, const std::vector<Rect>& o, const std::vector<MapLabel>& l, const Offsets& p)
        : bounds(b), obstacles(o), labels(l), previous(p), obstacleGrid(b), placedGrid(b), leaderGrid(b),
          placements(l.size()) {
        for (size_t i = 0; i < obstacles.size(); ++i) obstacleGrid.Insert(obstacles[i], static_cast<int32_t>(i));
    }

    const MapLabel& At(int32_t i) const { return labels[static_cast<size_t>(i)]; }

    // Adds to c.cost as it goes, so each call needs a fresh candidate. A box wholly outside the
    // view is refused, and one partly outside costs 6. Meeting any placed box (margin included) or
    // any leader line refuses it. Each obstacle it overlaps adds 4. A leader of its own is refused
    // if it meets a placed label's inner box, and each obstacle it crosses adds 0.5.
    bool Fits(float w, float h, LabelCandidate& c) const {
        const Rect box{c.x, c.y, c.x + w, c.y + h};
        if (!Overlap(box, bounds)) return false;
        if (box.x0 < bounds.x0 || box.y0 < bounds.y0 || box.x1 > bounds.x1 || box.y1 > bounds.y1) c.cost += 6.0f;
        bool refused = false;
        // The visitor cannot stop the query, so every nearby item is tested and refused only
        // accumulates.
        placedGrid.Query(box, [&](int32_t i) { refused = refused || Overlap(box, placedRects[static_cast<size_t>(i)]); });
        leaderGrid.Query(box, [&](int32_t i) {
            const LabelPlacement& l = leaders[static_cast<size_t>(i)];
            refused = refused || ashen::map::SegmentMeetsRect(l.fromX, l.fromY, l.toX, l.toY, box);
        });
        if (refused) return false;
        obstacleGrid.Query(box, [&](int32_t i) {
            if (Overlap(box, obstacles[static_cast<size_t>(i)])) c.cost += 4.0f;
        });
        if (!c.leader) return true;
        const Rect line = LineBox(c);
        placedGrid.Query(line, [&](int32_t i) {
            const Rect& p = placedRects[static_cast<size_t>(i)];
            // Strips the 2 px margin Accept added, so a leader may pass through a label's margin
            // but not through the label itself.
            const Rect inner{p.x0 + 2.0f, p.y0 + 2.0f, p.x1 - 2.0f, p.y1 - 2.0f};
            refused = refused || ashen::map::SegmentMeetsRect(c.fromX, c.fromY, c.toX, c.toY, inner);
        });
        if (refused) return false;
        obstacleGrid.Query(line, [&](int32_t i) {
            if (ashen::map::SegmentMeetsRect(c.fromX, c.fromY, c.toX, c.toY, obstacles[static_cast<size_t>(i)])) {
                c.cost += 0.5f;
            }
        });
        return true;
    }

    // Starts with eight places touching the mark, with costs 0 to 2.5. Next come 28 leader places
    // in columns 17 px beyond the mark on each side, n pitches up or down for n 1..7. Their cost
    // is 1.5n + 3, plus 0.5 on the left and 0.1 below. Example: h 10 gives pitch d 14; two pitches
    // down on the right costs 3 + 3 + 0.1 = 6.1.
    std::vector<LabelCandidate> Candidates(const MapLabel& l) const {
        const float x = l.x, y = l.y, r = l.radius, w = l.width, h = l.height;
        std::vector<LabelCandidate> out = {
            Make(l, x + r + 5.0f, y - h / 2.0f, 0.0f, false),      Make(l, x - r - 5.0f - w, y - h / 2.0f, 1.0f, false),
            Make(l, x - w / 2.0f, y - r - 2.5f - h, 1.5f, false),  Make(l, x - w / 2.0f, y + r + 2.5f, 1.5f, false),
            Make(l, x + r + 1.0f, y - r - h, 2.0f, false),         Make(l, x + r + 1.0f, y + r, 2.0f, false),
            Make(l, x - r - 1.0f - w, y - r - h, 2.5f, false),     Make(l, x - r - 1.0f - w, y + r, 2.5f, false),
        };
        const float d = h + 4.0f, g = 7.0f * d;
        const float right = x + r + 17.0f, left = x - r - 17.0f - w;
        for (int32_t n = 1; n <= 7; ++n) {
            for (const bool onLeft : {false, true}) {
                for (const float sign : {-1.0f, 1.0f}) {
                    const float dy = sign * static_cast<float>(n) * d;
                    float cost = 1.5f * std::fabs(dy) / d + 3.0f;
                    if (onLeft) cost += 0.5f;
                    if (dy > 0.0f) cost += 0.1f;
                    out.push_back(Make(l, onLeft ? left : right, y - h / 2.0f + dy, cost, true));
                }
            }
        }
        // Looks for placed labels within seven pitches vertically and that plus the width
        // horizontally, to offer places tucked directly above or below them.
        placedGrid.Query({x - g - w, y - g, x + g + w, y + g}, [&](int32_t i) {
            const Rect& p = placedRects[static_cast<size_t>(i)];
            const float pl = p.x0 + 2.0f, pt = p.y0 + 2.0f, pr = p.x1 - 2.0f, pb = p.y1 - 2.0f;
            bool onLeft = false;
            // A placed label clear to the right of the mark gives a place aligned to its left
            // edge. One clear to the left gives a place aligned to its right edge. One straddling
            // the mark is skipped.
            if (pl >= x + r + 5.0f) {
                onLeft = false;
            } else if (pr <= x - r - 5.0f) {
                onLeft = true;
            } else {
                return;
            }
            const float lx = onLeft ? pr - w : pl;
            const float across = std::fabs(lx - (onLeft ? left : right));
            if (across > g) return;
            for (const float ly : {pt - 4.0f - h, pb + 4.0f}) {
                const float dy = ly + h / 2.0f - y;
                if (std::fabs(dy) > g) continue;
                // Vertical offset weighs 1.5 and distance from the regular column 0.5, both in
                // pitches. On top of that come the same base 3, left and below costs as the column
                // places.
                float cost = (1.5f * std::fabs(dy) + 0.5f * across) / d + 3.0f;
                if (onLeft) cost += 0.5f;
                if (dy > 0.0f) cost += 0.1f;
                out.push_back(Make(l, lx, ly, cost, true));
            }
        });
        return out;
    }

    // The candidate is sliced to its LabelPlacement part. The stored box grows by 2 px each way;
    // that margin is what keeps neighbours apart. placedRects gets the push first, so its last
    // index is the id the grid stores.
    void Accept(int32_t i, const LabelCandidate& c) {
        const MapLabel& l = At(i);
        placements[static_cast<size_t>(i)] = static_cast<const LabelPlacement&>(c);
        offsets[l.identity] = {c.x - l.x, c.y - l.y};
        placedByGroup[l.group].push_back(i);
        placedRects.push_back({c.x - 2.0f, c.y - 2.0f, c.x + l.width + 2.0f, c.y + l.height + 2.0f});
        placedGrid.Insert(placedRects.back(), static_cast<int32_t>(placedRects.size()) - 1);
        if (c.leader) {
            leaderGrid.Insert(LineBox(c), static_cast<int32_t>(leaders.size()));
            leaders.push_back(c);
        }
    }

    // A duplicate is a placed label of the same group whose anchor lies closer than max(12,
    // height) on both axes. The comparison is strict, so 12 apart with height 8 is not a
    // duplicate, while 10 apart is.
    bool IsDuplicate(int32_t i) const {
        const MapLabel& l = At(i);
        const auto found = placedByGroup.find(l.group);
        if (found == placedByGroup.end()) return false;
        const float t = std::max(12.0f, l.height);
        return std::any_of(found->second.begin(), found->second.end(), [&](int32_t j) {
            return std::fabs(At(j).x - l.x) < t && std::fabs(At(j).y - l.y) < t;
        });
    }

    // The smallest cost wins and ties keep the earlier candidate. A place within half a pixel of
    // last call's offset gets 0.75 off. Example: left at 1 against above at 1.5 - 0.75 = 0.75
    // keeps above. If nothing fits the label stays unplaced.
    void Choose(int32_t i) {
        const MapLabel& l = At(i);
        std::vector<LabelCandidate> candidates = Candidates(l);
        const auto last = previous.find(l.identity);
        int32_t best = -1;
        float bestCost = 1e9f;
        for (size_t k = 0; k < candidates.size(); ++k) {
            LabelCandidate& c = candidates[k];
            if (c.cost >= 1e9f) continue;
            if (!Fits(l.width, l.height, c)) continue;
            if (last != previous.end() && std::fabs((c.x - l.x) - last->second.first) < 0.5f &&
                std::fabs((c.y - l.y) - last->second.second) < 0.5f) {
                c.cost -= 0.75f;
            }
            if (c.cost < bestCost) {
                bestCost = c.cost;
                best = static_cast<int32_t>(k);
            }
        }
        if (best >= 0) Accept(i, candidates[static_cast<size_t>(best)]);
    }

    // Union-find over anchors: j joins i when closer than rho = 1.5 × (i's height + 4), which is
    // 21 for height 10. The larger root always points to the smaller, so each set's root is its
    // lowest index. The query box includes i itself, and that union is a no-op.
    std::vector<int32_t> Roots() const {
        const auto count = static_cast<int32_t>(labels.size());
        Grid anchors(bounds);
        for (int32_t i = 0; i < count; ++i) anchors.Insert({At(i).x, At(i).y, At(i).x, At(i).y}, i);
        std::vector<int32_t> parent(labels.size());
        for (int32_t i = 0; i < count; ++i) parent[static_cast<size_t>(i)] = i;
        const auto find = [&](int32_t i) {
            while (parent[static_cast<size_t>(i)] != i) i = parent[static_cast<size_t>(i)];
            return i;
        };
        for (int32_t i = 0; i < count; ++i) {
            const float rho = (At(i).height + 4.0f) * 1.5f;
            anchors.Query({At(i).x - rho, At(i).y - rho, At(i).x + rho, At(i).y + rho}, [&](int32_t j) {
                const float dx = At(j).x - At(i).x, dy = At(j).y - At(i).y;
                if (dx * dx + dy * dy >= rho * rho) return;
                const int32_t a = find(i), b = find(j);
                if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
            });
        }
        // Flattens every chain so each entry holds its root directly.
        for (int32_t i = 0; i < count; ++i) parent[static_cast<size_t>(i)] = find(i);
        return parent;
    }

    // Only sets of at least four whose anchors span at most 140 px on both axes become clusters.
    // clusterOf maps each label to its cluster's index, or -1. Clusters are numbered in order of
    // their lowest index.
    std::vector<std::vector<int32_t>> Clusters(std::vector<int32_t>& clusterOf) const {
        const std::vector<int32_t> root = Roots();
        std::vector<std::vector<int32_t>> sets(labels.size());
        for (size_t i = 0; i < labels.size(); ++i) sets[static_cast<size_t>(root[i])].push_back(static_cast<int32_t>(i));
        std::vector<std::vector<int32_t>> clusters;
        clusterOf.assign(labels.size(), -1);
        for (const std::vector<int32_t>& set : sets) {  // a set's root is its lowest index
            if (set.size() < 4) continue;
            float x0 = At(set[0]).x, x1 = x0, y0 = At(set[0]).y, y1 = y0;
            for (const int32_t i : set) {
                x0 = std::min(x0, At(i).x);
                x1 = std::max(x1, At(i).x);
                y0 = std::min(y0, At(i).y);
                y1 = std::max(y1, At(i).y);
            }
            if (x1 - x0 > 140.0f || y1 - y0 > 140.0f) continue;
            for (const int32_t i : set) clusterOf[static_cast<size_t>(i)] = static_cast<int32_t>(clusters.size());
            clusters.push_back(set);
        }
        return clusters;
    }

    // Drops duplicates, and any label within its own height of an already kept label of its group.
    // Columns start 17 px beyond the outermost mark edges of what remains.
    void PlaceCluster(const std::vector<int32_t>& indexes) {
        std::vector<int32_t> kept;
        for (const int32_t i : indexes) {
            if (IsDuplicate(i)) continue;
            const MapLabel& l = At(i);
            const bool crowded = std::any_of(kept.begin(), kept.end(), [&](int32_t k) {
                return At(k).group == l.group && std::fabs(At(k).x - l.x) < l.height && std::fabs(At(k).y - l.y) < l.height;
            });
            if (!crowded) kept.push_back(i);
        }
        if (kept.empty()) return;
        float widest = 0.0f, rightStart = -1e30f, leftEnd = 1e30f;
        for (const int32_t i : kept) {
            widest = std::max(widest, At(i).width);
            rightStart = std::max(rightStart, At(i).x + At(i).radius);
            leftEnd = std::min(leftEnd, At(i).x - At(i).radius);
        }
        rightStart += 17.0f;
        leftEnd -= 17.0f;
        std::stable_sort(kept.begin(), kept.end(), [&](int32_t a, int32_t b) { return At(a).x < At(b).x; });
        std::vector<int32_t> left, right;
        // With both sides fitting, the lower-x half goes left and the rest right; four labels
        // split two and two. If the right fits and the left does not, all go right. If the right
        // does not fit, all go left, fitting or not.
        const bool rightFits = rightStart + widest <= bounds.x1;
        const bool leftFits = !(bounds.x0 > leftEnd - widest);
        if (rightFits && !leftFits) {
            right = kept;
        } else if (rightFits) {
            const auto half = static_cast<std::ptrdiff_t>(kept.size() / 2);
            left.assign(kept.begin(), kept.begin() + half);
            right.assign(kept.begin() + half, kept.end());
        } else {
            left = kept;
        }
        const float height = bounds.y1 - bounds.y0;
        for (const bool onLeft : {false, true}) {
            std::vector<int32_t>& column = onLeft ? left : right;
            if (column.empty()) continue;
            const float pitch = At(column.front()).height + 4.0f;
            // Rows are floor(view height / pitch), at least 1 and capped at 1e6, with the pitch
            // taken from the column's first label. Example: height 30, pitch 14 gives 2 rows. An
            // over-full column keeps the lowest priority values, in stable order.
            const float fitting = pitch > 0.0f ? std::floor(height / pitch) : 1.0f;
            const size_t rows = fitting >= 1.0f ? static_cast<size_t>(std::min(fitting, 1e6f)) : 1;
            if (column.size() > rows) {
                std::stable_sort(column.begin(), column.end(),
                                 [&](int32_t a, int32_t b) { return At(a).priority < At(b).priority; });
                column.resize(rows);
            }
            std::stable_sort(column.begin(), column.end(), [&](int32_t a, int32_t b) { return At(a).y < At(b).y; });
            float sum = 0.0f;
            for (const int32_t i : column) sum += At(i).y;
            const auto n = static_cast<float>(column.size());
            // Centres the column on the mean anchor y: a mean of 300 with two rows of 14 gives 300
            // - 14 + 2 = 288. The clamp into the view applies only when the column is shorter than
            // the view.
            float top = sum / n - n * pitch / 2.0f + 2.0f;
            if (n * pitch < height) {
                top = std::max(top, bounds.y0 + 2.0f);
                top = std::min(top, bounds.y1 - n * pitch);
            }
            for (size_t k = 0; k < column.size(); ++k) {
                const MapLabel& l = At(column[k]);
                LabelCandidate c =
                    Make(l, onLeft ? leftEnd - l.width : rightStart, top + static_cast<float>(k) * pitch, 0.0f, true);
                // A slot that Fits refuses leaves its label unplaced here; Arrange may still give
                // it its own Choose.
                if (Fits(l.width, l.height, c)) Accept(column[k], c);
            }
        }
    }
};

}  // namespace

// Labels are visited in stable priority order. The first label reached in a cluster swaps the
// cluster out, emptying it, and clears clusterOf for its members, so each cluster is placed at
// most once. That label goes on to Choose only if its column left it unplaced.
std::vector<LabelPlacement> Arrange(const Rect& bounds, const std::vector<Rect>& obstacles,
                                    const std::vector<MapLabel>& labels, Offsets& offsets) {
    Layout layout(bounds, obstacles, labels, offsets);
    std::vector<int32_t> order(labels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return layout.At(a).priority < layout.At(b).priority; });
    std::vector<int32_t> clusterOf;
    std::vector<std::vector<int32_t>> clusters = layout.Clusters(clusterOf);
    for (const int32_t i : order) {
        if (layout.placements[static_cast<size_t>(i)].placed || layout.IsDuplicate(i)) continue;
        const int32_t cluster = clusterOf[static_cast<size_t>(i)];
        if (cluster >= 0) {
            std::vector<int32_t> crowd;
            crowd.swap(clusters[static_cast<size_t>(cluster)]);
            for (const int32_t j : crowd) clusterOf[static_cast<size_t>(j)] = -1;
            layout.PlaceCluster(crowd);
            if (layout.placements[static_cast<size_t>(i)].placed) continue;
        }
        layout.Choose(i);
    }
    // Replaced whole, so a label absent from this call loses its previous offset.
    offsets = std::move(layout.offsets);
    return layout.placements;
}

}  // namespace label_layout_plain
