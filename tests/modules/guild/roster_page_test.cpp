// The guild roster's page drawn headless over the fake guild: in and out of
// the world and of a guild, its tabs, and the activity list with its filters
// and its cap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modules/guild/guild_roster.h"
#include "tests/modules/guild/guild_fixture.h"
#include "tests/support/headless_frame.h"
#include "tests/support/list_lines.h"

namespace guild_test {
namespace {

using guildlog::Event;

class RosterPage : public GuildModules {
protected:
    std::string Page() { return DrawPage("Guild Roster"); }
    // The page with that tab picked (a frame picks it, the next shows it).
    std::string Tab(const char* label) {
        Page();
        ashen::test::SelectTab(label);
        Page();
        return Page();
    }
    static void AddEvent(const std::string& guild, int32_t kind, int64_t at, const std::string& name) {
        guildlog::g_eventStore.m_rows.push_back(guildlog::MakeEvent("Dawnmere", guild, kind, at, name));
    }
};

TEST_F(RosterPage, OutOfTheWorldTheActivityStillShowsEveryGuild) {
    StartModules();
    AddEvent("Lantern Wardens", guildlog::kJoined, kStartUnixSeconds - 7200, "Ash");
    AddEvent("Other Guild", guildlog::kLeft, kStartUnixSeconds - 3600, "Bram");
    Play(2000);
    std::string page = Page();
    EXPECT_TRUE(Has(page, "not in the world")) << page;
    EXPECT_TRUE(Has(page, "The roster is shown while the character is in the world and in a guild.")) << page;
    page = Tab("Activity");
    EXPECT_TRUE(Has(page, "Ash joined")) << page;
    EXPECT_TRUE(Has(page, "Bram left or was removed")) << page;
    EXPECT_LT(page.find("Bram"), page.find("Ash")) << "the latest first";
    page = Tab("Gone quiet");
    EXPECT_TRUE(Has(page, "Shown while the character is in the world and in a guild.")) << page;
    page = Tab("Chat");
    EXPECT_TRUE(Has(page, "Nothing has been said on the guild channel while this was watching.")) << page;
}

// Members' names drawn as they stand, each row picked apart by a click: a
// name a label would cut at "##", one differing from it only after "##", one
// with "###" and "%s".
TEST_F(RosterPage, NamesShowWholeAndEachMemberIsPickedApart) {
    const std::vector<std::string> names = {"Rat##2", "Rat##3", "Bat ###x %s"};
    EnterGuild({{kWren, "Wren", 2, true}, {3002, names[0], 3, true}, {3003, names[1], 3, true},
                {3004, names[2], 3, true}});
    StartModules();
    Play(7000);
    const std::string page = Page();
    // Each name whole in its cell; the rows in the order drawn, Wren's too.
    std::vector<std::string> members = names;
    members.push_back("Wren");
    const std::vector<std::string> lines = ashen::test::ShownOrder(page, members, "| ", " |");
    ASSERT_EQ(lines.size(), members.size()) << page;
    for (size_t line = 0; line < lines.size(); ++line) {
        ASSERT_TRUE(ashen::test::ClickListLine("roster", static_cast<int>(line), true, [this] { Page(); }));
        const std::string picked = Page();
        EXPECT_TRUE(Has(picked, "--- " + lines[line] + "\n")) << lines[line] << " in\n" << picked;
    }
}

TEST_F(RosterPage, InAGuildTheHeaderAndTheRoster) {
    EnterGuild({{kWren, "Wren", 2, true}, {3002, "Rook", 3, true}, {4101, "Moss", 1, false}});
    StartModules();
    Play(7000);
    std::string page = Page();
    EXPECT_TRUE(Has(page, "(LW) Lantern Wardens")) << page;
    EXPECT_TRUE(Has(page, "level 4   your rank: Keeper")) << page;
    EXPECT_TRUE(Has(page, "Experience 5,500   to the next level 2,500")) << page;
    EXPECT_TRUE(Has(page, "after a minute of watching")) << page;
    EXPECT_TRUE(Has(page, "Message of the day: Meet at the well")) << page;
    // Online first, by rank; Moss, never seen online, last.
    const size_t wren = page.find("Wren"), rook = page.find("Rook |"), moss = page.find("Moss");
    ASSERT_NE(moss, std::string::npos) << page;
    EXPECT_LT(rook, moss) << page;
    EXPECT_LT(page.find("| Lamplighter | online"), moss) << page;
    EXPECT_TRUE(Has(page, "| Warden | offline | not since 2026-03-14")) << page;
    EXPECT_NE(wren, std::string::npos);
    EXPECT_TRUE(Has(page, "(mine)")) << "the character played";
    EXPECT_TRUE(Has(page, "Click a member for your note about them.")) << page;

    page = Tab("Gone quiet");
    EXPECT_TRUE(Has(page, "Watched for less than 30 days: nobody can be called quiet by that rule yet.")) << page;
    EXPECT_TRUE(Has(page, "Nobody has been quiet for 30 days.")) << page;

    // Out of the guild: the header gives way, the roster tab its hint.
    m_game.SetGuild({});
    Play(2000);
    page = Tab("Roster");
    EXPECT_TRUE(Has(page, "not in a guild")) << page;
    EXPECT_FALSE(Has(page, "Lantern Wardens")) << page;
    EXPECT_EQ(StatusOf("Guild Roster"), "not in a guild");
}

// Of a big guild the table draws only the rows in view (the read-back of a
// frame sees them all); the name filter and "Online only" pick from every
// member, however far down the list.
TEST_F(RosterPage, ABigGuildsRosterFilteredFromEveryMember) {
    std::vector<ashen::sim::FakeGuildMember> members = {{kWren, "Wren", 2, true}};
    for (uint32_t i = 1; i < 400; ++i)
        members.push_back({5000 + i, "Member " + std::to_string(i), 1 + int32_t(i % 3), i == 399});
    EnterGuild(members);
    StartModules();
    Play(7000);
    std::string page = Page();
    EXPECT_LT(page.find("Member 399 | "), page.find("Member 1 | ")) << "online first: " << page;
    EXPECT_NE(page.find("Member 398 | "), std::string::npos) << page;
    guildlog::Roster* roster = guildlog::RosterOf(Hosted("Guild Roster"));
    ASSERT_NE(roster, nullptr);
    std::snprintf(roster->m_rosterFilter, sizeof roster->m_rosterFilter, "%s", "member 398");
    page = Page();
    EXPECT_TRUE(Has(page, "Member 398 | ")) << page;
    EXPECT_FALSE(Has(page, "Member 399 | ")) << page;
    roster->m_rosterFilter[0] = 0;
    roster->m_onlineOnly = true;
    page = Page();
    EXPECT_TRUE(Has(page, "Member 399 | ")) << page;
    EXPECT_FALSE(Has(page, "Member 1 | ")) << "offline: " << page;
}

TEST_F(RosterPage, TheActivityListIsCappedAt300) {
    EnterGuild({{kWren, "Wren", 2, true}});
    StartModules();
    Play(7000);
    guildlog::g_eventStore.m_rows.clear();
    for (int i = 0; i < 301; ++i)
        AddEvent("Lantern Wardens", guildlog::kCameOnline, kStartUnixSeconds - 60 * (301 - i), "Member" + std::to_string(i));
    std::string page = Tab("Activity");
    EXPECT_TRUE(Has(page, "1 older ones are not shown: narrow it down by kind or name.")) << page;
    EXPECT_TRUE(Has(page, "Member300 came online")) << "the newest first";
    guildlog::g_eventStore.m_rows.pop_back();
    page = Page();
    EXPECT_FALSE(Has(page, "older ones are not shown")) << page;
}

TEST_F(RosterPage, WhichEventsTheActivityLists) {
    AddEvent("Lantern Wardens", guildlog::kJoined, 100, "Ash");
    AddEvent("lantern wardens", guildlog::kLeft, 300, "Bram");
    AddEvent("Other Guild", guildlog::kJoined, 200, "Ashley");
    AddEvent("Lantern Wardens", guildlog::kJoined, 300, "Cora");
    const auto names = [](const std::string& guild, int32_t kind, const std::string& filter) {
        std::string out;
        for (const Event* event : guildlog::ActivityEvents("Dawnmere", guild, kind, filter)) out += event->name + " ";
        return out;
    };
    struct Case {
        std::string guild;
        int32_t kind;
        std::string filter;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", -1, "", "Bram Cora Ashley Ash "},  // every guild, the latest first, ties in stored order
        {"Lantern Wardens", -1, "", "Bram Cora Ash "},
        {"Lantern Wardens", guildlog::kJoined, "", "Cora Ash "},
        {"", guildlog::kJoined, "ash", "Ashley Ash "},
        {"Lantern Wardens", guildlog::kLevelChanged, "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.guild, c.kind, c.filter), c.expected) << c.guild << " " << c.kind;
}

}  // namespace
}  // namespace guild_test
