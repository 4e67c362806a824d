/*
 * Tests of the known-players rows: names that match ignoring case, merging two sightings of one
 * player, reading stored rows that hold duplicates and bad cells, and trimming a full store. The
 * Rows fixture rebuilds every store before each test, so g_store has to be loaded before rows are
 * added or looked up. Met builds a bare row, and each test then checks the fields that
 * MergePlayer, Load or Trim leave behind.
 */
#include "learned/players.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using KnownPlayers = Rows;
using players::Player;

// Only the name, last-seen time and map are set; every other field keeps the default that Player
// gives it.
Player Met(const std::string& name, int64_t seen, int32_t map = 1) {
    Player p;
    p.name = name;
    p.seen = seen;
    p.map = map;
    return p;
}

TEST_F(KnownPlayers, NamesCompareIgnoringCase) {
    EXPECT_TRUE(players::SamePlayer(Met("Zed", 0), Met("zED", 0)));
    // Case is the only difference allowed: a trailing blank makes another player, so names are not
    // trimmed before comparing.
    EXPECT_FALSE(players::SamePlayer(Met("Zed", 0), Met("Zed ", 0)));
    // The store has not been loaded yet, so it holds no rows and the lookup returns nullptr.
    EXPECT_EQ(players::Find("zed"), nullptr);
    players::g_store.Load();
    players::g_store.AddOrMerge(Met("Zed", 5));
    ASSERT_NE(players::Find("ZED"), nullptr);
    // The row keeps the spelling it was added with, not the spelling used for the lookup.
    EXPECT_EQ(players::Find("ZED")->name, "Zed");
    EXPECT_EQ(players::Find("Zed "), nullptr);
}

TEST_F(KnownPlayers, MergesKeepTheUsersMarks) {
    Player into = Met("Zed", 50, 2);
    into.level = 12;
    Player from = Met("zed", 100, 3);
    from.x = 7;
    players::MergePlayer(into, from);
    // The later sighting's time, map and position replace the older ones, but the kept level of 12
    // survives because a level of 0 means none is known.
    EXPECT_EQ(into.seen, 100);
    EXPECT_EQ(into.map, 3);
    EXPECT_EQ(into.x, 7);
    EXPECT_EQ(into.level, 12) << "level 0 shows no level";
    EXPECT_EQ(into.name, "Zed");

    const struct {
        int64_t intoFirst;
        int64_t fromFirst;
        int64_t first;
    } firsts[] = {{0, 30, 30}, {30, 0, 30}, {30, 20, 20}, {20, 30, 20}};
    for (const auto& c : firsts) {
        Player a = Met("A", 0);
        a.first = c.intoFirst;
        a.times = 2;
        Player b = Met("A", 0);
        b.first = c.fromFirst;
        b.times = 5;
        players::MergePlayer(a, b);
        EXPECT_EQ(a.first, c.first);
        EXPECT_EQ(a.times, 5);
    }

    // A note alone marks a row: its label, tell and note stay.
    Player noted = Met("A", 0);
    noted.note = "trades ore";
    Player labelled = Met("A", 1);
    labelled.label = 1;
    labelled.tell = true;
    labelled.note = "other";
    players::MergePlayer(noted, labelled);
    // The kept row already has a note, so the incoming label, tell flag and note are all ignored.
    EXPECT_EQ(noted.label, 0);
    EXPECT_FALSE(noted.tell);
    EXPECT_EQ(noted.note, "trades ore");
    Player plain = Met("A", 0);
    players::MergePlayer(plain, labelled);
    // A kept row with no note takes the label, tell flag and note from the incoming row.
    EXPECT_EQ(plain.label, 1);
    EXPECT_TRUE(plain.tell);
    EXPECT_EQ(plain.note, "other");
}

TEST_F(KnownPlayers, StoredRows) {
    const std::string note100(100, 'n');
    m_files.PutWorld("[Known Players]\r\np.schema = 1\r\n"
                     "p0 = 2|10|10|5|100|200|3|4|-1|Zed|" + note100 + "\r\n"
                     "p1 = 3|40|40|0|50|500|9|0|0|zed|\r\n"
                     "p2 = 3|40|40|0|50|500|9|0|0||\r\n"
                     "p3 = 3|40|40|0|50|500|9|0|0|Short\r\n");
    // p0 and p1 spell one player in two cases and fold into one row. p2 has no name and p3 too few
    // cells. p0 has the 100-character note, which is cut to 80. The place, position, seen time and
    // count come from p1, the first-seen time is the earlier 50, and the level is p0's 5.
    players::g_store.Load();
    ASSERT_EQ(players::g_store.Size(), 1u);
    const Player& zed = players::g_store.m_rows[0];
    EXPECT_EQ(zed.label, 0) << "a stored 4 is no label";
    EXPECT_TRUE(zed.tell);
    EXPECT_EQ(zed.note.size(), 80u);
    EXPECT_EQ(zed.map, 3) << "the place of the later sighting";
    EXPECT_EQ(zed.x, 40);
    EXPECT_EQ(zed.seen, 500);
    EXPECT_EQ(zed.first, 50);
    EXPECT_EQ(zed.times, 9);
    EXPECT_EQ(zed.level, 5);
    // Only p2 and p3 count as problems; the folded duplicate does not.
    EXPECT_EQ(players::g_store.m_problems, "2 rows could not be read and were left out");
    EXPECT_FALSE(players::g_store.m_dirty) << "folding while reading leaves nothing to save";
}

TEST_F(KnownPlayers, TrimDropsUnmarkedPlayersFirst) {
    players::g_store.Load();
    // 400 labelled rows fill the store, and one unlabelled row is added on top. Trim brings the
    // 401 rows back to 400 by dropping the unlabelled row, even though it was seen last.
    for (int i = 0; i < 400; ++i) {
        Player p = Met("M" + std::to_string(i), i);
        p.label = 2;
        players::g_store.m_rows.push_back(p);
    }
    players::g_store.m_rows.insert(players::g_store.m_rows.begin() + 10, Met("Recent", 999999));
    players::g_store.Trim();
    ASSERT_EQ(players::g_store.Size(), 400u);
    EXPECT_EQ(players::Find("Recent"), nullptr);
    EXPECT_NE(players::Find("M0"), nullptr);
}

}  // namespace
}  // namespace ashen::test
