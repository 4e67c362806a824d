// The item search's index of thing names: it finds what a plain look through
// the rows finds, in the same order, with the same totals; it is made again
// whenever the rows change and never reads past them, and one made again, and
// a search kept, show what new ones show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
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

std::string HoldersText(const std::vector<holdings::Holder>& holders) {
    std::string text;
    for (const holdings::Holder& h : holders) text += h.server + "/" + h.owner + (h.shared ? "/shared " : " ");
    return text;
}

// One index made again after each change of the rows finds what an index
// made afresh finds, and what a look through the rows finds: counts,
// spellings, holders, rows moved, gone and added, and names that no row holds
// any more (past the most kept, everything is read again).
TEST(ItemSearchIndex, MadeAgainAfterChangesFindsWhatANewIndexFinds) {
    std::vector<Row> rows = {
        {"Dawnmere", "Wren", 0, "Iron Ore=25;Ash Logs=4;iron ore=3", 10},
        {"Dawnmere", "Wren", 2, "Iron Ore=2;Ruby=1", 20},
        {"Dawnmere", "Moss", 0, "Copper Ore=7;Ash Logs=9", 30},
        {"Halloway", "Tam", 3, "Iron Ore=25;Ore Bag=1", 40},
    };
    const std::vector<std::pair<const char*, std::function<void(std::vector<Row>&)>>> changes = {
        {"a count", [](auto& r) { r[0].things = "Iron Ore=26;Ash Logs=4;iron ore=3"; }},
        {"a new name among the others", [](auto& r) { r[2].things += ";Iron Ring=2"; }},
        {"a row gone, those after it moved", [](auto& r) { r.erase(r.begin() + 1); }},
        {"a row added", [](auto& r) { r.push_back({"Dawnmere", "Ann", 1, "Iron Ore=25;Ruby=3", 50}); }},
        {"a holder spelled otherwise first", [](auto& r) { r.insert(r.begin(), {"dawnmere", "WREN", 1, "Ruby=2", 5}); }},
        {"a holder renamed in place", [](auto& r) { r[2].owner = "Mossy"; }},
        {"a row's place now the shared bank", [](auto& r) { r[1].place = 3; }},
        {"two rows of one text", [](auto& r) { r[3].things = r[1].things; }},
        {"a spelling of a name new", [](auto& r) { r[3].things = "IRON ORE=4;Ore bag=2"; }},
        {"things gone", [](auto& r) { r[0].things.clear(); }},
        {"every row gone", [](auto& r) { r.clear(); }},
        {"rows again", [](auto& r) { r = {{"D", "Wren", 0, "Iron Ore=1;Ore Bag=2", 1}, {"D", "Moss", 0, "Ore Bag=2", 1}}; }},
    };
    const char* const queries[] = {"ore", "=iron ore", "ash, ruby", "ring", "bag"};
    holdings::ThingIndex index;
    const auto expectFresh = [&](const std::string& step) {
        holdings::IndexThings(rows, index);
        holdings::ThingIndex fresh;
        holdings::IndexThings(rows, fresh);
        EXPECT_EQ(HoldersText(index.holders), HoldersText(fresh.holders)) << step;
        EXPECT_EQ(index.holderOf, fresh.holderOf) << step;
        for (const char* query : queries) {
            std::vector<uint32_t> holders, freshHolders;
            const std::vector<Found> found = holdings::FindThings(index, rows, query, &holders);
            EXPECT_EQ(FoundText(found), FoundText(holdings::FindThings(fresh, rows, query, &freshHolders)))
                << step << ": " << query;
            EXPECT_EQ(FoundText(found), FoundText(PlainFind(rows, query))) << step << ": " << query;
            EXPECT_EQ(TotalsText(holdings::TotalsByThing(found, holders)),
                      TotalsText(holdings::TotalsByThing(found, freshHolders)))
                << step << ": " << query;
        }
    };
    expectFresh("first");
    for (const auto& [step, change] : changes) {
        change(rows);
        expectFresh(step);
    }
    // Rows of names never seen before, time after time.
    for (int round = 0; round < 30; ++round) {
        rows.clear();
        for (int i = 0; i < 4; ++i) {
            std::string things;
            for (int t = 0; t < 40; ++t)
                things += "Ore " + std::to_string(round) + "-" + std::to_string(i * 40 + t) + "=" + std::to_string(t + 1) + ";";
            rows.push_back({"D", "Wren", i, things, round});
        }
        expectFresh("round " + std::to_string(round));
    }
    EXPECT_LE(index.names.size(), 2 * 160 + 1024u + 160) << "names no row holds are let go";
}

class ItemSearchIndexRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        ashen::test::Rebuild(holdings::g_rowStore);
        ashen::test::Rebuild(pricebook::g_store);
        for (const Row& row : {Row{"Dawnmere", "Wren", 0, "Iron Ore=25;Gold=5", 100},
                               Row{"Dawnmere", "Moss", 2, "Iron Ore=7", 100}})
            holdings::g_rowStore.AddOrMerge(row);
    }
    void TearDown() override {
        ashen::test::Rebuild(holdings::g_rowStore);
        ashen::test::Rebuild(pricebook::g_store);
        // The price index is kept for the store's generation, which a store
        // made anew counts again from 0: made again over the empty store.
        pricebook::PriceIndex();
    }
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

