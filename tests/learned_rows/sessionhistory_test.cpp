/*
 * Tests of the session history rows: text helpers for durations, grouped numbers and names, and
 * readers for the kill, skill and map lists a session stores. They also cover how two rows of one
 * session match and merge, the shared write form, and loading and trimming the store. Played
 * builds a session on server Alpha with only a character and start and end times set.
 */
#include "learned/sessionhistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using SessionHistory = Rows;
using sessionhistory::Session;

Session Played(const std::string& character, int64_t started, int64_t ended = 0) {
    Session s;
    s.server = "Alpha";
    s.character = character;
    s.started = started;
    s.ended = ended;
    return s;
}

TEST_F(SessionHistory, Texts) {
    const struct {
        int64_t seconds;
        const char* text;
    } durations[] = {{-5, "0 s"}, {59, "59 s"}, {60, "1 min"}, {3599, "59 min"},
                     {3600, "1 h 00 min"}, {3661, "1 h 01 min"}, {7199, "1 h 59 min"}};
    // DurationText turns negatives into 0 s and shows seconds below a minute, whole minutes below
    // an hour, and hours with two-digit minutes, truncating: 3599 s is 59 min and 3661 s is 1 h 01
    // min.
    for (const auto& c : durations) EXPECT_EQ(sessionhistory::DurationText(c.seconds), c.text);

    const struct {
        int64_t value;
        const char* text;
    } grouped[] = {{1234567, "1,234,567"}, {-1234, "-1,234"}, {999, "999"}, {0, "0"}, {1000, "1,000"},
                   {INT64_MIN, "-9,223,372,036,854,775,808"}};
    // INT64_MIN is printed in full, so the sign is handled without negating the value.
    for (const auto& c : grouped) EXPECT_EQ(sessionhistory::GroupedNumber(c.value), c.text);

    // CleanName trims blanks at both ends and turns each comma into a blank, keeping the blank
    // beside it, so "Orc, chief" gives two blanks.
    EXPECT_EQ(sessionhistory::CleanName("  Orc, chief  "), "Orc  chief");
    EXPECT_EQ(sessionhistory::CleanName("   "), "");
    EXPECT_EQ(sessionhistory::CleanName("\tOrc\t"), "\tOrc\t") << "only blanks are trimmed";
}

TEST_F(SessionHistory, ListReaders) {
    // ParseCounts reads items of a name and a count and sums repeats, so Orc 3 and Orc 2 give 5.
    // It drops an item with a non-number or zero count, or with no name.
    EXPECT_EQ(sessionhistory::ParseCounts("Orc 3, Orc 2, Bat x, Rat 0, 5"), (std::map<std::string, int64_t>{{"Orc", 5}}));
    // Empty items are skipped, blanks inside a name are kept, and a count too large for int64 is
    // held at INT64_MAX.
    EXPECT_EQ(sessionhistory::ParseCounts("Big  Orc 1,,Orc 99999999999999999999"),
              (std::map<std::string, int64_t>{{"Big  Orc", 1}, {"Orc", INT64_MAX}}));
    // ParseSkills keeps only real gains written as from>to. An equal pair, a missing level, a
    // missing name and a second > are dropped, and the repeated Smithing keeps its later entry.
    EXPECT_EQ(sessionhistory::ParseSkills("Mining 10>12, Fishing 12>12, Cooking 3>, Smithing 5>7, Smithing 6>9, Bad >5, x 1>2>3"),
              (std::map<std::string, std::pair<int32_t, int32_t>>{{"Mining", {10, 12}}, {"Smithing", {6, 9}}}));

    EXPECT_EQ(sessionhistory::MapsText(""), "");
    // MapsText lists the longest time first, each as a duration: 4000 s is 1 h 06 min and 90 s is
    // 1 min.
    EXPECT_EQ(sessionhistory::MapsText("Docks 90, Town 4000"), "Town 1 h 06 min, Docks 1 min");
    EXPECT_EQ(sessionhistory::MapsText("B 60, A 60"), "A 1 min, B 1 min") << "equal times keep name order";

    // Each character is listed once, in sorted order.
    EXPECT_EQ(sessionhistory::CharactersOf({Played("bo", 1), Played("Ann", 2), Played("bo", 3)}),
              (std::vector<std::string>{"Ann", "bo"}));
    EXPECT_TRUE(sessionhistory::CharactersOf({}).empty());
}

