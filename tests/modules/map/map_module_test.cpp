// The Map module: its layers, its settings and their keys, the map requests
// of other pages it takes, and its window over the fake client's map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "modules/map.h"
#include "places/list_helpers.h"
#include "places/place_list.h"
#include "places/player_map.h"
#include "tests/support/module_session.h"

namespace {

using ashen::places::MapRequest;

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
        MapRequest request;
        request.pending = true;
        request.map = c.map;
        EXPECT_EQ(ashen::map::TakesRequest(request, c.inWorld, c.playerMap), c.taken)
            << c.map << " " << c.inWorld << " " << c.playerMap;
    }
}

TEST(MapZoomText, AsTheToolBarShowsIt) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {-3, "1/8"}, {-2, "1/4"}, {-1, "1/2"}, {1, "1x"}, {6, "6x"}, {8, "8x"}};
    for (const auto& [zoom, text] : cases) EXPECT_EQ(ashen::map::ZoomText(zoom), text) << zoom;
}

TEST(MapMarks, EnemiesAndOtherPlayersByWhatTheObjectIs) {
    struct Case {
        const char* what;
        bool attackable, friendly;
        int64_t msSinceHit;
        bool inUse, playerCharacter, self;
        int32_t layer;
    };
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

TEST(MapMarks, LabelKeysAreFnv1aOfTheTextThenTheTile) {
    EXPECT_EQ(ashen::map::TextKey(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(ashen::map::TextKey("a"), 0xaf63dc4c8601ec8cull);
    const uint64_t key = ashen::map::TextKey("Bank");
    EXPECT_NE(ashen::map::IdentityKey(key, 1, 2), ashen::map::IdentityKey(key, 2, 1));
    EXPECT_EQ(ashen::map::IdentityKey(key, 1, 2), ashen::map::IdentityKey(key, 1, 2));
}

TEST(MapMarks, EdgeArrowsSitOnTheInnerEdgeTowardsTheTarget) {
    ashen::map::EdgeArrow a;
    EXPECT_FALSE(ashen::map::EdgeArrowAt(0, 0, 400, 300, 200, 150, a)) << "the target at the centre";
    EXPECT_FALSE(ashen::map::EdgeArrowAt(0, 0, 20, 300, 1000, 150, a)) << "no inner area";
    ASSERT_TRUE(ashen::map::EdgeArrowAt(0, 0, 400, 300, 5000, 150, a));
    EXPECT_FLOAT_EQ(a.tipX, 390);  // 10 px in from the right edge
    EXPECT_FLOAT_EQ(a.tipY, 150);
    EXPECT_FLOAT_EQ(a.ux, 1);
    ASSERT_TRUE(ashen::map::EdgeArrowAt(0, 0, 400, 300, 200, -1000, a));
    EXPECT_FLOAT_EQ(a.tipY, 10);
    EXPECT_FLOAT_EQ(a.uy, -1);
}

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

TEST(MapPlaces, SpawnColoursByLevel) {
    const uint32_t red = 0xFF505AFFu, yellow = 0xFF50D7FFu, own = ashen::map::kLayers[9].colour;
    const std::vector<std::pair<int32_t, uint32_t>> cases = {{-1, red}, {14, red}, {13, yellow}, {11, yellow},
                                                             {10, own}, {1, own}};
    for (const auto& [level, colour] : cases) EXPECT_EQ(ashen::map::SpawnColour(level, 10), colour) << level;
}

TEST(MapPlaces, TheNearestEightNearestFirstTheEarlierOfEqualDistances) {
    std::vector<ashen::map::FoundPlace> nearest;
    for (int32_t d = 20; d >= 1; --d) ashen::map::OfferNearest(nearest, {d, "at " + std::to_string(d), "", d, 0});
    ashen::map::OfferNearest(nearest, {8, "second at 8", "", 0, 0});
    ashen::map::OfferNearest(nearest, {3, "second at 3", "", 0, 0});
    std::vector<std::string> names;
    for (const auto& f : nearest) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"at 1", "at 2", "at 3", "second at 3", "at 4", "at 5", "at 6", "at 7"}));
}

TEST(MapPlaces, TooltipsSayKindNameSourceAndTrust) {
    ashen::places::Place p;
    p.name = "Camp";
    p.kind = ashen::places::kSavedPlace;
    p.source = "My places";
    p.trust = ashen::places::kYours;
    EXPECT_EQ(ashen::map::PlaceTooltip(p), "saved place: Camp (My places; yours)");
    p.detail = "by the well";
    EXPECT_EQ(ashen::map::PlaceTooltip(p), "saved place: Camp (My places; yours)\nby the well");
    ashen::places::Place q = p;
    q.source = "Stations";
    EXPECT_NE(ashen::map::PlaceKey(p), ashen::map::PlaceKey(q));
}

// The twelve flags as a string of 0 and 1, layer 0 first.
std::string Flags(const ashen::map::LayerShow& s) {
    std::string out;
    for (const bool on : s.show) out += on ? '1' : '0';
    return out;
}

