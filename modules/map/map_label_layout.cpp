#include "modules/map/map_label_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/platform/platform.h"

namespace ashen::map {

namespace {

constexpr float kCell = 48.0f;
constexpr float kNeverCost = 1e9f;
constexpr float kStayBonus = 0.75f;
constexpr float kClusterBox = 140.0f;
constexpr int32_t kLeaderRows = 7;
constexpr size_t kBeside = 8;  // the candidates beside the mark, before the leader rows
constexpr size_t kFixed = kBeside + 4 * kLeaderRows;  // and with the leader rows
constexpr float kStackedCost = 3.0f;  // the least a stacked place costs
// The cover bitmap: at most this many pixels a side.
constexpr int32_t kCoverMost = 2048;
constexpr float kCoverMargin = PixelMap::kMargin;

// A coordinate relative to the area's origin rounded down or up to a pixel
// edge, kept within -1..count.
int32_t FloorIndex(float v, int32_t count) {
    if (!(v >= -1.0f)) return -1;
    if (v >= static_cast<float>(count)) return count;
    const auto i = static_cast<int32_t>(v);  // towards zero
    return v < static_cast<float>(i) ? i - 1 : i;
}
int32_t CeilIndex(float v, int32_t count) {
    if (!(v >= -1.0f)) return -1;
    if (v >= static_cast<float>(count)) return count;
    const auto i = static_cast<int32_t>(v);
    return v > static_cast<float>(i) ? i + 1 : i;
}

LabelLayout::Rect BoxOf(const LabelCandidate& c, float w, float h) { return {c.x, c.y, c.x + w, c.y + h}; }

LabelLayout::Rect LineBox(const LabelPlacement& l) {
    return {std::min(l.fromX, l.toX), std::min(l.fromY, l.toY), std::max(l.fromX, l.toX), std::max(l.fromY, l.toY)};
}

// Whether a segment with the box `line` surely misses `r`: the two lie apart
// by more than the rounding of the exact test could bridge.
bool Apart(const LabelLayout::Rect& line, const LabelLayout::Rect& r) {
    const auto before = [](float a, float b) { return a < b - (0.01f + std::fabs(b) * 1e-5f); };
    // Without short cuts: one branch, not four, where the answer is random.
    const bool left = before(line.x1, r.x0), right = before(r.x1, line.x0);
    const bool above = before(line.y1, r.y0), below = before(r.y1, line.y0);
    return left | right | above | below;
}

// Sets the leader line of a candidate placed off its mark.
void SetLeader(const MapLabel& label, LabelCandidate& c) {
    c.leader = true;
    c.toX = label.x > c.x + label.width * 0.5f ? c.x + label.width + 1.0f : c.x - 1.0f;
    c.toY = c.y + label.height * 0.5f;
    const float dx = c.toX - label.x, dy = c.toY - label.y;
    const float length = std::max(std::sqrt(dx * dx + dy * dy), 0.01f);
    const float reach = label.radius + 1.5f;
    c.fromX = label.x + dx / length * reach;
    c.fromY = label.y + dy / length * reach;
}

// The rise of leader position k (from kBeside) above or below the middle
// of the mark, for rows of pitch d.
float LeaderDy(size_t k, float d) {
    const size_t j = k - kBeside;
    const float sign = (j & 1) != 0 ? 1.0f : -1.0f;
    return sign * static_cast<float>(j / 4 + 1) * d;
}

// The cost of fixed candidate k as Candidates makes it.
float FixedCost(size_t k, float d) {
    constexpr float kBesideCost[kBeside] = {0.0f, 1.0f, 1.5f, 1.5f, 2.0f, 2.0f, 2.5f, 2.5f};
    if (k < kBeside) return kBesideCost[k];
    const float dy = LeaderDy(k, d);
    float cost = 1.5f * std::fabs(dy) / d + 3.0f;
    if ((((k - kBeside) >> 1) & 1) != 0) cost += 0.5f;
    if (dy > 0.0f) cost += 0.1f;
    return cost;
}

// The first place tried: right of the mark, level with it.
LabelPlacement FirstPlace(const MapLabel& l) {
    LabelPlacement p;
    p.placed = true;
    p.x = l.x + l.radius + 5.0f;
    p.y = l.y - l.height / 2.0f;
    return p;
}

// The top-left corners of a label's fixed places, in the order they are
// tried: beside the mark, then four leader positions a row (right up and
// down, left up and down).
void FixedPlaces(const MapLabel& l, float (&cx)[kFixed], float (&cy)[kFixed]) {
    const float x = l.x, y = l.y, r = l.radius, w = l.width, h = l.height;
    const LabelPlacement first = FirstPlace(l);
    const float besideX[kBeside] = {first.x, x - r - 5.0f - w, x - w / 2.0f, x - w / 2.0f,
                                    x + r + 1.0f, x + r + 1.0f, x - r - 1.0f - w, x - r - 1.0f - w};
    const float besideY[kBeside] = {first.y,   y - h / 2.0f, y - r - 2.5f - h, y + r + 2.5f,
                                    y - r - h, y + r,        y - r - h,        y + r};
    std::copy(std::begin(besideX), std::end(besideX), cx);
    std::copy(std::begin(besideY), std::end(besideY), cy);
    const float d = h + 4.0f;
    const float rightColumn = x + r + 17.0f, leftColumn = x - r - 17.0f - w, middle = y - h / 2.0f;
    for (size_t k = kBeside; k < kFixed; ++k) {
        cx[k] = (((k - kBeside) >> 1) & 1) != 0 ? leftColumn : rightColumn;
        cy[k] = middle + LeaderDy(k, d);
    }
}

LabelCandidate Beside(float x, float y, float cost) {
    LabelCandidate c;
    c.placed = true;
    c.x = x;
    c.y = y;
    c.cost = cost;
    return c;
}

// A candidate off its mark whose leader line is drawn in when it is tested.
LabelCandidate LineLater(float x, float y, float cost) {
    LabelCandidate c = Beside(x, y, cost);
    c.leader = true;
    return c;
}

LabelCandidate Leader(const MapLabel& label, float x, float y, float cost) {
    LabelCandidate c = Beside(x, y, cost);
    SetLeader(label, c);
    return c;
}

// A stable sort of label indexes that allocates nothing for the few of a
// crowd's column.
template <class Less>
void StableSort(std::vector<int32_t>& items, Less less) {
    if (items.size() > 32) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    for (size_t i = 1; i < items.size(); ++i) {
        const int32_t item = items[i];
        size_t j = i;
        for (; j > 0 && less(item, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = item;
    }
}

// Whether two lists of records without padding hold the same bytes: the
// same inputs give the same arrangement, with no float compared loosely.
template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
static_assert(sizeof(MapLabel) == 5 * sizeof(float) + sizeof(int32_t) + 2 * sizeof(uint64_t));
static_assert(sizeof(LabelLayout::Rect) == 4 * sizeof(float));

int32_t Find(std::vector<int32_t>& parent, int32_t i) {
    while (parent[static_cast<size_t>(i)] != i) {
        int32_t& up = parent[static_cast<size_t>(i)];
        up = parent[static_cast<size_t>(up)];  // halve the path
        i = up;
    }
    return i;
}

}  // namespace

bool SegmentMeetsRect(float ax, float ay, float bx, float by, const LabelLayout::Rect& r) {
    const float dx = bx - ax, dy = by - ay;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {ax - r.x0, r.x1 - ax, ay - r.y0, r.y1 - ay};
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0f) {
            if (q[k] < 0.0f) return false;  // parallel to this edge and outside it
            continue;
        }
        const float t = q[k] / p[k];
        const bool entering = p[k] < 0.0f;
        t0 = entering ? std::max(t0, t) : t0;
        t1 = entering ? t1 : std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// --- Grid ---

void LabelLayout::Grid::Reset(const Rect& area, float cellSize) {
    minX = area.x0;
    minY = area.y0;
    maxX = area.x1;
    maxY = area.y1;
    cell = cellSize > 0.0f ? cellSize : kCell;
    const auto count = [&](float extent) {
        const float n = std::ceil(extent / cell);
        // Bounded: a window is never wider than a few thousand pixels.
        return n >= 1.0f ? static_cast<int32_t>(std::min(n, 4096.0f)) : 1;
    };
    const int32_t newColumns = count(maxX - minX), newRows = count(maxY - minY);
    if (newColumns != columns || newRows != rows || cells.empty()) {
        columns = newColumns;
        rows = newRows;
        cells.assign(static_cast<size_t>(columns) * rows, {});
    } else {
        for (auto& c : cells) c.clear();
    }
    marks.clear();
    stamp = 0;
    if (cover) covered.Reset(minX, minY, maxX, maxY);
}

// --- PixelMap ---

void PixelMap::Reset(float x0, float y0, float x1, float y1) {
    const auto pixels = [](float extent) {
        const float n = std::ceil(extent);
        return n >= 1.0f ? static_cast<int32_t>(std::min(n, static_cast<float>(kCoverMost))) : 0;
    };
    minX = x0;
    minY = y0;
    columns = pixels(x1 - x0);
    rows = pixels(y1 - y0);
    words = (columns + 63) / 64 + 2;
    bits.assign(static_cast<size_t>(words) * static_cast<size_t>(rows), 0);
    band.assign(bits.size(), 0);
}

void PixelMap::Set(int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
    const CoverSpan span = SpanOf(c0, c1);
    const auto stride = static_cast<size_t>(words);
    const auto mark = [&](std::vector<uint64_t>& into, int32_t from, int32_t to) {
        uint64_t* line = into.data() + static_cast<size_t>(from) * stride + static_cast<size_t>(span.first);
        if (span.last - span.first <= 2) {
            // Three words a row, the last two of them maybe the row's zeros.
            for (int32_t y = from; y <= to; ++y, line += stride) {
                line[0] |= span.three[0];
                line[1] |= span.three[1];
                line[2] |= span.three[2];
            }
            return;
        }
        for (int32_t y = from; y <= to; ++y, line += stride) {
            line[0] |= span.firstMask;
            for (int32_t w = 1; w < span.last - span.first; ++w) line[w] = ~0ull;
            line[span.last - span.first] |= span.lastMask;
        }
    };
    mark(bits, r0, r1);
    mark(band, std::max(r0 - kBand + 1, 0), r1);
}

// A rectangle marks the pixels it holds with the margin to spare; a query
// meets the pixels that it overlaps by more than the margin. A met pixel
// then lies inside the rectangle and overlaps the query, so the two overlap.
bool LabelLayout::Grid::SurelyOverlaps(const Rect& r) const {
    CoverSpan span{};
    return CoverColumns(r.x0, r.x1, span) && SurelyOverlapsRows(span, r.y0, r.y1);
}

void LabelLayout::Grid::Insert(const Rect& r, int32_t index) {
    if (index < 0 || cells.empty()) return;
    if (marks.size() <= static_cast<size_t>(index)) marks.resize(static_cast<size_t>(index) + 1, 0);
    const int32_t c0 = Column(r.x0), c1 = Column(r.x1);
    const int32_t r0 = Row(r.y0), r1 = Row(r.y1);
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            cells[static_cast<size_t>(row) * columns + column].push_back(index);
        }
    }
    if (covered.Empty()) return;
    const int32_t x0 = std::max(CeilIndex(r.x0 + kCoverMargin - minX, covered.columns), 0);
    const int32_t x1 = std::min(FloorIndex(r.x1 - kCoverMargin - minX, covered.columns) - 1, covered.columns - 1);
    const int32_t y0 = std::max(CeilIndex(r.y0 + kCoverMargin - minY, covered.rows), 0);
    const int32_t y1 = std::min(FloorIndex(r.y1 - kCoverMargin - minY, covered.rows) - 1, covered.rows - 1);
    if (x0 <= x1 && y0 <= y1) covered.Set(x0, x1, y0, y1);
}

void LabelLayout::Grid::Remove(const Rect& r, int32_t index) {
    if (index < 0 || cells.empty()) return;
    const int32_t c0 = Column(r.x0), c1 = Column(r.x1);
    const int32_t r0 = Row(r.y0), r1 = Row(r.y1);
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            auto& items = cells[static_cast<size_t>(row) * columns + column];
            items.erase(std::remove(items.begin(), items.end(), index), items.end());
        }
    }
}