// Everything the window and the page show of a search's lists.
std::string ShownText(const bank_search::Search& s) {
    std::string text = FoundText(s.found) + "\ntotals " + TotalsText(s.totals) + "\nholders " +
                       HoldersText(s.holders) + std::to_string(s.serverCount) + "\npick " + s.pickServer + "/" +
                       s.pickName + (s.pickShared ? "/shared " : " ") + std::to_string(s.pickPlace) + " of";
    for (const int32_t place : s.places) text += " " + std::to_string(place);
    text += "\nlines";
    for (const bank_search::Line& line : s.lines)
        text += " " + line.name + "=" + std::to_string(line.count) + "@" + std::to_string(line.worth);
    return text + " seen " + std::to_string(s.linesSeen) + " worth " + std::to_string(s.linesWorth);
}

// Searches kept across changes of the store (rows merged, added, gone, a
// character's rows replaced, the least used row making room, `seen` brought up
// to date without a counted change) and of prices, each refreshed 3 seconds
// after the last, show what a search made afresh over the same rows shows.
TEST_F(ItemSearchIndexRefresh, AKeptSearchShowsWhatANewSearchShows) {
    ashen::learned::Store<Row>& store = holdings::g_rowStore;
    for (const Row& row : {Row{"Dawnmere", "Wren", 2, "Gold=900;Iron Ore=3;Ruby=2", 100},
                           Row{"Dawnmere", "Moss", 3, "Iron Ore=40;Copper Ore=2", 100},
                           Row{"Halloway", "Tam", 0, "Copper Ore=5;Ash Logs=20", 100}})
        store.AddOrMerge(row);
    const bank_search::Player player{true, "Dawnmere", "Wren"};
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"a row merged", [] { bank_search::WriteRow({"Dawnmere", "Wren", 2, "Gold=950;Iron Ore=4;Ruby=2", 200}); }},
        {"seen alone", [] { bank_search::WriteRow({"Dawnmere", "Wren", 2, "Gold=950;Iron Ore=4;Ruby=2", 900}); }},
        {"a price paid", [] {
             pricebook::Entry ruby;
             ruby.name = "Ruby";
             ruby.sell = 25000;
             ruby.sell_shop = "Gem Stall";
             pricebook::g_store.AddOrMerge(ruby);
         }},
        {"a row added", [] { bank_search::WriteRow({"dawnmere", "ann", 1, "Iron Ring=1;Iron Ore=40", 300}); }},
        {"a row gone", [&store] {
             ashen::learned::DropRows(store, [](const Row& row) { return row.owner == "Moss" && row.place == 3; });
         }},
        {"a character's rows replaced", [&store] {
             ashen::learned::DropRows(store, [](const Row& row) { return row.owner == "Wren"; });
             bank_search::WriteRow({"Dawnmere", "Wren", 0, "Iron Ore=8;Copper Ore=1", 1000});
             bank_search::WriteRow({"Dawnmere", "Wren", 2, "Ruby=5;Gold=10", 1000});
         }},
        {"the store full", [] {
             for (int i = 0; i < 400; ++i)
                 bank_search::WriteRow({"Halloway", "Filler " + std::to_string(i / 4), i % 4,
                                        "Iron Ore=" + std::to_string(i + 1) + ";Filler Thing " + std::to_string(i % 7) + "=1",
                                        2000 + i});
         }},
        {"the least used making room", [] { bank_search::WriteRow({"Dawnmere", "Wren", 1, "Ruby=1;Iron Ore=2", 5000}); }},
    };
    // Searches of each query and sort, and of each query that take the next
    // query and the other sort at each step.
    const char* const queries[] = {"", "ore", "=ruby", "thing, ash"};
    struct Kept {
        size_t query;
        int32_t sort;
        bool turns;
        bank_search::Search search;
    };
    std::vector<Kept> kept;
    for (size_t query = 0; query < std::size(queries); ++query) {
        for (const int32_t sort : {0, 1}) kept.push_back({query, sort, false, {}});
        kept.push_back({query, 0, true, {}});
    }
    // Wren's bank browsed.
    for (Kept& k : kept) k.search.pickPlace = holdings::kBank;
    uint64_t now = 1;
    for (const auto& [step, change] : changes) {
        change();
        for (Kept& k : kept) {
            if (k.turns) {
                k.query = (k.query + 1) % std::size(queries);
                k.sort = 1 - k.sort;
            }
            std::snprintf(k.search.query, sizeof k.search.query, "%s", queries[k.query]);
            bank_search::Search fresh;
            std::snprintf(fresh.query, sizeof fresh.query, "%s", queries[k.query]);
            fresh.pickServer = k.search.pickServer;
            fresh.pickName = k.search.pickName;
            fresh.pickShared = k.search.pickShared;
            fresh.pickPlace = k.search.pickPlace;
            bank_search::Refresh(k.search, store.m_rows, store.Generation(), k.sort, player, now);
            bank_search::Refresh(fresh, store.m_rows, store.Generation(), k.sort, player, now);
            EXPECT_EQ(ShownText(k.search), ShownText(fresh))
                << step << ": \"" << queries[k.query] << "\" sort " << k.sort;
        }
        now += bank_search::kRefreshEveryMs;
    }
    EXPECT_EQ(store.m_rows.size(), 400u);
}

}  // namespace
