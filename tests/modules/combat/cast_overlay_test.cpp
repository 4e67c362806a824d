// The cast overlay: its time texts, rows and markers as plain functions; the
// tracker over the fake client (the player's own cast, creatures' wind-ups,
// swings, waits and travel items) as scenario tables on injected clocks with
// messages built by the kit; the running cooldowns through the settings and
// back; and both windows and the markers drawn headless by the module.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/host/registry.h"
#include "core/net/message.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "learned/casttimes.h"
#include "modules/combat/cast_overlay.h"
#include "modules/combat/danger.h"
#include "modules/combat/use_recorder.h"
#include "sim/kit/server_messages.h"
#include "tests/modules/combat/fight_session.h"

namespace {

namespace co = ashen::castoverlay;
using ashen::sim::ChatMessage;
using ashen::sim::ServerMessage;
using ashen::sim::SpellWentOffMessage;
using ashen::sim::SwingMessage;
using ashen::sim::WindupMessage;

// 2026-03-14 12:00:00 UTC in Unix ms: the system clock of the tracker tests,
// moved with now.
constexpr int64_t kUnixStart = 1773489600000;

// How many durations have been recorded for the kind and name, or 0 when there is no row yet.
int32_t Learned(int32_t what, const std::string& name) {
    const casttimes::Timing* row = casttimes::FindTiming(what, name);
    return row ? row->times : 0;
}

// ---- decisions

TEST(CastOverlayTexts, SecondsAndWaits) {
    // SecondsText cuts to tenths without rounding (2350 gives 2.3 and 99 gives 0.0). WaitText
    // rounds up to whole seconds (1 gives 0:01 and 61500 gives 1:02). Values of zero or below give
    // zero in both.
    const struct {
        int64_t ms;
        const char* seconds;
        const char* wait;
    } cases[] = {
        {2350, "2.3 s", "0:03"}, {3000, "3.0 s", "0:03"}, {61500, "61.5 s", "1:02"}, {60000, "60.0 s", "1:00"},
        {1, "0.0 s", "0:01"},    {0, "0.0 s", "0:00"},    {-5, "0.0 s", "0:00"},     {99, "0.0 s", "0:01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(co::SecondsText(c.ms), c.seconds) << c.ms;
        EXPECT_EQ(co::WaitText(c.ms), c.wait) << c.ms;
    }
    // Fraction is the share of the total, clamped to 0..1, and is 0 when the total is 0.
    EXPECT_FLOAT_EQ(co::Fraction(2350, 3000), 2350.0f / 3000.0f);
    EXPECT_FLOAT_EQ(co::Fraction(4000, 3000), 1.0f);
    EXPECT_FLOAT_EQ(co::Fraction(-1, 3000), 0.0f);
    EXPECT_FLOAT_EQ(co::Fraction(10, 0), 0.0f);
}

// Both the learned timings and the record of what last hit the player are global, so they are
// reset around each test.
class CastRows : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ashen::test::Rebuild(casttimes::g_store);
        ashen::danger::detail::Forget();
    }
    // Learns `times` durations of `ms` for the kind and name.
    static void Learn(int32_t what, const std::string& name, int32_t ms, int times = 1, const std::string& spell = "") {
        // Each duration is recorded at the same fixed wall-clock time; a failed record fails at
        // once.
        for (int i = 0; i < times; ++i) ASSERT_TRUE(casttimes::RecordTiming(what, name, ms, spell, kUnixStart));
    }
    co::Tracker m_tracker;
    co::Shown m_shown;
};

TEST_F(CastRows, OwnCast) {
    co::OwnCast& cast = m_tracker.cast;
    cast = {.active = true, .spell = 7, .name = "Fireball", .started = 1000, .expected = 3000};
    // Started at 1000 and now 3350, so 2350 ms of the 3000 expected: 2.3 s, with fill 2350 / 3000
    // ≈ 0.783.
    std::vector<co::Row> rows = co::CastBarRows(m_tracker, m_shown, 3350);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "Fireball  2.3 s of 3.0 s");
    EXPECT_NEAR(rows[0].fill, 0.78f, 0.005f);
    EXPECT_FALSE(rows[0].unknown);
    EXPECT_FLOAT_EQ(rows[0].colour.b, co::kOwnColour.b);

    // With no expected time the bar counts up and is marked unknown.
    cast.expected = 0;  // a first cast: counting up, full and faint
    rows = co::CastBarRows(m_tracker, m_shown, 5100);
    EXPECT_EQ(rows[0].label, "Fireball  4.1 s");
    EXPECT_TRUE(rows[0].unknown);
    cast.name.clear();
    // A cast with no name shows "Casting".
    EXPECT_EQ(co::CastBarRows(m_tracker, m_shown, 5100)[0].label, "Casting  4.1 s");

    const struct {
        int32_t outcome;
        int64_t now;
        const char* label;  // null: no row
        float fill;
        co::Colour colour;
    } ends[] = {
        {co::Fizzled, 9000, "Fireball - fizzled", 0.0f, co::kFailedColour},
        {co::Fizzled, 10199, "Fireball - fizzled", 0.0f, co::kFailedColour},
        {co::Fizzled, 10200, nullptr, 0, {}},
        {co::Stopped, 9500, "Fireball - stopped", 0.0f, co::kFailedColour},
        {co::WentOff, 9500, "Fireball", 1.0f, co::kOwnColour},
    };
    for (const auto& e : ends) {
        cast = {.active = false, .spell = 7, .name = "Fireball", .started = 1000, .outcome = e.outcome, .ended = 9000};
        rows = co::CastBarRows(m_tracker, m_shown, e.now);
        if (!e.label) {
            EXPECT_TRUE(rows.empty()) << e.now;
            continue;
        }
        ASSERT_EQ(rows.size(), 1u) << e.label;
        EXPECT_EQ(rows[0].label, e.label);
        EXPECT_FLOAT_EQ(rows[0].fill, e.fill) << e.label;
        EXPECT_FLOAT_EQ(rows[0].colour.r, e.colour.r) << e.label;
    }
    // Turning off the own-cast setting hides the row.
    m_shown.own = false;
    EXPECT_TRUE(co::CastBarRows(m_tracker, m_shown, 9500).empty());
    cast = {};
    m_shown.own = true;
    EXPECT_TRUE(co::CastBarRows(m_tracker, m_shown, 9500).empty()) << "a fresh cast shows nothing";
}

