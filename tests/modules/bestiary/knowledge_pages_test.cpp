// The Knowledge list pages: the texts of their cells, their forget rules,
// and the frame they share (the search, the count line, the order and its
// keys kept for a second, "Forget all" only with Ctrl), drawn headless in a
// window of their own with rows put in the stores.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "learned/droprates.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "core/text/text.h"
#include "learned/views.h"
#include "modules/bestiary/knowledge.h"
#include "modules/bestiary/knowledge_pages.h"
#include "tests/modules/bestiary/pages_fixture.h"
#include "tests/support/headless_frame.h"
#include "tests/support/learned_stores.h"
#include "tests/support/spawn_table.h"

namespace {

using ashen::test::Count;
using ashen::test::Has;

// Gold amounts are in hundredths: 1250 shows as "12.50" and 1205 as "12.05", a whole amount such
// as 1200 or 100 drops its fraction, and 7 shows as "0.07".
TEST(KnowledgeTexts, GoldAndMiddleValues) {
    const std::pair<int64_t, const char*> gold[] = {{1250, "12.50"}, {1205, "12.05"}, {1200, "12"}, {7, "0.07"},
                                                    {0, "0"},        {100, "1"},       {99, "0.99"}};
    for (const auto& [amount, text] : gold) EXPECT_EQ(Knowledge::GoldText(amount), text) << amount;

    struct Middle {
        std::vector<int32_t> values;
        int32_t middle;
    };
    // Values below 10 are left out and the middle of the rest is taken: {5, 12, 40, 30} keeps 12,
    // 30, 40 for 30, and {12, 40, 30, 20} has an even count, giving (20 + 30) / 2 = 25. A list
    // with nothing left, such as {3, 9} or {}, gives 0, and 10 itself is kept.
    const Middle middles[] = {{{5, 12, 40, 30}, 30}, {{12, 40, 30, 20}, 25}, {{3, 9}, 0}, {{}, 0}, {{10}, 10}};
    for (const Middle& m : middles) EXPECT_EQ(sightings::MiddleOfAtLeast(m.values, 10), m.middle);
}

TEST(KnowledgeTexts, SpawnAndCheckCells) {
    struct BackIn {
        std::vector<int32_t> refills;
        const char* text;
    };
    // The cases fit refill times below 10 being dropped and the middle of the rest taken in whole
    // numbers. {5, 60, 89} gives (60 + 89) / 2 = 74, so "74 s", and {5, 29, 30} gives 29. {4, 95,
    // 85} gives 90, shown as "2 min" like a lone 90. Nothing left to measure shows "-".
    const BackIn backIn[] = {{{90}, "2 min"}, {{7200}, "2 h"}, {{172800}, "2 days"}, {{5, 9}, "-"},
                             {{}, "-"},       {{5, 60, 89}, "74 s"}, {{4, 95, 85}, "2 min"}, {{5, 29, 30}, "29 s"}};
    for (const BackIn& c : backIn) {
        sightings::Place row;
        row.refills = c.refills;
        EXPECT_EQ(knowledge::BackInText(row), c.text) << c.text;
    }
    struct Visits {
        int32_t visits, shown;
        const char* text;
    };
    // The "(tried last)" note appears only in the three-visits, none-shown case; two visits with
    // none shown get the bare count.
    const Visits visits[] = {{3, 0, "3 / 0 (tried last)"}, {2, 0, "2 / 0"}, {5, 1, "5 / 1"}};
    for (const Visits& c : visits) {
        sightings::Check row;
        row.visits = c.visits;
        row.shown = c.shown;
        EXPECT_EQ(knowledge::VisitsText(row), c.text);
    }
}

TEST(KnowledgeTexts, StationDropShopPlayerAndPriceCells) {
    // The first letter of each word is raised, even after a digit ("3rd" stays as it is, "x"
    // becomes "X"), and a doubled space is kept as it stands.
    const std::pair<const char*, const char*> kinds[] = {
        {"spinning wheel", "Spinning Wheel"}, {"leather workbench", "Leather Workbench"}, {"3rd anvil x", "3rd Anvil X"},
        {"well", "Well"}, {"tanning  vat", "Tanning  Vat"}};
    for (const auto& [kind, shown] : kinds) EXPECT_EQ(knowledge::KindText(kind), shown);
    stations::Station station;
    station.name = "Old Forge";
    EXPECT_EQ(knowledge::StationText(station), "Old Forge");
    // Any missed count above zero adds the missing note to the station's name.
    station.missed = 1;
    EXPECT_EQ(knowledge::StationText(station), "Old Forge (missing last trip)");

    struct Drops {
        int32_t corpses;
        int64_t gold;
        int64_t perCorpse;
    };
    // Gold per corpse is the gold drop's quantity times 100 over the corpses, cut down. 50 * 100 /
    // 4 = 1250, and 5000 / 3 = 1666 rather than 1667. No corpses or no gold gives 0. The drop
    // named "GOLD" is still counted as gold.
    for (const Drops& c : {Drops{4, 50, 1250}, Drops{3, 50, 1666}, Drops{0, 50, 0}, Drops{5, 0, 0}}) {
        droprates::Monster row;
        row.corpses = c.corpses;
        row.drops = {{"Fang", 1, 1}, {"GOLD", 1, c.gold}};
        EXPECT_EQ(knowledge::GoldPerCorpse(row), c.perCorpse) << c.corpses << " " << c.gold;
    }
    struct Chance {
        int32_t drop, corpses;
        const char* text;
    };
    // 1 of 200 is half a percent and shows as "<1%", 2 of 3 rounds to "67%", and 1 of 100 is
    // exactly "1%". A zero corpse count gives "0%", with no division.
    for (const Chance& c : {Chance{1, 200, "<1%"}, Chance{1, 3, "33%"}, Chance{2, 3, "67%"}, Chance{0, 3, "0%"},
                            Chance{1, 0, "0%"}, Chance{1, 100, "1%"}})
        EXPECT_EQ(knowledge::ChanceText(c.drop, c.corpses), c.text) << c.drop << " of " << c.corpses;
    droprates::Monster wolf;
    wolf.corpses = 3;
    // Both drops share a name except for case. The line for the second keeps its own spelling,
    // "fang", but takes its figures from the first: 2 of 3 corpses and 5 / 3 = 1.67 per corpse.
    wolf.drops = {{"Fang", 2, 5}, {"fang", 1, 9}};
    EXPECT_EQ(knowledge::DropLine(wolf, wolf.drops[0]), "Fang: 67%, 1.67 per corpse (2 of 3)");
    EXPECT_EQ(knowledge::DropLine(wolf, wolf.drops[1]), "fang: 67%, 1.67 per corpse (2 of 3)") << "the first of the name";

    townsfolk::Person person;
    person.name = "Hild";
    person.isBanker = true;
    // A banker who is no merchant gets "bank " with the space left in, and a stock of "opened 0".
    EXPECT_EQ(knowledge::ServicesText(person), "bank ");
    EXPECT_EQ(knowledge::StockText(person), "opened 0");
    person.isMerchant = true;
    EXPECT_EQ(knowledge::ServicesText(person), "bank shop");
    // As a merchant with no wares and no time of reading, the stock is unknown.
    EXPECT_EQ(knowledge::StockText(person), "stock unknown");
    person.forGold = false;
    person.isBanker = false;
    // Clearing the gold flag adds the other-currency note, and the bank word goes with the banker
    // flag.
    EXPECT_EQ(knowledge::ServicesText(person), "shop (other currency)");
    person.wares.resize(12);
    person.waresAt = 100;
    person.refused = 1;
    // One refusal still shows the 12 known wares; two refusals take the place of the ware count.
    EXPECT_EQ(knowledge::StockText(person), "12 wares");
    person.refused = 2;
    EXPECT_EQ(knowledge::StockText(person), "refused 2 trips");
    EXPECT_EQ(knowledge::WareLine({"Iron Ore", 1250}, true), "Iron Ore: 12.50 gold");
    EXPECT_EQ(knowledge::WareLine({"Iron Ore", 1250}, false), "Iron Ore: 12.50 (other currency)");
    // A price of 0 reads as unknown, whatever the currency.
    EXPECT_EQ(knowledge::WareLine({"Iron Ore", 0}, true), "Iron Ore: price unknown");
    person.map = 1;
    person.x = 100;
    person.y = 100;
    person.standKnown = true;
    struct Stand {
        int32_t x, y, placeX, placeY;
    };
    // The person stands at (100, 100) on map 1. The cases fit the stand being taken as the place
    // while it lies within 6 tiles on each axis: (104, 97) and (106, 106) are used, but (107, 100)
    // is 7 off and falls back to (100, 100).
    for (const Stand& c : {Stand{104, 97, 104, 97}, Stand{107, 100, 100, 100}, Stand{106, 106, 106, 106}}) {
        person.standX = c.x;
        person.standY = c.y;
        // Ordered and mapped by its key.
        const ashen::learned::views::OrderKey place = ashen::learned::views::KeyOf(person, {});
        EXPECT_EQ(place.m_x, c.placeX);
        EXPECT_EQ(place.m_y, c.placeY);
        EXPECT_EQ(place.m_name, "Hild");
    }

    players::Player player;
    player.name = "Mira";
    player.label = 2;
    player.note = "of the Lantern Wardens";
    // The search text joins the name, the note and the label's word, so a search can find a player
    // by any of them.
    EXPECT_EQ(knowledge::SearchText(player), "Mira of the Lantern Wardens leave alone");
    // Label 0 and label 4 both give an empty word; only 1 to 3 have words.
    for (int32_t label = 0; label <= 4; ++label) {
        const char* words[] = {"", "friend", "leave alone", "watch for", ""};
        EXPECT_STREQ(knowledge::LabelWord(label), words[label]);
    }

    pricebook::Entry entry;
    entry.name = "Sword";
    entry.buy = 1250;
    entry.buy_shop = "Smithy";
    entry.buy_at = 1000;
    // With only a buy, the buy shop and its age show: 1600 - 1000 = 600 seconds, "10 min ago".
    // Once a sell exists at 1300, the newer sell wins with 300 seconds, "5 min ago".
    EXPECT_EQ(knowledge::ShopLastText(entry, 1000 + 600), "Smithy / 10 min ago");
    entry.sell = 500;
    entry.sell_shop = "Armoury";
    entry.sell_at = 1300;
    EXPECT_EQ(knowledge::ShopLastText(entry, 1000 + 600), "Armoury / 5 min ago");
}

TEST(KnowledgeTexts, PlayersInView) {
    // The in-view table is keyed by the lower-cased name, so "mira" matches the row "Mira". Its
    // last sighting is at 10000.
    players::g_inView = {{"mira", {.lastSeen = 10000}}};
    players::Player row;
    row.name = "Mira";
    row.seen = 5000;
    struct Case {
        int64_t nowMs;
        const char* text;
    };
    // 3000 and 4000 after the sighting count as in view. At 5000 after, or at 9000 (before the
    // sighting), the row falls back to its own seen time of 5000 against 5010, which reads "just
    // now".
    for (const Case& c : {Case{13000, "in view"}, Case{14000, "in view"}, Case{15000, "just now"},
                          Case{9000, "just now"}})
        EXPECT_EQ(knowledge::PlayerLastText(row, c.nowMs, 5010), c.text) << c.nowMs;
    // The in-view table is global, so it is cleared here to keep it out of later tests.
    players::g_inView.clear();
}

// ---- the forget rules, over the stores

class ForgetRules : public ::testing::Test {
protected:
    // The stores are emptied both before and after each test, so rows from one test never reach
    // the next.
    void SetUp() override { Empty(); }
    void TearDown() override { Empty(); }
    static void Empty() {
        ashen::test::Rebuild(stations::g_store);
        ashen::test::Rebuild(droprates::g_store);
        ashen::test::Rebuild(townsfolk::g_store);
        ashen::test::Rebuild(players::g_store);
        ashen::test::Rebuild(pricebook::g_store);
        ashen::test::Rebuild(sightings::g_placeStore);
        ashen::test::Rebuild(sightings::g_checkStore);
    }
    template <class T>
    static std::vector<std::string> Names(const std::vector<T>& rows) {
        std::vector<std::string> names;
        for (const T& row : rows) names.push_back(row.name);
        return names;
    }
};

// The most a drop row and the price book hold: a corpse's worth is held at
// the largest figure, never wrapped below zero.
class DropFigures : public ForgetRules {
protected:
    // The price index made again of the emptied stores: it is kept by the
    // stores' change counts, which the next test's rows may reach again.
    void TearDown() override {
        ForgetRules::TearDown();
        // Made again after the stores are emptied, so the index is built from empty stores.
        pricebook::PriceIndex();
    }
};

TEST_F(DropFigures, AtTheStoresLimitsHoldAtTheLargestFigure) {
    pricebook::Entry gem;
    gem.name = "Gem";
    // The price and both quantities sit at their stores' largest values. The product would
    // overflow int64, but the worth is held at INT64_MAX.
    gem.sell = pricebook::kMostPrice;
    gem.sell_shop = "Jeweller";
    gem.sell_at = 10;
    ASSERT_NE(pricebook::g_store.AddOrMerge(gem), nullptr);
    droprates::Monster row;
    row.name = "Dragon";
    row.kills = row.corpses = 1;
    row.drops = {{"Gem", 1, droprates::kMostQuantity}, {"Gold", 1, droprates::kMostQuantity}};
    EXPECT_EQ(knowledge::WorthPerCorpse(row), INT64_MAX);
    // INT64_MAX read as hundredths: 9223372036854775807 becomes 92233720368547758.07.
    EXPECT_EQ(Knowledge::GoldText(knowledge::WorthPerCorpse(row)), "92233720368547758.07");
    // With one corpse, the gold per corpse is just the largest quantity times 100. The mixed-case
    // "Gold" counts as gold.
    EXPECT_EQ(knowledge::GoldPerCorpse(row), droprates::kMostQuantity * 100);
    // With only a zero gold drop, and the gem gone, the worth is 0.
    row.drops = {{"Gold", 1, 0}};
    EXPECT_EQ(knowledge::WorthPerCorpse(row), 0);
}

TEST_F(ForgetRules, OneRow) {
    // Two rows share kind and name but sit at different spots. Forgetting the second removes only
    // number 2, so a station is matched by its number and not by its name.
    stations::g_rows = {{1, "forge", "Forge", 1, 5, 5}, {2, "forge", "Forge", 1, 9, 9}, {3, "well", "Well", 1, 1, 1}};
    const int32_t before = stations::g_store.Generation();
    knowledge::ForgetStation(stations::g_rows[1]);
    EXPECT_EQ(stations::g_rows.size(), 2u);
    EXPECT_EQ(stations::g_rows[0].number, 1);
    EXPECT_EQ(stations::g_rows[1].number, 3);
    // Forgetting bumps the store's change count, which tells later readers the rows changed.
    EXPECT_GT(stations::g_store.Generation(), before);

    droprates::g_monsters.resize(3);
    droprates::g_monsters[0].name = "Wolf";
    droprates::g_monsters[1].name = "wolf";
    droprates::g_monsters[2].name = "Wolf";
    // Monsters are forgotten by exact name: both "Wolf" rows go and "wolf" stays.
    knowledge::ForgetMonster(droprates::g_monsters[0]);
    EXPECT_EQ(Names(droprates::g_monsters), std::vector<std::string>{"wolf"}) << "exactly the name";

    townsfolk::g_people.resize(2);
    townsfolk::g_people[0].serial = 4;
    townsfolk::g_people[0].name = "Hild";
    townsfolk::g_people[1].serial = 5;
    townsfolk::g_people[1].name = "Hild";
    // Both people are named "Hild", but only serial 4 goes, so people are matched by serial.
    knowledge::ForgetPerson(townsfolk::g_people[0]);
    ASSERT_EQ(townsfolk::g_people.size(), 1u);
    EXPECT_EQ(townsfolk::g_people[0].serial, 5);

    players::g_players.resize(3);
    players::g_players[0].name = "Mira";
    players::g_players[1].name = "Rook";
    players::g_players[2].name = "MIRA";
    // Players are matched ignoring case, so "MIRA" leaves along with "Mira".
    knowledge::ForgetPlayer(players::g_players[0]);
    EXPECT_EQ(Names(players::g_players), std::vector<std::string>{"Rook"}) << "any case";

    sightings::g_placeRows.resize(3);
    // The ids come out as 8, 9 and 7, so the row forgotten, with id 7, is the last one.
    for (int32_t i = 0; i < 3; ++i) sightings::g_placeRows[static_cast<size_t>(i)].id = i == 2 ? 7 : 7 + 1 + i;
    const int32_t places = sightings::g_placeStore.Generation();
    knowledge::ForgetSpawn(sightings::g_placeRows[2]);
    EXPECT_EQ(sightings::g_placeRows.size(), 2u);
    sightings::Place none;
    none.id = 99;
    knowledge::ForgetSpawn(none);
    EXPECT_EQ(sightings::g_placeRows.size(), 2u);
    // Each forget call bumps the change count once, even the one for id 99 that removed nothing,
    // giving +2.
    EXPECT_EQ(sightings::g_placeStore.Generation(), places + 2) << "changed whether or not a row went";

    // Builds check rows that differ only in kind and x, all on map 1 at y 7.
    const auto check = [](const char* kind, int32_t x) {
        sightings::Check row;
        row.kind = kind;
        row.map = 1;
        row.x = x;
        row.y = 7;
        return row;
    };
    sightings::g_checkRows = {check("Orc", 5), check("orc", 5), check("Orc", 6), check("Troll", 5)};
    // Forgetting the "orc" at x 5 also takes the "Orc" at x 5: the kind is matched ignoring case
    // at the same spot. The "Orc" at x 6 and the "Troll" at x 5 stay.
    knowledge::ForgetCheck(sightings::g_checkRows[1]);
    ASSERT_EQ(sightings::g_checkRows.size(), 2u);
    EXPECT_EQ(sightings::g_checkRows[0].x, 6);
    EXPECT_EQ(sightings::g_checkRows[1].kind, "Troll");
}

TEST_F(ForgetRules, PricesLeaveTheMerchantsToo) {
    // The fields run name, buy, buy shop, buy time, sell, sell shop, sell time. "Sword" and
    // "sword" are separate rows of one name.
    pricebook::g_store.m_rows = {{"Sword", 4250, "Smithy", 10, 0, "", 0}, {"sword", 0, "", 0, 900, "Armoury", 20},
                                 {"Shield", 800, "Smithy", 10, 0, "", 0}};
    townsfolk::g_people.resize(2);
    townsfolk::g_people[0].wares = {{"SWORD", 4000}, {"Helm", 100}};
    townsfolk::g_people[1].takes = {{"Sword", 500}, {"Shield", 300}};
    const int32_t folk = townsfolk::g_store.Generation();
    // Forgetting "Sword" takes "sword" too, along with the "SWORD" ware and the "Sword" take from
    // every person, and marks the townsfolk store changed.
    knowledge::ForgetPrice(pricebook::g_store.m_rows[0]);
    EXPECT_EQ(Names(pricebook::g_store.m_rows), std::vector<std::string>{"Shield"});
    EXPECT_EQ(Names(townsfolk::g_people[0].wares), std::vector<std::string>{"Helm"});
    EXPECT_EQ(Names(townsfolk::g_people[1].takes), std::vector<std::string>{"Shield"});
    EXPECT_GT(townsfolk::g_store.Generation(), folk);

    // Forgetting every price empties all wares and takes, but keeps the people themselves.
    knowledge::ForgetAllPrices();
    EXPECT_TRUE(pricebook::g_store.m_rows.empty());
    EXPECT_EQ(townsfolk::g_people.size(), 2u) << "the merchants stay";
    EXPECT_TRUE(townsfolk::g_people[0].wares.empty());
    EXPECT_TRUE(townsfolk::g_people[1].takes.empty());
}

TEST_F(ForgetRules, ForgettingAPriceMarksShopsAndBanksChangedAndSavesIt) {
    ashen::test::WorldFiles files;
    townsfolk::g_store.Load();
    townsfolk::Person smith;
    smith.name = "Hild";
    smith.map = 1;
    smith.isMerchant = true;
    smith.seen = 100;
    smith.wares = {{"Sword", 4000}, {"Helm", 100}};
    ASSERT_NE(townsfolk::g_store.AddOrMerge(smith), nullptr);
    // The smith is saved once here, so the check below tests only what the forget changes.
    townsfolk::g_store.SaveIfChanged(1000, true);

    // A thing that no merchant deals in: changed all the same.
    pricebook::g_store.m_rows = {{"Lute", 700, "Bard", 10, 0, "", 0}};
    int32_t folk = townsfolk::g_store.Generation();
    // No merchant deals in the lute, yet the townsfolk change count still goes up.
    knowledge::ForgetPrice(pricebook::g_store.m_rows[0]);
    EXPECT_GT(townsfolk::g_store.Generation(), folk) << "nothing of the merchants' went";

    // One the smith sells: it leaves his stock on the disk at the next save.
    pricebook::g_store.m_rows = {{"sword", 4250, "Smithy", 10, 0, "", 0}};
    folk = townsfolk::g_store.Generation();
    knowledge::ForgetPrice(pricebook::g_store.m_rows[0]);
    EXPECT_GT(townsfolk::g_store.Generation(), folk);
    // Saving, writing the files out and loading them back into a rebuilt store shows that the lost
    // sword reached the disk, and the helm stayed.
    townsfolk::g_store.SaveIfChanged(2000, false);
    files.WriteAndReadBack();
    ashen::test::Rebuild(townsfolk::g_store);
    townsfolk::g_store.Load();
    ASSERT_EQ(townsfolk::g_people.size(), 1u);
    EXPECT_EQ(Names(townsfolk::g_people[0].wares), std::vector<std::string>{"Helm"});
}

TEST_F(ForgetRules, WholeLists) {
    // Only the row with no label, no note and no tell flag counts as unmarked.
    players::g_players.resize(4);
    players::g_players[0].name = "Friend";
    players::g_players[0].label = 1;
    players::g_players[1].name = "Plain";
    players::g_players[2].name = "Noted";
    players::g_players[2].note = "owes me";
    players::g_players[3].name = "Told";
    players::g_players[3].tell = true;
    knowledge::ForgetUnmarkedPlayers();
    EXPECT_EQ(Names(players::g_players), (std::vector<std::string>{"Friend", "Noted", "Told"}));

    const int32_t checks = sightings::g_checkStore.Generation();
    knowledge::ForgetAllChecks();
    // Unlike forgetting one spawn, forgetting all checks from an empty list leaves the change
    // count as it was.
    EXPECT_EQ(sightings::g_checkStore.Generation(), checks) << "nothing to forget";
    sightings::g_placeRows.resize(5);
    // Forgetting all spawns removes default-made rows too.
    knowledge::ForgetAllSpawns();
    EXPECT_TRUE(sightings::g_placeRows.empty());
}

// ---- the pages, drawn headless

void (*g_page)() = nullptr;

class ListPages : public ashen::test::PageSession {
protected:
    // The session is set up before the stores are emptied. A character is then put in play before
    // the modules start, so pages that measure from the player have a place to start.
    void SetUp() override {
        PageSession::SetUp();
        Empty();
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        StartModules();
    }
    void TearDown() override {
        PageSession::TearDown();
        Empty();
    }
    static void Empty() {
        ForgetRulesStores();
        // Each list's state is held per row type and list name, so every pairing of these names
        // with the five row types is reset.
        for (const char* list : {"stations", "drops", "shops and banks", "players", "prices"}) ResetState(list);
        Knowledge::g_selectedMonster.clear();
        Knowledge::g_selectedPerson = 0;
        Knowledge::g_onlyMarked = false;
        Knowledge::g_onlyOffers = false;
        sightings::g_onlyUnlisted = false;
        ashen::learned::views::StateOf<sightings::Place>("spawns") = {};
        ashen::learned::views::StateOf<sightings::Check>("checks") = {};
    }
    static void ForgetRulesStores() {
        ashen::test::Rebuild(stations::g_store);
        ashen::test::Rebuild(droprates::g_store);
        ashen::test::Rebuild(townsfolk::g_store);
        ashen::test::Rebuild(players::g_store);
        ashen::test::Rebuild(pricebook::g_store);
        ashen::test::Rebuild(sightings::g_placeStore);
        ashen::test::Rebuild(sightings::g_checkStore);
    }
    static void ResetState(const char* list) {
        namespace views = ashen::learned::views;
        views::StateOf<stations::Station>(list) = {};
        views::StateOf<droprates::Monster>(list) = {};
        views::StateOf<townsfolk::Person>(list) = {};
        views::StateOf<players::Player>(list) = {};
        views::StateOf<pricebook::Entry>(list) = {};
    }
    // The next frame draws the page in a window of its own.
    static void HostPage() {
        // The hook runs once after the next new frame and then removes itself. Dear ImGui copies
        // the hook struct when it is added, so this local may go out of scope. The page is drawn
        // in a fixed 900 by 700 window at the origin.
        ImGuiContextHook draw;
        draw.Type = ImGuiContextHookType_NewFramePost;
        draw.Callback = [](ImGuiContext* context, ImGuiContextHook* hook) {
            ImGui::RemoveContextHook(context, hook->HookId);
            ImGui::SetNextWindowSize(ImVec2(900, 700));
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::Begin("Pages host");
            g_page();
            ImGui::End();
        };
        ImGui::AddContextHook(ImGui::GetCurrentContext(), &draw);
    }
    // One frame with the page drawn; its texts.
    static std::string Draw(void (*page)()) {
        // The callback is a lambda without captures, so the page reaches it through the global
        // pointer.
        g_page = page;
        HostPage();
        ashen::test::HeadlessFrame();
        return ashen::test::FrameText();
    }
    // Presses a button of the list of the page drawn last.
    static void PressIn(const char* list, const char* button, bool ctrl) {
        // Ctrl is held by a key event before the pressing frame and let go afterward. The button
        // is found by its ID path of list and label under the host window, which HostPage draws
        // again for that frame.
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, ctrl);
        HostPage();
        ashen::test::Press(ashen::test::ItemId(ashen::test::WindowId("Pages host"), {list, button}));
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
    }
    static void Search(const char* list, const char* text) {
        // The search buffer is held in the stations-type state for the named list. snprintf cuts
        // the text to fit the buffer and always ends it.
        auto& state = ashen::learned::views::StateOf<stations::Station>(list);
        std::snprintf(state.m_search, sizeof state.m_search, "%s", text);
    }
    static stations::Station Station(int32_t number, const char* kind, const char* name, int32_t map, int32_t x, int32_t y) {
        stations::Station row;
        row.number = number;
        row.kind = kind;
        row.name = name;
        row.map = map;
        row.x = x;
        row.y = y;
        return row;
    }
    static void StationsPage() { Knowledge::StationsPage(); }
};

