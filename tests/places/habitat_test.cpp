// Habitat hints: the tile-radius query, the landmark index and its rebuild on
// a new client-data generation, the name index the spawn table is checked
// against, and the landmark section and tooltip drawn headless.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "places/habitat.h"
#include "tests/places/places_fixture.h"
#include "tests/support/place_tables.h"

namespace ashen::places {
namespace {

using tools::EncounterMapEntry;

// Builds an encounters file from the given map entries, starting at kEncountersMaskStart, and
// decodes it. A failed decode is recorded as a test failure, but the table is still returned, so
// the checks after it still run.
data::EncounterTable Decoded(const std::vector<EncounterMapEntry>& maps) {
    data::EncounterTable table;
    EXPECT_TRUE(table.Decode(tools::EncountersFile(data::kEncountersMaskStart, maps)));
    return table;
}

// Map 5 of 4 x 3 cells, each cell holding the id 100 + its index.
data::EncounterTable NumberedCells() {
    // Cell index is row x 4 + column, and each cell covers 16 x 16 tiles. So tile (17, 33) falls
    // in column 17 / 16 = 1 and row 33 / 16 = 2, which is index 9 and id 109. Map 6 has zero width
    // and height and no cells.
    EncounterMapEntry map{5, 4, 3, {}};
    for (int32_t i = 0; i < 12; ++i) map.cells.push_back({i, {100 + i}});
    return Decoded({map, {6, 0, 0, {}}});
}

// The query covers the square x - radius .. x + radius by y - radius .. y + radius and returns the
// ids of every cell it touches. A centre outside the map, or a negative coordinate or radius,
// gives nothing, even when the radius would reach back into the map. Radius 16 from (0, 0) reaches
// tile 16, the first tile of column 1 and of row 1, so it gives four cells. Radius 15 stays inside
// cell 0.
TEST(TilesWithin, WholeCellsInASquare) {
    const data::EncounterTable table = NumberedCells();
    using Ids = std::vector<int32_t>;
    struct Case {
        int32_t map, x, y, radius;
        Ids ids;
    };
    const Case cases[] = {
        {5, 17, 33, 0, {109}},                 // column 1, row 2
        {5, 0, 0, 16, {100, 101, 104, 105}},   // columns and rows 0 and 1
        {5, 0, 0, 15, {100}},
        {5, 63, 47, 0, {111}},                 // the last tile
        {5, 64, 0, 100, {}},                   // x = width x 16
        {5, 0, 48, 100, {}},                   // y = height x 16
        {5, -1, 0, 5, {}},
        {5, 0, -1, 5, {}},
        {5, 0, 0, -1, {}},
        {6, 0, 0, 5, {}},                      // a map without cells
        {7, 0, 0, 5, {}},                      // no such map
        {5, 20, 20, 1000, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}},
        {5, 2, 2, 2147483647, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TilesWithin(table, c.map, c.x, c.y, c.radius), c.ids)
            << c.map << " " << c.x << "," << c.y << " r" << c.radius;
    }
    // A cell whose nearest tile lies within the square counts, however far its
    // other tiles lie: column 3 spans tiles 48..63.
    EXPECT_EQ(TilesWithin(table, 5, 16, 0, 32), (Ids{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    // Centre 15 with radius 32 spans x -17..47 and y -32..32. That covers columns 0..2 (47 / 16 =
    // 2) and rows 0..2, which is nine cells. Column 3 starts at tile 48, one tile past the square.
    EXPECT_EQ(TilesWithin(table, 5, 15, 0, 32), (Ids{100, 101, 102, 104, 105, 106, 108, 109, 110}));
}

TEST(TilesWithin, IdsOnceInAscendingOrder) {
    // Both cells are reached, and id 3 appears in both of them. The result holds each id once,
    // sorted ascending, whatever order the cells list them in.
    const data::EncounterTable table = Decoded({{0, 2, 1, {{0, {9, 3, 7}}, {1, {3, 1}}}}});
    EXPECT_EQ(TilesWithin(table, 0, 16, 0, 16), (std::vector<int32_t>{1, 3, 7, 9}));
}

// Marker rows of a small table of the test's own.
struct Landmarks {
    // A deque keeps its existing elements in place when it grows at the back. So the c_str()
    // pointers already stored in rows stay valid as more names are added.
    std::deque<std::string> names;
    std::vector<std::vector<MarkerPoint>> points;
    // Each row holds raw pointers into names and points. A Landmarks value must outlive every use
    // of its rows, including the ScopedCommunityMarkers built from them.
    std::vector<CommunityMarker> rows;

    // Every row gets kind 2. Its name and title share one text, and its layer and key share one
    // string, "interests" unless another is given.
    void Add(int32_t map, const std::string& text, std::vector<MarkerPoint> at, const char* layer = "interests") {
        names.push_back(text);
        const char* name = names.back().c_str();
        points.push_back(std::move(at));
        CommunityMarker m = test::BlankMarker();
        m.map = map;
        m.kind = 2;
        m.name = name;
        m.title = name;
        m.layer = layer;
        m.key = layer;
        rows.push_back(m);
    }
    // Points the rows at their lists once every row is in.
    std::span<const CommunityMarker> Rows() {
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].points = points[i].data();
            rows[i].pointCount = static_cast<int32_t>(points[i].size());
        }
        return rows;
    }
};

// Creature 1 ("Wolf") lives in cell (10, 10) of map 0, creature 2 ("Bat")
// near (1000, 1000) and on map 1; creatures 3 to 12 around (3000, 3000).
class Habitat : public test::FakeClient {
protected:
    // Record index is the creature id: 0 "Rock", 1 "Wolf", 2 "Bat", then 3..12 appended in order.
    // Map 0 has 250 x 250 cells indexed row x 250 + column, so cell (10, 10) covers tiles 160..175
    // on both axes.
    void SetUp() override {
        FakeClient::SetUp();
        m_records = {{"Rock", "", 6}, {"Wolf", "wolf"}, {"Bat", ""}};
        EncounterMapEntry overworld{0, 250, 250, {}};
        overworld.cells.push_back({10 * 250 + 10, {1}});
        overworld.cells.push_back({61 * 250 + 63, {2}});   // tiles 1008..1023 x 976..991
        overworld.cells.push_back({62 * 250 + 68, {2}});   // tiles 1088..1103 x 992..1007
        std::vector<int32_t> many;
        for (int32_t id = 3; id <= 12; ++id) {
            m_records.push_back({"Creature " + std::to_string(id), ""});
            many.push_back(id);
        }
        // Column and row 187 give tiles 2992..3007 on both axes. All ten creatures share this one
        // cell.
        overworld.cells.push_back({187 * 250 + 187, many});  // tiles 2992..3007
        m_maps = {overworld, {1, 10, 10, {{0, {2}}}}};
        // The drawn text calls map 0 "overworld" and map 1 "underground". Later Write calls
        // replace these files, which the tests below rely on.
        m_data.Write(m_records, m_maps);
    }

