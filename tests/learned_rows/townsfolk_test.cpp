/*
 * Tests the townsfolk rows. NotePerson finds the nearest person of the same name within reach or
 * adds one, and a full store makes room by dropping its least used person. Load reads the 15-cell
 * rows with their ware and take lists under limits. KindOf sorts people into bankers and
 * merchants, CheapestWare matches ware names against patterns, and Take merges a peer's row into
 * the held one field by field.
 */
#include "learned/townsfolk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using Townsfolk = Rows;

// A stored row's 15 cells: map, x, y, flags, name and seen given.
std::string StoredPerson(const std::string& name, int map, int x, int y, int flags, int64_t seen = 100) {
    // Cell 5 holds the flags, cell 9 seen and cell 12 the name; every other cell is zero or empty.
    return std::to_string(map) + "|" + std::to_string(x) + "|" + std::to_string(y) + "|0|0|" + std::to_string(flags) +
           "|0|0|0|" + std::to_string(seen) + "|0||" + name + "||0";
}

// A merchant on map 1 whose opens count decides which person is dropped from a full store.
townsfolk::Person Merchant(const std::string& name, int32_t x, int64_t seen, int32_t opens = 0) {
    townsfolk::Person p;
    p.name = name;
    p.map = 1;
    p.x = x;
    p.isMerchant = true;
    p.seen = seen;
    p.shopOpened = opens;
    return p;
}

TEST_F(Townsfolk, NotingFindsTheNearestPersonWithin12Tiles) {
    townsfolk::g_store.Load();
    townsfolk::Person* first = townsfolk::NotePerson(1, "Ann", "", 100, 100, 1000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->serial, 1);
    EXPECT_TRUE(first->forGold);
    // (112, 88) is 12 tiles off on both axes at once and still matches, so reach is no
    // straight-line distance; x and seen move to the new sighting.
    EXPECT_EQ(townsfolk::NotePerson(1, "Ann", "", 112, 88, 1001), &townsfolk::g_people[0]);
    EXPECT_EQ(townsfolk::g_people[0].x, 112);
    EXPECT_EQ(townsfolk::g_people[0].seen, 1001);
    townsfolk::NotePerson(1, "Ann", "", 125, 88, 1002);
    ASSERT_EQ(townsfolk::g_people.size(), 2u) << "13 tiles from the kept person";
    EXPECT_EQ(townsfolk::g_people[1].serial, 2);
    // Names that differ in case are two people.
    townsfolk::NotePerson(1, "ann", "", 112, 88, 1003);
    EXPECT_EQ(townsfolk::g_people.size(), 3u);

    // Of two people in reach the nearer is noted; at equal distance the first.
    const auto twoBos = [] {
        townsfolk::g_people.clear();
        townsfolk::g_people.push_back(Merchant("Bo", 10, 5));
        townsfolk::g_people.push_back(Merchant("Bo", 20, 5));
    };
    twoBos();
    EXPECT_EQ(townsfolk::NotePerson(1, "Bo", "", 17, 0, 6), &townsfolk::g_people[1]);
    twoBos();
    EXPECT_EQ(townsfolk::NotePerson(1, "Bo", "", 15, 0, 6), &townsfolk::g_people[0]);
    EXPECT_EQ(townsfolk::g_people.size(), 2u);
}

TEST_F(Townsfolk, NotingUpdatesTypeTileAndTimeAndTellsTheStore) {
    townsfolk::g_store.Load();
    townsfolk::Person* row = townsfolk::NotePerson(1, "Ann", "shopkeeper", 100, 100, 1000);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, "shopkeeper");
    townsfolk::NotePerson(1, "Ann", "", 100, 100, 1000);
    EXPECT_EQ(row->type, "shopkeeper") << "an empty type keeps the known one";
    townsfolk::NotePerson(1, "Ann", "banker", 100, 100, 1000);
    EXPECT_EQ(row->type, "banker");

    // The same tile at an earlier time changes nothing and marks nothing.
    townsfolk::g_store.SaveIfChanged(1, true);
    // After the save, a sighting at the same tile with an older time is ignored entirely. One at a
    // new tile moves the person and marks the store dirty but leaves the generation alone.
    const int32_t generation = townsfolk::g_store.Generation();
    townsfolk::NotePerson(1, "Ann", "", 100, 100, 999);
    EXPECT_EQ(row->seen, 1000);
    EXPECT_EQ(townsfolk::g_store.Generation(), generation);
    EXPECT_FALSE(townsfolk::g_store.m_dirty);
    townsfolk::NotePerson(1, "Ann", "", 101, 100, 999);
    EXPECT_TRUE(townsfolk::g_store.m_dirty);
    EXPECT_EQ(townsfolk::g_store.Generation(), generation) << "a move alone is no counted change";
}