TEST_F(ListPages, CountLinesAndTheSearch) {
    // With no rows, the page shows the empty count and message, and no "Forget all" button.
    std::string text = Draw(&ListPages::StationsPage);
    EXPECT_TRUE(Has(text, "0 of 0 known"));
    EXPECT_TRUE(Has(text, "Nothing learned yet."));
    EXPECT_FALSE(Has(text, "Forget all"));

    stations::g_rows = {Station(1, "anvil", "Flaming forge", 1, 104, 100), Station(2, "tanning vat", "Old vat", 0, 10, 10)};
    struct Case {
        const char* search;
        int shown;
    };
    // The cases fit the whole search being found as one piece, ignoring case, in a text of the
    // kind, then the name, then "map N". That is why "forge flaming" and "map 0 tanning" find
    // nothing, while "anvil flaming" and "tanning vat old" do. An empty search shows both rows.
    const Case cases[] = {{"Forge", 1}, {"forge flaming", 0}, {"flaming forge", 1}, {"tanning", 1}, {"VAT", 1},
                          {"map 0", 1}, {"map 0 tanning", 0}, {"tanning vat old", 1}, {"anvil flaming", 1}, {"", 2}, {"nothing like it", 0}};
    for (const Case& c : cases) {
        Search("stations", c.search);
        text = Draw(&ListPages::StationsPage);
        EXPECT_TRUE(Has(text, std::to_string(c.shown) + " of 2 known")) << c.search;
        // The no-match line shows exactly when nothing is shown. "Forget all" stays once rows
        // exist, even when all of them are filtered out.
        EXPECT_EQ(Has(text, "No matching rows."), c.shown == 0) << c.search;
        EXPECT_TRUE(Has(text, "Forget all")) << c.search;
    }
}

