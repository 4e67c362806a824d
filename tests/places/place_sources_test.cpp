// The six place sources: their registrations, the community map's kind rules,
// the spawn table's check against the client's data, the quest notes' trust,
// and the places of learned stations, spawn places, bankers and merchants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "places/place_sources.h"
#include "places/source_registrations.h"
#include "tests/places/places_fixture.h"
#include "tests/support/learned_stores.h"
#include "tests/support/place_tables.h"
#include "tests/support/spawn_table.h"

namespace ashen::places {
namespace {

using placesources::CommunityMarkerPlaces;
using placesources::TownsfolkPlace;

CommunityMarker Marker(const char* layer, const char* key, const char* name, const char* area, const char* region,
                       const std::vector<MarkerPoint>& points) {
    CommunityMarker m = test::BlankMarker();
    m.layer = layer;
    m.key = key;
    m.name = name;
    m.title = name;
    m.area = area;
    m.region = region;
    // The row keeps a pointer into the caller's vector, so that vector must outlive every use of
    // the row. In the test below, the `{}` temporary passed at the second CommunityMarkerPlaces
    // call lasts until the end of that call's full expression, which is long enough. An empty
    // vector gives a null pointer with a count of 0.
    m.points = points.empty() ? nullptr : points.data();
    m.pointCount = static_cast<int32_t>(points.size());
    return m;
}

TEST(PlaceSources, TheSixAreRegisteredInOrderWithTheirKindsAndStamps) {
    struct Expected {
        std::string name;
        int32_t kinds;
    };
    const Expected expected[] = {{"Shops and Banks", 12},  {"Stations", 16},             {"Spawns Seen", 64},
                                 {"the DU Vozuvuda", 1088}, {"the community map", 11308}, {"our notes", 32}};
    // found is filled in the order of `expected`, not the registry's order. So only the id
    // comparison below proves the order of registration. A name registered twice would be pushed
    // twice and fail the size check.
    std::vector<const detail::Entry*> found;
    for (const Expected& e : expected) {
        for (const detail::Entry& entry : detail::Global().entries) {
            if (entry.name == e.name) found.push_back(&entry);
        }
    }
    // ASSERT, not EXPECT, so that a missing source stops the test before found is indexed.
    ASSERT_EQ(found.size(), 6u);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i]->kinds, expected[i].kinds) << expected[i].name;
        EXPECT_TRUE(found[i]->stamp && found[i]->fill) << expected[i].name;
        EXPECT_EQ(found[i]->interval, 2000);
        EXPECT_NE(found[i]->owner, nullptr);
        if (i > 0) {
            EXPECT_GT(found[i]->id, found[i - 1]->id) << "registered in this order";
        }
    }
    // The townsfolk and quest-note handles carry the ids of the first and last registered entries,
    // so the handles and the registry agree.
    EXPECT_EQ(placesources::g_townsfolk.id, found[0]->id);
    EXPECT_EQ(placesources::g_questNotes.id, found[5]->id);
    // The quest notes and the community map are fixed tables and stamp 1. The spawn table's stamp
    // sits one above the current client-data generation, which ties its refill to the client data.
    EXPECT_EQ(found[5]->stamp(), 1);
    EXPECT_EQ(found[4]->stamp(), 1);
    EXPECT_EQ(found[3]->stamp(), static_cast<int>(data::Generation() + 1));
}

