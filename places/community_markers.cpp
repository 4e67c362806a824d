/*
 * Joins the generated flat rows with their runs in the four list tables into CommunityMarker rows,
 * once, and answers every lookup from whichever table is active. JoinBuiltInRows copies each row's
 * texts and numbers and turns every first/count pair into a pointer and count through RunOf.
 * BuiltInMarkers keeps the joined vector, and a MarkerTable over it, in function-local statics. A
 * test can put its own table in place through UseMarkers, and each lookup reads through
 * ActiveMarkers. Search uses the table's lower-cased search texts, which sit at the same index as
 * their rows.
 */
#include "places/community_markers.h"

#include <algorithm>

#include "core/nav/tile.h"
#include "core/text/text.h"
#include "places/community_marker_data.h"

namespace ashen::places {

namespace {

// A run of a list table as a pointer and count; none when the run does not
// lie inside the table.
template <typename T>
const T* RunOf(std::span<const T> table, int32_t first, int32_t count, int32_t& kept) {
    // kept starts at 0 so that a rejected run leaves a null pointer with count 0, the header's
    // rule for an empty list.
    kept = 0;
    // The size test subtracts first from the size instead of adding count to first, so it cannot
    // overflow. A run that reaches past the end is dropped whole, not clipped: with 10 rows, first
    // 8 and count 3, 3 > 2 rejects it.
    if (count <= 0 || first < 0 || static_cast<size_t>(first) > table.size() ||
        static_cast<size_t>(count) > table.size() - static_cast<size_t>(first)) {
        return nullptr;
    }
    kept = count;
    return table.data() + first;
}

std::vector<CommunityMarker> JoinBuiltInRows() {
    std::vector<CommunityMarker> rows;
    rows.reserve(g_communityMarkerRows.size());
    for (const CommunityMarkerRow& r : g_communityMarkerRows) {
        // The four lists start null with count 0 and are filled by RunOf below. The initialiser
        // follows CommunityMarker's field order, so a field added there must be placed here at the
        // same position.
        CommunityMarker m{r.id,       r.map,      r.kind,     r.layer,          r.key,         r.name,
                          r.title,    r.alias,    r.region,   r.area,           r.currency,    r.description,
                          r.details,  r.bonus,    r.image,    r.placeholder,    nullptr,       0,
                          nullptr,    0,          nullptr,    0,                nullptr,       0,
                          r.passage,  r.passageMap, r.passageX, r.passageY,     r.pairedId,    r.sourceFile,
                          r.sourceIndex, r.pairLabel};
        m.points = RunOf(g_communityMarkerPoints, r.firstPoint, r.pointCount, m.pointCount);
        m.features = RunOf(g_communityMarkerFeatures, r.firstFeature, r.featureCount, m.featureCount);
        m.links = RunOf(g_communityMarkerLinks, r.firstLink, r.linkCount, m.linkCount);
        m.quests = RunOf(g_communityMarkerQuests, r.firstQuest, r.questCount, m.questCount);
        rows.push_back(m);
    }
    return rows;
}

detail::MarkerTable& BuiltInMarkers() {
    // rows must outlive table because MarkerTable holds only a span over it. Both are built once,
    // on the first lookup of any kind.
    static const std::vector<CommunityMarker> rows = JoinBuiltInRows();
    static detail::MarkerTable table(rows);
    return table;
}

// Null while the built-in table is in use.
detail::MarkerTable* g_testMarkers = nullptr;

}  // namespace

namespace detail {

MarkerTable& ActiveMarkers() { return g_testMarkers ? *g_testMarkers : BuiltInMarkers(); }

void UseMarkers(MarkerTable* table) { g_testMarkers = table; }

std::string MarkerSearchText(const CommunityMarker& row) {
    std::string text;
    // Every piece ends with a newline, even an absent one, so a query without a newline never
    // matches across two fields.
    const auto add = [&text](const char* piece) {
        if (piece) text += piece;
        text += '\n';
    };
    for (const char* piece : {row.name, row.title, row.alias, row.layer, row.key, row.region, row.area, row.currency,
                              row.description, row.details, row.bonus}) {
        add(piece);
    }
    for (int32_t i = 0; i < row.featureCount; ++i) {
        add(row.features[i].name);
        add(row.features[i].description);
    }
    for (int32_t i = 0; i < row.linkCount; ++i) add(row.links[i].label);
    for (int32_t i = 0; i < row.questCount; ++i) add(row.quests[i].name);
    // Lowered once here, so a search only has to lower its query.
    return text::Lower(std::move(text));
}

const std::vector<std::string>& MarkerTable::SearchTexts() {
    // call_once makes concurrent first callers wait for a single build. m_texts[i] belongs to
    // m_rows[i], and SearchCommunityMarkers indexes both with the same i.
    std::call_once(m_textsBuilt, [this] {
        m_texts.reserve(m_rows.size());
        for (const CommunityMarker& row : m_rows) m_texts.push_back(MarkerSearchText(row));
    });
    return m_texts;
}

}  // namespace detail

bool MarkerFilter::Accepts(const CommunityMarker& row) const {
    // Each test is skipped while its field holds its "any" value: any negative map, kind 0 or an
    // empty text.
    if (map >= 0 && map != row.map) return false;
    if (kind != 0 && kind != row.kind) return false;
    // A null row text compares as "".
    if (!layer.empty() && !text::SameLower(row.layer ? row.layer : "", layer)) return false;
    if (!key.empty() && !text::SameLower(row.key ? row.key : "", key)) return false;
    if (!region.empty() && !text::SameLower(row.region ? row.region : "", region)) return false;
    return true;
}

std::span<const CommunityMarker> CommunityMarkers() { return detail::ActiveMarkers().Rows(); }

const CommunityMarker* FindCommunityMarker(const std::string& id) {
    for (const CommunityMarker& row : CommunityMarkers()) {
        // A linear scan in table order; a row with a null id never matches.
        if (row.id && id == row.id) return &row;
    }
    return nullptr;
}

MarkerFilter NormaliseFilter(MarkerFilter filter) {
    filter.layer = text::Lower(std::move(filter.layer));
    filter.key = text::Lower(std::move(filter.key));
    filter.region = text::Lower(std::move(filter.region));
    return filter;
}

std::vector<const CommunityMarker*> SearchCommunityMarkers(const std::string& query, const MarkerFilter& filter,
                                                           unsigned limit) {
    std::vector<const CommunityMarker*> found;
    if (limit == 0) return found;
    // An empty query is found in every text, so it yields every row that passes the filter, up to
    // limit. LandmarksNear relies on this.
    const std::string word = text::Lower(query);
    const MarkerFilter normal = NormaliseFilter(filter);
    detail::MarkerTable& table = detail::ActiveMarkers();
    const std::vector<std::string>& texts = table.SearchTexts();
    const std::span<const CommunityMarker> rows = table.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // The limit is tested before the next row, so the scan stops as soon as enough are found.
        if (found.size() >= limit) break;
        if (normal.Accepts(rows[i]) && texts[i].find(word) != std::string::npos) found.push_back(&rows[i]);
    }
    return found;
}

