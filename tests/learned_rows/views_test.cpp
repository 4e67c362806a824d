// The knowledge lists: the order of two rows by their keys, the keys of each
// list, the search, the key table's clearing and the stable sort.
#include "learned/views.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/objects.h"
#include "sim/kit/fake_game.h"
#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using learned::views::Here;
using learned::views::KeyOf;
using learned::views::ListState;
using learned::views::OrderKey;
using learned::views::OrderRows;
using learned::views::RowBeforeStations;
using stations::Station;

// Builds the character's place from a map number and a tile.
Here At(int32_t map, int32_t x, int32_t y) {
    Here here;
    here.map = map;
    here.tile = {x, y};
    return here;
}

using Views = Rows;

TEST_F(Views, RowBeforeOrdersByTheKeys) {
    // Each case gives a place, the list's order choice, two keys, and whether the first row
    // belongs before the second.
    const struct {
        const char* what;
        Here here;
        int32_t order;
        OrderKey a;
        OrderKey b;
        bool before;
    } cases[] = {
        {"distances 3 and 4", At(5, 10, 10), 0, OrderKey{5, 13, 13, "b"}, OrderKey{5, 14, 10, "a"}, true},
        {"distances 4 and 3", At(5, 10, 10), 0, OrderKey{5, 14, 10, "a"}, OrderKey{5, 13, 13, "b"}, false},
        {"equal distances go by name", At(5, 10, 10), 0, OrderKey{5, 12, 7, "a"}, OrderKey{5, 7, 12, "b"}, true},
        {"equal distances go by name, reversed", At(5, 10, 10), 0, OrderKey{5, 7, 12, "b"}, OrderKey{5, 12, 7, "a"}, false},
        {"the current map first", At(5, 10, 10), 0, OrderKey{5, 900, 900, "z"}, OrderKey{1, 10, 10, "a"}, true},
        {"then the lower map", At(7, 10, 10), 0, OrderKey{3, 0, 0, "z"}, OrderKey{9, 0, 0, "a"}, true},
        {"on another map by name alone", At(7, 10, 10), 0, OrderKey{3, 0, 0, "b"}, OrderKey{3, 90, 90, "a"}, false},
        {"unknown place after the current map", At(5, 10, 10), 0, OrderKey{5, 500, 500, "z"}, OrderKey{-1, 0, 0, "a"}, true},
        {"unknown place before other maps", At(5, 10, 10), 0, OrderKey{-1, 0, 0, "z"}, OrderKey{0, 10, 10, "a"}, true},
        {"out of the world, map -1 first", At(-1, 0, 0), 0, OrderKey{-1, 40, 40, "z"}, OrderKey{0, 0, 0, "a"}, true},
        {"out of the world, nearest (0, 0)", At(-1, 0, 0), 0, OrderKey{-1, 2, 1, "z"}, OrderKey{-1, 3, 0, "a"}, true},
        {"Z before b", At(5, 10, 10), 0, OrderKey{5, 10, 10, "Zed"}, OrderKey{5, 10, 10, "bob"}, true},
        {"b after Z", At(5, 10, 10), 0, OrderKey{5, 10, 10, "bob"}, OrderKey{5, 10, 10, "Zed"}, false},
        {"a beginning first", At(5, 10, 10), 0, OrderKey{3, 0, 0, "Ab"}, OrderKey{3, 0, 0, "Abc"}, true},
        {"bytes compare unsigned", At(5, 10, 10), 0, OrderKey{3, 0, 0, "\xE9"}, OrderKey{3, 0, 0, "z"}, false},
        {"equal keys", At(5, 10, 10), 0, OrderKey{5, 1, 1, "a"}, OrderKey{5, 1, 1, "a"}, false},
        {"a long shared beginning", At(5, 10, 10), 0, OrderKey{3, 0, 0, "Timber wolf of the north"},
         OrderKey{3, 0, 0, "Timber wolf of the moor"}, false},
        {"a NUL byte after the beginning", At(5, 10, 10), 0, OrderKey{3, 0, 0, "Ab"}, OrderKey{3, 0, 0, std::string("Ab\0", 3)},
         true},
        {"the lowest map number", At(5, 10, 10), 0, OrderKey{INT32_MIN, 0, 0, "z"}, OrderKey{-1, 0, 0, "a"}, true},
        {"the farthest tile of the current map", At(5, INT32_MIN, INT32_MIN), 0, OrderKey{5, INT32_MAX, INT32_MAX, "z"},
         OrderKey{INT32_MIN, 0, 0, "a"}, true},
        {"by name ignores the place", At(5, 10, 10), 1, OrderKey{5, 10, 10, "b"}, OrderKey{9, 0, 0, "a"}, false},
        {"any other choice is by name", At(5, 10, 10), 7, OrderKey{9, 0, 0, "a"}, OrderKey{5, 10, 10, "b"}, true},
    };
    // From the cases: with order 0 the current map comes first and the other maps follow by map
    // number upward. On the current map the nearer tile wins, distance being the larger axis gap,
    // so from (10,10) the tile (13,13) is 3 away and (14,10) is 4. Equal distances and other maps
    // go by name, compared as unsigned bytes with a shorter beginning first. Orders 1 and 7 go by
    // name alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows serve only as addresses for m_keys; their keys are set by hand, so the rows'
        // own fields do not matter.
        Station rows[2];
        ListState<Station> state;
        state.m_order = c.order;
        state.m_keys[&rows[0]] = c.a;
        state.m_keys[&rows[1]] = c.b;
        // The comparator is strict: equal keys give false.
        EXPECT_EQ((RowBeforeStations{state, c.here}(&rows[0], &rows[1])), c.before);
        // The list's sort ranks the keys the same way.
        EXPECT_EQ(learned::views::RankBefore(learned::views::RankOf(c.a, c.order, c.here),
                                             learned::views::RankOf(c.b, c.order, c.here)),
                  c.before);
    }
}