TEST_F(ListPages, OrderKeysAreKeptForASecond) {
    // Wren stands on map 1 at (100, 100).
    stations::g_rows = {Station(1, "well", "Far well", 1, 110, 100), Station(2, "well", "Near well", 1, 103, 100),
                        Station(3, "well", "Other map", 0, 100, 100), Station(4, "well", "Another map", 2, 100, 100)};
    // Draws the page and puts the four names in the order they first appear in the frame text.
    // Each name is prefixed with its found position, sorted numerically, then stripped of the
    // digits. A name not found gets npos and sorts last.
    const auto order = [] {
        const std::string text = Draw(&ListPages::StationsPage);
        std::vector<std::string> names;
        for (const char* name : {"Far well", "Near well", "Other map", "Another map"}) names.push_back(std::to_string(text.find(name)) + name);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return std::stoull(a) < std::stoull(b);
        });
        for (std::string& name : names) name = name.substr(name.find_first_not_of("0123456789"));
        return names;
    };
    // On Wren's map, the nearer well comes first: 3 tiles against 10. The other maps follow by map
    // number, 0 before 2.
    EXPECT_EQ(order(), (std::vector<std::string>{"Near well", "Far well", "Other map", "Another map"}));
    stations::g_rows[0].x = 101;  // the far well moves next to Wren
    Play(500);
    // After 500 the old keys still hold, so the moved well keeps its place.
    EXPECT_EQ(order(), (std::vector<std::string>{"Near well", "Far well", "Other map", "Another map"})) << "old keys";
    Play(600);
    // With 600 more, past the second, the keys are made again and the well 1 tile off leads.
    EXPECT_EQ(order(), (std::vector<std::string>{"Far well", "Near well", "Other map", "Another map"}));
    ashen::learned::views::StateOf<stations::Station>("stations").m_order = ashen::learned::views::kOrderName;
    // Changing the order to by-name takes effect on the very next frame, with no waiting on the
    // kept keys.
    EXPECT_EQ(order(), (std::vector<std::string>{"Another map", "Far well", "Near well", "Other map"}));
}

