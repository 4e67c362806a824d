// The Map module: its layers, its settings and their keys, the map requests
// of other pages it takes, and its window over the fake client's map.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/client_string.h"
#include "core/host/registry.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "modules/map/map.h"
#include "places/list_helpers.h"
#include "places/place_list.h"
#include "places/player_map.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"
#include "tests/modules/map/map_window_point.h"
#include "tests/modules/map/memory_texture.h"
#include "tests/support/headless_frame.h"
#include "tests/support/module_session.h"
#include "tests/support/test_support.h"

namespace {

using ashen::test::Has;
using ashen::places::MapRequest;

// A request is taken only while the character is in the world, and only for a map that is not
// negative and equals the character's map. Map 0 counts, but -1 matching -1 is refused, and so is
// a match made outside the world.
TEST(MapRequests, OnlyRequestsForTheCharactersMapInTheWorldAreTaken) {
    struct Case {
        int32_t map;
        bool inWorld;
        int32_t playerMap;
        bool taken;
    };
    const std::vector<Case> cases = {
        {1, true, 1, true}, {0, true, 0, true}, {2, true, 1, false}, {1, false, 1, false}, {-1, true, -1, false},
    };
    for (const Case& c : cases) {
        // Every request is marked pending and only the map varies, so each outcome rests on the
        // map, the world flag and the character's map alone.
        MapRequest request;
        request.pending = true;
        request.map = c.map;
        EXPECT_EQ(ashen::map::TakesRequest(request, c.inWorld, c.playerMap), c.taken)
            << c.map << " " << c.inWorld << " " << c.playerMap;
    }
}

// Negative zooms show as fractions, -n giving 1 over 2 to the power n, so -3 gives 1/8. Positive
// zooms show the factor followed by x.
TEST(MapZoomText, AsTheToolBarShowsIt) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {-3, "1/8"}, {-2, "1/4"}, {-1, "1/2"}, {1, "1x"}, {6, "6x"}, {8, "8x"}};
    for (const auto& [zoom, text] : cases) EXPECT_EQ(ashen::map::ZoomText(zoom), text) << zoom;
}

// ObjectLayer returns a layer index in kLayers' order, 0 for enemies and 1 for players, or -1 when
// no mark is drawn.
TEST(MapMarks, EnemiesAndOtherPlayersByWhatTheObjectIs) {
    struct Case {
        const char* what;
        bool attackable, friendly;
        int64_t msSinceHit;
        bool inUse, playerCharacter, self;
        int32_t layer;
    };
    // A friendly object that hit counts as an enemy for under 8000 ms, so 7999 gives layer 0 and
    // 8000 gives -1; a msSinceHit of -1 means no hit. An attackable player goes to the enemy layer
    // rather than the player layer. A player not in use, the character itself and a non-attackable
    // friendly creature get no mark.
    const std::vector<Case> cases = {
        {"a hostile creature", true, false, -1, true, false, false, 0},
        {"a friendly creature", true, true, -1, true, false, false, -1},
        {"a friendly one that just hit", true, true, 7999, true, false, false, 0},
        {"a friendly one that hit 8 s ago", true, true, 8000, true, false, false, -1},
        {"a hostile player", true, false, -1, true, true, false, 0},
        {"another player", false, false, -1, true, true, false, 1},
        {"a player not in use", false, false, -1, false, true, false, -1},
        {"the player", false, false, -1, true, true, true, -1},
        {"a bystander", false, true, -1, true, false, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ashen::map::ObjectLayer(c.attackable, c.friendly, c.msSinceHit, c.inUse, c.playerCharacter, c.self),
                  c.layer)
            << c.what;
    }
}

// With no byte mixed in, the empty text hashes to FNV-1a's starting value.
TEST(MapMarks, LabelKeysAreFnv1aOfTheTextThenTheTile) {
    EXPECT_EQ(ashen::map::TextKey(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(ashen::map::TextKey("a"), 0xaf63dc4c8601ec8cull);
    const uint64_t key = ashen::map::TextKey("Bank");
    // The tile's x and y are mixed in order, so swapping them gives another key, while the same
    // inputs always give the same key.
    EXPECT_NE(ashen::map::IdentityKey(key, 1, 2), ashen::map::IdentityKey(key, 2, 1));
    EXPECT_EQ(ashen::map::IdentityKey(key, 1, 2), ashen::map::IdentityKey(key, 1, 2));
}

// The view is 400 by 300 at the origin with its centre at (200, 150); an arrow's tip sits 10 px
// inside the edge it points through.
TEST(MapMarks, EdgeArrowsSitOnTheInnerEdgeTowardsTheTarget) {
    ashen::map::EdgeArrow a;
    EXPECT_FALSE(ashen::map::EdgeArrowAt(0, 0, 400, 300, 200, 150, a)) << "the target at the centre";
    // A view 20 px wide leaves nothing between two 10 px insets, so no arrow is made even for a
    // far target.
    EXPECT_FALSE(ashen::map::EdgeArrowAt(0, 0, 20, 300, 1000, 150, a)) << "no inner area";
    // A target far to the right at the centre's height puts the tip at 400 - 10 = 390 and points
    // the arrow straight right.
    ASSERT_TRUE(ashen::map::EdgeArrowAt(0, 0, 400, 300, 5000, 150, a));
    EXPECT_FLOAT_EQ(a.tipX, 390);  // 10 px in from the right edge
    EXPECT_FLOAT_EQ(a.tipY, 150);
    EXPECT_FLOAT_EQ(a.ux, 1);
    // A target far above puts the tip 10 px below the top and points the arrow straight up.
    ASSERT_TRUE(ashen::map::EdgeArrowAt(0, 0, 400, 300, 200, -1000, a));
    EXPECT_FLOAT_EQ(a.tipY, 10);
    EXPECT_FLOAT_EQ(a.uy, -1);
}

// Sources are matched whole and with case. 'our notes' and 'the community map' go to layer 11
// whatever the kind. 'the DU Vozuvuda' splits by kind into layers 10 and 9. Any source not named
// falls to layer 3, and so does 'Our notes' with its capital.
TEST(MapPlaces, LayersBySourceThenKind) {
    namespace places = ashen::places;
    struct Case {
        const char* source;
        int32_t kind;
        int32_t layer;
    };
    const std::vector<Case> cases = {
        {"our notes", places::kPerson, 11},   {"the community map", places::kBank, 11},
        {"the DU Vozuvuda", places::kWay, 10}, {"the DU Vozuvuda", places::kCreatures, 9},
        {"Shops and Banks", places::kBank, 4}, {"Shops and Banks", places::kMerchant, 5},
        {"Stations", places::kStation, 6},     {"Spawns Seen", places::kCreatures, 7},
        {"Rare Watch", places::kRareCreature, 8}, {"anyone", places::kWaypoint, 3},
        {"anyone", places::kPerson, 3},        {"My places", places::kSavedPlace, 3},
        {"Our notes", places::kPerson, 3} /* whole, exact matches only */,
    };
    for (const Case& c : cases) EXPECT_EQ(ashen::map::PlaceLayer(c.source, c.kind), c.layer) << c.source << " " << c.kind;
}

// Against 10, levels 11 to 13 take yellow, while 14 and the level -1 take red. Levels 10 and 1
// keep layer 9's own colour.
TEST(MapPlaces, SpawnColoursByLevel) {
    const uint32_t red = 0xFF505AFFu, yellow = 0xFF50D7FFu, own = ashen::map::kLayers[9].colour;
    const std::vector<std::pair<int32_t, uint32_t>> cases = {{-1, red}, {14, red}, {13, yellow}, {11, yellow},
                                                             {10, own}, {1, own}};
    for (const auto& [level, colour] : cases) EXPECT_EQ(ashen::map::SpawnColour(level, 10), colour) << level;
}

// After distances 20 down to 1 have been offered, the list holds 1 to 8. 'second at 8' ties with
// 'at 8', goes after it and so falls ninth and off the list. 'second at 3' goes after 'at 3' and
// pushes 'at 8' out.
TEST(MapPlaces, TheNearestEightNearestFirstTheEarlierOfEqualDistances) {
    std::vector<ashen::map::FoundPlace> nearest;
    // The first field is the distance the list is ordered by; the fourth and fifth are the tile.
    for (int32_t d = 20; d >= 1; --d) ashen::map::OfferNearest(nearest, {d, "at " + std::to_string(d), "", d, 0});
    ashen::map::OfferNearest(nearest, {8, "second at 8", "", 0, 0});
    ashen::map::OfferNearest(nearest, {3, "second at 3", "", 0, 0});
    std::vector<std::string> names;
    for (const auto& f : nearest) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"at 1", "at 2", "at 3", "second at 3", "at 4", "at 5", "at 6", "at 7"}));
}

