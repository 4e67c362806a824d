// The global place list: registration and removal, the refill rule, the
// query's filters, and the saved places' field function and list save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host/guard.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "places/place_list.h"

namespace ashen::places {
namespace {

// Kinds that no built-in source gives, so that the built-in providers, which
// are always registered, stay out of these queries.
constexpr int32_t kTestKinds = (1 << kSavedPlace) | (1 << kRareCreature) | (1 << kResource) | (1 << kSafeSpot);

// Defaults give a saved place on map 0 at the origin.
Place MakePlace(const std::string& name, int32_t kind = kSavedPlace, int32_t map = 0, int32_t x = 0, int32_t y = 0) {
    Place place;
    place.name = name;
    place.kind = kind;
    place.map = map;
    place.x = x;
    place.y = y;
    return place;
}

class PlaceList : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake clock starts at 1000000 ms, and tests move it with Advance.
        m_clock.tickMs = 1000000;
        platform::UseFakeClock(&m_clock);
    }
    // The clock belongs to the fixture, so it is removed from the platform before it goes away.
    void TearDown() override { platform::UseFakeClock(nullptr); }

    // The ids of the providers of one owner, in list order.
    static std::vector<int32_t> IdsOf(const void* owner) {
        std::vector<int32_t> ids;
        // Other owners' and built-in providers are skipped, so only this test's ids are seen, in
        // list order.
        for (const detail::Entry& e : detail::Global().entries)
            if (e.owner == owner) ids.push_back(e.id);
        return ids;
    }
    // The names of the places a query visits.
    static std::vector<std::string> Visit(const Query& query) {
        std::vector<std::string> names;
        ForEach(query, [&names](const Place& p) { names.push_back(p.name); });
        return names;
    }
    // A provider of fixed places that counts its fills.
    Registration Provider(const void* owner, const char* name, std::vector<Place> places, StampFunction stamp = {},
                          int64_t interval = 2000, int32_t kinds = kTestKinds) {
        // The places are captured by value; each fill counts in m_fills and appends them, by
        // default every 2000 ms for the test kinds.
        return Register(
            owner, name, kinds,
            [this, places](std::vector<Place>& out) {
                ++m_fills;
                out.insert(out.end(), places.begin(), places.end());
            },
            std::move(stamp), interval);
    }

    platform::FakeClock m_clock;
    int m_fills = 0;
};

TEST_F(PlaceList, IdsAreNeverGivenTwiceAndRemovalKeepsTheOrder) {
    const char owner = 0;
    std::vector<int32_t> ids;
    {
        Registration first = Provider(&owner, "first", {});
        Registration third;
        {
            Registration second = Provider(&owner, "second", {});
            third = Provider(&owner, "third", {});
            // Ids are handed out one after another.
            ASSERT_EQ(second.id, first.id + 1);
        }
        Registration fourth = Provider(&owner, "fourth", {});
        // The id of the dropped "second" is not reused: the fourth gets first + 3.
        EXPECT_EQ(fourth.id, first.id + 3);
        // Removing "second" leaves the others in their order.
        EXPECT_EQ(IdsOf(&owner), (std::vector<int32_t>{first.id, first.id + 2, first.id + 3}));
    }
    EXPECT_TRUE(IdsOf(&owner).empty()) << "every registration removed its provider";
}

TEST_F(PlaceList, AMovedRegistrationRemovesItsProviderOnce) {
    const char owner = 0;
    Registration kept = Provider(&owner, "kept", {});
    const int32_t id = kept.id;
    {
        Registration moved(std::move(kept));
        // The moved-from handle holds id 0, so its destruction removes nothing.
        EXPECT_EQ(kept.id, 0);
        EXPECT_EQ(moved.id, id);
    }
    EXPECT_TRUE(IdsOf(&owner).empty());

    Registration a = Provider(&owner, "a", {});
    Registration b = Provider(&owner, "b", {});
    const int32_t bId = b.id;
    // Move assignment drops a's provider and keeps b's under a.
    a = std::move(b);
    EXPECT_EQ(IdsOf(&owner), std::vector<int32_t>{bId}) << "the overwritten registration removed its own provider";
    // The returned handle is a temporary, destroyed at the end of this statement, so its provider
    // never stays.
    Register(&owner, nullptr, 0, {}, {}, 0);
    EXPECT_EQ(IdsOf(&owner), std::vector<int32_t>{bId}) << "a discarded handle removed its provider at once";
}

struct TestModule : Module {
    // A minimal Module, used only as an owner pointer.
    const char* Title() override { return "Test"; }
    const char* Name() override { return "Test"; }
};