TEST_F(Views, ARowWithoutAKeyGetsANewOne) {
    Station rows[2];
    ListState<Station> state;
    state.m_keys[&rows[0]] = OrderKey{3, 0, 0, "a"};
    // rows[1] has no key, so the comparator works one out from the row and stores it. A default
    // Station gets map -1, and -1 sorts before 3 when neither is the current map 5.
    EXPECT_FALSE((RowBeforeStations{state, At(5, 0, 0)}(&rows[0], &rows[1]))) << "map -1 comes before map 3";
    ASSERT_EQ(state.m_keys.count(&rows[1]), 1u);
    EXPECT_EQ(state.m_keys[&rows[1]].m_map, -1);
    EXPECT_EQ(state.m_keys[&rows[1]].m_name, "");
}

// Five stations; rows 0 and 3 are identical, so the sort's stability shows in their order.
std::vector<Station> StationRows() {
    std::vector<Station> rows(5);
    const struct {
        int32_t map, x, y;
        const char* name;
    } laid[] = {{5, 20, 20, "Far anvil"}, {9, 0, 0, "Other map"}, {5, 11, 11, "Near forge"},
                {5, 20, 20, "Far anvil"}, {3, 0, 0, "Low map"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].map = laid[i].map;
        rows[i].x = laid[i].x;
        rows[i].y = laid[i].y;
        rows[i].name = laid[i].name;
    }
    return rows;
}

// Orders the rows using each row's name as its text.
std::vector<const Station*> Ordered(ListState<Station>& state, const std::vector<Station>& rows, uint64_t now,
                                    const Here& here) {
    return OrderRows(state, rows, [](const Station& row) -> const std::string& { return row.name; }, now, here);
}

TEST_F(Views, ListsSortStablyAndSearchIgnoringCase) {
    const std::vector<Station> rows = StationRows();
    ListState<Station> state;
    EXPECT_EQ(state.m_order, 0);
    EXPECT_EQ(state.m_search[0], '\0');
    EXPECT_EQ(sizeof state.m_search, 96u) << "95 characters and the end";

    // From (10,10) on map 5 the forge at (11,11) is 1 away and both anvils are 10 away; then comes
    // map 3, then map 9.
    std::vector<const Station*> shown = Ordered(state, rows, 5000, At(5, 10, 10));
    EXPECT_EQ(shown, (std::vector<const Station*>{&rows[2], &rows[0], &rows[3], &rows[4], &rows[1]}))
        << "equal keys keep the store's order";
    state.m_order = 1;
    shown = Ordered(state, rows, 5000, At(5, 10, 10));
    // By name the rows go in byte order: Far anvil twice, Low map, Near forge, Other map.
    EXPECT_EQ(shown, (std::vector<const Station*>{&rows[0], &rows[3], &rows[4], &rows[2], &rows[1]}));

    // The search keeps the rows whose name holds the text in any case, here both anvils.
    std::snprintf(state.m_search, sizeof state.m_search, "%s", "AnViL");
    shown = Ordered(state, rows, 5000, At(5, 10, 10));
    EXPECT_EQ(shown, (std::vector<const Station*>{&rows[0], &rows[3]}));
    // A page's own filter narrows further.
    state.m_search[0] = '\0';
    // This overload also takes a page filter; of the five rows, rows 0, 2 and 3 are on map 5.
    shown = OrderRows(
        state, rows, [](const Station& row) -> const std::string& { return row.name; },
        [](const Station& row) { return row.map == 5; }, 5000, At(5, 10, 10));
    EXPECT_EQ(shown.size(), 3u);
}

