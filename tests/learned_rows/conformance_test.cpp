// Every store of the world and people rows against its options, and every
// row type through a real world file and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text.h"
#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using Conformance = Rows;

// Each row pairs what a built store reports with the facts its options should give, so a store
// whose title, list key, capacity, fields or flags drift from its options fails on its own row.
// The three sightings stores share the title "Sightings" and differ only by key ("r", "c", "p"),
// while townsfolk and players also use "p" under other titles, so a key has to be unique only
// within its section.
TEST_F(Conformance, EveryStoreIsBuiltFromItsOptions) {
    const struct {
        StoreFacts actual;
        StoreFacts expected;
    } table[] = {
        {FactsOf(worldgraph::g_store),
         ExpectedFacts("WorldGraph", "map", 1000000, 1, {"name"}, {}, "same merge keep", true)},
        {FactsOf(townsfolk::g_store),
         ExpectedFacts("Townsfolk", "p", 500, 14,
               {"map", "x", "y", "stand_x", "stand_y", "flags", "bank_opened", "shop_opened", "refused", "seen",
                "wares_at", "type", "name", "shop", "currency"},
               {"w", "t"}, "same lessUsed keep mergeTaken")},
        {FactsOf(sightings::g_rareStore),
         ExpectedFacts("Sightings", "r", 200, 11,
               {"map", "x", "y", "count", "deaths", "seen", "died", "gone", "watched", "later", "kind", "home_x",
                "home_y", "several"},
               {}, "same lessUsed keep mergeTaken")},
        {FactsOf(sightings::g_checkStore),
         ExpectedFacts("Sightings", "c", 600, 7, {"map", "x", "y", "visits", "shown", "at", "kind"}, {},
               "same lessUsed keep mergeTaken")},
        {FactsOf(sightings::g_placeStore),
         ExpectedFacts("Sightings", "p", 1500, 12,
               {"map", "x", "y", "origin_x", "origin_y", "reach", "count", "most", "since", "seen", "refills", "kind"},
               {}, "same lessUsed keep mergeTaken")},
        {FactsOf(sessionhistory::g_store),
         ExpectedFacts("Session History", "s", 500, 13,
               {"started", "ended", "seconds", "level_from", "level_to", "experience", "experience_at", "gold_from",
                "gold_to", "deaths", "kills", "server", "character", "killed", "skills", "maps"},
               {}, "same merge lessUsed keep mergeTaken")},
        {FactsOf(vaults::g_store),
         ExpectedFacts("Vaults", "vault", 400, 10,
               {"key", "server", "map", "x", "y", "type", "name", "label", "cells", "items", "seen", "seen_by",
                "from_site", "changed"},
               {}, "same merge lessUsed keep", false, true)},
        {FactsOf(players::g_store),
         ExpectedFacts("Known Players", "p", 400, 11,
               {"map", "x", "y", "level", "first", "seen", "times", "label", "tell", "name", "note"}, {},
               "same merge lessUsed keep mergeTaken")},
        {FactsOf(stations::g_store),
         ExpectedFacts("Stations", "s", 800, 7, {"map", "x", "y", "seen", "missed", "kind", "name"}, {},
               "same lessUsed keep")},
        {FactsOf(pricebook::g_store),
         ExpectedFacts("Prices of unknown origin", "p", 2000, 7,
               {"name", "buy", "buy_at", "buy_shop", "sell", "sell_at", "sell_shop"}, {},
               "same merge lessUsed keep mergeTaken")},
    };
    // EXPECT rather than ASSERT, so one wrong store still lets the rest of the table be checked
    // and reported.
    for (const auto& row : table) EXPECT_EQ(row.actual, row.expected);
    // The options builder is checked to hand back the title it was given unchanged.
    EXPECT_EQ(worldgraph::StoreOptions("WorldGraph").title, "WorldGraph");
}

