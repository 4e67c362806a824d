/*
 * Tests the guild log: guild events and how near-in-time repeats fold into one, the event and
 * member stores with the bounds they read within, removals, the merge rules for taken events and
 * members, event texts, events derived from the guild's level and message of the day, events
 * applied to a member, and noting repeated log lines with their one-line written form. Times are
 * built from the fixture's T. Stored sections reach each store's Load through m_files.
 */
#include "learned/guildlog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

using GuildLog = CombatRows;
using guildlog::Event;
using guildlog::Member;


// The first two arguments are the server and the guild.
Event Online(const std::string& name, int64_t at) {
    return guildlog::MakeEvent("Main", "Knights", guildlog::kCameOnline, at, name);
}

// SameEvent needs the same kind, server, guild and name, compared without case, and times at most
// 30 s apart in either direction. For rank events, was and now must also be equal.
TEST_F(GuildLog, EventsWithin30SecondsAreOne) {
    Event a = Online("Ann", T);
    const struct {
        const char* what;
        Event b;
        bool same;
    } cases[] = {
        {"30 seconds later", Online("ann", T + 30), true},
        {"30 seconds earlier", Online("ANN", T - 30), true},
        {"31 seconds later", Online("Ann", T + 31), false},
        {"another kind", guildlog::MakeEvent("Main", "Knights", guildlog::kWentOffline, T, "Ann"), false},
        {"another guild", guildlog::MakeEvent("Main", "Rooks", guildlog::kCameOnline, T, "Ann"), false},
        {"the server in capitals", guildlog::MakeEvent("MAIN", "KNIGHTS", guildlog::kCameOnline, T, "Ann"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(guildlog::SameEvent(a, c.b), c.same) << c.what;
    Event rank = guildlog::RankEvent("Main", "Knights", "Ann", 3, 1, {}, T);
    Event other = rank;
    other.now = "Rank 1";
    EXPECT_FALSE(guildlog::SameEvent(rank, other)) << "was and now are compared exactly";

    // Recording: the second is not added beside the first.
    guildlog::g_eventStore.Load();
    guildlog::g_eventStore.AddOrMerge(Online("Ann", T));
    guildlog::g_eventStore.AddOrMerge(Online("Ann", T + 30));
    // This event lies more than 30 s from both earlier times, so it becomes a second row, while
    // the one at T+30 folded into the first.
    guildlog::g_eventStore.AddOrMerge(Online("Ann", T + 61));
    EXPECT_EQ(guildlog::g_eventStore.Size(), 2u);
}

// Load bounds e0's cells: kind 9 becomes 8, from 300 becomes 255, to -4 becomes 0, and was and now
// are cut to 500 bytes. Its last cell 7 reads as missed. e2 and e4 fold into e1 and e3, and e1
// keeps its own time. e5 (no guild), e6 (time 0) and e7 (three cells) are the three unreadable
// rows.
TEST_F(GuildLog, StoredEventsReadWithinTheirBoundsAndOnceEach) {
    const std::string longText(600, 'w');
    m_files.PutWorld("[Guild Events]\r\ne.schema = 1\r\n"
                     "e0 = Main|Knights|1700000000|9|Ann|300|-4|" + longText + "|" + longText + "|7\r\n"
                     "e1 = Main|Knights|1700000020|1|Ann\r\n"
                     "e2 = main|KNIGHTS|1700000000|1|ANN\r\n"  // within 30 s of e1
                     "e3 = Main|Knights|1700000060|1|Ann\r\n"  // 40 s from e1
                     "e4 = Main|Knights|1700000080|1|Ann\r\n"  // 20 s from e3
                     "e5 = Main||1700000000|1|Ann\r\n"
                     "e6 = Main|Knights|0|1|Ann\r\n"
                     "e7 = Main|Knights|1700000000\r\n");
    guildlog::g_eventStore.Load();
    ASSERT_EQ(guildlog::g_eventStore.Size(), 3u);
    const Event& e = guildlog::g_eventStore.m_rows[0];
    EXPECT_EQ(e.kind, 8);
    EXPECT_EQ(e.from, 255);
    EXPECT_EQ(e.to, 0);
    EXPECT_EQ(e.was.size(), 500u);
    EXPECT_EQ(e.now.size(), 500u);
    EXPECT_TRUE(e.missed);
    EXPECT_EQ(guildlog::g_eventStore.m_rows[1].at, 1700000020);
    EXPECT_EQ(guildlog::g_eventStore.m_rows[2].at, 1700000060) << "e4 lies within 30 s of e3";
    EXPECT_EQ(guildlog::g_eventStore.m_problems, "3 rows could not be read and were left out");
}

TEST_F(GuildLog, ARemovalTakesAwayEveryEventOfItsKey) {
    guildlog::g_eventStore.Load();
    guildlog::g_eventStore.NoteRemovals(T);
    guildlog::g_eventStore.AddOrMerge(Online("Ann", T - 20));
    // The two events are 40 s apart, so both are kept as rows.
    guildlog::g_eventStore.AddOrMerge(Online("Ann", T + 20));
    ASSERT_EQ(guildlog::g_eventStore.Size(), 2u);
    const std::string gone =
        record::Join({"1800000000", "0", CellsOf(guildlog::g_eventStore, Online("Ann", T), record::kWriteShared)});
    // Each stored row lies within 30 s of the removed event's time T, so this one removal takes
    // both away.
    EXPECT_TRUE(guildlog::g_eventStore.TakeGone(gone, 1800000000));
    EXPECT_EQ(guildlog::g_eventStore.Size(), 0u);
    // The removal is in force: the event taken again is refused.
    EXPECT_EQ(guildlog::g_eventStore.Take(CellsOf(guildlog::g_eventStore, Online("Ann", T + 5)), 1, "peer", 1800000001), 4);
}

// A time seen as it happened, one not missed, beats a missed time. Between two of the same sort
// the earlier time is kept, and missed stays true only when both events were missed.
TEST_F(GuildLog, TakenEventsKeepTheTimeSeenAsItHappened) {
    const auto event = [](int64_t at, bool missed) {
        Event e = Online("Ann", at);
        e.missed = missed;
        return e;
    };
    const struct {
        Event kept;
        Event taken;
        int64_t at;
        bool missed;
    } cases[] = {
        {event(T, true), event(T + 10, false), T + 10, false},
        {event(T + 10, true), event(T, true), T, true},
        {event(T, false), event(T - 10, true), T, false},
        {event(T, false), event(T - 10, false), T - 10, false},
    };
    for (const auto& c : cases) {
        Event kept = c.kept;
        guildlog::MergeEvent(kept, c.taken);
        EXPECT_EQ(kept.at, c.at);
        EXPECT_EQ(kept.missed, c.missed);
    }
}

// The taken member wins when the later of its seen and left comes after the held seen. On the same
// moment, the lower rank number wins. A winning member brings its rank, left and note, but an
// empty note leaves the held note. first becomes the earliest non-zero value, seen the greater of
// the two, and mine is always the taken one. The held spelling of the name stays.
TEST_F(GuildLog, MembersMergeAndRank) {
    Member held{"Main", "Knights", "Ann", 3, 500, 1000, 900, 800, 0, false, "old", 100};
    const struct {
        const char* what;
        Member taken;
        int32_t rank;
        int64_t left;
        int64_t first;
        const char* note;
    } cases[] = {
        {"seen later", {"main", "knights", "ANN", 5, 400, 1200, 0, 0, 0, false, "", 0}, 5, 0, 400, "old"},
        {"left later than seen", {"Main", "Knights", "Ann", 4, 0, 0, 0, 0, 1100, true, "new", 200}, 4, 1100, 500, "new"},
        {"the same moment, a lower rank", {"Main", "Knights", "Ann", 1, 600, 1000, 0, 0, 0, false, "zzz", 100}, 1, 0, 500, "zzz"},
        {"the same moment, a higher rank", {"Main", "Knights", "Ann", 7, 600, 1000, 0, 0, 0, false, "aaa", 100}, 3, 0, 500, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Member kept = held;
        guildlog::MergeTakenMember(kept, c.taken);
        EXPECT_EQ(kept.name, "Ann");
        EXPECT_EQ(kept.rank, c.rank);
        EXPECT_EQ(kept.left, c.left);
        EXPECT_EQ(kept.first, c.first);
        EXPECT_EQ(kept.note, c.note);
        EXPECT_EQ(kept.seen, std::max(held.seen, c.taken.seen));
        EXPECT_EQ(kept.mine, c.taken.mine);
    }

    // Recording a held member replaces it whole.
    guildlog::g_memberStore.Load();
    guildlog::g_memberStore.AddOrMerge(held);
    Member recorded{"MAIN", "knights", "ann", 9, 0, 0, 0, 0, 0, false, "", 0};
    // The key matches without case, and the stored cells become exactly those of `recorded`,
    // capitals and zeroed times included.
    guildlog::g_memberStore.AddOrMerge(recorded);
    ASSERT_EQ(guildlog::g_memberStore.Size(), 1u);
    EXPECT_EQ(CellsOf(guildlog::g_memberStore, guildlog::g_memberStore.m_rows[0]),
              CellsOf(guildlog::g_memberStore, recorded));

    // Who goes first when the roster is trimmed.
    const auto member = [](int64_t left, bool mine, const char* note, int64_t seen) {
        return Member{"Main", "Knights", "X", 0, 0, seen, 0, 0, left, mine, note, 0};
    };
    EXPECT_TRUE(guildlog::MemberLessUsed(member(5, false, "", 900), member(0, false, "", 1)));
    EXPECT_FALSE(guildlog::MemberLessUsed(member(0, false, "", 1), member(5, true, "x", 900)));
    EXPECT_TRUE(guildlog::MemberLessUsed(member(0, false, "", 900), member(0, false, "a note", 1)));
    EXPECT_TRUE(guildlog::MemberLessUsed(member(0, false, "", 900), member(0, true, "", 1)));
    EXPECT_TRUE(guildlog::MemberLessUsed(member(0, true, "", 1), member(0, false, "n", 2)));
    EXPECT_FALSE(guildlog::MemberLessUsed(member(0, true, "", 2), member(0, false, "n", 2)));

    // A note is read back cut to 120 bytes; a row of 2 cells is left out.
    m_files.PutWorld("[Guild Members]\r\nm.schema = 1\r\nm0 = Main|Knights|Ann|3|1|2|3|4|5|1|" + std::string(200, 'n') +
                     "|7\r\nm1 = Main|Knights\r\nm2 = Main||Bob\r\n");
    Rebuild(guildlog::g_memberStore);
    guildlog::g_memberStore.Load();
    // m2, with an empty guild, is the second of the two unreadable rows.
    ASSERT_EQ(guildlog::g_memberStore.Size(), 1u);
    EXPECT_EQ(guildlog::g_memberStore.m_rows[0].note.size(), 120u);
    EXPECT_EQ(guildlog::g_memberStore.m_problems, "2 rows could not be read and were left out");
}

// EventText names ranks from the map and shows a missing or empty name as "rank N", while from and
// to hold the rank numbers. Going from 3 to 1 is a promotion, so a lower number is a higher rank.
// An unknown kind gives an empty text.
TEST_F(GuildLog, EventTexts) {
    const std::map<int32_t, std::string> ranks = {{1, "Knight"}, {3, "Squire"}, {4, ""}};
    const Event promoted = guildlog::RankEvent("Main", "Knights", "Ann", 3, 1, ranks, T);
    EXPECT_EQ(promoted.kind, guildlog::kPromoted);
    EXPECT_EQ(guildlog::EventText(promoted), "Ann was promoted from Squire to Knight");
    const Event demoted = guildlog::RankEvent("Main", "Knights", "Ann", 1, 4, ranks, T);
    EXPECT_EQ(demoted.kind, guildlog::kDemoted);
    EXPECT_EQ(guildlog::EventText(demoted), "Ann was demoted from Knight to rank 4");
    EXPECT_EQ(demoted.from, 1);
    EXPECT_EQ(demoted.to, 4);

    Event level = guildlog::MakeEvent("Main", "Knights", guildlog::kLevelChanged, T, "");
    level.from = 2;
    level.to = 3;
    const struct {
        Event event;
        const char* text;
    } texts[] = {
        {guildlog::GuildEvents("Main", "Knights", {}, 5, "hi", T)[0], "began watching the guild, at level 5"},
        {Online("Ann", T), "Ann came online"},
        {guildlog::MakeEvent("M", "K", guildlog::kWentOffline, T, "Ann"), "Ann went offline"},
        {guildlog::MakeEvent("M", "K", guildlog::kJoined, T, "Ann"), "Ann joined"},
        {guildlog::MakeEvent("M", "K", guildlog::kLeft, T, "Ann"), "Ann left or was removed"},
        {guildlog::MakeEvent("M", "K", guildlog::kMessageChanged, T, ""), "the message of the day changed"},
        {level, "the guild went from level 2 to 3"},
        {guildlog::MakeEvent("M", "K", 9, T, "Ann"), ""},
    };
    for (const auto& t : texts) EXPECT_EQ(guildlog::EventText(t.event), t.text);

    std::vector<Event> events = {guildlog::GuildEvents("Main", "Knights", {}, 5, "", T)[0]};
    for (const char* name : {"A", "B", "C", "D", "E"}) events.push_back(Online(name, T));
    // The began-watching event is neither listed nor counted in "more". The rest are listed up to
    // the limit, and "and N more" is added only when some are left out.
    EXPECT_EQ(guildlog::EventsText(events, 3), "A came online, B came online, C came online, and 2 more");
    EXPECT_EQ(guildlog::EventsText(events, 5), "A came online, B came online, C came online, D came online, E came online");
}

// GuildEvents compares the level and message with the held state. Messages are compared only on
// their first 500 bytes, and a level of 0 or an empty message brings no event. When both change,
// the level event comes before the message event, with the old message in was. Without a held
// state, one began-watching event comes, carrying the message cut to 500 bytes.
TEST_F(GuildLog, TheGuildsStateBringsEvents) {
    const std::string motd600 = std::string(500, 'm') + std::string(100, 'x');
    guildlog::GuildState state{true, 4, std::string(500, 'm')};
    EXPECT_TRUE(guildlog::GuildEvents("Main", "Knights", state, 4, motd600, T).empty())
        << "a message that differs only after byte 500";
    EXPECT_TRUE(guildlog::GuildEvents("Main", "Knights", state, 0, "", T).empty());
    const std::vector<Event> both = guildlog::GuildEvents("Main", "Knights", state, 5, "new", T);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].kind, guildlog::kLevelChanged);
    EXPECT_EQ(both[0].from, 4);
    EXPECT_EQ(both[0].to, 5);
    EXPECT_EQ(both[1].kind, guildlog::kMessageChanged);
    EXPECT_EQ(both[1].was, state.motd);
    EXPECT_EQ(both[1].now, "new");
    const std::vector<Event> first = guildlog::GuildEvents("Main", "Knights", {}, 3, motd600, T);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].to, 3);
    EXPECT_EQ(first[0].now.size(), 500u);
    EXPECT_EQ(first[0].at, T);
    EXPECT_EQ(first[0].guild, "Knights");
}