TEST_F(SessionHistory, RowsKeysAndMerges) {
    // Sessions match on the exact character name and start time; the end time is ignored.
    EXPECT_FALSE(sessionhistory::SameSession(Played("Ann", 5), Played("ann", 5)));
    EXPECT_TRUE(sessionhistory::SameSession(Played("Ann", 5), Played("Ann", 5, 99)));

    Session kept = Played("Ann", 5, 100);
    kept.seconds = 50;
    kept.kills = 3;
    kept.experience = 10;
    Session taken = kept;
    taken.kills = 2;
    taken.experience = 99;
    // The taken row replaces the kept one only if it has more kills, equal kills with more
    // experience, or a later end time. The last case brings its maps over even with fewer seconds.
    sessionhistory::MergeTakenSession(kept, taken);
    EXPECT_EQ(kept.kills, 3) << "fewer kills leave the kept row";
    taken.kills = 3;
    sessionhistory::MergeTakenSession(kept, taken);
    EXPECT_EQ(kept.experience, 99) << "equal kills: the larger experience";
    taken.ended = 101;
    taken.seconds = 1;
    taken.maps = "Town 1";
    sessionhistory::MergeTakenSession(kept, taken);
    EXPECT_EQ(kept.maps, "Town 1");

    Session row = Played("Ann", 5, 100);
    record::Fields shared(record::kWriteShared);
    sessionhistory::SessionFields(shared, row);
    // The shared form leaves the end-time cell empty, while the full form writes 100.
    EXPECT_EQ(shared.m_cells[1], "");
    record::Fields full(record::kWrite);
    sessionhistory::SessionFields(full, row);
    EXPECT_EQ(full.m_cells[1], "100");
}

TEST_F(SessionHistory, StoredRows) {
    m_files.PutWorld("[Session History]\r\ns.schema = 1\r\n"
                     "s0 = 100|200|-5|3|4|x|7|8|9|1|2|Alpha|Ann\r\n"
                     "s1 = 100|200|5|3|4|-7|7|8|9|1|2|Alpha|\r\n"
                     "s2 = 0|200|5|3|4|5|7|8|9|1|2|Alpha|Bo\r\n"
                     "s3 = 101|200|5|3|4|-2000000000000|7|8|9|1|2|Alpha|Bo|Orc 1\r\n"
                     "s4 = 101|200|5|3|4|5|7|8|9|1|2|Alpha\r\n");
    // s0's negative seconds and non-number experience read as 0. s1 and s4 have no character and
    // s2 starts at 0, which makes the three problems. s3's experience is held at -1000000000000,
    // and its extra cell holds the killed list.
    sessionhistory::g_store.Load();
    ASSERT_EQ(sessionhistory::g_store.Size(), 2u);
    const Session& ann = sessionhistory::g_store.m_rows[0];
    EXPECT_EQ(ann.seconds, 0);
    EXPECT_EQ(ann.experience, 0);
    EXPECT_TRUE(ann.killed.empty());
    const Session& bo = sessionhistory::g_store.m_rows[1];
    EXPECT_EQ(bo.experience, -1000000000000);
    EXPECT_EQ(bo.killed, "Orc 1");
    EXPECT_EQ(sessionhistory::g_store.m_problems, "3 rows could not be read and were left out");

    // Trim of 501 rows drops the one that began first.
    for (int i = 0; i < 499; ++i) sessionhistory::g_store.m_rows.push_back(Played("C" + std::to_string(i), 1000 + i));
    // Trim takes the 501 rows back to 500 by dropping Ann, whose start of 100 is the earliest, so
    // Bo moves to the front.
    sessionhistory::g_store.Trim();
    ASSERT_EQ(sessionhistory::g_store.Size(), 500u);
    EXPECT_EQ(sessionhistory::g_store.m_rows[0].character, "Bo");
}

}  // namespace
}  // namespace ashen::test