TEST_F(CastRows, EnemyCasts) {
    // Troll casts are learned as 2000 ms of Frost Bolt; the bat has never been timed.
    Learn(casttimes::kCreatureSpell, "Marsh Troll", 2000, 1, "Frost Bolt");
    m_tracker.enemyCasts = {{3001, "Marsh Troll", 1000, 0}, {3005, "Cave Bat", 1500, 0}};
    ashen::danger::CombatMemory().lastHit[3001] = 500;
    // The troll started at 1000 and now is 2500: 1500 / 2000 = 0.75 filled. The bat started at
    // 1500, so it shows 1.0 s counting up.
    std::vector<co::Row> rows = co::CastBarRows(m_tracker, m_shown, 2500);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Marsh Troll: Frost Bolt");
    EXPECT_FLOAT_EQ(rows[0].fill, 0.75f);
    // The troll last hit the player at 500. It blinks while less than 8000 ms have passed since
    // then, so it still blinks at 8499 and stops at 8500.
    EXPECT_TRUE(rows[0].blink) << "it hit the player 2 s ago";
    EXPECT_EQ(rows[1].label, "Cave Bat: casting  1.0 s") << "a kind never timed counts up";
    EXPECT_TRUE(rows[1].unknown);
    EXPECT_FALSE(rows[1].blink);

    EXPECT_FALSE(co::CastBarRows(m_tracker, m_shown, 8500)[0].blink) << "8000 ms after the hit";
    EXPECT_TRUE(co::CastBarRows(m_tracker, m_shown, 8499)[0].blink);
    // Turning off the attacker warning stops the blink; turning off enemies removes their rows.
    m_shown.warnAttackers = false;
    EXPECT_FALSE(co::CastBarRows(m_tracker, m_shown, 2500)[0].blink);
    m_shown.enemies = false;
    EXPECT_TRUE(co::CastBarRows(m_tracker, m_shown, 2500).empty());
}

// The window's index of creature timings answers as the store's own search:
// creature rows only, ignoring case, after rows are learned, renamed in place
// or the store is rebuilt.
TEST_F(CastRows, CreatureTimingsFollowTheStore) {
    // Each lookup is checked against the store's own search, so every step tests that the index
    // and the store agree.
    co::CreatureTimings timings;
    const auto same = [&timings](const std::string& name) {
        const casttimes::Timing* indexed = timings.Find(name);
        EXPECT_EQ(indexed, casttimes::FindTiming(casttimes::kCreatureSpell, name)) << name;
        return indexed;
    };
    EXPECT_EQ(same("Marsh Troll"), nullptr) << "nothing learned";
    // A recast row with the same name must never be returned for a creature.
    Learn(casttimes::kRecast, "Marsh Troll", 5000);
    Learn(casttimes::kCreatureSpell, "Marsh Troll", 2000, 1, "Frost Bolt");
    ASSERT_NE(same("marsh troll"), nullptr) << "learned after the index was built, found ignoring case";
    EXPECT_EQ(same("Marsh Troll")->what, casttimes::kCreatureSpell) << "not the recast of that name";
    EXPECT_EQ(same(""), nullptr);
    // A name differing only in letter case adds to the same row, so its recent times become 2000
    // and 2200.
    Learn(casttimes::kCreatureSpell, "MARSH TROLL", 2200);
    EXPECT_EQ(same("Marsh Troll")->recent, std::vector<int32_t>({2000, 2200}));

    // A row renamed in place, the generation unchanged: the index is not believed.
    for (casttimes::Timing& row : casttimes::g_store.m_rows)
        if (row.what == casttimes::kCreatureSpell) row.name = "Cave Bat";
    EXPECT_EQ(same("Marsh Troll"), nullptr);
    EXPECT_EQ(same("Cave Bat")->spell, "Frost Bolt");

    ashen::test::Rebuild(casttimes::g_store);
    EXPECT_EQ(same("Cave Bat"), nullptr);

    // The rows the same through the index as through the store.
    Learn(casttimes::kCreatureSpell, "Marsh Troll", 2000, 1, "Frost Bolt");
    m_tracker.enemyCasts = {{3001, "Marsh Troll", 1000, 0}, {3005, "Cave Bat", 1500, 0}};
    const auto labels = [](const std::vector<co::Row>& rows) {
        std::vector<std::string> out;
        for (const co::Row& r : rows) out.push_back(r.label + "|" + std::to_string(r.fill));
        return out;
    };
    // Rows built with the index must be the same as rows built from the store.
    EXPECT_EQ(labels(co::CastBarRows(m_tracker, m_shown, 2500, &timings)), labels(co::CastBarRows(m_tracker, m_shown, 2500)));
}

TEST_F(CastRows, Cooldowns) {
    const int64_t unixNow = kUnixStart;
    // A swing of 2 s learned; shown until 1.5 s past it.
    Learn(casttimes::kSwing, "Iron Sword", 2000);
    // The last swing was at 10000 and now is 11000: 1000 of the 2000 learned, so the fill is 0.5.
    m_tracker.lastSwing = 10000;
    m_tracker.swingWeapon = "Iron Sword";
    // Recasts: Fireball 3000 ms timed 5 times is listed; Heal timed 4 times
    // and Ice Storm with 2999 ms are not.
    Learn(casttimes::kRecast, "Fireball", 3000, 5);
    Learn(casttimes::kRecast, "Heal", 6000, 4);
    Learn(casttimes::kRecast, "Ice Storm", 2999, 6);
    // Each spell went off at 10000. At 11000 Fireball has 2000 of its 3000 left, shown rounded up
    // as "at most 0:02" with fill 2/3.
    m_tracker.lastGoneOff = {{9, {"Heal", 10000}}, {7, {"Fireball", 10000}}, {12, {"Ice Storm", 10000}}};
    // Fills are the time left over the length: 61500 / 65000 for the potion and 900000 / 1800000 =
    // 0.5 for the lantern. A cooldown already over ("Gone") and one of no length are left out.
    m_tracker.cooldowns = {{"Next potion", unixNow + 61500, 65000},
                           {"Gone", unixNow, 1000},
                           {"No length", unixNow + 5000, 0},
                           {"Dock Lantern", unixNow + 900000, 1800000}};
    std::vector<co::Row> rows = co::CooldownRows(m_tracker, 11000, unixNow);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, "Iron Sword  swing 2.0 s");
    EXPECT_FLOAT_EQ(rows[0].fill, 0.5f);
    EXPECT_EQ(rows[1].label, "Fireball  can be cast again in at most 0:02");
    EXPECT_NEAR(rows[1].fill, 2.0f / 3.0f, 1e-5);
    EXPECT_EQ(rows[2].label, "Next potion  in 1:02");
    EXPECT_NEAR(rows[2].fill, 61500.0f / 65000.0f, 1e-5);
    EXPECT_EQ(rows[3].label, "Dock Lantern  in 15:00");
    EXPECT_FLOAT_EQ(rows[3].fill, 0.5f);

    // At 13500 the swing is 3500 ms old and Fireball's 3000 ms are over, so only the two stated
    // cooldowns remain.
    rows = co::CooldownRows(m_tracker, 13500, unixNow);
    ASSERT_EQ(rows.size(), 2u) << "the swing 3.5 s after it and the recast 3 s after it are gone";
    EXPECT_EQ(rows[0].label, "Next potion  in 1:02");
    // With no swing learned for the weapon, no swing row is made and Fireball comes first.
    m_tracker.swingWeapon = "Bare hands";
    EXPECT_EQ(co::CooldownRows(m_tracker, 11000, unixNow)[0].label.substr(0, 8), "Fireball")
        << "no swing learned for bare hands";
}