// --- Candidates and the test of one candidate ---

void LabelLayout::Candidates(const MapLabel& label, std::vector<LabelCandidate>& out) {
    float cx[kFixed], cy[kFixed];
    FixedPlaces(label, cx, cy);
    const float d = label.height + 4.0f;
    out.resize(kFixed);
    for (size_t k = 0; k < kFixed; ++k) {
        const float cost = FixedCost(k, d);
        out[k] = k < kBeside ? Beside(cx[k], cy[k], cost) : LineLater(cx[k], cy[k], cost);
    }
    StackedCandidates(label, out);
    for (LabelCandidate& c : out) {
        if (c.leader) SetLeader(label, c);
    }
}

void LabelLayout::StackedCandidates(const MapLabel& label, std::vector<LabelCandidate>& out, float beat) {
    const float x = label.x, y = label.y, r = label.radius, w = label.width, h = label.height;
    const float d = h + 4.0f;
    const float rightColumn = x + r + 17.0f, leftColumn = x - r - 17.0f - w;
    const float g = static_cast<float>(kLeaderRows) * d;
    // Labels no smaller than the smallest of the arrangement can skip the
    // placed labels whose stacked places are all covered for the smallest.
    const bool live = w >= m_smallest.first && h >= m_smallest.second;
    m_stackedFrom.clear();
    Grid& grid = live ? m_stackGrid : m_placedGrid;
    grid.Query({x - g - w, y - g, x + g + w, y + g}, [&](int32_t index) {
        const Rect& p = m_placedRects[static_cast<size_t>(index)];
        const float pl = p.x0 + 2.0f, pt = p.y0 + 2.0f, pr = p.x1 - 2.0f, pb = p.y1 - 2.0f;
        bool left = false;
        if (pl >= x + r + 5.0f) {
            left = false;
        } else if (pr <= x - r - 5.0f) {
            left = true;
        } else {
            return false;
        }
        const float lx = left ? pr - w : pl;
        const float across = std::fabs(lx - (left ? leftColumn : rightColumn));
        if (across > g) return false;
        Blocked& blocked = m_blocked[static_cast<size_t>(index)];
        if (blocked.height != h) {
            blocked.height = h;
            std::fill(std::begin(blocked.width), std::end(blocked.width), kNeverCost);
        }
        for (int32_t below = 0; below < 2; ++below) {
            const int32_t slot = (left ? 2 : 0) + below;
            if (live && (blocked.dead & (1 << slot)) != 0) continue;
            const float ly = below ? pb + 4.0f : pt - 4.0f - h;
            const float dy = ly + h / 2.0f - y;
            if (std::fabs(dy) > g) continue;
            float cost = (1.5f * std::fabs(dy) + 0.5f * across) / d + 3.0f;
            cost += left ? 0.5f : 0.0f;  // adding 0 leaves it
            cost += dy > 0.0f ? 0.1f : 0.0f;
            if (cost - kStayBonus >= beat) continue;  // cannot win even with last frame's bonus
            // One that surely cannot fit is left out: it could never be chosen.
            // A box that surely overlaps a placed label does so too when it is
            // wider, growing away from the label it is stacked on.
            float& blockedWidth = blocked.width[slot];
            if (w >= blockedWidth) continue;
            const Rect box{lx, ly, lx + w, ly + h};
            if (m_placedGrid.SurelyOverlaps(box)) {
                blockedWidth = w;
                if (live) MarkIfDead(index, slot);
                continue;
            }
            out.push_back(LineLater(lx, ly, cost));
            m_stackedFrom.emplace_back(live ? index : -1, slot);
        }
        return false;
    });
    DropDeadRects();
}

