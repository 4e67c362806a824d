// The guild roster page's "Gone quiet", "Chat" and "Notifications" tabs drawn
// headless over the fake guild, with rows as weeks of watching leave them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "modules/guild/guild_roster.h"
#include "sim/kit/guild_messages.h"
#include "tests/modules/guild/guild_fixture.h"
#include "tests/support/headless_frame.h"

namespace guild_test {
namespace {

// Seconds in a day; the ages given to Watched are multiples of it.
constexpr int64_t kDay = 86400;

// Wren is the character played and Rook is online; the other four are offline.
class RosterTabs : public GuildModules {
protected:
    // Wren's guild of six, merged once.
    void SetUp() override {
        // The guild is entered before the modules start, and 7 s are played, so each test begins
        // with the roster already merged.
        GuildModules::SetUp();
        EnterGuild({{kWren, "Wren", 2, true},
                    {3002, "Rook", 3, true},
                    {4101, "Moss", 1, false},
                    {4102, "Ash", 3, false},
                    {4103, "Fen", 3, false},
                    {4104, "Ivy", 3, false}});
        StartModules();
        Play(7000);
    }
    // If the module is not hosted, this records a failure and returns a static empty Roster.
    // Callers can still write fields, but nothing drawn reads them.
    guildlog::Roster& Model() {
        guildlog::Roster* roster = guildlog::RosterOf(Hosted("Guild Roster"));
        EXPECT_NE(roster, nullptr);
        static guildlog::Roster none;
        return roster ? *roster : none;
    }
    // The page on that tab (a frame picks it, the next shows it).
    std::string Tab(const char* label) {
        // Three frames: the first draws the tabs, SelectTab picks one during it, the second acts
        // on the pick, and the third shows that tab.
        DrawPage("Guild Roster");
        ashen::test::SelectTab(label);
        DrawPage("Guild Roster");
        return DrawPage("Guild Roster");
    }
    // The stored row of the member, as weeks of watching left it: in the
    // roster since `firstAgo` seconds, last online `onlineAgo` ago (0:
    // never seen online).
    static void Watched(const std::string& name, int64_t firstAgo, int64_t onlineAgo) {
        // A member not in the store fails the test and returns before anything is written.
        const guildlog::Member* found = guildlog::FindMember("Dawnmere", "Lantern Wardens", name);
        ASSERT_NE(found, nullptr) << name;
        guildlog::Member row = *found;
        row.first = kStartUnixSeconds - firstAgo;
        // An onlineAgo of 0 stores 0, never seen online. Offline is cleared, so the last seen
        // comes only from the online time set here.
        row.online = onlineAgo > 0 ? kStartUnixSeconds - onlineAgo : 0;
        row.offline = 0;
        guildlog::RememberMember(row);
    }
    // Called after stored rows are edited; the pages drawn afterwards show the edits.
    void Rebuilt() {
        Model().m_linesBuiltAt = 0;
        Play(100);
    }
};

TEST_F(RosterTabs, GoneQuietListsTheLongestQuietFirstThenTheNeverSeen) {
    // Watched for 40 days: Moss last online 31 days ago, Ash 35, Fen 3 (not
    // quiet); Ivy never seen online in 40 days; Rook online; Wren's own.
    Watched("Wren", 40 * kDay, 0);
    // Rook was last online 33 days ago, but Rook is online now, so is not listed.
    Watched("Rook", 40 * kDay, 33 * kDay);
    Watched("Moss", 40 * kDay, 31 * kDay);
    Watched("Ash", 38 * kDay, 35 * kDay);
    Watched("Fen", 39 * kDay, 3 * kDay);
    Watched("Ivy", 36 * kDay, 0);
    Rebuilt();
    std::string page = Tab("Gone quiet");
    EXPECT_TRUE(Has(page, "Gone quiet after")) << "the setting on the tab: " << page;
    EXPECT_TRUE(Has(page, "This roster has been watched since 2026-02-02 (40 days), and only while one of your "
                          "characters was in the game."))
        << page;
    EXPECT_FALSE(Has(page, "Watched for less than")) << page;
    // Ash is listed before Moss (35 days against 31), and Ivy, never seen online after 36 days in
    // the roster, comes after both.
    EXPECT_TRUE(Has(page, "Ash | Lamplighter | 2026-02-07 (35 days ago)")) << page;
    EXPECT_TRUE(Has(page, "Moss | Warden | 2026-02-11 (31 days ago)")) << page;
    EXPECT_TRUE(Has(page, "Ivy | Lamplighter | never seen online, in the roster since 2026-02-06")) << page;
    EXPECT_LT(page.find("Ash |"), page.find("Moss |")) << "the longest quiet first";
    EXPECT_LT(page.find("Moss |"), page.find("Ivy |")) << "the never seen after every one seen";
    for (const char* notQuiet : {"Fen |", "Rook |", "Wren |"}) EXPECT_FALSE(Has(page, notQuiet)) << notQuiet;
    EXPECT_FALSE(Has(page, "Nobody has been quiet")) << page;

    // A member who left, and one marked as the user's own, are never quiet.
    for (const char* name : {"Ash", "Moss"}) {
        // Ash gets a left time and Moss is marked mine; both then drop from the list.
        guildlog::Member row = *guildlog::FindMember("Dawnmere", "Lantern Wardens", name);
        if (row.name == "Ash") row.left = kStartUnixSeconds - kDay;
        if (row.name == "Moss") row.mine = true;
        guildlog::RememberMember(row);
    }
    Rebuilt();
    page = Tab("Gone quiet");
    EXPECT_FALSE(Has(page, "Ash |")) << page;
    EXPECT_FALSE(Has(page, "Moss |")) << page;
    EXPECT_TRUE(Has(page, "Ivy |")) << page;

    // A longer limit: nobody.
    Model().m_quietDays = 60;
    page = Tab("Gone quiet");
    EXPECT_TRUE(Has(page, "Watched for less than 60 days: nobody can be called quiet by that rule yet.")) << page;
    EXPECT_TRUE(Has(page, "Nobody has been quiet for 60 days.")) << page;
    EXPECT_FALSE(Has(page, "Ivy |")) << page;
}

TEST_F(RosterTabs, GoneQuietShowsThePickedMembersPanel) {
    Watched("Ivy", 36 * kDay, 0);
    Rebuilt();
    // m_selected holds the lower-cased name, like the lines' keys.
    Model().m_selected = "ivy";
    const std::string page = Tab("Gone quiet");
    EXPECT_TRUE(Has(page, "Lamplighter, last seen: not since 2026-02-06, in the roster since 2026-02-06 at least"))
        << page;
    EXPECT_TRUE(Has(page, "One of my own characters")) << page;
    EXPECT_FALSE(Has(page, "Click a member for your note about them.")) << "the roster tab's hint only: " << page;
}

TEST_F(RosterTabs, ChatShowsTheGuildsLinesWithTheirTimesAndFindsText) {
    // Play(60000) puts a minute between the two lines, so their times show consecutive minutes.
    m_game.Receive({ashen::sim::GuildChatMessage("Moss: the hunt starts at the well")});
    Play(60000);
    m_game.Receive({ashen::sim::GuildChatMessage("Rook: bows for sale")});
    // A line of another guild, read back from the log.
    Model().m_chat.push_back({kStartUnixSeconds, "Dawnmere", "Other Guild", "Bram: not ours"});
    std::string page = Tab("Chat");
    EXPECT_TRUE(Has(page, "every line is kept with its time in Tarnwick.guild.log, in the game's folder")) << page;
    // Local time, an hour ahead of UTC: month-day and hours:minutes.
    EXPECT_TRUE(Has(page, "03-14 13:00 Moss: the hunt starts at the well")) << page;
    EXPECT_TRUE(Has(page, "03-14 13:01 Rook: bows for sale")) << page;
    EXPECT_LT(page.find("Moss: the hunt"), page.find("Rook: bows")) << "in the order heard";
    EXPECT_FALSE(Has(page, "Bram")) << "the guild's own lines only: " << page;
    EXPECT_FALSE(Has(page, "Nothing has been said")) << page;

    // The search is written in capitals and still finds "bows", so the tab compares
    // case-insensitively.
    std::snprintf(Model().m_chatSearch, sizeof Model().m_chatSearch, "%s", "BOWS");
    page = Tab("Chat");
    EXPECT_TRUE(Has(page, "Rook: bows for sale")) << page;
    EXPECT_FALSE(Has(page, "Moss: the hunt")) << page;

    std::snprintf(Model().m_chatSearch, sizeof Model().m_chatSearch, "%s", "dragon");
    page = Tab("Chat");
    EXPECT_TRUE(Has(page, "No line has that in it.")) << page;
    EXPECT_FALSE(Has(page, "Rook: bows")) << page;
}

TEST_F(RosterTabs, NotificationsHoldTheirThreeSettings) {
    // Two of the three settings are set before drawing, so the names written appear on the page
    // with the labels.
    std::snprintf(Model().m_announce, sizeof Model().m_announce, "%s", "Moss, Rook");
    Model().m_tellJoins = true;
    const std::string page = Tab("Notifications");
    for (const char* label : {"Tell me when these come online", "Tell me when anybody joins or leaves",
                              "Tell me when the message of the day changes",
                              "A notice comes up on the screen (the Notices page), and a line is put into your own "
                              "chat window that only you see."})
        EXPECT_TRUE(Has(page, label)) << label << "\n" << page;
    EXPECT_TRUE(Has(page, "Moss, Rook")) << "the names told: " << page;
    EXPECT_LT(page.find("come online"), page.find("joins or leaves")) << page;
    EXPECT_LT(page.find("joins or leaves"), page.find("message of the day changes")) << page;
    EXPECT_FALSE(Has(page, "Gone quiet after")) << "no other tab's settings: " << page;
}

}  // namespace
}  // namespace guild_test