    test::ClientData m_data;
    std::vector<test::CreatureRecord> m_records;
    std::vector<EncounterMapEntry> m_maps;
};

// Creature 1's cell spans tiles 160..175 on map 0. A point counts when it lies within 32 tiles of
// the cell on each axis.
TEST_F(Habitat, LandmarksNearFollowTheFilterTheLimitAndTableOrder) {
    Landmarks table;
    table.Add(0, "Far", {{400, 400}});
    // The first two points lie within reach, at 10 and 25 tiles, so each gives its own hit. The
    // point at 900 does not.
    table.Add(0, "Twice", {{150, 150}, {170, 200}, {900, 900}});
    table.Add(0, "Cave", {{207, 160}}, "caves");  // 32 tiles from tile 175
    // 208 - 175 = 33, one tile past the reach. "Cave" at 207 is exactly 32 and counts.
    table.Add(0, "Too far", {{208, 160}});
    table.Add(1, "Below", {{150, 150}});
    const ashen::test::ScopedCommunityMarkers scope(table.Rows());
    // Hits follow table order and then point order within a row. Row "Below" is skipped because
    // creature 1 has no cell on map 1.
    const std::vector<LandmarkHit> hits = LandmarksNear(1, {}, 100);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_STREQ(hits[0].marker->name, "Twice");
    EXPECT_EQ(hits[0].x, 150);
    EXPECT_STREQ(hits[1].marker->name, "Twice");
    EXPECT_EQ(hits[1].y, 200);
    EXPECT_STREQ(hits[2].marker->name, "Cave");
    // The third argument caps the number of hits. A cap of 0 yields none.
    EXPECT_EQ(LandmarksNear(1, {}, 1).size(), 1u);
    EXPECT_TRUE(LandmarksNear(1, {}, 0).empty());
    // A negative id, or an id with no record or cell, yields no hits.
    EXPECT_TRUE(LandmarksNear(-1, {}, 10).empty());
    EXPECT_TRUE(LandmarksNear(99, {}, 10).empty());
    MarkerFilter caves;
    // The layer filter ignores case: "CAVES" matches the row's "caves".
    caves.layer = "CAVES";
    ASSERT_EQ(LandmarksNear(1, caves, 10).size(), 1u);
    EXPECT_STREQ(LandmarksNear(1, caves, 10)[0].marker->name, "Cave");
    // The reverse query returns the creature ids whose habitat lies within reach of any point of
    // the marker.
    EXPECT_EQ(HabitatIdsNearMarker(table.rows[1]), (std::vector<int32_t>{1}));
    EXPECT_TRUE(HabitatIdsNearMarker(table.rows[0]).empty());
}

TEST_F(Habitat, TheLandmarkIndexIsRebuiltOnANewGeneration) {
    Landmarks table;
    table.Add(0, "Den", {{160, 160}});
    const ashen::test::ScopedCommunityMarkers scope(table.Rows());
    EXPECT_EQ(LandmarksNear(1, {}, 10).size(), 1u);
    EXPECT_TRUE(LandmarksNear(2, {}, 10).empty());
    // The client's data is read again: now the bat lives at the den.
    m_data.Write({{"Rock", "", 6}, {"Wolf", ""}, {"Bat", ""}}, {{0, 250, 250, {{10 * 250 + 10, {2}}}}});
    // No reset call is needed. The index is rebuilt because the new Write moves the client-data
    // generation, and after it the den belongs to the bat, not the wolf.
    EXPECT_TRUE(LandmarksNear(1, {}, 10).empty());
    EXPECT_EQ(LandmarksNear(2, {}, 10).size(), 1u);
}

TEST_F(Habitat, TheNameIndex) {
    // Record 0 is not indexed. Keys are lower-cased, and each record's name and its second text
    // are both indexed. So "Wolf"/"wolf" gives one entry for id 1, and "WOLF" adds id 3 to the
    // same key.
    m_data.Write({{"Rock", "", 6}, {"Wolf", "wolf"}, {"Bat", "Flying Rat"}, {"WOLF", ""}, {"", "Ghost"}},
                 {{0, 2, 2, {{0, {1, 4}}, {3, {2}}}}, {1, 1, 1, {{0, {9}}}}});
    const HabitatHintIndex& hints = HabitatHints();
    EXPECT_EQ(hints.generation, static_cast<int64_t>(data::Generation()));
    using Ids = std::vector<int32_t>;
    EXPECT_EQ(hints.byName.at("wolf"), (Ids{1, 3})) << "a name and description alike count once; both records";
    EXPECT_EQ(hints.byName.at("bat"), Ids{2});
    EXPECT_EQ(hints.byName.at("flying rat"), Ids{2});
    EXPECT_EQ(hints.byName.at("ghost"), Ids{4});
    EXPECT_EQ(hints.byName.count("rock"), 0u) << "not a creature";
    EXPECT_EQ(hints.byName.size(), 4u);
    // Every id found in any cell is listed, even id 9, which has no record.
    EXPECT_EQ(hints.withCells, (std::set<int32_t>{1, 2, 4, 9}));
    // While the generation is unchanged, the same index object is returned rather than rebuilt.
    EXPECT_EQ(&HabitatHints(), &hints);
}

TEST_F(Habitat, TheSectionListsTwelveLandmarksNearestFirst) {
    Landmarks table;
    // Spots 0..12 sit at x 2990..3002 on row 3000. "Pair" adds two more points, so there are 15
    // hits, all within 32 tiles of creature 3's cell (2992..3007).
    for (int i = 0; i < 13; ++i) table.Add(0, i == 12 ? "Last" : "Spot " + std::to_string(i), {{2990 + i, 3000}});
    table.Add(0, "Pair", {{3000, 2990}, {3001, 2990}});
    const ashen::test::ScopedCommunityMarkers scope(table.Rows());
    ASSERT_EQ(LandmarksNear(3, {}, 100).size(), 15u);
    {
        // Without SetNextItemOpen the collapsing header is drawn closed, so none of its body
        // appears. An id of -1 draws nothing at all.
        test::Gui fresh;
        EXPECT_EQ(fresh.Frame([] { DrawLandmarksNearHabitat(3); }).find("Client habitat"), std::string::npos)
            << "closed until opened";
        EXPECT_EQ(fresh.Frame([] { DrawLandmarksNearHabitat(-1); }), "");
    }
    test::Gui gui;
    // This forces the header open for the frame, so the body text can be checked.
    const auto section = [] {
        ImGui::SetNextItemOpen(true);
        DrawLandmarksNearHabitat(3);
    };
    std::string text = gui.Frame(section);
    EXPECT_NE(text.find("Map landmarks near its habitat"), std::string::npos) << text;
    EXPECT_NE(text.find("Client habitat hints within 32 tiles of a community landmark."), std::string::npos);
    // With the player off the map, the first 12 hits are listed in table order, spots 0..11.
    EXPECT_NE(text.find("Spot 0 (overworld, 2990, 3000)"), std::string::npos) << text;
    EXPECT_NE(text.find("Spot 11 (overworld, 3001, 3000)"), std::string::npos);
    EXPECT_EQ(text.find("Last ("), std::string::npos) << "only the first 12";
    EXPECT_EQ(text.find("Pair ("), std::string::npos);
    EXPECT_NE(text.find("Showing the first 12 of 15 landmarks."), std::string::npos);

    // The player on the map puts the nearest first: the pair 2 and 3 tiles
    // away, then the spots 10 tiles away in table order.
    StandAt(0, 3003, 2990);
    // The distance is the larger of the x and y gaps from (3003, 2990). Spot i lies at max(13 - i,
    // 10), so spots 3..12 are 10 tiles away and spot 2 is 11. The two pair points at 2 and 3
    // tiles, plus ten spots, fill the 12 places.
    text = gui.Frame(section);
    const size_t pair = text.find("Pair (overworld, 3001, 2990)");
    const size_t pairWest = text.find("Pair (overworld, 3000, 2990)");
    const size_t spot = text.find("Spot 3 (");
    ASSERT_NE(pair, std::string::npos) << text;
    ASSERT_NE(pairWest, std::string::npos);
    EXPECT_LT(pair, pairWest);
    EXPECT_LT(pairWest, spot);
    EXPECT_NE(text.find("Last ("), std::string::npos);
    EXPECT_EQ(text.find("Spot 2 ("), std::string::npos) << "11 tiles away";
    EXPECT_EQ(text.find("Spot 0 ("), std::string::npos);
    EXPECT_NE(text.find("Showing the first 12 of 15 landmarks."), std::string::npos);
}

TEST_F(Habitat, LandmarksOnThePlayersMapComeFirst) {
    Landmarks table;
    table.Add(1, "Below", {{5, 5}});
    table.Add(0, "East", {{1100, 1000}});
    table.Add(0, "Near", {{1010, 990}});
    const ashen::test::ScopedCommunityMarkers scope(table.Rows());
    test::Gui gui;
    const auto section = [] {
        ImGui::SetNextItemOpen(true);
        // Creature 2 has cells on map 0 near (1008..1103, 976..1007) and cell 0 of map 1. So all
        // three landmarks are within reach.
        DrawLandmarksNearHabitat(2);
    };
    std::string text = gui.Frame(section);
    EXPECT_LT(text.find("Below (underground"), text.find("East (overworld")) << "table order outside the world";
    EXPECT_LT(text.find("East ("), text.find("Near ("));
    // From (1000, 1000), "Near" is 10 tiles away and "East" 100. "Below", on another map, goes
    // after every landmark on the player's map.
    StandAt(0, 1000, 1000);
    text = gui.Frame(section);
    EXPECT_LT(text.find("Near ("), text.find("East ("));
    EXPECT_LT(text.find("East ("), text.find("Below ("));
    // Three hits fit under the cap of 12, so no "Showing the first" line is drawn.
    EXPECT_EQ(text.find("Showing the first"), std::string::npos);
}

TEST_F(Habitat, WithoutClientDataTheSectionSaysSo) {
    Landmarks table;
    table.Add(0, "Den", {{160, 160}});
    const ashen::test::ScopedCommunityMarkers scope(table.Rows());
    // The fallback line is checked instead of "Den", which is not listed.
    const test::ClientData empty;  // no files: no Encounters table
    test::Gui gui;
    const std::string text = gui.Frame([] {
        ImGui::SetNextItemOpen(true);
        DrawLandmarksNearHabitat(1);
    });
    EXPECT_NE(text.find("Client habitat hints within 32 tiles"), std::string::npos) << text;
    EXPECT_NE(text.find("No matching landmarks; client habitat data may be unavailable or omit this creature."),
              std::string::npos);
    EXPECT_EQ(text.find("Den"), std::string::npos);
}

TEST_F(Habitat, TheTooltipOfALandmark) {
    // A feature with empty text is shown by name alone, with no colon. The link whose target is
    // "#" and the one with an empty target are not shown.
    const MarkerFeature features[] = {{"Pub", "Ale and bread."}, {"Forge", ""}};
    const MarkerLink links[] = {{"Hash", "#"}, {"Empty", ""}, {"Guide", "https://example.invalid/guide"}};
    const MarkerQuest quests[] = {{"Errand", "https://example.invalid/errand"}};
    Landmarks table;
    table.Add(0, "Camp", {{3000, 3000}});
    CommunityMarker& row = table.rows[0];
    row.title = "Camp of Ten";
    row.description = "Stock sentence.";
    // With the placeholder flag set, the description is left out; "Stock sentence." is checked as
    // hidden below.
    row.placeholder = 1;
    row.details = "Below the hill.";
    row.currency = "gold";
    row.features = features;
    row.featureCount = 2;
    row.links = links;
    row.linkCount = 3;
    row.quests = quests;
    row.questCount = 1;
    // This sets the row's points after the fields above were edited.
    table.Rows();
    // Creature 4 has no name: no creature record, nothing known of it.
    for (int32_t id = 3; id <= 12; ++id) {
        // Ids 3..12 were appended in SetUp, so the record at index id is that creature.
        test::CreatureRecord& c = m_records[static_cast<size_t>(id)];
        c.name = id == 4 ? "" : "Beast " + std::to_string(id);
        c.level = id;
        // Only creatures 3 and 5 get resistance lists. Creature 5's stay all zero.
        if (id == 3 || id == 5) c.resistances.assign(15, 0.0);
    }
    // Stored as fractions: 0.25 is drawn as 25%, and -0.1 as -10%.
    m_records[3].resistances[0] = 0.5;  // kind 0 is not shown
    m_records[3].resistances[1] = 0.25;
    m_records[3].resistances[10] = -0.1;
    // This rewrites the client data, so the tooltip sees the new names, levels and resistances.
    m_data.Write(m_records, m_maps);
    test::Gui gui;
    const std::string text = gui.Frame([&row] { DrawMarkerTooltip(row); });
    // Ten creatures share the cell near the camp. Eight are listed (ids 3..10), and the remaining
    // two are folded into "... and 2 more".
    for (const char* shown : {"Camp of Ten", "Community map / overworld", "Below the hill.", "Currency: gold",
                              "Pub: Ale and bread.", "Forge", "Quest: Errand", "https://example.invalid/errand",
                              "Guide", "https://example.invalid/guide",
                              "Creature habitat within 32 tiles (client data)", "Beast 3: level 3",
                              "25% Blunt, -10% Poison", "Unknown creature:", "Beast 10: level 10",
                              "... and 2 more"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    }
    for (const char* hidden : {"Stock sentence.", "Hash", "Empty", "Beast 11", "Beast 12", "Forge:", "50% Normal"}) {
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << "\n" << text;
    }
    size_t percents = 0;
    // This counts each "% " in the frame text. Only creature 3's two non-zero kinds should produce
    // one.
    for (size_t at = text.find("% "); at != std::string::npos; at = text.find("% ", at + 1)) ++percents;
    EXPECT_EQ(percents, 2u) << "creature 5's known resistances are all 0: no line";
}

TEST(ResistanceLine, KindsOneToElevenThatAreNotZero) {
    // The values are whole percents for kinds 0..11. Kind 0 and every zero kind are left out, and
    // the rest are joined with ", ".
    int32_t resist[12] = {};
    EXPECT_EQ(ResistanceLine(resist), "");
    resist[0] = 40;
    EXPECT_EQ(ResistanceLine(resist), "");
    resist[1] = 25;
    resist[11] = 100;
    EXPECT_EQ(ResistanceLine(resist), "25% Blunt, 100% Disease");
}

}  // namespace
}  // namespace ashen::places