TEST_F(ListPages, ForgetAllOnlyWithCtrl) {
    stations::g_rows = {Station(1, "well", "Well", 1, 110, 100), Station(2, "forge", "Forge", 1, 103, 100)};
    // Drawn once first, so the button exists for the press to find.
    Draw(&ListPages::StationsPage);
    PressIn("stations", "Forget all", false);
    EXPECT_EQ(stations::g_rows.size(), 2u);
    PressIn("stations", "Forget all", true);
    EXPECT_TRUE(stations::g_rows.empty());
    EXPECT_TRUE(Has(Draw(&ListPages::StationsPage), "Nothing learned yet."));
}

TEST_F(ListPages, EachPageWithAThousandRows) {
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        // The stations are spread over three maps and many spots, so distance order has work to
        // do.
        stations::g_rows.push_back(Station(i + 1, "anvil", ("Anvil " + n).c_str(), i % 3, i % 200, i % 170));
        droprates::Monster monster;
        monster.name = "Beast " + n;
        monster.kills = i + 3;
        monster.corpses = i + 1;
        monster.drops = {{"Gold", i + 1, 40 * (i + 1)}, {"Fang", 1, 2}};
        // Only as many monsters as the store's capacity are put in. The page is expected to count
        // 600 of them.
        if (i < static_cast<int>(droprates::kCapacity)) droprates::g_monsters.push_back(monster);
        townsfolk::Person person;
        person.serial = i + 1;
        person.name = "Keeper " + n;
        person.isMerchant = true;
        person.shop = "Stall " + n;
        person.wares = {{"Rope", 150}};
        person.waresAt = 1;
        if (i < 500) townsfolk::g_people.push_back(person);
        players::Player player;
        player.name = "Player " + n;
        player.level = i % 60;
        player.label = i % 4;
        if (i < 400) players::g_players.push_back(player);
        pricebook::g_store.m_rows.push_back({"Thing " + n, 100 + i, "Stall", 1, 0, "", 0});
        sightings::Place place;
        place.id = i + 1;
        place.kind = "Orc";
        place.map = 1;
        place.x = i % 100;
        place.y = i / 10;
        place.refills = {90};
        sightings::g_placeRows.push_back(place);
        sightings::Check check;
        check.kind = "Troll";
        check.map = 1;
        check.x = i;
        check.visits = 3;
        if (i < 600) sightings::g_checkRows.push_back(check);
    }
    // Marks the price book changed after its rows were written directly.
    pricebook::g_store.Changed(nullptr, true);
    struct Page {
        void (*draw)();
        const char* count;
        const char* cell;
    };
    // The prices list holds the keepers' rope beside the 1000 things.
    const Page pages[] = {
        {[] { Knowledge::StationsPage(); }, "1000 of 1000 known", "Anvil"},
        {[] { Knowledge::DropsPage(); }, "600 of 600 known", "40"},
        {[] { Knowledge::ShopsAndBanksPage(); }, "500 of 500 known", "1 wares"},
        {[] { Knowledge::PlayersPage(nullptr); }, "400 of 400 known", "Player"},
        {[] { Knowledge::PricesPage(); }, "1001 of 1001 known", "Stall / "},
        {[] { Knowledge::SpawnsPage(); }, "1000 of 1000 known", "2 min"},
    };
    for (const Page& page : pages) {
        const std::string text = Draw(page.draw);
        EXPECT_TRUE(Has(text, page.count)) << page.count;
        EXPECT_TRUE(Has(text, page.cell)) << page.cell;
        // More than five "[ x ]" cells in each page's text shows that rows are actually drawn, not
        // only counted.
        EXPECT_GT(Count(text, "[ x ]"), 5u) << page.count;
    }
    // The spawns page also draws the checks list, which holds the 600 checks.
    EXPECT_TRUE(Has(Draw(pages[5].draw), "600 of 600 known")) << "the checks";
}