void LabelLayout::DropDeadRects() {
    for (const int32_t index : m_deadRects) m_stackGrid.Remove(m_placedRects[static_cast<size_t>(index)], index);
    m_deadRects.clear();
}

// A stacked place is dead when the box of the smallest label there overlaps
// a placed label or is crossed by a leader line: every label's box there
// holds that box (the edges that move with a label's size are taken in by a
// rounding margin), and placed labels and lines are only added. A placed
// label all of whose places are dead is dropped from the stack grid (after
// the query under way).
void LabelLayout::MarkIfDead(int32_t index, int32_t slot, bool exact) {
    const float w = m_smallest.first, h = m_smallest.second;
    if (!(w > 0.0f && w < kNeverSize) || !(h > 0.0f && h < kNeverSize)) return;
    const Rect& p = m_placedRects[static_cast<size_t>(index)];
    const float pl = p.x0 + 2.0f, pt = p.y0 + 2.0f, pr = p.x1 - 2.0f, pb = p.y1 - 2.0f;
    const auto in = [](float v) { return 0.01f + std::fabs(v) * 1e-6f; };
    const bool left = slot >= 2, below = (slot & 1) != 0;
    Rect box;
    if (left) {
        box.x0 = pr - w;
        box.x1 = pr - in(pr);
    } else {
        box.x0 = pl;
        box.x1 = pl + w;
    }
    if (below) {
        box.y0 = pb + 4.0f;
        box.y1 = box.y0 + h;
    } else {
        const float bottom = pt - 4.0f;
        box.y0 = bottom - h;
        box.y1 = bottom - in(bottom);
    }
    if (!m_placedGrid.SurelyOverlaps(box) && (!exact || BoxClear(box))) return;
    Blocked& blocked = m_blocked[static_cast<size_t>(index)];
    blocked.dead = static_cast<uint8_t>(blocked.dead | (1 << slot));
    if (blocked.dead == 15) m_deadRects.push_back(index);
}

