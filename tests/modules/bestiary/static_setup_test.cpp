// What the library brings up before it starts: every learned store of the
// bestiary and Knowledge sources once in AllStores, their rows references
// with room for their capacities, the shared records in their first state,
// the module factories in their fixed order, and a start and stop that
// leave the hosted recorders as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/host/registry.h"
#include "learned/droprates.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/store.h"
#include "learned/townsfolk.h"
#include "learned/worldgraph.h"
#include "modules/bestiary/knowledge.h"
#include "modules/combat/use_recorder.h"
#include "places/list_helpers.h"
#include "tests/support/module_session.h"
#include "tests/support/run_self.h"

namespace {

// The child test's name. RoomReserved passes it to run this program again with only that test, and
// both tests check it to tell which process they are running in.
constexpr const char* kFreshChild = "StaticSetUp.RoomReservedInAProcessOfItsOwn";

// What each store is expected to report. capacity is the room its rows reference must have in a
// fresh process, with 0 where no rows reference is checked.
struct StoreFacts {
    const ashen::learned::Base* store;
    const char* title;
    const char* list;
    size_t capacity;  // 0: no rows reference
};

std::vector<StoreFacts> Stores() {
    return {{&worldgraph::g_store, "WorldGraph", "map", 0},
            {&droprates::g_store, "Drop Rates", "m", 600},
            {&townsfolk::g_store, "Townsfolk", "p", 500},
            {&pricebook::g_store, "Prices of unknown origin", "p", 0},
            {&stations::g_store, "Stations", "s", 800},
            {&sightings::g_placeStore, "Sightings", "p", 1500},
            {&sightings::g_checkStore, "Sightings", "c", 600},
            {&sightings::g_rareStore, "Sightings", "r", 200},
            {&players::g_store, "Known Players", "p", 400}};
}

// Each listed store must appear exactly once in AllStores with its title and list name, and no two
// stores share a title and list pair. The three Sightings stores differ by list name alone.
TEST(StaticSetUp, EachStoreOnceInAllStores) {
    const std::vector<ashen::learned::Base*>& all = ashen::learned::AllStores();
    for (const StoreFacts& facts : Stores()) {
        EXPECT_EQ(std::count(all.begin(), all.end(), facts.store), 1) << facts.title << " " << facts.list;
        EXPECT_EQ(facts.store->Title(), facts.title);
        EXPECT_EQ(facts.store->ListName(), facts.list);
    }
    std::set<std::pair<std::string, std::string>> names;
    for (const ashen::learned::Base* store : all) names.insert({store->Title(), store->ListName()});
    EXPECT_EQ(names.size(), all.size()) << "no title and list twice";
    // The rows references name the stores' own rows.
    EXPECT_EQ(&droprates::g_monsters, &droprates::g_store.m_rows);
    EXPECT_EQ(&townsfolk::g_people, &townsfolk::g_store.m_rows);
    EXPECT_EQ(&stations::g_rows, &stations::g_store.m_rows);
    EXPECT_EQ(&sightings::g_placeRows, &sightings::g_placeStore.m_rows);
    EXPECT_EQ(&sightings::g_checkRows, &sightings::g_checkStore.m_rows);
    EXPECT_EQ(&sightings::g_rareRows, &sightings::g_rareStore.m_rows);
    EXPECT_EQ(&players::g_players, &players::g_store.m_rows);
}

// The tests of this program rebuild the stores: the room reserved at load
// is seen in a fresh process.
TEST(StaticSetUp, RoomReserved) {
    // In the child this test skips itself. In the parent it runs the program again and expects
    // exit code 0, which means every check in the child passed.
    if (ashen::test::RunAsChild(kFreshChild)) GTEST_SKIP();
    EXPECT_EQ(ashen::test::RunThisProgram(kFreshChild), 0);
}

TEST(StaticSetUp, RoomReservedInAProcessOfItsOwn) {
    // Runs only in the child, where no other test has rebuilt the stores, so the capacities and
    // first values are the ones left by static setup.
    if (!ashen::test::RunAsChild(kFreshChild)) GTEST_SKIP() << "run by StaticSetUp.RoomReserved";
    EXPECT_TRUE(droprates::g_monsters.empty());
    // Capacities at least the StoreFacts figures while the vectors are empty: room was reserved,
    // but no rows were added.
    EXPECT_GE(droprates::g_monsters.capacity(), 600u);
    EXPECT_GE(townsfolk::g_people.capacity(), 500u);
    EXPECT_GE(stations::g_rows.capacity(), 800u);
    EXPECT_GE(sightings::g_placeRows.capacity(), 1500u);
    EXPECT_GE(sightings::g_checkRows.capacity(), 600u);
    EXPECT_GE(sightings::g_rareRows.capacity(), 200u);
    EXPECT_GE(players::g_players.capacity(), 400u);
    EXPECT_TRUE(players::g_players.empty());
    EXPECT_FALSE(ashen::places::g_mapRequest.pending);
    EXPECT_EQ(ashen::uses::g_lastUse.at, 0);
    EXPECT_TRUE(players::g_editedName.empty());
    EXPECT_TRUE(players::g_inView.empty());
    // The default kind lists are comma-separated names that the modules start from.
    EXPECT_EQ(townsfolk::g_bankerKinds, "Banker");
    EXPECT_EQ(townsfolk::g_merchantKinds, "Shopkeep, Merchant, Vendor");
    EXPECT_EQ(stations::g_kinds,
              "Anvil, Forge, Furnace, Smelter, Oven, Campfire, Cauldron, Loom, Spinning Wheel, Mill, Tanning Vat, "
              "Leather Workbench, Runecrafting Table, Well");
}

TEST(StaticSetUp, FactoriesInTheirOrder) {
    const std::set<std::string> told = {"Frames", "Knowledge", "Game Data", "Death Log", "Cast Overlay", "Buff Bar",
                                        "Bestiary"};
    std::vector<std::string> order;
    // Each factory returns a new module that this test owns and deletes at once. Only the modules
    // named in `told` are kept, so the check covers their order relative to each other, whatever
    // else the list holds.
    for (const ashen::internal::ModuleFactory factory : ashen::internal::Factories()) {
        ashen::Module* module = factory();
        if (told.count(module->Name())) order.push_back(module->Name());
        delete module;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Frames", "Knowledge", "Game Data", "Death Log", "Cast Overlay",
                                               "Buff Bar", "Bestiary"}));
}

class StaticSetUpSession : public ashen::test::ModuleSession {};

// A start, some play and a clean stop must leave Knowledge's hosted list equal to the copy taken
// before. The stop must also log no error and keep each store registered exactly once.
TEST_F(StaticSetUpSession, ACleanStopKeepsTheRecorders) {
    const std::vector<ashen::Module*> before = Knowledge::Hosted();
    StartModules();
    Play(500);
    EXPECT_EQ(Stop(), 1);
    EXPECT_EQ(Knowledge::Hosted(), before) << "the host's stop leaves the hosted recorders";
    EXPECT_TRUE(ErrorMessages().empty());
    const std::vector<ashen::learned::Base*>& all = ashen::learned::AllStores();
    for (const StoreFacts& facts : Stores())
        EXPECT_EQ(std::count(all.begin(), all.end(), facts.store), 1) << facts.title << " " << facts.list;
}

}  // namespace