TEST_F(ListPages, SelectedMonsterAndPerson) {
    droprates::g_monsters.resize(1);
    droprates::g_monsters[0].name = "Grey Wolf";
    droprates::g_monsters[0].corpses = 3;
    droprates::g_monsters[0].drops = {{"Fang", 1, 1}, {"Gold", 3, 50}};
    // The selection is lower-case but still finds "Grey Wolf", so the name is matched ignoring
    // case.
    Knowledge::g_selectedMonster = "grey wolf";
    std::string text = Draw([] { Knowledge::DropsPage(); });
    EXPECT_TRUE(Has(text, "Fang: 33%, 0.33 per corpse (1 of 3)"));
    // In the drop line, 50 gold over 3 corpses rounds to 16.67. The gold-per-corpse cell cuts 5000
    // / 3 = 1666 to "16.66".
    EXPECT_TRUE(Has(text, "Gold: 100%, 16.67 per corpse (3 of 3)"));
    EXPECT_TRUE(Has(text, "16.66")) << "gold a corpse, cut";
    knowledge::ForgetMonster(droprates::g_monsters[0]);
    // Once the monster is forgotten, its details are no longer drawn, though the selection is
    // still set.
    EXPECT_FALSE(Has(Draw([] { Knowledge::DropsPage(); }), "per corpse"));

    townsfolk::g_people.resize(1);
    townsfolk::Person& keeper = townsfolk::g_people[0];
    keeper.serial = 3;
    keeper.name = "Tamsin";
    keeper.shop = "Smithy";
    keeper.isMerchant = true;
    keeper.wares = {{"Sword", 4250}};
    keeper.takes = {{"Ore", 0}};
    // A person is selected by serial, matching keeper.serial set above.
    Knowledge::g_selectedPerson = 3;
    text = Draw([] { Knowledge::ShopsAndBanksPage(); });
    EXPECT_TRUE(Has(text, "Tamsin - Smithy"));
    EXPECT_TRUE(Has(text, "Stock read -; 0 bank visits, 0 shop visits"));
    EXPECT_TRUE(Has(text, "Sword: 42.50 gold"));
    // A take with price 0 reads as unknown, as in WareLine.
    EXPECT_TRUE(Has(text, "Ore: price unknown"));
}

