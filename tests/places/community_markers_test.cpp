// The community-map table over a made-up table of the real one's counts: the
// search, the filter, lookup by id and the rows near a spot.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "places/community_markers.h"
#include "tests/places/places_fixture.h"
#include "tests/support/place_tables.h"

namespace ashen::places {
namespace {

// Test fixture that swaps in a made-up marker table. m_scope is built from m_table's rows, so
// m_table must be declared first, because members are initialised in declaration order.
class CommunityMap : public ::testing::Test {
protected:
    // Gives a row's position by pointer difference from the table's start; for example, the third
    // row gives 2. It is only meaningful for pointers into CommunityMarkers().
    static size_t IndexOf(const CommunityMarker* row) { return static_cast<size_t>(row - CommunityMarkers().data()); }
    // The limit of 100000 is far above the 1308 rows, so the size is the full match count and is
    // never capped.
    static size_t Count(const std::string& query, const MarkerFilter& filter = {}) {
        return SearchCommunityMarkers(query, filter, 100000).size();
    }

    const ashen::test::MadeUpCommunityMarkers m_table;
    const ashen::test::ScopedCommunityMarkers m_scope{m_table.Rows()};
};

// Tallies every field the other tests lean on, so a change to the made-up table shows up here
// first rather than as puzzling counts elsewhere.
TEST_F(CommunityMap, TheMadeUpTableHasTheCountsOfTheRealOne) {
    std::map<std::string, int> layers;
    std::set<std::string> keys;
    std::set<std::string> regions;
    int markers = 0, map1 = 0, banks = 0, gold = 0, placeholders = 0, links = 0, quests = 0, points = 0;
    for (const CommunityMarker& row : CommunityMarkers()) {
        ++layers[row.layer];
        keys.insert(row.key);
        regions.insert(row.region);
        markers += row.kind == 1;
        map1 += row.map == 1;
        banks += std::string(row.name) == "Bank";
        gold += std::string(row.currency) == "gold";
        placeholders += row.placeholder;
        links += row.linkCount;
        quests += row.questCount;
        points += row.pointCount;
    }
    EXPECT_EQ(CommunityMarkers().size(), 1308u);
    EXPECT_EQ(layers.size(), 21u);
    EXPECT_EQ(layers["shops"], 351);
    EXPECT_EQ(layers["services_npcs"], 318);
    // There are 21 layers but only 70 keys, and one key is shared by two layers, so key and layer
    // filters are independent tests.
    EXPECT_EQ(keys.size(), 70u) << "portal_lsp is a key of two layers";
    EXPECT_EQ(regions.size(), 21u);
    EXPECT_EQ(markers, 1042);
    EXPECT_EQ(map1, 166);
    EXPECT_EQ(banks, 29);
    EXPECT_EQ(gold, 348);
    EXPECT_EQ(placeholders, 1079);
    EXPECT_EQ(links, 108);
    EXPECT_EQ(quests, 2);
    // There are more points than rows (1315 against 1308), so some rows carry several points. The
    // near-search tests count each point as a separate hit.
    EXPECT_EQ(points, 1306 + 4 + 5);
}

TEST_F(CommunityMap, AnEmptyQueryGivesRowsInTableOrderUpToTheLimit) {
    // A limit equal to the row count returns every row. IndexOf then checks that the empty query
    // keeps table order.
    const std::vector<const CommunityMarker*> all = SearchCommunityMarkers("", {}, 1308);
    ASSERT_EQ(all.size(), 1308u);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(IndexOf(all[i]), i);
    EXPECT_EQ(SearchCommunityMarkers("", {}, 5000).size(), 1308u);
    const std::vector<const CommunityMarker*> five = SearchCommunityMarkers("", {}, 5);
    EXPECT_EQ(five, std::vector<const CommunityMarker*>(all.begin(), all.begin() + 5));
    // A limit of zero yields nothing, even though every row matches the empty query.
    EXPECT_TRUE(SearchCommunityMarkers("", {}, 0).empty());
    EXPECT_EQ(SearchCommunityMarkers("bank", {}, 3).size(), 3u) << "stops at the limit";
}

TEST_F(CommunityMap, TheSearchIgnoresCaseAndLinkAddresses) {
    const std::vector<const CommunityMarker*> lower = SearchCommunityMarkers("bank", {}, 2000);
    EXPECT_EQ(SearchCommunityMarkers("BANK", {}, 2000), lower);
    EXPECT_EQ(SearchCommunityMarkers("Bank", {}, 2000), lower);
    MarkerFilter banks;
    banks.key = "bank";
    // The key filter finds 36 rows although only 29 rows are named "Bank". The text search must
    // reach at least those 36, because the key is part of the search text.
    EXPECT_EQ(Count("", banks), 36u);
    EXPECT_GE(lower.size(), 36u) << "every bank marker, by its key";

    EXPECT_EQ(Count("services_npcs"), 318u) << "the layer is part of the search text";
    EXPECT_EQ(Count("zqaddress"), 0u) << "a link's address is not searched";
    const CommunityMarker* linked = nullptr;
    for (const CommunityMarker& row : CommunityMarkers())
        if (row.linkCount && !linked) linked = &row;
    ASSERT_NE(linked, nullptr);
    const std::vector<const CommunityMarker*> byLabel = SearchCommunityMarkers(linked->links[0].label, {}, 10);
    ASSERT_EQ(byLabel.size(), 1u);
    EXPECT_EQ(byLabel[0], linked);
    EXPECT_EQ(Count("made-up errand"), 1u) << "a quest's name is searched";
    EXPECT_EQ(Count("zqaddress.invalid/errand"), 0u) << "its address is not";
}

TEST(CommunityMarkerSearchText, FieldsInOrderEachEndedByALineFeed) {
    const MarkerFeature features[] = {{"Pub", "Ale"}, {"Forge", ""}};
    const MarkerLink links[] = {{"Wiki Page", "https://example.invalid/x"}};
    const MarkerQuest quests[] = {{"Errand", "https://example.invalid/q"}};
    CommunityMarker row = test::BlankMarker();
    row.name = "Valinor";
    row.title = "VALINOR";
    row.layer = "cities";
    row.key = "cities";
    row.region = "Valinor";
    row.description = "A City.";
    row.bonus = "City Bonus: +6 pct Blunt";
    row.features = features;
    row.featureCount = 2;
    row.links = links;
    row.linkCount = 1;
    row.quests = quests;
    row.questCount = 1;
    // Every field is lower-cased and followed by a line feed, and an empty field still leaves a
    // lone line feed. Features give their name and detail, while links and quests give only their
    // label or name.
    EXPECT_EQ(detail::MarkerSearchText(row),
              "valinor\nvalinor\n\ncities\ncities\nvalinor\n\n\na city.\n\ncity bonus: +6 pct blunt\n"
              "pub\nale\nforge\n\nwiki page\nerrand\n");
}

TEST_F(CommunityMap, AQuerySpanningTwoFieldsNeedsTheirLineFeed) {
    const CommunityMarker& row = CommunityMarkers()[0];
    const std::string name = row.name;
    // The search text is one string of fields joined by line feeds. A query containing the same
    // line feed matches across two fields, but a space in its place matches nothing.
    EXPECT_EQ(SearchCommunityMarkers(name + "\n" + row.title, {}, 10).front(), &row);
    EXPECT_EQ(Count(name + " " + row.title), 0u);
}

TEST_F(CommunityMap, FilterTextsCompareWholeInAnyCase) {
    struct Case {
        MarkerFilter filter;
        size_t rows;
    };
    // Filter fields are map, kind, layer, key, region. A map of -1 and a kind of 0 accept any row:
    // maps 0 and 1 give 1142 + 166 rows and kinds 1 and 2 give 1042 + 266, both 1308. Texts must
    // match whole, so "shop" and "Hearwood" give 0.
    const Case cases[] = {
        {{}, 1308},
        {{-1, 0, "Shops", "", ""}, 351},
        {{-1, 0, "shop", "", ""}, 0},
        {{-1, 0, "services_npcs", "bank", ""}, 36},
        {{-1, 0, "shops", "BANK", ""}, 0},
        {{-1, 0, "WATERBODIES", "", ""}, 31},
        {{1, 0, "", "", ""}, 166},
        {{0, 0, "", "", ""}, 1142},
        {{-1, 2, "", "", ""}, 266},
        {{-1, 1, "", "", ""}, 1042},
        {{1, 2, "", "", ""}, 51},
        {{-1, 0, "", "", "darkwoods"}, 244},
        {{-1, 0, "", "", "Hearwood Coast"}, 20},
        {{-1, 0, "", "", "Hearwood"}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Count("", c.filter), c.rows) << c.filter.map << " " << c.filter.kind << " " << c.filter.layer << " "
                                               << c.filter.key << " " << c.filter.region;
    }
    // Count passes raw filters yet "Shops" matches 351 rows, so the search normalises its filter.
    // Accepts on its own compares the fields as given.
    MarkerFilter raw;
    raw.layer = "Shops";
    EXPECT_FALSE(raw.Accepts(CommunityMarkers()[0])) << "only a normalised filter matches";
    EXPECT_EQ(NormaliseFilter(raw).layer, "shops");
}

// Lookup is exact. An upper-cased id, an empty id or an unknown id gives null.
TEST_F(CommunityMap, LookupByExactId) {
    const CommunityMarker& first = CommunityMarkers()[0];
    EXPECT_EQ(FindCommunityMarker(first.id), &first);
    std::string upper = first.id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindCommunityMarker(upper), nullptr);
    EXPECT_EQ(FindCommunityMarker(""), nullptr);
    EXPECT_EQ(FindCommunityMarker("map-10000000000000000000"), nullptr);
    int twos = 0;
    for (const CommunityMarker& row : CommunityMarkers()) {
        const std::string id = row.id;
        // For each of the six ids ending in "-2", the id finds its own row, while the id without
        // the suffix must not find that same row.
        if (id.size() > 2 && id.substr(id.size() - 2) == "-2") {
            ++twos;
            EXPECT_EQ(FindCommunityMarker(id), &row);
            EXPECT_NE(FindCommunityMarker(id.substr(0, id.size() - 2)), &row);
        }
    }
    EXPECT_EQ(twos, 6);
}

TEST_F(CommunityMap, RowsNearASpot) {
    const CommunityMarker& first = CommunityMarkers()[0];
    const MarkerPoint at = first.points[0];
    // A radius of zero keeps only points exactly at the spot, each with distance 0. The first hit
    // is the first row.
    const std::vector<MarkerHit> exact = CommunityMarkersNear(first.map, at.x, at.y, 0, {}, 100);
    ASSERT_FALSE(exact.empty());
    for (const MarkerHit& hit : exact) {
        EXPECT_EQ(hit.distance, 0);
        EXPECT_EQ(hit.x, at.x);
        EXPECT_EQ(hit.y, at.y);
    }
    EXPECT_EQ(exact[0].marker, &first);
    // Here a map of -1 gives no hits, unlike the filter's map field where -1 means any map. A
    // negative radius or a zero limit also gives nothing.
    EXPECT_TRUE(CommunityMarkersNear(-1, at.x, at.y, 10, {}, 100).empty());
    EXPECT_TRUE(CommunityMarkersNear(0, at.x, at.y, -1, {}, 100).empty());
    EXPECT_TRUE(CommunityMarkersNear(0, at.x, at.y, 10, {}, 0).empty());

    // Every point of map 0, nearest first; equal distances in table order.
    const std::vector<MarkerHit> all = CommunityMarkersNear(0, 2000, 2000, 100000, {}, 100000);
    // There are 1142 rows on map 0 plus 3 and 4 extra points from rows carrying several, since
    // every point is a separate hit.
    EXPECT_EQ(all.size(), 1142u + 3 + 4);
    int ties = 0;
    for (size_t i = 1; i < all.size(); ++i) {
        ASSERT_LE(all[i - 1].distance, all[i].distance);
        if (all[i - 1].distance == all[i].distance) {
            ++ties;
            EXPECT_LE(all[i - 1].marker, all[i].marker) << "at " << all[i].distance;
        }
    }
    // The ties check would pass vacuously if no two distances were equal, so at least one tie is
    // required.
    EXPECT_GT(ties, 0);
    EXPECT_EQ(CommunityMarkersNear(0, 2000, 2000, 100000, {}, 7).size(), 7u);

    MarkerFilter mountains;
    mountains.layer = "mountains";
    // The nine hits come from fewer rows, because one label alone contributes five points.
    const std::vector<MarkerHit> peaks = CommunityMarkersNear(0, 0, 0, 100000, mountains, 100);
    EXPECT_EQ(peaks.size(), 9u) << "a label with five points gives five hits";
    // Offsets near two billion squared exceed 32 bits, so the distance must be computed in a wider
    // type for the nine hits to appear at the largest radius.
    EXPECT_EQ(CommunityMarkersNear(0, -2000000000, 2000000000, 2147483647, mountains, 100).size(), 9u)
        << "far off the map, computed without overflow";
    // The same far-off spot with a radius of 1000 reaches no mountain, so the wide computation
    // does not turn into false hits.
    EXPECT_TRUE(CommunityMarkersNear(0, -2000000000, 2000000000, 1000, mountains, 100).empty());
}

}  // namespace
}  // namespace ashen::places
