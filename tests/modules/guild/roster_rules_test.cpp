// The guild roster's decisions without a session: the roster table's order,
// who has gone quiet, the hourly rate and its time to the next level, the
// guild channel's texts and the reading of the guild log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/text/text.h"
#include "learned/guildlog.h"
#include "modules/guild/guild_roster.h"
#include "sim/kit/clock.h"
#include "tests/support/rebuild_store.h"
#include "tests/support/test_support.h"

namespace {

using guildlog::RosterLine;

// Builds a RosterLine with only the fields that the order and quiet rules read. The key is the
// lower-cased name, so two names that differ only in case get equal keys and keep their input
// order, as the "eve"/"Eve" case checks. Left out, lastSeen and met are 0.
RosterLine Line(const std::string& name, int32_t rank = 0, bool online = false, int64_t lastSeen = 0,
                const std::string& note = "", int64_t met = 0) {
    RosterLine line;
    line.name = name;
    line.key = ashen::text::Lower(name);
    line.rank = rank;
    line.online = online;
    line.lastSeen = lastSeen;
    line.note = note;
    line.met = met;
    return line;
}

// Reduces lines to their names, so one EXPECT_EQ compares a whole order and a failure prints it.
std::vector<std::string> Names(const std::vector<RosterLine>& lines) {
    std::vector<std::string> names;
    for (const RosterLine& line : lines) names.push_back(line.name);
    return names;
}

// Each column is sorted both ways. Ties on rank stay ascending by name even when descending: c2,
// b1, a2 gives b, a, c ascending and a, c, b descending. For the online column, descending
// reverses the rank order among online members too, so y (3) comes before z (2).
TEST(RosterOrder, EachColumnBothWays) {
    using V = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<RosterLine> lines;
        int32_t column;
        bool descending;
        V order;
    };
    // For notes, byte order puts "B note" before "b note", so b comes before c. Lines without a
    // note follow, by name; when descending, they lead.
    const std::vector<Case> cases = {
        {"name", {Line("bob"), Line("Anna"), Line("carl")}, guildlog::kByName, false, V{"Anna", "bob", "carl"}},
        {"name descending: keys bob and anna", {Line("Anna"), Line("bob")}, guildlog::kByName, true, V{"bob", "Anna"}},
        {"names equal but for case keep their order", {Line("eve"), Line("Eve")}, guildlog::kByName, true,
         V{"eve", "Eve"}},
        {"rank, ties by name", {Line("c", 2), Line("b", 1), Line("a", 2)}, guildlog::kByRank, false, V{"b", "a", "c"}},
        {"rank descending, ties still by name", {Line("c", 2), Line("b", 1), Line("a", 2)}, guildlog::kByRank, true,
         V{"a", "c", "b"}},
        {"online first, then by rank", {Line("x", 1), Line("y", 3, true), Line("z", 2, true)}, guildlog::kByOnline,
         false, V{"z", "y", "x"}},
        {"online last when descending", {Line("x", 1), Line("y", 3, true), Line("z", 2, true)}, guildlog::kByOnline,
         true, V{"x", "y", "z"}},
        {"online counts as seen latest; two online by name",
         {Line("old", 0, false, 100), Line("on2", 0, true), Line("new", 0, false, 900), Line("on1", 0, true)},
         guildlog::kByLastSeen, false, V{"on1", "on2", "new", "old"}},
        {"last seen descending", {Line("old", 0, false, 100), Line("on", 0, true), Line("new", 0, false, 900)},
         guildlog::kByLastSeen, true, V{"old", "new", "on"}},
        {"met, the later first", {Line("a", 0, false, 0, "", 5), Line("b", 0, false, 0, "", 50), Line("c")},
         guildlog::kByMet, false, V{"b", "a", "c"}},
        {"notes first in byte order, then the rest by name",
         {Line("d"), Line("c", 0, false, 0, "b note"), Line("a"), Line("b", 0, false, 0, "B note")}, guildlog::kByNote,
         false, V{"b", "c", "a", "d"}},
        {"notes descending: without notes first, still by name",
         {Line("d"), Line("c", 0, false, 0, "b note"), Line("a"), Line("b", 0, false, 0, "B note")}, guildlog::kByNote,
         true, V{"a", "d", "c", "b"}},
    };
    // Each case sorts a copy, because the cases are const and SortRoster reorders in place.
    for (const Case& c : cases) {
        std::vector<RosterLine> lines = c.lines;
        guildlog::SortRoster(lines, c.column, c.descending);
        EXPECT_EQ(Names(lines), c.order) << c.what;
    }
}

