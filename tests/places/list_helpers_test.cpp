// The list pages' helpers: the map button and its request, the search test,
// where a price row's merchant stands, and the corpse test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "learned/pricebook.h"
#include "learned/townsfolk.h"
#include "places/list_helpers.h"
#include "tests/places/places_fixture.h"
#include "tests/support/learned_stores.h"
#include "tests/support/monster_tables.h"
#include "tests/support/place_tables.h"

namespace ashen::places {
namespace {

class MapButton : public test::FakeClient {
protected:
    void SetUp() override {
        FakeClient::SetUp();
        g_mapRequest = MapRequest{};
    }
    void TearDown() override {
        g_mapRequest = MapRequest{};
        FakeClient::TearDown();
    }
    void LeaveWorld() { game::Write<uint32_t>(m_game.Client() + game::kClientConnection, 1); }

    // Draws the button, hovers over it and clicks it: the text of the frame
    // that showed its tooltip.
    std::string HoverAndClick(int32_t map) {
        const int32_t tile[2] = {12, 34};
        const auto draw = [map, &tile] { MapLink(map, tile, "Anvil at Ann", "Map"); };
        m_gui.Frame(draw);
        m_gui.Hover();
        const std::string hovered = m_gui.Frame(draw);
        m_gui.Press(true);
        m_gui.Frame(draw);
        m_gui.Press(false);
        m_gui.Frame(draw);
        return hovered;
    }

    test::Gui m_gui;
};

TEST_F(MapButton, WithoutAPlaceTheButtonIsDisabled) {
    StandAt(0, 5, 5);
    EXPECT_NE(HoverAndClick(-1).find("No place is known for this."), std::string::npos);
    EXPECT_FALSE(g_mapRequest.pending);
}

TEST_F(MapButton, AnotherMapDisablesTheButtonAndSaysWhy) {
    StandAt(0, 5, 5);
    const std::string text = HoverAndClick(1);
    EXPECT_NE(text.find("12, 34 on map 1 - not the map you are on, which is the one the map window can show."),
              std::string::npos)
        << text;
    EXPECT_FALSE(g_mapRequest.pending) << "a disabled button cannot be clicked";
}

TEST_F(MapButton, OutsideTheWorldTheButtonAsksToLogIn) {
    StandAt(0, 5, 5);
    LeaveWorld();
    const std::string text = HoverAndClick(0);
    EXPECT_NE(text.find("12, 34 on map 0. The map shows where you are: log in first."), std::string::npos) << text;
    EXPECT_FALSE(g_mapRequest.pending);
}

TEST_F(MapButton, OnThePlayersMapAClickLeavesTheRequest) {
    StandAt(1, 5, 5);
    const std::string text = HoverAndClick(1);
    EXPECT_NE(text.find("Open the map on 12, 34, with a ring round it."), std::string::npos) << text;
    EXPECT_TRUE(g_mapRequest.pending);
    EXPECT_EQ(g_mapRequest.map, 1);
    EXPECT_EQ(g_mapRequest.x, 12);
    EXPECT_EQ(g_mapRequest.y, 34);
    EXPECT_EQ(g_mapRequest.label, "Anvil at Ann");
}

TEST(SearchMatches, TheWordIsLowerCasedByTheCaller) {
    const std::string text = "Iron ORE from Krog";
    struct Case {
        const char* word;
        bool found;
    };
    const Case cases[] = {{"", true}, {"ore", true}, {"iron ore", true}, {"krog", true},
                          {"Ore", false}, {"ores", false}, {"g", true}};
    for (const Case& c : cases) EXPECT_EQ(SearchMatches(text.data(), text.size(), c.word), c.found) << c.word;
    EXPECT_TRUE(SearchMatches(nullptr, 0, ""));
    EXPECT_FALSE(SearchMatches(text.data(), 4, "ore")) << "only `length` bytes count";
}

class MerchantPlaceTest : public ::testing::Test {
protected:
    void TearDown() override { ashen::test::Rebuild(townsfolk::g_store); }