// Every row type is written to the world file through its store and read back, with values chosen
// so that a lost, swapped or badly escaped cell shows up as a difference.
TEST_F(Conformance, EveryRowTypeComesBackFromTheWorldFile) {
    LoadAll();
    RoundTrips trips(m_files);
    // Appended to text cells so that each text field has to come back unchanged after a write and
    // a read.
    const std::string& kAwkward = kAwkwardText;

    // Two map names go through this store, which is why the final count is one more than the
    // number of Through calls.
    trips.Through(worldgraph::g_store, std::vector<worldgraph::MapName>{{3, "Town" + kAwkward}, {12, "Dungeon"}});

    // Fields are set away from their defaults, including negative and large coordinates, so any
    // dropped or defaulted cell makes the read row differ.
    townsfolk::Person person;
    person.name = "Ann" + kAwkward;
    person.type = "shopkeeper";
    person.map = 2;
    person.x = -5;
    person.y = 700;
    person.standKnown = true;
    person.standX = -4;
    person.standY = 699;
    person.isMerchant = true;
    person.shopOpened = 7;
    person.refusing = true;
    person.refused = 2;
    person.seen = 1700000000;
    person.shop = "Ann's " + kAwkward;
    person.sells = true;
    person.forGold = false;
    person.currency = 44;
    person.waresAt = 1700000100;
    // Nested lists: wares with two entries and takes with a zero amount, so both list fields and a
    // zero value have to survive.
    person.wares = {{"Bread" + kAwkward, 250}, {"Rope", 1}};
    person.takes = {{"Ore", 0}};
    trips.Through(townsfolk::g_store, std::vector<townsfolk::Person>{person});

    sightings::Rare rare;
    rare.kind = "Ghost King" + kAwkward;
    // kindKey is not among this store's listed fields; it is filled with the lower-cased kind so
    // the built row matches one whose key comes from its kind.
    rare.kindKey = ashen::text::Lower(rare.kind);
    rare.map = 4;
    rare.x = 10;
    rare.y = 20;
    rare.homeX = 12;
    rare.homeY = 18;
    rare.count = 3;
    rare.deaths = 2;
    rare.seen = 1700000000;
    rare.died = 1700000500;
    rare.gone = true;
    rare.watched = {300, 400};
    rare.later = {900};
    trips.Through(sightings::g_rareStore, std::vector<sightings::Rare>{rare});

    sightings::Check check;
    check.kind = "Orc" + kAwkward;
    check.kindKey = ashen::text::Lower(check.kind);
    check.map = 1;
    check.x = 5;
    check.y = 6;
    check.visits = 4;
    check.shown = 1;
    check.at = 1700000000;
    trips.Through(sightings::g_checkStore, std::vector<sightings::Check>{check});

    sightings::Place place;
    place.kind = "Wolf" + kAwkward;
    place.kindKey = ashen::text::Lower(place.kind);
    place.map = 0;
    // meanX and meanY are not listed fields either, so they are set equal to the stored x and y.
    place.x = place.originX = 300;
    place.y = place.originY = 400;
    place.meanX = 300;
    place.meanY = 400;
    place.reach = 3;
    place.count = 9;
    place.most = 4;
    place.since = 1600000000;
    place.seen = 1700000000;
    place.refills = {60, 90};
    trips.Through(sightings::g_placeStore, std::vector<sightings::Place>{place});

    sessionhistory::Session session;
    session.server = "Alpha" + kAwkward;
    session.character = "Hero";
    session.started = 1700000000;
    session.ended = 1700003600;
    // seconds is less than ended minus started (3500 against 3600) and experience is negative, so
    // neither value can be derived from the others or assumed non-negative.
    session.seconds = 3500;
    session.level_from = 10;
    session.level_to = 11;
    session.experience = -25;
    session.experience_at = 99999;
    session.gold_from = 100;
    session.gold_to = 250;
    session.deaths = 1;
    session.kills = 30;
    session.killed = "Orc 3, Bat 2";
    session.skills = "Mining 10>12";
    session.maps = "map 1 3500";
    trips.Through(sessionhistory::g_store, std::vector<sessionhistory::Session>{session});

    vaults::Vault vault;
    vault.server = "Alpha";
    vault.map = 3;
    vault.x = 100;
    vault.y = -5;
    // The key is a stored field, so it is built with KeyOf from the same server, map and position
    // the row carries.
    vault.key = vaults::KeyOf(vault.server, vault.map, vault.x, vault.y);
    vault.type = 900;
    vault.name = "Guild vault" + kAwkward;
    vault.label = "Tools";
    vault.cells = 60;
    // The second item's name holds "|", the separator between stored cells, so the nested item
    // list has to keep it inside one cell.
    vault.items = {{0, 77, "Ruby", 12, 4, "Pouch", 30, "Gems", false}, {0, 5, "Bag|x", 1, -1, "", 0, "Containers", true}};
    vault.seen = 1700000000;
    vault.seen_by = "Hero";
    vault.changed = 1699999999;
    trips.Through(vaults::g_store, std::vector<vaults::Vault>{vault});

    players::Player player;
    player.name = "Zed" + kAwkward;
    player.level = 40;
    player.map = 2;
    player.x = 1;
    player.y = 2;
    player.first = 1600000000;
    player.seen = 1700000000;
    player.times = 5;
    player.label = 3;
    player.tell = true;
    player.note = "keeps to the east gate" + kAwkward;
    trips.Through(players::g_store, std::vector<players::Player>{player});

    stations::Station station;
    station.kind = "spinning wheel";
    station.name = "Old wheel" + kAwkward;
    station.map = 1;
    station.x = 40;
    station.y = 41;
    station.seen = 1700000000;
    station.missed = 1;
    trips.Through(stations::g_store, std::vector<stations::Station>{station});

    pricebook::Entry entry;
    entry.name = "Iron Sword" + kAwkward;
    entry.buy = 250;
    entry.buy_shop = "Smithy" + kAwkward;
    entry.buy_at = 1700000000;
    entry.sell = 120;
    entry.sell_shop = "Smithy";
    entry.sell_at = 1700000001;
    trips.Through(pricebook::g_store, std::vector<pricebook::Entry>{entry});

    // 11 is two world map names plus one row for each of the nine other Through calls.
    EXPECT_EQ(trips.written.size(), 11u);
    EXPECT_EQ(trips.read, trips.written);
}