// The tooltip reads kind, name, then source and trust in brackets; a non-empty detail follows on a
// line of its own.
TEST(MapPlaces, TooltipsSayKindNameSourceAndTrust) {
    ashen::places::Place p;
    p.name = "Camp";
    p.kind = ashen::places::kSavedPlace;
    p.source = "My places";
    p.trust = ashen::places::kYours;
    EXPECT_EQ(ashen::map::PlaceTooltip(p), "saved place: Camp (My places; yours)");
    p.detail = "by the well";
    EXPECT_EQ(ashen::map::PlaceTooltip(p), "saved place: Camp (My places; yours)\nby the well");
    // Two places that differ only in their source must still get different keys.
    ashen::places::Place q = p;
    q.source = "Stations";
    EXPECT_NE(ashen::map::PlaceKey(p), ashen::map::PlaceKey(q));
}

// The twelve flags as a string of 0 and 1, layer 0 first.
std::string Flags(const ashen::map::LayerShow& s) {
    std::string out;
    // Flags are written in index order, so position 4 of the string is layer 4, banks by kLayers'
    // keys.
    for (const bool on : s.show) out += on ? '1' : '0';
    return out;
}

// Each case starts from the flags '110011001011', which show layers 0, 1, 4, 5, 8, 10 and 11.
TEST(MapLayersPanel, ShowingOneLayerAloneAndBack) {
    namespace map = ashen::map;
    // Layer indices follow kLayers' keys: 4 is banks and 6 is stations.
    constexpr int32_t kBanks = 4, kStations = 6;
    struct Step {
        char click;  // 'r' right, 'l' left, 'g' group "Places and services", 'p' preset Towns
        int32_t layer;
        const char* flags;
        int32_t only;
    };
    // A right click shows one layer alone and records it in only. Right-clicking the layer shown
    // alone brings back the flags from before the first alone, even after a second layer was made
    // alone in between. A left click while one layer is alone adds to the flags as they stand and
    // ends the alone state, so a later return restores '000010100000'. Group 1 covers layers 3 to
    // 6: with some of them shown a click shows all, and with all shown it hides all. A preset
    // replaces the flags and ends the alone state.
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"alone, another alone, then back",
         {{'r', kBanks, "000010000000", kBanks},
          {'r', kStations, "000000100000", kStations},
          {'r', kStations, "110011001011", -1}}},
        {"alone, then a left click keeps the flags as they are",
         {{'r', kBanks, "000010000000", kBanks},
          {'l', kStations, "000010100000", -1},
          {'r', kBanks, "000010000000", kBanks},
          {'r', kBanks, "000010100000", -1}}},
        {"a group shows all, then hides all",
         {{'g', 0, "110111101011", -1}, {'g', 0, "110000001011", -1}}},
        {"a preset ends showing one alone", {{'r', kBanks, "000010000000", kBanks}, {'p', 0, "001111100011", -1}}},
    };
    for (const auto& [what, steps] : cases) {
        map::LayerShow s;
        for (const char* c = "110011001011"; *c; ++c) s.show[c - "110011001011"] = *c == '1';
        for (const Step& step : steps) {
            if (step.click == 'r') map::RightClickLayer(s, step.layer);
            if (step.click == 'l') map::ClickLayer(s, step.layer);
            if (step.click == 'g') map::ClickGroup(s, map::kGroups[1]);
            if (step.click == 'p') map::ApplyPreset(s, map::kPresets[2].mask);
            EXPECT_EQ(Flags(s), step.flags) << what;
            EXPECT_EQ(s.only, step.only) << what;
        }
    }
    // ShownInGroup counts the shown layers of the group: layer 0 alone gives 1, and adding layers
    // 1 and 2 gives 3.
    map::LayerShow s;
    s.show[0] = true;
    EXPECT_EQ(map::ShownInGroup(s, map::kGroups[0]), 1);
    s.show[1] = s.show[2] = true;
    EXPECT_EQ(map::ShownInGroup(s, map::kGroups[0]), 3);
}