// Keys stay in m_keys between drawings. They are thrown away once now is 1000 or more past
// m_keysClearedAt, or earlier than it.
TEST_F(Views, KeysAreWorkedOutAgainOnceASecond) {
    std::vector<Station> rows = StationRows();
    ListState<Station> state;
    // The first drawing: the table's clearing time starts at 0.
    Ordered(state, rows, 999, At(5, 10, 10));
    // At 999, less than 1000 past 0, nothing was cleared.
    EXPECT_EQ(state.m_keysClearedAt, 0u);
    EXPECT_EQ(state.m_keys.size(), rows.size());
    // At 1000 the gap reaches 1000, so the table is cleared and the time recorded.
    Ordered(state, rows, 1000, At(5, 10, 10));
    EXPECT_EQ(state.m_keysClearedAt, 1000u);

    // The far anvil moves next to the character: it stays behind the forge
    // until the table is emptied.
    rows[0].x = rows[0].y = 10;
    // At 1999 the anvil's old key, 10 tiles away, still stands. At 2000 the key is worked out
    // again at distance 0, and the anvil leads.
    EXPECT_EQ(Ordered(state, rows, 1999, At(5, 10, 10)).front(), &rows[2]);
    EXPECT_EQ(Ordered(state, rows, 2000, At(5, 10, 10)).front(), &rows[0]);
    EXPECT_EQ(state.m_keysClearedAt, 2000u);
    // A clock that went back is far from the last clearing as well.
    Ordered(state, rows, 10, At(5, 10, 10));
    EXPECT_EQ(state.m_keysClearedAt, 10u);
}

TEST_F(Views, TheKeysOfEachList) {
    const Here here = At(7, 10, 10);
    sightings::Check check;
    check.map = 2;
    check.x = 3;
    check.y = 4;
    check.kind = "Orc";
    // A check is keyed at its own map and tile, with its kind as the name.
    const OrderKey checkKey = KeyOf(check, here);
    EXPECT_EQ(checkKey.m_map, 2);
    EXPECT_EQ(checkKey.m_x, 3);
    EXPECT_EQ(checkKey.m_name, "Orc");

    // A person is ordered at its stand place within 6 tiles of where it was
    // last seen, else at the last seen place.
    const struct {
        int32_t standX;
        bool standKnown;
        int32_t keyX;
    } stands[] = {{106, true, 106}, {107, true, 100}, {101, false, 100}};
    // The stand (106,50) is 6 tiles from (100,50), so it is used. A stand at (107,50) is 7 away
    // and is not used, nor is an unknown stand; both of those are keyed at x 100.
    for (const auto& c : stands) {
        SCOPED_TRACE(c.standX);
        townsfolk::Person person;
        person.name = "Ann";
        person.map = 1;
        person.x = 100;
        person.y = 50;
        person.standKnown = c.standKnown;
        person.standX = c.standX;
        person.standY = 50;
        const OrderKey key = KeyOf(person, here);
        EXPECT_EQ(key.m_map, 1);
        EXPECT_EQ(key.m_x, c.keyX);
        EXPECT_EQ(key.m_name, "Ann");
    }

    // A price whose merchant is not known: map -1 and the thing's name.
    pricebook::Entry price;
    price.name = "Rope";
    price.buy = 50;
    price.buy_shop = "Nobody";
    // No person named Nobody is known yet, so the price has no place.
    OrderKey key = KeyOf(price, here);
    EXPECT_EQ(key.m_map, -1);
    EXPECT_EQ(key.m_x, 0);
    EXPECT_EQ(key.m_name, "Rope");
    townsfolk::Person seller;
    seller.name = "Nobody";
    seller.isMerchant = true;
    seller.map = 4;
    seller.x = 8;
    seller.y = 9;
    seller.wares = {{"Rope", 50}};
    // Once a merchant named as the buy shop and selling Rope at 50 is among the people, the price
    // is keyed at the merchant's place, and its name tells the shop.
    townsfolk::g_people.push_back(seller);
    key = KeyOf(price, here);
    EXPECT_EQ(key.m_map, 4);
    EXPECT_EQ(key.m_x, 8);
    EXPECT_EQ(key.m_name, "Rope at Nobody");
}