// At a 30-day limit: seen31 and seen50 were last seen more than 30 days ago, and never35 and
// never45 have been in the roster that long without being seen. seen29 and never10 fall short.
// mine, left, online and the line not marked known are dropped whatever their ages. Seen members
// come first, longest quiet first, then the never-seen members, longest in the roster first.
TEST(GoneQuiet, WhoAndInWhichOrder) {
    constexpr int64_t kNow = 1773489600;
    constexpr int64_t kDay = 86400;
    // Only lines marked known can be listed; the "unknown" line, last seen 90 days ago, never is.
    const auto known = [](RosterLine line, int64_t first, int64_t left = 0, bool mine = false) {
        line.known = true;
        line.first = first;
        line.left = left;
        line.mine = mine;
        return line;
    };
    const std::vector<RosterLine> lines = {
        known(Line("seen31", 0, false, kNow - 31 * kDay), kNow - 40 * kDay),
        known(Line("seen29", 0, false, kNow - 29 * kDay), kNow - 40 * kDay),
        known(Line("never35"), kNow - 35 * kDay),
        known(Line("seen50", 0, false, kNow - 50 * kDay), kNow - 60 * kDay),
        known(Line("never45"), kNow - 45 * kDay),
        known(Line("never10"), kNow - 10 * kDay),
        known(Line("mine", 0, false, kNow - 90 * kDay), kNow - 90 * kDay, 0, true),
        known(Line("left", 0, false, kNow - 90 * kDay), kNow - 90 * kDay, kNow - 80 * kDay),
        known(Line("online", 0, true, kNow - 90 * kDay), kNow - 90 * kDay),
        Line("unknown", 0, false, kNow - 90 * kDay),
    };
    EXPECT_EQ(Names(guildlog::QuietLines(lines, kNow, 30)),
              (std::vector<std::string>{"seen50", "seen31", "never45", "never35"}));
    // No line here is older than 90 days by either time, so a 365-day limit lists nobody.
    EXPECT_EQ(Names(guildlog::QuietLines(lines, kNow, 365)), std::vector<std::string>{});
    // A limit of 0 lists nobody rather than everybody.
    EXPECT_EQ(Names(guildlog::QuietLines(lines, kNow, 0)), std::vector<std::string>{});
    // Exactly the limit is not beyond it.
    EXPECT_EQ(Names(guildlog::QuietLines({known(Line("edge", 0, false, kNow - 30 * kDay), 1)}, kNow, 30)),
              std::vector<std::string>{});
}

// Zero in either stored time counts as no time, as Cid and Dee show. Eve's later time, 32 days
// ago, makes her quiet even though she was online 35 days ago.
TEST(GoneQuiet, LastSeenIsTheLaterOfTheStoredOnlineAndOfflineTimes) {
    constexpr int64_t kNow = 1773489600;
    constexpr int64_t kDay = 86400;
    // The store is rebuilt before any rows are added, so only this test's five rows meet the
    // roster.
    ashen::test::Rebuild(guildlog::g_memberStore);
    const struct {
        const char* name;
        int64_t online, offline;
        int64_t lastSeen;
    } cases[] = {
        {"Ann", kNow - 40 * kDay, kNow - 10 * kDay, kNow - 10 * kDay},
        {"Bob", kNow - 10 * kDay, kNow - 40 * kDay, kNow - 10 * kDay},
        {"Cid", 0, kNow - 31 * kDay, kNow - 31 * kDay},
        {"Dee", kNow - 31 * kDay, 0, kNow - 31 * kDay},
        {"Eve", kNow - 35 * kDay, kNow - 32 * kDay, kNow - 32 * kDay},
    };
    std::vector<ashen::game::GuildMember> members;
    for (const auto& c : cases) {
        // Every row sits under the same server and guild that BuildRosterLines is asked for. Each
        // was first seen 90 days ago, so each counts as watched long enough to be judged.
        guildlog::Member row;
        row.server = "Main";
        row.guild = "Knights";
        row.name = c.name;
        row.first = kNow - 90 * kDay;
        row.online = c.online;
        row.offline = c.offline;
        // A null pointer from AddOrMerge stops the test here, instead of later as a line with a
        // wrong lastSeen.
        ASSERT_NE(guildlog::g_memberStore.AddOrMerge(row), nullptr) << c.name;
        // Members get ids 1 to 5, rank 2 and are offline, so lastSeen can come only from the
        // stored times.
        members.push_back({static_cast<uint32_t>(members.size() + 1), c.name, 2, false});
    }
    // Lines are compared index by index against the cases, so this relies on them coming back in
    // the members' order.
    const std::vector<RosterLine> lines = guildlog::BuildRosterLines(members, "Main", "Knights");
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].lastSeen, cases[i].lastSeen) << cases[i].name;
    // Quiet for more than 30 days by the later time, the longest quiet first.
    EXPECT_EQ(Names(guildlog::QuietLines(lines, kNow, 30)), (std::vector<std::string>{"Eve", "Cid", "Dee"}));
    // Rebuilt again, so the rows added here do not stay in the shared store.
    ashen::test::Rebuild(guildlog::g_memberStore);
}