// Builds a place from the six fields the tests vary; every other field keeps its default.
ashen::places::Place At(const char* name, int32_t kind, const char* source, int32_t map, int32_t x, int32_t y) {
    ashen::places::Place p;
    p.name = name;
    p.kind = kind;
    p.source = source;
    p.map = map;
    p.x = x;
    p.y = y;
    return p;
}

// The community box governs the source 'the community map', not banks as such, so the same bank
// from 'Shops and Banks' stays without that box but goes without shops. Creature spawns show only
// while a search is typed, and then they obey the monsters box. Saved places stay with every box
// off, and a person from 'our notes' ignores the shops box.
TEST(MapFinder, WhatTheCheckBoxesKeep) {
    namespace places = ashen::places;
    using ashen::map::FinderFilter;
    struct Case {
        places::Place place;
        FinderFilter filter;
        bool searching;
        bool kept;
    };
    // Each named filter turns one box off; all keeps the defaults.
    FinderFilter all, noCommunity, noMonsters, noShops, noDungeons;
    noCommunity.community = false;
    noMonsters.monsters = false;
    noShops.shops = false;
    noDungeons.dungeons = false;
    const std::vector<Case> cases = {
        {At("Bank", places::kBank, "the community map", 0, 0, 0), all, false, true},
        {At("Bank", places::kBank, "the community map", 0, 0, 0), noCommunity, false, false},
        {At("Bank", places::kBank, "Shops and Banks", 0, 0, 0), noCommunity, false, true},
        {At("Bank", places::kBank, "Shops and Banks", 0, 0, 0), noShops, false, false},
        {At("Wolf", places::kCreatures, "the DU Vozuvuda", 0, 0, 0), all, false, false},
        {At("Wolf", places::kCreatures, "the DU Vozuvuda", 0, 0, 0), all, true, true},
        {At("Wolf", places::kCreatures, "the DU Vozuvuda", 0, 0, 0), noMonsters, true, false},
        {At("Boss", places::kRareCreature, "Rare Watch", 0, 0, 0), all, true, true},
        {At("Cave", places::kWay, "the DU Vozuvuda", 0, 0, 0), noDungeons, false, false},
        {At("Camp", places::kSavedPlace, "My places", 0, 0, 0), FinderFilter{false, false, false, false}, false, true},
        {At("Guide", places::kPerson, "our notes", 0, 0, 0), noShops, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ashen::map::FinderKeeps(c.place, c.filter, c.searching), c.kept)
            << c.place.name << " from " << c.place.source;
    }
}

// Places on map 3 come first, ordered by distance from (10, 10). 'here' is at 0 and 'two' comes
// next, then 'five a' and 'five b', both at 5, in their visit order. Places on other maps follow
// in visit order.
TEST(MapFinder, ThisMapFirstNearestFirstTheRestInVisitOrder) {
    namespace places = ashen::places;
    std::vector<places::Place> found = {
        At("far away", 0, "", 7, 0, 0),  At("five a", 0, "", 3, 15, 10), At("elsewhere", 0, "", -1, 0, 0),
        At("here", 0, "", 3, 10, 10),    At("five b", 0, "", 3, 10, 5),  At("two", 0, "", 3, 12, 11),
    };
    const auto names = [](const std::vector<const places::Place*>& list) {
        std::vector<std::string> out;
        for (const places::Place* p : list) out.push_back(p->name);
        return out;
    };
    std::vector<const places::Place*> visited;
    for (const places::Place& p : found) visited.push_back(&p);
    // SortFound reorders the pointers in place, so each run starts from a fresh copy of the visit
    // order.
    std::vector<const places::Place*> sorted = visited;
    ashen::map::SortFound(sorted, 3, 10, 10);
    EXPECT_EQ(names(sorted),
              (std::vector<std::string>{"here", "two", "five a", "five b", "far away", "elsewhere"}));
    sorted = visited;
    ashen::map::SortFound(sorted, -1, 10, 10);  // not in the world: the visit order
    EXPECT_EQ(names(sorted), names(visited));
}

// The keys' order is the index order that the flag strings in the tests above follow.
TEST(MapLayers, TwelveLayersWithTheirSettingsKeys) {
    std::vector<std::string> keys;
    for (const ashen::map::Layer& layer : ashen::map::kLayers) keys.push_back(layer.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"enemies", "players", "party", "places", "banks", "merchants",
                                              "stations", "seen", "rares", "spawns", "entrances", "catalog"}));
    EXPECT_EQ(ashen::map::kLayers[0].colour, 0xFF4646FFu);
    EXPECT_STREQ(ashen::map::kLayers[11].group, "From the maps of others");
}

// Sessions with the modules started over a fake client, a settings file named Tarnwick.ini in the
// session's folder, and the global map request cleared around each test.
class MapModule : public ashen::test::ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        // The request is cleared after the base setup, so no request left by another test is
        // pending when the modules start.
        ashen::places::g_mapRequest = {};
    }
    void TearDown() override {
        ashen::places::g_mapRequest = {};
        ModuleSession::TearDown();
    }
    void EnterWorld() {
        // The character Wren enters the world, and map 1 gets the name Silverthorn Mines, which
        // the window and the page show.
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        m_game.AddGameMap(1, 4, 4, "Silverthorn Mines");
    }
    void StartWith(const std::string& ini) {
        // The file must be written before StartModules, when the modules read their settings. A
        // failed write ends this helper and fails the test.
        ASSERT_EQ(ashen::platform::WriteWhole(m_folder / "Tarnwick.ini", ini, false), ashen::platform::kOk);
        StartModules();
    }
    std::string Ini() const { return Read("Tarnwick.ini"); }
};

TEST_F(MapModule, SettingsAreReadSnappedAndWrittenUnderTheirKeys) {
    EnterWorld();
    // zoom = 7 comes back as 6. Keys absent from the file are written with the values checked
    // below: window 0, hotkey 0, layers_panel 1, and show_enemies and show_catalog 1.
    StartWith("[Map]\nzoom = 7\nshow_spawns = 0\nlabels = 0\n");
    Save();
    const std::string ini = Ini();
    for (const char* line : {"window = 0", "hotkey = 0", "labels = 0", "layers_panel = 1", "zoom = 6",
                             "show_enemies = 1", "show_spawns = 0", "show_catalog = 1"}) {
        EXPECT_TRUE(Has(ini, line)) << line << "\n" << ini;
    }
}

