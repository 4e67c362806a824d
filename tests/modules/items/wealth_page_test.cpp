// The Wealth page: its figures built from the holdings and day rows (tables
// per server, the most valuable holdings, the changes and the chart), its
// texts, and the page drawn headless over the fake client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "modules/items/wealth.h"
#include "sim/kit/clock.h"
#include "tests/modules/items/wealth_rows.h"
#include "tests/support/module_session.h"
#include "tests/support/test_support.h"

namespace {

using ashen::test::Has;
using namespace wealth_test;
using holdings::kBank;
using holdings::kCarried;
using holdings::kSharedBank;
using holdings::kWorn;
using wealth::BuildFigures;


// Each test starts from stores emptied by EmptyStores, and the helpers read the global holdings
// and day stores straight, so rows added by Hold or Days show in the next Build.
class WealthFigures : public ::testing::Test {
protected:
    void SetUp() override { EmptyStores(); }
    // Passes kToday rather than the clock, so the change spans and the chart are measured from the
    // tests' fixed day; counting defaults to paid prices with worn things counted.
    static wealth::Figures Build(int32_t count = wealth::kPaid, bool countWorn = true) {
        return BuildFigures(holdings::g_rowStore.m_rows, holdings::g_dayStore.m_rows, count, countWorn, kToday);
    }
    // Flattens every table into "server/holder" strings in drawn order, so one comparison checks
    // both the order of the server groups and the order of lines within each.
    static std::vector<std::string> Lines(const wealth::Figures& figures) {
        std::vector<std::string> lines;
        for (const wealth::ServerGroup& group : figures.groups)
            for (const wealth::HolderFigures& line : group.lines)
                lines.push_back(group.server + "/" + holdings::OwnerText(line.holder, false));
        return lines;
    }
    // Day rows go on "North" for a character, not a shared bank, and set only the gold figure; the
    // other four figures stay 0.
    static void Days(const std::string& who, const std::vector<std::pair<int32_t, int64_t>>& goldByDay) {
        for (const auto& [day, gold] : goldByDay) holdings::g_dayStore.m_rows.push_back(DayRow("North", who, false, day, {gold}));
    }
};

// A ruby is paid 10000 hundredths, 100 gold: North is Bob's 200 + alice's 7 + Zed's 1 = 208, south
// is Ann's 5 + 100 = 105, together 313; "NORTH" joins the "North" table.
TEST_F(WealthFigures, OneTablePerServerAndTheServerInTheTopTextsOnlyWhenThereAreSeveral) {
    Paid("Ruby", 10000);
    Hold(Holding("south", "Ann", kCarried, "Gold=5;Ruby=1"));
    Hold(Holding("North", "Bob", kCarried, "Ruby=2"));
    Hold(Holding("NORTH", "alice", kSharedBank, "Gold=7"));
    Hold(Holding("North", "Zed", kBank, "Gold=1"));
    wealth::Figures figures = Build();
    // The shared bank line comes after the characters of its server.
    EXPECT_EQ(Lines(figures), (std::vector<std::string>{"North/Bob", "North/Zed",
                                                        "North/shared bank of alice's account", "south/Ann"}));
    ASSERT_EQ(figures.groups.size(), 2u);
    EXPECT_DOUBLE_EQ(figures.groups[0].total, 208);
    EXPECT_DOUBLE_EQ(figures.groups[1].total, 105);
    EXPECT_DOUBLE_EQ(figures.total, 313);
    // Gold never enters the most valuable, so only the two ruby holdings appear, Bob's two rubies
    // as one entry.
    ASSERT_EQ(figures.top.size(), 2u);
    EXPECT_EQ(figures.top[0].holder, "Bob (North)");
    EXPECT_EQ(figures.top[1].holder, "Ann (south)");

    // Dropping Ann's row leaves one server, so the top texts lose the server in brackets.
    holdings::g_rowStore.m_rows.erase(holdings::g_rowStore.m_rows.begin());
    figures = Build();
    ASSERT_EQ(figures.groups.size(), 1u);
    EXPECT_EQ(figures.top[0].holder, "Bob");
}

// Rubies are 100 gold and helms 50; "bob" in lower case is a shared bank, so it is a line of its
// own and not part of Bob's found flags.
TEST_F(WealthFigures, EachPlaceAddsToItsColumns) {
    Paid("Ruby", 10000);
    Paid("Helm", 5000);
    Hold(Holding("North", "Bob", kCarried, "Gold=10;Ruby=1", 100));
    Hold(Holding("North", "Bob", kWorn, "Gold=1;Helm=1", 100));
    Hold(Holding("North", "Bob", kBank, "Gold=20;Ruby=3", 555));
    Hold(Holding("North", "Worn Only", kWorn, "Gold=4;Helm=2", 100));
    Hold(Holding("North", "bob", kSharedBank, "Gold=30;Ruby=1", 777));
    for (const bool countWorn : {true, false}) {
        const wealth::Figures figures = Build(wealth::kPaid, countWorn);
        ASSERT_EQ(figures.groups.size(), 1u);
        const auto& lines = figures.groups[0].lines;
        ASSERT_EQ(lines.size(), 3u);
        const wealth::HolderFigures& bob = lines[0];
        // The flags read carried, worn, bank, shared bank, as the worn-only holder's array shows.
        EXPECT_EQ(bob.found, (std::array<bool, 4>{true, true, true, false}));
        EXPECT_EQ(bob.carriedGold, 11);
        EXPECT_EQ(bob.bankGold, 20);
        EXPECT_DOUBLE_EQ(bob.carriedWorth, 100);
        EXPECT_DOUBLE_EQ(bob.wornWorth, 50) << "shown either way";
        EXPECT_DOUBLE_EQ(bob.bankWorth, 300);
        EXPECT_EQ(bob.bankSeen, 555);
        // 11 + 20 gold + 100 carried + 300 bank = 431, plus the 50 worn helm when worn things
        // count.
        EXPECT_DOUBLE_EQ(bob.total, countWorn ? 481 : 431);
        const wealth::HolderFigures& wornOnly = lines[1];
        EXPECT_EQ(wornOnly.holder.owner, "Worn Only");
        EXPECT_EQ(wornOnly.found, (std::array<bool, 4>{false, true, false, false}));
        EXPECT_EQ(wornOnly.carriedGold, 4) << "a worn row's gold is carried gold";
        EXPECT_EQ(wornOnly.bankSeen, 0);
        const wealth::HolderFigures& shared = lines[2];
        EXPECT_TRUE(shared.holder.shared);
        EXPECT_EQ(shared.bankGold, 30);
        EXPECT_EQ(shared.bankSeen, 777);
        // Worn Only is 4 gold + two helms (100), the shared bank 30 + 100; the figures total 715
        // with worn things and 565 without.
        EXPECT_DOUBLE_EQ(figures.total, (countWorn ? 481 + 104 : 431 + 4) + 130.0);
        // Worn things are among the most valuable only while they count.
        int wornEntries = 0;
        // The two worn helms, Bob's and Worn Only's, are the only worn entries.
        for (const wealth::TopHolding& entry : figures.top) wornEntries += entry.place == kWorn ? 1 : 0;
        EXPECT_EQ(wornEntries, countWorn ? 2 : 0);
    }
}

TEST_F(WealthFigures, TheWayOfCounting) {
    Paid("Ruby", 10000);
    Hold(Holding("North", "Bob", kCarried, "Gold=10;Ruby=1;Crown=1"));
    // 10 gold + one ruby at 100; the unpriced crown adds nothing.
    EXPECT_DOUBLE_EQ(Build(wealth::kPaid).total, 110);
    EXPECT_DOUBLE_EQ(Build(wealth::kBest).total, 110) << "the crown has no listed value here";
    // Gold only still sums gold but gives things no worth, so no holding can be among the most
    // valuable.
    const wealth::Figures gold = Build(wealth::kGoldOnly);
    EXPECT_DOUBLE_EQ(gold.total, 10);
    EXPECT_TRUE(gold.top.empty());
    EXPECT_DOUBLE_EQ(gold.groups[0].lines[0].carriedWorth, 0);
}

// A gem is 1 gold and a crown 5, which gives 18 entries: Bob's Gem=6 is alone at the head, and
// fourteen of the seventeen worth 5 fill the list to fifteen, so the last three of Bob's bank gems
// are left out.
TEST_F(WealthFigures, TheMostValuableKeepTheirOrderOfAppendingOnEqualWorths) {
    Paid("Gem", 100);
    Paid("Crown", 500);
    // Holder order (Ann before Bob), then the rows in store order, then the
    // things in row order.
    Hold(Holding("North", "Bob", kCarried, "Gem=5;Crown=1"));
    // A thing written twice in one row stays as two entries.
    Hold(Holding("North", "Ann", kBank, "Gem=5;Gem=5"));
    Hold(Holding("North", "Ann", kCarried, "Gem=5"));
    std::string many;
    for (int i = 0; i < 12; ++i) many += "Gem=5;";
    Hold(Holding("North", "Bob", kBank, many + "Gem=6"));
    const wealth::Figures figures = Build();
    ASSERT_EQ(figures.top.size(), 15u);
    EXPECT_EQ(figures.top[0].name, "Gem");
    EXPECT_DOUBLE_EQ(figures.top[0].worth, 6);
    EXPECT_EQ(figures.top[0].holder, "Bob");
    std::vector<std::string> order;
    for (size_t i = 1; i < figures.top.size(); ++i)
        order.push_back(figures.top[i].holder + "/" + holdings::g_placeNames[figures.top[i].place] + "/" +
                        figures.top[i].name);
    const std::vector<std::string> expected = {
        "Ann/bank/Gem",    "Ann/bank/Gem",    "Ann/carried/Gem", "Bob/carried/Gem", "Bob/carried/Crown",
        "Bob/bank/Gem",    "Bob/bank/Gem",    "Bob/bank/Gem",    "Bob/bank/Gem",    "Bob/bank/Gem",
        "Bob/bank/Gem",    "Bob/bank/Gem",    "Bob/bank/Gem",    "Bob/bank/Gem",
    };
    EXPECT_EQ(order, expected);
}

// The three checks are since yesterday, over 7 days and over 30 days.
TEST_F(WealthFigures, ChangesCountTheHoldersKnownAtTheStartOfTheSpan) {
    Days("Three days", {{kToday - 3, 100}, {kToday, 160}});
    Days("Ten and two", {{kToday - 10, 1000}, {kToday - 2, 1500}});
    Days("Today only", {{kToday, 99999}});
    const wealth::Figures figures = Build();
    // No holder has a row 30 days back, so the third change is unknown.
    EXPECT_EQ(figures.changeKnown, (std::array<bool, 3>{true, true, false}));
    // Since yesterday: 160 - 100, and 0 for the holder without news since.
    EXPECT_EQ(figures.change[0], 60);
    // Over 7 days: only the holder known 7 days ago.
    EXPECT_EQ(figures.change[1], 500);
    // An unknown span keeps a change of 0.
    EXPECT_EQ(figures.change[2], 0);

    // A holder seen only today gives no holder known at the start of any span.
    EmptyStores();
    Days("Today only", {{kToday, 5}});
    EXPECT_EQ(Build().changeKnown, (std::array<bool, 3>{false, false, false}));
}

// Bob's gold is days since kToday - 199, 0 to 199, with no row on days divisible by 10; Ann adds
// 1000 from five days back.
TEST_F(WealthFigures, TheChartHoldsAtMost180DaysEachDayTheLastKnownTotals) {
    for (int32_t day = kToday - 199; day <= kToday; ++day)
        if (day % 10 != 0) Days("Bob", {{day, day - (kToday - 199)}});
    Days("Ann", {{kToday - 5, 1000}});
    const wealth::Figures figures = Build();
    EXPECT_EQ(figures.firstDay, kToday - 179);
    ASSERT_EQ(figures.series.size(), 180u);
    // The first of the 180 days is kToday - 179, 20 days after Bob's first row.
    EXPECT_FLOAT_EQ(figures.series[0], 20);
    EXPECT_FLOAT_EQ(figures.series.back(), 199 + 1000);
    // A day without a row repeats the last known total.
    for (int32_t day = kToday - 179; day <= kToday; ++day) {
        // A day divisible by 10 has no row, so it takes the previous day's value.
        const int32_t known = day % 10 != 0 ? day : day - 1;
        const float expected = static_cast<float>(known - (kToday - 199)) + (day >= kToday - 5 ? 1000.0f : 0.0f);
        EXPECT_FLOAT_EQ(figures.series[static_cast<size_t>(day - figures.firstDay)], expected) << day;
    }
    // A holder with day rows and no holdings row counts here, not in the tables.
    EXPECT_TRUE(figures.groups.empty());

    EmptyStores();
    Days("Bob", {{kToday - 2, 7}});
    // With only three days of rows the chart starts at the first row, not 180 days back, and each
    // day repeats 7.
    const wealth::Figures short_ = Build();
    EXPECT_EQ(short_.firstDay, kToday - 2);
    EXPECT_EQ(short_.series, (std::vector<float>{7, 7, 7}));
    EmptyStores();
    Days("Bob", {{kToday + 1, 7}});
    EXPECT_TRUE(Build().series.empty()) << "rows only after today";
}

// Changes take a sign and thousands commas, and 0 has no sign; 1209600 seconds are 14 days, and a
// bank is stale only when seen more than that before now.
TEST(WealthTexts, ChangesAndStaleBanks) {
    EXPECT_EQ(wealth::ChangeText(0), "0");
    EXPECT_EQ(wealth::ChangeText(1234), "+1,234");
    EXPECT_EQ(wealth::ChangeText(-1234), "-1,234");
    EXPECT_EQ(wealth::ChangeText(1234567), "+1,234,567");
    EXPECT_FALSE(wealth::StaleBank(1000, 1000 + 1209600));
    EXPECT_TRUE(wealth::StaleBank(1000, 1000 + 1209601));
}

// ---- the page drawn headless

class WealthPage : public ashen::test::ModuleSession {
protected:
    // The session comes up before the stores are emptied, and Settings writes the ini the modules
    // read, so both run before StartModules.
    void SetUp() override {
        ModuleSession::SetUp();
        EmptyStores();
    }
    void Settings(const std::string& text) {
        ASSERT_EQ(ashen::platform::WriteWhole("Tarnwick.ini", "[Wealth]\n" + text, true), ashen::platform::kOk);
    }
};

// With no rows the page shows the empty note and no totals.
TEST_F(WealthPage, NothingWrittenDownYet) {
    StartModules();
    const std::string page = DrawPage("Wealth");
    EXPECT_TRUE(Has(page, "Things are counted")) << page;
    EXPECT_TRUE(Has(page, "Nothing is written down yet. It begins as soon as a character is in the world.")) << page;
    EXPECT_FALSE(Has(page, "All together")) << page;
}

// Wren holds 1,200 gold, 50 in the bank and two rubies, 200; the worn ruby is left out, so Wren is
// 1,450 and with Moss's 3 the server is 1,453.
TEST_F(WealthPage, TotalsChangesChartTablesAndTheMostValuable) {
    Paid("Ruby", 10000);
    const int64_t now = m_clock.unixSeconds;
    Hold(Holding("Dawnmere", "Wren", kCarried, "Gold=1200;Ruby=2", now));
    Hold(Holding("Dawnmere", "Wren", kBank, "Gold=50", now - 1209601));
    Hold(Holding("Dawnmere", "Wren", kWorn, "Ruby=1", now));
    Hold(Holding("Dawnmere", "Moss", kSharedBank, "Gold=3", now - 120));
    // Day rows run from kToday - 9 to yesterday at 991 up to 999 gold; the chart and the changes
    // come from these and not from the holdings.
    for (int32_t day = kToday - 9; day < kToday; ++day)
        holdings::g_dayStore.m_rows.push_back(DayRow("Dawnmere", "Wren", false, day, {1000 + day - kToday}));
    Settings("count = 1\ncount_worn = 0\n");
    StartModules();
    const std::string page = DrawPage("Wealth");
    // No row today leaves since yesterday at 0, 999 - 993 over 7 days gives +6, and 30 days is
    // unknown; the bank seen 1209601 seconds ago shows its age and is stale.
    for (const char* piece :
         {"All together", "1,453 gold", "Since yesterday 0 over 7 days +6 over 30 days - (?)",
          "The total at the end of each day, 2026-03-05 to today: between 991 and 999 gold.", "Dawnmere: 1,453 gold",
          "| Worn (left out) |", "| Wren | 1,200 | 50 | 200 | 0 | 100 | 1,450 | 14 days ago |",
          "| shared bank of Moss's account | - | 3 | - | 0 | - | 3 | 2 min ago |",
          "The fifteen most valuable holdings", "| Ruby | 2 | 200 | Wren | carried |"})
        EXPECT_TRUE(Has(page, piece)) << piece << "\n" << page;
    // With worn things left out, the worn ruby is not among the most valuable.
    EXPECT_FALSE(Has(page, "| Ruby | 1 | 100 | Wren | worn")) << page;
}

// Gold only counts the 12 gold and not the rubies, and with count_worn unset the worn column is
// not marked left out.
TEST_F(WealthPage, GoldOnlyLeavesTheThingsOut) {
    Paid("Ruby", 10000);
    Hold(Holding("Dawnmere", "Wren", kCarried, "Gold=12;Ruby=2", m_clock.unixSeconds));
    Settings("count = 2\n");
    StartModules();
    const std::string page = DrawPage("Wealth");
    EXPECT_TRUE(Has(page, "Things are not counted: choose a way of counting them above.")) << page;
    EXPECT_TRUE(Has(page, "12 gold")) << page;
    EXPECT_TRUE(Has(page, "| Worn |")) << page;

    // A new row shows at the next frame: the store changed.
    Hold(Holding("Dawnmere", "Tamsin", kCarried, "Gold=30", m_clock.unixSeconds));
    const std::string again = DrawPage("Wealth");
    EXPECT_TRUE(Has(again, "Tamsin")) << again;
    EXPECT_TRUE(Has(again, "42 gold")) << again;
}

// Servers' and characters' names drawn as they stand in the headings and
// the tables: a name a label would cut at "##", servers that differ only
// after "##" (two tables), and "###" with "%s".
TEST_F(WealthPage, ServerAndCharacterNamesShowWhole) {
    const int64_t now = m_clock.unixSeconds;
    Hold(Holding("Dawn##2", "Rat##2", kCarried, "Gold=10", now));
    Hold(Holding("Dawn##3", "Bat ###x %s", kCarried, "Gold=20", now));
    StartModules();
    const std::string page = DrawPage("Wealth");
    // The trailing newline shows each heading ends at the server's whole name and total.
    for (const char* piece : {"--- Dawn##2: 10 gold\n", "--- Dawn##3: 20 gold\n", "| Rat##2 | 10 |", "| Bat ###x %s | 20 |"})
        EXPECT_TRUE(Has(page, piece)) << piece << "\n" << page;
    EXPECT_LT(page.find("Dawn##2: 10 gold"), page.find("| Rat##2 |")) << page;
    EXPECT_LT(page.find("| Rat##2 |"), page.find("Dawn##3: 20 gold")) << "each in its own table: " << page;
}

}  // namespace