// Cooldowns stored at their limit, with the clock before 1970: the wait
// holds at its longest.
TEST_F(CastRows, CooldownsStoredAtTheirLimitWithTheClockBefore1970) {
    // With the until at INT64_MAX and any clock from INT64_MIN to -1, the difference does not fit
    // in 64 bits. The wait is held at INT64_MAX ms rounded up to whole seconds
    // (153722867280912:56), and the fill is clamped at 1.
    m_tracker.cooldowns = {{"Next potion", INT64_MAX, 65000}, {"Dock Lantern", INT64_MAX, INT64_MAX}};
    for (const int64_t unixNow : {int64_t{-2000}, int64_t{-1}, int64_t{INT64_MIN}}) {
        const std::vector<co::Row> rows = co::CooldownRows(m_tracker, 11000, unixNow);
        ASSERT_EQ(rows.size(), 2u) << unixNow;
        EXPECT_EQ(rows[0].label, "Next potion  in 153722867280912:56") << unixNow;
        EXPECT_FLOAT_EQ(rows[0].fill, 1.0f) << unixNow;
        EXPECT_EQ(rows[1].label, "Dock Lantern  in 153722867280912:56") << unixNow;
        EXPECT_FLOAT_EQ(rows[1].fill, 1.0f) << unixNow;
    }
}

TEST_F(CastRows, MarkerGeometry) {
    // Wind-up started at 1000. The timed kind expects 2000 ms, so at 2000 the bar is half full.
    const casttimes::Casting cast{3001, "Marsh Troll", 1000, 0};
    const co::CreatureTiming timed{"Frost Bolt", 2000};
    const co::CreatureTiming untimed{};
    const struct {
        const char* what;
        int32_t head;
        co::CreatureTiming timing;
        bool attacker;
        int64_t now;
        float top;
        float fillWidth;
        co::Rgba fill;
        float textY;
        co::Rgba text;
    } cases[] = {
        // The creature at (400, 300), 50 high; text 40 x 13.
        {"above its head", co::AboveHead, timed, false, 2000, 241.0f, 30.0f, co::kMarkerFill, 227.0f, co::kMarkerText},
        {"under its feet", co::UnderFeet, timed, false, 2000, 329.0f, 30.0f, co::kMarkerFill, 336.0f, co::kMarkerText},
        {"on the creature", co::OnCreature, timed, false, 2000, 297.0f, 30.0f, co::kMarkerFill, 283.0f,
         co::kMarkerText},
        {"past its wind-up", co::AboveHead, timed, false, 9000, 241.0f, 60.0f, co::kMarkerFill, 227.0f,
         co::kMarkerText},
        {"never timed", co::AboveHead, untimed, false, 2000, 241.0f, 60.0f, co::kMarkerFaint, 227.0f,
         co::kMarkerText},
        {"attacker, even phase", co::AboveHead, timed, true, 2000, 241.0f, 30.0f, co::kMarkerFill, 227.0f,
         co::kMarkerAmber},
        {"attacker, odd phase", co::AboveHead, timed, true, 2250, 241.0f, 37.5f, co::kMarkerAmber, 227.0f,
         co::kMarkerAmber},
    };
    for (const auto& c : cases) {
        const co::Marker m = co::MarkerOf(400, 300, 50, c.head, cast, c.timing, c.attacker, c.now, 40, 13);
        EXPECT_FLOAT_EQ(m.left, 370.0f) << c.what;
        EXPECT_FLOAT_EQ(m.top, c.top) << c.what;
        EXPECT_FLOAT_EQ(m.fillWidth, c.fillWidth) << c.what;
        EXPECT_EQ(m.fill, c.fill) << c.what;
        EXPECT_FLOAT_EQ(m.textX, 380.0f) << c.what;
        EXPECT_FLOAT_EQ(m.textY, c.textY) << c.what;
        EXPECT_EQ(m.textColour, c.text) << c.what;
        EXPECT_EQ(m.text, c.timing.spell.empty() ? "casting" : "Frost Bolt") << c.what;
    }
}

// ---- the tracker over the fake client

class CastTracker : public ashen::test::FightSession {
protected:
    // A world with two trolls of the same name, a bat, another player and two weapons. Messages
    // and ticks go straight to the fixture's own tracker on clocks the test sets, not through the
    // module.
    static constexpr uint32_t kTroll = 3001;
    static constexpr uint32_t kSecondTroll = 3002;
    static constexpr uint32_t kBat = 3003;
    static constexpr uint32_t kRook = 3010;  // another player
    static constexpr uint32_t kSword = 5001;
    static constexpr uint32_t kAxe = 5002;
    static constexpr int32_t kFireball = 7;
    static constexpr int32_t kHeal = 9;

    void SetUp() override {
        FightSession::SetUp();
        ResetCasts();
        EnterWorld();
        m_game.ReadyCasting();
        m_game.SetSpell(kFireball, "Fireball");
        m_game.SetSpell(kHeal, "Heal");
        AddCreature(kTroll, kTrollType, "Marsh Troll", 103, 100);
        AddCreature(kSecondTroll, kTrollType, "Marsh Troll", 104, 100);
        AddCreature(kBat, kBatType, "Cave Bat", 98, 100);
        m_game.AddObject({.id = kRook, .type = 1, .x = 102, .y = 101, .map = kMap, .health = 60, .maxHealth = 60,
                          .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .name = "Rook"});
        m_game.AddObject({.id = kSword, .type = 50, .name = "Iron Sword"});
        m_game.AddObject({.id = kAxe, .type = 51, .name = "Battle Axe"});
        StartModules();
        Play(100);
    }
    void TearDown() override {
        FightSession::TearDown();
        ResetCasts();
    }
    static void ResetCasts() { ashen::test::Rebuild(casttimes::g_store); }