TEST(MapLayersPanel, ShowingOneLayerAloneAndBack) {
    namespace map = ashen::map;
    constexpr int32_t kBanks = 4, kStations = 6;
    struct Step {
        char click;  // 'r' right, 'l' left, 'g' group "Places and services", 'p' preset Towns
        int32_t layer;
        const char* flags;
        int32_t only;
    };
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
    map::LayerShow s;
    s.show[0] = true;
    EXPECT_EQ(map::ShownInGroup(s, map::kGroups[0]), 1);
    s.show[1] = s.show[2] = true;
    EXPECT_EQ(map::ShownInGroup(s, map::kGroups[0]), 3);
}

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

TEST(MapFinder, WhatTheCheckBoxesKeep) {
    namespace places = ashen::places;
    using ashen::map::FinderFilter;
    struct Case {
        places::Place place;
        FinderFilter filter;
        bool searching;
        bool kept;
    };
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

TEST(MapFinder, ThisMapFirstNearestFirstTheRestInVisitOrder) {
    namespace places = ashen::places;
    std::vector<places::Place> found = {
        At("far away", 0, "", 7, 0, 0),  At("five a", 0, "", 3, 15, 10), At("elsewhere", 0, "", -1, 0, 0),
        At("here", 0, "", 3, 10, 10),    At("five b", 0, "", 3, 10, 5),  At("two", 0, "", 3, 12, 11),
    };
    const auto names = [](const std::vector<places::Place>& list) {
        std::vector<std::string> out;
        for (const places::Place& p : list) out.push_back(p.name);
        return out;
    };
    std::vector<places::Place> sorted = found;
    ashen::map::SortFound(sorted, 3, 10, 10);
    EXPECT_EQ(names(sorted),
              (std::vector<std::string>{"here", "two", "five a", "five b", "far away", "elsewhere"}));
    sorted = found;
    ashen::map::SortFound(sorted, -1, 10, 10);  // not in the world: the visit order
    EXPECT_EQ(names(sorted), names(found));
}

TEST(MapLayers, TwelveLayersWithTheirSettingsKeys) {
    std::vector<std::string> keys;
    for (const ashen::map::Layer& layer : ashen::map::kLayers) keys.push_back(layer.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"enemies", "players", "party", "places", "banks", "merchants",
                                              "stations", "seen", "rares", "spawns", "entrances", "catalog"}));
    EXPECT_EQ(ashen::map::kLayers[0].colour, 0xFF4646FFu);
    EXPECT_STREQ(ashen::map::kLayers[11].group, "From the maps of others");
}

class MapModule : public ashen::test::ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        ashen::places::g_mapRequest = {};
    }
    void TearDown() override {
        ashen::places::g_mapRequest = {};
        ModuleSession::TearDown();
    }
    void EnterWorld() {
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        m_game.AddGameMap(1, 4, 4, "Silverthorn Mines");
    }
    void StartWith(const std::string& ini) {
        ASSERT_EQ(ashen::platform::WriteWhole(m_folder / "Tarnwick.ini", ini, false), ashen::platform::kOk);
        StartModules();
    }
    std::string Ini() const { return Read("Tarnwick.ini"); }
    static bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }
};

TEST_F(MapModule, SettingsAreReadSnappedAndWrittenUnderTheirKeys) {
    EnterWorld();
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

    ashen::places::g_mapRequest = {true, here + 1, 10, 10, "Elsewhere"};
    Play(100);
    EXPECT_FALSE(ashen::places::g_mapRequest.pending) << "dropped, not kept for later";
    EXPECT_FALSE(map->IsOn());

    ashen::places::g_mapRequest = {true, here, 90, 95, "Old Bank"};
    Play(100);
    EXPECT_FALSE(ashen::places::g_mapRequest.pending);
    EXPECT_TRUE(map->IsOn());
    EXPECT_STREQ(map->StatusText(), "the window is open");
    const std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "Follow me")) << text;
    EXPECT_TRUE(Has(text, "[ Clear \"Old Bank\" ]")) << text;
    EXPECT_TRUE(Has(text, "map 1 - you are at 100, 100")) << text;
    EXPECT_TRUE(Has(text, "[ Towns ]")) << "the layers panel";


    map->Switch(false);
    Save();
    EXPECT_TRUE(Has(Ini(), "window = 0"));
}

TEST(MapSavedPlaces, NamesThatMaySaveAndHowTheListShowsThem) {
    const std::vector<std::pair<std::string, bool>> names = {
        {"Dry Well", true}, {"", false}, {"a|b", false}, {"a;b", false}, {"a\rb", false}, {"a\nb", false},
        {"back\\slash", true}};
    for (const auto& [name, savable] : names) EXPECT_EQ(ashen::map::SavableName(name), savable) << name;
    ashen::places::Place mine;
    mine.name = "Camp";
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
    StartWith("[Map]\nplaces.rows = 2\nplaces0 = Camp|1|104|100|\nplaces1 = Lost|-1|0|0|\n");
    const std::string text = DrawPage("Map");
    for (const char* line : {"you are at 100, 100", "Show the map window", "Find a place, a monster or a service",
                             "4 tiles  saved place: Camp", "map -1  saved place: Lost (0, 0)",
                             "Camp (104, 100 on map 1)", "Lost (0, 0 on map -1)", "[ Save where I stand ]"}) {
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    }
}

TEST_F(MapModule, SavedPlacesReadFromTheSettingsAndWrittenBack) {
    struct Case {
        const char* what;
        const char* section;
        std::vector<std::string> listed;
        std::vector<std::string> written;
        std::vector<std::string> gone;
    };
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
        TearDown();
        SetUp();
    }
}

}  // namespace
