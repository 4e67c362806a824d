/*
 * Tests the holdings part of the learned rows: parsing and grouping the things text kept in each
 * row, searching for things and totalling them over rows, holder lists and display texts, daily
 * wealth series, and the two global stores that record, merge, evict, load and write rows. The
 * tests share the CombatRows fixture. Several drive g_rowStore and g_dayStore directly: they call
 * Load before adding rows, and they call Changed after editing m_rows by hand.
 */
#include "learned/holdings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "learned/row_text.h"
#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

using Holdings = CombatRows;
using holdings::Day;
using holdings::Found;
using holdings::Row;
using holdings::Thing;

// Writes each thing as name=count; so that a whole parse or grouping compares as one string; an
// empty list gives an empty text.
std::string Texts(const std::vector<Thing>& things) {
    std::string text;
    for (const Thing& t : things) text += t.name + "=" + std::to_string(t.count) + ";";
    return text;
}

TEST_F(Holdings, ThingsTexts) {
    // ParseThings drops empty entries, an empty name, an empty or non-numeric count and a zero
    // count. It splits at the last '=', so a=b=3 keeps the name a=b. It caps counts at
    // 1000000000000, as the 14-digit Ring count shows.
    EXPECT_EQ(Texts(holdings::ParseThings("Gold=100;;=5;Arrow=;Bolt=12a;Dart=0;a=b=3;Ring=12345678901234")),
              "Gold=100;a=b=3;Ring=1000000000000;");
    // An overflowing count is capped rather than dropped. A negative count and a count with a
    // leading blank are left out, and so is the empty entry after the final ';'.
    EXPECT_EQ(Texts(holdings::ParseThings("Gem=99999999999999999999999;Gold=-5;Bolt= 4;")), "Gem=1000000000000;");
    EXPECT_EQ(Texts(holdings::ParseThings("")), "");
    // Gold is found ignoring case and the first match wins: gold=5 comes before Gold=7. A text
    // without gold gives 0.
    EXPECT_EQ(holdings::GoldIn("gold=5;Gold=7"), 5);
    EXPECT_EQ(holdings::GoldIn("Arrow=5"), 0);

    // Grouping strips a leading @ marker with its digits and a leading count in parentheses, even
    // one with a thousands comma, and drops a trailing maker note. It then merges names ignoring
    // case under the first spelling, so 1 + 2 gives Long Sword=3.
    const std::vector<Thing> grouped = holdings::GroupThings({{"@12(2) Long Sword (Made by Ann)", 1},
                                                              {"long sword", 2},
                                                              {"(3) ", 4},
                                                              {" (Made by X)", 1},
                                                              {"(1,200) Arrow", 1200},
                                                              {"Bread;and\r\nbutter", 1},
                                                              {"Gem", 0},
                                                              {"Gold", 900000000000},
                                                              {"GOLD", 900000000000},
                                                              {"@", 5}});
    // The grouped list comes out sorted by name. Names left empty, such as those from "(3) " and
    // "@", vanish, as does the zero-count Gem, but a note that is the whole name stays. ';', '\r'
    // and '\n' each become a blank. 900000000000 twice sums to 1800000000000, which is capped at
    // 1000000000000.
    EXPECT_EQ(Texts(grouped),
              "(Made by X)=1;Arrow=1200;Bread and  butter=1;Gold=1000000000000;Long Sword=3;");
}

// Builds a holdings row from its cells in declaration order; seen defaults to 100.
Row Holding(const char* server, const char* owner, int32_t place, const char* things, int64_t seen = 100) {
    return Row{server, owner, place, things, seen};
}