TEST(PlaceSources, CommunityKindsWhatAndDetail) {
    const std::vector<MarkerPoint> one = {{10, 20}};
    struct Case {
        CommunityMarker row;
        int32_t kind;
        std::string what;
        std::string detail;
    };
    // The kind comes from the layer, and for services_npcs from the key as well. Where the detail
    // is built, underscores become spaces and the area is left out when it repeats the name or
    // lies within the key's words: "Inn", "rain" in trainer, and "keep" in inn keeper. A shop's
    // what drops the "shop_" prefix, as in "shop_pub" giving "pub".
    const Case cases[] = {
        {Marker("services_npcs", "bank", "Bank", "Dock Ward", "Krythan", one), kBank, "", "bank, Dock Ward, Krythan"},
        {Marker("services_npcs", "inn_keeper", "Inn", "Inn", "Krythan", one), kPerson, "inn keeper",
         "inn keeper, Krythan"},  // the area is the name
        {Marker("services_npcs", "trainer", "Ann", "rain", "Valinor", one), kPerson, "trainer", "trainer, Valinor"},
        {Marker("services_npcs", "inn_keeper", "Inn", "keep", "", one), kPerson, "inn keeper", "inn keeper"},
        {Marker("shops", "shop_pub", "The Pub", "", "Tundria", one), kMerchant, "pub", "pub, Tundria"},
        {Marker("shops", "shop_evil_trinket", "Odd", "", "", one), kMerchant, "evil trinket", "evil trinket"},
        {Marker("islands", "islands", "Isle", "", "Western Isles", one), kLandmark, "", "islands, Western Isles"},
        {Marker("portals", "portal_lsp", "Gate", "", "", one), kWay, "", "portal lsp"},
        {Marker("undergrounds", "ladder", "Down", "", "", one), kWay, "", "ladder"},
        {Marker("cities", "cities", "Town", "", "Darkwoods", one), kTown, "", "cities, Darkwoods"},
        {Marker("waterBodies", "waterBodies", "Lake", "", "", one), kLandmark, "", "waterBodies"},
        // The key is compared whole.
        {Marker("services_npcs", "Bank", "Big Bank", "", "", one), kPerson, "Bank", "Bank"},
    };
    for (const Case& c : cases) {
        std::vector<Place> places;
        CommunityMarkerPlaces(c.row, places);
        // A marker with one point must give exactly one place; the ASSERT guards the [0] below.
        ASSERT_EQ(places.size(), 1u) << c.row.name;
        const Place& p = places[0];
        EXPECT_EQ(p.kind, c.kind) << c.row.layer << " " << c.row.key;
        EXPECT_EQ(p.what, c.what) << c.row.key;
        EXPECT_EQ(p.detail, c.detail) << c.row.key;
        EXPECT_EQ(p.name, c.row.name);
        EXPECT_EQ(p.source, "the community map");
        // Every community place gets the same trust and map 0; only the point's coordinates vary.
        EXPECT_EQ(p.trust, kWrittenDown);
        EXPECT_EQ(p.map, 0);
        EXPECT_EQ(p.x, 10);
        EXPECT_EQ(p.y, 20);
    }

    // CommunityMarkerPlaces appends rather than clearing, so both calls add to one vector. Five
    // points give five places sharing one detail, and a marker with no points adds nothing.
    std::vector<Place> places;
    const std::vector<MarkerPoint> five = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    CommunityMarkerPlaces(Marker("mountains", "mountains", "Peaks", "", "Highlands", five), places);
    CommunityMarkerPlaces(Marker("caves", "caves", "No points", "", "", {}), places);
    ASSERT_EQ(places.size(), 5u) << "one place per point; none without points";
    EXPECT_EQ(places[4].x, 5);
    EXPECT_EQ(places[4].detail, "mountains, Highlands");
}

TEST(PlaceSources, FillCommunityMapOverTheWholeTable) {
    const ashen::test::MadeUpCommunityMarkers table;
    const ashen::test::ScopedCommunityMarkers scope(table.Rows());
    std::vector<Place> places;
    placesources::FillCommunityMap(places);
    // 1308 rows each give at least one place. Two rows with 4 and 5 points add 3 and 4 more,
    // giving 1315.
    EXPECT_EQ(places.size(), 1308u + 3 + 4) << "two labels have 4 and 5 points";
    EXPECT_EQ(places.front().name, table.Rows().front().name);
}