    void Send(const ServerMessage& message, int64_t at) {
        // The kit's message is wrapped as the network layer's type, pointing into the kit
        // message's body buffer.
        const ashen::net::Message m{message.opcode, reinterpret_cast<const unsigned char*>(message.body.data()),
                                    static_cast<uint32_t>(message.body.size())};
        // Both clocks move together: the tracker time is `at`, and the wall clock is the fixed
        // start plus `at`.
        m_tracker.Message(m, at, kUnixStart + at);
    }
    void Tick(int64_t at) { m_tracker.Tick(at, kUnixStart + at); }
    // The game's indicators: the wind-up shown, the spell targeted (-1 none)
    // and the spell book's second flag.
    void Indicators(bool windup, int32_t casting, bool inProgress = false) {
        m_game.windupShown = windup;
        m_game.SetCasting(casting, inProgress);
    }
    void MovePlayer(int32_t map, int32_t x, int32_t y) {
        // The player's map and position are written straight into the fake client's object fields,
        // as the travel check reads them.
        const uintptr_t player = m_game.FindById(kWren);
        ashen::game::Write<int32_t>(player + ashen::game::kObjectMap, map);
        ashen::game::Write<int32_t>(player + ashen::game::kObjectX, x);
        ashen::game::Write<int32_t>(player + ashen::game::kObjectY, y);
    }

    co::Tracker m_tracker;
};

// One step of a scenario of the player's own cast.
enum Event {
    TickQuiet,     // the indicators all off, then a tick
    TickWindup,    // the wind-up shown with `value` targeted, then a tick
    TickOnly,      // a tick, the indicators as they are
    Target,        // `value` targeted, no tick
    Notice,        // a wind-up notice of stage `value` for the player
    WentOffSpell,  // the server: the player's spell `value` went off
    Line,          // a server chat line of type 0
};
// One step: when it happens, what it is, and the spell, stage or line it carries.
struct Step {
    int64_t at;
    Event event;
    int32_t value = 0;
    const char* text = "";
};

TEST_F(CastTracker, OwnCastScenarios) {
    const char* fizzled = "Your Fireball spell has fizzled.";
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool active;
        int32_t outcome;
        int32_t spell;
        int64_t started;
        int32_t fireballLearned;
        int32_t healLearned;
    } cases[] = {
        {"timed from the wind-up to going off",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {1100, TickOnly}, {3500, WentOffSpell, kFireball}},
         false, co::WentOff, kFireball, 1000, 1, 0},
        {"already winding up at the first tick: shown, not learned",
         {{1000, TickWindup, kFireball}, {3000, WentOffSpell, kFireball}}, false, co::WentOff, kFireball, 1000, 0, 0},
        {"winding up when first seen",
         {{1000, TickWindup, kFireball}, {2000, TickOnly}}, true, co::WindingUp, kFireball, 1000, 0, 0},
        {"indicators off for 400 ms do not stop it",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {1100, TickQuiet}, {1500, TickQuiet}}, true,
         co::WindingUp, kFireball, 1000, 0, 0},
        {"401 ms without any of them do",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {1100, TickQuiet}, {1501, TickQuiet}}, false, co::Stopped,
         kFireball, 1000, 0, 0},
        {"the spell book's second flag keeps it going",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {1100, TickQuiet}, {1200, Target, -1}, {1300, TickOnly}},
         true, co::WindingUp, kFireball, 1000, 0, 0},
        {"a fizzle line 1.4 s after it went off",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {3000, WentOffSpell, kFireball}, {4400, Line, 0, fizzled}},
         false, co::Fizzled, kFireball, 1000, 1, 0},
        {"a fizzle line 1.6 s after it went off",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {3000, WentOffSpell, kFireball}, {4600, Line, 0, fizzled}},
         false, co::WentOff, kFireball, 1000, 1, 0},
        {"a fizzle of another spell",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {1500, Line, 0, "Your Heal spell has fizzled."}}, true,
         co::WindingUp, kFireball, 1000, 0, 0},
        {"a fizzle in other letter case",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {1500, Line, 0, "Your FIREBALL spell has fizzled."}},
         false, co::Fizzled, kFireball, 1000, 0, 0},
        {"a second notice for the same spell keeps the start",
         {{1000, Target, kFireball}, {1000, Notice, 1}, {1500, Notice, 2}}, true, co::WindingUp, kFireball, 1000, 0,
         0},
        {"a notice for another spell starts anew",
         {{1000, Target, kFireball}, {1000, Notice, 1}, {1500, Target, kHeal}, {1500, Notice, 2}}, true,
         co::WindingUp, kHeal, 1500, 0, 0},
        {"a notice with nothing targeted while winding up",
         {{1000, Target, kFireball}, {1000, Notice, 1}, {1500, Target, -1}, {1500, Notice, 2}}, true, co::WindingUp,
         kFireball, 1000, 0, 0},
        {"a negative notice stops it",
         {{1000, Target, kFireball}, {1000, Notice, 1}, {1500, Notice, -1}}, false, co::Stopped, kFireball, 1000, 0,
         0},
        {"a notice starts a timed cast",
         {{1000, Target, kFireball}, {1000, Notice, 1}, {3000, WentOffSpell, kFireball}}, false, co::WentOff,
         kFireball, 1000, 1, 0},
        {"the spell filled in by a tick",
         {{900, TickQuiet}, {1000, TickWindup, -1}, {1200, Target, kFireball}, {1300, TickOnly}}, true,
         co::WindingUp, kFireball, 1000, 0, 0},
        {"another spell went off: not learned",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {3000, WentOffSpell, kHeal}}, false, co::WentOff, kHeal,
         1000, 0, 0},
        {"an unknown spell went off: learned as that spell",
         {{900, TickQuiet}, {1000, TickWindup, -1}, {3000, WentOffSpell, kHeal}}, false, co::WentOff, kHeal, 1000, 0,
         1},
        {"a wind-up beyond 30 s is not learned",
         {{900, TickQuiet}, {1000, TickWindup, kFireball}, {32000, WentOffSpell, kFireball}}, false, co::WentOff,
         kFireball, 1000, 0, 0},
        {"a spell went off without a wind-up seen",
         {{900, TickQuiet}, {3000, WentOffSpell, kFireball}}, false, co::WentOff, kFireball, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The store and the tracker are reset for each case so that learned times do not carry
        // from one case to the next.
        ResetCasts();
        m_tracker = {};
        Indicators(false, -1);
        for (const Step& s : c.steps) {
            switch (s.event) {
            case TickQuiet:
                Indicators(false, -1);
                Tick(s.at);
                break;
            case TickWindup:
                Indicators(true, s.value);
                Tick(s.at);
                break;
            case TickOnly:
                Tick(s.at);
                break;
            case Target:
                // The second flag is raised exactly when nothing is targeted, the state in which
                // it keeps a cast going.
                Indicators(m_game.windupShown, s.value, s.value == -1);
                break;
            case Notice:
                Send(WindupMessage(kWren, s.value), s.at);
                break;
            case WentOffSpell:
                // The third argument is the target id; it is 3001, the troll.
                Send(SpellWentOffMessage(s.value, kWren, 3001), s.at);
                break;
            case Line:
                Send(ChatMessage(0, s.text), s.at);
                break;
            }
        }
        const co::OwnCast& cast = m_tracker.cast;
        EXPECT_EQ(cast.active, c.active) << c.what;
        EXPECT_EQ(cast.outcome, c.outcome) << c.what;
        EXPECT_EQ(cast.spell, c.spell) << c.what;
        // A case with started 0 saw no wind-up, so its start is not checked.
        if (c.started) {
            EXPECT_EQ(cast.started, c.started) << c.what;
        }
        EXPECT_EQ(Learned(casttimes::kOwnSpell, "Fireball"), c.fireballLearned) << c.what;
        EXPECT_EQ(Learned(casttimes::kOwnSpell, "Heal"), c.healLearned) << c.what;
    }
}

