// Wealth by day: the worth of a row, the day number, recording a day row,
// taking stock of a character and its shared bank, and the module's tick
// over the fake client.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/platform/platform.h"
#include "modules/items/accounts.h"
#include "modules/items/wealth.h"
#include "sim/kit/clock.h"
#include "tests/modules/items/wealth_rows.h"
#include "tests/support/module_session.h"

namespace {

using namespace wealth_test;
using holdings::kBank;
using holdings::kCarried;
using holdings::kSharedBank;
using holdings::kWorn;

// 2026-03-14 12:00 UTC, 13:00 local time.
constexpr int64_t kNoon = 1773489600;

class WealthRules : public ::testing::Test {
protected:
    void SetUp() override {
        ashen::sim::StartClock(m_clock, kNoon, 3600);
        EmptyStores();
        accounts::g_slotNames = {};
    }
    void TearDown() override {
        ashen::platform::UseFakeClock(nullptr);
        accounts::g_slotNames = {};
    }

    static bool Take(const std::string& server, const std::string& character, std::string& status,
                     int64_t now = kNoon) {
        return wealth::TakeStock({server, character, accounts::FilingOf(character).account}, now, status);
    }

    ashen::platform::FakeClock m_clock;
};

TEST_F(WealthRules, WorthOfARowLeavesGoldOutAndCutsTheSumAtTheEnd) {
    Paid("Pebble", 50);   // 0.50 gold
    Paid("Gold", 200);    // gold is never valued as a thing
    Paid("Sword", 1250);  // 12.50 gold
    struct Case {
        const char* things;
        int64_t worth;
    };
    const Case cases[] = {
        {"Pebble=3", 1},  // 1.5, not 3 x 0 or 3 x 1
        {"Gold=500;GOLD=3;gOlD=7", 0},
        {"Sword=2;Pebble=1", 25},
        {"Sword=x;Pebble=;=4;Unknown=9", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const holdings::Row row = Holding("North", "Bob", kCarried, c.things);
        EXPECT_EQ(wealth::WorthOf(&row, &wealth::PaidWorth), c.worth) << c.things;
    }
    EXPECT_EQ(wealth::WorthOf(nullptr, &wealth::PaidWorth), 0);
    EXPECT_DOUBLE_EQ(wealth::PaidWorth("pebble"), 0.5);
    EXPECT_DOUBLE_EQ(wealth::PaidWorth("Unknown"), 0.0);
}

TEST_F(WealthRules, TheDayEndsAtLocalMidnight) {
    // Local time is an hour ahead: local midnight is 23:00 UTC.
    EXPECT_EQ(wealth::DayNumber(kNoon), kToday);
    EXPECT_EQ(wealth::DayNumber(kNoon + 11 * 3600 - 1), kToday);
    EXPECT_EQ(wealth::DayNumber(kNoon + 11 * 3600), kToday + 1);
    EXPECT_EQ(wealth::DayNumber(), kToday);
    EXPECT_EQ(wealth::DayNumber(0), 0);
    EXPECT_EQ(wealth::DateOfDay(kToday), "2026-03-14");
    EXPECT_EQ(wealth::DateOfDay(0), "1970-01-01");
    EXPECT_EQ(wealth::DateOfDay(kToday + 18), "2026-04-01");
}

TEST_F(WealthRules, ARecordedDayChangesOnlyWhenAFigureMoves) {
    auto& store = holdings::g_dayStore;
    EXPECT_TRUE(wealth::RecordDay(DayRow("North", "Bob", false, kToday, {100, 5, 1, 4, 0}, kNoon)));
    const int32_t generation = store.Generation();
    store.m_dirty = false;

    // The same figures later that day: nothing counted, not marked, `at` kept.
    EXPECT_FALSE(wealth::RecordDay(DayRow("NORTH", "bob", false, kToday, {100, 5, 1, 4, 0}, kNoon + 60)));
    EXPECT_EQ(store.Generation(), generation);
    EXPECT_FALSE(store.m_dirty);
    ASSERT_EQ(store.m_rows.size(), 1u);
    EXPECT_EQ(store.m_rows[0].at, kNoon);

    // One figure moved: the day's row takes the new figures.
    EXPECT_TRUE(wealth::RecordDay(DayRow("North", "Bob", false, kToday, {100, 5, 1, 4, 7}, kNoon + 120)));
    EXPECT_EQ(store.Generation(), generation + 1);
    ASSERT_EQ(store.m_rows.size(), 1u);
    EXPECT_EQ(store.m_rows[0].worn_paid, 7);
    EXPECT_EQ(store.m_rows[0].at, kNoon + 120);

    // The next day, and the shared bank of the same name, are rows of their own.
    EXPECT_TRUE(wealth::RecordDay(DayRow("North", "Bob", false, kToday + 1, {100, 5, 1, 4, 7}, kNoon + 86400)));
    EXPECT_TRUE(wealth::RecordDay(DayRow("North", "Bob", true, kToday + 1, {100, 5, 1, 4, 7}, kNoon + 86400)));
    EXPECT_EQ(store.m_rows.size(), 3u);
}

TEST_F(WealthRules, At3000RowsTheEarliestDayMakesRoom) {
    auto& store = holdings::g_dayStore;
    for (int32_t i = 0; i < 3000; ++i)
        store.m_rows.push_back(DayRow("North", "Holder " + std::to_string(i % 30), false, kToday - 200 + i / 30,
                                      {i, 0, 0, 0, 0}, kNoon - 1000 + i));
    // Two rows of the earliest day: the one taken earlier goes.
    std::swap(store.m_rows[0], store.m_rows[5]);
    EXPECT_TRUE(wealth::RecordDay(DayRow("North", "Newcomer", false, kToday, {1, 0, 0, 0, 0}, kNoon)));
    ASSERT_EQ(store.m_rows.size(), 3000u);
    EXPECT_EQ(store.m_rows.back().who, "Newcomer");
    for (const holdings::Day& row : store.m_rows) EXPECT_NE(row.gold, 0) << "the earliest row of the earliest day";
    EXPECT_EQ(store.m_rows[0].gold, 5);
}

TEST_F(WealthRules, StockOfACharacterAndItsSharedBank) {
    Paid("Ruby", 10000);   // 100 gold
    Paid("Helmet", 2000);  // 20 gold
    Hold(Holding("North", "Bob", kCarried, "Gold=12000;Ruby=3"));
    Hold(Holding("North", "Bob", kWorn, "Helmet=1;gold=400"));
    Hold(Holding("North", "Bob", kBank, "GOLD=100;Ruby=2"));
    Hold(Holding("North", "alice", kSharedBank, "Gold=50;Ruby=1"));
    Hold(Holding("South", "Bob", kCarried, "Gold=999999"));
    accounts::g_slotNames = {"alice", "", "Bob", "carl"};
    std::string status = "before";
    ASSERT_TRUE(Take("north", "BOB", status));

    const holdings::Day* bob = DayOf("BOB", false, kToday);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->server, "north");
    EXPECT_EQ(bob->gold, 12500);
    EXPECT_EQ(bob->things, 500);
    EXPECT_EQ(bob->worn, 20);
    EXPECT_EQ(bob->things_paid, 500);
    EXPECT_EQ(bob->worn_paid, 20);
    EXPECT_EQ(bob->at, kNoon);
    const holdings::Day* bank = DayOf("alice", true, kToday);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->gold, 50);
    EXPECT_EQ(bank->things, 100);
    EXPECT_EQ(bank->worn, 0);
    EXPECT_EQ(bank->worn_paid, 0);
    EXPECT_EQ(status, "BOB today: 12,500 gold, things worth 520");
    EXPECT_EQ(holdings::g_dayStore.m_rows.size(), 2u);
}

