/*
 * Tests the helpers behind the learned lists: relative times, a place's where-text, an item's
 * worth from the price book or the client's listed costs, the listed-cost table itself, row
 * pointers, lower-cased search, and finding the merchant behind a price. A global test environment
 * writes a small item table to a temporary folder and points data reading at it before any test
 * runs, because the listed-cost table is built once per process. The merchant tests fill
 * townsfolk::g_people directly and rebuild the store after each test.
 */
#include "learned/list_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/game/addresses.h"
#include "core/game/objects.h"
#include "learned/pricebook.h"
#include "learned/townsfolk.h"
#include "learned/views.h"
#include "sim/kit/fake_game.h"
#include "tests/learned_rows/combat_fixture.h"
#include "tests/support/learned_stores.h"
#include "tools/record_writer.h"

namespace ashen::test {
namespace {

using learned::views::ItemWorth;
using learned::views::ListedCosts;
using learned::views::TimeAgo;
using learned::views::WhereText;
using places::ContainsLowered;
using places::LinkTarget;
using places::MerchantPlace;
using places::SearchMatches;
using tools::Record;

// The client's item table that the worth lookups read: the listed-cost table
// is built once for the process, so the folder is in place before any test.
class ObjectTypes : public ::testing::Environment {
public:
    // Writes three items with costs 120, 2 and 0 as Data07 in a fresh folder, then points data
    // reading at that folder.
    void SetUp() override {
        m_folder = std::make_unique<TempFolder>();
        ASSERT_TRUE(tools::WriteRecordFile(*m_folder / "Data07",
                                           {Record().Text("name", "Iron Sword").Int("cost", 120),
                                            Record().Text("name", "Bread").Int("cost", 2),
                                            Record().Text("name", "Pebble").Int("cost", 0)},
                                           4));
        data::SetFolder(m_folder->Path());
    }
    // Points data reading away from the folder before the folder is released.
    void TearDown() override {
        data::SetFolder("");
        m_folder.reset();
    }

private:
    std::unique_ptr<TempFolder> m_folder;
};
::testing::Environment* const g_objectTypes = ::testing::AddGlobalTestEnvironment(new ObjectTypes);

using ListHelpers = CombatRows;

// Under 90 seconds reads "just now". Below 5400 it shows whole minutes (5399 / 60 floors to 89),
// below 172800 whole hours (172799 / 3600 floors to 47), and beyond that whole days.
TEST_F(ListHelpers, TimesAgo) {
    constexpr int64_t now = 1700000000;
    const struct {
        int64_t ago;
        const char* text;
    } cases[] = {
        {0, "just now"},       {89, "just now"},       {90, "1 min ago"},      {5399, "89 min ago"},
        {5400, "1 h ago"},     {172799, "47 h ago"},   {172800, "2 days ago"}, {-1, "-"},
        {now - 1, "19675 days ago"},
    };
    // A time of 1 is 1699999999 seconds ago, which floors to 19675 days. A time in the future, one
    // at or below zero, or one with INT64 extremes shows "-".
    for (const auto& c : cases) EXPECT_EQ(TimeAgo(now - c.ago, now), c.text) << c.ago;
    EXPECT_EQ(TimeAgo(0, now), "-");
    EXPECT_EQ(TimeAgo(-5, now), "-");
    EXPECT_EQ(TimeAgo(INT64_MAX, INT64_MIN), "-");
}

TEST_F(ListHelpers, WhereAPlaceLies) {
    // Gives map 2 a learned name for the where-text; ForgetObjects before and after clears the
    // object state the fake game sets up.
    worldgraph::g_store.AddOrMerge({2, "Deep Mines"});
    game::detail::ForgetObjects();
    {
        sim::FakeGame game;
        game.Play();
        game::Addresses = game.Addresses();
        sim::FakeObject player;
        player.id = 1001;
        player.map = 2;
        player.x = 100;
        player.y = 100;
        game.AddObject(player);
        // Not yet in the world: the map's name even on the player's map.
        EXPECT_EQ(WhereText(2, 103, 107), "Deep Mines (103, 107)");
        game.EnterWorld(1001, 1001);
        // Once the player is in the world on map 2, the distance is the larger of the two offsets:
        // |103 - 100| = 3 and |107 - 100| = 7 give 7.
        EXPECT_EQ(WhereText(2, 103, 107), "7 tiles away (103, 107)");
        EXPECT_EQ(WhereText(2, 100, 100), "0 tiles away (100, 100)");
        // 100 - (-2147483647) = 2147483747 exceeds int32_t, yet it is shown whole.
        EXPECT_EQ(WhereText(2, -2147483647, 100), "2147483747 tiles away (-2147483647, 100)");
        // A map with no learned name is shown by its number.
        EXPECT_EQ(WhereText(5, 1, 2), "map 5 (1, 2)");
        sim::FakeGame::StopPlaying();
    }
    game::detail::ForgetObjects();
}

TEST_F(ListHelpers, WhatAThingIsWorth) {
    pricebook::g_store.Load();
    pricebook::Entry paid;
    paid.name = "Iron Sword";
    paid.sell = 250;
    paid.sell_at = 1700000000;
    pricebook::g_store.AddOrMerge(paid);
    pricebook::Entry asked;
    asked.name = "Bread";
    asked.buy = 999;
    asked.buy_at = 1700000000;
    pricebook::g_store.AddOrMerge(asked);
    const struct {
        const char* name;
        double worth;
    } cases[] = {
        {"Gold", 1.0},       {"GOLD", 1.0},  {"gold", 1.0}, {"iron sword", 2.5}, {"Bread", 2.0},
        {"Pebble", 0.0},     {"Unknown", 0.0}, {"", 0.0},
    };
    // Gold is worth 1 in any case. Iron sword turns its price-book sell price of 250 into 2.5,
    // over its listed 120. Bread ignores the bought price 999 and falls back to its listed cost of
    // 2. A zero-cost, unknown or empty name is worth 0.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ItemWorth(c.name), c.worth) << c.name;
}

TEST_F(ListHelpers, ListedCostsByNameThenDescription) {
    data::RecordFile table;
    const std::vector<Record> records = {
        Record().Text("name", "Sword").Int("cost", 100),
        Record().Text("name", "SWORD").Int("cost", 5),
        Record().Text("name", "Shield").Text("desc", "Sword").Int("cost", 7),
        Record().Text("desc", "Buckler").Raw("cost", tools::Int16Value(-3)),
        Record().Text("desc", "buckler").Int("cost", 9),
        Record().Text("desc", "Helm").Int("cost", 1),
        Record().Text("name", "Helm").Raw("cost", tools::ByteValue(200)),
        Record().Text("name", "Rag"),
    };
    ASSERT_TRUE(table.Parse(tools::RecordFileBytes(records, 4), 4));
    // Keys are lower-cased. A name beats a description for the same key, and among names the first
    // wins, so Sword's 100 beats SWORD's 5 and Shield's description, and Helm's byte 200 beats the
    // description's 1. Among descriptions the first also wins, giving buckler the signed 16-bit
    // -3. A record without a cost gives 0.
    const std::map<std::string, double> costs = ListedCosts(table);
    EXPECT_EQ(costs, (std::map<std::string, double>{
                         {"sword", 100}, {"shield", 7}, {"buckler", -3}, {"helm", 200}, {"rag", 0}}));
    // An empty table gives an empty map.
    EXPECT_TRUE(ListedCosts(data::RecordFile{}).empty());
}

TEST_F(ListHelpers, RowPointersFollowTheRows) {
    droprates::g_store.Load();
    for (const char* name : {"Bat", "Orc", "Imp"}) droprates::FindOrAddMonster(name);
    // RowPointers returns one pointer per element, in order, each pointing into the vector itself.
    const std::vector<const droprates::Monster*> pointers = learned::views::RowPointers(droprates::g_monsters);
    ASSERT_EQ(pointers.size(), 3u);
    for (size_t i = 0; i < pointers.size(); ++i) EXPECT_EQ(pointers[i], &droprates::g_monsters[i]);
    EXPECT_TRUE(learned::views::RowPointers(std::vector<droprates::Monster>{}).empty());
}

// Only the text is lowered, so the word must already be lower case: "Bank" never matches, and an
// empty word matches anything.
TEST(ContainsLowered, LowersTheTextOnly) {
    EXPECT_TRUE(ContainsLowered("Old BANK Road", "bank"));
    EXPECT_TRUE(ContainsLowered("anything", ""));
    EXPECT_TRUE(ContainsLowered("", ""));
    EXPECT_FALSE(ContainsLowered("Old BANK Road", "Bank"));
    EXPECT_FALSE(ContainsLowered("ban", "bank"));
    EXPECT_TRUE(ContainsLowered("xbanK", "bank")) << "at the very end";
}

TEST(SearchMatches, TheWordIsLowerCasedByTheCaller) {
    const std::string text = "Iron ORE from Krog";
    struct Case {
        const char* word;
        bool found;
    };
    // The lower-case word is matched anywhere in the lowered text, so g matches at the end, while
    // ores does not match and the upper-case "Ore" never matches.
    const Case cases[] = {{"", true}, {"ore", true}, {"iron ore", true}, {"krog", true},
                          {"Ore", false}, {"ores", false}, {"g", true}};
    for (const Case& c : cases) EXPECT_EQ(SearchMatches(text.data(), text.size(), c.word), c.found) << c.word;
    // A null text of length 0 still matches the empty word; only the first length bytes are
    // searched, so "Iron" holds no ore.
    EXPECT_TRUE(SearchMatches(nullptr, 0, ""));
    EXPECT_FALSE(SearchMatches(text.data(), 4, "ore")) << "only `length` bytes count";
}

class MerchantPlaceTest : public ::testing::Test {
protected:
    // Rebuilds the townsfolk store so that the people assigned in one test do not reach the next.
    void TearDown() override { ashen::test::Rebuild(townsfolk::g_store); }