bool LabelLayout::Fits(float width, float height, LabelCandidate& candidate) {
    const Rect box = BoxOf(candidate, width, height);
    if (!RectsOverlap(box, m_bounds)) return false;
    // What refuses the candidate first: the costs matter only to one that fits.
    if (m_placedGrid.SurelyOverlaps(box)) return false;
    return BoxClear(box) && FitsClear(box, candidate);
}

bool LabelLayout::BoxClear(const Rect& box) {
    if (m_placedGrid.Any(box, [&](int32_t i) { return RectsOverlap(box, m_placedRects[static_cast<size_t>(i)]); })) {
        return false;
    }
    // Each line is clipped only when its box comes near the rectangle.
    return !m_leaderGrid.Query(box, [&](int32_t i) {
        const LabelPlacement& l = m_leaders[static_cast<size_t>(i)];
        return !Apart(LineBox(l), box) && SegmentMeetsRect(l.fromX, l.fromY, l.toX, l.toY, box);
    });
}

bool LabelLayout::FitsClear(const Rect& box, LabelCandidate& candidate) {
    const Rect line = LineBox(candidate);
    if (candidate.leader && m_placedGrid.Query(line, [&](int32_t i) {
            const Rect& p = m_placedRects[static_cast<size_t>(i)];
            const Rect inner{p.x0 + 2.0f, p.y0 + 2.0f, p.x1 - 2.0f, p.y1 - 2.0f};
            return !Apart(line, inner) &&
                   SegmentMeetsRect(candidate.fromX, candidate.fromY, candidate.toX, candidate.toY, inner);
        })) {
        return false;
    }

    if (box.x0 < m_bounds.x0 || box.y0 < m_bounds.y0 || box.x1 > m_bounds.x1 || box.y1 > m_bounds.y1) {
        candidate.cost += 6.0f;
    }
    m_obstacleGrid.Query(box, [&](int32_t i) {
        // Adding 0 leaves the cost: no branch where the answer is random.
        candidate.cost += 4.0f * static_cast<float>(RectsOverlap(box, m_obstacles[static_cast<size_t>(i)]));
        return false;
    });
    if (candidate.leader) {
        m_obstacleGrid.Query(line, [&](int32_t i) {
            const Rect& o = m_obstacles[static_cast<size_t>(i)];
            if (!Apart(line, o) && SegmentMeetsRect(candidate.fromX, candidate.fromY, candidate.toX, candidate.toY, o)) {
                candidate.cost += 0.5f;
            }
            return false;
        });
    }
    return true;
}

void LabelLayout::Accept(int32_t index, const LabelCandidate& candidate) {
    const MapLabel& label = m_labels[static_cast<size_t>(index)];
    m_placements[static_cast<size_t>(index)] = static_cast<const LabelPlacement&>(candidate);
    const std::pair<float, float> offset{candidate.x - label.x, candidate.y - label.y};
    if (const auto found = m_offsets.find(label.identity); found != m_offsets.end()) {
        found->second = offset;
    } else if (!m_spareOffsets.empty()) {
        // A node of an arrangement before, so that a frame allocates none.
        auto node = std::move(m_spareOffsets.back());
        m_spareOffsets.pop_back();
        node.key() = label.identity;
        node.mapped() = offset;
        m_offsets.insert(std::move(node));
    } else {
        m_offsets.emplace(label.identity, offset);
    }
    m_placedByGroup[label.group].push_back(index);
    m_placedRects.push_back({candidate.x - 2.0f, candidate.y - 2.0f, candidate.x + label.width + 2.0f,
                             candidate.y + label.height + 2.0f});
    const auto placed = static_cast<int32_t>(m_placedRects.size()) - 1;
    m_placedGrid.Insert(m_placedRects.back(), placed);
    m_blocked.emplace_back();
    for (int32_t slot = 0; slot < 4; ++slot) MarkIfDead(placed, slot);
    if (m_blocked.back().dead != 15) m_stackGrid.Insert(m_placedRects.back(), placed);
    m_deadRects.clear();
    if (candidate.leader) {
        m_leaderGrid.Insert({std::min(candidate.fromX, candidate.toX), std::min(candidate.fromY, candidate.toY),
                             std::max(candidate.fromX, candidate.toX), std::max(candidate.fromY, candidate.toY)},
                            static_cast<int32_t>(m_leaders.size()));
        m_leaders.push_back(candidate);
    }
}