// The rate is the gain scaled from the elapsed milliseconds to an hour. 1,000 in 60,000 ms gives
// 60,000 an hour, and 1,000 to go then takes 1 min. Under 60,000 ms, or with a negative gain, the
// waiting text shows. With toNext 0 the next-level clause is left off. 1 gained in 2 h is a rate
// of 0.5, shown as 0 with no estimate.
TEST(HourlyRate, AfterAMinuteAndTheNextLevel) {
    struct Case {
        uint64_t sinceStart;
        int64_t gained;
        int64_t toNext;
        const char* text;
    };
    const std::string wait = "This session: the guild's experience an hour is shown after a minute of watching.";
    const Case cases[] = {
        {59999, 1000, 1000, nullptr},
        {60000, 1000, 1000, "This session: 1,000 experience, 60,000 an hour; the next level in about 1 min at that rate"},
        {3600000, 2000, 1000, "This session: 2,000 experience, 2,000 an hour; the next level in about 30 min at that rate"},
        {3600000, 10, 1000, "This session: 10 experience, 10 an hour; the next level in about 4 days at that rate"},
        {3600000, 100000, 1, "This session: 100,000 experience, 100,000 an hour; the next level in about 1 min at that rate"},
        {3600000, 1000, 1500, "This session: 1,000 experience, 1,000 an hour; the next level in about 1 h 30 min at that rate"},
        {3600000, 1000, 0, "This session: 1,000 experience, 1,000 an hour"},
        {7200000, 1, 1000, "This session: 1 experience, 0 an hour"},
        {3600000, -5, 1000, nullptr},
    };
    // The start is nonzero because a start of 0 means no session yet, as the last check shows.
    constexpr uint64_t kStart = 5000;
    // Experience totals start from a large base, so only the difference counts as gained.
    constexpr int64_t kBase = 1000000;
    for (const Case& c : cases) {
        EXPECT_EQ(guildlog::HourlyText(kStart + c.sinceStart, kStart, kBase, kBase + c.gained, c.toNext),
                  c.text ? c.text : wait)
            << c.sinceStart << " " << c.gained;
    }
    EXPECT_EQ(guildlog::HourlyText(3600000, 0, 0, 100, 10), wait) << "no start yet";
}

// Under an hour the text shows whole minutes, at least 1 (0.999 h is 59.94 min, shown as 59). From
// 1 h to under 48 h it shows hours and zero-padded minutes. From 48 h it shows whole days: 100 h
// is 4.17 days, shown as 4.
TEST(HourlyRate, Durations) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "1 min"},          {0.5, "30 min"},          {0.999, "59 min"},     {1.0, "1 h 00 min"},
        {1.5, "1 h 30 min"},     {47.99, "47 h 59 min"},   {48.0, "2 days"},      {100.0, "4 days"},
    };
    for (const auto& [hours, text] : cases) EXPECT_EQ(guildlog::DurationText(hours), text) << hours;
}

