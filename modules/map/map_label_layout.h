// Where the map window puts the texts of its marks: beside the mark when
// there is room, further off with a leader line back to it when there is
// not, in stacked columns beside a crowd of marks, and not at all when
// nothing fits. A label stays where it was in the last arrangement when that
// place is nearly as good. Screen pixels, y growing downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ashen::map {

// One label to place.
struct MapLabel {
    float x = 0.0f, y = 0.0f;  // the anchor: the centre of the label's mark
    float radius = 0.0f;       // how far the mark reaches from the anchor
    float width = 0.0f, height = 0.0f;
    int32_t priority = 0;      // lower values are placed first
    uint64_t identity = 0;     // the same label from one arrangement to the next
    uint64_t group = 0;        // labels saying the same thing
};

struct LabelPlacement {
    bool placed = false;
    float x = 0.0f, y = 0.0f;  // top-left corner of the text
    bool leader = false;
    float fromX = 0.0f, fromY = 0.0f;  // leader start, just outside the mark
    float toX = 0.0f, toY = 0.0f;      // leader end, one pixel off the label
};

struct LabelCandidate : LabelPlacement {
    float cost = 0.0f;  // lower is better
};

// The words of columns `c0` to `c1` (c0 <= c1) of a row of bits and the
// masks of the first and the last of them; for a span of at most three
// words, the masks of the three from the first (zero past the last).
struct CoverSpan {
    int32_t first, last;
    uint64_t firstMask, lastMask;
    uint64_t three[3];
};
inline CoverSpan SpanOf(int32_t c0, int32_t c1) {
    const uint64_t from = ~0ull << (c0 & 63), to = ~0ull >> (63 - (c1 & 63));
    const int32_t first = c0 >> 6, last = c1 >> 6;
    CoverSpan span{first, last, first == last ? from & to : from, to, {0, 0, 0}};
    if (last - first <= 2) {
        span.three[0] = span.firstMask;
        if (last > first) span.three[last - first] = to;
        if (last - first == 2) span.three[1] = ~0ull;
    }
    return span;
}

// A bit for each pixel of an area (at most 2048 a side), row by row; and the
// bits of each row or-ed with those of the kBand - 1 rows under it, so that a
// box a band high or more reads two rows, not one a pixel. Pixel (c, r)
// spans minX + c .. minX + c + 1 across and likewise down. Each row ends in
// two words of zeros, so that three words from any of its own can be read.
struct PixelMap {
    static constexpr int32_t kBand = 8;
    // What the rounding of float coordinates may move an edge by: a pixel
    // is set when held with this to spare, and met when overlapped by more.
    static constexpr float kMargin = 0.05f;
    float minX = 0.0f, minY = 0.0f;
    int32_t columns = 0, rows = 0, words = 0;
    std::vector<uint64_t> bits, band;

    void Reset(float x0, float y0, float x1, float y1);
    bool Empty() const { return bits.empty(); }
    // Sets pixels c0..c1 of rows r0..r1, or asks whether any is set among
    // the columns of `span` in rows r0..r1; all within the area, c0 <= c1
    // and r0 <= r1.
    void Set(int32_t c0, int32_t c1, int32_t r0, int32_t r1);
    bool AnyIn(const CoverSpan& span, int32_t r0, int32_t r1) const;
};

