// The item search's index of thing names: it finds what a plain look through
// the rows finds, in the same order, with the same totals; it is made again
// whenever the rows change and never reads past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text.h"
#include "tests/modules/items/item_search_fixture.h"

namespace {

using ashen::test::Texts;
using holdings::Found;
using holdings::Row;

// The things of the rows that a term matches, by lower-cased name and then
// the larger count, row by row: the search without an index.
std::vector<Found> PlainFind(const std::vector<Row>& rows, const std::string& query) {
    const std::vector<ashen::text::Word> terms = ashen::text::ParseWords(query, ashen::text::Anywhere);
    std::vector<std::pair<std::string, Found>> found;
    for (const Row& row : rows) {
        for (const holdings::Thing& thing : holdings::ParseThings(row.things)) {
            const std::string lower = ashen::text::Lower(thing.name);
            const bool matches = std::any_of(terms.begin(), terms.end(), [&](const ashen::text::Word& term) {
                return ashen::text::MatchesWord(lower, term);
            });
            if (!matches) continue;
            found.push_back({lower, Found{thing.name, thing.count, row.server, row.owner, row.place, row.seen}});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.count > b.second.count;
    });
    std::vector<Found> result;
    for (auto& entry : found) result.push_back(std::move(entry.second));
    return result;
}

std::string FoundText(const std::vector<Found>& found) {
    std::string text;
    for (const Found& f : found)
        text += f.name + "=" + std::to_string(f.count) + "@" + f.server + "/" + f.owner + "/" +
                std::to_string(f.place) + "/" + std::to_string(f.seen) + " ";
    return text;
}

std::string TotalsText(const std::vector<holdings::ThingTotal>& totals) {
    std::string text;
    for (const holdings::ThingTotal& t : totals)
        text += t.name + "=" + std::to_string(t.total) + "/" + std::to_string(t.characters) + "/" +
                std::to_string(t.sharedBanks) + " ";
    return text;
}

TEST(ItemSearchIndex, FindsWhatALookThroughTheRowsFinds) {
    const std::vector<Row> rows = {
        {"Dawnmere", "Wren", 0, "Iron Ore=25;Ore Bag=1;iron ore=3;a=b=3;Bad=;Gem=0;x\ny=2", 10},
        {"dawnmere", "WREN", 2, "IRON ORE=25;Iron Ores=2;Boxes=4;Box=4", 20},
        {"Dawnmere", "Moss", 3, "iron ore=7;Ore Bag=1;Iron Ore=25", 30},
        {"Halloway", "Wren", 1, "", 40},
        {"Halloway", "Tam", 0, "Ash Logs=40;Iron Ore=25;=5;Ore", 50},
    };
    holdings::ThingIndex index;
    holdings::IndexThings(rows, index);
    const char* const queries[] = {"ore",  "=iron ore", "\"box\"", "ore, logs", "iron, ore", "a=b", "b=3",
                                   "x\ny", "y\nz",      "\n",      "ore\nore",  "=",         "*",   "",
                                   "25",   "gem",       "bad",     "=ore bag",  "ash logs"};
    for (const char* query : queries) {
        std::vector<uint32_t> holders;
        const std::vector<Found> found = holdings::FindThings(index, rows, query, &holders);
        EXPECT_EQ(FoundText(found), FoundText(PlainFind(rows, query))) << query;
        EXPECT_EQ(FoundText(holdings::FindThings(rows, query)), FoundText(found)) << query;
        EXPECT_EQ(TotalsText(holdings::TotalsByThing(found, holders)), TotalsText(holdings::TotalsByThing(found)))
            << query;
    }
    EXPECT_EQ(index.holders.size(), 4u) << "Wren of Dawnmere once";
}

TEST(ItemSearchIndex, ThingsOfRowsPastTheEndAreLeftOut) {
    std::vector<Row> rows = {{"D", "Wren", 0, "Iron Ore=1", 1}, {"D", "Moss", 0, "Iron Ore=2", 1}};
    holdings::ThingIndex index;
    holdings::IndexThings(rows, index);
    rows.pop_back();
    EXPECT_EQ(FoundText(holdings::FindThings(index, rows, "ore")), "Iron Ore=1@D/Wren/0/1 ");
    EXPECT_TRUE(holdings::FindThings(index, {}, "ore").empty());
    holdings::IndexThings({}, index);
    EXPECT_TRUE(holdings::FindThings(index, rows, "ore").empty()) << "made again, over nothing";
}

class ItemSearchIndexRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        ashen::test::Rebuild(holdings::g_rowStore);
        for (const Row& row : {Row{"Dawnmere", "Wren", 0, "Iron Ore=25;Gold=5", 100},
                               Row{"Dawnmere", "Moss", 2, "Iron Ore=7", 100}})
            holdings::g_rowStore.AddOrMerge(row);
    }
    void TearDown() override { ashen::test::Rebuild(holdings::g_rowStore); }
    void Search(const char* query, uint64_t now = 1) {
        std::snprintf(m_search.query, sizeof m_search.query, "%s", query);
        bank_search::Refresh(m_search, holdings::g_rowStore.m_rows, holdings::g_rowStore.Generation(), 0,
                             {true, "Dawnmere", "Wren"}, now);
    }
    std::string FoundNow() const { return FoundText(m_search.found); }
    bank_search::Search m_search;
};

TEST_F(ItemSearchIndexRefresh, TheIndexFollowsTheRows) {
    Search("ore");
    EXPECT_EQ(FoundNow(), "Iron Ore=25@Dawnmere/Wren/0/100 Iron Ore=7@Dawnmere/Moss/2/100 ");

    // A counted change: the same query finds the new things.
    holdings::g_rowStore.AddOrMerge(Row{"Dawnmere", "Tam", 0, "Ore Bag=1;Iron Ore=9", 100});
    Search("ore");
    EXPECT_EQ(FoundNow(), "Iron Ore=25@Dawnmere/Wren/0/100 Iron Ore=9@Dawnmere/Tam/0/100 "
                       "Iron Ore=7@Dawnmere/Moss/2/100 Ore Bag=1@Dawnmere/Tam/0/100 ");
    EXPECT_EQ(TotalsText(m_search.totals), "Iron Ore=41/3/0 Ore Bag=1/1/0 ");

    // `seen` brought up to date without a counted change: read from the row.
    const int32_t generation = holdings::g_rowStore.Generation();
    bank_search::WriteRow(Row{"Dawnmere", "Wren", 0, "Iron Ore=25;Gold=5", 800});
    ASSERT_EQ(holdings::g_rowStore.Generation(), generation);
    Search("iron");
    EXPECT_EQ(m_search.found.front().seen, 800);

    // A row gone without a counted change, then the rows moved: never read
    // past them, and what is found is what they hold.
    holdings::g_rowStore.m_rows.pop_back();
    Search("ore");
    EXPECT_EQ(FoundNow(), "Iron Ore=25@Dawnmere/Wren/0/800 Iron Ore=7@Dawnmere/Moss/2/100 ");
    std::vector<Row> elsewhere = {Row{"Halloway", "Ann", 1, "Ore Ring=1", 5}};
    // The same query and generation over other rows, at the 3-second refresh.
    bank_search::Refresh(m_search, elsewhere, holdings::g_rowStore.Generation(), 0, {},
                         1 + bank_search::kRefreshEveryMs);
    EXPECT_EQ(FoundNow(), "Ore Ring=1@Halloway/Ann/1/5 ");
    EXPECT_EQ(m_search.holders.size(), 1u);
}

}  // namespace