TEST_F(GuildLog, EventsAppliedToMembers) {
    Member ann{"Main", "Knights", "Ann", 3, 100, 200, 150, 120, 500, false, "", 0};
    // Each call applies one event for Ann at `at`. `to` carries the new rank, where used.
    const auto apply = [&](int32_t kind, int64_t at, int32_t to = 0) {
        Event e = guildlog::MakeEvent("Main", "Knights", kind, at, "Ann");
        e.to = to;
        return guildlog::ApplyEvent(&ann, e);
    };
    // The went-offline event sets offline, online and seen to its time and clears left.
    const Member offline = apply(guildlog::kWentOffline, 1000);
    EXPECT_EQ(offline.offline, 1000);
    EXPECT_EQ(offline.online, 1000);
    EXPECT_EQ(offline.seen, 1000);
    EXPECT_EQ(offline.left, 0);
    // The result still shows ann's own online of 150, so ApplyEvent left ann unchanged after the
    // previous call. An earlier came-online time moves neither online nor seen.
    const Member online = apply(guildlog::kCameOnline, 50);
    EXPECT_EQ(online.online, 150);
    EXPECT_EQ(online.seen, 200);
    // Joined with `to` 0 keeps the held rank, and with a non-zero `to` it sets the rank.
    EXPECT_EQ(apply(guildlog::kJoined, 300, 0).rank, 3);
    EXPECT_EQ(apply(guildlog::kJoined, 300, 2).rank, 2);
    EXPECT_EQ(apply(guildlog::kLeft, 300).left, 300);
    EXPECT_EQ(apply(guildlog::kPromoted, 300, 1).rank, 1);
    EXPECT_EQ(apply(guildlog::kMessageChanged, 300).name, "") << "guild-wide events concern no member";

    // Without a held member, a fresh one is built from the event, with first and seen at the event
    // time.
    const Member fresh = guildlog::ApplyEvent(nullptr, guildlog::MakeEvent("Main", "Knights", guildlog::kJoined, 77, "Bob"));
    EXPECT_EQ(fresh.name, "Bob");
    EXPECT_EQ(fresh.guild, "Knights");
    EXPECT_EQ(fresh.first, 77);
    EXPECT_EQ(fresh.seen, 77);
}

