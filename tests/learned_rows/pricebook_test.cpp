/*
 * Tests of the price book, which keeps for each item the lowest asking (buy) price and the highest
 * bidding (sell) price heard, each with its shop and time. The tests also cover writing and
 * loading rows, importing old rows from a main-file section, and forgetting those old keys.
 * NoteOffer returns whether an offer counts as news. FindPrice and PriceIndex join the book with
 * the wares of townsfolk merchants, so townsfolk::g_store has to be loaded and told of changes
 * before the joined index shows them.
 */
#include "learned/pricebook.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using PriceBook = Rows;
using pricebook::Entry;


// Returns the single row and marks a failed expectation when the store does not hold exactly one;
// at(0) throws rather than reading past an empty vector.
const Entry& Only() {
    EXPECT_EQ(pricebook::g_store.Size(), 1u);
    return pricebook::g_store.m_rows.at(0);
}

TEST_F(PriceBook, OffersKeepTheBestPriceOfEachSide) {
    pricebook::g_store.Load();
    // Asking offers are checked in order. A lower price is news and takes its shop, and a higher
    // price is ignored. The same price seen later takes the newer shop without counting as news,
    // while the same price seen earlier (E at T) keeps D.
    const struct {
        int64_t price;
        const char* shop;
        int64_t at;
        bool news;
        int64_t kept;
        const char* keptShop;
    } asking[] = {
        {300, "A", T, true, 300, "A"},
        {250, "B", T + 1, true, 250, "B"},
        {300, "C", T + 2, false, 250, "B"},
        {250, "D", T + 3, false, 250, "D"},
        {250, "E", T, false, 250, "D"},
    };
    for (const auto& c : asking) {
        EXPECT_EQ(pricebook::NoteOffer("Bread", true, c.price, c.shop, c.at), c.news) << c.shop;
        EXPECT_EQ(Only().buy, c.kept);
        EXPECT_EQ(Only().buy_shop, c.keptShop);
    }
    // On the sell side the highest offer stays, names match ignoring case, and only a rise counts
    // as news.
    EXPECT_TRUE(pricebook::NoteOffer("bread", false, 100, "A", T));
    EXPECT_TRUE(pricebook::NoteOffer("BREAD", false, 120, "B", T));
    EXPECT_FALSE(pricebook::NoteOffer("bread", false, 110, "C", T));
    EXPECT_EQ(Only().sell, 120);
    EXPECT_EQ(Only().name, "Bread") << "the first spelling stays";
    EXPECT_EQ(Only().buy, 250);

    // An offer with an empty name or a zero price is refused and adds no row.
    EXPECT_FALSE(pricebook::NoteOffer("", true, 5, "A", T));
    EXPECT_FALSE(pricebook::NoteOffer("Rope", true, 0, "A", T));
    EXPECT_EQ(pricebook::g_store.Size(), 1u);
}

TEST_F(PriceBook, StoredCells) {
    Entry row;
    row.name = "Bread";
    row.buy = 250;
    row.buy_at = T;
    row.buy_shop = "S";
    // The full form writes the buy and sell times. The shared form leaves both time cells empty,
    // so shared text carries prices and shops but not when they were heard.
    EXPECT_EQ(pricebook::g_store.RowText(row, record::kWrite), "|Bread\\|250\\|1700000000\\|S\\|0\\|0\\|");
    EXPECT_EQ(pricebook::g_store.RowText(row, record::kWriteShared), "|Bread\\|250\\|\\|S\\|0\\|\\|");

    // Two rows of one thing load as one with the better price of each side;
    // rows without a name or a price are left out.
    m_files.PutWorld("[Prices of unknown origin]\r\np.schema = 1\r\n"
                     "p0 = Rope|300|5|A|100|5|A\r\np1 = ROPE|250|6|B|90|6|B\r\np2 = rope|0|0||120|7|C\r\n"
                     "p3 = |5|1|A|0|0|\r\np4 = Gem|0|1|A|-5|1|A\r\np5 = Gem|x|1|A|99999999999999|1|A\r\n");
    // Rope, ROPE and rope fold into one row with the lowest buy, 250 from B, and the highest sell,
    // 120. p3 has no name and p4 no positive price, which makes the two counted problems. p5 still
    // loads as Gem, with its oversized sell held at kMostPrice.
    pricebook::g_store.Load();
    ASSERT_EQ(pricebook::g_store.Size(), 2u);
    EXPECT_EQ(pricebook::g_store.m_rows[0].buy, 250);
    EXPECT_EQ(pricebook::g_store.m_rows[0].buy_shop, "B");
    EXPECT_EQ(pricebook::g_store.m_rows[0].sell, 120);
    EXPECT_EQ(pricebook::g_store.m_rows[1].sell, pricebook::kMostPrice);
    EXPECT_EQ(pricebook::g_store.m_problems, "2 rows could not be read and were left out");
}

