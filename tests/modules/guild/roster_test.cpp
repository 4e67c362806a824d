// The GuildRoster module over the fake client's guild: the merges of the
// member list into the stored rows with their events, the server's member,
// message-of-the-day and chat messages, and the guild log file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/net/decoders.h"
#include "core/platform/platform.h"
#include "modules/guild/guild_roster.h"
#include "sim/kit/guild_messages.h"
#include "tests/modules/guild/guild_fixture.h"

namespace guild_test {
namespace {

using ashen::sim::FakeGuildMember;
using guildlog::Event;
using guildlog::Member;

// Merge, event and log times are checked against this, e.g. a merge after 5 to 7 s of play lands
// between kStart + 5 and kStart + 7.
constexpr int64_t kStart = 1773489600;  // the fixture's Unix time at the start

// Test base over GuildModules with accessors for the module's model, for rows of the one server
// and guild the tests use, and for the event texts.
class Roster : public GuildModules {
protected:
    // When the module is not found, the expectation fails and a function-local static empty Roster
    // is returned, so the test goes on without dereferencing null.
    guildlog::Roster& Model() {
        guildlog::Roster* roster = guildlog::RosterOf(Hosted("Guild Roster"));
        EXPECT_NE(roster, nullptr);
        static guildlog::Roster none;
        return roster ? *roster : none;
    }
    // Looks a member up on Dawnmere in Lantern Wardens; the tests expect the name to match
    // ignoring case, since Row("Rook") still finds a row renamed to ROOK.
    static const Member* Row(const std::string& name) {
        return guildlog::FindMember("Dawnmere", "Lantern Wardens", name);
    }
    // The stored events other than the start of the watch, as their texts.
    static std::vector<std::string> EventTexts() {
        std::vector<std::string> texts;
        for (const Event& event : guildlog::g_eventStore.m_rows)
            if (event.kind != guildlog::kWatchBegan) texts.push_back(guildlog::EventText(event));
        return texts;
    }
    // Wraps the one message in the list that m_game.Receive takes.
    void Receive(const ashen::sim::ServerMessage& message) { m_game.Receive({message}); }
    int64_t Now() const { return m_clock.unixSeconds; }

