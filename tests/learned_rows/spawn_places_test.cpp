/*
 * Tests the sightings rows: checks, which count a kind's visits and showings at a tile, and
 * places, where a kind spawns, each with an origin, a moving mean and a reach. Rows pass through
 * field functions driven by a record visitor and load from world text, where duplicates and bad
 * rows are sorted out. They are then matched, grown by RecordSpawn, folded, merged and trimmed
 * when full. Tests share the global row vectors and the id counter, so each one loads a store or
 * builds its rows by hand first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "learned/sightings.h"
#include "tests/learned_rows/rows_fixture.h"
#include "tests/support/spawn_table.h"

namespace ashen::test {
namespace {

using SpawnPlaces = Rows;
using sightings::Check;
using sightings::Place;


// Here the visitor reads pipe-split cells into a default row, so a stored line goes straight
// through the same field function that writes it.
template <class Row, class FieldFunction>
Row Read(FieldFunction fields, const std::string& cells) {
    Row row;
    record::Fields visitor(record::kRead, record::Split(cells));
    fields(visitor, row);
    return row;
}

// Runs the field function with a writing visitor and returns the raw cells, which shows the cells
// a mode leaves blank.
template <class Row, class FieldFunction>
std::vector<std::string> Written(FieldFunction fields, Row row, int32_t mode) {
    record::Fields visitor(mode);
    fields(visitor, row);
    return visitor.m_cells;
}

// A kept place of the list at a tile, its origin there.
Place& AddPlace(const std::string& kind, int32_t x, int32_t y, int32_t count, int64_t seen = T) {
    Place p;
    p.id = sightings::g_nextId++;
    p.kind = kind;
    p.kindKey = text::Lower(kind);
    p.map = 1;
    p.x = p.originX = x;
    p.y = p.originY = y;
    p.meanX = x;
    p.meanY = y;
    p.count = count;
    p.seen = seen;
    sightings::g_placeRows.push_back(p);
    return sightings::g_placeRows.back();
}

TEST_F(SpawnPlaces, ChecksReadAndWrite) {
    // Cell 3 is visits and cell 4 shown: shown 9 over 3 visits reads as 3 with shownThisVisit set,
    // while 2 under 3 leaves it clear.
    const Check above = Read<Check>(sightings::CheckFields, "1|5|6|3|9|100|Orc");
    EXPECT_EQ(above.shown, 3);
    EXPECT_TRUE(above.shownThisVisit);
    EXPECT_EQ(above.kindKey, "orc");
    EXPECT_FALSE(Read<Check>(sightings::CheckFields, "1|5|6|3|2|100|Orc").shownThisVisit);

    // A shared write blanks cell 5, the time that the plain write keeps as 100; a shared place
    // writes cells 8 and 9 empty.
    EXPECT_EQ(Written(sightings::CheckFields, above, record::kWriteShared)[5], "");
    EXPECT_EQ(Written(sightings::CheckFields, above, record::kWrite)[5], "100");
    const std::vector<std::string> place = Written(sightings::PlaceFields, Place{}, record::kWriteShared);
    EXPECT_EQ(place[8], "");
    EXPECT_EQ(place[9], "");
}

// Lines with the same map, tile and lowercased kind load as one row, and the one with more visits
// wins, then the one with more shown. Shown 5 still loses to 7 visits, and no duplicate counts as
// a problem.
TEST_F(SpawnPlaces, DuplicateChecksKeepTheBetterOne) {
    const struct {
        const char* first;
        const char* second;
        int32_t visits;
        int32_t shown;
    } cases[] = {
        {"1|5|6|5|0|100|Orc", "1|5|6|7|0|200|orc", 7, 0},
        {"1|5|6|7|0|100|Orc", "1|5|6|5|5|200|ORC", 7, 0},
        {"1|5|6|4|1|100|Orc", "1|5|6|4|2|200|Orc", 4, 2},
    };
    for (const auto& c : cases) {
        Rebuild(sightings::g_checkStore);
        m_files.PutWorld(std::string("[Sightings]\r\nc.schema = 1\r\nc0 = ") + c.first + "\r\nc1 = " + c.second + "\r\n");
        sightings::g_checkStore.Load();
        ASSERT_EQ(sightings::g_checkRows.size(), 1u) << c.first;
        EXPECT_EQ(sightings::g_checkRows[0].visits, c.visits);
        EXPECT_EQ(sightings::g_checkRows[0].shown, c.shown);
        EXPECT_TRUE(sightings::g_checkStore.m_problems.empty());
    }
    // One tile apart, two rows; bad rows are counted.
    Rebuild(sightings::g_checkStore);
    // y 7 is another tile; map -1, zero visits, an empty kind and a missing cell are the four rows
    // refused.
    m_files.PutWorld("[Sightings]\r\nc.schema = 1\r\nc0 = 1|5|6|1|0|0|Orc\r\nc1 = 1|5|7|1|0|0|Orc\r\n"
                     "c2 = -1|5|6|1|0|0|Orc\r\nc3 = 1|5|6|0|0|0|Orc\r\nc4 = 1|5|6|1|0|0|\r\nc5 = 1|5|6|1|0|0\r\n");
    sightings::g_checkStore.Load();
    EXPECT_EQ(sightings::g_checkRows.size(), 2u);
    EXPECT_EQ(sightings::g_checkStore.m_problems, "4 rows could not be read and were left out");
}

TEST_F(SpawnPlaces, PlacesReadWithinTheirOrigin) {
    // Tile and origin lie 30 apart on each axis, so x and y are pulled to 20 from the origin (120
    // and 80) and reach 25 is cut to 20. The refill that is not a number is dropped.
    const Place far = Read<Place>(sightings::PlaceFields, "1|130|70|100|100|25|3|2|5|6|60,x,90|Wolf");
    EXPECT_EQ(far.x, 120);
    EXPECT_EQ(far.y, 80);
    EXPECT_EQ(far.meanX, 120.0);
    EXPECT_EQ(far.reach, 20);
    EXPECT_EQ(far.refills, (std::vector<int32_t>{60, 90}));
    EXPECT_EQ(far.kindKey, "wolf");

    // Refused when read or taken: no map, no sightings, no kind, a player's kind.
    m_files.PutWorld("[Sightings]\r\np.schema = 1\r\np0 = 1|0|0|0|0|0|1|1|0|0||Wolf\r\n"
                     "p1 = -1|0|0|0|0|0|1|1|0|0||Wolf\r\np2 = 1|50|0|50|0|0|0|1|0|0||Wolf\r\n"
                     "p3 = 1|100|0|100|0|0|1|1|0|0||\r\np4 = 1|200|0|200|0|0|1|1|0|0||Player_Bob\r\n");
    // Only p0 loads: the rest have map -1, zero sightings in cell 6, no kind, or a kind starting
    // Player_.
    sightings::g_placeStore.Load();
    ASSERT_EQ(sightings::g_placeRows.size(), 1u);
    EXPECT_EQ(sightings::g_placeStore.m_problems, "4 rows could not be read and were left out");
    Place player = sightings::g_placeRows[0];
    player.kind = "pLaYeR_ann";
    // The player test ignores letter case, so Take turns away pLaYeR_ann too; the test expects it
    // to answer 5.
    EXPECT_EQ(sightings::g_placeStore.Take(sightings::g_placeStore.RowText(player, record::kWriteShared), 1, "peer", T), 5);
}

// Places match on kind key and map, then on equal origins or current tiles at most 10 apart: x 500
// matches on origin alone, 10 matches and 11 does not.
TEST_F(SpawnPlaces, SameKeys) {
    Place a;
    a.kindKey = "wolf";
    a.map = 1;
    a.originX = 0;
    a.x = 0;
    Place b = a;
    b.x = 500;
    EXPECT_TRUE(sightings::SamePlace(a, b)) << "equal origins";
    b.originX = 1;
    EXPECT_FALSE(sightings::SamePlace(a, b));
    b.x = 10;
    EXPECT_TRUE(sightings::SamePlace(a, b));
    b.x = 11;
    EXPECT_FALSE(sightings::SamePlace(a, b));

    Check c;
    c.kindKey = text::Lower("Orc");
    c.map = 1;
    Check d = c;
    d.kind = "ORC";
    EXPECT_TRUE(sightings::SameCheck(c, d));
    d.y = 1;
    EXPECT_FALSE(sightings::SameCheck(c, d));
}

TEST_F(SpawnPlaces, RecordingMovesTheMeanOrMakesAPlace) {
    sightings::g_placeStore.Load();
    bool created = false;
    Place* place = sightings::RecordSpawn(1, "Wolf", {100, 100}, T, &created);
    ASSERT_NE(place, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(place->id, 1);
    EXPECT_EQ(place->count, 1);
    EXPECT_EQ(place->reach, 0);
    EXPECT_EQ(place->since, T);
    EXPECT_EQ(place->seen, T);
    EXPECT_EQ(place->originX, 100);
    EXPECT_EQ(place->x, 100);

    // Lowercase wolf finds the Wolf place. The mean of 100 and 104 sets x to 102 and reach to 2,
    // while the origin stays 100.
    place = sightings::RecordSpawn(1, "wolf", {104, 100}, T + 9, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(place->x, 102);
    EXPECT_EQ(place->reach, 2);
    EXPECT_EQ(place->count, 2);
    EXPECT_EQ(place->seen, T + 9);

    // 20 tiles away joins the place, 21 makes another.
    sightings::RecordSpawn(1, "Wolf", {122, 100}, T, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(sightings::g_placeRows.size(), 1u);
    const int32_t x = sightings::g_placeRows[0].x;
    sightings::RecordSpawn(1, "Wolf", {x + 21, 100}, T, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(sightings::g_placeRows.size(), 2u);
    EXPECT_EQ(sightings::g_placeRows[1].id, 2);

    // Past 40 sightings each one moves the mean a 41st of the way.
    sightings::g_placeRows.pop_back();
    Place& first = sightings::g_placeRows[0];
    first.count = 40;
    first.meanX = first.x = 100;
    first.meanY = first.y = 100;
    // Forty sightings at 100 plus one at 120 move the mean by 20/41, about 0.49, which leaves the
    // whole-tile x at 100.
    sightings::RecordSpawn(1, "Wolf", {120, 100}, T, nullptr);
    EXPECT_DOUBLE_EQ(first.meanX, 100.0 + 20.0 / 41.0);
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.count, 41);
}

TEST_F(SpawnPlaces, NearbyPlacesFold) {
    Place& five = AddPlace("Wolf", 100, 100, 5);
    five.refills = {1, 2, 3, 4, 5, 6};
    five.since = T + 50;
    Place& three = AddPlace("Wolf", 108, 100, 3);
    three.refills = {7, 8, 9, 10};
    three.since = T;
    three.reach = 2;
    three.most = 6;
    AddPlace("Bat", 104, 100, 9);
    Place* kept = sightings::FoldNearbyPlace(sightings::g_placeRows[1]);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(sightings::g_placeRows.size(), 2u);
    EXPECT_EQ(kept, &sightings::g_placeRows[0]);
    EXPECT_EQ(kept->count, 8);
    EXPECT_EQ(kept->x, 103) << "(5 * 100 + 3 * 108) / 8";
    // Reach 10 equals the 8 tiles between the places plus three's reach of 2. most takes the
    // larger 6 and since takes the earlier T, and the ten refills keep their last eight.
    EXPECT_EQ(kept->reach, 10);
    EXPECT_EQ(kept->most, 6);
    EXPECT_EQ(kept->since, T);
    EXPECT_EQ(kept->refills, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(sightings::g_placeRows[1].kind, "Bat");

    // With equal counts the place given remains.
    sightings::g_placeRows.clear();
    AddPlace("Wolf", 100, 100, 3);
    AddPlace("Wolf", 106, 100, 3);
    // With 3 sightings on each side the row handed in (origin 106) survives, and its x becomes the
    // mean 103.
    kept = sightings::FoldNearbyPlace(sightings::g_placeRows[1]);
    ASSERT_EQ(sightings::g_placeRows.size(), 1u);
    EXPECT_EQ(kept->originX, 106);
    EXPECT_EQ(kept->x, 103);

    // A recording that brings a place within 10 tiles of another folds them.
    sightings::g_placeRows.clear();
    AddPlace("Wolf", 100, 100, 1);
    AddPlace("Wolf", 112, 100, 1);
    // Whichever place the sighting at 108 joins, its mean lands within 10 tiles of the other, so
    // the two fold and hold all three sightings.
    Place* recorded = sightings::RecordSpawn(1, "Wolf", {108, 100}, T, nullptr);
    ASSERT_EQ(sightings::g_placeRows.size(), 1u);
    EXPECT_EQ(recorded->count, 3);
}

TEST_F(SpawnPlaces, MergingAndMakingRoom) {
    Place kept;
    kept.since = T;
    Place taken;
    taken.since = 0;
    // A zero since counts as unknown: taken's 0 leaves T, an earlier T-5 replaces it, and a kept 0
    // takes T+5.
    sightings::MergePlace(kept, taken);
    EXPECT_EQ(kept.since, T);
    taken.since = T - 5;
    sightings::MergePlace(kept, taken);
    EXPECT_EQ(kept.since, T - 5);
    kept.since = 0;
    taken.since = T + 5;
    sightings::MergePlace(kept, taken);
    EXPECT_EQ(kept.since, T + 5);

    // Trim drops the place of the fewest sightings, then the one seen longest ago.
    sightings::g_placeStore.Load();
    // 1501 rows, 50 tiles apart, are one over the 1500 kept. seen grows with i, so row 800's T-1
    // makes it the older of the two rows with count 2.
    for (int i = 0; i < 1501; ++i) AddPlace("K" + std::to_string(i), i * 50, 0, 5, T + i);
    sightings::g_placeRows[700].count = 2;
    sightings::g_placeRows[800].count = 2;
    sightings::g_placeRows[800].seen = T - 1;
    sightings::g_placeStore.Trim();
    ASSERT_EQ(sightings::g_placeRows.size(), 1500u);
    EXPECT_EQ(sightings::g_placeRows[700].kind, "K700");
    EXPECT_EQ(sightings::g_placeRows[800].kind, "K801");
    // A new place in a full list takes the room of that row.
    sightings::RecordSpawn(2, "New", {0, 0}, T, nullptr);
    ASSERT_EQ(sightings::g_placeRows.size(), 1500u);
    EXPECT_EQ(sightings::g_placeRows[699].kind, "K699");
    EXPECT_EQ(sightings::g_placeRows[700].kind, "K701");
    EXPECT_EQ(sightings::g_placeRows.back().kind, "New");
}

TEST_F(SpawnPlaces, IdsAreNeverReusedInASession) {
    m_files.PutWorld("[Sightings]\r\np.schema = 1\r\np0 = 1|0|0|0|0|0|1|1|0|0||Wolf\r\np1 = 1|90|0|90|0|0|1|1|0|0||Wolf\r\n");
    sightings::g_placeStore.Load();
    ASSERT_EQ(sightings::g_placeRows.size(), 2u);
    EXPECT_EQ(sightings::g_placeRows[0].id, 1);
    EXPECT_EQ(sightings::g_placeRows[1].id, 2);
    // Reloading does not reset the counter: the same two rows come back as 3 and 4, and the next
    // new place gets 5.
    Rebuild(sightings::g_placeStore);
    sightings::g_placeStore.Load();
    EXPECT_EQ(sightings::g_placeRows[0].id, 3);
    EXPECT_EQ(sightings::RecordSpawn(1, "Bat", {0, 0}, T, nullptr)->id, 5);
}

TEST_F(SpawnPlaces, PlaceTextNamesALandmarkWithin60Tiles) {
    // The unnamed row at the place itself is passed over. East and West Hollow lie 60 tiles on
    // either side, South Pit lies 61 away, and the cave is on map 0.
    const places::SpawnPoint table[] = {
        {1, 100, 100, "Bat", "few", "", "Around nowhere"},
        {0, 10, 10, "Bat", "few", "Other Map Cave", "Around"},
        {1, 160, 100, "Bat", "few", "East Hollow", "Around"},
        {1, 40, 100, "Bat", "few", "West Hollow", "Around"},
        {1, 100, 161, "Bat", "few", "South Pit", "Around"},
    };
    const ScopedSpawnPoints scope(table);
    Place place;
    place.map = 1;
    place.x = 100;
    place.y = 100;
    EXPECT_EQ(sightings::PlaceText(place), "100, 100 near East Hollow") << "60 tiles, the first of the nearest";
    place.x = 99;
    EXPECT_EQ(sightings::PlaceText(place), "99, 100 near West Hollow");
    place.x = 221;
    EXPECT_EQ(sightings::PlaceText(place), "221, 100") << "61 tiles from every named row";
    place.map = 0;
    place.x = 10;
    place.y = 10;
    EXPECT_EQ(sightings::PlaceText(place), "10, 10 near Other Map Cave");
}

TEST_F(SpawnPlaces, ListedStatus) {
    const struct {
        int32_t visits;
        int32_t shown;
        bool nearPlace;
        uint32_t state;
    } cases[] = {
        {3, 0, false, 2}, {2, 0, false, 0}, {0, 0, false, 0}, {5, 1, false, 1}, {5, 0, true, 1},
    };
    // A check for orc sits at (50, 50). The Orc place at 81 is 31 tiles off and is never near; the
    // ORC place at 80 is 30 off. The expected states are 2 for three unshown visits, 0 for two
    // visits or none, and 1 once shown or near a place.
    for (const auto& c : cases) {
        sightings::g_checkRows.clear();
        sightings::g_placeRows.clear();
        if (c.visits > 0) {
            Check check;
            check.kind = "Orc";
            check.kindKey = "orc";
            check.map = 1;
            check.x = 50;
            check.y = 50;
            check.visits = c.visits;
            check.shown = c.shown;
            sightings::g_checkRows.push_back(check);
        }
        AddPlace("Orc", 81, 50, 1);
        if (c.nearPlace) AddPlace("ORC", 80, 50, 1);
        const sightings::ListedState listed = sightings::ListedStatus(1, "orc", {50, 50});
        EXPECT_EQ(listed.state, c.state) << c.visits << " " << c.shown;
        EXPECT_EQ(listed.visits, c.visits);
        EXPECT_EQ(listed.shown, c.shown);
        EXPECT_EQ(listed.place != nullptr, c.nearPlace);
    }
}

}  // namespace
}  // namespace ashen::test