TEST(PlaceSources, QuestNoteLettersGiveTheTrust) {
    // Only 'e', 'n', 'w' and 'a' are mapped; any other letter, '\0' included, falls back to
    // kEstimate.
    const std::pair<char, int> cases[] = {{'e', kEstimate}, {'n', kInOurNotes}, {'w', kWrittenDown},
                                          {'a', kToldTwice}, {'b', kEstimate},  {'z', kEstimate},
                                          {'\0', kEstimate}};
    for (const auto& [letter, trust] : cases) EXPECT_EQ(placesources::QuestNoteTrust(letter), trust) << letter;

    const ashen::test::MadeUpQuestNotes notes;
    const ashen::test::ScopedRows<QuestNote> scope(g_questNoteRows, notes.Rows());
    std::vector<Place> places;
    placesources::FillQuestNotes(places);
    ASSERT_EQ(places.size(), 108u);
    // Indexed by trust, so every trust value must stay below 8. The four counts below sum to 108,
    // so every note lands in one of those four trusts.
    int byTrust[8] = {};
    for (const Place& p : places) ++byTrust[p.trust];
    EXPECT_EQ(byTrust[kEstimate], 13);
    EXPECT_EQ(byTrust[kToldTwice], 2);
    EXPECT_EQ(byTrust[kWrittenDown], 12);
    EXPECT_EQ(byTrust[kInOurNotes], 81);
    // places[21] matches row 21, so FillQuestNotes keeps one place per row in row order. The
    // note's name serves as both name and what, and its text becomes the detail.
    const Place& noted = places[21];
    const QuestNote& row = notes.Rows()[21];
    EXPECT_EQ(noted.name, row.name);
    EXPECT_EQ(noted.what, row.name);
    EXPECT_EQ(noted.detail, row.text);
    EXPECT_EQ(noted.kind, kPerson);
    EXPECT_EQ(noted.source, "our notes");
    EXPECT_EQ(noted.radius, 10);
    EXPECT_EQ(noted.map, row.map);
    EXPECT_EQ(noted.x, row.x);
    EXPECT_EQ(noted.y, row.y);
}

// The spawn table checked against the client's data: creature 1 ("Wolf",
// also described as "Grey Wolf") lives in cell (8, 8) of map 0, creature 2
// ("Bat") in no cell, creature 4 ("Imp") in cell (0, 0) only.
class SpawnTable : public ::testing::Test {
protected:
    void SetUp() override {
        // Record 0 ("Rock", fam 6) is not a creature. Record 3 repeats the name "Wolf" with no
        // cell. The Encounters table has map 0 with a 10 by 10 grid; cell index 88 is 8 * 10 + 8,
        // holding creature 1, and cell 0 holds creature 4.
        m_data.Write({{"Rock", "", 6}, {"Wolf", "Grey Wolf"}, {"Bat", ""}, {"Wolf", ""}, {"Imp", ""}},
                     {{0, 10, 10, {{8 * 10 + 8, {1}}, {0, {4}}}}});
    }
    // The detail and trust of one spawn row's place.
    static std::pair<std::string, int32_t> Checked(const SpawnPoint& row) {
        // With a single row and no entrances, FillDatabase makes exactly one place, so element 0
        // is that row's place.
        const SpawnPoint rows[] = {row};
        const ashen::test::ScopedSpawnPoints scope(rows);
        const ashen::test::ScopedRows<SpawnEntrance> none(g_spawnEntrances, {});
        std::vector<Place> places;
        placesources::FillDatabase(places);
        EXPECT_EQ(places.size(), 1u);
        // at() throws on an empty vector, so a missing place fails the test instead of reading out
        // of bounds.
        return {places.at(0).detail, places.at(0).trust};
    }

    test::ClientData m_data;
};

TEST_F(SpawnTable, TheThreeVerdicts) {
    using Result = std::pair<std::string, int32_t>;
    // Cell (8, 8) covers tiles 128..143: within 32 tiles of (100, 100).
    EXPECT_EQ(Checked({0, 100, 100, "Wolf", "many", "Hill", "Around Town"}),
              Result("many, Hill, Around Town; the game's data agrees", kToldTwice));
    EXPECT_EQ(Checked({0, 100, 100, "grey WOLF", "many", "Hill", "Around Town"}).second, kToldTwice)
        << "found by its description, any case";
    // 95 + 32 = 127, and 127 / 16 = 7, which misses column 8 where the Wolf lives.
    EXPECT_EQ(Checked({0, 95, 100, "Wolf", "few", "", ""}), Result("few; not in the game's data", kWrittenDown))
        << "(95 + 32) / 16 is column 7";
    // The same tiles on map 1 find no cell of the Wolf, because only map 0 is in the Encounters
    // table.
    EXPECT_EQ(Checked({1, 100, 100, "Wolf", "", "Hill", ""}), Result("Hill; not in the game's data", kWrittenDown))
        << "another map";
    EXPECT_EQ(Checked({0, 100, 100, "Bat", "some", "Hill", "Around Town"}),
              Result("some, Hill, Around Town", kWrittenDown))
        << "a creature in no cell gets no verdict";
    EXPECT_EQ(Checked({0, 100, 100, "Ghost", "boss", "", "Around Town"}), Result("boss, Around Town", kWrittenDown))
        << "a creature the client does not know";
    EXPECT_EQ(Checked({0, 100, 100, "Rock", "", "", ""}), Result("", kWrittenDown)) << "no creature record";
    EXPECT_EQ(Checked({0, 20, 20, "Imp", "", "", ""}), Result("the game's data agrees", kToldTwice));
    // Integer division truncates toward zero: -8 / 16 is 0, so x = -40 still reaches column 0
    // where the Imp lives. At x = -60, -28 / 16 is -1, which is outside the grid.
    EXPECT_EQ(Checked({0, -40, 20, "Imp", "", "", ""}).second, kToldTwice) << "(-40 + 32) / 16 is column 0";
    EXPECT_EQ(Checked({0, -60, 20, "Imp", "", "", ""}), Result("not in the game's data", kWrittenDown))
        << "no column: (-60 + 32) / 16 is -1";
}