inline bool PixelMap::AnyIn(const CoverSpan& span, int32_t r0, int32_t r1) const {
    const auto rowCount = r1 - r0 + 1;
    if (span.last - span.first <= 2 && rowCount >= kBand && rowCount <= 2 * kBand) {
        // A label's box: the band from its top row and the one ending on its
        // bottom row, three words each.
        const uint64_t* top = band.data() + static_cast<size_t>(r0) * static_cast<size_t>(words) + span.first;
        const uint64_t* bottom = top + static_cast<size_t>(rowCount - kBand) * static_cast<size_t>(words);
        return (((top[0] | bottom[0]) & span.three[0]) | ((top[1] | bottom[1]) & span.three[1]) |
                ((top[2] | bottom[2]) & span.three[2])) != 0;
    }
    const uint64_t* from = bits.data();
    int32_t step = 1;
    if (r1 - r0 + 1 >= kBand) {
        // Bands from the top, the last one ending on the bottom row.
        from = band.data();
        step = kBand;
        r1 -= kBand - 1;
    }
    const auto stride = static_cast<size_t>(words);
    if (span.last - span.first <= 2) {
        const uint64_t m0 = span.three[0], m1 = span.three[1], m2 = span.three[2];
        const uint64_t* at = from + span.first;
        for (int32_t y = r0;; y += step) {
            if (y > r1) y = r1;
            const uint64_t* line = at + static_cast<size_t>(y) * stride;
            if (((line[0] & m0) | (line[1] & m1) | (line[2] & m2)) != 0) return true;
            if (y == r1) return false;
        }
    }
    for (int32_t y = r0;; y += step) {
        if (y > r1) y = r1;
        const uint64_t* line = from + static_cast<size_t>(y) * stride;
        if (((line[span.first] & span.firstMask) | (line[span.last] & span.lastMask)) != 0) return true;
        for (int32_t w = span.first + 1; w < span.last; ++w) {
            if (line[w] != 0) return true;
        }
        if (y == r1) return false;
    }
}

// The pixels of `count` from the origin that the extent lo..hi overlaps by
// more than the margin: first..last; false when none. A pixel so met shares
// area with anything that holds the pixel.
inline bool CoverRange(float lo, float hi, float origin, int32_t count, int32_t& first, int32_t& last) {
    const float a = lo + PixelMap::kMargin - origin, b = hi - PixelMap::kMargin - origin;
    const auto n = static_cast<float>(count);
    if (!(b > a) || !(b > 0.0f) || !(a < n)) return false;
    first = a > 0.0f ? static_cast<int32_t>(a) : 0;
    if (b >= n) {
        last = count - 1;
    } else {
        const auto i = static_cast<int32_t>(b);
        last = b > static_cast<float>(i) ? i : i - 1;
    }
    return true;
}

class LabelLayout {
public:
    struct Rect {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };

    // A uniform grid of square cells: what lies near a point or a rectangle.
    struct Grid {
        Grid() = default;
        explicit Grid(bool covering) : cover(covering) {}

        float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
        float cell = 48.0f;
        int32_t columns = 1, rows = 1;
        std::vector<std::vector<int32_t>> cells;
        std::vector<int32_t> marks;  // per item: stamp of the last query that met it
        int32_t stamp = 0;
        // With `cover`: the pixels of the area wholly inside an inserted
        // rectangle.
        bool cover = false;
        PixelMap covered;

        void Reset(const Rect& area, float cellSize);
        void Insert(const Rect& r, int32_t index);
        // Takes the index out of the cells `r` touches, keeping their order.
        void Remove(const Rect& r, int32_t index);
        // Whether `r` shares area with a pixel wholly inside an inserted
        // rectangle, and so surely overlaps that rectangle. False says
        // nothing: ask Query.
        bool SurelyOverlaps(const Rect& r) const;
        // The same in two steps for boxes that share their columns: the
        // columns x0..x1 cover (false when no pixel), then a box of them
        // from y0 to y1 down.
        bool CoverColumns(float x0, float x1, CoverSpan& span) const;
        bool SurelyOverlapsRows(const CoverSpan& span, float y0, float y1) const;
        // Whether `test(index)` holds for an item in the cells `r` touches.
        // An item may be tested more than once: for tests without side
        // effects, where a walk without stamps and branches pays.
        template <class Test>
        bool Any(const Rect& r, Test&& test) const;
        // Calls `visit(index)` once for each item in the cells `r` touches,
        // until it answers true; answers whether it did.
        template <class Visit>
        bool Query(const Rect& r, Visit&& visit);

    private:
        int32_t Column(float x) const { return CellOf(x, minX, columns); }
        int32_t Row(float y) const { return CellOf(y, minY, rows); }
        // Outside the rectangle falls into the border cells.
        int32_t CellOf(float v, float origin, int32_t count) const {
            const float c = (v - origin) / cell;
            if (!(c >= 0.0f)) return 0;
            return c >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(c);
        }
    };

    // Inputs, set by the caller before each Arrange.
    Rect m_bounds;
    std::vector<Rect> m_obstacles;
    std::vector<MapLabel> m_labels;
    // The outcome, one per label in the order of m_labels.
    std::vector<LabelPlacement> m_placements;

