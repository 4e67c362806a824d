// The item search's search: the query, the totals, browsing a holder,
// forgetting one, and the window and the page drawn headless over what the
// module wrote down of the fake world.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "sim/kit/clock.h"
#include "tests/modules/items/item_search_fixture.h"
#include "tests/support/headless_frame.h"
#include "tests/support/test_support.h"

namespace {

using ashen::test::StoredDays;
using ashen::test::StoredRows;
using ashen::test::Texts;

using ashen::test::Has;

// Builds a row for the view tests; the seen time defaults to 1.
holdings::Row Row(const char* server, const char* owner, int32_t place, const char* things, int64_t seen = 1) {
    return {server, owner, place, things, seen};
}

// Keeps only the names found, in the order FindThings returns them, so each case checks both the
// matching and the sorting.
Texts FoundNames(const std::vector<holdings::Row>& rows, const std::string& query) {
    Texts names;
    for (const holdings::Found& found : holdings::FindThings(rows, query)) names.push_back(found.name);
    return names;
}

// A plain term is found anywhere in a name, ignoring case, and stars at its ends add nothing. A
// quoted term, closed or not, finds "Iron Ores" and "Boxes" but not "Forest", "Boxer" or
// "Sandbox". "=" asks for the whole name, with spaces trimmed. A star inside a term is taken
// literally. Commas join several terms.
TEST(ItemSearchQuery, EveryForm) {
    const std::vector<holdings::Row> rows = {
        Row("D", "Wren", 0, "Forest Bow=1;Iron Ore=25;Ore Bag=1;Fo*re Sign=1"),
        Row("D", "Wren", 2, "Iron Ores=2;Boxer=1;Box=4;Sandbox=1"),
        Row("D", "Moss", 2, "iron ore=7;Small Boxes=2;Boxes of Nails=3;Ash Logs=40"),
    };
    // The names are ordered ignoring case. Of the equal names, "Iron Ore" (25) comes before "iron
    // ore" (7).
    const Texts ore = {"Forest Bow", "Iron Ore", "iron ore", "Iron Ores", "Ore Bag"};
    struct Case {
        const char* query;
        Texts names;
    };
    const Case cases[] = {
        {"ore", ore},
        {"ore*", ore},
        {"*ore", ore},
        {"**ore**", ore},
        {"ORE", ore},
        {"\"ore\"", {"Iron Ore", "iron ore", "Iron Ores", "Ore Bag"}},
        {"\"ore", {"Iron Ore", "iron ore", "Iron Ores", "Ore Bag"}},
        {"'box'", {"Box", "Boxes of Nails", "Small Boxes"}},
        // Equal names sort the larger count first.
        {"=Iron Ore", {"Iron Ore", "iron ore"}},
        {"= iron ore ", {"Iron Ore", "iron ore"}},
        {"o*re", {"Fo*re Sign"}},
        {"ore, logs", {"Ash Logs", "Forest Bow", "Iron Ore", "iron ore", "Iron Ores", "Ore Bag"}},
        // A thing found by two terms is listed once.
        {"iron, ore", ore},
        {"*", {}},
        {" , ,\t", {}},
        {"", {}},
        {"dragon", {}},
        // Counts and the marks between things are no part of a name.
        {"25", {}},
        {"ore=2", {}},
        {"bow;iron", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FoundNames(rows, c.query), c.names) << c.query;
}

// Ash Logs: 200+40=240, both in shared banks. Iron Ore: 25+400+5+800=1,230. Wren's carried and
// bank rows on Dawnmere make one character, Wren on Halloway a second, and Moss's place 3 is the
// shared bank.
TEST(ItemSearchQuery, TotalsCountCharactersAndSharedBanksOnce) {
    const std::vector<holdings::Row> rows = {
        Row("Dawnmere", "Wren", 0, "Iron Ore=25"), Row("Dawnmere", "Wren", 2, "iron ore=400"),
        Row("Halloway", "Wren", 2, "Iron Ore=5"),  Row("Dawnmere", "Moss", 3, "Iron Ore=800;Ash Logs=200"),
        Row("Dawnmere", "Tam", 3, "Ash Logs=40"),
    };
    Texts lines;
    for (const holdings::ThingTotal& total : holdings::TotalsByThing(holdings::FindThings(rows, "ore, logs")))
        lines.push_back(bank_search::TotalText(total));
    EXPECT_EQ(lines, (Texts{"Ash Logs: 240 in 2 shared banks", "Iron Ore: 1,230 on 2 characters and in 1 shared bank"}));
}

TEST(ItemSearchQuery, WhoIsMarkedWithTheServerAndTheCharacterInPlay) {
    // The server and name are spelled differently from the rows to show that the player is matched
    // ignoring case.
    const bank_search::Player wren{true, "Dawnmere", "WREN"};
    const holdings::Found carried{"Gem", 3, "dawnmere", "Wren", holdings::kCarried, 1};
    const holdings::Found shared{"Gem", 3, "Dawnmere", "Wren", holdings::kSharedBank, 1};
    EXPECT_EQ(bank_search::WhoText(carried, false, wren), "Wren - you");
    // With the server shown, the row's own spelling "dawnmere" is printed, not the player's.
    EXPECT_EQ(bank_search::WhoText(carried, true, wren), "Wren (dawnmere) - you");
    EXPECT_EQ(bank_search::WhoText(shared, false, wren), "shared bank of Wren's account");
    EXPECT_EQ(bank_search::WhoText(carried, false, {false, "Dawnmere", "Wren"}), "Wren") << "no character known";
}

// ---- browsing and forgetting

class ItemSearchBrowse : public ::testing::Test {
protected:
    // The log is pointed at a temporary folder so that Forget's line can be read back. Wren gets
    // carried, worn and bank rows, the bank seen at 7. Moss gets carried and shared bank rows.
    void SetUp() override {
        ashen::log::detail::Reset(m_logFolder.Path());
        ashen::test::Rebuild(holdings::g_rowStore);
        ashen::test::Rebuild(holdings::g_dayStore);
        for (const holdings::Row& row : {Row("Dawnmere", "Wren", 0, "Gold=250;Iron Ore=25"),
                                          Row("Dawnmere", "Wren", 1, "Short Sword=1"),
                                          Row("Dawnmere", "Wren", 2, "Gold=1000;Ash Logs=40", 7),
                                          Row("Dawnmere", "Moss", 0, "Gold=80"),
                                          Row("Dawnmere", "Moss", 3, "Gold=5000")})
            holdings::g_rowStore.AddOrMerge(row);
        // One day entry each for Wren's own bank and Moss's own and shared banks. These let Forget
        // be seen taking days as well as rows.
        holdings::g_dayStore.AddOrMerge({.server = "Dawnmere", .who = "Wren", .day = 20000, .at = 1});
        holdings::g_dayStore.AddOrMerge({.server = "Dawnmere", .who = "Moss", .day = 20000, .at = 1});
        holdings::g_dayStore.AddOrMerge({.server = "Dawnmere", .who = "Moss", .shared = true, .day = 20000, .at = 1});
    }
    void TearDown() override {
        ashen::test::Rebuild(holdings::g_rowStore);
        ashen::test::Rebuild(holdings::g_dayStore);
        ashen::log::detail::Reset("");
    }
    // Passes the store's generation with the rows; a change the generation does not count leaves
    // the lists as they are until the time runs out.
    void Refresh(uint64_t now = 1) {
        bank_search::Refresh(m_search, holdings::g_rowStore.m_rows, holdings::g_rowStore.Generation(), m_sort,
                             m_player, now);
    }
    ashen::test::TempFolder m_logFolder;
    bank_search::Search m_search;
    int32_t m_sort = 0;
    // The player is spelled in lower case; the expected pick shows this spelling kept as given.
    bank_search::Player m_player{true, "dawnmere", "wren"};
};

// An empty pick takes the player's name as spelled, "wren". Place 3 is not among Wren's places, so
// the pick falls back to the bank. Its seen time 7 and worth 1,000 are from the bank row. For an
// unknown name with no player known, the first holder is picked, Moss. Having no bank, Moss starts
// at place 0.
TEST_F(ItemSearchBrowse, ThePickFallsBackToTheCharacterInPlayThenTheFirstHolder) {
    Refresh();
    EXPECT_EQ(m_search.pickName, "wren") << "the character in play";
    EXPECT_EQ(m_search.places, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(m_search.pickPlace, 0) << "offered: kept";
    EXPECT_EQ(m_search.lines.size(), 2u);
    m_search.pickPlace = 3;
    Refresh();
    EXPECT_EQ(m_search.pickPlace, 2) << "not offered: the bank";
    EXPECT_EQ(m_search.lines.size(), 2u);
    EXPECT_EQ(m_search.linesSeen, 7);
    EXPECT_EQ(m_search.linesWorth, 1000.0) << "gold alone has a known worth";

    m_search.pickName = "Moss";
    m_search.pickShared = true;
    Refresh();
    EXPECT_EQ(m_search.places, std::vector<int32_t>{3}) << "a shared bank offers only itself";
    EXPECT_EQ(m_search.pickPlace, 3);

    m_search.pickName = "Nobody";
    // Set here to show that falling back to another holder clears it.
    m_search.really = true;
    m_player.known = false;
    m_player.character = "Tamsin";
    Refresh();
    EXPECT_EQ(m_search.pickName, "Moss") << "the first holder";
    EXPECT_FALSE(m_search.pickShared);
    EXPECT_FALSE(m_search.really);
    EXPECT_EQ(m_search.pickPlace, 0) << "no bank: the first place offered";
}

// Refresh at 1000 builds the lists. A new place rebuilds them at once. Editing a row directly does
// not change the generation, so at 3999 the old worn list stays. At 4000, 3000 after the build,
// the lists are rebuilt.
TEST_F(ItemSearchBrowse, ListsAreRebuiltWhenAnInputChangesOrThreeSecondsPassed) {
    Refresh(1000);
    EXPECT_EQ(m_search.lines.size(), 2u) << "carried";
    m_search.pickPlace = 1;
    Refresh(1000);
    EXPECT_EQ(m_search.lines.size(), 1u) << "the place changed: worn";
    // The second row added in SetUp is Wren's worn row, the place now picked.
    holdings::g_rowStore.m_rows[1].things = "Gold=2;Gem=1";  // not counted: the lists stay
    Refresh(3999);
    EXPECT_EQ(m_search.lines.size(), 1u);
    Refresh(4000);
    EXPECT_EQ(m_search.lines.size(), 2u) << "3 s passed";
    m_sort = 1;
    holdings::g_rowStore.m_rows[1].things = "Gem=1;Gold=2";
    Refresh(4001);
    // In sort 1, Gold leads although it is listed second, because only gold has a known worth.
    EXPECT_EQ(m_search.lines[0].name, "Gold") << "by value: gold is worth 1, a gem nothing known";
}

TEST_F(ItemSearchBrowse, ForgettingACharacterOrASharedBankTakesItsRowsOutOfBothStores) {
    Refresh();
    // The first Refresh picked wren on dawnmere. Forget takes Wren's three rows and one day, 4 in
    // all, and logs them. It also empties the pick.
    EXPECT_EQ(bank_search::Forget(m_search), 4u);
    EXPECT_EQ(StoredRows(), (Texts{"Dawnmere/Moss/carried: Gold=80", "Dawnmere/Moss/shared bank: Gold=5000"}));
    EXPECT_EQ(StoredDays(), (Texts{"Dawnmere/Moss/own day 20000", "Dawnmere/Moss/shared day 20000"}));
    const std::vector<std::string> lines = ashen::log::LastLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines[0], "Bank Search: forgot wren (dawnmere), 4 rows")) << lines[0];
    EXPECT_EQ(m_search.pickName, "");

    m_search.pickServer = "Dawnmere";
    m_search.pickName = "Moss";
    m_search.pickShared = true;
    // A shared bank pick takes only that bank's row and its shared day, 2. Moss's carried row
    // stays.
    EXPECT_EQ(bank_search::Forget(m_search), 2u);
    EXPECT_EQ(StoredRows(), Texts{"Dawnmere/Moss/carried: Gold=80"}) << "not the characters of that account";
    EXPECT_EQ(StoredDays(), Texts{"Dawnmere/Moss/own day 20000"});
    Refresh();
    EXPECT_EQ(m_search.pickName, "Moss") << "the first holder";
}

// ---- the window and the page

class ItemSearchFaces : public ashen::test::ItemSearchSession {
protected:
    // Each character of the fake world in turn, long enough to be written down.
    void PlayTheWorld() {
        // Account names used when shared banks are filed while the sample characters are played.
        accounts::g_slotNames = {"Wren", "", "Moss", ""};
        for (const ashen::sim::FakeCharacter& character : ashen::sim::SampleCharacters()) {
            m_game.PlayCharacter(character);
            if (!ItemSearch()) StartModules();
            // Each character stays through the settling time plus two passes, enough for two equal
            // readings of every place.
            Play(bank_search::kSettleMs + 2 * bank_search::kPassEveryMs);
        }
        Save();
    }
    // Copied into the search's fixed buffer; snprintf cuts a longer text at the buffer's size.
    void Query(const char* text) { std::snprintf(TheSearch().query, sizeof TheSearch().query, "%s", text); }
};

TEST_F(ItemSearchFaces, BeforeAnythingIsWrittenBothFacesSaySo) {
    // No character in the world and an empty store give the same message in both the window and
    // the page.
    m_game.LeaveWorld();
    StartModules();
    ItemSearch()->Switch(true);
    const char* nothing = "Nothing is written down yet. It begins as soon as a character is in the world.";
    EXPECT_TRUE(Has(DrawWindows(), nothing)) << ashen::test::FrameText();
    EXPECT_TRUE(Has(DrawPage("Bank Search"), nothing)) << ashen::test::FrameText();
    ItemSearch()->Switch(false);
    EXPECT_FALSE(Has(DrawWindows(), nothing)) << "the window is off";
}

TEST_F(ItemSearchFaces, AQueryShowsItsTotalsAndWhoHasWhat) {
    PlayTheWorld();
    Query("ore");
    std::string page = DrawPage("Bank Search");
    // Tamsin, the last sample played, is still in the world, so "- you" marks Tamsin's rows.
    EXPECT_TRUE(Has(page, "Iron Ore: 1,315 on 3 characters and in 1 shared bank")) << page;
    EXPECT_TRUE(Has(page, "Copper Ore: 202 on 2 characters and in 1 shared bank")) << page;
    EXPECT_TRUE(Has(page, "Tamsin (Halloway) - you")) << "two servers, and the character in play: " << page;
    EXPECT_TRUE(Has(page, "shared bank of Moss's account (Dawnmere)")) << page;
    EXPECT_TRUE(Has(page, "[ Clear ]")) << page;
    // The rows' texts follow the character in play, the lists unchanged.
    m_game.LeaveWorld();
    // One pass after leaving drops the player, and the next draw shows no "- you" anywhere.
    Play(bank_search::kPassEveryMs);
    page = DrawPage("Bank Search");
    EXPECT_TRUE(Has(page, "Tamsin (Halloway)")) << page;
    EXPECT_FALSE(Has(page, "- you")) << "out of the world: " << page;

    Query("dragon");
    EXPECT_TRUE(Has(DrawPage("Bank Search"), "Nobody has anything of that name, as far as it was seen."));
}

// Who holds each thing found follows the rows when they change: a
// character's rows gone (the rows after them moved up), another's replaced.
TEST_F(ItemSearchFaces, WhoHoldsWhatFollowsTheRowsAsTheyChange) {
    PlayTheWorld();
    ItemSearch()->Switch(true);
    Query("=iron ore");
    std::string window = DrawWindows();
    // Equal names are listed by count, largest first.
    EXPECT_TRUE(Has(window, "| Iron Ore | 800 | shared bank of Moss's account (Dawnmere) | shared bank | just now |\n"
                            "| Iron Ore | 400 | Wren (Dawnmere) | bank | just now |\n"
                            "| Iron Ore | 60 | Tamsin (Halloway) - you | bank | just now |\n"
                            "| Iron Ore | 25 | Wren (Dawnmere) | carried | just now |\n"
                            "| Iron Ore | 25 | Moss (Dawnmere) | bank | just now |\n"
                            "| Iron Ore | 5 | Tamsin (Halloway) - you | carried | just now |"))
        << window;

    bank_search::Search& search = TheSearch();
    search.pickServer = "Dawnmere";
    search.pickName = "Wren";
    search.pickShared = false;
    EXPECT_EQ(bank_search::Forget(search), 3u);
    // Moss's bank goes from 25 to 77, written with the current time so it still reads "just now".
    bank_search::WriteRow(Row("Dawnmere", "Moss", holdings::kBank, "Gold=300;Iron Ore=77", ashen::platform::UnixSeconds()));
    // Waiting the refresh time rebuilds the lists from the changed store.
    Play(bank_search::kRefreshEveryMs);
    window = DrawWindows();
    // 800+77+60+5=942, with Wren gone the characters are Moss and Tamsin.
    EXPECT_TRUE(Has(window, "Iron Ore: 942 on 2 characters and in 1 shared bank\n")) << window;
    EXPECT_TRUE(Has(window, "| Iron Ore | 800 | shared bank of Moss's account (Dawnmere) | shared bank | just now |\n"
                            "| Iron Ore | 77 | Moss (Dawnmere) | bank | just now |\n"
                            "| Iron Ore | 60 | Tamsin (Halloway) - you | bank | just now |\n"
                            "| Iron Ore | 5 | Tamsin (Halloway) - you | carried | just now |"))
        << window;
}

TEST_F(ItemSearchFaces, TwelveTotalLinesAtMost) {
    PlayTheWorld();
    std::string things;
    // Builds "Thing 10=1;Thing 11=1;...;Thing 22=1", 13 things on one worn row of Zed's.
    for (int i = 0; i < 13; ++i) things += (i ? ";Thing " : "Thing ") + std::to_string(i + 10) + "=1";
    holdings::g_rowStore.AddOrMerge(Row("Dawnmere", "Zed", 1, things.c_str()));
    Query("thing");
    std::string page = DrawPage("Bank Search");
    // Of the 13 names, Thing 10 to Thing 21 fill the twelve lines, and Thing 22 is only counted in
    // the closing note.
    EXPECT_TRUE(Has(page, "Thing 21: 1 on 1 character")) << page;
    EXPECT_FALSE(Has(page, "Thing 22: 1 on 1 character")) << page;
    EXPECT_TRUE(Has(page, "... and 1 more things: the list below has them all.")) << page;
    // "thing 1" finds Thing 10 to Thing 19, ten lines, so no note is drawn.
    Query("thing 1");
    page = DrawPage("Bank Search");
    EXPECT_FALSE(Has(page, "more things")) << "ten things: " << page;
}

TEST_F(ItemSearchFaces, BrowsingAHolderShowsItsPlaceAndAnOldBankIsMarked) {
    PlayTheWorld();
    ItemSearch()->Switch(true);
    std::string window = DrawWindows();
    EXPECT_TRUE(Has(window, "Tamsin (Halloway)")) << window;
    // With no pick, the browse shows the character in play, Tamsin, on the carried place. Gold 40
    // at 1.00 is worth 40, and an unpriced thing shows "-".
    EXPECT_TRUE(Has(window, "3 kinds of thing, worth about 40 gold. Seen just now.")) << "carried: " << window;
    EXPECT_TRUE(Has(window, "| Gold | 40 | 1.00 | 40 |")) << window;
    EXPECT_TRUE(Has(window, "| Bread | 3 | - | - |")) << "worth not known: " << window;
    EXPECT_FALSE(Has(window, "Forget this character")) << "never in the window";

    TheSearch().pickServer = "Dawnmere";
    TheSearch().pickName = "Wren";
    TheSearch().pickPlace = holdings::kBank;
    std::string page = DrawPage("Bank Search");
    EXPECT_TRUE(Has(page, "5 kinds of thing, worth about 1,000 gold.")) << page;
    EXPECT_TRUE(Has(page, "Forget this character")) << page;
    EXPECT_FALSE(Has(page, "may hold something else by now")) << page;

    Play(1000);
    // 1209600 s is 14 days, passed in milliseconds. The bank's seen time falls 14 days behind,
    // which draws the note both when browsing and under a query.
    ashen::sim::AdvanceClock(m_clock, 1209600 * 1000ull);
    page = DrawPage("Bank Search");
    EXPECT_TRUE(Has(page, "This bank was last looked into 14 days ago: it may hold something else by now.")) << page;
    Query("ore");
    page = DrawPage("Bank Search");
    EXPECT_TRUE(Has(page, "A bank last looked into that long ago may hold something else by now.")) << page;
}

// A bank at the holdings' largest count of a thing at the price book's
// largest price: its worth, and the thing's, are held at the largest figure.
TEST_F(ItemSearchFaces, AHoldingAtTheStoresLimitsIsWorthTheLargestFigure) {
    m_game.LeaveWorld();
    // Each of Gem and Pearl is held at the largest count and priced at the largest price. The
    // checks expect each product, and their sum, to be shown as the largest 64-bit figure, with no
    // negative sign anywhere.
    const std::string most = std::to_string(holdings::kMostCount);
    const std::string things = "Gem=" + most + ";Pearl=" + most;
    holdings::g_rowStore.AddOrMerge(Row("Dawnmere", "Zed", holdings::kBank, things.c_str()));
    pricebook::Entry price;
    price.sell = pricebook::kMostPrice;
    price.sell_shop = "Jeweller";
    price.sell_at = 1;
    for (const char* name : {"Gem", "Pearl"}) {
        price.name = name;
        pricebook::g_store.AddOrMerge(price);
    }
    StartModules();
    TheSearch().pickServer = "Dawnmere";
    TheSearch().pickName = "Zed";
    TheSearch().pickPlace = holdings::kBank;
    const std::string page = DrawPage("Bank Search");
    EXPECT_TRUE(Has(page, "2 kinds of thing, worth about 9,223,372,036,854,775,807 gold.")) << page;
    EXPECT_TRUE(Has(page, "| Gem | 1,000,000,000,000 | 1000000000.00 | 9,223,372,036,854,775,807 |")) << page;
    EXPECT_FALSE(Has(page, "-9,")) << page;
}

// Holders' names drawn as they stand in the list of holders, each picked
// apart: a name a label would cut at "##", one differing from it only after
// "##", one with "###" and "%s".
TEST_F(ItemSearchFaces, HoldersNamesShowWholeAndArePickedApart) {
    m_game.LeaveWorld();
    // These names hold "##", "###" and "%s", which ImGui reads as id marks or format marks when
    // they sit in a label.
    const std::vector<std::string> names = {"Rat##2", "Rat##3", "Bat ###x %s"};
    for (const std::string& name : names) holdings::g_rowStore.AddOrMerge(Row("Dawnmere", name.c_str(), 0, "Gold=5"));
    StartModules();
    const std::string page = DrawPage("Bank Search");
    // Each name whole on its line; the lines in the order drawn.
    const std::vector<std::string> lines = ashen::test::ShownOrder(page, names, "\n", "\n");
    ASSERT_EQ(lines.size(), names.size()) << page;
    // The list box: a child window named after its id.
    char suffix[16];
    // The list box's child window is named after the window's id for "##who", written as eight hex
    // digits.
    std::snprintf(suffix, sizeof suffix, "/%08X", ashen::test::ItemId(ashen::test::WindowId(), {"##who"}));
    ImGuiID list = 0;
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string(window->Name).ends_with(suffix)) list = window->ID;
    ASSERT_NE(list, 0u);
    for (size_t line = 0; line < lines.size(); ++line) {
        // Each line is pressed by its index under "##holder", and the pick must equal the name
        // drawn on that line.
        ashen::test::Press(ashen::test::ItemId(list, {static_cast<int>(line), "##holder"}));
        EXPECT_EQ(TheSearch().pickName, lines[line]);
    }
}

}  // namespace