TEST_F(Holdings, SearchesAndTotals) {
    const std::vector<Row> rows = {
        Holding("Main", "Ann", holdings::kCarried, "Ring=1;Rings=2;Gold Ring=3;Ring of Fire=4;Earring=5;Ringmail=6"),
        Holding("Main", "Ann", holdings::kBank, "Ring=10"),
        Holding("main", "ann", holdings::kSharedBank, "ring=7"),
        Holding("Main", "Bob", holdings::kCarried, "Ring=1"),
    };
    const auto names = [](const std::vector<Found>& found) {
        std::string text;
        for (const Found& f : found) text += f.name + ":" + std::to_string(f.count) + " ";
        return text;
    };
    // A quoted term keeps Gold Ring, Ring, Ring of Fire and Rings but not Earring or Ringmail,
    // whereas a bare term matches inside any name; each search sorts its finds by name.
    EXPECT_EQ(names(holdings::FindThings({rows[0]}, "\"ring\"")), "Gold Ring:3 Ring:1 Ring of Fire:4 Rings:2 ");
    EXPECT_EQ(names(holdings::FindThings({rows[0]}, "ring")),
              "Earring:5 Gold Ring:3 Ring:1 Ring of Fire:4 Ringmail:6 Rings:2 ");
    // A leading = asks for the exact name; blanks around the term are trimmed and case is ignored.
    EXPECT_EQ(names(holdings::FindThings({rows[0]}, " =GOLD RING ")), "Gold Ring:3 ");
    // A lone wildcard and an empty search both find nothing rather than every thing.
    EXPECT_EQ(names(holdings::FindThings({rows[0]}, "*")), "");
    EXPECT_EQ(names(holdings::FindThings({rows[0]}, "")), "");
    // Terms are split at commas, empty ones are skipped, and the finds of all terms are joined:
    // earr* matches by prefix, =ringmail exactly.
    EXPECT_EQ(names(holdings::FindThings({rows[0]}, ", ,earr*, =ringmail")), "Earring:5 Ringmail:6 ");
    const std::vector<Found> rings = holdings::FindThings(rows, "=ring");
    // Across rows, four things match: Ann's bank (10), her shared bank (7), her backpack (1) and
    // Bob's backpack (1). Names equal ignoring case sort by the larger count first, so the bank
    // row leads.
    EXPECT_EQ(names(rings), "Ring:10 ring:7 Ring:1 Ring:1 ") << "equal names, the larger count first";
    EXPECT_EQ(rings[0].place, holdings::kBank);

    // Totals merge the four finds under the first name found: 10 + 7 + 1 + 1 = 19. Ann and Bob are
    // the two characters, and the shared bank is counted apart, not as a character.
    const std::vector<holdings::ThingTotal> totals = holdings::TotalsByThing(rings);
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(totals[0].name, "Ring");
    EXPECT_EQ(totals[0].total, 19);
    EXPECT_EQ(totals[0].characters, 2) << "Ann's backpack and bank count once";
    EXPECT_EQ(totals[0].sharedBanks, 1);
}

// Things of one name apart from each other, in any order and spelling: one
// total each, named as the first, in the order first found.
TEST_F(Holdings, TotalsOfThingsInAnyOrder) {
    // Ruby sums 2 + 1 + 4 + 1 = 8 over Ann and Bob with one shared bank, since MAIN/ANN matches
    // Main/Ann ignoring case. Iron ore sums 3 + 5 = 8 over two characters. Ash in a worn slot
    // counts as Bob's.
    const std::vector<Found> found = {
        {"Ruby", 2, "Main", "Ann", holdings::kCarried},  {"iron ore", 3, "Main", "Ann", holdings::kCarried},
        {"Ruby", 1, "Main", "Ann", holdings::kSharedBank}, {"RUBY", 4, "main", "ANN", holdings::kBank},
        {"Iron Ore", 5, "Main", "Bob", holdings::kCarried}, {"Ash", 1, "Main", "Bob", holdings::kWorn},
        {"ruby", 1, "Main", "Bob", holdings::kCarried},
    };
    std::string text;
    for (const holdings::ThingTotal& t : holdings::TotalsByThing(found))
        text += t.name + "=" + std::to_string(t.total) + "/" + std::to_string(t.characters) + "/" +
                std::to_string(t.sharedBanks) + " ";
    EXPECT_EQ(text, "Ruby=8/2/1 iron ore=8/2/0 Ash=1/1/0 ");
}