// --- Clusters ---

void LabelLayout::FindClusters(std::vector<int32_t>& clusterOf, std::vector<std::vector<int32_t>>& clusters) {
    const auto count = static_cast<int32_t>(m_labels.size());
    m_clusterGrid.Reset(m_bounds, kCell);
    for (int32_t i = 0; i < count; ++i) {
        const MapLabel& l = m_labels[static_cast<size_t>(i)];
        m_clusterGrid.Insert({l.x, l.y, l.x, l.y}, i);
    }
    m_parent.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) m_parent[static_cast<size_t>(i)] = i;
    for (int32_t i = 0; i < count; ++i) {
        const MapLabel& a = m_labels[static_cast<size_t>(i)];
        const float rho = (a.height + 4.0f) * 1.5f;
        // An anchor lies in one cell: met once without stamps.
        m_clusterGrid.Any({a.x - rho, a.y - rho, a.x + rho, a.y + rho}, [&](int32_t j) {
            const MapLabel& b = m_labels[static_cast<size_t>(j)];
            const float dx = b.x - a.x, dy = b.y - a.y;
            if (dx * dx + dy * dy >= rho * rho) return false;
            const int32_t ri = Find(m_parent, i), rj = Find(m_parent, j);
            if (ri != rj) m_parent[static_cast<size_t>(std::max(ri, rj))] = std::min(ri, rj);
            return false;
        });
    }

    // The sets in order of their lowest index, each in index order; those
    // of four or more labels whose anchors lie within the box are clusters.
    clusterOf.assign(static_cast<size_t>(count), -1);
    for (auto& c : clusters) c.clear();
    m_sets.assign(static_cast<size_t>(count), SetBox{});
    for (int32_t i = 0; i < count; ++i) {
        const MapLabel& l = m_labels[static_cast<size_t>(i)];
        SetBox& set = m_sets[static_cast<size_t>(Find(m_parent, i))];
        if (set.size++ == 0) set = {1, -1, l.x, l.y, l.x, l.y};
        set.x0 = std::min(set.x0, l.x);
        set.y0 = std::min(set.y0, l.y);
        set.x1 = std::max(set.x1, l.x);
        set.y1 = std::max(set.y1, l.y);
    }
    size_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        SetBox& set = m_sets[static_cast<size_t>(Find(m_parent, i))];
        if (set.size < 4 || set.x1 - set.x0 > kClusterBox || set.y1 - set.y0 > kClusterBox) continue;
        if (set.cluster < 0) {
            set.cluster = static_cast<int32_t>(used++);
            if (clusters.size() < used) clusters.emplace_back();
        }
        clusterOf[static_cast<size_t>(i)] = set.cluster;
        clusters[static_cast<size_t>(set.cluster)].push_back(i);
    }
    clusters.resize(used);
}

bool LabelLayout::IsDuplicate(int32_t index) {
    const MapLabel& l = m_labels[static_cast<size_t>(index)];
    const auto found = m_placedByGroup.find(l.group);
    if (found == m_placedByGroup.end()) return false;
    const float t = std::max(12.0f, l.height);
    for (const int32_t j : found->second) {
        const MapLabel& o = m_labels[static_cast<size_t>(j)];
        if (std::fabs(o.x - l.x) < t && std::fabs(o.y - l.y) < t) return true;
    }
    return false;
}