TEST_F(PlaceList, AModuleThatGoesAwayTakesItsProvidersWithIt) {
    TestModule module;
    TestModule other;
    const char builtIn = 0;
    Registration a = Provider(&module, "mine", {});
    Registration b = Provider(&other, "other's", {});
    Registration c = Provider(&module, "mine too", {});
    Registration d = Provider(&builtIn, "built in", {});
    // Removes every provider owned by this module; other owners, built-in ones included, keep
    // theirs.
    sdk::detail::ModuleGone(&module);
    EXPECT_TRUE(IdsOf(&module).empty());
    EXPECT_EQ(IdsOf(&other), std::vector<int32_t>{b.id});
    EXPECT_EQ(IdsOf(&builtIn), std::vector<int32_t>{d.id});
}

TEST_F(PlaceList, AProviderWithAStampIsFilledOnceUntilMarkedStale) {
    const char owner = 0;
    int stamp = 7;
    // With a stamp, refills follow the stamp's value instead of the interval.
    Registration r = Provider(&owner, "stamped", {MakePlace("Spot")}, [&stamp] { return stamp; });
    EXPECT_EQ(m_fills, 0) << "nothing is filled before a query wants it";
    Query mine;
    mine.source = "stamped";
    // Three visits over 15000 ms, far past the 2000 ms interval, give one fill because the stamp
    // did not change.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Visit(mine).size(), 1u);
        m_clock.Advance(5000);
    }
    EXPECT_EQ(m_fills, 1);
    MarkStale(&owner);
    // After MarkStale even an empty query refills the provider.
    Visit({});
    EXPECT_EQ(m_fills, 2);
    // A new stamp value causes exactly one refill over the two visits.
    stamp = 8;
    Visit({});
    Visit({});
    EXPECT_EQ(m_fills, 3);
}

TEST_F(PlaceList, AProviderWithoutAStampRefillsWhenItsIntervalPassed) {
    const char owner = 0;
    {
        Registration r = Provider(&owner, "timed", {MakePlace("Spot")});
        std::vector<int> refilledAt;
        // Steps of 100 ms: a refill comes each time 2000 ms have passed since the last fill, at 0,
        // 2000, 4000 and 6000.
        for (int t = 0; t <= 6100; t += 100) {
            const int before = m_fills;
            Visit({});
            if (m_fills != before) refilledAt.push_back(t);
            m_clock.Advance(100);
        }
        EXPECT_EQ(refilledAt, (std::vector<int>{0, 2000, 4000, 6000}));
    }
    m_fills = 0;
    // An interval of 0 fills on first use and never after.
    Registration once = Provider(&owner, "once", {MakePlace("Spot")}, {}, 0);
    for (int i = 0; i < 5; ++i) {
        Visit({});
        m_clock.Advance(100000);
    }
    EXPECT_EQ(m_fills, 1) << "interval 0 fills once";
}

// The change count moves with every refill, added and dropped provider, and
// with nothing else: a reader keeping what it found knows when to look again.
TEST_F(PlaceList, TheChangeCountMovesWithEveryChangeOfThePlaces) {
    const char owner = 0;
    Query mine;
    mine.source = "stamped";
    // The built-in providers are filled first, so their fills do not move the count later.
    Visit({});  // the built-in providers filled
    uint64_t seen = Changes();
    // Reports whether the count moved since the last call, and records the new value.
    const auto moved = [&seen] {
        const bool changed = Changes() != seen;
        seen = Changes();
        return changed;
    };
    int stamp = 1;
    {
        Registration r = Provider(&owner, "stamped", {MakePlace("Spot")}, [&stamp] { return stamp; });
        EXPECT_TRUE(moved()) << "added";
        Refresh(mine);
        EXPECT_EQ(m_fills, 1) << "Refresh fills as ForEach does";
        EXPECT_TRUE(moved()) << "filled";
        Refresh(mine);
        EXPECT_EQ(Visit(mine).size(), 1u);
        EXPECT_FALSE(moved()) << "neither refresh nor visit changed anything";
        stamp = 2;
        Refresh(mine);
        EXPECT_TRUE(moved()) << "refilled for its stamp";
        MarkStale(&owner);
        // Marking stale alone does not change the places, so the count stays until the refill.
        EXPECT_FALSE(moved()) << "not until it is refilled";
        Refresh(mine);
        EXPECT_TRUE(moved()) << "refilled when marked stale";
    }
    EXPECT_TRUE(moved()) << "dropped";
    // Three fills: the first, the one for stamp 2 and the one after MarkStale.
    EXPECT_EQ(m_fills, 3);
}

TEST_F(PlaceList, AQueryOfOtherKindsNeitherFillsNorVisits) {
    const char owner = 0;
    Registration r = Provider(&owner, "saved", {MakePlace("Spot")}, {}, 2000, 1 << kSavedPlace);
    Query query;
    query.kinds = 1 << kResource;
    // The provider's kinds do not meet the query's, so it is neither filled nor visited.
    EXPECT_TRUE(Visit(query).empty());
    EXPECT_EQ(m_fills, 0);
    query.source = "saved";
    query.kinds = kAllKinds;
    EXPECT_EQ(Visit(query), std::vector<std::string>{"Spot"});
    EXPECT_EQ(m_fills, 1);
}

