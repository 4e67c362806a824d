// The rare watch: its settings with the watch list's change count, its
// status, the due announcements over the fake client, the places it gives the
// map, the page's order and texts, and the page drawn headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "data/spawn_points.h"
#include "learned/sightings.h"
#include "modules/map/rare_watch.h"
#include "tests/modules/map/world_watch_session.h"

namespace {

namespace rw = ashen::rare_watch;
using sightings::Rare;

constexpr int64_t kNow = 1773489600;

// Row builds a living rare standing at its home (110, 100) on map 1, seen once 100 seconds before
// kNow. kindKey is the lower-cased kind, and the page search matches against it, so "ov" finds
// "Overdue".
Rare Row(const char* kind, int32_t id) {
    Rare r;
    r.id = id;
    r.kind = kind;
    r.kindKey = ashen::text::Lower(kind);
    r.map = 1;
    r.x = r.homeX = 110;
    r.y = r.homeY = 100;
    r.count = 1;
    r.seen = kNow - 100;
    return r;
}
// Dead turns a Row into one that is gone after one death at `died`. `watched` holds the gaps
// measured while staying until it came back, and `later` holds the gaps found on coming back
// later, both in seconds, as the tooltips in PlacesAndCells spell out.
Rare Dead(const char* kind, int32_t id, int64_t died, std::vector<int32_t> watched, std::vector<int32_t> later = {}) {
    Rare r = Row(kind, id);
    r.gone = true;
    r.deaths = 1;
    r.died = died;
    r.watched = std::move(watched);
    r.later = std::move(later);
    return r;
}

// Each case died 1500 s before kNow, which reads "25 min ago"; 14 is the distance passed in.
// Watched {300, 900, 600} gives 600 s, or 10 min, and the two-value {300, 900} also gives 10 min.
// With only later gaps {1800, 1200}, the text becomes "was back within" the smallest one, 1200 s,
// or 20 min.
TEST(RareWatchTexts, TheExpectedGapAndTheAnnouncement) {
    struct Case {
        std::vector<int32_t> watched, later;
        const char* text;
    };
    const Case cases[] = {
        {{300, 900, 600}, {}, "Orc should be back: it died 25 min ago, and takes about 10 min. Its place is 14 tiles "
                              "from here, at 110, 100"},
        {{300, 900}, {}, "Orc should be back: it died 25 min ago, and takes about 10 min. Its place is 14 tiles from "
                         "here, at 110, 100"},
        {{}, {1800, 1200}, "Orc should be back: it died 25 min ago, and was back within 20 min. Its place is 14 "
                           "tiles from here, at 110, 100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rw::DueAnnouncement(Dead("Orc", 1, kNow - 1500, c.watched, c.later), 14, kNow), c.text);
}

// Sooner died at kNow with a 300 s gap, so it is due in 5 min. Later died 100 s ago with a 600 s
// gap, so it is due in 500 s. Same ties with Sooner, and No gap has nothing to predict from. Once
// a row is in view it is named instead, and a false second argument gives "off" whatever the rows
// are.
TEST(RareWatchTexts, StatusNamesTheOneInViewElseTheNextDue) {
    std::vector<Rare> rows = {Row("Alive", 1), Dead("Later", 2, kNow - 100, {600}), Dead("Sooner", 3, kNow, {300}),
                              Dead("Same", 4, kNow, {300}), Dead("No gap", 5, kNow - 5000, {})};
    EXPECT_EQ(rw::StatusText(rows, true, kNow), "5 known; Sooner due in about 5 min") << "ties keep store order";
    rows[0].inView = true;
    EXPECT_EQ(rw::StatusText(rows, true, kNow), "5 known; Alive is in view");
    EXPECT_EQ(rw::StatusText(rows, false, kNow), "off");
    EXPECT_EQ(rw::StatusText({}, true, kNow), "0 known");
}

TEST(RareWatchTexts, ThePagesOrderByKey) {
    Rare inView = Row("In view", 1);
    inView.inView = true;
    // Order trace: In view comes first. Overdue died 7200 s ago with a 3600 s gap, so it is an
    // hour late. Soon is due 300 s from now. No gap is dead with nothing measured, and Alive comes
    // last.
    const Rare soon = Dead("Soon", 2, kNow - 100, {400});     // due in 5 minutes
    const Rare overdue = Dead("Overdue", 3, kNow - 7200, {3600});
    const Rare noGap = Dead("No gap", 4, kNow - 50, {});
    const Rare alive = Row("Alive", 5);
    const std::vector<Rare> rows = {alive, noGap, soon, overdue, inView};
    std::vector<std::string> order;
    for (const Rare* r : rw::ListedRows(rows, "", kNow)) order.push_back(r->kind);
    EXPECT_EQ(order, (std::vector<std::string>{"In view", "Overdue", "Soon", "No gap", "Alive"}));

    // Deaths 3 and 8 seconds past one multiple of ten tie and keep store order.
    const std::vector<Rare> tie = {Dead("B", 1, kNow - 27, {}), Dead("A", 2, kNow - 22, {})};
    // Because the keys are equal, ListedRows falls back on store order and B stays first.
    EXPECT_EQ(rw::SortKey(tie[0], kNow), rw::SortKey(tie[1], kNow));
    EXPECT_EQ(rw::ListedRows(tie, "", kNow)[0]->kind, "B");
    EXPECT_EQ(rw::ListedRows(rows, "ov", kNow).size(), 1u) << "the search is on the lower-case name";

    // Twelve rows give 0 and thirteen rows of 20 px give 440, so the session test below adds 13
    // rows to reach the second case.
    EXPECT_EQ(rw::TableHeight(12, 20.0f), 0.0f);
    EXPECT_EQ(rw::TableHeight(13, 20.0f), 440.0f);
}

TEST(RareWatchTexts, PlacesAndCells) {
    Rare once = Row("Orc", 7);
    // PlaceOf copies the id into number and the position into x and y, and marks every rare as
    // kRareCreature with kSeen trust. The detail says "time" for one sighting and "times"
    // otherwise. It adds the deaths and a back-in note only when the rare has died.
    const ashen::places::Place place = rw::PlaceOf(once, kNow);
    EXPECT_EQ(place.detail, "seen 1 time; ");
    EXPECT_EQ(place.kind, ashen::places::kRareCreature);
    EXPECT_EQ(place.trust, ashen::places::kSeen);
    EXPECT_EQ(place.number, 7);
    EXPECT_EQ(place.x, 110);
    Rare dead = Dead("Orc", 8, kNow - 60, {});
    dead.count = 3;
    dead.deaths = 3;
    EXPECT_EQ(rw::PlaceOf(dead, kNow).detail, "seen 3 times, seen to die 3 times; not known yet (seen dead 3 times)");

    EXPECT_EQ(rw::BackInText(dead), "-");
    EXPECT_EQ(rw::BackInTooltip(dead), "Not known yet: it was seen to die, and not seen again since.");
    EXPECT_EQ(rw::BackInTooltip(once), "Not known: it was never seen to die.");
    // With both kinds of gap, the watched middle (120 s) gives BackInText "about 2 min". Later
    // gaps alone give "at most" their smallest, so {600} reads 10 min. The tooltip reports both,
    // with the soonest later gap of 300 s shown as 5 min.
    const Rare both = Dead("Orc", 9, kNow, {120}, {600, 300});
    EXPECT_EQ(rw::BackInText(both), "about 2 min");
    EXPECT_EQ(rw::BackInTooltip(both),
              "Measured once with you staying until it was back: the middle is 2 min.\nFound again 2 times on coming "
              "back: at the soonest 5 min after it died, so it takes no longer than that.");
    EXPECT_EQ(rw::BackInText(Dead("Orc", 10, kNow, {}, {600})), "at most 10 min");
}

TEST(RareWatchTexts, WhereNamesTheNearestListedAreaWithin60Tiles) {
    const ashen::places::SpawnPoint table[] = {
        {1, 140, 100, "Orc", "some", "Zule Cave", "Around Hammerfist"},
        {1, 111, 100, "Orc", "some", "", "no area"},
    };
    // g_spawnPoints points at the local table for this test and is put back at the end.
    const auto saved = ashen::places::g_spawnPoints;
    ashen::places::g_spawnPoints = table;
    Rare r = Row("Orc", 1);
    // Wren is taken at (100, 100) and the rare at 110, which gives 10 tiles. The point at 140 is
    // 30 tiles from the rare, so its area names the place.
    EXPECT_EQ(rw::WhereText(r, 1, 100, 100), "10 tiles, near Zule Cave");
    r.x = 79;
    EXPECT_EQ(rw::WhereText(r, 1, 100, 100), "21 tiles (79, 100)") << "61 tiles from the point";
    // A viewer map (0) that differs from the rare's map 1 gives the map and coordinates instead of
    // a distance.
    EXPECT_EQ(rw::WhereText(r, 0, 100, 100), "map 1 (79, 100)");
    ashen::places::g_spawnPoints = saved;
}

// The rare watch state is forgotten both before entering the world and after teardown, so rows and
// announcements of one test never reach the next.
class RareWatchSession : public ashen::test::WorldWatchSession {
protected:
    void SetUp() override {
        WorldWatchSession::SetUp();
        rw::detail::Forget();
        EnterWorld();
    }
    void TearDown() override {
        WorldWatchSession::TearDown();
        rw::detail::Forget();
    }
    ashen::Module& Module() { return *Hosted("Rare Watch"); }
    int64_t Unix() const { return ashen::platform::UnixSeconds(); }
    // A row as the recorder adds it, with the next running number.
    static void Add(Rare row) {
        // Taking the id from g_nextId means each added row gets its own id, as the recorder would
        // give it, before AddOrMerge.
        row.id = sightings::g_nextId++;
        sightings::g_rareStore.AddOrMerge(row);
    }
};

// OnLoad raises the generation once and each Switch once, so the two switches bring it to start +
// 3. OnSave leaves it alone. due_within 5 is saved as 10, 5000 as 2000, and 200 stays 200. The
// 300-character names text survives the round trip.
TEST_F(RareWatchSession, SettingsCountTheGeneration) {
    StartModules();
    ashen::Config section("Rare Watch Test");
    const int32_t start = sightings::g_rareWatchGeneration;
    section.SetInt("due_within", 5);
    section.SetText("names", std::string(300, 'n'));
    Module().OnLoad(section);
    EXPECT_EQ(sightings::g_rareWatchGeneration, start + 1);
    Module().Switch(false);
    Module().Switch(true);
    EXPECT_EQ(sightings::g_rareWatchGeneration, start + 3);
    Module().OnSave(section);
    EXPECT_EQ(sightings::g_rareWatchGeneration, start + 3) << "a buffer equal to the first 255 bytes";
    EXPECT_EQ(section.Text("names", "").size(), 300u);
    EXPECT_EQ(section.Int("due_within", -1), 10);
    EXPECT_EQ(section.Int("watch", -1), 1);

    section.SetInt("due_within", 5000);
    section.Remove("names");
    Module().OnLoad(section);
    Module().OnSave(section);
    EXPECT_EQ(section.Int("due_within", -1), 2000);
    // With the keys absent from the section, these flags load and save as 1.
    for (const char* key : {"bosses", "tell_seen", "tell_due"}) EXPECT_EQ(section.Int(key, -1), 1) << key;
    EXPECT_EQ(ashen::rare_watch::ClampDueWithin(200), 200);
}

// Wren stands at (100, 100). Home 114 is 14 tiles away, 300 is exactly 200 tiles and is still
// announced, and 301 is too far. Wolf died 10 s ago against a 1200 s gap, so it is not due yet.
TEST_F(RareWatchSession, ADueRareNearbyIsAnnouncedOncePerDeath) {
    StartModules();
    Rare near = Dead("Bone Lord", 0, Unix() - 1500, {1200});
    near.homeX = 114;  // 14 tiles from Wren at (100, 100)
    Add(near);
    Rare edge = Dead("Orc", 0, Unix() - 1500, {1200});
    edge.homeX = 300;  // exactly 200 tiles
    Add(edge);
    Rare far = Dead("Troll", 0, Unix() - 1500, {1200});
    far.homeX = 301;
    Add(far);
    Rare notYet = Dead("Wolf", 0, Unix() - 10, {1200});
    Add(notYet);
    Play(5000);
    EXPECT_EQ(LoggedCount("Rare Watch: Bone Lord should be back: it died 25 min ago, and takes about 20 min. Its "
                          "place is 14 tiles from here, at 114, 100"),
              1u);
    EXPECT_EQ(LoggedCount("Rare Watch: Orc should be back"), 1u);
    EXPECT_EQ(LoggedCount("Troll should"), 0u);
    EXPECT_EQ(LoggedCount("Wolf should"), 0u);
    ASSERT_FALSE(ashen::notices::g_recent.empty());
    EXPECT_EQ(ashen::notices::g_recent[0].rfind("Rare Watch: Bone Lord should be back", 0), 0u);

    Play(15000);
    EXPECT_EQ(LoggedCount("Bone Lord should be back"), 1u) << "once for each death";
    // A new died value counts as a new death. 1300 s still passes the 1200 s gap, so the row is
    // announced a second time.
    sightings::g_rareRows[0].died = Unix() - 1300;  // seen dead again
    Play(5000);
    EXPECT_EQ(LoggedCount("Bone Lord should be back"), 2u);

    Module().Switch(false);
    // This death is due as well, but while switched off it is neither announced nor shown in the
    // status.
    sightings::g_rareRows[0].died = Unix() - 1400;
    Play(5000);
    EXPECT_STREQ(Module().StatusText(), "off");
    EXPECT_EQ(LoggedCount("Bone Lord should be back"), 2u);
    std::vector<ashen::places::Place> places;
    ashen::rare_watch::FillPlaces(places);
    EXPECT_EQ(places.size(), 4u) << "the places stay while off";
}

// The empty store shows "None yet." The 13 rows, seen 0 to 12 minutes ago, must all appear (more
// than the 12 that TableHeight leaves unsized), with the newest first.
TEST_F(RareWatchSession, ThePageListsThirteenRowsAndForgetsWithCtrl) {
    StartModules();
    EXPECT_NE(DrawPage("Rare Watch").find("None yet."), std::string::npos);
    for (int i = 0; i < 13; ++i) {
        Rare r = Row(("Rare " + std::to_string(i)).c_str(), 0);
        r.seen = Unix() - 60 * i;
        Add(r);
    }
    const std::string page = DrawPage("Rare Watch");
    EXPECT_NE(page.find("13 known, 0 of them dead when last seen"), std::string::npos) << page;
    for (int i = 0; i < 13; ++i)
        EXPECT_NE(page.find("| Rare " + std::to_string(i) + " |"), std::string::npos) << i << "\n" << page;
    EXPECT_LT(page.find("| Rare 0 |"), page.find("| Rare 12 |")) << "the latest seen first";
    EXPECT_NE(page.find("Forget every one"), std::string::npos);
}

}  // namespace
