// The list pages' helpers: the map button and its request, and the corpse test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "places/list_helpers.h"
#include "tests/places/places_fixture.h"
#include "tests/support/monster_tables.h"
#include "tests/support/place_tables.h"

namespace ashen::places {
namespace {

// g_mapRequest is global. Resetting it before and after each test keeps one test's click from
// showing up in the next.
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
    // Writing 1 to the client's connection word puts the fake client outside the world. After
    // that, the button's tooltip asks the player to log in.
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
    // Map -1 stands for no known place.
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
    // An enabled button's click leaves the request pending, with the map, the tile and the label
    // as they were passed.
    EXPECT_TRUE(g_mapRequest.pending);
    EXPECT_EQ(g_mapRequest.map, 1);
    EXPECT_EQ(g_mapRequest.x, 12);
    EXPECT_EQ(g_mapRequest.y, 34);
    EXPECT_EQ(g_mapRequest.label, "Anvil at Ann");
}

TEST(CorpseNameMatches, TheCreaturesNameOrNoOneElses) {
    using ashen::test::BestiaryRow;
    // The empty name in the bestiary does not count as another creature's name: "remains" still
    // matches "Phantom".
    const lore::BuiltInRow bestiary[] = {BestiaryRow("Wolf"), BestiaryRow(""), BestiaryRow("Orc"), BestiaryRow("Bear")};
    const ashen::test::ScopedRows<lore::BuiltInRow> scope(lore::g_bestiary, bestiary);
    struct Case {
        const char* corpse;
        const char* creature;
        bool matches;
    };
    // Matching ignores case. A corpse name holding another bestiary creature's name fails, even as
    // part of a word ("bearskin"). A name holding none, like "a grave", fails unless it holds the
    // creature's own name.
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