void LabelLayout::PlaceCluster(const std::vector<int32_t>& indexes) {
    std::vector<int32_t>& kept = m_kept;
    kept.clear();
    for (const int32_t i : indexes) {
        if (IsDuplicate(i)) continue;
        const MapLabel& l = m_labels[static_cast<size_t>(i)];
        const bool crowded = std::any_of(kept.begin(), kept.end(), [&](int32_t k) {
            const MapLabel& o = m_labels[static_cast<size_t>(k)];
            return o.group == l.group && std::fabs(o.x - l.x) < l.height && std::fabs(o.y - l.y) < l.height;
        });
        if (!crowded) kept.push_back(i);
    }
    if (kept.empty()) return;

    float widest = 0.0f, rightStart = -1e30f, leftEnd = 1e30f;
    for (const int32_t i : kept) {
        const MapLabel& l = m_labels[static_cast<size_t>(i)];
        widest = std::max(widest, l.width);
        rightStart = std::max(rightStart, l.x + l.radius);
        leftEnd = std::min(leftEnd, l.x - l.radius);
    }
    rightStart += 17.0f;
    leftEnd -= 17.0f;
    const auto byX = [&](int32_t a, int32_t b) { return m_labels[static_cast<size_t>(a)].x < m_labels[static_cast<size_t>(b)].x; };
    StableSort(kept, byX);

    std::vector<int32_t>& left = m_left;
    std::vector<int32_t>& right = m_right;
    left.clear();
    right.clear();
    const bool rightFits = rightStart + widest <= m_bounds.x1;
    const bool leftFits = !(m_bounds.x0 > leftEnd - widest);
    if (rightFits && !leftFits) {
        right = kept;
    } else if (rightFits) {
        const size_t half = kept.size() / 2;
        left.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(half));
        right.assign(kept.begin() + static_cast<std::ptrdiff_t>(half), kept.end());
    } else {
        left = kept;
    }

    const float boundsHeight = m_bounds.y1 - m_bounds.y0;
    for (const bool onLeft : {false, true}) {
        std::vector<int32_t>& column = onLeft ? left : right;
        if (column.empty()) continue;
        const float pitch = m_labels[static_cast<size_t>(column.front())].height + 4.0f;
        const float fitting = pitch > 0.0f ? std::floor(boundsHeight / pitch) : 1.0f;
        const size_t rows = fitting >= 1.0f ? static_cast<size_t>(std::min(fitting, 1e6f)) : 1;
        if (column.size() > rows) {
            StableSort(column, [&](int32_t a, int32_t b) {
                return m_labels[static_cast<size_t>(a)].priority < m_labels[static_cast<size_t>(b)].priority;
            });
            column.resize(rows);
        }
        StableSort(column, [&](int32_t a, int32_t b) {
            return m_labels[static_cast<size_t>(a)].y < m_labels[static_cast<size_t>(b)].y;
        });
        float sum = 0.0f;
        for (const int32_t i : column) sum += m_labels[static_cast<size_t>(i)].y;
        const auto n = static_cast<float>(column.size());
        float top = sum / n - n * pitch / 2.0f + 2.0f;
        if (n * pitch < boundsHeight) {
            top = std::max(top, m_bounds.y0 + 2.0f);
            top = std::min(top, m_bounds.y1 - n * pitch);
        }
        for (size_t k = 0; k < column.size(); ++k) {
            const int32_t i = column[k];
            const MapLabel& l = m_labels[static_cast<size_t>(i)];
            LabelCandidate c = Leader(l, onLeft ? leftEnd - l.width : rightStart, top + static_cast<float>(k) * pitch, 0.0f);
            if (Fits(l.width, l.height, c)) Accept(i, c);
        }
    }
}

// --- The arrangement ---