    // Read as id, name, rank, online: Wren (the played character) and Rook online, Moss offline,
    // which gives the status "2 of 3 online".
    const std::vector<FakeGuildMember> kThree = {{kWren, "Wren", 2, true}, {3002, "Rook", 3, true}, {4101, "Moss", 1, false}};
};

// A merge waits for the list to stand still for 5 s. The first sight of a guild stores its rows
// but adds only the watch-began event, which carries the guild level (4) and the message of the
// day.
TEST_F(Roster, TheFirstGuildSeenIsStoredWithoutEvents) {
    EnterGuild(kThree);
    StartModules();
    Play(4000);
    EXPECT_EQ(StatusOf("Guild Roster"), "reading the roster");
    EXPECT_TRUE(guildlog::g_memberStore.m_rows.empty()) << "no merge before the list stood still for 5 s";
    Play(2000);
    EXPECT_EQ(StatusOf("Guild Roster"), "2 of 3 online");
    ASSERT_EQ(guildlog::g_memberStore.m_rows.size(), 3u);
    // The merge time falls between 5 and 7 s after the start, depending on when the list was first
    // read; an online member's first, seen and online times all take it.
    const int64_t merged = Row("Wren")->first;
    EXPECT_GE(merged, kStart + 5);
    EXPECT_LE(merged, kStart + 7);
    EXPECT_EQ(Row("Wren")->seen, merged);
    EXPECT_EQ(Row("Wren")->online, merged);
    EXPECT_TRUE(Row("Wren")->mine) << "the character played";
    EXPECT_EQ(Row("Moss")->online, 0) << "never seen online";
    EXPECT_FALSE(Row("Moss")->mine);
    EXPECT_EQ(Row("Rook")->rank, 3);
    // Only the start of the watch, with the level and the message of the day.
    ASSERT_EQ(guildlog::g_eventStore.m_rows.size(), 1u);
    const Event& began = guildlog::g_eventStore.m_rows[0];
    EXPECT_EQ(began.kind, guildlog::kWatchBegan);
    EXPECT_EQ(began.to, 4);
    EXPECT_EQ(began.now, "Meet at the well");
    EXPECT_FALSE(began.missed);
    // A first sight has nothing to report: no since-line, no printed line, no notice.
    EXPECT_TRUE(Model().m_sinceLastHere.empty());
    EXPECT_TRUE(g_printed.empty());
    EXPECT_TRUE(m_notices.empty());
}

TEST_F(Roster, WhatChangedWhileAwayIsToldOnce) {
    EnterGuild(kThree);
    StartModules();
    Play(7000);
    ASSERT_EQ(guildlog::g_memberStore.m_rows.size(), 3u);

    // Away: Moss left, Ash joined, Rook was promoted.
    m_game.LeaveWorld();
    // The list is changed only after leaving, so the next merge compares it against the rows
    // stored before.
    Play(2000);
    EXPECT_EQ(StatusOf("Guild Roster"), "not in the world");
    SetMembers({{kWren, "Wren", 2, true}, {3002, "Rook", 2, false}, {5001, "Ash", 3, true}});
    m_game.EnterWorld(kWren, kWren);
    Play(7000);
    // Events come as promotions, then joins, then departures; Rook going from rank 3 to 2 is a
    // promotion, so a lower number is the higher rank.
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{"Rook was promoted from Lamplighter to Keeper", "Ash joined",
                                                      "Moss left or was removed"}));
    // Every change a merge finds after returning is flagged missed, as it happened while away.
    for (const Event& event : guildlog::g_eventStore.m_rows) {
        if (event.kind != guildlog::kWatchBegan) {
            EXPECT_TRUE(event.missed) << guildlog::EventText(event);
        }
    }
    // The three events are joined into one line in the same order, then printed and logged; with
    // m_tellJoins off it is not posted as a notice.
    const std::string line =
        "Guild: since you were last here: Rook was promoted from Lamplighter to Keeper, Ash joined, Moss left or was "
        "removed";
    EXPECT_EQ(g_printed, std::vector<std::string>{line});
    EXPECT_TRUE(m_notices.empty()) << "joins and departures are posted only when asked for";
    EXPECT_TRUE(Logged(line));
    EXPECT_EQ(Row("Rook")->rank, 2);
    EXPECT_EQ(Row("Ash")->left, 0);
    // The departure time is kept so the later checks can show that it is not overwritten.
    const int64_t gone = Row("Moss")->left;
    EXPECT_GT(gone, 0);

    // Later merges make no second departure; a return is a join.
    Play(30000);
    EXPECT_EQ(EventTexts().size(), 3u);
    EXPECT_EQ(Row("Moss")->left, gone);
    // Moss listed again: within 16 s a merge records a join, clears left and still marks it
    // missed, but prints no second since-line.
    SetMembers({{kWren, "Wren", 2, true}, {3002, "Rook", 2, false}, {4101, "Moss", 1, false}, {5001, "Ash", 3, true}});
    Play(16000);
    EXPECT_EQ(EventTexts().back(), "Moss joined");
    EXPECT_TRUE(guildlog::g_eventStore.m_rows.back().missed);
    EXPECT_EQ(Row("Moss")->left, 0);
    EXPECT_EQ(g_printed.size(), 1u) << "only the first merge after entering the world tells";
}