// NoteLine refuses a line whose server and guild match without case and whose text matches exactly
// within 2 s either way. A refused line is not appended. Three seconds apart, or a far-off time,
// is noted.
TEST_F(GuildLog, ALineRepeatedWithin2SecondsEitherWayIsNotedOnce) {
    const struct {
        int64_t after;  // seconds after the line seen
        bool noted;
    } cases[] = {{0, false}, {2, false}, {3, true}, {-2, false}, {-3, true}, {INT64_MAX / 2, true}};
    for (const auto& c : cases) {
        std::vector<guildlog::Line> lines{{T, "Main", "Knights", "Ann: hi"}};
        EXPECT_EQ(guildlog::NoteLine(lines, {T + c.after, "main", "KNIGHTS", "Ann: hi"}, 400), c.noted) << c.after;
        EXPECT_EQ(lines.size(), c.noted ? 2u : 1u) << c.after;
    }
}

TEST_F(GuildLog, LogLinesAreNotedOnceAndWrittenOnOneLine) {
    std::vector<guildlog::Line> lines;
    const auto line = [](int64_t at, const char* text) { return guildlog::Line{at, "Main", "Knights", text}; };
    EXPECT_TRUE(guildlog::NoteLine(lines, line(T, "Ann came online"), 400));
    EXPECT_FALSE(guildlog::NoteLine(lines, {T + 2, "MAIN", "knights", "Ann came online"}, 400));
    EXPECT_TRUE(guildlog::NoteLine(lines, line(T + 3, "Ann came online"), 400));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(guildlog::NoteLine(lines, line(T, ("line " + std::to_string(i)).c_str()), 400));
    EXPECT_TRUE(guildlog::NoteLine(lines, line(T + 3, "Ann came online"), 400)) << "only the last six are looked at";
    EXPECT_EQ(lines.size(), 9u);
    // The limit trims the oldest lines, so the list keeps four lines with the newest last.
    EXPECT_TRUE(guildlog::NoteLine(lines, line(T, "new"), 4));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back().text, "new");

    // LogLine writes the time shifted by the fake clock's UTC offset, then server, guild and text,
    // joined by tabs. A tab or line break inside a field becomes a space, and trailing blanks are
    // dropped. The fake clock is removed again after the checks.
    platform::FakeClock clock;
    clock.utcOffsetSeconds = 2 * 3600;
    platform::UseFakeClock(&clock);
    EXPECT_EQ(guildlog::LogLine({1700000000, "Main\t", "The\r\nKnights  ", "Ann\tcame online \n"}),
              "2023-11-15 00:13:20\tMain\tThe  Knights\tAnn came online");
    EXPECT_EQ(guildlog::LogLine({INT64_MIN, "M", "K", "t"}), "1900-01-00 00:00:00\tM\tK\tt");
    platform::UseFakeClock(nullptr);
}

}  // namespace
}  // namespace ashen::test