// Names from the game drawn as they stand on every list of them, each row
// picked apart by a click: one that a label would cut at "##", one that
// differs from it only after "##", one whose "###" would be taken for an ID
// and whose "%s" for a format.
TEST_F(ListPages, OutsideNamesShowWholeAndEachRowIsPickedApart) {
    // Each name is put in as the monster, the person and the player of one row, with the person's
    // serial running from 1.
    const std::vector<std::string> names = {"Rat##2", "Rat##3", "Bat ###x %s"};
    for (size_t i = 0; i < names.size(); ++i) {
        droprates::Monster monster;
        monster.name = names[i];
        monster.kills = monster.corpses = 1;
        droprates::g_monsters.push_back(monster);
        townsfolk::Person person;
        person.serial = static_cast<int32_t>(i) + 1;
        person.name = names[i];
        person.shop = "Stall";
        person.isMerchant = true;
        townsfolk::g_people.push_back(person);
        players::Player player;
        player.name = names[i];
        players::g_players.push_back(player);
    }
    struct Case {
        void (*draw)();
        const char* heading;          // "--- " and the picked name begin it, when the page has one
        std::string (*picked)();      // the page's picked row, lower-cased
    };
    // An empty heading means the drops page heading is just "--- " and the name. A null heading
    // skips the heading check for the players page.
    const Case cases[] = {
        {[] { Knowledge::DropsPage(); }, "", [] { return ashen::text::Lower(Knowledge::g_selectedMonster); }},
        {[] { Knowledge::ShopsAndBanksPage(); }, " - Stall",
         [] {
             for (const townsfolk::Person& person : townsfolk::g_people)
                 if (person.serial == Knowledge::g_selectedPerson) return ashen::text::Lower(person.name);
             return std::string();
         }},
        {[] { Knowledge::PlayersPage(nullptr); }, nullptr, [] { return players::g_editedName; }},
    };
    for (const Case& c : cases) {
        // The click helper redraws through a lambda without captures, so the current page must be
        // in g_page.
        g_page = c.draw;
        const std::string text = Draw(c.draw);
        // Each name whole in its cell; the lines in the order drawn.
        const std::vector<std::string> lines = ashen::test::ShownOrder(text, names, "| ", " |");
        ASSERT_EQ(lines.size(), names.size()) << text;
        for (size_t line = 0; line < lines.size(); ++line) {
            const std::string& name = lines[line];
            // Clicks each list line in turn. Each click must land on a distinct row for the picked
            // name to match that line.
            ASSERT_TRUE(ashen::test::ClickListLine("rows", static_cast<int>(line), true, [] { Draw(g_page); }));
            EXPECT_EQ(c.picked(), ashen::text::Lower(name)) << "line " << line;
            if (c.heading) {
                const std::string page = Draw(c.draw) + "\n";  // the heading may end the page
                EXPECT_TRUE(Has(page, "--- " + name + c.heading + "\n")) << name << " in\n" << page;
            }
        }
    }
}