TEST_F(Roster, TheSinceLine) {
    EnterGuild(kThree);
    StartModules();
    Play(7000);
    // With m_tellJoins on, the since-line also goes to the notices.
    Model().m_tellJoins = true;
    m_game.LeaveWorld();
    Play(2000);
    // The name A@sh shows the two outputs differ: the printed line reads "Ash joined" while the
    // notice keeps the name as listed.
    SetMembers({{kWren, "Wren", 2, true}, {3002, "Rook", 3, true}, {4101, "Moss", 1, false}, {5001, "A@sh", 3, true}});
    m_game.EnterWorld(kWren, kWren);
    Play(7000);
    EXPECT_EQ(g_printed, std::vector<std::string>{"Guild: since you were last here: Ash joined"});
    EXPECT_EQ(m_notices, std::vector<std::string>{"Guild: since you were last here: A@sh joined"});
    // m_sinceLastHere holds the one thing told; the next return with nothing new empties it.
    EXPECT_EQ(Model().m_sinceLastHere.size(), 1u);

    // Nothing new: nothing told, the line emptied.
    m_game.LeaveWorld();
    Play(2000);
    m_game.EnterWorld(kWren, kWren);
    Play(7000);
    EXPECT_TRUE(Model().m_sinceLastHere.empty());
    EXPECT_EQ(g_printed.size(), 1u);
}

TEST_F(Roster, RanksNamesAndServers) {
    EnterGuild(kThree);
    StartModules();
    Play(7000);
    // Rank 0 keeps the stored rank; the name as the game writes it now.
    SetMembers({{kWren, "Wren", 2, true}, {3002, "ROOK", 0, true}, {4101, "Moss", 3, false}});
    Play(10000);
    EXPECT_EQ(Row("Rook")->rank, 3);
    EXPECT_EQ(Row("Rook")->name, "ROOK");
    EXPECT_EQ(Row("Moss")->rank, 3);
    EXPECT_EQ(EventTexts(), std::vector<std::string>{"Moss was demoted from Warden to Lamplighter"});
    EXPECT_EQ(guildlog::g_memberStore.m_rows.size(), 3u) << "names differing in case are one member";

    // The same guild name on another server: rows of its own.
    m_game.SetServerName("Halloway");
    // A new server name makes a new guild state: three more rows (6 in all) and, as on any first
    // sight, no events.
    Play(7000);
    EXPECT_EQ(guildlog::g_memberStore.m_rows.size(), 6u);
    EXPECT_NE(guildlog::FindMember("Halloway", "Lantern Wardens", "Rook"), nullptr);
    EXPECT_EQ(EventTexts().size(), 1u) << "a new guild state: stored without events";
}

// Each second one more member is listed, so the list never stands still for 5 s and nothing is
// stored; after 6 quiet seconds all 9 (Wren and M0 to M7) are merged.
TEST_F(Roster, NothingIsMergedWhileTheListGrows) {
    EnterGuild({{kWren, "Wren", 2, true}});
    StartModules();
    for (uint32_t i = 0; i < 8; ++i) {
        Play(1000);
        std::vector<FakeGuildMember> members = {{kWren, "Wren", 2, true}};
        for (uint32_t m = 0; m <= i; ++m) members.push_back({6000 + m, "M" + std::to_string(m), 3, false});
        SetMembers(members);
        EXPECT_EQ(StatusOf("Guild Roster"), "reading the roster") << i;
    }
    EXPECT_TRUE(guildlog::g_memberStore.m_rows.empty());
    Play(6000);
    EXPECT_EQ(guildlog::g_memberStore.m_rows.size(), 9u);
}

TEST_F(Roster, ARowIsRewrittenWhenItChangesOrAMinuteLater) {
    EnterGuild(kThree);
    StartModules();
    Play(7000);
    // The store's generation is taken as a count of rewrites, so an unchanged value proves nothing
    // was written.
    const int32_t generation = guildlog::g_memberStore.Generation();
    const int64_t seen = Row("Rook")->seen;
    Play(10000);
    EXPECT_EQ(guildlog::g_memberStore.Generation(), generation) << "nothing changed";
    EXPECT_EQ(Row("Rook")->seen, seen);
    // Moss comes online and Rook goes offline, while both keep their ranks.
    SetMembers({{kWren, "Wren", 2, true}, {3002, "Rook", 3, false}, {4101, "Moss", 1, true}});
    Play(10000);
    EXPECT_GT(Row("Moss")->online, seen) << "online now: written at once";
    // Rook's seen is held back while its times have moved by under a minute; 60 s later it has
    // moved past seen + 59.
    EXPECT_EQ(Row("Rook")->seen, seen) << "its times moved by less than a minute";
    Play(60000);
    EXPECT_GT(Row("Rook")->seen, seen + 59);
}