TEST_F(CastTracker, OnlyTheServersChatTypesEndACast) {
    // Every chat type; the bytes 16 to 23 and from 128 up are the chat
    // decoder's other spellings of types below 8 and 128.
    for (int type = 0; type < 128; type = type == 15 ? 24 : type + 1) {
        const bool counts = type == 0 || type == 8;
        ResetCasts();
        m_tracker = {};
        // The player's own cast, and a troll's.
        Indicators(false, kFireball);
        Send(WindupMessage(kWren, 1), 1000);
        Send(WindupMessage(kTroll, 3), 1000);
        ASSERT_TRUE(m_tracker.cast.active);
        ASSERT_EQ(m_tracker.enemyCasts.size(), 1u);
        const uint8_t chat = static_cast<uint8_t>(type);
        Send(ChatMessage(chat, "Your Fireball spell has fizzled."), 1500);
        Send(ChatMessage(chat, "Marsh Troll casts Frost Bolt on you for 12 damage."), 2000);
        Send(ChatMessage(chat, "You can't drink that for another 30 seconds."), 2000);
        EXPECT_EQ(m_tracker.cast.outcome, counts ? co::Fizzled : co::WindingUp) << "type " << type;
        EXPECT_EQ(m_tracker.enemyCasts.empty(), counts) << "type " << type;
        EXPECT_EQ(Learned(casttimes::kCreatureSpell, "Marsh Troll"), counts ? 1 : 0) << "type " << type;
        EXPECT_EQ(m_tracker.cooldowns.size(), counts ? 1u : 0u) << "type " << type;
    }
}

TEST_F(CastTracker, CastNamesExpectationsAndRecasts) {
    ASSERT_TRUE(casttimes::RecordTiming(casttimes::kOwnSpell, "Fireball", 2000, "", kUnixStart));
    ASSERT_TRUE(casttimes::RecordTiming(casttimes::kOwnSpell, "Fireball", 3000, "", kUnixStart));
    Indicators(false, -1);
    Tick(900);
    Indicators(true, kFireball);
    Tick(1000);
    EXPECT_EQ(m_tracker.cast.name, "Fireball");
    // With the two samples 2000 and 3000, both are middle times, so the cast is expected to take
    // 2500.
    EXPECT_EQ(m_tracker.cast.expected, 2500) << "the mean of the two middle times";
    Tick(1250);
    EXPECT_EQ(m_tracker.status, "casting Fireball");
    Send(SpellWentOffMessage(kFireball, kWren), 3500);
    // A type 5 with last byte 100 is no going-off.
    Send(SpellWentOffMessage(kFireball, kWren, 0, 100), 6000);
    // The message with last byte 100 is ignored, so the last going-off is still 3500.
    EXPECT_EQ(m_tracker.lastGoneOff.at(kFireball).at, 3500);
    Send(SpellWentOffMessage(kFireball, kWren), 8500);
    const casttimes::Timing* recast = casttimes::FindTiming(casttimes::kRecast, "Fireball");
    ASSERT_NE(recast, nullptr);
    // The second going-off at 8500, 5000 ms after the first, is recorded as Fireball's recast
    // time.
    EXPECT_EQ(recast->recent, std::vector<int32_t>({5000}));
    EXPECT_EQ(m_tracker.lastGoneOff.at(kFireball).at, 8500);

    // A spell number with no slot filled: shown without a name, nothing learned.
    Indicators(false, -1);
    Tick(9000);
    Indicators(true, 44);
    // Spell 44 fills no slot in the book, so the cast shows without a name, and its going-off
    // records neither a timing nor a last going-off.
    Tick(9100);
    EXPECT_TRUE(m_tracker.cast.active);
    EXPECT_EQ(m_tracker.cast.name, "");
    Tick(9400);
    EXPECT_EQ(m_tracker.status, "casting a spell");
    Send(SpellWentOffMessage(44, kWren), 11000);
    EXPECT_EQ(m_tracker.lastGoneOff.count(44), 0u);
    EXPECT_EQ(casttimes::g_store.m_rows.size(), 2u) << "Fireball's wind-up and recast only";
}