    std::vector<Rect> m_placedRects;  // placed labels grown by 2 px each side
    // Beside each placed label: for labels of `height` stacked on it, the
    // narrowest width known to overlap a placed label, right-aligned above and
    // below, then left-aligned above and below; and a bit for each of those
    // places that no label of the arrangement can take.
    struct Blocked {
        float height = -1.0f;
        float width[4] = {};
        uint8_t dead = 0;
    };
    std::vector<Blocked> m_blocked;
    std::vector<LabelPlacement> m_leaders;
    Grid m_obstacleGrid;
    Grid m_placedGrid{true};
    Grid m_leaderGrid;
    Grid m_clusterGrid;
    std::unordered_map<uint64_t, std::pair<float, float>> m_previousOffsets;
    std::unordered_map<uint64_t, std::pair<float, float>> m_offsets;
    std::unordered_map<uint64_t, std::vector<int32_t>> m_placedByGroup;

    void Arrange();
    // The same in steps, so that one arrangement may be spread over frames:
    // Begin, then Continue until it answers true, then Finish. Continue
    // places the labels in turn, at least one a call, and stops early when
    // `outOfTime` answers true after a label. The inputs must not change
    // from Begin to Finish.
    void Begin();
    bool Continue(const std::function<bool()>& outOfTime);
    void Finish();
    // Whether the last arrangement left every label's offset as it found
    // it: another over the same inputs would give the same placements.
    bool Settled() const { return m_settled; }

    // The places to try for a label, in order (the vector is emptied first).
    void Candidates(const MapLabel& label, std::vector<LabelCandidate>& out);
    // Whether the candidate may be used; may raise its cost.
    bool Fits(float width, float height, LabelCandidate& candidate);
    void Accept(int32_t index, const LabelCandidate& candidate);
    // For each label its cluster's index or -1, and the clusters' labels.
    void FindClusters(std::vector<int32_t>& clusterOf, std::vector<std::vector<int32_t>>& clusters);
    // Places a crowd of labels in stacked columns with leader lines.
    void PlaceCluster(const std::vector<int32_t>& indexes);

private:
    bool IsDuplicate(int32_t index);
    // The candidates stacked on labels placed nearby, appended; only those
    // that may cost less than `beat`.
    void StackedCandidates(const MapLabel& label, std::vector<LabelCandidate>& out, float beat = 1e9f);
    void Choose(int32_t index);
    // Marks a stacked place of a placed label dead when the smallest label
    // there surely overlaps a placed label; with `exact`, also when it
    // overlaps one or a leader line crosses it.
    void MarkIfDead(int32_t index, int32_t slot, bool exact = false);
    void DropDeadRects();
    // Fits in two halves: no placed label or leader line on the box; then
    // the candidate's own line and the costs.
    bool BoxClear(const Rect& box);
    bool FitsClear(const Rect& box, LabelCandidate& candidate);

    // Scratch kept between arrangements so that a frame allocates little.
    std::vector<int32_t> m_order;
    std::vector<int32_t> m_clusterOf;
    std::vector<std::vector<int32_t>> m_clusters;
    std::vector<LabelCandidate> m_candidates;
    // The placed labels with a stacked place some label may still take,
    // by their index in m_placedRects; the narrowest width and the lowest
    // height among the labels.
    Grid m_stackGrid;
    std::pair<float, float> m_smallest{kNeverSize, kNeverSize};
    std::vector<int32_t> m_deadRects;
    // For each stacked candidate made last: its placed label (-1 when the
    // search went through every placed label) and the place beside it.
    std::vector<std::pair<int32_t, int32_t>> m_stackedFrom;
    static constexpr float kNeverSize = 1e9f;
    std::vector<int32_t> m_parent;
    std::vector<int32_t> m_kept, m_left, m_right;  // PlaceCluster's lists
    std::vector<int32_t> m_crowd;  // the crowd Arrange hands to PlaceCluster
    // Nodes taken out of m_offsets, for the next arrangement's offsets.
    std::vector<std::unordered_map<uint64_t, std::pair<float, float>>::node_type> m_spareOffsets;
    // A set of labels being gathered into clusters: its size, cluster index
    // and the box around its anchors.
    struct SetBox {
        int32_t size = 0, cluster = -1;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };
    std::vector<SetBox> m_sets;
    size_t m_next = 0;  // the place in m_order of the next label to place
    bool m_settled = false;
};