// The store is filled to 600 rows, the size it is expected to keep. The guild's 300 Old rows
// already exist, so only Wren is new and a departed row must give way, here Old450 of Other Guild.
TEST_F(Roster, AFullStoreGivesUpADepartedMember) {
    std::vector<FakeGuildMember> members = {{kWren, "Wren", 2, true}};
    for (uint32_t i = 0; i < 300; ++i) members.push_back({7000 + i, "Old" + std::to_string(i), 3, false});
    EnterGuild(members);
    StartModules();
    for (int i = 0; i < 600; ++i) {
        Member row;
        row.server = "Dawnmere";
        row.guild = i < 300 ? "Lantern Wardens" : "Other Guild";
        row.name = "Old" + std::to_string(i);
        // The first and seen times are staggered one second per row, all before kStart.
        row.first = row.seen = kStart - 1000 + i;
        row.left = i == 450 ? kStart - 10 : 0;
        guildlog::g_memberStore.m_rows.push_back(row);
    }
    // Stored rows of this guild exist, so this is not a first sight, and Wren's arrival is a join
    // event.
    Play(7000);
    ASSERT_EQ(guildlog::g_memberStore.m_rows.size(), 600u);
    EXPECT_NE(Row("Wren"), nullptr);
    EXPECT_EQ(guildlog::FindMember("Dawnmere", "Other Guild", "Old450"), nullptr) << "the departed one made room";
    EXPECT_EQ(EventTexts(), std::vector<std::string>{"Wren joined"});
}

TEST_F(Roster, StoredRowsOfOneNameInTwoCasesFollowTheFirst) {
    EnterGuild(kThree);
    StartModules();
    // As a store loaded from an older file may hold them: one name twice, a
    // departed member likewise, and a row of another guild.
    const auto stored = [](const std::string& name, const std::string& guild, int32_t rank, int64_t left) {
        Member row;
        row.server = "Dawnmere";
        row.guild = guild;
        row.name = name;
        row.rank = rank;
        row.first = row.seen = kStart - 1000;
        row.left = left;
        guildlog::g_memberStore.m_rows.push_back(row);
    };
    stored("ROOK", "Lantern Wardens", 3, 0);
    stored("rook", "LANTERN WARDENS", 1, 0);
    stored("Fern", "Lantern Wardens", 3, 0);
    stored("fern", "Lantern Wardens", 3, 0);
    stored("Moss", "Other Guild", 1, 0);
    // Guild names match ignoring case too, so rook in LANTERN WARDENS is a second row of Rook's
    // name; Moss of Other Guild is another member.
    Play(7000);
    const std::vector<Member>& rows = guildlog::g_memberStore.m_rows;
    ASSERT_EQ(rows.size(), 7u) << "Wren and Moss added";
    // rows[5] is the first row appended, so its first time is the merge time.
    const int64_t merged = rows[5].first;
    EXPECT_GT(merged, kStart);
    EXPECT_EQ(rows[0].name, "Rook") << "the first row of the name takes the listed member";
    EXPECT_EQ(rows[0].seen, merged);
    EXPECT_EQ(rows[1].name, "rook") << "a second row of the name is left alone";
    EXPECT_EQ(rows[1].seen, kStart - 1000);
    EXPECT_EQ(rows[1].rank, 1);
    EXPECT_EQ(rows[2].left, merged) << "gone";
    EXPECT_EQ(rows[4].guild, "Other Guild");
    EXPECT_EQ(rows[4].seen, kStart - 1000);
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{"Wren joined", "Moss joined", "Fern left or was removed"}))
        << "one departure for the name, no promotion from the second row of Rook";
}