TEST_F(MapModule, ARequestForTheCharactersMapOpensTheWindowOnce) {
    EnterWorld();
    StartModules();
    ashen::Module* map = Hosted("Map");
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsOn());
    const int32_t here = ashen::nav::PlayerMap();
    ASSERT_GE(here, 0);

    // The fields are, in order, pending, map, x, y and the name shown on the ring's clear button;
    // this request is for a map other than the character's.
    ashen::places::g_mapRequest = {true, here + 1, 10, 10, "Elsewhere"};
    Play(100);
    EXPECT_FALSE(ashen::places::g_mapRequest.pending) << "dropped, not kept for later";
    EXPECT_FALSE(map->IsOn());

    // A request for the character's own map is taken: it is cleared, the window opens and the
    // window gains a clear button named after it.
    ashen::places::g_mapRequest = {true, here, 90, 95, "Old Bank"};
    Play(100);
    EXPECT_FALSE(ashen::places::g_mapRequest.pending);
    EXPECT_TRUE(map->IsOn());
    EXPECT_STREQ(map->StatusText(), "the window is open");
    const std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "Follow me")) << text;
    EXPECT_TRUE(Has(text, "[ Clear \"Old Bank\" ]")) << text;
    // The map's name, as UseRecorder (hosted by Knowledge) learned it.
    EXPECT_TRUE(Has(text, "Silverthorn Mines - you are at 100, 100")) << text;
    EXPECT_TRUE(Has(text, "[ Towns ]")) << "the layers panel";


    // Turning the module off is saved as window = 0.
    map->Switch(false);
    Save();
    EXPECT_TRUE(Has(Ini(), "window = 0"));
}

// Place names far longer than a line are cut on a character boundary before
// the figures after them, so that the figures show.
TEST_F(MapModule, LongPlaceNamesKeepTheFiguresAfterThem) {
    EnterWorld();
    const std::string name = ashen::test::LongName(10000);
    // Rows read name|map|x|y|what. Map 7 has no name here, so my places gives it by number.
    StartWith("[Map]\nplaces.rows = 1\nplaces0 = " + name + "|7|104|100|\n");
    const std::string text = DrawPage("Map");
    EXPECT_TRUE(ashen::test::ShowsCutBefore(text, name, " (104, 100)\n")) << "the finder's row";
    EXPECT_TRUE(ashen::test::ShowsCutBefore(text, name, " (104, 100 on map 7)")) << "my places";
}

// Empty names and names with |, ;, CR or LF are refused. A backslash is allowed and is written
// doubled, as the saved places cases show.
TEST(MapSavedPlaces, NamesThatMaySaveAndHowTheListShowsThem) {
    const std::vector<std::pair<std::string, bool>> names = {
        {"Dry Well", true}, {"", false}, {"a|b", false}, {"a;b", false}, {"a\rb", false}, {"a\nb", false},
        {"back\\slash", true}};
    for (const auto& [name, savable] : names) EXPECT_EQ(ashen::map::SavableName(name), savable) << name;
    ashen::places::Place mine;
    mine.name = "Camp";
    // AsListed marks each saved place as kind kSavedPlace, source 'My places' and trust yours.
    const std::vector<ashen::places::Place> listed = ashen::map::AsListed({mine});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].kind, ashen::places::kSavedPlace);
    EXPECT_EQ(listed[0].source, "My places");
    EXPECT_EQ(listed[0].trust, ashen::places::kYours);
}

// The saved places as the global list shows them: name, map, x, y, what.
std::vector<std::string> Listed() {
    std::vector<std::string> out;
    ashen::places::Query query;
    query.source = "My places";
    // Walks the global list for the source 'My places', checks that each row is a saved place of
    // yours, and formats it as name,map,x,y,what.
    ashen::places::ForEach(query, [&](const ashen::places::Place& p) {
        EXPECT_EQ(p.kind, ashen::places::kSavedPlace);
        EXPECT_EQ(p.trust, ashen::places::kYours);
        out.push_back(p.name + "," + std::to_string(p.map) + "," + std::to_string(p.x) + "," + std::to_string(p.y) +
                      "," + p.what);
    });
    return out;
}

TEST_F(MapModule, ThePageListsWhereTheCharacterIsTheFinderAndMyPlaces) {
    EnterWorld();
    // Camp on map 1 is 4 tiles from the character at (100, 100). Lost on map -1 gets no distance,
    // only its map number.
    StartWith("[Map]\nplaces.rows = 2\nplaces0 = Camp|1|104|100|\nplaces1 = Lost|-1|0|0|\n");
    const std::string text = DrawPage("Map");
    for (const char* line : {"you are at 100, 100", "Show the map window", "Find a place, a monster or a service",
                             "4 tiles  saved place: Camp", "map -1  saved place: Lost (0, 0)",
                             "Camp (104, 100 on Silverthorn Mines)", "Lost (0, 0 on map -1)", "[ Save where I stand ]"}) {
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    }
    // The finder's rows follow the character's steps and the places saved.
    m_game.MoveObject(1001, 102, 100, 1);
    std::string moved = DrawPage("Map");
    EXPECT_TRUE(Has(moved, "2 tiles  saved place: Camp")) << moved;
    const char owner = 0;
    // A second source of places of kind kPlace yields Well on map 1 at (102, 99), one tile from
    // the character, and the next draw of the page lists it.
    const ashen::places::Registration well = ashen::places::Register(
        &owner, "Test places", 1 << ashen::places::kPlace,
        [](std::vector<ashen::places::Place>& out) {
            ashen::places::Place place;
            place.map = 1;
            place.x = 102;
            place.y = 99;
            place.name = "Well";
            out.push_back(place);
        },
        nullptr, 0);
    moved = DrawPage("Map");
    EXPECT_TRUE(Has(moved, "1 tiles  place: Well")) << moved;
}