TEST_F(Townsfolk, AFullStoreMakesRoomByTheLeastUsedPerson) {
    townsfolk::g_store.Load();
    // 500 rows fill the store, 30 tiles apart, so no later sighting joins one of them.
    for (int i = 0; i < 500; ++i) townsfolk::g_people.push_back(Merchant("P" + std::to_string(i), i * 30, 1000 + i, 1));
    townsfolk::g_people[300].shopOpened = 0;
    townsfolk::g_people[300].seen = 5000;
    townsfolk::g_people[200].shopOpened = 0;
    townsfolk::g_people[200].seen = 5000;
    townsfolk::g_people[400].shopOpened = 0;
    townsfolk::g_people[400].seen = 6000;
    // Only 200, 300 and 400 have no opens. Of these, 200 and 300 share the oldest seen and the
    // first, 200, goes, so later rows shift down one.
    townsfolk::NotePerson(2, "New", "", 0, 0, 9000);
    ASSERT_EQ(townsfolk::g_people.size(), 500u);
    EXPECT_EQ(townsfolk::g_people.back().name, "New");
    EXPECT_EQ(townsfolk::g_people[200].name, "P201") << "of the people without opens, the first seen longest ago";
    EXPECT_EQ(townsfolk::g_people[299].name, "P300");

    // When everybody opened something, the one seen longest ago goes.
    for (townsfolk::Person& p : townsfolk::g_people) p.shopOpened = 1;
    // With opens everywhere, P0, seen at 1000, is the oldest and goes.
    townsfolk::NotePerson(2, "Newer", "", 100, 0, 9001);
    EXPECT_EQ(townsfolk::g_people[0].name, "P1");
}

TEST_F(Townsfolk, StoredRowsAreReadWithTheirFlagsAndLimits) {
    const std::string wares = [] {
        std::string text = "record:1|";
        // The pipe inside each ware is escaped, so a single cell holds both the price and the
        // name.
        for (int i = 0; i < 151; ++i) text += (i ? "|" : "") + std::to_string(i + 1) + "\\|Ware " + std::to_string(i);
        return text;
    }();
    const std::string takes = [] {
        std::string text = "record:1|";
        for (int i = 0; i < 81; ++i) text += (i ? "|" : "") + std::string("5\\|Take ") + std::to_string(i);
        return text;
    }();
    // Gold loads as a merchant, and Token's flag 32 clears forGold. Short lacks its last cell and
    // reads currency 0. Thirteen has too few cells, Nobody's flags 8 give no trade and p5 has no
    // name, so those three are refused. p6 is a second Gold within reach and is dropped. Stock
    // takes the w7 and t7 lists of 151 wares and 81 takes.
    m_files.PutWorld("[Townsfolk]\r\np.schema = 1\r\n"
                     "p0 = " + StoredPerson("Gold", 1, 0, 0, 4) + "\r\n"
                     "p1 = " + StoredPerson("Token", 1, 100, 0, 4 | 32) + "\r\n"
                     "p2 = " + StoredPerson("Short", 1, 200, 0, 2).substr(0, StoredPerson("Short", 1, 200, 0, 2).rfind('|')) + "\r\n"
                     "p3 = 1|300|0|0|0|4|0|0|0|100|0||Thirteen\r\n"
                     "p4 = " + StoredPerson("Nobody", 1, 400, 0, 8) + "\r\n"
                     "p5 = " + StoredPerson("", 1, 500, 0, 4) + "\r\n"
                     "p6 = " + StoredPerson("Gold", 1, 5, 5, 2, 900) + "\r\n"
                     "p7 = " + StoredPerson("Stock", 1, 600, 0, 4) + "\r\n"
                     "w7 = " + wares + "\r\nt7 = " + takes + "\r\n");
    townsfolk::g_store.Load();
    ASSERT_EQ(townsfolk::g_people.size(), 4u);
    const townsfolk::Person& gold = townsfolk::g_people[0];
    EXPECT_TRUE(gold.forGold) << "a flags cell of 0 for bit 5";
    EXPECT_TRUE(gold.isMerchant);
    EXPECT_FALSE(gold.isBanker) << "the later row of the same person is dropped";
    EXPECT_EQ(gold.seen, 100);
    EXPECT_FALSE(townsfolk::g_people[1].forGold);
    EXPECT_EQ(townsfolk::g_people[2].name, "Short") << "14 cells read, currency 0";
    EXPECT_EQ(townsfolk::g_people[2].currency, 0);
    const townsfolk::Person& stock = townsfolk::g_people[3];
    EXPECT_EQ(stock.wares.size(), 150u);
    EXPECT_EQ(stock.wares.back().name, "Ware 149");
    EXPECT_EQ(stock.takes.size(), 80u);
    // The rows left out: 13 cells, no trade, no name. Every kept row got a serial.
    EXPECT_EQ(townsfolk::g_store.m_problems, "3 rows could not be read and were left out");
    // Gold gets serial 1 and Stock 5, one more than the kept rows ahead of it, so a row that was
    // not kept used up a serial.
    EXPECT_EQ(gold.serial, 1);
    EXPECT_EQ(stock.serial, 5);
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Knowledge: merchant wares held 151 rows, with room for 150; 1 overflow rows were left out"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Knowledge: merchant takes held 81 rows, with room for 80; 1 overflow rows were left out"),
              lines.end());
}