// Unlike the stored rows, m_roster is keyed by member id and follows the game's list within a
// second, without waiting for it to stand still; an empty list empties it.
TEST_F(Roster, TheRosterFollowsTheGamesList) {
    EnterGuild(kThree);
    StartModules();
    Play(2000);
    EXPECT_EQ(Model().m_roster.size(), 3u);
    SetMembers({{kWren, "Wren", 1, true}, {4101, "Moss", 1, true}, {5001, "Ash", 3, false}});
    Play(1000);
    const std::map<uint32_t, guildlog::RosterEntry>& roster = Model().m_roster;
    ASSERT_EQ(roster.size(), 3u);
    EXPECT_EQ(roster.count(3002), 0u) << "no longer listed";
    EXPECT_EQ(roster.at(kWren).rank, 1);
    EXPECT_TRUE(roster.at(4101).online);
    EXPECT_EQ(roster.at(5001).name, "Ash");
    SetMembers({});
    Play(1000);
    EXPECT_TRUE(Model().m_roster.empty());
}

// ---- the server's messages

class RosterMessages : public Roster {
protected:
    // Each message test starts after the first merge (7 s), so events can occur, with the printed
    // lines from startup cleared.
    void SetUp() override {
        Roster::SetUp();
        EnterGuild(kThree);
        StartModules();
        Play(7000);
        g_printed.clear();
    }
};

TEST_F(RosterMessages, MembersComeAndGo) {
    Model().m_tellJoins = true;
    // Arguments read as id, name, rank, online and whether the add is an event, as the next line
    // shows.
    Receive(ashen::sim::GuildMemberAdded(5001, "Ash", 3, true, true));
    Receive(ashen::sim::GuildMemberAdded(5002, "Fern", 3, true, false));  // the roster as sent on entering: no event
    Receive(ashen::sim::GuildMemberRemoved(4101));
    Receive(ashen::sim::GuildMemberRemoved(9999));  // unknown: nothing
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{"Ash joined", "Moss left or was removed"}));
    // Row 0 of the event store is the watch start, so row 1 is Ash's join.
    EXPECT_EQ(guildlog::g_eventStore.m_rows[1].to, 3) << "the joined member's rank";
    EXPECT_FALSE(guildlog::g_eventStore.m_rows[1].missed);
    EXPECT_EQ(Row("Ash")->rank, 3);
    // The departure takes the message's time, not a merge's.
    EXPECT_EQ(Row("Moss")->left, Now());
    EXPECT_EQ(m_notices, (std::vector<std::string>{"Guild: Ash joined", "Guild: Moss left or was removed"}));
    // With m_tellJoins on, every notice is also printed.
    EXPECT_EQ(g_printed, m_notices);
    EXPECT_EQ(Model().m_roster.count(4101), 0u);
    EXPECT_EQ(Model().m_roster.at(5002).name, "Fern");

    // With tell_joins off they are stored, not told.
    Model().m_tellJoins = false;
    Receive(ashen::sim::GuildMemberRemoved(5001));
    EXPECT_EQ(EventTexts().back(), "Ash left or was removed");
    EXPECT_EQ(m_notices.size(), 2u);
}

TEST_F(RosterMessages, ComingOnlineIsAnnouncedForTheNamesAskedFor) {
    // The list has spaces around its pieces and an empty last piece; " moss " still matches Moss,
    // so pieces are trimmed and compared ignoring case.
    std::snprintf(Model().m_announce, sizeof Model().m_announce, "%s", " moss , ROOK,");
    // Arguments read as id, new name, new rank, new online state; nullopt leaves that part
    // unchanged.
    Receive(ashen::sim::GuildMemberChanged(4101, std::nullopt, std::nullopt, true));
    EXPECT_EQ(EventTexts(), std::vector<std::string>{"Moss came online"});
    EXPECT_FALSE(guildlog::g_eventStore.m_rows.back().missed);
    EXPECT_EQ(m_notices, std::vector<std::string>{"Guild: Moss came online"});
    EXPECT_EQ(g_printed, std::vector<std::string>{"Guild: Moss came online"});
    // The online time is the message's time.
    EXPECT_EQ(Row("Moss")->online, Now());
    // The same state again: nothing.
    Receive(ashen::sim::GuildMemberChanged(4101, std::nullopt, std::nullopt, true));
    EXPECT_EQ(EventTexts().size(), 1u);
    // The game's own list follows the message; going offline is stored, not told.
    SetMembers({{kWren, "Wren", 2, true}, {3002, "Rook", 3, true}, {4101, "Moss", 1, true}});
    Play(1000);
    // Going offline makes an event and sets offline, but no notice: the notices still hold one.
    Receive(ashen::sim::GuildMemberChanged(4101, std::nullopt, std::nullopt, false));
    EXPECT_EQ(EventTexts().back(), "Moss went offline");
    EXPECT_EQ(Row("Moss")->offline, Now());
    EXPECT_EQ(m_notices.size(), 1u);
}

