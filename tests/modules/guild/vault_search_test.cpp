// The vault search against a plain search written straight from its rules,
// over random stores and texts: the same things in the same order, with the
// same totals, kinds and holders in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text.h"
#include "learned/vaults.h"
#include "modules/guild/guild_vaults.h"
#include "tests/modules/guild/vault_rows.h"
#include "tests/support/learned_stores.h"

namespace guild_test {
namespace {

// One vault's share of a found thing. The count is the sum of every item of that thing in the
// vault. The bag name comes from the first such item met in that vault and stays as it is when
// later items add to the count.
struct PlainHolder {
    const vaults::Vault* vault;
    // 64 bits, because the test gives some items a count of INT32_MAX. Two of those in one vault
    // already pass the 32-bit range.
    int64_t count;
    std::string inside;
};

// One found thing, keyed by its type together with its exact name. So "Iron Ore" and "iron ore",
// or one name under types 1 and 7001, are separate things. The kind is whatever the last matching
// item had.
struct PlainThing {
    int32_t type;
    std::string name;
    std::string kind;
    int64_t total = 0;
    std::vector<PlainHolder> holders;
};

// Things in the order first met, then sorted as the search sorts them, so
// that equal names stand as the sort leaves them.
std::vector<PlainThing> PlainSearch(const std::string& query, bool withPrivate) {
    // When the query yields no terms, every item that is not a bag matches.
    const std::vector<ashen::text::Word> terms = guildvaults::Terms(query);
    std::vector<PlainThing> things;
    // Maps (type, name) to the thing's place in `things`, so the list keeps the order in which
    // things were first met.
    std::map<std::pair<int32_t, std::string>, size_t> placeOf;
    for (const vaults::Vault& row : vaults::g_store.m_rows) {
        // The vault's type and withPrivate alone decide whether the row is searched at all.
        if (!guildvaults::Searched(row.type, withPrivate)) continue;
        for (const vaults::Thing& item : row.items) {
            // Bags themselves are never found, only the things in them.
            if (item.container) continue;
            const std::string lowered = ashen::text::Lower(item.name);
            // A name matches when any one term matches its lower-cased form, so comma-separated
            // terms widen the search rather than narrow it.
            if (!terms.empty() && std::none_of(terms.begin(), terms.end(), [&](const ashen::text::Word& term) {
                    return ashen::text::MatchesWord(lowered, term);
                }))
                continue;
            // try_emplace stores the index only for a new key. For a key already seen it leaves
            // the old index, and `at->second` points at the existing thing either way.
            const auto [at, added] = placeOf.try_emplace({item.type, item.name}, things.size());
            if (added) things.push_back({item.type, item.name, "", 0, {}});
            PlainThing& thing = things[at->second];
            thing.kind = item.kind;
            thing.total += item.count;
            // Items of one thing in the current row all add to the same holder, because that
            // holder is always the last one pushed for this thing while the row is walked. Rows
            // are told apart by address, which holds because the store is not changed during the
            // loop.
            if (!thing.holders.empty() && thing.holders.back().vault == &row)
                thing.holders.back().count += item.count;
            else
                thing.holders.push_back({&row, item.count, item.inside});
        }
    }
    // Only the name orders things, so the same name under two types compares equal. Such things
    // end wherever std::sort leaves them, and the test expects the module's search to leave them
    // the same way.
    std::sort(things.begin(), things.end(),
              [](const PlainThing& a, const PlainThing& b) { return guildvaults::ThingNameLess(a.name, b.name); });
    // Each thing's holders are ordered by count, largest first.
    for (PlainThing& thing : things)
        std::sort(thing.holders.begin(), thing.holders.end(),
                  [](const PlainHolder& a, const PlainHolder& b) { return a.count > b.count; });
    return things;
}

// Everything a found thing says, one line each.
std::string SearchText(const std::vector<PlainThing>& things) {
    // Each thing becomes "type|name|kind|total", followed by " key:count/bag" for each holder. For
    // example, 57 Iron Ore of type 1 and kind Ores, 40 of them in v40 inside Large Bag, starts
    // "1|Iron Ore|Ores|57 v40:40/Large Bag".
    std::string text;
    for (const PlainThing& thing : things) {
        text += std::to_string(thing.type) + "|" + thing.name + "|" + thing.kind + "|" + std::to_string(thing.total);
        for (const PlainHolder& holder : thing.holders)
            text += " " + holder.vault->key + ":" + std::to_string(holder.count) + "/" + holder.inside;
        text += "\n";
    }
    return text;
}

// Copies the module's results into PlainThing, so both searches are printed by the same code and
// compared as whole texts.
std::string SearchText(const std::vector<guildvaults::FoundThing>& found) {
    std::vector<PlainThing> things;
    for (const guildvaults::FoundThing& thing : found) {
        things.push_back({thing.type, std::string(thing.name), std::string(thing.kind), thing.total, {}});
        for (const guildvaults::FoundIn& holder : thing.holders)
            things.back().holders.push_back({holder.vault, holder.count, std::string(holder.inside)});
    }
    return SearchText(things);
}

// The store is global, so it is rebuilt before and after each test. Otherwise rows from one test
// would reach the next.
class VaultSearch : public ::testing::Test {
protected:
    void SetUp() override { ashen::test::Rebuild(vaults::g_store); }
    void TearDown() override { ashen::test::Rebuild(vaults::g_store); }
};

// Few names, types and counts: things recur in many vaults (more than
// sixteen holders, equal counts among them), in two cases and under two
// types; a vault's count of a thing may pass 32 bits.
TEST_F(VaultSearch, SameAsThePlainSearch) {
    // Names that differ only in case or by a plural ending, names that hold "ore" inside another
    // word, an empty name, punctuation and a long name. Together they put each query form on both
    // sides of a match.
    const char* const names[] = {
        "Iron Ore", "iron ore", "Iron Ores", "Ore Chunk", "Core Sample", "Oregano", "Gold Bar", "gold bar",
        "Gem of Fire", "GEM", "gems", "gemes", "Iron Ore 1", "a", "A", "", "x-ore-s", "Ring of Ore s", "ore",
        "Orees", "b*c", "\xc3\x96re", "Large Bag", "Long name of an ore, forty bytes long.."};
    const int32_t types[] = {0, 1, 2, 7001};
    // A mix of vault types, so that Searched turns some rows away with or without private vaults.
    const int32_t vaultTypes[] = {6581, 8019, 8020, 4862, 8018, 1234};
    const char* const insides[] = {"", "Large Bag", "Sack"};
    const char* const kinds[] = {"", "Ores", "Food"};
    // Query pieces: bare words, "=" for a whole name, quotes, wildcards, an empty piece and
    // padding with spaces. Each query joins one to four of them with commas.
    const char* const pieces[] = {
        "ore", "=iron ore", "'ore'", "\"gem", "*ore*", "o", "", "=", "GOLD BAR", "'ore", "=gold bar", "s", "'a'",
        " =A ", "b*c", "*", "\xc3\xb6re", "'gem'", "\"ring'", "e", "\"ore\"", "ores", "=iron ore 1", "x"};
    // A fixed seed, so every run builds the same stores and queries, and a failure names a store
    // and a query that can be replayed.
    std::mt19937 random(40);
    const auto pick = [&random](const auto& list) { return list[random() % std::size(list)]; };
    // As the page searches: one search kept across every store and query.
    guildvaults::ThingSearch kept;
    // Sixty stores, each with up to 69 vaults of up to 29 items.
    for (int store = 0; store < 60; ++store) {
        ashen::test::Rebuild(vaults::g_store);
        const int rows = static_cast<int>(random() % 70);
        for (int v = 0; v < rows; ++v) {
            std::vector<vaults::Thing> items;
            const int count = static_cast<int>(random() % 30);
            for (int i = 0; i < count; ++i) {
                // About one item in three is type-1 Iron Ore. This makes that thing recur across
                // many vaults, with many equal counts among its holders.
                const bool common = random() % 3 == 0;  // in most vaults
                const int32_t type = common ? 1 : pick(types);
                const std::string name = common ? "Iron Ore" : pick(names);
                // About one count in fifty is INT32_MAX. The rest run from -1 to 5, so zero and
                // negative counts are summed as well.
                const int32_t pieceCount = random() % 50 == 0 ? INT32_MAX : static_cast<int32_t>(random() % 7) - 1;
                const std::string inside = pick(insides);
                // About one item in ten is a bag, which both searches must skip.
                const bool bag = random() % 10 == 0;
                items.push_back(Thing(type, name, pieceCount, inside, bag, pick(kinds)));
            }
            // Keys "v0", "v1" and so on are unique within a store, so the printed holders show
            // exactly which vault was taken.
            AddVault(Vault("v" + std::to_string(v), pick(vaultTypes), 1, v, 0, std::move(items)));
        }
        for (int q = 0; q < 12; ++q) {
            std::string query = pick(pieces);
            for (int more = static_cast<int>(random() % 4); more > 0; --more) query += std::string(",") + pick(pieces);
            const bool withPrivate = random() % 2 == 0;
            const std::string plain = SearchText(PlainSearch(query, withPrivate));
            EXPECT_EQ(SearchText(guildvaults::FindThings(query, withPrivate)), plain)
                << "store " << store << ", query " << query;
            // The kept search carries its state over from every earlier store and query, yet must
            // give the same text as a fresh search.
            guildvaults::FindThings(query, withPrivate, kept);
            EXPECT_EQ(SearchText(kept.found), plain) << "kept search, store " << store << ", query " << query;
        }
    }
}

}  // namespace
}  // namespace guild_test