TEST_F(MapModule, SavedPlacesReadFromTheSettingsAndWrittenBack) {
    struct Case {
        const char* what;
        const char* section;
        std::vector<std::string> listed;
        std::vector<std::string> written;
        std::vector<std::string> gone;
    };
    // Rows are read one by one. A count of 3 with row 1 absent lists two places and writes them
    // back as rows 0 and 1 with a count of 2. The short row 'C|3' fills x and y with 0 and leaves
    // what empty, and an escaped pipe stays in the name. Out of bounds, map -7 becomes -1 and x
    // 2000000 becomes 1000000, while y -3 stays. The older form without places.rows reads rows by
    // number, 2 before 10, and its old keys are dropped on writing. A doubled backslash reads as
    // one and is written doubled again.
    const std::vector<Case> cases = {
        {"none", "", {}, {"places.rows = 0"}, {"places0"}},
        {"a count of 3 with rows 0 and 2", "places.rows = 3\nplaces0 = A\\|B|1|2|3|w\nplaces2 = C|3\n",
         {"A|B,1,2,3,w", "C,3,0,0,"},
         {"places.rows = 2", "places0 = A\\|B|1|2|3|w", "places1 = C|3|0|0|"},
         {"places2 ="}},
        {"cells out of bounds", "places.rows = 1\nplaces0 = Deep|-7|2000000|-3|\n", {"Deep,-1,1000000,-3,"},
         {"places0 = Deep|-1|1000000|-3|"}, {}},
        {"the older form", "places = bare\nplaces10 = Far|3|5|6|x\nplaces2 = Near|3|1|2|y\n",
         {"Near,3,1,2,y", "Far,3,5,6,x"},
         {"places.rows = 2", "places0 = Near|3|1|2|y", "places1 = Far|3|5|6|x"},
         {"places10", "places2 =", "places = bare"}},
        {"a backslash in a name", "places.rows = 1\nplaces0 = back\\\\slash|0|1|1|\n", {"back\\slash,0,1,1,"},
         {"places0 = back\\\\slash|0|1|1|"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(std::string("[Map]\n") + c.section);
        EXPECT_EQ(Listed(), c.listed);
        Save();
        const std::string ini = Ini();
        for (const std::string& line : c.written) EXPECT_TRUE(Has(ini, line)) << line << "\n" << ini;
        for (const std::string& line : c.gone) EXPECT_FALSE(Has(ini, line)) << line << "\n" << ini;
        // Each case runs in a fresh session; gtest's own TearDown follows the last SetUp.
        TearDown();
        SetUp();
    }
}

// While matches are few, every match is ringed, even (150, 150), which is not on the list. When
// there are many, only a tile on the nearest list is ringed: (101, 100) and (97, 100) are, (100,
// 101) is not, and an empty list rings nothing.
TEST(MapFind, RingsEveryMatchWhileFewElseOnlyTheLastNearest) {
    const std::vector<ashen::map::FoundPlace> nearest = {{1, "Bank", "", 101, 100}, {3, "Forge", "", 97, 100}};
    struct Case {
        bool many;
        int32_t x, y;
        bool ringed;
    };
    const std::vector<Case> cases = {
        {false, 150, 150, true}, {true, 150, 150, false}, {true, 101, 100, true}, {true, 100, 101, false},
        {true, 97, 100, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ashen::map::FindRinged(c.many, nearest, c.x, c.y), c.ringed) << c.many << " " << c.x << "," << c.y;
    }
    EXPECT_FALSE(ashen::map::FindRinged(true, {}, 101, 100));
}

// A member is shown only on map 1, and not at the tile (0, 0), though (0, 7) is fine. A member is
// also hidden when the name equals the character's name Wren ignoring case; 'Wrenna' only starts
// with it and is shown.
TEST(MapParty, MembersDrawnOnThisMapAwayFromTheOriginButNotTheCharacter) {
    struct Case {
        const char* name;
        int32_t x, y, map;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"Fern", 98, 100, 1, true},   {"Fern", 0, 0, 1, false},   {"Fern", 0, 7, 1, true},
        {"Fern", 98, 100, 0, false},  {"wREN", 98, 100, 1, false}, {"Wrenna", 98, 100, 1, true},
    };
    for (const Case& c : cases) {
        ashen::game::PartyMember member;
        member.name = c.name;
        member.x = c.x;
        member.y = c.y;
        member.map = c.map;
        EXPECT_EQ(ashen::map::PartyMemberShown(member, 1, "Wren"), c.shown)
            << c.name << " at " << c.x << "," << c.y << " on " << c.map;
    }
}

// A loaded tile answers from the game's walkable flag. An unloaded tile falls back to the world's
// picture when its terrain is known, where blocked means rock or water, and otherwise it is simply
// not seen yet.
TEST(MapTooltip, WhatATilesGroundIsFromTheGameElseTheWorldsPicture) {
    struct Case {
        bool loaded, walkable, terrainKnown, blocked;
        const char* state;
    };
    const std::vector<Case> cases = {
        {true, true, false, false, "walkable"},
        {true, false, true, true, "not walkable"},
        {false, false, true, true, "not seen yet: rock or water, by the world's picture"},
        {false, false, true, false, "not seen yet: open ground, by the world's picture"},
        {false, false, false, true, "not seen yet"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ashen::map::TileState(c.loaded, c.walkable, c.terrainKnown, c.blocked), c.state);
    }
}

// Each box holds placed, x, y, width and height. It is widened by 2 px on every side, edges
// included, and among the boxes under the pointer the later one wins. The first box spans 98 to
// 152 across and 98 to 115 down, the second 118 to 172 and 103 to 120. So (152, 100) and (172,
// 120) sit on their far edges and 97.9 just misses.
TEST(MapLabels, TheLabelUnderThePointerIsTheLastPlacedOneWithinTwoPixels) {
    const std::vector<ashen::map::LabelBox> labels = {
        {true, 100, 100, 50, 13}, {true, 120, 105, 50, 13}, {false, 300, 300, 50, 13}};
    struct Case {
        float x, y;
        int32_t under;
    };
    const std::vector<Case> cases = {
        {110, 106, 0},  // only the first
        {130, 110, 1},  // both: the later one
        {98, 98, 0},    // the widened box's corner, edges included
        {97.9f, 106, -1},
        {152, 100, 0},
        {172, 120, 1},
        {310, 305, -1},  // not placed
    };
    for (const Case& c : cases) EXPECT_EQ(ashen::map::LabelUnder(labels, c.x, c.y), c.under) << c.x << "," << c.y;
}

// The map window open at zoom 4 (4 px a tile) over the character's map, with
// the pointer and buttons moved as a player would.
class MapWindow : public MapModule {
protected:
    // Zoom 4 draws 4 px a tile, so neighbouring tile centres lie 4 px apart.
    static constexpr float kPixelsPerTile = 4;

    void TearDown() override {
        MapModule::TearDown();
        // What Open set is cleared after the base teardown, so the next test starts with no device
        // and no texture calls.
        ashen::overlay::g_device = nullptr;
        ashen::overlay::detail::UseTextureCalls(nullptr);
    }

    void Open(const std::string& section) {
        EnterWorld();
        StartWith("[Map]\nwindow = 1\nzoom = 4\n" + section);
        // Textures go through the in-memory calls and a non-null device pointer is set before the
        // window's frames are drawn.
        ashen::overlay::detail::UseTextureCalls(&ashen::map::test::kMemoryCalls);
        ashen::overlay::g_device = reinterpret_cast<void*>(0x1);
        DrawWindows();
        DrawWindows();
    }
    // The screen position of the tile's centre while the view is centred on
    // (cx, cy).
    static ImVec2 TileOnScreen(int32_t x, int32_t y, int32_t cx = 100, int32_t cy = 100) {
        const ImVec2 at = ashen::test::MapTileOnScreen(x, y, cx, cy, kPixelsPerTile);
        // A result at (0, 0) is taken to mean that the map view was not found.
        EXPECT_TRUE(at.x != 0 || at.y != 0) << "no map view";
        return at;
    }
    std::string PointAt(const ImVec2& at) {
        // The move is queued and takes effect in the frame drawn next.
        ImGui::GetIO().AddMousePosEvent(at.x, at.y);
        return DrawWindows();
    }
    // Press and release are drawn in separate frames, and the texts of the release frame are
    // returned.
    std::string RightClick() {
        ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Right, true);
        DrawWindows();
        ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Right, false);
        return DrawWindows();
    }
    static unsigned MenuItem(const char* label) {
        char popup[32];
        // ImGui names a popup '##Popup_' followed by the hex id of the name it was opened with in
        // its window, here 'map menu' in Map##lite; the item's id is then taken within that popup.
        std::snprintf(popup, sizeof popup, "##Popup_%08x", ashen::test::ItemId(ashen::test::WindowId("Map##lite"),
                                                                                {"map menu"}));
        return ashen::test::ItemId(ashen::test::WindowId(popup), {label});
    }
    void Type(const char* text) {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        DrawWindows();
    }
    // The side panel with the find box and the layers; null when not drawn.
    static ImGuiWindow* Side() {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->Active && std::string(w->Name).rfind("Map##lite/side_", 0) == 0) return w;
        return nullptr;
    }
    // The text typed into the find box; the texts of the frame after.
    std::string Find(const char* text) {
        // The box is made active by its id and typed into, then left by clearing the active id;
        // two frames follow and the second one's texts are returned.
        ImGui::ActivateItemByID(Side()->GetID("##find"));
        DrawWindows();
        Type(text);
        ImGui::ClearActiveID();
        DrawWindows();
        return DrawWindows();
    }
    // Press and release, each in its own frame.
    void Key(ImGuiKey key) {
        ImGui::GetIO().AddKeyEvent(key, true);
        DrawWindows();
        ImGui::GetIO().AddKeyEvent(key, false);
        DrawWindows();
    }
};