TEST_F(RosterMessages, TheUsersOwnCharactersMakeNoEvents) {
    Play(2000);
    // Wren is the played character, so its change updates the row's times without an event.
    Receive(ashen::sim::GuildMemberChanged(kWren, std::nullopt, std::nullopt, false));
    EXPECT_TRUE(EventTexts().empty());
    EXPECT_EQ(Row("Wren")->offline, Now()) << "the row follows all the same";
    EXPECT_EQ(Row("Wren")->seen, Now());
}

TEST_F(RosterMessages, RankChangesAndMembersTheModuleDidNotKnow) {
    // Rook from rank 3 to 1 is told with both rank names.
    Receive(ashen::sim::GuildMemberChanged(3002, std::nullopt, uint8_t{1}, std::nullopt));
    EXPECT_EQ(EventTexts(), std::vector<std::string>{"Rook was promoted from Lamplighter to Warden"});
    EXPECT_EQ(Row("Rook")->rank, 1);
    // Not in the module's list but in the game's: the stored row's rank is the old one.
    Model().m_roster.erase(4101);
    // Moss is stored at rank 1 (Warden), so moving to 2 reads as a demotion to Keeper.
    Receive(ashen::sim::GuildMemberChanged(4101, std::nullopt, uint8_t{2}, std::nullopt));
    EXPECT_EQ(EventTexts().back(), "Moss was demoted from Warden to Keeper");
    // Known to nobody: ignored.
    Receive(ashen::sim::GuildMemberChanged(8888, std::string("Ghost"), uint8_t{2}, true));
    EXPECT_EQ(Row("Ghost"), nullptr);
    EXPECT_EQ(EventTexts().size(), 2u);
}

// After re-entering and before the next merge, messages still update m_roster (Ash is in it) but
// make no events.
TEST_F(RosterMessages, NoEventsBeforeTheFirstMerge) {
    m_game.LeaveWorld();
    Play(2000);
    m_game.EnterWorld(kWren, kWren);
    Receive(ashen::sim::GuildMemberAdded(5001, "Ash", 3, true, true));
    Receive(ashen::sim::GuildMemberChanged(4101, std::nullopt, std::nullopt, true));
    EXPECT_TRUE(EventTexts().empty());
    EXPECT_EQ(Model().m_roster.at(5001).name, "Ash");
}

TEST_F(RosterMessages, TheMessageOfTheDay) {
    // The message's own text is ignored; the change is found by comparing the game's guild state,
    // set here before the message arrives.
    m_guild.motd = "Siege at dusk";
    m_game.SetGuild(m_guild);
    Receive(ashen::sim::GuildMotdMessage("ignored: the game's own state is read"));
    ASSERT_EQ(EventTexts(), std::vector<std::string>{"the message of the day changed"});
    const Event& changed = guildlog::g_eventStore.m_rows.back();
    EXPECT_EQ(changed.was, "Meet at the well");
    EXPECT_EQ(changed.now, "Siege at dusk");
    EXPECT_FALSE(changed.missed);
    // The notice gives the new text, while the printed line only says it changed.
    EXPECT_EQ(m_notices, std::vector<std::string>{"Guild: the message of the day is now: Siege at dusk"});
    EXPECT_EQ(g_printed, std::vector<std::string>{"Guild: the message of the day changed"});
    // Seen again, emptied, or the level gone to 0: nothing more.
    Play(40000);
    // The same text seen again after 40 s makes no event.
    Receive(ashen::sim::GuildMotdMessage(""));
    m_guild.motd = "";
    // An emptied message and a level of 0 make no event, and the stored level 4 is not replaced.
    m_guild.level = 0;
    m_game.SetGuild(m_guild);
    Receive(ashen::sim::GuildMotdMessage(""));
    EXPECT_EQ(EventTexts().size(), 1u);
    // The rise to 5 is therefore told as from level 4.
    m_guild.level = 5;
    m_game.SetGuild(m_guild);
    Receive(ashen::sim::GuildMotdMessage(""));
    EXPECT_EQ(EventTexts().back(), "the guild went from level 4 to 5");
    EXPECT_EQ(m_notices.size(), 1u) << "a level is not told";
}