TEST_F(CastTracker, CreatureWindups) {
    Tick(100);
    // Begin: a creature only, not another player nor an object the game lacks.
    Send(WindupMessage(kTroll, 3), 1000);
    // Another player and an id the game does not have are both ignored.
    Send(WindupMessage(kRook, 3), 1000);
    Send(WindupMessage(4444, 3), 1000);
    ASSERT_EQ(m_tracker.enemyCasts.size(), 1u);
    EXPECT_EQ(m_tracker.enemyCasts[0].name, "Marsh Troll");
    // A second notice for the same object restarts its entry at 1200 instead of adding another.
    Send(WindupMessage(kTroll, 3), 1200);
    ASSERT_EQ(m_tracker.enemyCasts.size(), 1u) << "one entry per object";
    EXPECT_EQ(m_tracker.enemyCasts[0].started, 1200);
    Tick(1300);
    EXPECT_EQ(m_tracker.status, "1 enemy is casting");

    // Went off by the server: learned with the spell's name.
    Send(SpellWentOffMessage(kFireball, kTroll), 3200);
    EXPECT_TRUE(m_tracker.enemyCasts.empty());
    const casttimes::Timing* row = casttimes::FindTiming(casttimes::kCreatureSpell, "marsh troll");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->recent, std::vector<int32_t>({2000}));
    EXPECT_EQ(row->spell, "Fireball");
    EXPECT_EQ(m_tracker.lastEnemyGoneOff, "Marsh Troll");

    // A stage 0 ends the wind-up: its end counts, not the going-off.
    Send(WindupMessage(kBat, 3), 4000);
    // Stage 0 ends the bat's wind-up at 5000, so 1000 ms is learned; the later going-off adds
    // nothing.
    Send(WindupMessage(kBat, 0), 5000);
    Send(SpellWentOffMessage(kHeal, kBat), 5800);
    EXPECT_EQ(casttimes::FindTiming(casttimes::kCreatureSpell, "Cave Bat")->recent, std::vector<int32_t>({1000}));
    // Stage 1, 2 or below 0 drops it; a going-off then changes nothing.
    for (const int32_t stage : {1, 2, -3}) {
        Send(WindupMessage(kBat, 3), 6000);
        Send(WindupMessage(kBat, stage), 6500);
        EXPECT_TRUE(m_tracker.enemyCasts.empty()) << stage;
    }
    Send(SpellWentOffMessage(kHeal, kBat), 7500);
    EXPECT_EQ(Learned(casttimes::kCreatureSpell, "Cave Bat"), 1);

    // Kept 20 s; kept 1 s after its end; dropped when the object is gone.
    Send(WindupMessage(kTroll, 3), 10000);
    Send(WindupMessage(kBat, 3), 10000);
    Send(WindupMessage(kBat, 0), 11000);
    Tick(12000);
    EXPECT_EQ(m_tracker.enemyCasts.size(), 2u);
    Tick(12001);
    ASSERT_EQ(m_tracker.enemyCasts.size(), 1u);
    Tick(30000);
    EXPECT_EQ(m_tracker.enemyCasts.size(), 1u);
    Tick(30001);
    EXPECT_TRUE(m_tracker.enemyCasts.empty());
    Send(WindupMessage(kTroll, 3), 31000);
    m_game.ClearObjects();
    // After the objects are cleared and the world is entered again, the troll's id is no longer
    // found, and its entry is dropped at the next tick.
    EnterWorld();
    Play(100);
    Tick(31100);
    EXPECT_TRUE(m_tracker.enemyCasts.empty()) << "the troll is no longer there";
}

TEST_F(CastTracker, CreatureLinesOnThePlayer) {
    const std::string frost = "Marsh Troll casts Frost Bolt on you for 12 damage.";
    Tick(100);
    // Two of one name: the line takes the one that started first.
    Send(WindupMessage(kSecondTroll, 3), 1000);
    Send(WindupMessage(kTroll, 3), 1200);
    // The second troll started at 1000, before the troll at 1200, so the line ends its wind-up and
    // learns 3000 - 1000 = 2000 ms.
    Send(ChatMessage(0, frost), 3000);
    ASSERT_EQ(m_tracker.enemyCasts.size(), 1u);
    EXPECT_EQ(m_tracker.enemyCasts[0].objectId, static_cast<int32_t>(kTroll));
    const casttimes::Timing* row = casttimes::FindTiming(casttimes::kCreatureSpell, "Marsh Troll");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->recent, std::vector<int32_t>({2000}));
    EXPECT_EQ(row->spell, "Frost Bolt");

    // The server ended the troll's wind-up 1 s ago: the line takes no second
    // entry but records which spell the kind casts.
    Send(WindupMessage(kSecondTroll, 3), 3500);
    // The troll's wind-up from 1200 ends here, so 2800 ms is recorded and the row now has 2 times.
    Send(SpellWentOffMessage(kFireball, kTroll), 4000);
    EXPECT_EQ(row->spell, "Fireball");
    // The line comes 1 s after the server ended a wind-up of this kind. It is taken as that same
    // cast, so it only records the spell and leaves the second troll winding up.
    Send(ChatMessage(8, frost), 5000);
    EXPECT_EQ(m_tracker.enemyCasts.size(), 1u) << "the second troll still winds up";
    EXPECT_EQ(row->times, 2);
    EXPECT_EQ(row->spell, "Frost Bolt");
    // 1.6 s after: the line takes the second troll.
    Send(SpellWentOffMessage(kFireball, kSecondTroll), 5500);
    Send(WindupMessage(kSecondTroll, 3), 5600);
    // 1600 ms after the last going-off the line is not matched to it, so it ends the wind-up from
    // 5600, and its 1500 ms is the 4th time.
    Send(ChatMessage(0, frost), 7100);
    EXPECT_TRUE(m_tracker.enemyCasts.empty());
    EXPECT_EQ(row->times, 4);

    // Without a wind-up seen: only the spell is noted, on a row of no times.
    Send(ChatMessage(0, "Cave Bat casts Screech on you for 3 damage."), 8000);
    const casttimes::Timing* bat = casttimes::FindTiming(casttimes::kCreatureSpell, "Cave Bat");
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->times, 0);
    EXPECT_EQ(bat->spell, "Screech");
    // Lines of another type, or with a ':', change nothing.
    Send(ChatMessage(3, "Cave Bat casts Bite on you for 3 damage."), 8100);
    // A line holding ':' is a speaker's text and is not read as the creature's.
    Send(ChatMessage(0, "Rook: Cave Bat casts Bite on you for 3 damage."), 8200);
    EXPECT_EQ(bat->spell, "Screech");
}

TEST_F(CastTracker, Swings) {
    m_game.Wear(co::kWeaponSlot, kSword);
    const struct {
        int64_t at;
        uint32_t weapon;  // 0: nothing worn
        int32_t swordLearned;
    } swings[] = {
        {1000, kSword, 0},  {1250, kSword, 0}, {3250, kSword, 1},  {12250, kSword, 1},
        {14250, kAxe, 1},   {16250, kSword, 1}, {18250, kSword, 2}, {20250, 0, 2},
    };
    for (const auto& s : swings) {
        m_game.Wear(co::kWeaponSlot, s.weapon);
        Send(SwingMessage(kWren), s.at);
        EXPECT_EQ(Learned(casttimes::kSwing, "Iron Sword"), s.swordLearned) << s.at;
        EXPECT_EQ(m_tracker.lastSwing, s.at);
    }
    EXPECT_EQ(m_tracker.swingWeapon, co::kBareHands);
    EXPECT_EQ(Learned(casttimes::kSwing, "Battle Axe"), 0);
    Send(SwingMessage(kTroll), 21000);
    // Swings by other objects leave the player's last swing alone.
    EXPECT_EQ(m_tracker.lastSwing, 20250) << "another's swing";
    Send(SwingMessage(kWren), 22250);
    // 22250 - 20250 = 2000 ms with bare hands both times, learned under the name "Bare hands".
    EXPECT_EQ(Learned(casttimes::kSwing, "Bare hands"), 1);
}