TEST_F(SpawnTable, FillsEverySpawnRowAndEntrance) {
    const ashen::test::MadeUpSpawnTable spawns;
    const ashen::test::MadeUpEntrances entrances;
    const ashen::test::ScopedSpawnPoints scope(spawns.Rows());
    const ashen::test::ScopedRows<SpawnEntrance> scopeEntrances(g_spawnEntrances, entrances.Rows());
    std::vector<Place> places;
    placesources::FillDatabase(places);
    // All 1540 spawn rows come first, then the 169 entrances, so places[i] is spawn row i and
    // places[1540] is the first entrance.
    ASSERT_EQ(places.size(), 1540u + 169u);
    const Place& spawn = places[0];
    const SpawnPoint& row = spawns.Rows()[0];
    EXPECT_EQ(spawn.name, row.creature);
    EXPECT_EQ(spawn.what, row.creature);
    EXPECT_EQ(spawn.kind, kCreatures);
    EXPECT_EQ(spawn.source, "the DU Vozuvuda");
    EXPECT_EQ(spawn.detail, std::string(row.amounts) + ", " + row.place + ", " + row.area);
    int emptyAmounts = 0;
    for (size_t i = 0; i < 1540; ++i) {
        // Rows with amounts are skipped; the rest must start their detail at the place with no ",
        // " before it.
        if (*spawns.Rows()[i].amounts) continue;
        ++emptyAmounts;
        EXPECT_EQ(places[i].detail, std::string(spawns.Rows()[i].place) + ", " + spawns.Rows()[i].area)
            << "no leading separator";
    }
    EXPECT_EQ(emptyAmounts, 2);
    // An entrance becomes a kWay place named after the entrance, with its whereabouts as the
    // detail and an empty what.
    const Place& way = places[1540];
    EXPECT_EQ(way.kind, kWay);
    EXPECT_EQ(way.name, entrances.Rows()[0].name);
    EXPECT_EQ(way.detail, entrances.Rows()[0].whereabouts);
    EXPECT_EQ(way.trust, kWrittenDown);
    EXPECT_EQ(way.what, "");
}

TEST_F(SpawnTable, TheSpawnTableIsRefilledWhenTheClientDataIsReadAgain) {
    const SpawnPoint rows[] = {{0, 100, 100, "Wolf", "many", "Hill", ""}};
    const ashen::test::ScopedSpawnPoints scope(rows);
    const ashen::test::ScopedRows<SpawnEntrance> none(g_spawnEntrances, {});
    Query query;
    query.source = placesources::kSpawnTableSource;
    std::vector<std::string> details;
    const auto visit = [&details](const Place& p) { details.push_back(p.detail); };
    MarkStale(&g_spawnPoints);  // an earlier test may have filled it with this generation
    // ForEach fills the source through the registry, and filling is skipped while the stamp is
    // unchanged.
    ForEach(query, visit);
    // The Wolf moves away in the client's data.
    m_data.Write({{"Rock", "", 6}, {"Wolf", ""}}, {{0, 100, 100, {{0, {1}}}}});
    ForEach(query, visit);
    EXPECT_EQ(details, (std::vector<std::string>{"many, Hill; the game's data agrees",
                                                 "many, Hill; not in the game's data"}));
}

class LearnedSources : public ::testing::Test {
protected:
    // Rebuilding the three stores keeps rows assigned in one test out of the next.
    void TearDown() override {
        ashen::test::Rebuild(stations::g_store);
        ashen::test::Rebuild(sightings::g_placeStore);
        ashen::test::Rebuild(townsfolk::g_store);
    }
};