// A notice quoted after a "Name: " prefix is chat, not a notice. Nothing before the phrase is not
// a notice either, while a one-letter name is. The promotion line is recognised without a final
// full stop.
TEST(GuildChannel, TheGamesOwnNoticesAreLeftOut) {
    const std::pair<const char*, bool> cases[] = {
        {"Moss is now online.", true},
        {"Moss is now offline.", true},
        {"Ash has joined the guild.", true},
        {"Ash has left the guild.", true},
        {"Rook has been promoted to Keeper", true},
        {"Rook has been demoted to Lamplighter.", true},
        {"Moss: Moss is now online.", false},
        {"Rook: Ash has joined the guild.", false},
        {" is now online.", false},
        {" has been promoted to Keeper", false},
        {"x has been promoted to Keeper", true},
        {"hello all", false},
    };
    for (const auto& [line, notice] : cases) EXPECT_EQ(guildlog::IsMemberNotice(line), notice) << line;
}

// ChannelText turns each tab, CR and LF into one space, so "\r\n" leaves two. It drops the "@c1"
// and "@c0" sequences and trims the trailing blanks; a text of only blanks becomes empty.
// StripAtSigns removes every '@'. ContainsText matches the empty text and compares case by case.
// RankNames keeps the last name given for a repeated rank id.
TEST(GuildChannel, TextsAsTheChannelKeepsThem) {
    EXPECT_EQ(guildlog::ChannelText("@c1Moss@c0: tab\there\r\nthere  "), "Moss: tab here  there");
    EXPECT_EQ(guildlog::ChannelText("   "), "");
    EXPECT_EQ(guildlog::StripAtSigns("Guild: a@b@@c"), "Guild: abc");
    EXPECT_TRUE(guildlog::ContainsText("Moss Green", ""));
    EXPECT_TRUE(guildlog::ContainsText("Moss Green", "s gr"));
    EXPECT_FALSE(guildlog::ContainsText("Moss Green", "S GR")) << "the caller lower-cases the filter";
    EXPECT_EQ(guildlog::RankNames({{1, "Warden"}, {2, "Keeper"}, {1, "Elder"}}),
              (std::map<int32_t, std::string>{{1, "Elder"}, {2, "Keeper"}}));
}

// A fake clock is started in SetUp so times format the same on every machine. TearDown hands the
// clock back, so later tests do not see it.
class LocalTimes : public ::testing::Test {
protected:
    void SetUp() override { ashen::sim::StartClock(m_clock, 1773489600, 3600); }
    void TearDown() override { ashen::platform::UseFakeClock(nullptr); }
    ashen::platform::FakeClock m_clock;
};

// Eleven hours on crosses local midnight into the next day's date. INT64_MAX has no local time and
// gets a fixed placeholder text.
TEST_F(LocalTimes, DatesInTheTimeZone) {
    EXPECT_EQ(guildlog::TimeText(1773489600), "2026-03-14 13:00:00");
    EXPECT_EQ(guildlog::DateText(1773489600 + 11 * 3600), "2026-03-15");
    EXPECT_EQ(guildlog::TimeText(INT64_MAX), "1900-01-00 00:00:00") << "a time with no local time";
}