TEST_F(CastTracker, StatedWaits) {
    Send(ChatMessage(0, "You can't drink that for another 1 minute and 5 seconds."), 1000);
    ASSERT_EQ(m_tracker.cooldowns.size(), 1u);
    EXPECT_EQ(m_tracker.cooldowns[0].name, "Next potion");
    EXPECT_EQ(m_tracker.cooldowns[0].length, 65000);
    // 1 minute and 5 seconds is 65000 ms, counted from the message at 1000: until = start + 66000.
    EXPECT_EQ(m_tracker.cooldowns[0].until, kUnixStart + 66000);
    Send(ChatMessage(8, "You can't drink that for another 30 seconds."), 2000);
    ASSERT_EQ(m_tracker.cooldowns.size(), 1u);
    // A new wait for the same thing moves its end to 2000 + 30000 and keeps the longer length of
    // the two.
    EXPECT_EQ(m_tracker.cooldowns[0].until, kUnixStart + 32000);
    EXPECT_EQ(m_tracker.cooldowns[0].length, 65000) << "the longer length stays";
    Send(ChatMessage(0, "You cannot loot the corpse for another 2 minutes."), 2000);
    ASSERT_EQ(m_tracker.cooldowns.size(), 2u);
    EXPECT_EQ(m_tracker.cooldowns[1].name, "Your corpse can be looted");
    EXPECT_EQ(m_tracker.cooldowns[1].length, 120000);
    // Dropped by the housekeeping once over.
    Tick(31000);
    EXPECT_EQ(m_tracker.cooldowns.size(), 2u);
    // The potion's end, start + 32000, is reached at this tick and the housekeeping drops it.
    Tick(32000);
    ASSERT_EQ(m_tracker.cooldowns.size(), 1u);
    EXPECT_EQ(m_tracker.cooldowns[0].name, "Your corpse can be looted");
}

TEST_F(CastTracker, TravelItems) {
    ASSERT_EQ(co::TravelItems().size(), 29u);
    const auto use = [](int64_t at, int32_t type, bool inContainer) {
        // Sets the global last-use record that the tracker reads at each tick.
        ashen::uses::g_lastUse = {.at = at, .inContainer = inContainer, .type = type, .name = "x"};
    };
    const auto lantern = [this]() -> const casttimes::Cooldown* {
        for (const casttimes::Cooldown& c : m_tracker.cooldowns)
            if (c.name == "Dock Lantern") return &c;
        return nullptr;
    };
    use(500, 8367, true);
    // The first tick only notes the stamp of the record, so a use from before tracking began
    // starts nothing.
    Tick(1000);  // the first reading only notes the record
    EXPECT_EQ(m_tracker.useStamp, 500);
    EXPECT_EQ(m_tracker.travel, nullptr);

    // Moved to another map within 15 s: a 30-minute cooldown.
    use(1100, 8367, true);
    Tick(1250);
    ASSERT_NE(m_tracker.travel, nullptr);
    MovePlayer(2, 100, 100);
    // Moving to another map within 15 s of the use starts a 30-minute cooldown counted from the
    // tick that saw the move.
    Tick(10000);
    ASSERT_NE(lantern(), nullptr);
    EXPECT_EQ(lantern()->length, 1800000);
    EXPECT_EQ(lantern()->until, kUnixStart + 10000 + 1800000);
    EXPECT_EQ(m_tracker.travel, nullptr);

    // Staying put for 15 s starts none; 20 tiles away is still put, 21 is not.
    m_tracker.cooldowns.clear();
    use(11000, 8367, true);
    Tick(11000);
    // From (100, 100) the player is 20 tiles off on each axis. This still counts as staying put,
    // so the pending use lapses at the first tick more than 15 s after it.
    MovePlayer(2, 120, 80);
    Tick(26000);
    EXPECT_NE(m_tracker.travel, nullptr);
    Tick(26250);  // the next housekeeping after 15 s
    EXPECT_EQ(m_tracker.travel, nullptr);
    EXPECT_EQ(lantern(), nullptr);
    use(27000, 8367, true);
    Tick(27000);
    // 21 tiles on one axis counts as moved, and the cooldown starts.
    MovePlayer(2, 79, 100);
    Tick(27250);
    EXPECT_NE(lantern(), nullptr);

    // Not from a container, a travel item of no cooldown, or another thing: nothing.
    m_tracker.cooldowns.clear();
    // Each case is used 10 s before its tick, and none of them leaves a pending travel.
    for (const auto& [type, inContainer] : {std::pair{8367, false}, {5108, true}, {1234, true}}) {
        use(30000 + type, type, inContainer);
        Tick(40000 + type);
        EXPECT_EQ(m_tracker.travel, nullptr) << type;
    }
}

TEST_F(CastTracker, LeavingTheWorld) {
    Indicators(true, kFireball);
    Tick(1000);
    Send(WindupMessage(kTroll, 3), 1000);
    Send(SwingMessage(kWren), 1000);
    Send(SpellWentOffMessage(kFireball, kWren), 1500);
    Send(ChatMessage(0, "You can't drink that for another 30 seconds."), 1500);
    m_game.LeaveWorld();
    Tick(2000);
    EXPECT_FALSE(m_tracker.cast.active);
    EXPECT_EQ(m_tracker.cast.spell, -1);
    EXPECT_TRUE(m_tracker.enemyCasts.empty());
    EXPECT_TRUE(m_tracker.lastGoneOff.empty());
    EXPECT_EQ(m_tracker.lastSwing, 0);
    // Leaving the world clears the cast, the enemy casts, the last goings-off and the swing, but
    // keeps the running cooldowns.
    EXPECT_FALSE(m_tracker.ticked);
    EXPECT_EQ(m_tracker.cooldowns.size(), 1u) << "the running cooldowns stay";
    Send(WindupMessage(kTroll, 3), 2500);
    EXPECT_TRUE(m_tracker.enemyCasts.empty()) << "messages outside the world change nothing";
}