// The labels of the map window frame by frame, without a frame paying for a
// whole arrangement: the layout's arrangement runs over the inputs of the
// frame it began in, spread over as many frames as it takes, each spending
// at most its budget on it; when it is made, the next begins over the inputs
// of that frame, if they have changed since or the arrangement did not
// settle. Meanwhile each label keeps its place from the last arrangement
// made, moved with its mark; a label that arrangement did not have goes to
// the first place beside its mark. While the inputs stay those of a settled
// arrangement, its placements stand as they are.
class LabelPacer {
public:
    LabelPacer();

    // This frame's inputs, as LabelLayout's, set by the caller before Place.
    LabelLayout::Rect m_bounds;
    std::vector<LabelLayout::Rect> m_obstacles;
    std::vector<MapLabel> m_labels;
    // The outcome, one per label in the order of m_labels.
    std::vector<LabelPlacement> m_placements;

    // What a frame may spend on arranging, in milliseconds of m_clock (by
    // default the platform's high-resolution counter); read at the start
    // and after each label. Beginning an arrangement (its sort and its
    // crowds) counts against the budget; a frame places at least one label.
    // With 1,000 labels an arrangement is made every dozen frames or so.
    double m_budgetMs = 0.2;
    std::function<double()> m_clock;
    // Arrangements begun and made so far.
    uint64_t m_begun = 0, m_made = 0;

    void Place();

private:
    void Keep();

    LabelLayout m_layout;  // its inputs: those of the arrangement under way or last made
    bool m_arranging = false;
    // The labels of the last arrangement made and their placements; their
    // identities with their index, in order.
    std::vector<MapLabel> m_arranged;
    std::vector<LabelPlacement> m_arrangedPlacements;
    std::vector<std::pair<uint64_t, int32_t>> m_byIdentity;
};

// Liang-Barsky: whether the segment meets the rectangle. A segment that only
// touches an edge or a corner meets it.
bool SegmentMeetsRect(float ax, float ay, float bx, float by, const LabelLayout::Rect& r);
// Whether two rectangles share inner area (touching edges do not).
inline bool RectsOverlap(const LabelLayout::Rect& a, const LabelLayout::Rect& b) {
    // Without short cuts: one branch, not four, where the answer is random.
    return (a.x0 < b.x1) & (b.x0 < a.x1) & (a.y0 < b.y1) & (b.y0 < a.y1);
}

inline bool LabelLayout::Grid::CoverColumns(float x0, float x1, CoverSpan& span) const {
    int32_t c0 = 0, c1 = 0;
    if (covered.Empty() || !CoverRange(x0, x1, minX, covered.columns, c0, c1)) return false;
    span = SpanOf(c0, c1);
    return true;
}

inline bool LabelLayout::Grid::SurelyOverlapsRows(const CoverSpan& span, float y0, float y1) const {
    int32_t r0 = 0, r1 = 0;
    return CoverRange(y0, y1, minY, covered.rows, r0, r1) && covered.AnyIn(span, r0, r1);
}

template <class Test>
bool LabelLayout::Grid::Any(const Rect& r, Test&& test) const {
    if (cells.empty()) return false;
    const int32_t c0 = Column(r.x0), c1 = Column(r.x1);
    const int32_t r0 = Row(r.y0), r1 = Row(r.y1);
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            bool met = false;
            for (const int32_t index : cells[static_cast<size_t>(row) * columns + column]) met |= test(index);
            if (met) return true;
        }
    }
    return false;
}

template <class Visit>
bool LabelLayout::Grid::Query(const Rect& r, Visit&& visit) {
    if (cells.empty()) return false;
    ++stamp;
    const int32_t c0 = Column(r.x0), c1 = Column(r.x1);
    const int32_t r0 = Row(r.y0), r1 = Row(r.y1);
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            for (const int32_t index : cells[static_cast<size_t>(row) * columns + column]) {
                int32_t& mark = marks[static_cast<size_t>(index)];
                if (mark == stamp) continue;
                mark = stamp;
                if (visit(index)) return true;
            }
        }
    }
    return false;
}

}  // namespace ashen::map