TEST_F(PlaceList, PlacesWithoutASourceTakeTheProvidersName) {
    const char owner = 0;
    Place told = MakePlace("Told");
    told.source = "a friend";
    Registration r = Provider(&owner, "Notes", {MakePlace("Plain"), told});
    std::vector<std::string> sources;
    // Both places come from "Notes", but only the one without a source takes the provider's name.
    ForEach({}, [&sources](const Place& p) {
        if (p.name == "Plain" || p.name == "Told") sources.push_back(p.source);
    });
    EXPECT_EQ(sources, (std::vector<std::string>{"Notes", "a friend"}));

    Query bySource;
    bySource.source = "Notes";
    // "Told" is from this provider, yet its own source differs, so a query by source leaves it
    // out.
    EXPECT_EQ(Visit(bySource), std::vector<std::string>{"Plain"}) << "the provider and the place's source must agree";
}

TEST_F(PlaceList, QueryFilters) {
    const char owner = 0;
    Place trusted = MakePlace("Trusted", kResource, 0, 10, 10);
    trusted.trust = kWorked;
    Place far = MakePlace("Far", kSafeSpot, 0, 100, 10);
    Place nowhere = MakePlace("Nowhere", kSafeSpot, -1, 3, 4);
    Place nowhereFar = MakePlace("Nowhere far", kSafeSpot, -1, 30, 4);
    Place underground = MakePlace("Underground", kResource, 1, 10, 10);
    // Kind kResource + 32 is read as kResource.
    Place wide = MakePlace("Wide kind", kResource + 32, 0, 10, 10);  // only its low five bits count
    Place bank = MakePlace("Bank", kSafeSpot, 0, 0, 0);
    bank.detail = "opened twice";
    Registration r =
        Provider(&owner, "Filters", {trusted, far, nowhere, nowhereFar, underground, wide, bank});

    const auto query = [](auto change) {
        Query q;
        q.source = "Filters";
        change(q);
        return Visit(q);
    };
    using Names = std::vector<std::string>;
    // With no filters every place is visited, in the provider's order.
    EXPECT_EQ(query([](Query&) {}),
              (Names{"Trusted", "Far", "Nowhere", "Nowhere far", "Underground", "Wide kind", "Bank"}));
    EXPECT_EQ(query([](Query& q) { q.map = 1; }), Names{"Underground"});
    EXPECT_EQ(query([](Query& q) { q.minTrust = kWorked; }), Names{"Trusted"});
    EXPECT_EQ(query([](Query& q) { q.kinds = 1 << kResource; }), (Names{"Trusted", "Underground", "Wide kind"}));
    // A radius of 0 keeps only places on the query's tile and map; Underground has the tile but
    // map 1.
    EXPECT_EQ(query([](Query& q) {
                  q.map = 0;
                  q.radius = 0;
                  q.x = 10;
                  q.y = 10;
              }),
              (Names{"Trusted", "Wide kind"}));
    // The map is left at -1 here: Bank at (0, 0) on map 0 is excluded and Nowhere far at x 30 is
    // out of range.
    EXPECT_EQ(query([](Query& q) {
                  q.radius = 5;
                  q.x = 0;
                  q.y = 0;
              }),
              Names{"Nowhere"})
        << "a radius with map -1 keeps only places without a map";
    // Place text is compared lower-cased while the search text is not, so "bank" finds Bank and
    // "Bank" finds nothing.
    EXPECT_EQ(query([](Query& q) { q.search = "bank"; }), Names{"Bank"});
    EXPECT_EQ(query([](Query& q) { q.search = "Bank"; }), Names{}) << "the search text is not lower-cased";
    EXPECT_EQ(query([](Query& q) { q.search = "twice"; }), Names{"Bank"}) << "found in the detail";
    // The source "Filters" matches, so every place of the provider is found.
    EXPECT_EQ(query([](Query& q) { q.search = "filters"; }).size(), 7u) << "found in the source";
}

std::vector<std::string> WritePlace(Place place) {
    // Writing mode collects each field as one text cell.
    record::Fields writer(record::kWrite);
    SavedPlaceFields(writer, place);
    return writer.m_cells;
}