void LabelLayout::Choose(int32_t index) {
    const MapLabel& l = m_labels[static_cast<size_t>(index)];
    const float x = l.x, y = l.y, w = l.width, h = l.height;
    const float d = h + 4.0f;
    float cx[kFixed], cy[kFixed];
    FixedPlaces(l, cx, cy);
    // With a row pitch of 4 or more the costs of the fixed candidates never
    // fall from one to the next, and all lie below the cost never chosen.
    const bool ordered = d >= 4.0f && d < 1e30f;

    const auto previous = m_previousOffsets.find(l.identity);
    const bool remembered = previous != m_previousOffsets.end();
    const float lastX = remembered ? previous->second.first : 0.0f, lastY = remembered ? previous->second.second : 0.0f;
    const auto stays = [&](float px, float py) {
        return remembered && std::fabs((px - x) - lastX) < 0.5f && std::fabs((py - y) - lastY) < 0.5f;
    };
    // The lowest cost wins, the first among equals. Last frame's place is
    // tried first: as it is usually kept, every candidate that cannot beat it
    // then goes untested.
    int32_t best = -1;
    float bestCost = kNeverCost;
    LabelCandidate chosen;
    // Whether a candidate of this cost, at k, can no longer win.
    const auto beaten = [&](float least, size_t k) {
        return best >= 0 && (least > bestCost || (least == bestCost && static_cast<int32_t>(k) > best));
    };
    // The full test of a candidate in view whose box is not surely covered.
    const auto test = [&](size_t k, LabelCandidate& c, bool stay) {
        const Rect box = BoxOf(c, w, h);
        if (!BoxClear(box)) {
            // A stacked place taken or crossed here may be so for every label.
            if (k >= kFixed) {
                const auto [placed, slot] = m_stackedFrom[k - kFixed];
                if (placed >= 0) MarkIfDead(placed, slot, true);
            }
            return;
        }
        if (c.leader) SetLeader(l, c);
        if (!FitsClear(box, c)) return;
        if (stay) c.cost -= kStayBonus;
        if (best < 0 || c.cost < bestCost || (c.cost == bestCost && static_cast<int32_t>(k) < best)) {
            bestCost = c.cost;
            best = static_cast<int32_t>(k);
            chosen = c;
        }
    };
    const auto testFixed = [&](size_t k, float cost, bool stay) {
        LabelCandidate c = Beside(cx[k], cy[k], cost);
        c.leader = k >= kBeside;
        test(k, c, stay);
    };

    uint64_t tried = 0;
    if (remembered) {
        for (size_t k = 0; k < kFixed; ++k) {
            if (!stays(cx[k], cy[k])) continue;
            tried |= 1ull << k;
            const float cost = FixedCost(k, d);
            if (!(cost < kNeverCost) || beaten(cost - kStayBonus, k)) continue;
            const Rect box{cx[k], cy[k], cx[k] + w, cy[k] + h};
            if (RectsOverlap(box, m_bounds) && !m_placedGrid.SurelyOverlaps(box)) testFixed(k, cost, true);
        }
    }
    // The others (none of which stays) in order; with ordered costs, those
    // from the first that cannot win on are left.
    size_t end = kFixed;
    if (ordered && best >= 0) {
        end = 0;
        while (end < kFixed && !beaten(FixedCost(end, d), end)) ++end;
    }
    // One pass over the cover first: the places out of view or surely
    // covered. The places of a group share their pixel columns.
    uint64_t refused = tried;
    {
        constexpr uint8_t kGroupEnd[] = {1, 2, 4, 6, 8};
        size_t k = 0;
        const PixelMap& cover = m_placedGrid.covered;
        // A whole pitch: the boxes of a leader column lie whole pixel rows
        // apart, so the rows of the first give those of the others.
        const bool wholePitch = d > 0.0f && d < 1024.0f && d == static_cast<float>(static_cast<int32_t>(d));
        const auto pass = [&](size_t from, size_t to, size_t step) {
            if (from >= end) return;
            CoverSpan span{};
            const float x0 = cx[from], x1 = cx[from] + w;
            const bool across = x0 < m_bounds.x1 && m_bounds.x0 < x1;
            const bool columns = across && m_placedGrid.CoverColumns(x0, x1, span);
            if (columns && step == 4 && wholePitch) {
                // Rows as CoverRange finds them, before they are kept within
                // the cover; the rounding of the places stays far within
                // the margin while they lie within a few thousand pixels.
                const float a = cy[from] + PixelMap::kMargin - cover.minY;
                const float b = cy[from] + h - PixelMap::kMargin - cover.minY;
                if (b > a && a > -4096.0f && b < 4096.0f) {
                    auto top = static_cast<int32_t>(a), bottom = static_cast<int32_t>(b);  // towards zero
                    if (a < static_cast<float>(top)) --top;
                    if (!(b > static_cast<float>(bottom))) --bottom;
                    const int32_t shift = ((from - kBeside) & 1) != 0 ? static_cast<int32_t>(d) : -static_cast<int32_t>(d);
                    for (size_t j = from; j < to && j < end; j += step, top += shift, bottom += shift) {
                        const int32_t r0 = std::max(top, 0), r1 = std::min(bottom, cover.rows - 1);
                        if (!(cy[j] < m_bounds.y1 && m_bounds.y0 < cy[j] + h) || (r0 <= r1 && cover.AnyIn(span, r0, r1))) {
                            refused |= 1ull << j;
                        }
                    }
                    return;
                }
            }
            for (size_t j = from; j < to && j < end; j += step) {
                const float y0 = cy[j], y1 = cy[j] + h;
                if (!across || !(y0 < m_bounds.y1 && m_bounds.y0 < y1) ||
                    (columns && m_placedGrid.SurelyOverlapsRows(span, y0, y1))) {
                    refused |= 1ull << j;
                }
            }
        };
        for (const uint8_t groupEnd : kGroupEnd) {
            pass(k, groupEnd, 1);
            k = groupEnd;
        }
        // Right column then left: the leader rows alternate in pairs.
        for (size_t side = 0; side < 2; ++side) {
            pass(kBeside + 2 * side, kFixed, 4);
            pass(kBeside + 2 * side + 1, kFixed, 4);
        }
    }
    for (uint64_t open = ~refused & ((1ull << end) - 1); open != 0; open &= open - 1) {
        const auto k = static_cast<size_t>(std::countr_zero(open));
        const float cost = FixedCost(k, d);
        if (!(cost < kNeverCost)) continue;
        if (beaten(cost, k)) {
            if (ordered) break;
            continue;
        }
        testFixed(k, cost, false);
    }
    // The stacked places cost 3 or more, 2.25 with last frame's bonus, and
    // come after the others: made only when one may win.
    if (best < 0 || bestCost > kStackedCost - kStayBonus) {
        m_candidates.clear();
        StackedCandidates(l, m_candidates, best < 0 ? kNeverCost : bestCost);
        for (size_t j = 0; j < m_candidates.size(); ++j) {
            LabelCandidate& c = m_candidates[j];
            if (!(c.cost < kNeverCost)) continue;
            const size_t k = kFixed + j;
            const bool stay = stays(c.x, c.y);
            if (beaten(stay ? c.cost - kStayBonus : c.cost, k)) continue;
            if (RectsOverlap(BoxOf(c, w, h), m_bounds)) test(k, c, stay);
        }
    }
    DropDeadRects();
    if (best >= 0) Accept(index, chosen);
}

void LabelLayout::Arrange() {
    Begin();
    Continue(nullptr);
    Finish();
}

