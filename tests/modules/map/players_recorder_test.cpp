// The players recorder: one pass a second over the fake client's other
// players (first sighting, coming back after a minute, the party, letter
// case, a full store of marked rows, the notices), its status, settings and
// the texts it builds. The Notices module takes posted notices at its tick:
// the tests read the recent ones.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "learned/players.h"
#include "modules/session/notices.h"
#include "modules/map/players_recorder.h"
#include "tests/modules/map/world_watch_session.h"

namespace {

namespace pr = ashen::players_recorder;

class PlayersSession : public ashen::test::WorldWatchSession {
protected:
    void SetUp() override {
        WorldWatchSession::SetUp();
        EnterWorld();
    }
    // Adds a listed character on kMap at full health (60 of 60), at level 30 unless another level
    // is given.
    void AddPlayer(uint32_t id, const std::string& name, int32_t x, int32_t y, int32_t level = 30) {
        m_game.AddObject({.id = id, .type = 1, .x = x, .y = y, .map = kMap, .health = 60, .maxHealth = 60,
                          .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .level = level,
                          .name = name});
    }
    ashen::Module& Module() { return *Hosted("Players"); }
};

TEST_F(PlayersSession, AFirstSightingGivesARowAndALineButNoNotice) {
    AddPlayer(3002, "Bren", 104, 100, 30);
    StartModules();
    // Each OnLoad gets a section with only one key set, so the three tell switches are loaded one
    // at a time.
    for (const char* key : {"tell_friend", "tell_leave_alone", "tell_watch_for"}) {
        ashen::Config section("Players Test");
        section.SetInt(key, 1);
        Module().OnLoad(section);
    }
    // The recorder makes one pass a second, so 1000 ms gives exactly one pass.
    Play(1000);
    // The lookup uses lower case while the row keeps "Bren", so Find ignores letter case.
    const players::Player* bren = players::Find("bren");
    ASSERT_NE(bren, nullptr);
    EXPECT_EQ(bren->name, "Bren");
    EXPECT_EQ(bren->times, 1);
    EXPECT_EQ(bren->level, 30);
    EXPECT_EQ(bren->x, 104);
    EXPECT_EQ(bren->map, kMap);
    EXPECT_GT(bren->first, 0);
    EXPECT_GE(bren->seen, bren->first);
    EXPECT_EQ(LoggedCount("Players: saw Bren for the first time, at 104, 100 on Silverthorn Mines"), 1u);
    // The tell switches are on, but a row with no label and no tell flag still gives no notice.
    EXPECT_TRUE(ashen::notices::g_recent.empty());
    EXPECT_STREQ(Module().StatusText(), "1 remembered, 1 in view");
}

// `times` counts arrivals. Coming back 50 s after leaving is neither counted nor told. After 62 s
// out of view the in-view entry is gone, so the next sighting, even as "BREN", is a new arrival on
// the same row: times 2 and a second notice.
TEST_F(PlayersSession, AFriendComingIntoViewIsToldOnceAMinute) {
    StartModules();
    players::Player row;
    row.name = "Bren";
    row.label = 1;
    row.note = "owes me a sword";
    players::g_store.AddOrMerge(row);
    ashen::Config section("Players Test");
    section.SetInt("tell_friend", 1);
    Module().OnLoad(section);

    AddPlayer(3002, "Bren", 104, 100);
    Play(1000);
    EXPECT_EQ(ashen::notices::g_recent, (std::vector<std::string>{"Bren came into view - friend: owes me a sword"}));
    EXPECT_EQ(LoggedCount("Players: Bren came into view - friend: owes me a sword"), 1u);
    EXPECT_EQ(players::Find("Bren")->times, 1);

    Play(5000);  // stays in view
    m_game.RemoveObject(3002);
    Play(50000);  // out of view for 50 s
    AddPlayer(3002, "Bren", 105, 100);
    Play(2000);
    EXPECT_EQ(ashen::notices::g_recent.size(), 1u) << "back within a minute";
    EXPECT_EQ(players::Find("Bren")->times, 1);

    m_game.RemoveObject(3002);
    Play(62000);
    EXPECT_TRUE(players::g_inView.empty()) << "dropped after a minute out of view";
    AddPlayer(3002, "BREN", 105, 100);  // letter case is one player
    Play(1000);
    EXPECT_EQ(ashen::notices::g_recent.size(), 2u);
    EXPECT_EQ(players::Find("Bren")->times, 2);
    EXPECT_EQ(players::g_store.m_rows.size(), 1u);
}

// Bren has the tell flag but is in the open party panel, so only Cass is told. The notice uses the
// stored row's name, "cass", which was added after the objects.
TEST_F(PlayersSession, ThePartyIsNeverToldOf) {
    players::Player row;
    row.name = "Bren";
    row.tell = true;  // its own flag: whatever the label
    StartModules();
    players::g_store.AddOrMerge(row);
    m_game.OpenPartyPanel(true, {{.id = 3002, .name = "Bren"}});
    AddPlayer(3002, "Bren", 104, 100);
    AddPlayer(3003, "Cass", 101, 100);
    players::Player cass;
    cass.name = "cass";
    cass.tell = true;
    players::g_store.AddOrMerge(cass);
    Play(1000);
    EXPECT_EQ(ashen::notices::g_recent, (std::vector<std::string>{"cass came into view"}));
    EXPECT_TRUE(players::g_inView.at("bren").inParty);
    EXPECT_FALSE(players::g_inView.at("cass").inParty);
}

// 400 rows fill the store. P0 is the only row without a label, so it is the one removed for Bren,
// and the store stays at 400.
TEST_F(PlayersSession, AFullStoreMakesRoomOnlyFromUnmarkedRows) {
    StartModules();
    for (int i = 0; i < 400; ++i) {
        players::Player row;
        row.name = "P" + std::to_string(i);
        row.seen = 1000 + i;
        row.label = i == 0 ? 0 : 2;
        players::g_store.AddOrMerge(row);
    }
    AddPlayer(3002, "Bren", 104, 100);
    Play(1000);
    EXPECT_NE(players::Find("Bren"), nullptr);
    EXPECT_EQ(players::Find("P0"), nullptr) << "the one unmarked row made room";
    EXPECT_EQ(players::g_store.m_rows.size(), 400u);

    AddPlayer(3003, "Cass", 101, 100);
    // A note alone counts as a mark, so Bren's row, with label 0, can no longer make room; with
    // every row marked, Cass gets neither a row nor a log line.
    players::Find("Bren")->note = "marked";
    Play(1000);
    EXPECT_EQ(players::Find("Cass"), nullptr) << "every row is marked";
    EXPECT_EQ(LoggedCount("Players: saw Cass"), 0u);
}

// With recording off, no row changes (x stays 104). The in-view count still reads 1 after 3 s,
// reads 0 after 5 s, and the entries are gone after a further minute.
TEST_F(PlayersSession, RecordingOffChangesNoRowAndEntriesExpire) {
    AddPlayer(3002, "Bren", 104, 100);
    StartModules();
    Play(1000);
    ASSERT_EQ(players::g_inView.size(), 1u);
    Module().Switch(false);
    m_game.MoveObject(3002, 110, 100, kMap);
    Play(3000);
    EXPECT_EQ(players::Find("Bren")->x, 104);
    EXPECT_STREQ(Module().StatusText(), "not watching; 1 remembered, 1 in view");
    Play(2000);
    EXPECT_STREQ(Module().StatusText(), "not watching; 1 remembered, 0 in view");
    Play(60000);
    EXPECT_TRUE(players::g_inView.empty());
}

// Seen at the same place again, the player still moves `seen` on; a level of 0 leaves the stored
// 30.
TEST_F(PlayersSession, AStillPlayerMovesSeenOnAndLevelZeroKeepsTheLevel) {
    AddPlayer(3002, "Bren", 104, 100, 30);
    StartModules();
    Play(1000);
    const int64_t seen = players::Find("Bren")->seen;
    m_game.RemoveObject(3002);
    AddPlayer(3002, "Bren", 104, 100, 0);
    Play(3000);
    EXPECT_GT(players::Find("Bren")->seen, seen);
    EXPECT_EQ(players::Find("Bren")->level, 30);
}

// The contest seconds are held to 5..300. For labels 1 to 3, switch n tells of label n; label 0 is
// told only through the row's own tell flag. The arrival text adds " - friend", " - leave alone"
// or " - watch for" by label, then ": note" when there is a note.
TEST(PlayersRecorderTexts, SettingsStatusAndNotices) {
    EXPECT_EQ(pr::ClampContestSeconds(3), 5);
    EXPECT_EQ(pr::ClampContestSeconds(999), 300);
    EXPECT_EQ(pr::ClampContestSeconds(20), 20);
    EXPECT_EQ(pr::StatusText(false, 57, 2), "not watching; 57 remembered, 2 in view");
    EXPECT_EQ(pr::StatusText(true, 0, 0), "0 remembered, 0 in view");

    struct Case {
        int32_t label;
        bool tell;
        const char* note;
        std::array<bool, 4> switches;
        bool told;
        const char* text;
    };
    const Case cases[] = {
        {0, false, "", {false, true, true, true}, false, "Bren came into view"},
        {0, true, "", {}, true, "Bren came into view"},
        {1, false, "owes me a sword", {false, true, false, false}, true, "Bren came into view - friend: owes me a sword"},
        {2, false, "", {false, true, false, true}, false, "Bren came into view - leave alone"},
        {3, false, "tall", {false, false, false, true}, true, "Bren came into view - watch for: tall"},
    };
    for (const Case& c : cases) {
        players::Player row;
        row.name = "Bren";
        row.label = c.label;
        row.tell = c.tell;
        row.note = c.note;
        EXPECT_EQ(pr::ToBeTold(row, c.switches), c.told) << c.text;
        EXPECT_EQ(pr::ArrivalText(row), c.text);
    }
}

// Here 3 seconds is raised to 5, record 0 switches the module off, and tell_watch_for 7 is saved
// as 1. The unset tell_friend is saved as 0.
TEST_F(PlayersSession, SettingsLoadClampedAndSaveInOrder) {
    StartModules();
    ashen::Config section("Players Test");
    section.SetInt("contest_seconds", 3);
    section.SetInt("record", 0);
    section.SetInt("tell_watch_for", 7);
    Module().OnLoad(section);
    EXPECT_FALSE(Module().IsOn());
    Module().OnSave(section);
    EXPECT_EQ(section.Int("contest_seconds", -1), 5);
    EXPECT_EQ(section.Int("record", -1), 0);
    EXPECT_EQ(section.Int("tell_watch_for", -1), 1);
    EXPECT_EQ(section.Int("tell_friend", -1), 0);
}

}  // namespace
