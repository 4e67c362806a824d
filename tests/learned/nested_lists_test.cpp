/*
 * Checks the nested-list text that rows carry inside one cell. NestedListText writes a version
 * marker followed by each element's cells, and ReadWares and ReadDrops parse both that marked form
 * and an older colon form, replacing whatever the output list held. The cases pin down escaping,
 * how out-of-range numbers are cut, and which malformed elements are dropped.
 */
#include "learned/nested_lists.h"

#include <gtest/gtest.h>

#include "learned/row_text.h"

namespace {

using townsfolk::Ware;

// Reduces wares to (price, name) pairs so whole lists compare and print in one EXPECT_EQ.
std::vector<std::pair<int64_t, std::string>> Pairs(const std::vector<Ware>& wares) {
    std::vector<std::pair<int64_t, std::string>> out;
    for (const Ware& ware : wares) out.emplace_back(ware.price, ware.name);
    return out;
}

TEST(NestedListTest, TextIsTheMarkerAndTheRowsJoinedTwice) {
    EXPECT_EQ(ashen::record::NestedListText(std::vector<Ware>{}, townsfolk::WareFields), "");
    // Each ware's cells, price first and then name, are joined with bars, and the rows are joined
    // again after the marker, so the inner bars come out escaped.
    EXPECT_EQ(ashen::record::NestedListText(std::vector<Ware>{{"Iron Sword", 120}, {"Bread", 5}}, townsfolk::WareFields),
              "record:1|120\\|Iron Sword|5\\|Bread");
    // Traced: the cells 7 and A|B join to 7|A\|B, and the outer join escapes its backslash and
    // both bars, giving 7\|A\\\|B.
    EXPECT_EQ(ashen::record::NestedListText(std::vector<Ware>{{"A|B", 7}}, townsfolk::WareFields), "record:1|7\\|A\\\\\\|B");
}

TEST(NestedListTest, WaresReadBackUnchanged) {
    const std::vector<Ware> wares = {{"A|B", 7}, {"back\\slash", 1}, {"line\nfeed", 2}, {" spaced ", 3}, {"x", 100000000000}};
    // The stale entry shows that reading replaces the list rather than appending to it.
    std::vector<Ware> read = {{"stale", 1}};
    townsfolk::ReadWares(ashen::record::NestedListText(wares, townsfolk::WareFields), read, false);
    EXPECT_EQ(Pairs(read), Pairs(wares));
}

TEST(NestedListTest, MarkedFormEdges) {
    struct Case {
        const char* text;
        std::vector<std::pair<int64_t, std::string>> wares;
    };
    // A trailing empty element is ignored, prices above 100000000000 are cut to it, and negative
    // or non-numeric prices read as 0.
    const Case cases[] = {
        {"", {}},
        {"record:1|", {}},
        {"record:1|5\\|Bread|", {{5, "Bread"}}},
        {"record:1|100000000001\\|Gem|-5\\|Junk|abc\\|Rag", {{100000000000, "Gem"}, {0, "Junk"}, {0, "Rag"}}},
        {"record:1|5", {}},  // one cell: no name
    };
    for (const Case& c : cases) {
        std::vector<Ware> read = {{"stale", 1}};
        townsfolk::ReadWares(c.text, read, false);
        EXPECT_EQ(Pairs(read), c.wares) << c.text;
    }
}

TEST(NestedListTest, OlderFormOfWaresAndTakes) {
    struct Case {
        const char* text;
        bool takes;
        std::vector<std::pair<int64_t, std::string>> wares;
    };
    // With takes false, the text before the first colon gives the price (x1 reads as 0), and
    // elements with no colon, an empty name or an empty price are dropped. With takes true,
    // elements such as Bread, 7: or x1:Rope are kept whole at price 0, and a marker other than
    // record:1 is not read as the marked form.
    const Case cases[] = {
        {"12:Iron Sword|Bread|7:", false, {{12, "Iron Sword"}}},
        {"12:Iron Sword|Bread|7:", true, {{12, "Iron Sword"}, {0, "Bread"}, {0, "7:"}}},
        {"x1:Rope", true, {{0, "x1:Rope"}}},
        {"x1:Rope", false, {{0, "Rope"}}},
        {":Rope|5:a:b", false, {{5, "a:b"}}},
        {"record:2|5\\|Bread", true, {{0, "record:2"}, {0, "5\\"}, {0, "Bread"}}},
    };
    for (const Case& c : cases) {
        std::vector<Ware> read;
        townsfolk::ReadWares(c.text, read, c.takes);
        EXPECT_EQ(Pairs(read), c.wares) << c.text << " " << c.takes;
    }
}

TEST(NestedListTest, Drops) {
    std::vector<droprates::Drop> drops;
    // Drops read as corpses:quantity:name; 1:1: (empty name) and nothing (no colons) are dropped,
    // and the name keeps its later colons.
    droprates::ReadDrops("3:40:Gold Coins|1:1:|2:5:a:b|nothing", drops);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0].corpses, 3);
    EXPECT_EQ(drops[0].quantity, 40);
    EXPECT_EQ(drops[0].name, "Gold Coins");
    EXPECT_EQ(drops[1].name, "a:b");

    const std::vector<droprates::Drop> kept = {{"Bone", 2, 2000000000000}, {"Skull|x", 1, 1}};
    const std::string text = ashen::record::NestedListText(kept, droprates::DropFields);
    // In the marked form a drop's first cell is its corpse count.
    EXPECT_EQ(text.rfind("record:1|2\\|", 0), 0u);
    droprates::ReadDrops(text, drops);
    ASSERT_EQ(drops.size(), 2u);
    // The quantity 2000000000000 comes back cut to 1000000000000.
    EXPECT_EQ(drops[0].quantity, 1000000000000);
    EXPECT_EQ(drops[1].name, "Skull|x");
}

}  // namespace