// The rare, check and place lists live in one section, so a full save of one list must rewrite
// that section without erasing the other two lists' rows.
TEST_F(Conformance, TheThreeSightingsListsShareOneSection) {
    LoadAll();
    for (int i = 0; i < 3; ++i) {
        // Map x steps by 100 per pass, so each pass adds a separate rare and a separate place row
        // instead of merging into the last one; the size asserts below confirm three of each.
        sightings::SeenAlive(1, "Rare " + std::to_string(i), {i * 100, 0}, 1700000000, false, nullptr);
        sightings::RecordSpawn(1, "Wolf " + std::to_string(i), {i * 100, 0}, 1700000000, nullptr);
        sightings::Check check;
        check.kind = "Orc " + std::to_string(i);
        check.kindKey = ashen::text::Lower(check.kind);
        check.map = 1;
        check.x = i;
        check.visits = 1;
        sightings::g_checkStore.AddOrMerge(check);
    }
    // Snapshots a store as the cell text of each row, in order, so rows can be compared across
    // reloads.
    const auto texts = [](const auto& store) {
        std::vector<std::string> all;
        for (const auto& row : store.m_rows) all.push_back(CellsOf(store, row));
        return all;
    };
    const std::vector<std::string> rares = texts(sightings::g_rareStore);
    const std::vector<std::string> checks = texts(sightings::g_checkStore);
    const std::vector<std::string> places = texts(sightings::g_placeStore);
    ASSERT_EQ(rares.size(), 3u);
    ASSERT_EQ(checks.size(), 3u);
    ASSERT_EQ(places.size(), 3u);
    // Writes the files, reads them back, then clears and reloads the three stores, so what follows
    // reflects only what reached disk.
    const auto reload = [&] {
        m_files.WriteAndReadBack();
        Rebuild(sightings::g_rareStore);
        Rebuild(sightings::g_checkStore);
        Rebuild(sightings::g_placeStore);
        sightings::g_rareStore.Load();
        sightings::g_checkStore.Load();
        sightings::g_placeStore.Load();
    };
    // Marks the store changed with the full flag set and saves at once, forcing a full rewrite of
    // that list.
    const auto fullSave = [](auto& store) {
        store.Changed(nullptr, true);
        store.SaveIfChanged(1000, true);
    };
    // All three lists are saved once first, so the disk holds every row before the turns begin.
    fullSave(sightings::g_rareStore);
    fullSave(sightings::g_checkStore);
    fullSave(sightings::g_placeStore);
    reload();

    // Each list saved fully in turn leaves the other two lists' rows on disk.
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        // Only one list is saved per turn; the checks after the reload show the two unsaved lists'
        // rows are still on disk.
        if (turn == 0) fullSave(sightings::g_rareStore);
        if (turn == 1) fullSave(sightings::g_checkStore);
        if (turn == 2) fullSave(sightings::g_placeStore);
        reload();
        EXPECT_EQ(texts(sightings::g_rareStore), rares);
        EXPECT_EQ(texts(sightings::g_checkStore), checks);
        EXPECT_EQ(texts(sightings::g_placeStore), places);
    }
}

}  // namespace
}  // namespace ashen::test