TEST_F(RosterMessages, TheGuildChannelIsKeptAndLogged) {
    // Colour codes, the tab and the line breaks are cleaned to "Moss: hello all  here", so the
    // next line, within 2 s, counts as a repeat and is dropped.
    Receive(ashen::sim::GuildChatMessage("@c2Moss@c0: hello\tall\r\nhere  "));
    Receive(ashen::sim::GuildChatMessage("Moss: hello all  here"));  // the same within 2 s
    // A bare coming-online notice is not kept, while the same words after a speaker's name are,
    // and so is a line with no speaker at all.
    Receive(ashen::sim::GuildChatMessage("Rook is now online."));
    Receive(ashen::sim::GuildChatMessage("Moss: Rook is now online."));
    Receive(ashen::sim::GuildChatMessage(" has been promoted to Keeper"));
    // A message of another kind is not kept.
    m_game.Receive({ashen::sim::ServerMessage{ashen::net::opcode::Say2, std::string("\x02" "not the guild's\0", 17)}});
    // 3 s later the same text is outside the repeat window and is kept again.
    Play(3000);
    Receive(ashen::sim::GuildChatMessage("Moss: hello all  here"));
    std::vector<std::string> texts;
    for (const guildlog::Line& line : Model().m_chat) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Moss: hello all  here", "Moss: Rook is now online.",
                                               " has been promoted to Keeper", "Moss: hello all  here"}));
    const std::string log = Read(guildlog::kGuildLogFile);
    // Each logged line is a time to the second, server, guild and text, separated by tabs and
    // ended by CRLF; the first three were heard 7 s after the start and the last 3 s later.
    EXPECT_EQ(log,
              "2026-03-14 13:00:07\tDawnmere\tLantern Wardens\tMoss: hello all  here\r\n"
              "2026-03-14 13:00:07\tDawnmere\tLantern Wardens\tMoss: Rook is now online.\r\n"
              "2026-03-14 13:00:07\tDawnmere\tLantern Wardens\t has been promoted to Keeper\r\n"
              "2026-03-14 13:00:10\tDawnmere\tLantern Wardens\tMoss: hello all  here\r\n");
}

// ---- reading the guild log back