TEST_F(MapWindow, TheRightClickMenuCopiesCentresOnTheMarkAndSavesTheSpot) {
    Open("places.rows = 1\nplaces0 = Camp|1|104|100|\n");
    // Within the hover radius of Camp's mark, over the next tile.
    const ImVec2 camp = TileOnScreen(104, 100);
    // 5 px right of Camp's centre lies inside tile 105, which spans 2 to 6 px right at 4 px a
    // tile, yet it is near enough to hover Camp's mark.
    std::string text = PointAt(ImVec2(camp.x + 5, camp.y));
    for (const char* line : {"105, 100", "saved place: Camp (My places; yours)",
                             "Right click: copy the coordinates, centre the view, save the spot",
                             "Right click: copy the coordinates, save the spot."}) {
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    }

    // The menu shows the tile under the pointer and the name of the hovered mark.
    RightClick();
    text = DrawWindows();
    EXPECT_TRUE(Has(text, "\n105, 100\nCamp\n")) << text;
    EXPECT_TRUE(Has(text, "Save this spot as a place of my own")) << text;
    EXPECT_FALSE(Has(text, "Right click: copy the coordinates, centre the view")) << "no tooltip under the menu";
    ashen::test::Press(MenuItem("Copy the coordinates"));
    // The clipboard gets the tile under the pointer, not Camp's tile.
    EXPECT_STREQ(ImGui::GetClipboardText(), "105, 100");
    text = DrawWindows();
    EXPECT_TRUE(Has(text, "Copied \"105, 100\".")) << text;
    EXPECT_FALSE(Has(text, "Save this spot")) << "the menu closed";
    // The 'Copied' note lasts between 4900 and 5100 ms: it is still shown after 4900 ms and gone
    // 200 ms later.
    Play(4900);
    EXPECT_TRUE(Has(DrawWindows(), "Copied \"105, 100\"."));
    Play(200);
    EXPECT_TRUE(Has(DrawWindows(), "Wheel: zoom.  Right click: copy the coordinates, save the spot."));

    // Centred on the mark's tile, not the one under the pointer.
    RightClick();
    ashen::test::Press(MenuItem("Centre the view here"));
    // Camp's tile is now at the view's centre, and following the character has been turned off.
    text = PointAt(TileOnScreen(104, 100, 104, 100));
    EXPECT_TRUE(Has(text, "104, 100\n")) << text;
    EXPECT_TRUE(Has(text, "saved place: Camp")) << text;
    EXPECT_TRUE(Has(text, "[ ] Follow me")) << text;
    RightClick();
    ashen::test::Press(MenuItem("Follow me again"));
    EXPECT_TRUE(Has(DrawWindows(), "[x] Follow me"));
    // Centred on the character again: the pointer rests on the tile (100, 100).
    text = RightClick();
    EXPECT_TRUE(Has(text, "\n100, 100\n")) << text;

    // A name with a semicolon is refused and the menu stays; a plain one is
    // saved at the tile under the pointer and closes it.
    ImGui::ActivateItemByID(MenuItem("##name"));
    DrawWindows();
    Type(";");
    ashen::test::Press(MenuItem("Save"));
    EXPECT_TRUE(Has(DrawWindows(), "Save this spot as a place of my own"));
    // The refused name added nothing, so only Camp is listed.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Camp,1,104,100,"}));
    ImGui::ActivateItemByID(MenuItem("##name"));
    DrawWindows();
    // End then Backspace removes the ';' left in the box.
    Key(ImGuiKey_End);
    Key(ImGuiKey_Backspace);
    Type("Dry Well");
    Key(ImGuiKey_Enter);
    EXPECT_FALSE(Has(DrawWindows(), "Save this spot as a place of my own"));
    // Dry Well is saved at the tile under the pointer, (100, 100) on map 1.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Camp,1,104,100,", "Dry Well,1,100,100,"}));
}