// Spawn places against a small table of listed spawns: orcs at (70, 50) of
// map 1 in "Zule Cave", trolls at (300, 300) of map 1 with no area.
class SpawnsTab : public ListPages {
protected:
    // Each listed spawn gives map, spot, kind, a count word, an area that may be empty, and one
    // more text.
    void SetUp() override {
        ListPages::SetUp();
        m_table = {{1, 70, 50, "Orc", "many", "Zule Cave", "Around Hammerfist"},
                   {1, 300, 300, "Troll", "few", "", "North"}};
        // The table stays installed while m_scope lives. TearDown resets it before the page
        // session is torn down.
        m_scope = std::make_unique<ashen::test::ScopedSpawnPoints>(m_table);
    }
    void TearDown() override {
        m_scope.reset();
        ListPages::TearDown();
    }
    static sightings::Place Place(int32_t id, const char* kind, int32_t map, int32_t x, int32_t y) {
        sightings::Place row;
        row.id = id;
        row.kind = kind;
        // Place rows carry a lower-case key beside the kind as shown.
        row.kindKey = ashen::text::Lower(kind);
        row.map = map;
        row.x = x;
        row.y = y;
        return row;
    }
    static void Page() { Knowledge::SpawnsPage(); }
    static void Search(const char* text) {
        auto& state = ashen::learned::views::StateOf<sightings::Place>("spawns");
        std::snprintf(state.m_search, sizeof state.m_search, "%s", text);
    }
    // The row names in the order the page drew them.
    static std::vector<std::string> Order(const std::string& text, const std::vector<std::string>& names) {
        std::vector<std::pair<size_t, std::string>> at;
        // Looks for each name inside its cell borders, so a name is not found inside other text. A
        // name not found gets npos and sorts last.
        for (const std::string& name : names) at.emplace_back(text.find("| " + name + " |"), name);
        std::sort(at.begin(), at.end());
        std::vector<std::string> ordered;
        for (const auto& [where, name] : at) ordered.push_back(name);
        return ordered;
    }

    std::vector<ashen::places::SpawnPoint> m_table;
    std::unique_ptr<ashen::test::ScopedSpawnPoints> m_scope;
};

