// A row taken from another player's copy of a store goes through the store's
// keep hook, which counts a change: the hooks of drop rates, townsfolk and
// stations, and those that fold a repeated row into the held one. The change
// names the row it made, so that the next save looks at that row alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/files/writer.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "learned/row_text.h"
#include "tests/learned_rows/combat_fixture.h"
#include "tests/support/row_makers.h"

namespace ashen::test {
namespace {

using TakenRows = CombatRows;

constexpr int64_t kNow = 1800000000;
constexpr size_t kRows = 20;
constexpr size_t kTaken = 7;

// The world file's text once the settings are saved.
std::string SavedWorld(WorldFiles& world) {
    settings::SaveAll();
    files::Flush(60000);
    return world.WorldText();
}

// The store filled with made rows and saved whole; then another player's copy
// of one row, changed so that it wins over the held one, taken in.
template <class T>
void CheckTakenRow(learned::Store<T>& store, T (*make)(int64_t), const std::function<void(T&)>& change,
                   WorldFiles& world) {
    SCOPED_TRACE(store.Title());
    store.Load();
    for (size_t i = 0; i < kRows; ++i) store.AddOrMerge(make(static_cast<int64_t>(i)));
    ASSERT_EQ(store.m_rows.size(), kRows);
    store.SaveIfChanged(1, true);
    T taken = store.m_rows[kTaken];
    change(taken);
    ASSERT_EQ(store.Take(store.RowText(taken, record::kWrite), 1, "peer", kNow), 1);
    const std::string held = store.RowText(store.m_rows[kTaken], record::kWrite);

    // Only the taken row is to be looked at again.
    EXPECT_FALSE(store.m_allChanged);
    EXPECT_TRUE(store.m_drops.empty());
    EXPECT_EQ(store.m_changedList, std::vector<size_t>{kTaken});
    EXPECT_EQ(store.m_savedRows, kRows);

    // The save that writes it leaves the file as a rewrite of every row does.
    store.SaveIfChanged(2, false);
    const std::string saved = SavedWorld(world);
    Config::Exact(store.Title().c_str()).SetText("outside", "1");
    Config::Exact(store.Title().c_str()).Remove("outside");
    store.Changed(nullptr, true);
    store.SaveIfChanged(3, true);
    EXPECT_EQ(SavedWorld(world), saved);

    // The next session reads the taken change back.
    world.WriteAndReadBack();
    Rebuild(store);
    store.Load();
    ASSERT_EQ(store.m_rows.size(), kRows);
    EXPECT_EQ(store.RowText(store.m_rows[kTaken], record::kWrite), held);
}

TEST_F(TakenRows, ATakenRowIsTheOneRowTheNextSaveLooksAt) {
    CheckTakenRow<droprates::Monster>(droprates::g_store, MakeMonster, [](droprates::Monster& row) {
        row.corpses += 5;
        row.kills = row.corpses + 10;
        row.drops[0].corpses += 5;
    }, m_files);
    CheckTakenRow<townsfolk::Person>(townsfolk::g_store, MakePerson, [](townsfolk::Person& row) {
        row.seen += 100;
        row.waresAt += 100;
        row.shop = "New sign";
    }, m_files);
    CheckTakenRow<stations::Station>(stations::g_store, MakeStation, [](stations::Station& row) {
        row.seen += 100;
        row.name = "Forge";
    }, m_files);
    // Stores whose keep hook folds a repeated row into the held one.
    CheckTakenRow<players::Player>(players::g_store, MakePlayer, [](players::Player& row) {
        row.seen += 100;
        row.level += 1;
    }, m_files);
    CheckTakenRow<pricebook::Entry>(pricebook::g_store, MakeEntry, [](pricebook::Entry& row) {
        row.buy -= 5;
        row.buy_at += 100;
        row.buy_shop = "Cheaper stall";
    }, m_files);
}

}  // namespace
}  // namespace ashen::test