// Lines are rejected for a time without seconds, an empty text, only three fields, or no date at
// all. The same line again within 2 s is dropped. Several blanks between date and time are
// accepted, and tabs after the fourth field stay in the text. A month of 13 rolls into the next
// year. A leading '+' and a one-digit month are read, and so is a last line with no line end.
TEST_F(LocalTimes, LogLinesReadBack) {
    const std::string text =
        "2026-03-14 13:00:00\tDawnmere\tLantern Wardens\tMoss: hello\r\n"
        "2026-03-14 13:00:01\tDawnmere\tLantern Wardens\tMoss: hello\r\n"  // a repeat within 2 s
        "2026-03-14 13:00:03\tDawnmere\tLantern Wardens\tMoss: hello\r\n"  // 3 s later: kept
        "2026-03-14 13:01\tDawnmere\tLantern Wardens\tfive numbers\r\n"
        "2026-03-14 13:02:00\tDawnmere\tLantern Wardens\t\r\n"  // no text
        "2026-03-14 13:03:00\tDawnmere\tLantern Wardens\r\n"     // two tabs
        "garbage\r\n"
        "2026-03-14  13:04:00\tHalloway\tOther\tRook: a\tb\n"  // blanks between date and time, a tab in the text
        "2026-13-14 13:05:00\tDawnmere\tLantern Wardens\tmonth 13 carries over\n"
        "+2026-3-14 13:06:00\tDawnmere\tLantern Wardens\tno line end";
    // The second argument caps how many lines are kept; with 2, only the newest two remain.
    const std::vector<guildlog::Line> lines = guildlog::ReadLogText(text, 400);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].at, 1773489600);
    EXPECT_EQ(lines[0].server, "Dawnmere");
    EXPECT_EQ(lines[0].guild, "Lantern Wardens");
    EXPECT_EQ(lines[0].text, "Moss: hello");
    EXPECT_EQ(lines[1].at, 1773489603);
    EXPECT_EQ(lines[2].at, 1773489600 + 240);
    EXPECT_EQ(lines[2].text, "Rook: a\tb");
    EXPECT_EQ(guildlog::TimeText(lines[3].at), "2027-01-14 13:05:00");
    EXPECT_EQ(lines[4].text, "no line end");
    EXPECT_EQ(lines[4].at, 1773489600 + 360);
    // The newest `most` are kept.
    EXPECT_EQ(guildlog::ReadLogText(text, 2).front().text, "month 13 carries over");
}

// A guild log of 400 lines of 256 bytes: its last 98304 bytes begin at the
// start of line 16, where a line of any other length could be cut. The
// first line of the tail is dropped whole even then.
TEST_F(LocalTimes, TheTailOfTheLogLosesItsFirstLineWhereverTheCutLands) {
    const ashen::test::TempFolder folder;
    // Each line comes out exactly `bytes` long, CRLF included, padded with 'x'; `bytes` must
    // exceed the head's length plus 2.
    const auto line = [](int i, size_t bytes) {
        const std::string head = guildlog::TimeText(1773489600 + i) + "\tDawnmere\tLantern Wardens\tline " +
                                 std::to_string(i) + " ";
        return head + std::string(bytes - head.size() - 2, 'x') + "\r\n";
    };
    const struct {
        const char* what;
        int lastLineBytes;
        int firstRead;
    } cases[] = {
        {"the cut on a line's start", 256, 17},
        {"one byte into that line", 257, 17},
        {"on the line end before it", 255, 16},
    };
    for (const auto& c : cases) {
        std::string text;
        for (int i = 0; i < 399; ++i) text += line(i, 256);
        text += line(399, static_cast<size_t>(c.lastLineBytes));
        // This pins down where the tail begins before any reading is judged.
        ASSERT_EQ(text.size() - static_cast<size_t>(guildlog::kLogTailBytes), 4096u + c.lastLineBytes - 256);
        ASSERT_EQ(ashen::platform::WriteWhole(folder / "guild.log", text, false), 0u);
        std::vector<guildlog::Line> lines;
        ASSERT_TRUE(guildlog::ReadLogTail(folder / "guild.log", lines)) << c.what;
        ASSERT_EQ(lines.size(), static_cast<size_t>(400 - c.firstRead)) << c.what;
        EXPECT_EQ(lines.front().at, 1773489600 + c.firstRead) << c.what;
        EXPECT_EQ(lines.back().at, 1773489600 + 399) << c.what;
    }
}

// LogLine turns the tabs, CR and LF inside each field into spaces, so a written entry stays one
// line of four tab-separated fields. The doubled space left by "\r\n" stays, and the trailing
// blanks go. Written twice in a row, it reads back once under the 2-second repeat rule.
TEST_F(LocalTimes, ALogLineStaysOneLine) {
    const guildlog::Line line{1773489600, "Dawn\tmere", "Lantern\nWardens", "Moss: a\tb\r\nc  "};
    const std::string written = guildlog::LogLine(line) + "\r\n";
    EXPECT_EQ(written, "2026-03-14 13:00:00\tDawn mere\tLantern Wardens\tMoss: a b  c\r\n");
    const std::vector<guildlog::Line> back = guildlog::ReadLogText(written + written, 400);
    ASSERT_EQ(back.size(), 1u) << "the same line within 2 s is kept once";
    EXPECT_EQ(back[0].text, "Moss: a b  c");
}

}  // namespace
