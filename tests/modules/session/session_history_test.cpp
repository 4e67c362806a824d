// Past sessions: the texts of a session, when a session begins, goes on and
// ends, its time, kills and deaths from the server's messages, the store's
// eviction, and the page's totals, chart, list and forgetting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/skills.h"
#include "core/platform/platform.h"
#include "learned/sessionhistory.h"
#include "modules/session/session_history.h"
#include "tests/modules/session/session_fixture.h"
#include "tests/support/headless_frame.h"

namespace {

using pastsessions::Counts;
using session_test::Has;
using sessionhistory::Session;
using sessionhistory::g_store;

// 2026-03-14 12:00 UTC, 13:00 local: the fixture's start.
constexpr int64_t kStart = 1773489600;

// Tests the Past sessions module in two layers. The first is pure helpers: count and skill texts,
// finding the session to go on with, periods, hourly rates, chart values and totals, fed with rows
// made by Row. The second is fixture tests that enter a fake character, advance ticks with Play
// and check the store's rows, the module's status, its log lines and the drawn page. Row makes a
// session that ends at started plus seconds, with level 12 and 100 gold at both ends, so only what
// a test sets differs. The store is rebuilt by the fixture for each test.
Session Row(const std::string& character, int64_t started, int64_t seconds, int64_t experience = 0,
            const std::string& server = "Dawnmere") {
    Session row;
    row.character = character;
    row.server = server;
    row.started = started;
    row.ended = started + seconds;
    row.seconds = seconds;
    row.experience = experience;
    row.level_from = row.level_to = 12;
    row.gold_from = row.gold_to = 100;
    return row;
}

// Most first, with ties by name (Asp before Wolf). A zero count is dropped, and so is a name of
// only a comma and spaces. A limit of 2 keeps the two largest.
TEST(SessionHistoryTexts, CountsMostFirstWithinTheirLimits) {
    EXPECT_EQ(pastsessions::CountsText({{"Wolf", 3}, {"Bat", 5}, {"Asp", 3}, {"Rat", 0}, {" , ", 9}}, 8),
              "Bat 5, Asp 3, Wolf 3");
    EXPECT_EQ(pastsessions::CountsText({{"a", 1}, {"b", 2}, {"c", 3}}, 2), "c 3, b 2");
    // Each entry is 28 characters: 24 of text, two digits, a space and "1". Six entries with five
    // separators make 178, and a seventh would make 208, over 200, so six whole entries remain.
    Counts many;
    for (int i = 0; i < 30; ++i) many["Long name of a creature " + std::to_string(10 + i)] = 1;
    const std::string text = pastsessions::CountsText(many, 30);
    EXPECT_LE(text.size(), 200u);
    EXPECT_EQ(text.size(), 6 * 28 + 5 * 2u) << "whole entries only: " << text;

    // Alchemy has not risen and is left out. The current name with a comma is matched to the
    // stored name with a space in place of the comma, and the text uses the stored form.
    std::vector<ashen::game::Skill> skills(4);
    skills[0].name = "Mining";
    skills[0].level = 14;
    skills[1].name = "Fishing";
    skills[1].level = 9;
    skills[2].name = "Alchemy";
    skills[2].level = 3;
    skills[3].name = "New, Skill";
    skills[3].level = 5;
    EXPECT_EQ(pastsessions::SkillsText({{"Mining", 12}, {"Fishing", 6}, {"Alchemy", 3}, {"New  Skill", 4}}, skills),
              "Fishing 6>9, Mining 12>14, New  Skill 4>5");
}

TEST(SessionHistoryTexts, KilledAndMapsTextsHoldEntriesUpToExactly200Characters) {
    // The killed text (8 entries) and the maps text (5): entries of a
    // one-digit count whose names fill 200 characters with the ", " between
    // them, and then one character more.
    for (const size_t most : {size_t{8}, size_t{5}}) {
        for (const size_t over : {size_t{0}, size_t{1}}) {
            Counts counts;
            std::vector<std::string> entries;
            // The 200 characters less the separators are split as evenly as possible. For 8
            // entries, 186 gives six of 23 and two of 24. For 5 entries, 192 gives five of 38.
            size_t left = 200 - 2 * (most - 1);
            for (size_t i = 0; i < most; ++i) {
                const size_t entry = left / (most - i);
                std::string name = std::string(1, static_cast<char>('A' + i)) + std::string(entry - 3, 'x');
                if (i + 1 == most) name += std::string(over, 'x');
                // Counts fall from 9, so CountsText's most-first order is the order built here and
                // the whole text can be compared directly.
                counts[name] = static_cast<int64_t>(9 - i);
                entries.push_back(name + " " + std::to_string(9 - i));
                left -= entry;
            }
            std::string whole;
            for (size_t i = 0; i < most; ++i) whole += (i ? ", " : "") + entries[i];
            ASSERT_EQ(whole.size(), 200 + over);
            const std::string text = pastsessions::CountsText(counts, most);
            if (over == 0) {
                EXPECT_EQ(text, whole) << most << " entries of exactly 200 characters";
            } else {
                // With one character too many, the whole last entry and its separator go, not a
                // part of it.
                EXPECT_EQ(text, whole.substr(0, whole.rfind(", "))) << most << " entries of 201: the last one goes";
            }
        }
    }
}

TEST(SessionHistoryTexts, TheSessionToGoOnWith) {
    const std::vector<Session> rows = {Row("Wren", 1000, 100),                 // ended 1100
                                       Row("Wren", 1050, 60),                  // ended 1110
                                       Row("Wren", 1200, 10, 0, "Other"),      // another server
                                       Row("Moss", 1000, 150)};
    struct Case {
        const char* character;
        const char* server;
        int64_t t;
        int found;
    };
    // A session is found for the same character and server up to 600 s after its end. Of two, the
    // later-ended is taken (index 1). At 1040 only the first has begun. Moss at 1100 is still
    // within its own session, which ends at 1150.
    const Case cases[] = {{"Wren", "Dawnmere", 1700, 1},  // 590 s after the later end
                          {"Wren", "Dawnmere", 1710, 1},  // exactly 600
                          {"Wren", "Dawnmere", 1711, -1}, // 601
                          {"Wren", "Dawnmere", 1040, 0},  // the second has not begun yet
                          {"Wren", "Other", 1300, 2},    {"Moss", "Dawnmere", 1100, 3},
                          {"Nobody", "Dawnmere", 1100, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(pastsessions::FindContinued(rows, c.character, c.server, c.t), c.found) << c.character << " at " << c.t;
}

TEST(SessionHistoryPage, PeriodsRatesAndTheChart) {
    // The clock is set an hour east of UTC, so Today starts 13 hours back. The 7-day and 30-day
    // periods are 604800 and 2592000 seconds before now. The fake clock is removed at once, before
    // the asserts.
    ashen::platform::FakeClock clock;
    clock.unixSeconds = kStart;
    clock.utcOffsetSeconds = 3600;
    ashen::platform::UseFakeClock(&clock);
    const std::vector<pastsessions::Period> periods = pastsessions::Periods(kStart);
    ashen::platform::UseFakeClock(nullptr);
    ASSERT_EQ(periods.size(), 3u);
    EXPECT_STREQ(periods[0].label, "Today");
    EXPECT_EQ(periods[0].start, kStart - 13 * 3600) << "local midnight";
    EXPECT_EQ(periods[1].start, kStart - 604800);
    EXPECT_EQ(periods[2].start, kStart - 2592000);

    // Value times 3600 over seconds: 1000 in 300 s gives 12000, and 10 in 7200 s gives 5. A loss
    // is kept negative here.
    EXPECT_EQ(pastsessions::RatePerHour(1000, 300), 12000);
    EXPECT_EQ(pastsessions::RatePerHour(-7, 3600), -7);
    EXPECT_EQ(pastsessions::RatePerHour(10, 7200), 5);

    std::vector<Session> rows;
    // Sorted newest first by start, 5001 then 5000. The chart skips the 299 s session and takes
    // the newest 40 that remain: row 46 and rows 44 down to 6. Row 6's 600 in 300 s is 7200 an
    // hour, and row 46's loss shows as 0.
    for (int i = 0; i < 45; ++i) rows.push_back(Row("Wren", 1000 + i, 300, 100 * i));
    rows.push_back(Row("Wren", 5000, 299, 99999));   // too short
    rows.push_back(Row("Wren", 5001, 3600, -500));   // a loss shows as 0
    const std::vector<size_t> newestFirst = pastsessions::SessionsOf(rows, "Wren");
    EXPECT_EQ(newestFirst[0], 46u);
    EXPECT_EQ(newestFirst[1], 45u);
    const std::vector<float> rates = pastsessions::ChartRates(rows, newestFirst);
    ASSERT_EQ(rates.size(), 40u);
    EXPECT_EQ(rates.back(), 0.0f) << "the newest on the right";
    EXPECT_EQ(rates.front(), 100 * 6 * 12.0f) << "the oldest of the last 40";
    EXPECT_EQ(pastsessions::SessionsOf(rows, "Moss").size(), 0u);

    // Rows starting from 1040 are i 40 to 44 and the two later ones. The short session counts in
    // totals though not in the chart.
    const pastsessions::Totals totals = pastsessions::Sum(rows, "Wren", 1040);
    EXPECT_EQ(totals.sessions, 7);
    EXPECT_EQ(totals.seconds, 5 * 300 + 299 + 3600);
}

class PastSessions : public session_test::SessionModules {
protected:
    // A "CombatText" message of that sub-kind about an object, `size` bytes long.
    static ashen::sim::ServerMessage CombatText(uint8_t kind, uint32_t id, size_t size = 8) {
        // The first byte holds the sub-kind and the next three the id's low three bytes, least
        // significant first. Bodies under 4 bytes carry only the sub-kind; the 7-byte one used
        // below still has the id.
        std::string body(size, '\0');
        body[0] = static_cast<char>(kind);
        if (size >= 4) {
            body[1] = static_cast<char>(id & 0xFF);
            body[2] = static_cast<char>(id >> 8 & 0xFF);
            body[3] = static_cast<char>(id >> 16 & 0xFF);
        }
        return {104, body};
    }
    void AddWolf(uint32_t id, const std::string& name = "Wolf") {
        m_game.AddObject({.id = id, .type = 1, .x = 101, .y = 100, .map = 1, .health = 30, .maxHealth = 30,
                          .flags = 1, .name = name});
    }
    std::string Status() { return StatusOf("Session History"); }
};

// After 1 s and then 5 s in the world the module still waits and writes nothing. The next second
// writes the row with the arrival's level, the 250 gold carried and 5000 experience.
TEST_F(PastSessions, ASessionBeginsFiveSecondsAfterTheCharacterArrives) {
    StartModules();
    Play(1000);
    EXPECT_EQ(Status(), "not in the world");
    Enter(Wren());
    Play(1000);
    EXPECT_EQ(Status(), "waiting for the character sheet");
    Play(4000);
    EXPECT_EQ(Status(), "waiting for the character sheet");
    EXPECT_TRUE(g_store.m_rows.empty());
    Play(1000);
    EXPECT_TRUE(Logged("Session History: a session of Wren began"));
    ASSERT_EQ(g_store.m_rows.size(), 1u);
    const Session& row = g_store.m_rows[0];
    EXPECT_EQ(row.character, "Wren");
    EXPECT_EQ(row.server, "Dawnmere");
    EXPECT_EQ(row.level_from, 12);
    EXPECT_EQ(row.gold_from, 250);
    EXPECT_EQ(row.experience_at, 5000);
    Play(1000);
    EXPECT_EQ(Status(), "recording Wren: 1 s, 0 kills");
    const auto hold = ashen::internal::LockHost();
    EXPECT_EQ(Hosted("Session History")->StateNow(), 3);
}

TEST_F(PastSessions, PlayedTimeKillsAndDeaths) {
    Enter(Wren());
    StartModules();
    Play(6000);
    ASSERT_EQ(g_store.m_rows.size(), 1u);
    EXPECT_EQ(Status(), "recording Wren: 1 s, 0 kills");
    // Ticks 1.5 s apart: 1 s (0.5 s carried), then 2 s; a tick 45 s late counts 30 s.
    Play(1500, 1500);
    EXPECT_EQ(Status(), "recording Wren: 2 s, 0 kills");
    Play(1500, 1500);
    EXPECT_EQ(Status(), "recording Wren: 4 s, 0 kills");
    Play(45000, 45000);
    EXPECT_EQ(Status(), "recording Wren: 34 s, 0 kills");

    // A wolf named, then killed after it is gone; a short message counts
    // nothing; a kill of an object never named counts without a name.
    AddWolf(3001);
    m_game.Receive({CombatText(1, 3001)});
    m_game.RemoveObject(3001);
    // Of these, three count as kills. The 7-byte message counts nothing, and the id is forgotten
    // after the first named kill, so only one kill carries the wolf's name and the later ones
    // count without one.
    m_game.Receive({CombatText(7, 3001, 7), CombatText(7, 3001), CombatText(7, 3001), CombatText(7, 4444),
                    CombatText(10, 3001), CombatText(3, 3001), {70, "\x01"}});
    Play(1000);
    EXPECT_EQ(Status(), "recording Wren: 35 s, 3 kills");
    const Session& row = g_store.m_rows[0];
    EXPECT_EQ(row.kills, 3);
    EXPECT_EQ(row.killed, "Wolf 1") << "the id was forgotten after the first kill";
    EXPECT_EQ(row.deaths, 1) << "a death is written at the next tick";
    // The time on map 1 equals the whole 35 s of the session.
    EXPECT_EQ(row.maps, "map 1 35");
}

TEST_F(PastSessions, BackWithinTenMinutesTheSessionGoesOn) {
    Enter(Wren());
    m_game.SetSkill(0, "Mining", 12);
    StartModules();
    // About a minute of 1 s ticks: experience rises 7000 - 5000 = 2000 and Mining goes 12 > 14
    // before leaving.
    Play(66000, 1000);
    m_game.SetLevel(13, 7000);
    m_game.SetSkill(0, "Mining", 14);
    Play(16000, 1000);
    m_game.LeaveWorld();
    Play(1000);
    EXPECT_TRUE(Logged("Session History: Wren left the world after 1 min"));
    EXPECT_EQ(Status(), "not in the world");
    ASSERT_EQ(g_store.m_rows.size(), 1u);
    const Session before = g_store.m_rows[0];
    EXPECT_EQ(before.level_to, 13);
    EXPECT_EQ(before.experience, 2000);
    EXPECT_EQ(before.skills, "Mining 12>14");

    // 590 s after the last write the session goes on (the 5 s wait included).
    Play(585000, 5000);
    // Arriving with 7100 experience adds 100 to the stored 2000, and the second in the world adds
    // 1 to the seconds.
    Enter(Wren(), 13, 7100);
    Play(7000, 1000);
    EXPECT_TRUE(Logged("Session History: going on with the session of Wren that began 03-14 13:00"));
    m_game.LeaveWorld();
    Play(1000);
    ASSERT_EQ(g_store.m_rows.size(), 1u);
    EXPECT_EQ(g_store.m_rows[0].started, before.started);
    EXPECT_EQ(g_store.m_rows[0].seconds, before.seconds + 1);
    EXPECT_EQ(g_store.m_rows[0].experience, 2100);
    EXPECT_EQ(g_store.m_rows[0].skills, "Mining 12>14") << "the stored rise is carried on";

    // 610 s away: a new session.
    Play(604000, 5000);
    Enter(Wren(), 13, 7100);
    Play(6000, 1000);
    EXPECT_EQ(g_store.m_rows.size(), 2u);
    // The same name on another server never goes on with this one.
    Enter({.name = "Wren", .server = "Elsewhere"});
    Play(1000);
    EXPECT_EQ(g_store.m_rows.size(), 3u) << "no wait between two characters";
}

TEST_F(PastSessions, AFullStoreLetsTheEarliestBegunGoAndTheStopWritesTheWorldFile) {
    StartModules();
    // Five hundred rows fill the store. Wren's session makes Old 0, the earliest begun, go while
    // the count stays at 500, and Wren's row is appended last.
    for (int i = 0; i < 500; ++i) g_store.AddOrMerge(Row("Old " + std::to_string(i), kStart - 100000 + i, 60));
    ASSERT_EQ(g_store.m_rows.size(), 500u);
    Enter(Wren());
    Play(7000);
    ASSERT_EQ(g_store.m_rows.size(), 500u);
    for (const Session& row : g_store.m_rows) EXPECT_NE(row.character, "Old 0");
    EXPECT_EQ(g_store.m_rows.back().character, "Wren");
    ASSERT_EQ(Stop(), 1);
    const std::string world = Read("Tarnwick.world.ini");
    EXPECT_TRUE(Has(world, "[Session History]")) << world;
    // The world file holds the module's section, with server and character between bars.
    EXPECT_TRUE(Has(world, "|Dawnmere|Wren|")) << world;
}

TEST_F(PastSessions, AnEmptyStoreSaysHowSessionsBegin) {
    StartModules();
    const std::string page = DrawPage("Past sessions");
    EXPECT_TRUE(Has(page, "No session yet. The first one is written a few seconds after a character enters the world."))
        << page;
    EXPECT_FALSE(Has(page, "Totals"));
}

TEST_F(PastSessions, TotalsByPeriodAndCharacter) {
    StartModules();
    // The first Wren row began ten minutes before midnight. Periods go by start, so it is not in
    // Today, though it runs past midnight.
    const int64_t midnight = kStart - 13 * 3600;
    g_store.AddOrMerge(Row("Wren", midnight - 600, 1200, 6000));       // began 23:50 yesterday
    g_store.AddOrMerge(Row("Wren", midnight + 3600, 299, 100));        // today, short
    g_store.AddOrMerge(Row("Moss", midnight + 7200, 3600, 1800));      // today
    g_store.AddOrMerge(Row("Moss", kStart - 20 * 86400, 600, 600, "Elsewhere"));
    std::string page = DrawPage("Past sessions");
    // Wren's short session counts 100 experience in Today yet shows 0 beside it. Over 7 days its
    // 1200 + 299 s floor to 24 min. Moss's 30 days sum both servers: 4200 s is 1 h 10 min and
    // 2,400 experience.
    for (const char* row : {"| Today | Moss | 1 | 1 h 00 min | 1,800 | 1,800 | 0 | 0 | 0",
                            "| | Wren | 1 | 4 min | 100 | 0 | 0 | 0 | 0", "| | together | 2 | 1 h 04 min | 1,900 |",
                            "| Last 7 days | Moss | 1 |", "| | Wren | 2 | 24 min | 6,100 |",
                            "| Last 30 days | Moss | 2 | 1 h 10 min | 2,400 |", "| | together | 4 |"})
        EXPECT_TRUE(Has(page, row)) << row << " in " << page;

    // One character chosen: its rows only, every server summed, no "together".
    using ashen::test::ItemId;
    using ashen::test::Press;
    using ashen::test::WindowId;
    Press(ItemId(WindowId(), {"Character"}));
    Press(ItemId(WindowId("##Combo_00"), {0, "##character"}));  // Moss, before Wren
    page = DrawPage("Past sessions");
    EXPECT_TRUE(Has(page, "| Last 30 days | Moss | 2 |")) << page;
    EXPECT_FALSE(Has(page, "Wren |")) << page;
    EXPECT_FALSE(Has(page, "together")) << page;
}

TEST_F(PastSessions, TheChartAndTheListWithTheLiveSession) {
    Enter(Wren());
    StartModules();
    // Only the two Wren rows are five minutes or more. The best is 3000 in an hour, and 500 in
    // half an hour is 1,000 an hour. Moss's short row shows 12 > 14, gold 100 to 40 as -60, and no
    // rate.
    g_store.AddOrMerge(Row("Wren", kStart - 7200, 3600, 3000));
    g_store.AddOrMerge(Row("Wren", kStart - 3600, 1800, 500));
    Session rise = Row("Moss", kStart - 5000, 299, 50);
    rise.level_from = 12;
    rise.level_to = 14;
    rise.gold_to = 40;
    g_store.AddOrMerge(rise);
    Play(7000);
    const std::string page = DrawPage("Past sessions");
    for (const char* part : {"--- Experience per hour", "The last 2 sessions of five minutes or more, the newest on the "
                             "right. The best made 3,000 an hour.",
                             "| Wren (now) |", "| Moss | 4 min | 12 > 14 | 50 | - | -60 | - | 0 | 0 |",
                             "| Wren | 1 h 00 min | 12 | 3,000 | 3,000 | 0 | 0 | 0 | 0 |", "[ Forget this session ]"})
        EXPECT_TRUE(Has(page, part)) << part << " in " << page;
}

TEST_F(PastSessions, ForgettingOneSessionOrEveryOneOfACharacter) {
    using ashen::test::ItemId;
    using ashen::test::Press;
    using ashen::test::WindowId;
    Enter(Wren());
    StartModules();
    g_store.AddOrMerge(Row("Moss", kStart - 9000, 600));
    g_store.AddOrMerge(Row("Moss", kStart - 8000, 600, 0, "Elsewhere"));
    Play(7000);
    ASSERT_EQ(g_store.m_rows.size(), 3u);
    // Forgetting must raise the store's generation.
    const int32_t generation = g_store.Generation();
    DrawPage("Past sessions");
    // The list, newest first: the live session of Wren, then Moss's two.
    Press(ItemId(WindowId(), {"sessions", 0, "Forget this session"}));
    ASSERT_EQ(g_store.m_rows.size(), 2u);
    EXPECT_GT(g_store.Generation(), generation);
    EXPECT_FALSE(Logged("Session History: Wren left the world after 2 s")) << "forgetting the live one logs nothing";
    Play(1000);
    EXPECT_EQ(g_store.m_rows.size(), 3u) << "the next tick begins a new session for Wren";

    Press(ItemId(WindowId(), {"Character"}));
    Press(ItemId(WindowId("##Combo_00"), {0, "##character"}));  // Moss, before Wren
    // The id is taken once and pressed twice: first without Really checked, then with it.
    const unsigned forgetAll = ItemId(WindowId(), {"##forget all"});
    Press(forgetAll);
    EXPECT_EQ(g_store.m_rows.size(), 3u) << "not without Really";
    Press(ItemId(WindowId(), {"Really"}));
    Press(forgetAll);
    // Both Moss rows go, on either server, and only the new Wren row is left.
    EXPECT_EQ(g_store.m_rows.size(), 1u);
    EXPECT_TRUE(Logged("Session History: forgot the 2 sessions of Moss"));
    const std::string page = DrawPage("Past sessions");
    EXPECT_TRUE(Has(page, "everyone")) << "the choice is back to everyone: " << page;
    EXPECT_FALSE(Has(page, "Forget all of")) << page;
}

// Characters' names drawn as they stand in the Character box, its list and
// the button that forgets one's sessions: a name a label would cut at "##",
// one differing from it only after "##" (another choice, forgotten apart),
// one with "###" and "%s".
TEST_F(PastSessions, CharacterNamesShowWholeAndArePickedApart) {
    using ashen::test::FrameText;
    using ashen::test::ItemId;
    using ashen::test::Press;
    using ashen::test::WindowId;
    StartModules();
    // Names with "##", "###" and "%s" must be drawn as they stand in the box, the list and the
    // button.
    const std::vector<std::string> names = {"Bat ###x %s", "Rat##2", "Rat##3"};  // in the list's order
    for (size_t i = 0; i < names.size(); ++i)
        g_store.AddOrMerge(Row(names[i], kStart - 9000 + 1000 * static_cast<int64_t>(i), 600));
    for (size_t i = 0; i < names.size(); ++i) {
        DrawPage("Past sessions");
        Press(ItemId(WindowId(), {"Character"}));
        // Each name appears whole as a line of the open list.
        for (const std::string& name : names) EXPECT_TRUE(Has(FrameText(), name + "\n")) << name << FrameText();
        Press(ItemId(WindowId("##Combo_00"), {static_cast<int>(i), "##character"}));
        const std::string page = DrawPage("Past sessions");
        EXPECT_TRUE(Has(page, "{ " + names[i] + " } Character")) << page;
        EXPECT_TRUE(Has(page, "[ Forget all of " + names[i] + " ]")) << page;
        for (size_t j = 0; j < names.size(); ++j)
            EXPECT_EQ(Has(page, "| " + names[j] + " |"), i == j) << names[j] << " with " << names[i] << " chosen";
    }
    // Rat##2's sessions forgotten, Rat##3's kept.
    Press(ItemId(WindowId(), {"Character"}));
    // Index 1 is Rat##2. Only its row is forgotten, so Bat's and Rat##3's remain.
    Press(ItemId(WindowId("##Combo_00"), {1, "##character"}));
    Press(ItemId(WindowId(), {"Really"}));
    Press(ItemId(WindowId(), {"##forget all"}));
    ASSERT_EQ(g_store.m_rows.size(), 2u);
    for (const Session& row : g_store.m_rows) EXPECT_NE(row.character, "Rat##2");
}

}  // namespace
