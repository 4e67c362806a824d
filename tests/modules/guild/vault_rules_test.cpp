// The guild vaults' decisions over rows of the "Vaults" store: the search's
// terms and matching, the holders of a thing, vault titles, the list of
// vaults, and the geometry of the tooltip line and of the lit vaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "learned/vaults.h"
#include "modules/guild/guild_vaults.h"
#include "tests/modules/guild/vault_rows.h"
#include "tests/support/learned_stores.h"

namespace guild_test {
namespace {

using guildvaults::FoundThing;
using guildvaults::Holder;

// The store is rebuilt before and after each test, so one test's rows never reach another.
class VaultRules : public ::testing::Test {
protected:
    void SetUp() override { ashen::test::Rebuild(vaults::g_store); }
    void TearDown() override { ashen::test::Rebuild(vaults::g_store); }
};

std::vector<std::string> ThingNames(const std::vector<FoundThing>& things) {
    std::vector<std::string> names;
    for (const FoundThing& thing : things) names.emplace_back(thing.name);
    return names;
}

// Works for any holder type with a count field.
template <class H>
std::vector<int64_t> Counts(const std::vector<H>& holders) {
    std::vector<int64_t> counts;
    for (const H& holder : holders) counts.push_back(holder.count);
    return counts;
}

TEST(VaultSearchTerms, MarksReadOncePerPiece) {
    using ashen::text::Anywhere;
    using ashen::text::WholeName;
    using ashen::text::WholeWord;
    struct Term {
        std::string text;
        int32_t mode;
        bool operator==(const Term&) const = default;
    };
    struct Case {
        const char* query;
        std::vector<Term> terms;
    };
    // Pieces are split at commas, trimmed and lower-cased, and empty ones dropped. A leading =
    // gives WholeName and takes the rest as written; a leading quote gives WholeWord and drops a
    // closing quote of the same kind only; stars at either end give Anywhere, while inner stars
    // stay.
    const Case cases[] = {
        {"ore", {{"ore", Anywhere}}},
        {" Iron Ore ,\t=Gold Bar", {{"iron ore", Anywhere}, {"gold bar", WholeName}}},
        {"'ore'", {{"ore", WholeWord}}},
        {"\"ore", {{"ore", WholeWord}}},
        {"\"ore'", {{"ore'", WholeWord}}},
        {"**ore*", {{"ore", Anywhere}}},
        {"o*re", {{"o*re", Anywhere}}},
        {"='ore'", {{"'ore'", WholeName}}},
        {"= gold ", {{"gold", WholeName}}},
        {",,ore,", {{"ore", Anywhere}}},
        {",", {}},
        {" \t ", {}},
        {"=", {}},
        {"*, '', \"", {}},
    };
    for (const Case& c : cases) {
        std::vector<Term> terms;
        for (const ashen::text::Word& word : guildvaults::Terms(c.query)) terms.push_back({word.lower, word.mode});
        EXPECT_EQ(terms.size(), c.terms.size()) << c.query;
        EXPECT_TRUE(terms == c.terms) << c.query;
    }
}

TEST_F(VaultRules, WhatATextFinds) {
    AddVault(Vault("a", kGuildVault, 1, 10, 10,
                   {Thing(1, "Iron Ore"), Thing(2, "Iron Ores"), Thing(3, "Ore Chunk"), Thing(4, "Core Sample"),
                    Thing(5, "Oregano"), Thing(6, "Gold Bar"), Thing(7, "Bag", 1, "", true)}));
    using V = std::vector<std::string>;
    // Matches are sorted by name, and a bag is never found. A query with no terms, such as "," or
    // "=", lists every thing; the test expects Iron Ores to match the whole word ore, but not Core
    // or Oregano.
    const std::pair<const char*, V> cases[] = {
        {"ore", V{"Core Sample", "Iron Ore", "Iron Ores", "Ore Chunk", "Oregano"}},
        {"*ore*", V{"Core Sample", "Iron Ore", "Iron Ores", "Ore Chunk", "Oregano"}},
        {"'ore'", V{"Iron Ore", "Iron Ores", "Ore Chunk"}},
        {"=iron ore", V{"Iron Ore"}},
        {"=IRON ORE", V{"Iron Ore"}},
        {"'ore', =gold bar", V{"Gold Bar", "Iron Ore", "Iron Ores", "Ore Chunk"}},
        {",", V{"Core Sample", "Gold Bar", "Iron Ore", "Iron Ores", "Ore Chunk", "Oregano"}},
        {"=", V{"Core Sample", "Gold Bar", "Iron Ore", "Iron Ores", "Ore Chunk", "Oregano"}},
        {"bag", V{}},
        {"silver", V{}},
    };
    for (const auto& [query, names] : cases) EXPECT_EQ(ThingNames(guildvaults::FindThings(query, false)), names) << query;
}

TEST_F(VaultRules, ThingsTheirTotalsAndHolders) {
    AddVault(Vault("a", kGuildVault, 1, 10, 10,
                   {Thing(1, "Iron Ore", 30, "Large Bag"), Thing(1, "Iron Ore", 10, "Small Bag"),
                    Thing(2, "apple", 2, "", false, "Food"), Thing(3, "Banana", 1, "", false, "Food"),
                    Thing(9, "Large Bag", 1, "", true)}));
    // The type 1 "iron ore" in b differs only in case, so it is a separate thing.
    AddVault(Vault("b", kGuildVault, 1, 20, 10, {Thing(1, "Iron Ore", 3), Thing(8, "Iron Ore", 7), Thing(1, "iron ore", 5)}));
    AddVault(Vault("c", 8020, 1, 30, 10, {Thing(1, "Iron Ore", 12), Thing(4, "Apple Pie", 1, "", false, "Food")}));
    AddVault(Vault("d", kPrivateVault, 1, 40, 10, {Thing(1, "Iron Ore", 100)}));
    AddVault(Vault("e", 1234, 1, 50, 10, {Thing(1, "Iron Ore", 100)}));

    const std::vector<FoundThing> all = guildvaults::FindThings(",", false);
    // By name lower-cased, a beginning first; equal ones in no set order. The
    // same name under two types, or in two cases, is two things.
    std::vector<std::string> names = ThingNames(all);
    ASSERT_EQ(names.size(), 6u);
    // The three Iron Ore entries tie and come in no set order, so only they are sorted before
    // comparing.
    std::sort(names.begin() + 3, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Apple Pie", "Banana", "Iron Ore", "Iron Ore", "iron ore"}));
    // Iron Ore of type 1: two bags in one vault make one holder with the first bag's text.
    const FoundThing* ore = nullptr;
    for (const FoundThing& thing : all)
        if (thing.name == "Iron Ore" && thing.type == 1) ore = &thing;
    ASSERT_NE(ore, nullptr);
    // 30 + 10 in a, 12 in c and 3 in b make 55; d is private and type 1234 never counts. Holders
    // are sorted by count, highest first.
    EXPECT_EQ(ore->total, 55);
    EXPECT_EQ(Counts(ore->holders), (std::vector<int64_t>{40, 12, 3}));
    EXPECT_EQ(ore->holders[0].inside, "Large Bag");
    EXPECT_EQ(guildvaults::VaultTitle(*ore->holders[0].vault), "Guild Vault (10, 10)");
    EXPECT_EQ(guildvaults::FindThings("banana", false)[0].kind, "Food");
    // Private vaults only when asked.
    EXPECT_EQ(Counts(guildvaults::FindHolders(1, "", true)), (std::vector<int64_t>{100, 40, 12, 8})) << "by type alone";
}

TEST_F(VaultRules, HoldersOfOneThing) {
    AddVault(Vault("five", kGuildVault, 1, 1, 1, {Thing(1, "Iron Ore", 5)}));
    AddVault(Vault("forty", kGuildVault, 1, 2, 1, {Thing(1, "Iron Ore", 30), Thing(1, "Iron Ore", 10, "Sack")}));
    AddVault(Vault("twelve", 8019, 1, 3, 1, {Thing(1, "Iron Ore", 12), Thing(1, "Iron Ore Bag", 1, "", true)}));
    AddVault(Vault("none", kGuildVault, 1, 4, 1, {Thing(1, "Iron Ore", 4), Thing(1, "Iron Ore", -4)}));
    AddVault(Vault("private", 4862, 1, 5, 1, {Thing(1, "Iron Ore", 500)}));
    AddVault(Vault("named", kGuildVault, 1, 6, 1, {Thing(77, "IRON ORE", 2), Thing(78, "Iron Ores", 9)}));

    // With a type given, the name is ignored. none nets 4 - 4 = 0 and is dropped; 8019 counts as a
    // guild vault, while 4862 counts only as private.
    const std::vector<Holder> holders = guildvaults::FindHolders(1, "anything", false);
    EXPECT_EQ(Counts(holders), (std::vector<int64_t>{40, 12, 5}));
    EXPECT_EQ(holders[0].key, "forty");
    EXPECT_EQ(holders[0].title, "Guild Vault (2, 1)");
    EXPECT_EQ(Counts(guildvaults::FindHolders(1, "", true)), (std::vector<int64_t>{500, 40, 12, 5}));
    // Type 0: by the whole name, ignoring case.
    const std::vector<Holder> byName = guildvaults::FindHolders(0, "iron ore", false);
    // IRON ORE of type 77 joins by name, while Iron Ores does not.
    EXPECT_EQ(Counts(byName), (std::vector<int64_t>{40, 12, 5, 2}));
    EXPECT_TRUE(guildvaults::FindHolders(0, "Iron Ore Bag", false).empty()) << "a bag is never counted";
}

// The label wins; otherwise the name, or Vault when the name is empty, with the tile in
// parentheses.
TEST(VaultTitle, LabelElseNameAndTile) {
    EXPECT_EQ(guildvaults::VaultTitle(Vault("k", kGuildVault, 1, 312, 87, {}, "")), "Vault (312, 87)");
    EXPECT_EQ(guildvaults::VaultTitle(Vault("k", kGuildVault, 1, 312, 87, {}, "Guild Vault")), "Guild Vault (312, 87)");
    EXPECT_EQ(guildvaults::VaultTitle(Vault("k", kGuildVault, 1, -3, 0, {}, "Guild Vault", "Ore room")), "Ore room");
}

TEST_F(VaultRules, TheListOfVaults) {
    AddVault(Vault("m2a", kGuildVault, 2, 10, 5, {}));
    AddVault(Vault("m1", kGuildVault, 1, 50, 50, {}));
    AddVault(Vault("m2b", kGuildVault, 2, 3, 7, {}));
    AddVault(Vault("own", kPrivateVault, 0, 0, 0, {}));
    std::vector<std::string> keys;
    for (const vaults::Vault* row : guildvaults::ListedVaults(false)) keys.push_back(row->key);
    // m1 on map 1 comes before both vaults on map 2.
    EXPECT_EQ(keys, (std::vector<std::string>{"m1", "m2a", "m2b"}));
    EXPECT_EQ(guildvaults::ListedVaults(true).front()->key, "own");

    vaults::Vault kinds = Vault("k", kGuildVault, 1, 0, 0,
                                {Thing(1, "a", 1, "", false, "Armor"), Thing(2, "b", 1, "", false, "Armor"),
                                 Thing(3, "c", 9, "", false, "Weapons"), Thing(4, "d", 1, "", false, ""),
                                 Thing(5, "bag", 1, "", true, "Weapons")});
    for (int i = 0; i < 3; ++i) kinds.items.push_back(Thing(6, "w", 1, "", false, "Weapons"));
    // Entries are counted, not quantities: c's 9 counts once, and the bag counts among Weapons (c,
    // three w and the bag make 5); an empty kind is Other; kinds are in name order.
    EXPECT_EQ(guildvaults::ContentsByKind(kinds), "Armor 2, Other 1, Weapons 5");
    EXPECT_EQ(guildvaults::ContentsByKind(Vault("k", kGuildVault, 1, 0, 0, {})), "Empty.");
    vaults::Vault worth = Vault("w", kGuildVault, 1, 0, 0, {Thing(1, "Gem", 3), Thing(2, "Gold Bar", 2)});
    worth.items[0].value = 50;
    worth.items[1].value = 2000000000;
    // Values times counts are summed in 64 bits: 50 × 3 + 2000000000 × 2 = 4000000150.
    EXPECT_EQ(guildvaults::Worth(worth), 4000000150);
    worth.items.assign(5, Thing(1, "x", INT32_MAX));
    for (vaults::Thing& thing : worth.items) thing.value = INT32_MAX;
    // Five times INT32_MAX squared passes INT64_MAX, so the sum is held at it.
    EXPECT_EQ(guildvaults::Worth(worth), INT64_MAX) << "held at the largest worth";
}

TEST(TooltipLine, BelowOrAboveTheGamesTooltip) {
    using guildvaults::Rect;
    struct Case {
        const char* what;
        float mx, my;
        bool front;
        Rect r;
        float w, h;
        float x, y;
        bool above;
    };
    // Display 1280 by 1024, gap 6 from a window in front. When above is set, y is the bottom edge:
    // a pointer at 990 has no room for 24 + 60 below, so y = 990 - 6 = 984; with h = 1100 the
    // bottom stays at 1100 so the top is 0; at x 1250 the width 150 is pulled in to 1130.
    const Case cases[] = {
        {"no window in front: 24 below the pointer", 100, 100, false, {}, 150, 60, 100, 124, false},
        {"the game's tooltip below the pointer: below it", 100, 100, true, {90, 99, 300, 180}, 150, 60, 100, 186, false},
        {"a window above the pointer is passed by", 100, 100, true, {90, 20, 300, 97}, 150, 60, 100, 124, false},
        {"no room below: above the pointer", 100, 990, false, {}, 150, 60, 100, 984, true},
        {"no room below, the game's tooltip above: above it", 100, 990, true, {90, 900, 300, 992}, 150, 60, 100, 894,
         true},
        {"no room below the game's tooltip: above the pointer", 100, 900, true, {90, 905, 300, 990}, 150, 60, 100, 894,
         true},
        {"kept on the display at the top", 100, 30, true, {90, 0, 300, 31}, 150, 1100, 100, 1100, true},
        {"kept on the display at the right", 1250, 100, false, {}, 150, 60, 1130, 124, false},
        {"wider than the display: at its left", 100, 100, false, {}, 2000, 60, 0, 124, false},
    };
    for (const Case& c : cases) {
        const guildvaults::TooltipPlace place =
            guildvaults::PlaceTooltip(c.mx, c.my, c.front ? &c.r : nullptr, c.w, c.h, 1280, 1024);
        EXPECT_FLOAT_EQ(place.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(place.y, c.y) << c.what;
        EXPECT_EQ(place.above, c.above) << c.what;
    }
}

TEST(LitVaults, ThePulse) {
    // At 0 the pulse is at 0.65, the middle of its range of 0.3 to 1.0.
    EXPECT_FLOAT_EQ(guildvaults::Pulse(0), 0.65f);
    EXPECT_FLOAT_EQ(guildvaults::Pulse(100000), 0.65f) << "the time is taken modulo 100000";
    for (uint64_t t = 0; t < 3000; t += 7) {
        EXPECT_GE(guildvaults::Pulse(t), 0.3f - 1e-6f);
        EXPECT_LE(guildvaults::Pulse(t), 1.0f + 1e-6f);
    }
    EXPECT_NEAR(guildvaults::Pulse(262), 1.0f, 1e-3f) << "a quarter beat in";
}

TEST(LitVaults, PointersAndTheirLabels) {
    using guildvaults::Point;
    // The pointer keeps 28 inside the view's edges, so the right edge is reached at 772.
    const guildvaults::Rect view{0, 0, 800, 600};  // centre (400, 300)
    struct Case {
        const char* what;
        Point anchor;
        bool drawn;
        Point point;
        Point direction;
    };
    // The diagonal's direction is (600, 800) / 1000, and it reaches y 572 first, at x 400 + 600 ×
    // 272 / 800 = 604. Within the inset the pointer sits on the anchor, and at the centre it has
    // no direction.
    const Case cases[] = {
        {"right of the view", {1200, 300}, true, {772, 300}, {1, 0}},
        {"above it", {400, -500}, true, {400, 28}, {0, -1}},
        {"down and right: the nearer edge wins", {1000, 1100}, true, {400 + 600 * 272.0f / 800, 572}, {0.6f, 0.8f}},
        {"within 28 of the edge: pulled in", {780, 300}, true, {772, 300}, {1, 0}},
        {"near the centre: the anchor itself", {403, 304}, true, {403, 304}, {0.6f, 0.8f}},
        {"at the centre: nothing", {400.5f, 300.5f}, false, {}, {}},
    };
    for (const Case& c : cases) {
        Point point, direction;
        ASSERT_EQ(guildvaults::PointerTowards(view, c.anchor, point, direction), c.drawn) << c.what;
        if (!c.drawn) continue;
        EXPECT_NEAR(point.x, c.point.x, 1e-3) << c.what;
        EXPECT_NEAR(point.y, c.point.y, 1e-3) << c.what;
        EXPECT_NEAR(direction.x, c.direction.x, 1e-5) << c.what;
        EXPECT_NEAR(direction.y, c.direction.y, 1e-5) << c.what;
    }
    // The label 30 back towards the centre, clear of the pointer (its
    // corners lie within 25 of the point), kept inside the view.
    const Point label = guildvaults::PointerLabelAt(view, {772, 300}, {1, 0}, 200, 14);
    EXPECT_FLOAT_EQ(label.x, 694);  // 742 would put its right edge beyond 794
    EXPECT_FLOAT_EQ(label.y, 274);  // 300 would lay it over the pointer: above it
    const Point top = guildvaults::PointerLabelAt(view, {400, 28}, {0, -1}, 100, 14);
    EXPECT_FLOAT_EQ(top.y, 68);  // its top 26 below the pointer's point, not 44
    const Point bottom = guildvaults::PointerLabelAt(view, {400, 572}, {0, 1}, 100, 14);
    EXPECT_FLOAT_EQ(bottom.y, 542);  // 30 back is clear already
    const Point slanting = guildvaults::PointerLabelAt(view, {772, 500}, {0.8f, 0.6f}, 100, 14);
    EXPECT_FLOAT_EQ(slanting.x, 744);  // 748 kept inside
    EXPECT_FLOAT_EQ(slanting.y, 474);
    const Point cramped = guildvaults::PointerLabelAt({0, 0, 100, 20}, {50, 10}, {1, 0}, 300, 14);
    EXPECT_FLOAT_EQ(cramped.x, -56) << "bounds crossed: the upper one";
    EXPECT_FLOAT_EQ(cramped.y, 14);

    // Tip 0.6 × size ahead (112), base size back (80), half-width 0.7 × size (14).
    Point corners[3];
    guildvaults::PointerCorners({100, 100}, {1, 0}, 20, corners);
    EXPECT_FLOAT_EQ(corners[0].x, 112);
    EXPECT_FLOAT_EQ(corners[0].y, 100);
    EXPECT_FLOAT_EQ(corners[1].x, 80);
    EXPECT_FLOAT_EQ(corners[1].y, 86);
    EXPECT_FLOAT_EQ(corners[2].x, 80);
    EXPECT_FLOAT_EQ(corners[2].y, 114);
}

}  // namespace
}  // namespace guild_test