std::vector<MarkerHit> CommunityMarkersNear(int32_t map, int32_t x, int32_t y, int32_t radius,
                                            const MarkerFilter& filter, unsigned limit) {
    std::vector<MarkerHit> hits;
    // A negative map or radius, or a zero limit, gives no hits.
    if (map < 0 || radius < 0 || limit == 0) return hits;
    const MarkerFilter normal = NormaliseFilter(filter);
    for (const CommunityMarker& row : CommunityMarkers()) {
        if (row.map != map || !normal.Accepts(row)) continue;
        for (int32_t i = 0; i < row.pointCount; ++i) {
            const MarkerPoint& p = row.points[i];
            // Each point of a row is tested on its own, so one row with several points near the
            // spot gives several hits.
            const int64_t distance = nav::Distance({p.x, p.y}, {x, y});
            if (distance <= radius) hits.push_back({&row, p.x, p.y, static_cast<int32_t>(distance)});
        }
    }
    // The stable sort keeps table and point order among equal distances.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const MarkerHit& a, const MarkerHit& b) { return a.distance < b.distance; });
    // Cut only after sorting, so the hits that are kept are the nearest.
    if (hits.size() > limit) hits.resize(limit);
    return hits;
}

const MarkerTableSource& CommunityMarkerSource() {
    static const MarkerTableSource none{"", "", "", "", ""};
    // While the generated table is empty, a static source with empty texts is returned, so callers
    // never get null.
    return g_communityMarkerSource.empty() ? none : g_communityMarkerSource.front();
}

}  // namespace ashen::places