// Holdings at the largest count, of a thing at the price book's largest
// price, in every place: each figure of the day is held to what its row reads
// back, so that the day recorded is the day a reload gives.
TEST_F(WealthRules, FiguresAtTheStoresLimitsAreKeptAsAReloadGivesThem) {
    Paid("Gem", pricebook::kMostPrice);
    const std::string most = std::to_string(holdings::kMostCount);
    for (const int32_t place : {kCarried, kWorn, kBank, kSharedBank})
        Hold(Holding("North", "Bob", place, "Gold=" + most + ";Gem=" + most + ";gold=" + most));
    accounts::g_slotNames = {"Bob", "", "", ""};
    std::string status;
    ASSERT_TRUE(Take("North", "Bob", status));
    EXPECT_EQ(status, "Bob today: 1,000,000,000,000 gold, things worth 2,000,000,000,000");
    for (const bool shared : {false, true}) {
        const holdings::Day* day = DayOf("Bob", shared, kToday);
        ASSERT_NE(day, nullptr) << shared;
        holdings::Day reloaded;
        ASSERT_TRUE(holdings::g_dayStore.ParseRowText(holdings::g_dayStore.RowText(*day, ashen::record::kWrite),
                                                      reloaded));
        const int64_t worn = shared ? 0 : ashen::record::kMostAmount;
        const std::pair<int64_t, int64_t> figures[] = {{day->gold, reloaded.gold},
                                                       {day->things, reloaded.things},
                                                       {day->things_paid, reloaded.things_paid},
                                                       {day->worn, reloaded.worn},
                                                       {day->worn_paid, reloaded.worn_paid}};
        for (size_t i = 0; i < std::size(figures); ++i) {
            EXPECT_EQ(figures[i].first, figures[i].second) << "figure " << i << (shared ? " of the shared bank" : "");
            EXPECT_EQ(figures[i].first, i < 3 ? ashen::record::kMostAmount : worn) << "figure " << i;
        }
    }
}