// ---- the module

class CastOverlayModule : public CastTracker {
protected:
    void SetUp() override {
        CastTracker::SetUp();
        // The view, the world window and a sprite for the troll put the troll on screen, so the
        // module has somewhere to draw its marker.
        m_game.SetView(3900, 2600, 21, 23);
        m_game.SetWorldWindow(0, 0, 803, 619);
        m_game.AddSprite(kTroll, 1, 380, 280, 420, 330);
        Play(100);
    }
    ashen::Module& Module() { return *Hosted("Cast Overlay"); }
    ashen::settings::Entry& Setting(const char* key) {
        for (ashen::settings::Entry& setting : ashen::internal::EntryOf(&Module())->schema.m_entries)
            if (setting.m_key == key) return setting;
        throw std::logic_error(key);
    }
    void Receive(const ServerMessage& message) { m_game.Receive({message}); }
    static int BackgroundVertices() {
        // Counts the vertices in the main viewport's background draw list, where the markers over
        // creatures are drawn; 0 when that list does not exist.
        auto* viewport = static_cast<ImGuiViewportP*>(ImGui::GetMainViewport());
        return viewport->BgFgDrawLists[0] ? viewport->BgFgDrawLists[0]->VtxBuffer.Size : 0;
    }
};

TEST_F(CastOverlayModule, Identity) {
    EXPECT_STREQ(Module().Title(), "Cast bars");
    EXPECT_STREQ(Module().Name(), "Cast Overlay");
    EXPECT_EQ(Module().Kind(), 2);
    EXPECT_STREQ(Module().Group(), "On screen");
    EXPECT_EQ(Module().MenuOrder(), 40);
    EXPECT_EQ(Module().RunOrder(), 1100);
    EXPECT_EQ(Module().StateNow(), 1);
    Module().Switch(true);
    // Switching on moves the state from 1 to 2.
    EXPECT_EQ(Module().StateNow(), 2);
    EXPECT_EQ(ashen::internal::EntryOf(&Module())->name, "Cast Overlay");
}

TEST_F(CastOverlayModule, CooldownsThroughTheSettingsAndBack) {
    Module().Switch(true);
    Receive(ChatMessage(0, "You can't drink that for another 1 minute and 5 seconds."));
    Receive(ChatMessage(0, "You cannot loot the corpse for another 10 seconds."));
    Save();
    ashen::Config section("Cast Overlay");
    // Saving wrote both waits as rows of the cooldown setting in the module's section.
    ASSERT_EQ(section.Int("cooldown.rows", 0), 2);
    EXPECT_EQ(section.Text("cooldown0", "").substr(0, 12), "Next potion|");
    // The next session: a stored row of no length and the corpse's wait, over
    // while the game was closed, are gone after loading.
    const int64_t unixNow = ashen::platform::UnixSeconds() * 1000;
    section.SetText("cooldown2", "No length|" + std::to_string(unixNow + 90000) + "|0");
    section.SetInt("cooldown.rows", 3);
    // 31 s pass in all. The corpse's 10-second wait is over, and the potion's 65 s have about 34 s
    // left, which shows as 0:34.
    Play(30000, 1000);
    ashen::settings::LoadEntry(section, Setting("cooldown"));
    // The setting is loaded first and OnLoad then turns the rows into cooldowns, dropping those
    // that are over or have no length.
    Module().OnLoad(section);
    Play(1000);
    const std::string text = DrawWindows();
    EXPECT_NE(text.find("Next potion  in 0:34"), std::string::npos) << text;
    EXPECT_EQ(text.find("corpse"), std::string::npos) << text;
    EXPECT_EQ(text.find("No length"), std::string::npos) << text;
}

TEST_F(CastOverlayModule, PageGreysWhatNeedsTheEnemies) {
    std::string page = DrawPage("Cast Overlay");
    for (const char* label : {"My own cast", "Casts of enemies", "Blink for a cast of what is fighting me",
                              "The bar on an enemy sits", "Cooldowns, in a window of their own"})
        EXPECT_NE(page.find(label), std::string::npos) << label;
    EXPECT_EQ(page.find("Bar width"), std::string::npos);
    EXPECT_EQ(page.find("Lock the windows"), std::string::npos);
    *Setting("enemies").OnOffValue() = false;
    page = DrawPage("Cast Overlay");
    EXPECT_NE(page.find("Blink for a cast"), std::string::npos) << "still shown, greyed";
}

TEST_F(CastOverlayModule, WindowsAndMarkers) {
    Module().Switch(true);
    std::string text = DrawWindows();
    EXPECT_NE(text.find("Cast Bar: nothing is being cast"), std::string::npos) << text;
    EXPECT_NE(text.find("Cooldowns: nothing to wait for"), std::string::npos) << text;
    const int quiet = BackgroundVertices();

    ASSERT_TRUE(casttimes::RecordTiming(casttimes::kCreatureSpell, "Marsh Troll", 2000, "Frost Bolt", kUnixStart));
    Receive(WindupMessage(kTroll, 3));
    Receive(WindupMessage(kBat, 3));
    Play(500);
    text = DrawWindows();
    EXPECT_NE(text.find("Marsh Troll: Frost Bolt"), std::string::npos) << text;
    // The bat was never timed and counts up: 0.5 s after the notice.
    EXPECT_NE(text.find("Cave Bat: casting  0.5 s"), std::string::npos) << text;
    // Only the troll has a sprite on screen, so its marker adds background vertices.
    EXPECT_GT(BackgroundVertices(), quiet) << "a marker over the troll on screen";
    EXPECT_EQ(std::string(Module().StatusText()), "2 enemies are casting");

    *Setting("enemies").OnOffValue() = false;
    text = DrawWindows();
    EXPECT_EQ(text.find("Marsh Troll"), std::string::npos) << text;
    // With enemies off, both the rows and the marker go.
    EXPECT_EQ(BackgroundVertices(), quiet);

    // Locked with nothing to show: neither window.
    *Setting("locked").OnOffValue() = true;
    *Setting("enemies").OnOffValue() = true;
    // After 21 s both enemy casts are past their 20-second limit, so the locked module has nothing
    // to show and draws neither window.
    Play(21000, 1000);
    text = DrawWindows();
    EXPECT_EQ(text.find("Cast Bar"), std::string::npos) << text;
    EXPECT_EQ(text.find("Cooldowns"), std::string::npos) << text;
    Module().Switch(false);
    EXPECT_EQ(DrawWindows().find("Cast Bar"), std::string::npos);
}

}  // namespace