TEST_F(MapWindow, PartyMembersOnThisMapWithTheirHealthButNotTheCharacter) {
    Open("");
    // Fern's bar of 512 shows as 50% health. Id 1001, the character, is listed as 'wren' and gets
    // no party mark, and Moss is on map 0.
    m_game.OpenPartyPanel(true, {{.id = 5001, .name = "Fern", .bar = 512, .x = 96, .y = 100, .map = 1},
                                 {.id = 1001, .name = "wren", .bar = 1023, .x = 100, .y = 104, .map = 1},
                                 {.id = 5002, .name = "Moss", .bar = 1023, .x = 100, .y = 92, .map = 0}});
    Play(100);
    std::string text = PointAt(TileOnScreen(96, 100));
    EXPECT_TRUE(Has(text, "Fern (party, 50% health)")) << text;
    text = PointAt(TileOnScreen(100, 104));
    EXPECT_FALSE(Has(text, "(party")) << "the character under another case\n" << text;
    text = PointAt(TileOnScreen(100, 92));
    EXPECT_FALSE(Has(text, "Moss")) << "on another map\n" << text;
}

// A creature whose health stands far above its most, and names as long as
// the game's names may be: each hover line keeps its figures, whole, after
// its name cut on a character boundary.
TEST_F(MapWindow, HoverLinesKeepTheirFiguresWhateverTheHealthAndTheName) {
    const std::string name = ashen::test::LongName(ashen::game::kClientStringLongest);
    Open("");
    m_game.AddType(40, "wolf", ashen::game::kClassNpc);
    // Health INT32_MAX over a most of 1 must print as 214748364700%, which is 2147483647 times 100
    // without wrapping.
    m_game.AddObject({.id = 3101, .type = 40, .x = 96, .y = 100, .map = 1, .health = INT32_MAX, .maxHealth = 1,
                      .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100,
                      .level = INT32_MAX, .attackable = true, .name = name});
    // A player's line carries its level but no health.
    m_game.AddObject({.id = 3102, .type = 1, .x = 104, .y = 100, .map = 1, .health = 1, .maxHealth = 1,
                      .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .standing = 20,
                      .level = INT32_MAX, .name = name});
    m_game.OpenPartyPanel(true, {{.id = 5001, .name = name, .bar = 1023, .x = 100, .y = 96, .map = 1}});
    Play(100);
    std::string text = PointAt(TileOnScreen(96, 100));
    EXPECT_TRUE(ashen::test::ShowsCutBefore(text, name, " (enemy, level 2147483647, 214748364700% health)\n"))
        << text;
    text = PointAt(TileOnScreen(104, 100));
    EXPECT_TRUE(ashen::test::ShowsCutBefore(text, name, " (player, level 2147483647)\n")) << text;
    text = PointAt(TileOnScreen(100, 96));
    EXPECT_TRUE(Has(text, " (party, 100% health)\n")) << text;
}

TEST_F(MapWindow, TheFindBoxListsTheNearestEightOfHiddenLayersTooAndHowManyMore) {
    std::string section = "show_places = 0\nplaces.rows = 11\n";
    // Camp 1 to Camp 10 stand at x 101 to 110 on the character's row, and Dry Well stands one tile
    // away at (100, 101). The places layer is hidden.
    for (int i = 0; i < 10; ++i) {
        section += "places" + std::to_string(i) + " = Camp " + std::to_string(i + 1) + "|1|" +
                   std::to_string(100 + i + 1) + "|100|\n";
    }
    section += "places10 = Dry Well|1|100|101|\n";
    Open(section);
    ImGuiWindow* side = Side();
    ASSERT_NE(side, nullptr);
    // The search 'CAMP' matches regardless of case; only the eight nearest are listed, and the two
    // beyond them are counted.
    std::string text = Find("CAMP");
    for (const char* line : {"   1  Camp 1", "   8  Camp 8", "... and 2 more, further off", "[ Clear ]"}) {
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    }
    EXPECT_FALSE(Has(text, "Camp 9")) << text;
    EXPECT_FALSE(Has(text, "Dry Well")) << text;
    // The hidden layer's marks that match are drawn and can be pointed at.
    text = PointAt(TileOnScreen(103, 100));
    EXPECT_TRUE(Has(text, "saved place: Camp 3")) << text;
    text = PointAt(TileOnScreen(100, 101));
    EXPECT_FALSE(Has(text, "Dry Well")) << "no match, hidden layer\n" << text;

    // Clearing the box removes the list and hides the marks of the hidden layer again.
    ashen::test::Press(ashen::test::ItemId(side->ID, {"Clear"}));
    text = DrawWindows();
    EXPECT_FALSE(Has(text, "Camp 1")) << text;
    EXPECT_FALSE(Has(PointAt(TileOnScreen(103, 100)), "Camp 3")) << "the layer hidden again";
}