TEST_F(LearnedSources, StationsAndSpawnPlaces) {
    stations::Station anvil;
    anvil.number = 4;
    anvil.kind = "anvil";
    anvil.name = "Anvil";
    anvil.map = 1;
    anvil.x = 5;
    anvil.y = 6;
    anvil.seen = 1700000000;
    anvil.missed = 1;
    // The copy keeps the name "Anvil". The detail comes from the kind in title case, as "spinning
    // wheel" becomes "Spinning Wheel", not from the name.
    stations::Station wheel = anvil;
    wheel.kind = "spinning wheel";
    wheel.missed = 0;
    stations::g_rows.assign({anvil, wheel});
    std::vector<Place> places;
    placesources::FillStations(places);
    ASSERT_EQ(places.size(), 2u);
    // missed = 1 appends the "not there" note; the wheel, with missed = 0, gets none.
    EXPECT_EQ(places[0].detail, "Anvil; not there the last time somebody went");
    EXPECT_EQ(places[1].detail, "Spinning Wheel");
    EXPECT_EQ(places[0].what, "anvil");
    EXPECT_EQ(places[0].kind, kStation);
    EXPECT_EQ(places[0].trust, kSeen);
    EXPECT_EQ(places[0].radius, 3);
    EXPECT_EQ(places[0].number, 4);
    EXPECT_EQ(places[0].seen, 1700000000);
    EXPECT_EQ(places[0].source, "Stations");

    sightings::Place spot;
    spot.id = 9;
    spot.kind = "Wolf";
    spot.map = 0;
    spot.x = 7;
    spot.y = 8;
    spot.reach = 12;
    sightings::g_placeRows.assign({spot});
    places.clear();
    placesources::FillSightings(places);
    ASSERT_EQ(places.size(), 1u);
    // No counts were set on the sighting, so both counts read 0. The reach becomes the radius and
    // the id becomes the number.
    EXPECT_EQ(places[0].detail, "0 seen here, 0 at once at the most");
    EXPECT_EQ(places[0].name, "Wolf");
    EXPECT_EQ(places[0].what, "Wolf");
    EXPECT_EQ(places[0].radius, 12);
    EXPECT_EQ(places[0].number, 9);
    EXPECT_EQ(places[0].kind, kCreatures);
    EXPECT_EQ(places[0].trust, kSeen);
}

TEST_F(LearnedSources, AStoreChangeRefillsItsSource) {
    Query query;
    query.source = "Stations";
    const auto count = [&query] {
        size_t n = 0;
        ForEach(query, [&n](const Place&) { ++n; });
        return n;
    };
    stations::g_rows.clear();
    // Changed moves the store's generation. Only then does the source's stamp change and ForEach
    // refill from g_rows.
    stations::g_store.Changed(nullptr, true);
    EXPECT_EQ(count(), 0u);
    stations::Station anvil;
    anvil.kind = "anvil";
    stations::g_rows.push_back(anvil);
    // Rows pushed without Changed stay unseen, because the filled places are kept until the stamp
    // moves.
    EXPECT_EQ(count(), 0u) << "the store's generation has not moved";
    stations::g_store.Changed(nullptr, true);
    EXPECT_EQ(count(), 1u);
}

// Every person stands at (100, 100) on map 0 with serial 3. The type text follows the banker flag.
townsfolk::Person Person(bool banker, bool merchant) {
    townsfolk::Person p;
    p.serial = 3;
    p.name = "Ann";
    p.type = banker ? "Banker" : "Shopkeep";
    p.map = 0;
    p.x = 100;
    p.y = 100;
    p.isBanker = banker;
    p.isMerchant = merchant;
    p.seen = 1700000000;
    return p;
}