TEST_F(WealthRules, ASharedBankIsFiledUnderTheAccountsFirstSlotName) {
    Hold(Holding("North", "Bob", kBank, "Gold=1"));
    Hold(Holding("North", "alice", kSharedBank, "Gold=2"));
    Hold(Holding("North", "Bob", kSharedBank, "Gold=3"));
    std::string status;
    accounts::g_slotNames = {"alice", "", "Bob", "carl"};
    ASSERT_TRUE(Take("North", "Bob", status));
    ASSERT_NE(DayOf("alice", true, kToday), nullptr);
    EXPECT_EQ(DayOf("alice", true, kToday)->gold, 2);
    EXPECT_EQ(DayOf("Bob", true, kToday), nullptr);

    // Bob is not on this account: its shared bank is its own.
    accounts::g_slotNames = {"Dan", "Eve", "", ""};
    ASSERT_TRUE(Take("North", "Bob", status));
    ASSERT_NE(DayOf("Bob", true, kToday), nullptr);
    EXPECT_EQ(DayOf("Bob", true, kToday)->gold, 3);
    // A character and an account of the same name are two rows.
    ASSERT_NE(DayOf("Bob", false, kToday), nullptr);
}

TEST_F(WealthRules, OnlyABankRowIsEnough) {
    Paid("Ruby", 1000);
    Hold(Holding("North", "Bob", kBank, "Gold=70;Ruby=4"));
    std::string status;
    ASSERT_TRUE(Take("North", "Bob", status));
    const holdings::Day* bob = DayOf("Bob", false, kToday);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->gold, 70);
    EXPECT_EQ(bob->things, 40);
    EXPECT_EQ(bob->worn, 0);
    EXPECT_EQ(status, "Bob today: 70 gold, things worth 40");
}

TEST_F(WealthRules, NothingToAddUpWritesNothing) {
    std::string status = "kept";
    EXPECT_FALSE(Take("North", "Bob", status)) << "no rows at all";
    Hold(Holding("North", "Bob", kSharedBank, "Gold=3"));
    Hold(Holding("North", "Rob", kCarried, "Gold=3"));
    EXPECT_FALSE(Take("North", "Bob", status)) << "only its shared bank";
    EXPECT_EQ(status, "kept");
    EXPECT_TRUE(holdings::g_dayStore.m_rows.empty());
    // An empty name is never recorded.
    Hold(Holding("North", "", kCarried, "Gold=3"));
    EXPECT_TRUE(Take("North", "", status));
    EXPECT_TRUE(holdings::g_dayStore.m_rows.empty());
}

TEST_F(WealthRules, TheStatusLineUsesTheBestFiguresOfTheCharacter) {
    // No merchant paid for the crown: the best way has no listed value here
    // either, so only gold and the paid ring count.
    Paid("Ring", 123456700);
    Hold(Holding("North", "Bob", kCarried, "Gold=12500;Ring=1;Crown=1"));
    std::string status;
    ASSERT_TRUE(Take("North", "Bob", status));
    EXPECT_EQ(status, "Bob today: 12,500 gold, things worth 1,234,567");
}

// ---- the tick over the fake client