// Names drawn as they stand: saved places on the find box's list, each
// pressed apart (a name a label would cut at "##", one differing from it only
// after "##", one with "###" and "%s"), and a ringed place's name on the
// button and the menu item that clear the ring.
TEST_F(MapWindow, PlaceNamesShowWholeAndArePickedApart) {
    const std::vector<std::string> names = {"Rat##2", "Rat##3", "Rat ###x %s"};
    std::string section = "places.rows = 3\n";
    // The three places stand at x 101, 102 and 103 on the character's row.
    for (size_t i = 0; i < names.size(); ++i)
        section += "places" + std::to_string(i) + " = " + names[i] + "|1|" + std::to_string(101 + i) + "|100|\n";
    Open(section);
    ImGuiWindow* side = Side();
    ASSERT_NE(side, nullptr);
    std::string text = Find("rat");
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string line = "   " + std::to_string(i + 1) + "  " + names[i] + "\n";
        EXPECT_TRUE(Has(text, line)) << line << text;
    }
    // Each found row is pressed by its index, so rows whose labels look alike stay apart; the view
    // then centres on that place.
    for (int i = 0; i < 3; ++i) {
        ashen::test::Press(ashen::test::ItemId(side->ID, {i, "##found"}));
        text = PointAt(TileOnScreen(101 + i, 100, 101 + i, 100));
        EXPECT_TRUE(Has(text, "saved place: " + names[static_cast<size_t>(i)] + " (")) << "centred on it: " << text;
    }

    const std::string clear = "Clear \"" + names[2] + "\"";
    // A ring on the third name; its clear button and its menu item carry the name as it stands.
    ashen::places::g_mapRequest = {true, ashen::nav::PlayerMap(), 90, 95, names[2]};
    Play(100);
    RightClick();
    text = DrawWindows();  // the menu's second frame, laid out
    EXPECT_TRUE(Has(text, "[ " + clear + " ]")) << text;
    EXPECT_TRUE(Has(text, "\n" + clear + "\n")) << "the menu's item: " << text;
    // The ring is cleared from the menu here, and after a new request it is cleared again from the
    // window's button.
    ashen::test::Press(MenuItem("##clear ring"));
    EXPECT_FALSE(Has(DrawWindows(), "Clear \"")) << ashen::test::FrameText();
    ashen::places::g_mapRequest = {true, ashen::nav::PlayerMap(), 90, 95, names[2]};
    Play(100);
    ASSERT_TRUE(Has(DrawWindows(), "[ " + clear + " ]"));
    ashen::test::Press(ashen::test::ItemId(ashen::test::WindowId("Map##lite"), {"##clear ring"}));
    EXPECT_FALSE(Has(DrawWindows(), "Clear \"")) << ashen::test::FrameText();
}

// ---- the map window's key: the layers panel at the side

// The key's rows pressed as the user clicks them, their tooltips read with
// the pointer resting on a row; the shown layers as the settings keep them.
class MapKey : public MapWindow {
protected:
    // A layer's row id is built inside the side panel from the group's name, the layer index and
    // ##layer.
    unsigned Row(const char* group, int layer) {
        return ashen::test::ItemId(Side()->ID, {group, layer, "##layer"});
    }
    // The pointer moved down the key until it rests on the item; the frame's
    // texts with its tooltip.
    std::string RestOn(unsigned item) {
        ImGuiWindow* side = Side();
        // The pointer moves in 4 px steps, 60 px in from the panel's left edge, until the hovered
        // id is the item.
        for (float y = side->Pos.y + 2; y < side->Pos.y + side->Size.y; y += 4) {
            PointAt(ImVec2(side->Pos.x + 60, y));
            if (ImGui::GetCurrentContext()->HoveredId == item) break;
        }
        EXPECT_EQ(ImGui::GetCurrentContext()->HoveredId, item);
        // The tooltip is read after twenty more frames.
        for (int i = 0; i < 20; ++i) DrawWindows();
        return DrawWindows();
    }
    // The shown flags of the twelve layers as saved, in the key's order.
    std::string Shown() {
        // OnSave writes into a fresh section under the host's lock. A show_ key that is absent
        // reads as -1 and counts as hidden.
        ashen::Config section("Map key test");
        {
            const auto hold = ashen::internal::LockHost();
            Hosted("Map")->OnSave(section);
        }
        std::string flags;
        for (const ashen::map::Layer& layer : ashen::map::kLayers)
            flags += section.Int((std::string("show_") + layer.key).c_str(), -1) == 1 ? '1' : '0';
        return flags;
    }
};

TEST_F(MapKey, RowsGroupsAndPresetsShowAndHideLayers) {
    Open("");
    ASSERT_NE(Side(), nullptr);
    // All twelve layers are shown at the start.
    EXPECT_EQ(Shown(), "111111111111");
    // With all of 'Places and services', layers 3 to 6, shown, the group's button hides them.
    ashen::test::Press(ashen::test::ItemId(Side()->ID, {"Places and services", "##group"}));
    EXPECT_EQ(Shown(), "111000011111") << "the group's four hidden";
    // Banks, layer 4, is shown again, the only layer of its group.
    ashen::test::Press(Row("Places and services", 4));
    EXPECT_EQ(Shown(), "111010011111") << "Banks shown again";
    // With some of the group shown, its button shows all of it.
    ashen::test::Press(ashen::test::ItemId(Side()->ID, {"Places and services", "##group"}));
    EXPECT_EQ(Shown(), "111111111111") << "some shown: the group's all shown";
    // The Towns preset and None each replace the flags whole.
    ashen::test::Press(ashen::test::ItemId(Side()->ID, {"Towns"}));
    EXPECT_EQ(Shown(), "001111100011");
    ashen::test::Press(ashen::test::ItemId(Side()->ID, {"None"}));
    EXPECT_EQ(Shown(), "000000000000");
}

TEST_F(MapKey, ARowsTooltipAndARightClickShowingItAlone) {
    Open("");
    const unsigned banks = Row("Places and services", 4);
    // The tooltip gives the layer's text, then what a click and a right click would do.
    std::string text = RestOn(banks);
    EXPECT_TRUE(Has(text, "Bankers you have met.")) << text;
    EXPECT_TRUE(Has(text, "Click to hide. Right click: only this.")) << text;

    // The pointer still rests on Banks, so the right click shows Banks alone.
    RightClick();
    EXPECT_EQ(Shown(), "000010000000") << "Banks alone";
    text = RestOn(banks);
    EXPECT_TRUE(Has(text, "Click to hide. Right click: what was shown before.")) << text;
    // A hidden row offers to show its layer.
    text = RestOn(Row("Places and services", 5));
    EXPECT_TRUE(Has(text, "Hidden. Click to show. Right click: only this.")) << text;

    // Right-clicking Banks while it is alone brings back the flags from before, all twelve shown.
    RestOn(banks);
    RightClick();
    EXPECT_EQ(Shown(), "111111111111") << "back to what was shown before";
    // A group row with all its layers shown offers to hide them all.
    text = RestOn(ashen::test::ItemId(Side()->ID, {"Around you", "##group"}));
    EXPECT_TRUE(Has(text, "Click to hide all of these.")) << text;
}

}  // namespace