TEST_F(PriceBook, TheIndexJoinsTheBookWithTheTownsfolk) {
    pricebook::g_store.Load();
    townsfolk::g_store.Load();
    pricebook::NoteOffer("Iron Sword", false, 500, "Smithy", T);
    // No townsfolk rows exist yet, so the entry is the book's own, and it has a sell offer but no
    // buy.
    EXPECT_EQ(pricebook::FindPrice("iron sword")->buy, 0);

    townsfolk::Person smith;
    smith.name = "Bo";
    smith.isMerchant = true;
    smith.waresAt = T + 7;
    smith.seen = T + 9;
    // Bo is a merchant selling the sword at 400 and Rope at 0, and buying Gem at 30. The Rope
    // priced at 0 is expected to stay out of the index.
    smith.wares = {{"IRON SWORD", 400}, {"Rope", 0}};
    smith.takes = {{"Gem", 30}};
    townsfolk::g_people.push_back(smith);
    // Cy trades not for gold, and the third copy is a banker rather than a merchant; the wares of
    // neither count.
    townsfolk::Person token = smith;
    token.name = "Cy";
    token.forGold = false;
    token.wares = {{"Iron Sword", 1}, {"Bread", 1}};
    townsfolk::g_people.push_back(token);
    townsfolk::Person banker = smith;
    banker.isMerchant = false;
    banker.isBanker = true;
    banker.wares = {{"Bread", 2}};
    townsfolk::g_people.push_back(banker);
    // Once the townsfolk store is told its rows changed, the lookups below are expected to include
    // the merchants' wares.
    townsfolk::g_store.Changed(nullptr, true);

    const Entry* sword = pricebook::FindPrice("Iron sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->name, "Iron Sword");
    // The merchant's 400 fills the empty buy side and is stamped with the merchant's wares time.
    // The book's own 500 sell offer stays, so one entry joins both sources under the book's
    // spelling.
    EXPECT_EQ(sword->buy, 400);
    EXPECT_EQ(sword->buy_shop, "Bo") << "a merchant without a shop title is its own shop";
    EXPECT_EQ(sword->buy_at, T + 7);
    EXPECT_EQ(sword->sell, 500);
    EXPECT_EQ(sword->sell_shop, "Smithy");
    ASSERT_NE(pricebook::FindPrice("gem"), nullptr);
    // A price the merchant pays is dated with the person's last-seen time, not the wares time.
    EXPECT_EQ(pricebook::FindPrice("gem")->sell_at, T + 9);
    EXPECT_EQ(pricebook::FindPrice("Bread"), nullptr) << "neither a token shop nor a banker counts";
    EXPECT_EQ(pricebook::FindPrice("Rope"), nullptr);
    EXPECT_EQ(pricebook::FindPrice("Never seen"), nullptr);
    // Only the sword and the gem are indexed.
    EXPECT_EQ(pricebook::PriceIndex().size(), 2u);
}

TEST_F(PriceBook, The2001stThingDropsTheOldest) {
    pricebook::g_store.Load();
    // The book is full at 2000 rows. T10 and T20 share the oldest buy time of 1 and have no sell
    // time, so adding a new item drops the first of them and the later rows shift down by one.
    for (int i = 0; i < 2000; ++i) {
        Entry row;
        row.name = "T" + std::to_string(i);
        row.buy = 5;
        row.buy_at = i == 10 || i == 20 ? 1 : T + i;
        row.sell_at = i == 20 ? 0 : 0;
        pricebook::g_store.m_rows.push_back(row);
    }
    pricebook::NoteOffer("New", true, 7, "A", T + 5000);
    ASSERT_EQ(pricebook::g_store.Size(), 2000u);
    EXPECT_EQ(pricebook::g_store.m_rows[10].name, "T11") << "T10, the first of the two oldest, went";
    EXPECT_EQ(pricebook::g_store.m_rows[19].name, "T20");
    EXPECT_EQ(pricebook::g_store.m_rows.back().name, "New");
}

TEST_F(PriceBook, OldRowsAreImported) {
    // In the old section, the sword's row has an empty name cell, Short has too few cells, Free
    // has no price, and the gem row carries only a sell price. Two rows are imported.
    m_files.PutMain("[Price Book]\r\nIron Sword = |1200|5|Smith|0|0|\r\nShort = Short|5|5|A|0|0\r\n"
                    "Free = Free|0|5|A|0|0|\r\nGem = gem|0|0||40|9|Jeweller\r\n");
    pricebook::g_store.Load();
    pricebook::ImportPriceBook();
    // The keys come in the section's order.
    ASSERT_EQ(pricebook::g_store.Size(), 2u);
    EXPECT_EQ(pricebook::g_store.m_rows[0].name, "gem");
    EXPECT_EQ(pricebook::g_store.m_rows[0].sell, 40);
    EXPECT_EQ(pricebook::g_store.m_rows[0].sell_shop, "Jeweller");
    EXPECT_EQ(pricebook::g_store.m_rows[1].name, "Iron Sword") << "an empty name cell takes the key";
    EXPECT_EQ(pricebook::g_store.m_rows[1].buy, 1200);
    // Importing only reads, so the old key is still in the main file.
    EXPECT_TRUE(Config("Price Book").Has("Iron Sword")) << "importing writes nothing";
    // Every load merges the keys again: a row lost since comes back.
    pricebook::g_store.m_rows.pop_back();
    pricebook::ImportPriceBook();
    ASSERT_EQ(pricebook::g_store.Size(), 2u);
    EXPECT_EQ(pricebook::g_store.m_rows[1].name, "Iron Sword");
}

TEST_F(PriceBook, OldRowsAreForgottenOnceTheWorldFileHoldsThemAsWell) {
    const struct {
        int64_t storeBuy;
        bool savedFirst;
        bool forgotten;
    } cases[] = {
        {1100, true, true},
        {1200, true, true},
        {1300, true, false},
        {1100, false, false},
    };
    // Each case sets the sword's buy price in the store against the old key's 1200, and says
    // whether the store was saved and read back. The key is forgotten only after a save, and only
    // when the saved price is no worse than 1200, as with 1100 or 1200 but not 1300.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storeBuy);
        m_files.PutWorld("");
        m_files.PutMain("[Price Book]\r\nIron Sword = |1200|5|Smith|0|0|\r\n");
        Rebuild(pricebook::g_store);
        pricebook::g_store.Load();
        pricebook::NoteOffer("Iron Sword", true, c.storeBuy, "Smith", T);
        if (c.savedFirst) {
            pricebook::g_store.SaveIfChanged(1, true);
            m_files.WriteAndReadBack();
        }
        pricebook::ForgetImportedPrices();
        EXPECT_EQ(Config("Price Book").Has("Iron Sword"), !c.forgotten);
    }
    // A store of a later row format is not written this session: no key goes.
    m_files.PutWorld("[Prices of unknown origin]\r\np.schema = 1\r\np0 = Iron Sword|1000|5|Smith|0|0|\r\n");
    m_files.PutMain("[Price Book]\r\nIron Sword = |1200|5|Smith|0|0|\r\n");
    Rebuild(pricebook::g_store);
    pricebook::g_store.Load();
    pricebook::ForgetImportedPrices();
    // A world row already holding a better price, 1000, lets the key go right after Load, with no
    // save this session.
    EXPECT_FALSE(Config("Price Book").Has("Iron Sword")) << "the same file while the store may write";
    m_files.PutWorld("[Prices of unknown origin]\r\np.schema = 2\r\np0 = Iron Sword|1000|5|Smith|0|0|\r\n");
    m_files.PutMain("[Price Book]\r\nIron Sword = |1200|5|Smith|0|0|\r\n");
    Rebuild(pricebook::g_store);
    pricebook::g_store.Load();
    // With schema 2 the store loads read-only, and the old key is kept.
    ASSERT_TRUE(pricebook::g_store.m_readOnly);
    pricebook::ForgetImportedPrices();
    EXPECT_TRUE(Config("Price Book").Has("Iron Sword"));
}

}  // namespace
}  // namespace ashen::test