TEST_F(Views, AMonsterIsKeyedAtItsBestSpawnPlace) {
    // Adds a spawn place to the global list, with its kind lowered as the match key.
    const auto place = [](int32_t map, int32_t x, int32_t y, const char* kind) {
        sightings::Place p;
        p.map = map;
        p.x = x;
        p.y = y;
        p.kind = kind;
        p.kindKey = text::Lower(kind);
        sightings::g_placeRows.push_back(p);
    };
    place(12, 1, 1, "Wolf");
    place(4, 2, 2, "wolf");
    place(4, 3, 3, "Bear");
    // The name is matched in any case, and the key keeps the name as given. No wolf place is on
    // map 7, so the lower map 4 is taken.
    OrderKey key = learned::views::MonsterKey("WOLF", At(7, 0, 0));
    EXPECT_EQ(key.m_map, 4) << "no place on the current map: the lowest map";
    EXPECT_EQ(key.m_name, "WOLF");
    key = learned::views::MonsterKey("Wolf", At(12, 50, 50));
    EXPECT_EQ(key.m_map, 12) << "the current map first";

    // From (10,10) the three places are 5, 5 and 2 tiles away by the larger axis gap, so (10,12)
    // wins.
    place(7, 15, 10, "Wolf");
    place(7, 5, 10, "Wolf");
    place(7, 10, 12, "Wolf");
    key = learned::views::MonsterKey("Wolf", At(7, 10, 10));
    EXPECT_EQ(key.m_x, 10) << "the nearest on the current map";
    // Without (10,12) the two places left tie at 5, and the first one added, (15,10), is used.
    sightings::g_placeRows.pop_back();
    key = learned::views::MonsterKey("Wolf", At(7, 10, 10));
    EXPECT_EQ(key.m_x, 15) << "at equal distances the first listed";

    // A monster with no place at all is keyed at map -1, tile (0,0).
    key = learned::views::MonsterKey("Ghost", At(7, 10, 10));
    EXPECT_EQ(key.m_map, -1);
    EXPECT_EQ(key.m_x, 0);
    EXPECT_EQ(key.m_name, "Ghost");

    // The drops list keys each monster so: on map 7 the wolf (nearest at
    // (15, 10)) comes first, then the ghost nowhere seen, then the bear on map 4.
    std::vector<droprates::Monster> monsters(3);
    monsters[0].name = "Bear";
    monsters[1].name = "Ghost";
    monsters[2].name = "WOLF";
    ListState<droprates::Monster> drops;
    // OrderRows keys each monster through its places: WOLF on map 7 comes first, then Ghost at -1
    // before Bear at 4, by map number.
    const std::vector<const droprates::Monster*> shown = OrderRows(
        drops, monsters, [](const droprates::Monster& row) -> const std::string& { return row.name; }, 5000,
        At(7, 10, 10));
    EXPECT_EQ(shown, (std::vector<const droprates::Monster*>{&monsters[2], &monsters[1], &monsters[0]}));
    EXPECT_EQ(drops.m_keys[&monsters[2]].m_x, 15);
    // RowBeforeDrops reads the same stored keys, so Ghost (-1) goes before Bear (4).
    EXPECT_TRUE((learned::views::RowBeforeDrops{drops, At(7, 10, 10)}(&monsters[1], &monsters[0])));
}

// The character's place as the lists take it from the game.
class ViewsInGame : public Rows {
protected:
    // Objects left from an earlier test are forgotten, the fake game starts, and the game's
    // addresses are pointed at it before any test reads the character's place.
    void SetUp() override {
        Rows::SetUp();
        game::detail::ForgetObjects();
        m_game.Play();
        game::Addresses = m_game.Addresses();
    }
    // Undoes SetUp in reverse order: play stops before the objects are forgotten.
    void TearDown() override {
        sim::FakeGame::StopPlaying();
        game::detail::ForgetObjects();
        Rows::TearDown();
    }
    sim::FakeGame m_game;
};

TEST_F(ViewsInGame, TheCurrentMapAndTile) {
    Here here = learned::views::CurrentPlace();
    // Before entering the world there is no place to read, and the result is map -1, tile (0,0).
    EXPECT_EQ(here.map, -1);
    EXPECT_EQ(here.tile.x, 0);
    EXPECT_EQ(here.tile.y, 0);
    // After EnterWorld with object 1001, the place is read from that object's map and tile.
    m_game.AddObject(sim::FakeObject{.id = 1001, .x = 40, .y = 41, .map = 6});
    m_game.EnterWorld(1001, 1001);
    here = learned::views::CurrentPlace();
    EXPECT_EQ(here.map, 6);
    EXPECT_EQ(here.tile.x, 40);
    EXPECT_EQ(here.tile.y, 41);
}

}  // namespace
}  // namespace ashen::test