    static townsfolk::Person Merchant(const std::string& name, const std::string& shop, int32_t x) {
        townsfolk::Person p;
        p.name = name;
        p.shop = shop;
        p.map = 2;
        p.x = x;
        p.y = 100;
        p.isMerchant = true;
        p.wares = {{"Bread", 300}, {"bread", 250}, {"Bread Crumbs", 100}};
        p.takes = {{"Hide", 40}, {"HIDE", 50}};
        return p;
    }
};

TEST_F(MerchantPlaceTest, TheFirstMerchantWhoOfferedThePrice) {
    townsfolk::Person other = Merchant("Bob", "Bakery", 10);
    other.wares = {{"Bread", 260}};
    townsfolk::Person barter = Merchant("Cid", "Bakery", 20);
    barter.forGold = false;
    townsfolk::Person ann = Merchant("Ann", "Bakery", 30);
    ann.standKnown = true;
    ann.standX = 36;
    ann.standY = 94;
    townsfolk::Person later = Merchant("Dee", "Bakery", 40);
    townsfolk::g_people.assign({other, barter, ann, later});

    pricebook::Entry bread;
    bread.name = "BREAD";
    bread.buy = 250;
    bread.buy_shop = "Bakery";
    LinkTarget target = MerchantPlace(bread);
    EXPECT_EQ(target.map, 2);
    EXPECT_EQ(target.x, 36) << "the stand spot, 6 tiles off";
    EXPECT_EQ(target.y, 94);
    EXPECT_EQ(target.text, "BREAD at Ann");

    townsfolk::g_people[2].standX = 37;
    target = MerchantPlace(bread);
    EXPECT_EQ(target.x, 30) << "7 tiles off: where the merchant was seen";
    EXPECT_EQ(target.y, 100);

    bread.buy = 300;
    target = MerchantPlace(bread);
    EXPECT_EQ(target.map, -1) << "the cheapest bread costs 250";
    EXPECT_EQ(target.text, "BREAD");

    pricebook::Entry hide;
    hide.name = "hide";
    hide.sell = 40;
    hide.sell_shop = "Bakery";
    hide.buy = 1;
    hide.buy_shop = "Nowhere";
    target = MerchantPlace(hide);
    EXPECT_EQ(target.text, "hide at Bob") << "a take's first price, by the seller's shop";
    hide.sell = 50;
    EXPECT_EQ(MerchantPlace(hide).map, -1) << "the first take of that name pays 40";
}

TEST_F(MerchantPlaceTest, AMerchantWithoutAShopIsKnownByName) {
    townsfolk::g_people.assign({Merchant("Ann", "", 30)});
    pricebook::Entry bread;
    bread.name = "Bread";
    bread.buy = 250;
    bread.buy_shop = "Ann";
    EXPECT_EQ(MerchantPlace(bread).text, "Bread at Ann");
    bread.buy_shop = "ann";
    EXPECT_EQ(MerchantPlace(bread).map, -1) << "the merchant's text is compared byte for byte";
}

TEST(CorpseNameMatches, TheCreaturesNameOrNoOneElses) {
    using ashen::test::BestiaryRow;
    const lore::BuiltInRow bestiary[] = {BestiaryRow("Wolf"), BestiaryRow(""), BestiaryRow("Orc"), BestiaryRow("Bear")};
    const ashen::test::ScopedRows<lore::BuiltInRow> scope(lore::g_bestiary, bestiary);
    struct Case {
        const char* corpse;
        const char* creature;
        bool matches;
    };
    const Case cases[] = {
        {"corpse of a GREY WOLF", "grey wolf", true},
        {"remains", "Phantom", true},
        {"a grave", "Phantom", false},
        {"Orc corpse", "Phantom", false},  // another creature's
        {"bearskin rug", "Phantom", false},
        {"Orc corpse", "orc", true},
        {"the Phantom's grave", "Phantom", true},
    };
    for (const Case& c : cases) EXPECT_EQ(CorpseNameMatches(c.corpse, c.creature), c.matches) << c.corpse;
}

}  // namespace
}  // namespace ashen::places