    // Every merchant stands on map 2 at y 100 with the same wares and takes; each list carries one
    // name twice, in different case and at different prices.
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
    // Bob offers bread only at 260 and Cid trades by barter, so Ann, with bread at 250, is the
    // first match, ahead of Dee.
    townsfolk::g_people.assign({other, barter, ann, later});

    pricebook::Entry bread;
    bread.name = "BREAD";
    bread.buy = 250;
    bread.buy_shop = "Bakery";
    // The text keeps the entry's spelling BREAD. Ann's stand spot is used because it is 6 tiles on
    // each axis from where she was seen, (30,100) to (36,94).
    LinkTarget target = MerchantPlace(bread);
    EXPECT_EQ(target.map, 2);
    EXPECT_EQ(target.x, 36) << "the stand spot, 6 tiles off";
    EXPECT_EQ(target.y, 94);
    EXPECT_EQ(target.text, "BREAD at Ann");

    // Moving the stand to x 37 puts it 7 tiles off, beyond the 6 tiles within which the stand spot
    // is used.
    townsfolk::g_people[2].standX = 37;
    target = MerchantPlace(bread);
    EXPECT_EQ(target.x, 30) << "7 tiles off: where the merchant was seen";
    EXPECT_EQ(target.y, 100);

    // Ann also lists Bread at 300, but a buy price must equal the cheapest ware of that name
    // ignoring case, which is 250, so no merchant is found.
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
    // No merchant keeps the shop on the buy side. The sell price 40 matches the first take, Hide,
    // ignoring case, so Bob, the first merchant at the Bakery, is named.
    target = MerchantPlace(hide);
    EXPECT_EQ(target.text, "hide at Bob") << "a take's first price, by the seller's shop";
    hide.sell = 50;
    EXPECT_EQ(MerchantPlace(hide).map, -1) << "the first take of that name pays 40";
}

TEST_F(MerchantPlaceTest, AMerchantWithoutAShopIsKnownByName) {
    // With an empty shop, the entry's shop text is compared with the merchant's name exactly, so
    // "ann" does not find Ann.
    townsfolk::g_people.assign({Merchant("Ann", "", 30)});
    pricebook::Entry bread;
    bread.name = "Bread";
    bread.buy = 250;
    bread.buy_shop = "Ann";
    EXPECT_EQ(MerchantPlace(bread).text, "Bread at Ann");
    bread.buy_shop = "ann";
    EXPECT_EQ(MerchantPlace(bread).map, -1) << "the merchant's text is compared byte for byte";
}

}  // namespace
}  // namespace ashen::test