TEST_F(SpawnsTab, DatabaseColumnSearchAndFilter) {
    // The first orc is 20 tiles from the listed orcs, and so is listed. The orc at (200, 200) and
    // the troll 31 tiles from its spot are counted as seen by you only.
    sightings::g_placeRows = {Place(1, "Orc", 1, 50, 50), Place(2, "orc", 1, 200, 200), Place(3, "Troll", 1, 331, 300)};
    std::string text = Draw(&SpawnsTab::Page);
    EXPECT_EQ(Count(text, "listed"), 1u);
    EXPECT_EQ(Count(text, "seen by you"), 2u) << "an orc far off, a troll 31 tiles off";
    EXPECT_TRUE(Has(text, "Listed places checked"));
    EXPECT_TRUE(Has(text, "0 of 0 known")) << "no checks";

    struct Case {
        const char* search;
        int shown;
    };
    // The search also reaches the spot ("50, 50"), the listed area ("zule cave") and the map,
    // which all three rows share.
    for (const Case& c : {Case{"zule", 1}, Case{"orc 50, 50 near zule cave", 1}, Case{"map 1", 3}, Case{"troll", 1}}) {
        Search(c.search);
        EXPECT_TRUE(Has(Draw(&SpawnsTab::Page), std::to_string(c.shown) + " of 3 known")) << c.search;
    }
    Search("");

    // Only what the table lacks: the listed orc is left out, but "Forget
    // all" with Ctrl forgets it too.
    sightings::g_onlyUnlisted = true;
    text = Draw(&SpawnsTab::Page);
    EXPECT_TRUE(Has(text, "2 of 2 known"));
    PressIn("spawns", "Forget all", false);
    EXPECT_EQ(sightings::g_placeRows.size(), 3u) << "no Ctrl";
    PressIn("spawns", "Forget all", true);
    // The Ctrl press takes all three rows, including the hidden one.
    EXPECT_TRUE(sightings::g_placeRows.empty());
}

TEST_F(SpawnsTab, OrderOutOfTheWorld) {
    // Map 1 holds Orc and Adder, map 2 holds both bats, and map 0 holds the wolf.
    sightings::g_placeRows = {Place(1, "bat", 2, 5, 5), Place(2, "Orc", 1, 50, 50), Place(3, "Bat", 2, 500, 500),
                              Place(4, "Adder", 1, 300, 300), Place(5, "Wolf", 0, 10, 10)};
    const std::vector<std::string> names = {"bat", "Orc", "Bat", "Adder", "Wolf"};
    // In the world on map 1 at (100, 100): map 1 nearest first, then the
    // other maps by number.
    EXPECT_EQ(Order(Draw(&SpawnsTab::Page), names), (std::vector<std::string>{"Orc", "Adder", "Wolf", "Bat", "bat"}));
    m_game.LeaveWorld();
    // After leaving the world, the kept order keys need this second to pass before the new order
    // shows.
    Play(1000);
    // Out of the world there is no place to measure from, so the map-1 rows no longer lead and map
    // 0's wolf comes first.
    EXPECT_EQ(Order(Draw(&SpawnsTab::Page), names), (std::vector<std::string>{"Wolf", "Adder", "Orc", "Bat", "bat"}));
}

// ---- the lists' widths: whole columns in a narrow window, stretched in a wide one

class ListWidths : public ListPages {
protected:
    // Frames with the stations page in a window of that width; the first
    // measures the columns, the last shows them.
    static void DrawIn(float width) {
        // The width goes through a static because the callback takes no captures. Each frame
        // installs its own one-shot hook and draws on a 1600 by 900 display.
        g_width = width;
        for (int frame = 0; frame < 3; ++frame) {
            ImGuiContextHook draw;
            draw.Type = ImGuiContextHookType_NewFramePost;
            draw.Callback = [](ImGuiContext* context, ImGuiContextHook* hook) {
                ImGui::RemoveContextHook(context, hook->HookId);
                ImGui::SetNextWindowSize(ImVec2(g_width, 500));
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::Begin("Widths host");
                Knowledge::StationsPage();
                ImGui::End();
            };
            ImGui::AddContextHook(ImGui::GetCurrentContext(), &draw);
            ashen::test::HeadlessFrame(1600, 900);
        }
    }
    // The list's table as the last frame left it.
    static ImGuiTable* Rows() {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // Walks Dear ImGui's table pool for the table whose inner window is a child of the host
        // window named with "rows". It gives nullptr when none is found, which the test's ASSERT
        // catches.
        for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
            ImGuiTable* table = g.Tables.TryGetMapData(i);
            if (table && table->InnerWindow && std::string(table->InnerWindow->Name).rfind("Widths host/", 0) == 0 &&
                std::string(table->InnerWindow->Name).find("/rows_") != std::string::npos)
                return table;
        }
        return nullptr;
    }
    // Each of the page's own columns at least as wide as its texts.
    static void ColumnsWhole(ImGuiTable& table, const char* where) {
        // The last two columns are left out, and half a pixel is allowed for rounding against each
        // column's automatic width.
        for (int i = 0; i < table.ColumnsCount - 2; ++i)
            EXPECT_GE(table.Columns[i].WidthGiven + 0.5f, ImGui::TableGetColumnWidthAuto(&table, &table.Columns[i]))
                << where << ": column " << i;
    }
    static inline float g_width = 0;
};

TEST_F(ListWidths, ANarrowWindowScrollsSidewaysAWideOneStretches) {
    stations::g_rows = {Station(1, "spinning wheel", "The spinning wheel of the old weavers' hall", 0, 1210, 870),
                        Station(2, "tanning vat", "Tanning vat by the river gate", 0, 1222, 880)};
    // At 420 wide, the columns keep their whole widths, so the list must scroll sideways.
    DrawIn(420);
    ImGuiTable* table = Rows();
    ASSERT_NE(table, nullptr);
    ColumnsWhole(*table, "narrow");
    EXPECT_GT(table->InnerWindow->ScrollMax.x, 0.0f) << "scrolls sideways";
    EXPECT_TRUE(table->InnerWindow->ScrollbarX);

    DrawIn(1400);
    table = Rows();
    ASSERT_NE(table, nullptr);
    ColumnsWhole(*table, "wide");
    EXPECT_EQ(table->InnerWindow->ScrollMax.x, 0.0f) << "no sideways scrolling";
    EXPECT_FALSE(table->InnerWindow->ScrollbarX);
    float columns = 0;
    for (int i = 0; i < table->ColumnsCount; ++i) columns += table->Columns[i].WidthGiven;
    // The summed widths pass 1200 in a 1400-wide window, so the columns stretch to fill it.
    EXPECT_GT(columns, 1200.0f) << "the columns stretch over the window";
}

}  // namespace