TEST(TownsfolkPlace, TrustAndTheBanksDetail) {
    struct Case {
        int32_t opened;
        int32_t refused;
        int32_t trust;
        std::string detail;
    };
    // With no opens, the bank stays kSeen with "only seen, never asked". One refusal after one
    // open neither lowers the trust nor adds to the detail, while two refusals give kLetYouDown
    // and the "opened nothing" part. The count takes "time" for 1 and "times" otherwise.
    const Case cases[] = {
        {0, 0, kSeen, "Banker; only seen, never asked"},
        {1, 1, kWorked, "Banker; the bank opened here 1 time"},
        {3, 0, kWorked, "Banker; the bank opened here 3 times"},
        {3, 2, kLetYouDown, "Banker; the bank opened here 3 times; opened nothing the last 2 times"},
    };
    for (const Case& c : cases) {
        townsfolk::Person banker = Person(true, false);
        banker.bankOpened = c.opened;
        banker.shopOpened = 5;  // a shop's count is not the bank's
        banker.refused = c.refused;
        const Place place = TownsfolkPlace(banker, true);
        EXPECT_EQ(place.trust, c.trust) << c.opened << " " << c.refused;
        EXPECT_EQ(place.detail, c.detail);
        EXPECT_EQ(place.kind, kBank);
        EXPECT_EQ(place.what, "Ann");
        EXPECT_EQ(place.number, 3);
        EXPECT_EQ(place.source, "Shops and Banks");
    }
    townsfolk::Person nobody = Person(true, false);
    nobody.type.clear();
    // The detail's parts are joined with "; ", and an empty type is dropped rather than leaving a
    // leading separator.
    EXPECT_EQ(TownsfolkPlace(nobody, true).detail, "only seen, never asked") << "no separator before the first part";
}

TEST(TownsfolkPlace, TheStandSpotCountsWithinSixTiles) {
    struct Case {
        bool known;
        int32_t standX, standY;
        int32_t radius;
        int32_t expectX, expectY;
        bool apart;
    };
    const Case cases[] = {
        {true, 107, 100, 3, 100, 100, false},  // 7 tiles: not the person's
        {true, 94, 106, 1, 94, 106, true},     // 6 tiles
        {true, 100, 100, 1, 100, 100, false},  // where the person was seen
        {false, 101, 100, 3, 100, 100, false},
    };
    for (const Case& c : cases) {
        townsfolk::Person merchant = Person(false, true);
        merchant.standKnown = c.known;
        merchant.standX = c.standX;
        merchant.standY = c.standY;
        const Place place = TownsfolkPlace(merchant, false);
        EXPECT_EQ(place.radius, c.radius) << c.standX << "," << c.standY;
        EXPECT_EQ(place.standX, c.expectX);
        EXPECT_EQ(place.standY, c.expectY);
        EXPECT_EQ(place.standsApart, c.apart);
    }
}

TEST(TownsfolkPlace, TheShopsDetail) {
    townsfolk::Person merchant = Person(false, true);
    merchant.wares = {{"Bread", 250}, {"Salt", 300}, {"Pin", 5}};
    // Prices are in hundredths: 250 shows as 2.50, 300 as 3 with no decimals, and 5 as 0.05.
    // Without waresAt the shop reads as never looked into, yet the known wares are still listed.
    EXPECT_EQ(TownsfolkPlace(merchant, false).detail,
              "Shopkeep; its shop was never looked into; sells Bread for 2.50; sells Salt for 3; sells Pin for 0.05");
    merchant.waresAt = 1700000000;
    merchant.shop = "Baker's";
    merchant.wares.resize(1);
    merchant.shopOpened = 2;
    const Place place = TownsfolkPlace(merchant, false);
    // With waresAt set, the shop's name and the ware count replace the never-looked-into note.
    // shopOpened 2 raises the trust to kWorked.
    EXPECT_EQ(place.detail, "Shopkeep; Baker's with 1 thing for sale; sells Bread for 2.50");
    EXPECT_EQ(place.trust, kWorked);
    EXPECT_EQ(place.kind, kMerchant);
    merchant.shop.clear();
    merchant.wares.push_back({"Salt", 300});
    merchant.type.clear();
    merchant.refused = 4;
    // Without a shop name it reads "a shop", the count becomes plural, and the refusals add the
    // closing part.
    EXPECT_EQ(TownsfolkPlace(merchant, false).detail,
              "a shop with 2 things for sale; sells Bread for 2.50; sells Salt for 3; opened nothing the last 4 times");
}

TEST_F(LearnedSources, APersonWhoIsBothGivesTheBankFirst) {
    // Three people give three places, one each. The person who is both banker and merchant comes
    // out as a bank, and a person who is neither still comes out as a merchant.
    townsfolk::g_people.assign({Person(true, true), Person(false, true), Person(false, false)});
    std::vector<Place> places;
    placesources::FillTownsfolk(places);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].kind, kBank);
    EXPECT_EQ(places[1].kind, kMerchant);
    EXPECT_EQ(places[2].kind, kMerchant);
}

}  // namespace
}  // namespace ashen::places