TEST_F(Roster, TheLogsEndIsReadBackOnce) {
    // 200,000 bytes of lines an hour apart from 2026-01-01, local time; the
    // last line padded to the size.
    std::string text;
    int written = 0;
    // Builds one log line n hours after the first stamp, with guildlog::LogLine and a CRLF.
    const auto line = [](int n, const std::string& said) {
        return guildlog::LogLine({1767222000 + int64_t(n) * 3600, "Dawnmere", "Lantern Wardens", said}) + "\r\n";
    };
    while (text.size() + 200 < 200000) text += line(written, "line " + std::to_string(written)), ++written;
    // The padding brings the file to exactly 200000 bytes; e.g. 199850 bytes so far and an empty
    // line of 40 bytes give a padding of 110.
    const size_t padding = 200000 - text.size() - line(written, "").size();
    text += line(written, std::string(padding, 'x'));
    ASSERT_EQ(text.size(), 200000u);
    ashen::platform::WriteWhole(guildlog::kGuildLogFile, text, false);
    EnterGuild(kThree);
    StartModules();
    // The first pass hands the read to the file writer, the next takes it.
    ashen::files::Flush(15000);
    Play(1000);
    const std::vector<guildlog::Line>& chat = Model().m_chat;
    // Only the last 400 lines are kept: the padded one and 399 numbered ones, so the first kept is
    // line written - 399.
    ASSERT_EQ(chat.size(), 400u);
    EXPECT_EQ(chat.back().text, std::string(padding, 'x'));
    EXPECT_EQ(chat[398].text, "line " + std::to_string(written - 1));
    // The time read back equals the one the line was written with.
    EXPECT_EQ(chat[398].at, 1767222000 + int64_t(written - 1) * 3600) << "read in the fixed time zone";
    EXPECT_EQ(chat.front().text, "line " + std::to_string(written - 399));
    // Once a session: a later pass reads nothing again.
    ashen::platform::WriteWhole(guildlog::kGuildLogFile, "", false);
    Play(3000);
    EXPECT_EQ(chat.size(), 400u);
}

// The read handed to the file writer, done, and taken.
void LoadNow(guildlog::Roster& roster) {
    // The first call only hands the read off, so the roster is not yet both loaded and read.
    roster.LoadChatLog();
    EXPECT_FALSE(roster.m_chatLoaded && roster.m_chatRead);
    // Lets the file writer finish the read before the second call takes its result.
    ashen::files::Flush(15000);
    roster.LoadChatLog();
}

TEST_F(Roster, LinesHeardBeforeTheReadFollowTheFilesLines) {
    ashen::platform::WriteWhole(guildlog::kGuildLogFile,
                                "2026-03-14 12:00:00\tDawnmere\tLantern Wardens\tfrom the file\r\n"
                                "2026-03-14 12:59:59\tDawnmere\tLantern Wardens\theard twice\r\n",
                                false);
    guildlog::Roster roster;
    // The in-memory "heard twice" has its server and guild in another case and is one second
    // before the start, the same time as the file's last line. It is kept once, and the file's
    // lines come first.
    roster.m_chat = {{kStart - 1, "dawnmere", "LANTERN WARDENS", "heard twice"}, {kStart, "Dawnmere", "Lantern Wardens", "new"}};
    LoadNow(roster);
    ASSERT_EQ(roster.m_chat.size(), 3u);
    EXPECT_EQ(roster.m_chat[0].text, "from the file");
    EXPECT_EQ(roster.m_chat[1].text, "heard twice");
    EXPECT_EQ(roster.m_chat[2].text, "new");

    // No file: the lines stay as they are.
    guildlog::Roster alone;
    // With no file, the chat still counts as loaded and its lines are left as they were.
    ashen::platform::Delete(guildlog::kGuildLogFile);
    alone.m_chat = {{kStart, "Dawnmere", "Lantern Wardens", "new"}};
    LoadNow(alone);
    EXPECT_EQ(alone.m_chat.size(), 1u);
    EXPECT_TRUE(alone.m_chatLoaded);
}

TEST_F(RosterMessages, ALineHeardAfterALineCutShortIsReadBackOnItsOwn) {
    // The last session's last line was cut short: no line end.
    ashen::files::Flush(15000);
    ashen::platform::WriteWhole(guildlog::kGuildLogFile,
                                "2026-03-14 12:00:00\tDawnmere\tLantern Wardens\twhole\r\n"
                                "2026-03-14 12:00:01\tDawnmere\tLantern Wardens\tcut sh",
                                false);
    // The module appends after a last line that has no line end; the read-back must still give it
    // a line of its own.
    Receive(ashen::sim::GuildChatMessage("Moss: after the cut"));
    ashen::files::Flush(15000);
    guildlog::Roster next;
    LoadNow(next);
    std::vector<std::string> texts;
    for (const guildlog::Line& line : next.m_chat) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"whole", "cut sh", "Moss: after the cut"}));
}

}  // namespace
}  // namespace guild_test
