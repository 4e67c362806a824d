// What the map modules' sources make at start-up: each shared store once in
// the list of all stores, the six place sources in the global place list, no
// map request, and the modules registered; a provider's handle takes it out
// of the list when it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "learned/players.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/store.h"
#include "learned/townsfolk.h"
#include "learned/worldgraph.h"
#include "places/list_helpers.h"
#include "places/place_list.h"
#include "places/source_registrations.h"
#include "tests/modules/map/world_watch_session.h"

namespace {

namespace learned = ashen::learned;
namespace places = ashen::places;

TEST(MapStartUp, EachSharedStoreStandsOnceInTheListOfStores) {
    // operator[] starts an unseen key at 0, so a shared store missing from AllStores() reads 0 and
    // one listed twice reads 2; both fail the check below.
    std::map<const learned::Base*, int> seen;
    for (const learned::Base* store : learned::AllStores()) ++seen[store];
    const std::vector<std::pair<const learned::Base*, std::string>> shared = {
        {&sightings::g_placeStore, "Sightings p"}, {&sightings::g_checkStore, "Sightings c"},
        {&sightings::g_rareStore, "Sightings r"},  {&stations::g_store, "Stations s"},
        {&townsfolk::g_store, "Townsfolk p"},      {&worldgraph::g_store, "WorldGraph map"},
        {&players::g_store, "Known Players p"},
    };
    for (const auto& [store, name] : shared) {
        EXPECT_EQ(seen[store], 1) << name;
        // The label is also the failure message, so a wrong count names the store; here it must
        // equal Title(), a space and ListName().
        EXPECT_EQ(store->Title() + " " + store->ListName(), name);
    }
}

TEST(MapStartUp, TheSixPlaceSourcesStandInTheListAndAHandleTakesItsProviderAway) {
    std::vector<std::string> names;
    for (const places::detail::Entry& entry : places::detail::Global().entries) names.push_back(entry.name);
    const std::vector<std::string> six = {"Shops and Banks", "Stations",          "Spawns Seen",
                                          "the DU Vozuvuda", "the community map", "our notes"};
    // std::count rather than find, so a source registered twice fails as well as one never
    // registered.
    for (const std::string& name : six) EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    std::vector<std::string> order;
    // Only the six are kept, in the global list's order, so other entries between them do not
    // matter while their relative order must match `six`.
    for (const std::string& name : names)
        if (std::count(six.begin(), six.end(), name)) order.push_back(name);
    EXPECT_EQ(order, six) << "in the order of their registration";

    const size_t before = places::detail::Global().entries.size();
    {
        // The handle lives only in this block; the source's callback adds no places.
        const places::Registration handle =
            places::Register(&names, "a passing source", 1, [](std::vector<places::Place>&) {}, nullptr, 2000);
        EXPECT_EQ(places::detail::Global().entries.size(), before + 1);
    }
    // Leaving the block destroyed the handle, and with it the entry, so the list is back to its
    // earlier size.
    EXPECT_EQ(places::detail::Global().entries.size(), before);
    // A default request carries map -1 and is not pending.
    EXPECT_EQ(places::MapRequest{}.map, -1) << "no request: no map";
    EXPECT_FALSE(places::MapRequest{}.pending);
}

class MapModulesSession : public ashen::test::WorldWatchSession {};

TEST_F(MapModulesSession, TheMapModulesAreHosted) {
    StartModules();
    // Each module must be found by the name it is hosted under after StartModules().
    for (const char* name : {"Map", "Markers", "Players", "Rare Watch", "Shops and Banks"})
        EXPECT_NE(Hosted(name), nullptr) << name;
}

}  // namespace
