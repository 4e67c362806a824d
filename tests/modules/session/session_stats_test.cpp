// This session: its texts, a scenario of passes over the fake world, the
// Session window and the page, and the sessions log.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/platform/platform.h"
#include "core/text/text.h"
#include "modules/session/session_stats.h"
#include "tests/modules/session/session_fixture.h"
#include "tests/support/headless_frame.h"

namespace {

namespace game = ashen::game;
using session_test::Has;

// DurationText rounds to whole seconds and shows at least "1 s", so 0 and 499 both read "1 s".
// 59500 rounds to 60 s and moves to minutes. Minutes are rounded too: 89500 ms is 1.49 min but
// reads "2 min", so the seconds are rounded before the minutes are. From 3599500 ms the text turns
// to hours with two-digit minutes, and past 999 h 59 min it reads "over 999 h". Any negative input
// gives "-".
TEST(SessionTexts, DurationsNumbersAndLevels) {
    const std::pair<int64_t, const char*> durations[] = {
        {-1, "-"},          {0, "1 s"},           {499, "1 s"},          {59499, "59 s"},
        {59500, "1 min"},   {89499, "1 min"},     {89500, "2 min"},      {3599499, "60 min"},
        {3599500, "1 h 00 min"}, {5400000, "1 h 30 min"}, {3599999499, "999 h 59 min"}, {3599999500, "over 999 h"}};
    for (const auto& [ms, text] : durations) EXPECT_EQ(sessionstats::DurationText(ms), text) << ms;
    // HoursText follows the same texts from a count of hours: 0.99 h is 59.4 min and reads "59
    // min", and 0 still reads "1 min". Negative and NaN inputs read "-", while infinity reads
    // "over 999 h".
    const std::pair<double, const char*> hours[] = {{0, "1 min"},      {0.99, "59 min"}, {1.0, "1 h 00 min"},
                                                    {2.5, "2 h 30 min"}, {999.5, "over 999 h"}, {-0.1, "-"},
                                                    {std::numeric_limits<double>::quiet_NaN(), "-"},
                                                    {std::numeric_limits<double>::infinity(), "over 999 h"}};
    for (const auto& [h, text] : hours) EXPECT_EQ(sessionstats::HoursText(h), text) << h;
    // GroupedNumber puts a comma between each group of three digits, keeps the minus sign ahead of
    // the digits, and leaves numbers under 1000 bare.
    EXPECT_EQ(sessionstats::GroupedNumber(999), "999");
    EXPECT_EQ(sessionstats::GroupedNumber(1234567), "1,234,567");
    EXPECT_EQ(sessionstats::GroupedNumber(-1000), "-1,000");
    EXPECT_EQ(sessionstats::GroupedNumber(0), "0");
    // LevelText shows the gain in brackets with the base level taken as level minus gain, so 13
    // with 3 gives "10+3". A gain of zero or below shows the bare level.
    EXPECT_EQ(sessionstats::LevelText(13, 3), "13 (10+3)");
    EXPECT_EQ(sessionstats::LevelText(13, 0), "13");
    EXPECT_EQ(sessionstats::LevelText(13, -2), "13");
}

// The sessions log's lines, byte for byte, each ending as text lines end here.
TEST(SessionsLog, TheLinesOfAnEndedSession) {
    // A session built by hand, 26 s long: the log is asked for at 36000 and the session started at
    // 10000.
    sessionstats::Session s;
    s.running = true;
    s.character = "Wren";
    s.started = 10000;
    s.experienceAtStart = 5000;
    s.experience = 5600;
    s.goldAtStart = 250;
    s.gold = 250;
    s.level = s.levelAtStart = 12;
    // The counted seconds add up to 17+1+6+1 = 25. Working is 17/25 = 68%, and walking and idle
    // are 1/25 = 4% each. The 6 bank or merchant seconds get no percentage, and the trip count is
    // printed instead.
    s.working = 17;
    s.walking = 1;
    s.atBankOrMerchant = 6;
    s.idle = 1;
    s.trips = 2;
    // The cells are gained, banked, sold and used, the order Summary also prints. Ore's 3 gained
    // over 26000 ms (0.00722 h) makes 3 / 0.00722 = 415.4, printed as 415/h. The tally lines come
    // out in name order, not in the order they were set.
    s.tallies["Ore"] = {3, 6, 1, 0};
    s.tallies["Cloth"] = {0, 3, 0, 0};
    s.tallies["Gem"] = {0, 0, 0, 1};
    // Only the date, the hour and the minute of this local time reach the first line; the seconds
    // do not.
    const ashen::platform::LocalTime local{2026, 3, 14, 13, 5, 9, 0, 6};
    // Every log line ends with the platform's line end, the last one included, so sessions
    // appended one after another stay on separate lines.
    const std::string end = ashen::text::kLineEnd;
    EXPECT_EQ(sessionstats::LogText(s, local, 10000 + 26000),
              "2026-03-14 13:05  Wren  0.01 h  exp +600  gold +0  levels +0  deaths 0" + end +
                  "    time: working 68%, walking 4%, idle 4%; trips to the bank or a merchant 2" + end +
                  "    Cloth                        gained 0 (0/h), banked 3, sold 0, used 0" + end +
                  "    Gem                          gained 0 (0/h), banked 0, sold 0, used 1" + end +
                  "    Ore                          gained 3 (415/h), banked 6, sold 1, used 0" + end);
    // 0.003 hours or less: no rate; losses with their sign; no time counted.
    sessionstats::Session young;
    // The CR and LF inside the name each come out as a space, so a name cannot break one log line
    // into two.
    young.character = "Moss\r\nof the Fens";
    young.started = 0;
    young.goldAtStart = 100;
    young.gold = 75;
    young.deaths = 2;
    young.level = 3;
    young.levelAtStart = 4;
    young.tallies["Gold"] = {75, 0, 0, 100};
    // 10800 ms is 0.003 h, so Gold's 75 gained shows "0/h" instead of a huge rate. Gold 75 - 100 =
    // -25 and levels 3 - 4 = -1 keep their minus signs, while the "+0" values keep a plus.
    EXPECT_EQ(sessionstats::LogText(young, local, 10800),
              "2026-03-14 13:05  Moss  of the Fens  0.00 h  exp +0  gold -25  levels -1  deaths 2" + end +
                  "    time: working 0%, walking 0%, idle 0%; trips to the bank or a merchant 0" + end +
                  "    Gold                         gained 75 (0/h), banked 0, sold 0, used 100" + end);
}

// The fixture that hosts the modules over the fake world, with helpers that read the player's
// things, flatten a session to one string and switch the Session window.
class ThisSession : public session_test::SessionModules {
protected:
    // The object id of the thing of that name the player carries; 0 when none.
    static uint32_t Carried(const std::string& name) {
        // The first carried thing with a matching name wins.
        for (const game::Item& item : game::ContainerContents(game::PlayerObjectId(), 3))
            if (item.name == name) return item.objectId;
        return 0;
    }
    // Each tally is written as "name gained/banked/sold/used", joined with "; " in the tallies'
    // own order, then the five counters follow. With no tallies the string begins with " |
    // working", as the first step expects.
    static std::string Summary(const sessionstats::Session& s) {
        std::vector<std::string> tallies;
        for (const auto& [name, t] : s.tallies)
            tallies.push_back(name + " " + std::to_string(t.gained) + "/" + std::to_string(t.banked) + "/" +
                              std::to_string(t.sold) + "/" + std::to_string(t.used));
        return ashen::text::Join(tallies, "; ") + " | working " + std::to_string(s.working) + " walking " +
               std::to_string(s.walking) + " bank " + std::to_string(s.atBankOrMerchant) + " idle " +
               std::to_string(s.idle) + " trips " + std::to_string(s.trips);
    }
    ashen::Module* SessionModule() { return Hosted("Session"); }
    void SwitchWindow(bool on) {
        // The switch is thrown while the host lock is held; the guard keeps the lock until the
        // function returns.
        const auto hold = ashen::internal::LockHost();
        ashen::internal::SwitchByUser(*SessionModule(), on);
    }
};

// One pass a second over the fake world: what came in and went out, the
// trips, and the second each pass adds to one counter.
TEST_F(ThisSession, PassesOverTheFakeWorld) {
    Enter(Wren());
    StartModules();
    sessionstats::Session s;
    int64_t now = 10000;
    // The first Tick in the world starts the session and takes its starting character, gold,
    // experience and carried counts from the fake player.
    sessionstats::Tick(s, now);
    ASSERT_TRUE(s.running);
    EXPECT_EQ(s.character, "Wren");
    EXPECT_EQ(s.goldAtStart, 250);
    EXPECT_EQ(s.experienceAtStart, 5000);
    // The pouch itself is not among the counts, while the things inside it are.
    EXPECT_EQ(s.carried, (sessionstats::Counts{{"Gem", 3}, {"Gold", 250}, {"Ore", 5}, {"Short Sword", 1}}))
        << "bags are not counted, what is in them is";

    const uint32_t ore = Carried("Ore");
    const uint32_t gem = Carried("Gem");
    // The pouch's id is read now because a later step closes it.
    const uint32_t pouch = Carried("Pouch");
    uint32_t cloth = 0;
    // Each step applies its change, then runs its passes one second apart, then compares Summary
    // and the activity text with the expected ones.
    struct Step {
        const char* what;
        std::function<void()> change;
        int passes;
        const char* summary;
        const char* activity;
    };
    // The trace runs as follows. Ore going from 5 to 8 is gained 3, and one tile of movement adds
    // a walking second. Standing still counts as working for ten passes, and the eleventh counts
    // as idle. Opening the bank counts trip 1, and ore going from 8 to 2 there is banked 6. Cloth
    // put into the bag at the bank adds a zero Cloth tally. A shop counts trip 2, and ore going
    // from 2 to 1 there is sold 1. A bank opened while the shop is open adds no trip, and cloth
    // going from 4 to 1 is banked 3. A gem dropping outside both is used 1.
    const Step steps[] = {
        {"just begun", [] {}, 1, " | working 1 walking 0 bank 0 idle 0 trips 0", "playing"},
        {"ore mined", [&] { m_game.SetStack(ore, 8); }, 1, "Ore 3/0/0/0 | working 2 walking 0 bank 0 idle 0 trips 0",
         "playing"},
        {"a step", [&] { m_game.MoveObject(1001, 101, 100, 1); }, 1,
         "Ore 3/0/0/0 | working 2 walking 1 bank 0 idle 0 trips 0", "playing"},
        {"ten seconds standing", [] {}, 10, "Ore 3/0/0/0 | working 12 walking 1 bank 0 idle 0 trips 0", "playing"},
        {"more than ten", [] {}, 1, "Ore 3/0/0/0 | working 12 walking 1 bank 0 idle 1 trips 0", "playing"},
        {"the bank opens", [&] { m_game.OpenContainer(game::BankContainerId, {{.name = "Cloth", .count = 4}}); }, 1,
         "Ore 3/0/0/0 | working 12 walking 1 bank 1 idle 1 trips 1", "at the bank"},
        {"ore banked", [&] { m_game.SetStack(ore, 2); }, 1, "Ore 3/6/0/0 | working 12 walking 1 bank 2 idle 1 trips 1",
         "at the bank"},
        {"cloth taken out",
         [&] { cloth = m_game.PutThing(1001, {.name = "Cloth", .count = 4}); }, 1,
         "Cloth 0/0/0/0; Ore 3/6/0/0 | working 12 walking 1 bank 3 idle 1 trips 1", "at the bank"},
        {"the bank closes", [&] { m_game.CloseContainer(game::BankContainerId); }, 1,
         "Cloth 0/0/0/0; Ore 3/6/0/0 | working 13 walking 1 bank 3 idle 1 trips 1", "playing"},
        {"a shop opens", [&] { m_game.OpenShop(false, "Armourer", 119, {}); }, 1,
         "Cloth 0/0/0/0; Ore 3/6/0/0 | working 13 walking 1 bank 4 idle 1 trips 2", "at Armourer"},
        {"ore sold", [&] { m_game.SetStack(ore, 1); }, 1,
         "Cloth 0/0/0/0; Ore 3/6/1/0 | working 13 walking 1 bank 5 idle 1 trips 2", "at Armourer"},
        {"bank beside the shop",
         [&] {
             m_game.OpenContainer(game::BankContainerId, {});
             m_game.SetStack(cloth, 1);
         },
         1, "Cloth 0/3/0/0; Ore 3/6/1/0 | working 13 walking 1 bank 6 idle 1 trips 2", "at Armourer"},
        {"both closed, a gem used",
         [&] {
             m_game.CloseShop();
             m_game.CloseContainer(game::BankContainerId);
             m_game.SetStack(gem, 2);
         },
         1, "Cloth 0/3/0/0; Gem 0/0/0/1; Ore 3/6/1/0 | working 14 walking 1 bank 6 idle 1 trips 2", "playing"},
        {"the pouch closes", [&] { m_game.CloseContainer(pouch); }, 1,
         "Cloth 0/3/0/0; Gem 0/0/0/1; Ore 3/6/1/0 | working 15 walking 1 bank 6 idle 1 trips 2", "playing"},
        {"a fight",
         [&] {
             m_game.AddObject({.id = 3001, .type = 1, .x = 102, .y = 100, .map = 1, .health = 30, .maxHealth = 30,
                               .flags = 1, .name = "Wolf"});
             m_game.SetFighting(true, 3001);
         },
         1, "Cloth 0/3/0/0; Gem 0/0/0/1; Ore 3/6/1/0 | working 16 walking 1 bank 6 idle 1 trips 2", "fighting Wolf"},
        {"experience alone",
         [&] {
             m_game.SetFighting(false);
             m_game.SetLevel(12, 5600);
         },
         1, "Cloth 0/3/0/0; Gem 0/0/0/1; Ore 3/6/1/0 | working 17 walking 1 bank 6 idle 1 trips 2", "playing"},
    };
    for (const Step& step : steps) {
        step.change();
        // Each pass is 1000 ms after the one before, so every pass adds exactly one second to one
        // counter.
        for (int i = 0; i < step.passes; ++i) sessionstats::Tick(s, now += 1000);
        EXPECT_EQ(Summary(s), step.summary) << step.what;
        EXPECT_EQ(s.activity, step.activity) << step.what;
    }
    EXPECT_EQ(s.experience, 5600);
    // Only the last activity lines are compared. The front holds the newest line and the back the
    // oldest; the fight sits just behind the last "playing" line.
    ASSERT_FALSE(s.activityLog.empty());
    EXPECT_EQ(s.activityLog.back(), "13:00:00  playing  [at 100, 100 on map 1]") << "the oldest line";
    EXPECT_EQ(s.activityLog.front(), "13:00:00  playing  [at 101, 100 on map 1]") << "the newest line";
    EXPECT_EQ(s.activityLog[1], "13:00:00  fighting Wolf  [at 101, 100 on map 1]");
}

TEST_F(ThisSession, AnotherCharacterEndsTheSessionWithItsOwnLastValues) {
    Enter(Wren());
    StartModules();
    sessionstats::Session s;
    // The first character plays from 1000 to 62000, 61 s, which prints as 0.02 h. Experience goes
    // from 5000 to 9000 (+4000) and the level from 12 to 13 (+1).
    sessionstats::Tick(s, 1000);
    m_game.SetLevel(13, 9000);
    sessionstats::Tick(s, 62000);
    // The next Tick sees another character. It writes the old session to the log and starts a new
    // one at 63000 with the new character's level, experience and empty tallies.
    Enter({.name = "Moss", .server = "Dawnmere", .id = 1002}, 4, 300);
    sessionstats::Tick(s, 63000);
    EXPECT_EQ(s.character, "Moss");
    EXPECT_EQ(s.experienceAtStart, 300);
    EXPECT_EQ(s.levelAtStart, 4);
    EXPECT_TRUE(s.tallies.empty());
    const std::string log = Read(sessionstats::kLogFile);
    EXPECT_TRUE(Has(log, "  Wren  0.02 h  exp +4000  gold +0  levels +1  deaths 0")) << log;

    // Out of the world the session goes on; a short one ends without a trace.
    m_game.LeaveWorld();
    // A Tick outside the world keeps the session, and a return by the same character continues it:
    // started stays 63000.
    sessionstats::Tick(s, 70000);
    EXPECT_EQ(s.character, "Moss");
    Enter({.name = "Moss", .server = "Dawnmere", .id = 1002}, 4, 300);
    sessionstats::Tick(s, 71000);
    EXPECT_EQ(s.started, 63000) << "the same session";
    Enter(Wren());
    // Switching back to the first character ends the 63000 to 72000 session, only 9 s, and the log
    // stays as it was.
    sessionstats::Tick(s, 72000);
    EXPECT_EQ(Read(sessionstats::kLogFile), log) << "Moss played 9 s: nothing written";
}

TEST_F(ThisSession, TheSessionWindowFollowsTheSwitchAndTheWorld) {
    Enter(Wren());
    // Skill table entries go up by 100 per level. levels[13] = 8000 is the experience the window's
    // next-level time aims at.
    m_game.SetSkillTable({0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400});
    m_game.SetSkill(0, "Mining", 12, 1150);
    std::vector<int32_t> levels(110, 0);
    levels[13] = 8000;
    m_game.SetLevelTable(levels);
    StartModules();
    // One second passes with the switch still off.
    Play(1000);
    EXPECT_FALSE(Has(DrawWindows(), "Time      ")) << "the switch is off";

    SwitchWindow(true);
    // 1000 + 5000 ms makes the "00:00:06" on the timer.
    Play(5000);
    std::string window = DrawWindows();
    for (const char* line : {"Time      00:00:06", "Exp       0  (0 / hour)", "Gold      +0  (0 / hour)", "Deaths    0",
                             "Now: playing", "At        100, 100 on map 1", "Working 100%  walking 0%  idle 0%"})
        EXPECT_TRUE(Has(window, line)) << line << " in " << window;
    // With no experience gained there is no rate, so no next-level time shows.
    EXPECT_FALSE(Has(window, "Next lvl")) << "no rate yet: " << window;

    // An hour on: gains and their rates.
    m_game.SetLevel(13, 6000);
    m_game.SetSkill(0, "Mining", 13, 1250);
    m_game.SetStack(Carried("Ore"), 20);
    m_game.Receive({{70, std::string("\x01\x02", 2)}});
    // The 6000 ms already played make this call end at exactly one hour.
    Play(3600000 - 6000, 5000);
    window = DrawWindows();
    for (const char* line : {"Time      01:00:00", "Exp       1000  (1000 / hour)", "Next lvl  in about 2h 00m",
                             "Level     13 (12+1)", "Deaths    1", "Ore        +15  (15 / hour)",
                             "Mining 13 (12+1)  +100 exp  (100 / hour)  next in 1 h 30 min"})
        EXPECT_TRUE(Has(window, line)) << line << " in " << window;

    // Out of the world the window goes; back, it shows again; its close
    // button turns the switch off.
    m_game.LeaveWorld();
    EXPECT_FALSE(Has(DrawWindows(), "Time      "));
    EXPECT_TRUE(Has(DrawPage("This session"), "not in the world"));
    Enter(Wren(), 13, 6000);
    Play(100);
    DrawWindows();
    // The window must be drawn first so its close button exists to be pressed.
    ashen::test::Press(ashen::test::ItemId(ashen::test::WindowId("Session"), {"#CLOSE"}));
    // IsOn is read under the host lock, as the switch was thrown under it.
    const auto hold = ashen::internal::LockHost();
    EXPECT_FALSE(SessionModule()->IsOn());
}

// The experience field is a 32-bit count without sign: a count past 2^31
// lies past every entry of the level table, so no time to the next level
// shows, and no hour count wraps.
TEST_F(ThisSession, NoNextLevelTimeOnceTheExperiencePassesTwoToTheThirtyOne) {
    std::vector<int32_t> levels(110, 0);
    levels[13] = INT32_MAX;
    m_game.SetLevelTable(levels);
    // The start is one below INT32_MAX. The later 2147483649 lies beyond INT32_MAX, and 2147483649
    // - 2147483646 = 3 only when the value is read without a sign.
    Enter(Wren(), 13, 2147483646u);
    StartModules();
    SwitchWindow(true);
    Play(1000);
    // Three gained in two hours: a rate of 1.5 an hour.
    m_game.SetLevel(13, 2147483649u);
    Play(7200000, 5000);
    const std::string window = DrawWindows();
    EXPECT_TRUE(Has(window, "Exp       3  (")) << window;
    EXPECT_FALSE(Has(window, "Next lvl")) << window;
}

TEST_F(ThisSession, ThePageShowsTheSessionInFull) {
    Enter(Wren());
    m_game.SetSkill(0, "Mining", 12, 1150);
    StartModules();
    // Two one-second passes twice make the 4 s of working. Ore goes from 5 to 9 (+4) and Mining's
    // experience from 1150 to 1200 (+50), the figures in the page's table rows.
    Play(2000, 1000);
    m_game.SetStack(Carried("Ore"), 9);
    m_game.SetSkill(0, "Mining", 12, 1200);
    Play(2000, 1000);
    const std::string page = DrawPage("This session");
    for (const char* part : {"[ Reset ]", "--- How the time was spent", "Working   100%    0m 04s", "0 trips to the bank or a merchant",
                             "What it has been doing", "--- Items", "| Ore | 4 |", "--- Skill gains this session",
                             "| Mining | 12 | 50 |", "max", "Level reads \"13 (10+3)\""})
        EXPECT_TRUE(Has(page, part)) << part << " in " << page;
}

TEST_F(ThisSession, TheSessionsLogIsWrittenAtTheStopOnlyForAMinuteOrMore) {
    Enter(Wren());
    StartModules();
    // 59 s of play, one second short of the minute the log needs.
    Play(59000, 1000);
    ASSERT_EQ(Stop(), 1);
    EXPECT_FALSE(Exists(sessionstats::kLogFile)) << "under 60 s: nothing";
}

TEST_F(ThisSession, AStopAfterAMinuteWritesTheSessionWithItsDeaths) {
    Enter(Wren());
    StartModules();
    // 1000 ms plus 60000 ms gives 61 s, which prints as 0.02 h.
    Play(1000, 1000);
    // Two received messages of the same kind, each with its own two-byte body, come before the
    // deaths 2 the log line is checked for.
    m_game.Receive({{0x46, std::string("\x01\x02", 2)}, {0x46, std::string("\x03\x04", 2)}});
    Play(60000, 1000);
    ASSERT_EQ(Stop(), 1);
    const std::string log = Read(sessionstats::kLogFile);
    // rfind from position 0 matching at 0 means the log begins with this line.
    EXPECT_EQ(log.rfind("2026-03-14 13:01  Wren  0.02 h  exp +0  gold +0  levels +0  deaths 2", 0), 0u) << log;
    EXPECT_TRUE(Has(log, "    time: working ")) << log;
}

}  // namespace