class WealthTick : public ashen::test::ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        EmptyStores();
        accounts::g_slotNames = {};
    }
    void TearDown() override {
        ModuleSession::TearDown();
        accounts::g_slotNames = {};
    }
    // Wren on Dawnmere carrying that much gold, with its holdings row to match.
    void PlayWren(int32_t gold, const std::string& name = "Wren", const std::string& server = "Dawnmere") {
        m_game.PlayCharacter({.name = name, .server = server, .carried = {{"Gold", gold}}});
    }
    void HoldWren(int32_t gold) { Hold(Holding("Dawnmere", "Wren", kCarried, "Gold=" + std::to_string(gold), Now())); }
    int64_t Now() const { return m_clock.unixSeconds; }
    static int64_t WrenGold() {
        const holdings::Day* row = DayOf("Wren", false, kToday);
        return row ? row->gold : -1;
    }
    std::string Status() { return Hosted("Wealth")->StatusText(); }
};

TEST_F(WealthTick, TakesStockOnArrivalThenEveryThreeMinutes) {
    PlayWren(100);
    HoldWren(100);
    StartModules();
    EXPECT_EQ(Status(), "Wren today: 100 gold, things worth 0");
    EXPECT_EQ(WrenGold(), 100);

    PlayWren(250);
    HoldWren(250);
    Play(179000);
    EXPECT_EQ(WrenGold(), 100) << "not before three minutes";
    Play(1000);
    EXPECT_EQ(WrenGold(), 250);
    EXPECT_EQ(holdings::g_dayStore.m_rows.size(), 1u);
}

TEST_F(WealthTick, TriesAgainEveryTwentySecondsWhileNothingIsFound) {
    PlayWren(100);
    StartModules();
    EXPECT_EQ(Status(), "nothing written down of this character yet");
    HoldWren(100);
    Play(19900);
    EXPECT_EQ(WrenGold(), -1);
    Play(200);
    EXPECT_EQ(WrenGold(), 100);
}

TEST_F(WealthTick, LeavingTakesStockOnceMoreTwoSecondsLater) {
    PlayWren(100);
    HoldWren(100);
    StartModules();
    HoldWren(300);
    m_game.LeaveWorld();
    Play(1900);
    EXPECT_EQ(WrenGold(), 100);
    Play(200);
    EXPECT_EQ(WrenGold(), 300) << "the last stock of the character that left";
    EXPECT_EQ(Status(), "Wren today: 300 gold, things worth 0");

    // Let go: later changes wait for the character to come back.
    HoldWren(400);
    Play(200000);
    EXPECT_EQ(WrenGold(), 300);
    PlayWren(400);
    Play(100);
    EXPECT_EQ(WrenGold(), 400);
}

TEST_F(WealthTick, NamesDifferingOnlyInCaseAreTheSameCharacter) {
    PlayWren(100);
    HoldWren(100);
    StartModules();
    HoldWren(200);
    PlayWren(200, "wREN", "DAWNMERE");
    Play(1000);
    EXPECT_EQ(WrenGold(), 100) << "no new stock taken for the same character";
    Play(180000);
    EXPECT_EQ(WrenGold(), 200);
    EXPECT_EQ(holdings::g_dayStore.m_rows.size(), 1u);
    EXPECT_EQ(holdings::g_dayStore.m_rows[0].server, "Dawnmere") << "the held names keep their case";

    // Another character takes stock at once, and the first gets no last stock.
    Hold(Holding("Dawnmere", "Moss", kBank, "Gold=5", Now()));
    HoldWren(900);
    m_game.PlayCharacter({.name = "Moss", .server = "Dawnmere", .id = 1002});
    Play(100);
    ASSERT_NE(DayOf("Moss", false, kToday), nullptr);
    EXPECT_EQ(WrenGold(), 200);
}

TEST_F(WealthTick, ANewLocalDayBeginsANewRow) {
    PlayWren(100);
    HoldWren(100);
    StartModules();
    // The next stock is taken after local midnight (23:00 UTC); the gold in
    // the world changes too, so that the item search's passes write the same.
    m_clock.unixSeconds = kNoon + 11 * 3600 - 100;
    for (const ashen::game::Item& item : ashen::game::ContainerContents(ashen::game::PlayerObjectId(), 3))
        if (item.name == "Gold") m_game.SetStack(item.objectId, 150);
    HoldWren(150);
    Play(180000);
    ASSERT_NE(DayOf("Wren", false, kToday + 1), nullptr);
    EXPECT_EQ(DayOf("Wren", false, kToday + 1)->gold, 150);
    EXPECT_EQ(WrenGold(), 100);
}

}  // namespace