// The type is tried before the name: bankers give 1, shopkeepers and vendors 2, others 0. Dead as
// a whole word blocks a kind in the type or the name, but deadly does not. A guard type with no
// kind falls through to the name.
TEST_F(Townsfolk, KindsByTypeNameThenName) {
    const struct {
        const char* type;
        const char* name;
        int32_t kind;
    } cases[] = {
        {"", "Shopkeeper Ann", 2},
        {"town_banker", "Shopkeeper Ann", 1},
        {"", "Banker Bo", 1},
        {"", "Bo", 0},
        {"", "", 0},
        {"DEAD banker", "Bo", 0},
        {"", "Dead Banker", 0},
        {"deadly banker", "", 1},
        {"guard", "Vendor Cy", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(townsfolk::KindOf(c.type, c.name), c.kind) << c.type << " / " << c.name;
    // With no merchant kinds listed, a shopkeeper gets no kind.
    townsfolk::g_merchantKinds = "";
    EXPECT_EQ(townsfolk::KindOf("", "Shopkeeper Ann"), 0);
}

// = wants the whole name, so Bread beats the cheaper Bread Loaf. Quoted apple skips Applesauce at
// 10 and takes Red Apples, the first of two at 20, while plain apple takes Applesauce. Stars and
// spaces around BREAD still find Bread Loaf at 30, bare = and ' match nothing, and any one of
// several patterns may match. The Bread at 1 among the takes is never a ware.
TEST_F(Townsfolk, CheapestMatchingWare) {
    townsfolk::Person p;
    p.wares = {{"Bread Loaf", 30}, {"Bread", 50}, {"Red Apples", 20}, {"Applesauce", 10}, {"Green Apple", 20}};
    p.takes = {{"Bread", 1}};
    const struct {
        std::vector<std::string> patterns;
        const char* ware;
    } cases[] = {
        {{"=bread"}, "Bread"},
        {{"\"apple\""}, "Red Apples"},
        {{"apple"}, "Applesauce"},
        {{" *BREAD* "}, "Bread Loaf"},
        {{"=", "'"}, nullptr},
        {{"cheese", "=applesauce"}, "Applesauce"},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        const townsfolk::Ware* ware = townsfolk::CheapestWare(p, c.patterns);
        if (!c.ware) {
            EXPECT_EQ(ware, nullptr);
        } else {
            ASSERT_NE(ware, nullptr) << c.ware;
            EXPECT_EQ(ware->name, c.ware);
        }
    }
}

TEST_F(Townsfolk, APersonTakenFromElsewhereKeepsWhatTheKeptRowKnewBetter) {
    townsfolk::g_store.Load();
    townsfolk::Person kept = Merchant("Ann", 100, 1000, 9);
    kept.bankOpened = 2;
    kept.standKnown = true;
    kept.standX = 101;
    kept.standY = 1;
    kept.shop = "Ann's Goods";
    kept.waresAt = 2000;
    kept.wares = {{"Bread", 5}};
    kept.takes = {{"Ore", 2}, {"Gem", 9}};
    townsfolk::g_store.AddOrMerge(kept);
    townsfolk::g_people[0].serial = 77;

    townsfolk::Person taken = Merchant("Ann", 104, 3000, 1);
    taken.type = "shopkeeper";
    taken.isBanker = true;
    taken.refusing = true;
    taken.refused = 4;
    taken.shop = "Old sign";
    taken.waresAt = 1500;
    taken.wares = {{"Rope", 3}};
    taken.takes = {{"Ore", 1}};
    // The merged row keeps its serial 77 and takes the later tile, seen, type, banker flag and
    // refusal fields from the taken row. It keeps its opens of 9 and 2 and its known stand. It
    // also keeps its wares and shop, since its waresAt of 2000 is newer than 1500, and its two
    // takes stay.
    EXPECT_EQ(townsfolk::g_store.Take(townsfolk::g_store.RowText(taken, record::kWrite), 1, "peer", 4000), 1);
    const townsfolk::Person& now = townsfolk::g_people[0];
    EXPECT_EQ(now.serial, 77);
    EXPECT_EQ(now.x, 104) << "the later sighting";
    EXPECT_EQ(now.seen, 3000);
    EXPECT_EQ(now.type, "shopkeeper");
    EXPECT_TRUE(now.isBanker);
    EXPECT_EQ(now.shopOpened, 9);
    EXPECT_EQ(now.bankOpened, 2);
    EXPECT_TRUE(now.refusing) << "the later row's own";
    EXPECT_EQ(now.refused, 4);
    EXPECT_TRUE(now.standKnown);
    EXPECT_EQ(now.standX, 101);
    EXPECT_EQ(now.shop, "Ann's Goods") << "the newer wares come with their shop";
    ASSERT_EQ(now.wares.size(), 1u);
    EXPECT_EQ(now.wares[0].name, "Bread");
    EXPECT_EQ(now.takes.size(), 2u);
}

}  // namespace
}  // namespace ashen::test
