// Every store with a key finds a row's key among its rows by the key's text
// or groups, so that its load stays linear in its rows at any capacity.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/learned_rows/combat_fixture.h"
#include "tests/support/row_makers.h"

namespace ashen::test {
namespace {

using KeyIndex = CombatRows;

// Every store of the learned rows is in this program.
TEST_F(KeyIndex, EveryStoreWithAKeyFindsItByIndex) {
    for (const learned::Base* store : learned::AllStores())
        EXPECT_TRUE(store->KeysIndexed()) << store->Title() << ", list " << store->ListName();
}

// Loads a section of `rows` rows of their own keys into the store, and
// counts the key comparisons of the load: a few for each row, where a
// comparison with every row before it would make rows * (rows - 1) / 2.
template <class T>
void LoadsWithFewComparisons(learned::Store<T>& store, T (*make)(int64_t), int64_t rows) {
    SCOPED_TRACE(store.Title() + ", list " + store.ListName());
    store.Load();
    for (int64_t i = 0; i < rows; ++i) store.m_rows.push_back(make(i));
    store.Changed(nullptr, true);
    store.SaveIfChanged(1, true);

    const learned::Options<T> original = store.m_options;
    learned::Options<T> options = original;
    int64_t compared = 0;
    const auto sameKey = options.sameKey;
    options.sameKey = [&compared, sameKey](const T& a, const T& b) {
        ++compared;
        return sameKey(a, b);
    };
    store.m_options = options;
    store.m_rows.clear();
    store.Load();
    EXPECT_EQ(static_cast<int64_t>(store.m_rows.size()), rows);
    EXPECT_LE(compared, 4 * rows);
    // The counting hook refers to this function's count: the store goes back to its own.
    store.m_options = original;
    Rebuild(store);
}

TEST_F(KeyIndex, EveryStoreLoadsInTimeLinearInItsRows) {
    LoadAll();
    LoadCombat();
    LoadsWithFewComparisons(fightrecord::g_store, MakeFight, 2400);
    LoadsWithFewComparisons(deathlog::g_store, MakeDeath, 400);
    LoadsWithFewComparisons(effects::g_store, MakeLength, 400);
    LoadsWithFewComparisons(casttimes::g_store, MakeTiming, 600);
    LoadsWithFewComparisons(guildlog::g_eventStore, MakeEvent, 800);
    LoadsWithFewComparisons(guildlog::g_memberStore, MakeMember, 600);
    LoadsWithFewComparisons(holdings::g_dayStore, MakeDay, 3000);
    LoadsWithFewComparisons(holdings::g_rowStore, MakeHolding, 400);
    LoadsWithFewComparisons(droprates::g_store, MakeMonster, 600);
    LoadsWithFewComparisons(worldgraph::g_store, MakeMapName, 5000);
    LoadsWithFewComparisons(townsfolk::g_store, MakePerson, 500);
    LoadsWithFewComparisons(sightings::g_rareStore, MakeRare, 200);
    LoadsWithFewComparisons(sightings::g_checkStore, MakeCheck, 600);
    LoadsWithFewComparisons(sightings::g_placeStore, MakePlace, 1500);
    LoadsWithFewComparisons(sessionhistory::g_store, MakeSession, 500);
    LoadsWithFewComparisons(vaults::g_store, MakeVault, 400);
    LoadsWithFewComparisons(players::g_store, MakePlayer, 400);
    LoadsWithFewComparisons(stations::g_store, MakeStation, 800);
    LoadsWithFewComparisons(pricebook::g_store, MakeEntry, 2000);
}

}  // namespace
}  // namespace ashen::test