void LabelLayout::Begin() {
    const auto count = static_cast<int32_t>(m_labels.size());
    m_placements.assign(m_labels.size(), LabelPlacement{});
    m_obstacleGrid.Reset(m_bounds, kCell);
    m_placedGrid.Reset(m_bounds, kCell);
    m_leaderGrid.Reset(m_bounds, kCell);
    m_stackGrid.Reset(m_bounds, kCell);
    m_smallest = {kNeverSize, kNeverSize};
    for (const MapLabel& l : m_labels) {
        m_smallest.first = std::min(m_smallest.first, l.width);
        m_smallest.second = std::min(m_smallest.second, l.height);
    }
    for (size_t i = 0; i < m_obstacles.size(); ++i) m_obstacleGrid.Insert(m_obstacles[i], static_cast<int32_t>(i));
    m_placedRects.clear();
    m_blocked.clear();
    m_leaders.clear();
    m_offsets.clear();
    // The groups' lists keep their room from frame to frame, unless the
    // groups seen have grown far past the labels of a frame.
    if (m_placedByGroup.size() > 4 * m_labels.size() + 64) {
        m_placedByGroup.clear();
    } else {
        for (auto& group : m_placedByGroup) group.second.clear();
    }

    m_order.resize(m_labels.size());
    for (int32_t i = 0; i < count; ++i) m_order[static_cast<size_t>(i)] = i;
    // By priority, in label order among equals: the order of a stable sort,
    // without its buffer.
    std::sort(m_order.begin(), m_order.end(), [&](int32_t a, int32_t b) {
        const int32_t pa = m_labels[static_cast<size_t>(a)].priority, pb = m_labels[static_cast<size_t>(b)].priority;
        return pa < pb || (pa == pb && a < b);
    });
    FindClusters(m_clusterOf, m_clusters);
    m_next = 0;
}

bool LabelLayout::Continue(const std::function<bool()>& outOfTime) {
    std::vector<int32_t>& crowd = m_crowd;
    for (bool first = true; m_next < m_order.size(); first = false) {
        if (!first && outOfTime && outOfTime()) return false;
        const int32_t i = m_order[m_next++];
        if (m_placements[static_cast<size_t>(i)].placed) continue;
        if (IsDuplicate(i)) continue;
        const int32_t cluster = m_clusterOf[static_cast<size_t>(i)];
        if (cluster >= 0) {
            crowd.swap(m_clusters[static_cast<size_t>(cluster)]);
            m_clusters[static_cast<size_t>(cluster)].clear();
            for (const int32_t j : crowd) m_clusterOf[static_cast<size_t>(j)] = -1;
            PlaceCluster(crowd);
            if (m_placements[static_cast<size_t>(i)].placed) continue;
        }
        Choose(i);
    }
    return true;
}

void LabelLayout::Finish() {
    // Settled when this arrangement's offsets are those it started from.
    m_settled = m_offsets.size() == m_previousOffsets.size() &&
                std::all_of(m_offsets.begin(), m_offsets.end(), [&](const auto& offset) {
                    const auto found = m_previousOffsets.find(offset.first);
                    return found != m_previousOffsets.end() && found->second == offset.second;
                });
    m_previousOffsets.swap(m_offsets);
    while (!m_offsets.empty()) m_spareOffsets.push_back(m_offsets.extract(m_offsets.begin()));
}

// --- Arrangements spread over frames ---

LabelPacer::LabelPacer() : m_clock(&platform::PerfMs) {}

void LabelPacer::Place() {
    const double deadline = m_clock() + m_budgetMs;
    if (!m_arranging) {
        const bool same = std::memcmp(&m_bounds, &m_layout.m_bounds, sizeof m_bounds) == 0 &&
                          SameBytes(m_obstacles, m_layout.m_obstacles) && SameBytes(m_labels, m_layout.m_labels);
        if (!same || !m_layout.Settled()) {
            if (!same) {
                m_layout.m_bounds = m_bounds;
                m_layout.m_obstacles = m_obstacles;
                m_layout.m_labels = m_labels;
            }
            m_layout.Begin();
            m_arranging = true;
            ++m_begun;
        }
    }
    if (m_arranging && m_layout.Continue([&] { return m_clock() >= deadline; })) {
        m_layout.Finish();
        m_arranging = false;
        ++m_made;
        Keep();
    }

    if (SameBytes(m_labels, m_arranged)) {
        m_placements = m_arrangedPlacements;
        return;
    }
    // Each label at its last place moved with its mark; found at the same
    // index as a rule, else by its identity.
    m_placements.resize(m_labels.size());
    for (size_t i = 0; i < m_labels.size(); ++i) {
        const MapLabel& l = m_labels[i];
        size_t from = i;
        if (i >= m_arranged.size() || m_arranged[i].identity != l.identity) {
            const auto found = std::lower_bound(m_byIdentity.begin(), m_byIdentity.end(),
                                                std::pair<uint64_t, int32_t>{l.identity, INT32_MIN});
            if (found == m_byIdentity.end() || found->first != l.identity) {
                m_placements[i] = FirstPlace(l);
                continue;
            }
            from = static_cast<size_t>(found->second);
        }
        LabelPlacement& p = m_placements[i];
        p = m_arrangedPlacements[from];
        if (!p.placed) continue;
        const float dx = l.x - m_arranged[from].x, dy = l.y - m_arranged[from].y;
        p.x += dx;
        p.y += dy;
        p.fromX += dx;
        p.fromY += dy;
        p.toX += dx;
        p.toY += dy;
    }
}

// Keeps the arrangement just made, for the frames until the next.
void LabelPacer::Keep() {
    m_arranged = m_layout.m_labels;
    m_arrangedPlacements = m_layout.m_placements;
    m_byIdentity.resize(m_arranged.size());
    for (size_t i = 0; i < m_arranged.size(); ++i) m_byIdentity[i] = {m_arranged[i].identity, static_cast<int32_t>(i)};
    std::sort(m_byIdentity.begin(), m_byIdentity.end());
}

}  // namespace ashen::map