TEST_F(Holdings, HoldersAndTexts) {
    // Rows become one holder per server and owner ignoring case, keeping the first spelling. Ann's
    // place 0 and place 2 rows on Main merge into one character, and the two place-3 rows become a
    // single shared-bank holder.
    const std::vector<Row> rows = {
        Holding("Main", "Zed", 0, ""),    Holding("main", "ann", 3, ""), Holding("Main", "Ann", 0, ""),
        Holding("MAIN", "ANN", 2, ""),    Holding("Alt", "Bob", 0, ""),  Holding("Main", "Ann", 3, ""),
    };
    const std::vector<holdings::Holder> holders = holdings::Holders(rows);
    std::string text;
    for (const auto& h : holders) text += holdings::OwnerText(h, true) + "; ";
    // The expected order puts the Alt holder first, then Main's characters Ann before Zed, then
    // the shared bank, spelled as the first place-3 row had it.
    EXPECT_EQ(text, "Bob (Alt); Ann (Main); Zed (Main); shared bank of ann's account (main); ");
    // Passing true adds the server in parentheses; a shared-bank holder reads as the bank of the
    // owner's account.
    EXPECT_EQ(holdings::OwnerText({"Main", "Ann", true}, true), "shared bank of Ann's account (Main)");
    EXPECT_EQ(holdings::OwnerText({"Main", "Ann", false}, false), "Ann");

    // GroupedNumber puts a comma every three digits and keeps the sign, including for INT64_MIN,
    // whose magnitude does not fit in int64_t.
    const struct {
        int64_t number;
        const char* text;
    } numbers[] = {{0, "0"},         {999, "999"},           {1000, "1,000"},
                   {-1000, "-1,000"}, {-1234567, "-1,234,567"}, {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& n : numbers) EXPECT_EQ(holdings::GroupedNumber(n.number), n.text);
}

TEST_F(Holdings, DaySeries) {
    // Each Day holds server, owner, shared flag and day, then gold and further figures, and its
    // time last. The fifth row has day 19 like the second, so one series can hold two points for
    // one day.
    const std::vector<Day> rows = {
        {"Main", "Ann", false, 20, 100, 10, 1, 5, 2, 0},  {"Main", "Ann", false, 19, 50, 10, 1, 5, 2, 0},
        {"MAIN", "ANN", true, 19, 7, 3, 0, 1, 0, 0},      {"Alt", "Ann", false, 19, 1, 1, 1, 1, 1, 0},
        {"main", "ann", false, 19, 40, 0, 0, 0, 0, 0},
    };
    // Renders each series key with its newline separators shown as '/', followed by its points as
    // day=value.
    const auto series = [&](int32_t way, bool worn, const char* server) {
        std::string text;
        for (const auto& [key, points] : holdings::DaySeries(rows, way, worn, server)) {
            std::string shown = key;
            for (char& c : shown) c = c == '\n' ? '/' : c;
            text += shown + ":";
            for (const auto& p : points) text += " " + std::to_string(p.day) + "=" + std::to_string(p.value);
            text += "; ";
        }
        return text;
    };
    // Way 0 without worn adds gold and the next figure: 50 + 10 = 60, 100 + 10 = 110 and 40 + 0 =
    // 40. The shared row gives 7 + 3 = 10 in its own s series. Keys are lower-cased, so Main, MAIN
    // and main share one.
    EXPECT_EQ(series(0, false, "Main"), "main/ann/c: 19=40 19=60 20=110; main/ann/s: 19=10; ");
    // Counting worn adds the third figure, giving 61 and 111 for the character; the shared bank's
    // worn figure is 0, so it stays at 10.
    EXPECT_EQ(series(0, true, "Main"), "main/ann/c: 19=40 19=61 20=111; main/ann/s: 19=10; ");
    EXPECT_EQ(series(1, true, "main"), "main/ann/c: 19=40 19=57 20=107; main/ann/s: 19=8; ");
    // Way 2 is gold alone (40, 50, 100 and 7), and the server filter ignores case.
    EXPECT_EQ(series(2, true, "MAIN"), "main/ann/c: 19=40 19=50 20=100; main/ann/s: 19=7; ");
    // An empty server takes every server, so the Alt row appears with 1 + 1 = 2; way 7 gives the
    // same values as way 0.
    EXPECT_EQ(series(7, false, ""), "alt/ann/c: 19=2; main/ann/c: 19=40 19=60 20=110; main/ann/s: 19=10; ");
}

TEST_F(Holdings, RecordedAndTakenRows) {
    // AddOrMerge keys rows by server, owner and place ignoring case. An older seen leaves the
    // stored row alone; an equal or newer one replaces its things but keeps the first key
    // spelling.
    holdings::g_rowStore.Load();
    holdings::g_rowStore.AddOrMerge(Holding("Main", "Ann", 0, "Gold=5", 200));
    holdings::g_rowStore.AddOrMerge(Holding("MAIN", "ann", 0, "Gold=1", 100));
    EXPECT_EQ(holdings::g_rowStore.m_rows[0].things, "Gold=5") << "an older recording changes nothing";
    holdings::g_rowStore.AddOrMerge(Holding("MAIN", "ann", 0, "Gold=9", 200));
    EXPECT_EQ(holdings::g_rowStore.m_rows[0].things, "Gold=9");
    EXPECT_EQ(holdings::g_rowStore.m_rows[0].server, "Main") << "the key never changes";
    // Place 2 is a different key from place 0, so the store now holds two rows.
    holdings::g_rowStore.AddOrMerge(Holding("Main", "Ann", 2, "Gold=1", 200));
    EXPECT_EQ(holdings::g_rowStore.Size(), 2u);

    // MergeTakenRow takes a peer's things at an equal seen (200) and ignores an older one (199).
    Row kept = Holding("Main", "Ann", 0, "Gold=5", 200);
    holdings::MergeTakenRow(kept, Holding("Main", "Ann", 0, "Gold=6", 200));
    EXPECT_EQ(kept.things, "Gold=6");
    holdings::MergeTakenRow(kept, Holding("Main", "Ann", 0, "Gold=99", 199));
    EXPECT_EQ(kept.things, "Gold=6");

    // Days: recording keeps the figures recorded last at an equal time,
    // taking keeps the greater gold whichever arrives first.
    const Day a{"Main", "Ann", false, 19, 100, 1, 1, 1, 1, 500};
    const Day b{"main", "ann", false, 19, 200, 1, 1, 1, 1, 500};
    // Both arrival orders run, each on a store made fresh by Rebuild and Load.
    for (const bool aFirst : {true, false}) {
        Rebuild(holdings::g_dayStore);
        holdings::g_dayStore.Load();
        holdings::g_dayStore.AddOrMerge(aFirst ? a : b);
        holdings::g_dayStore.AddOrMerge(aFirst ? b : a);
        EXPECT_EQ(holdings::g_dayStore.m_rows[0].gold, aFirst ? 200 : 100);
        Rebuild(holdings::g_dayStore);
        holdings::g_dayStore.Load();
        holdings::g_dayStore.AddOrMerge(aFirst ? a : b);
        holdings::g_dayStore.Take(CellsOf(holdings::g_dayStore, aFirst ? b : a), 1, "peer", 1800000000);
        EXPECT_EQ(holdings::g_dayStore.m_rows[0].gold, 200);
    }
    Day older = a;
    older.at = 400;
    older.gold = 999;
    Day day = a;
    // MergeDay keeps a's figures: older was made at 400, before a's 500, even though its gold is
    // larger.
    holdings::MergeDay(day, older);
    EXPECT_EQ(day.gold, 100);
    // An earlier day counts as less used even with a later time (900 against 500); on the same
    // day, the earlier time decides.
    EXPECT_TRUE(holdings::DayLessUsed({"", "", false, 18, 0, 0, 0, 0, 0, 900}, a));
    EXPECT_TRUE(holdings::DayLessUsed(older, a));
    // Rows that differ only in the shared flag are different days.
    EXPECT_FALSE(holdings::SameDay(a, {"Main", "Ann", true, 19, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Holdings, RowsThatBankSearchErasesBecomeRemovals) {
    holdings::g_rowStore.Load();
    for (int i = 0; i < 400; ++i)
        holdings::g_rowStore.AddOrMerge(Holding("Main", ("Char " + std::to_string(i)).c_str(), 0, "Gold=1", 1000 + i));
    holdings::g_rowStore.NoteRemovals(2000);
    // Evicted by a recording: set aside, no removal.
    holdings::g_rowStore.AddOrMerge(Holding("Main", "New", 0, "Gold=1", 5000));
    // Erased by the module itself: a removal.
    holdings::g_rowStore.m_rows.erase(holdings::g_rowStore.m_rows.begin() + 10);
    holdings::g_rowStore.Changed(nullptr, true);
    holdings::g_rowStore.NoteRemovals(3000);
    ASSERT_EQ(holdings::g_rowStore.m_gone.size(), 1u);
    EXPECT_EQ(holdings::g_rowStore.m_gone[0].row.owner, "Char 11");
    EXPECT_EQ(holdings::g_rowStore.m_gone[0].removedAt, 3000);
}

TEST_F(Holdings, StoredRows) {
    // h0 is kept with place 7 clamped to 3 and seen 99999999999 capped at 4102444800. h1 lacks an
    // owner, h3 lacks a server and h2 has too few cells, so three rows are left out. Of the day
    // rows, d0 is clamped cell by cell, while d1 has too few cells and d2 lacks an owner.
    m_files.PutWorld("[Holdings]\r\nh.schema = 1\r\nh0 = Main|Ann|7|99999999999|Gold=1\r\nh1 = Main||0|1|Gold=1\r\n"
                     "h2 = Main|Ann|0\r\nh3 = |Ann|0|1\r\n"
                     "[Wealth by day]\r\nd.schema = 1\r\nd0 = Main|Ann|5|200000|-1|2000000000000|x|3|4\r\n"
                     "d1 = Main|Ann|0|1\r\nd2 = Main||0|1|1\r\n");
    holdings::g_rowStore.Load();
    holdings::g_dayStore.Load();
    ASSERT_EQ(holdings::g_rowStore.Size(), 1u);
    EXPECT_EQ(holdings::g_rowStore.m_rows[0].place, 3);
    EXPECT_EQ(holdings::g_rowStore.m_rows[0].seen, 4102444800);
    EXPECT_EQ(holdings::g_rowStore.m_problems, "3 rows could not be read and were left out");
    ASSERT_EQ(holdings::g_dayStore.Size(), 1u);
    const Day& d = holdings::g_dayStore.m_rows[0];
    // A 5 in the shared cell reads as true. Day 200000 becomes 100000, gold -1 becomes 0, things
    // are capped at 1000000000000, and the unreadable worn cell x reads as 0.
    EXPECT_TRUE(d.shared);
    EXPECT_EQ(d.day, 100000);
    EXPECT_EQ(d.gold, 0);
    EXPECT_EQ(d.things, 1000000000000);
    EXPECT_EQ(d.worn, 0);
    EXPECT_EQ(d.at, 0) << "a missing cell";
    EXPECT_EQ(holdings::g_dayStore.m_problems, "2 rows could not be read and were left out");
}

TEST_F(Holdings, RowTextsReadBackAndHoldersCompareIgnoringCase) {
    Row row = Holding("S", "Bob", 0, "Iron Ore=25", 17);
    // A row text begins with '|' and escapes the separators between cells with a backslash;
    // kWriteShared leaves the seen cell empty. ParseRowText reads the full text back to the same
    // row.
    const std::string full = holdings::g_rowStore.RowText(row, record::kWrite);
    EXPECT_EQ(full, "|S\\|Bob\\|0\\|17\\|Iron Ore=25");
    EXPECT_EQ(holdings::g_rowStore.RowText(row, record::kWriteShared), "|S\\|Bob\\|0\\|\\|Iron Ore=25");
    EXPECT_EQ(full, record::RowToText(holdings::RowFields, row, record::kWrite));
    Row back;
    ASSERT_TRUE(holdings::g_rowStore.ParseRowText(full, back));
    EXPECT_EQ(holdings::g_rowStore.RowText(back, record::kWrite), full);
    EXPECT_EQ(back.things, "Iron Ore=25");

    holdings::g_rowStore.m_recordsChanged = false;
    // Tag 0 records no origin and leaves m_recordsChanged false; tag 2 stores the sender name and
    // sets it.
    holdings::g_rowStore.RememberOrigin(full, 0, "nobody");
    EXPECT_TRUE(holdings::g_rowStore.m_origins.empty()) << "tag 0 notes nothing";
    EXPECT_FALSE(holdings::g_rowStore.m_recordsChanged);
    holdings::g_rowStore.RememberOrigin("", 2, "the guild");
    ASSERT_EQ(holdings::g_rowStore.m_origins.count(0x44BD44D473CD2214ull), 1u);
    EXPECT_EQ(holdings::g_rowStore.m_origins[0x44BD44D473CD2214ull].from, "the guild");
    EXPECT_TRUE(holdings::g_rowStore.m_recordsChanged);

    // SameHolder ignores case in both server and owner, but it needs the whole owner and the same
    // server.
    EXPECT_TRUE(holdings::SameHolder("Main", "Bob", "MAIN", "bob"));
    EXPECT_FALSE(holdings::SameHolder("Main", "Bob", "Main", "Bobby"));
    EXPECT_FALSE(holdings::SameHolder("Main", "Bob", "Alt", "Bob"));
}

}  // namespace
}  // namespace ashen::test