TEST(SavedPlaceFields, ReadingKeepsEveryPlaceWithinItsBounds) {
    struct Case {
        std::vector<std::string> cells;
        std::string name;
        int32_t map, x, y;
        std::string what;
        int32_t bad;
    };
    // Cells are name, map, x, y and what. Each missing cell counts one bad (the four-cell case has
    // 1, the one-cell case 4). A map too large or too small is held to 1000000 or -1000000 without
    // counting; "north" becomes -1 and counts; a negative map becomes -1 without counting; the
    // unreadable x and empty y each count one.
    const Case cases[] = {
        {{"Old Mill", "3", "-20", "4000", "a mill"}, "Old Mill", 3, -20, 4000, "a mill", 0},
        {{"Camp", "2000000", "-1000001", "12"}, "Camp", 1000000, -1000000, 12, "", 1},
        {{"Camp", "north", "1", "2", ""}, "Camp", -1, 1, 2, "", 1},
        {{"Camp", "-5", "1", "2", ""}, "Camp", -1, 1, 2, "", 0},
        {{"Camp", "7", "x", "", ""}, "Camp", 7, 0, 0, "", 2},
        {{"Camp"}, "Camp", -1, 0, 0, "", 4},
    };
    for (const Case& c : cases) {
        record::Fields reader(record::kRead, c.cells);
        Place place;
        SavedPlaceFields(reader, place);
        EXPECT_EQ(place.name, c.name);
        EXPECT_EQ(place.map, c.map) << c.cells.size() << " cells, map " << (c.cells.size() > 1 ? c.cells[1] : "");
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.y, c.y);
        EXPECT_EQ(place.what, c.what);
        EXPECT_EQ(reader.m_bad, c.bad) << c.name << " " << c.cells.size();
        // The trust is the same in every case, since no cell sets it.
        EXPECT_EQ(place.trust, kWrittenDown) << "nothing else is read";
    }

    Place place = MakePlace("Old Mill", kSavedPlace, 3, -20, 4000);
    // The '|' is kept as is in the cell.
    place.what = "a|mill";
    // The detail is not among the fields written.
    place.detail = "not stored";
    EXPECT_EQ(WritePlace(place), (std::vector<std::string>{"Old Mill", "3", "-20", "4000", "a|mill"}));
    record::Fields shared(record::kWriteShared);
    SavedPlaceFields(shared, place);
    EXPECT_EQ(shared.m_cells, WritePlace(place)) << "both writing modes write every cell";
    record::Fields names(record::kListNames);
    SavedPlaceFields(names, place);
    // Listing names gives the field names only and writes no cells.
    EXPECT_EQ(names.m_names, (std::vector<std::string>{"name", "map", "x", "y", "what"}));
    EXPECT_TRUE(names.m_cells.empty());
}

TEST(SavePlaceList, SavingTwoPlacesLeavesTheirKeysAndForeignKeys) {
    settings::g_mainSections.clear();
    // Old rows 0..4, a bare "places" key and a row count are there before saving; "placesx" and
    // "zoom" are foreign keys.
    settings::g_mainSections["Map"] = {{"places", "bare"}, {"places.rows", "5"}, {"places0", "a"},
                                       {"places1", "b"},   {"places2", "c"},     {"places3", "d"},
                                       {"places4", "e"},   {"placesx", "keep"},  {"zoom", "3"}};
    std::vector<Place> places = {MakePlace("Dry Well", 1, 2, 10, 20), MakePlace("Camp", 1, -1, 0, 4095)};
    settings::Schema schema;
    schema.List("places", places, SavedPlaceFields);
    Config section("Map");
    SavePlaceList(section, schema.m_entries[0], places);
    // The five old rows and the bare key are gone, leaving two rows of five cells joined by '|',
    // the last (what) empty; foreign keys stay.
    const settings::KeyValues expected = {{"places.rows", "2"},
                                          {"places0", "Dry Well|2|10|20|"},
                                          {"places1", "Camp|-1|0|4095|"},
                                          {"placesx", "keep"},
                                          {"zoom", "3"}};
    EXPECT_EQ(settings::g_mainSections["Map"], expected);

    // The settings list reads them back.
    std::vector<Place> saved = places;
    places.clear();
    // Loading through the same schema entry fills the list again from the saved rows.
    schema.Load(section);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].name, "Dry Well");
    EXPECT_EQ(places[1].map, -1);
    EXPECT_EQ(places[1].y, 4095);
    // Clears the global sections so later tests start empty.
    settings::g_mainSections.clear();
}

TEST(PlaceNames, KindsAndTrusts) {
    EXPECT_STREQ(KindName(kBank), "bank");
    EXPECT_STREQ(KindName(kLandmark), "landmark");
    // Kinds out of range, 14 and -1 here, both read as "place".
    EXPECT_STREQ(KindName(14), "place");
    EXPECT_STREQ(KindName(-1), "place");
    EXPECT_STREQ(TrustName(kLetYouDown), "let you down");
    EXPECT_STREQ(TrustName(kYours), "yours");
}

}  // namespace
}  // namespace ashen::places
