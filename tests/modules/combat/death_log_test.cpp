// The death log: its damage text, the server's combat texts and lines about
// a death, a death recorded from the server's messages over the fake client
// (duplicates, freshness of the server's lines, hits told twice, the killer
// and its level, the log lines), the verdicts on deadly kinds handed to the
// danger estimate, and the page's lists, its notes and forgetting.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "learned/deathlog.h"
#include "modules/combat/danger.h"
#include "modules/combat/death_log.h"
#include "sim/kit/server_messages.h"
#include "tests/modules/combat/fight_session.h"
#include "tests/support/headless_frame.h"

namespace {

namespace danger = ashen::danger;
using ashen::sim::ChatMessage;
using ashen::sim::CombatTextMessage;
using ashen::sim::DeathMessage;
using ashen::sim::NamedObjectMessage;
using ashen::test::Count;
using ashen::test::Has;
using deathlog::Death;
using deathlog::RecentDamage;

// ---- decisions

RecentDamage HitBy(const std::string& what, int32_t amount, int64_t at) { return {at, "", what, amount, false, false}; }

// DamageText groups hits by name, summing amounts and counting hits, and orders the groups by
// their newest hit, oldest group first. With now at 11000, a hit at 1000 is kept and one at 999 is
// not. When the joined text would exceed the limit, the oldest groups are dropped first.
TEST(DeathLogDamage, TheNewestGroupsThatFit) {
    // 158 characters plus " 10" makes 161, one more than the limit of 160, so the newest group
    // alone cannot fit.
    const std::string longName(158, 'x');
    struct Case {
        const char* what;
        std::vector<RecentDamage> hits;
        size_t limit;
        const char* text;
    };
    // First case traced: Orc's three hits sum to 10 + 20 + 12 = 42, and Fireball, hit last, comes
    // after. Fifth case: "Orc 1, Bat 22" is 13 characters, over the limit of 9, so only the 6
    // characters of "Bat 22" remain.
    const Case cases[] = {
        {"three hits, then a spell",
         {HitBy("Orc", 10, 1000), HitBy("Orc", 20, 2000), HitBy("Orc", 12, 3000), HitBy("Fireball", 40, 4000)}, 160,
         "Orc 42 (3 hits), Fireball 40"},
        {"a group hit again moves to the end",
         {HitBy("Orc", 4, 1000), HitBy("Fireball", 40, 2000), HitBy("Orc", 4, 3000)}, 160,
         "Fireball 40, Orc 8 (2 hits)"},
        {"10001 ms before now is not counted", {HitBy("Orc", 5, 999), HitBy("Bat", 3, 1000)}, 160, "Bat 3"},
        {"a hit after now is not counted", {HitBy("Bat", 3, 1000), HitBy("Orc", 5, 11001)}, 160, "Bat 3"},
        {"the older groups that do not fit are left out", {HitBy("Orc", 1, 5000), HitBy("Bat", 22, 6000)}, 9,
         "Bat 22"},
        {"the newest group alone is too long", {HitBy("Orc", 1, 5000), HitBy(longName, 10, 6000)}, 160, ""},
        {"no hits", {}, 160, ""},
    };
    // Each case uses now = 11000, so the window runs from 1000 to 11000 inclusive.
    for (const Case& c : cases) EXPECT_EQ(deathlog::DamageText(c.hits, 11000, c.limit), c.text) << c.what;
    // 155 characters plus " 10" is 158, which fits within 160. This bounds the cut in the longName
    // case.
    EXPECT_EQ(deathlog::DamageText({HitBy(longName.substr(0, 155), 10, 6000)}, 11000, 160).size(), 158u);
}

// AddHit drops hits more than 10 s older than the given time. It also drops the oldest hits once
// the list exceeds kMostHits.
TEST(DeathLogDamage, HitsKeptTenSecondsAndAtMost48) {
    std::vector<RecentDamage> hits;
    deathlog::AddHit(hits, HitBy("old", 1, 1000), 1000);
    // That makes 61 hits in total. The age rule drops none of them, since the one at 1000 is only
    // 4059 ms older than the last at 5059.
    for (int i = 0; i < 60; ++i) deathlog::AddHit(hits, HitBy("Orc", i, 5000 + i), 5000 + i);
    ASSERT_EQ(hits.size(), deathlog::kMostHits);
    // Sixty-one hits less 48 kept means 13 dropped: "old" and Orc amounts 0 through 11, which
    // leaves amount 12 at the front.
    EXPECT_EQ(hits.front().amount, 12) << "the oldest went first";
    // The newest earlier hit, at 5059, is 10041 ms older than 15100, so every earlier hit goes.
    deathlog::AddHit(hits, HitBy("Bat", 1, 15100), 15100);
    EXPECT_EQ(hits.size(), 1u) << "every hit more than 10 s older";
}

// Copies the message body so the reader can be given a plain pointer and length.
std::vector<unsigned char> Bytes(const ashen::sim::ServerMessage& message) {
    return {message.body.begin(), message.body.end()};
}

// ReadCombatText accepts kinds 2, 4 and 6, each with its own minimum length. It fills kind, id,
// amount and the per-kind damage sums.
TEST(DeathLogCombatText, KindsAndLengths) {
    deathlog::CombatText text;
    std::vector<unsigned char> bytes = Bytes(CombatTextMessage(2, 0x030201, 30));
    ASSERT_TRUE(deathlog::ReadCombatText(bytes.data(), static_cast<uint32_t>(bytes.size()), text));
    EXPECT_EQ(text.kind, 2);
    EXPECT_EQ(text.id, 0x030201u);
    EXPECT_EQ(text.amount, 30);
    // The same bytes with a length one short of the 8 that kind 2 needs are refused.
    EXPECT_FALSE(deathlog::ReadCombatText(bytes.data(), 7, text)) << "kind 2 needs 8 bytes";

    // 4000000000 does not fit an int32_t. The reader clamps the amount instead of letting it wrap.
    bytes = Bytes(CombatTextMessage(2, 5, 4000000000u));
    ASSERT_TRUE(deathlog::ReadCombatText(bytes.data(), static_cast<uint32_t>(bytes.size()), text));
    EXPECT_EQ(text.amount, 100000000) << "cut to 100000000";

    // A named-object message is read as kind 4 carrying only the object id. A length of 3 is too
    // short for it.
    bytes = Bytes(NamedObjectMessage(77));
    ASSERT_TRUE(deathlog::ReadCombatText(bytes.data(), static_cast<uint32_t>(bytes.size()), text));
    EXPECT_EQ(text.kind, 4);
    EXPECT_EQ(text.id, 77u);
    EXPECT_FALSE(deathlog::ReadCombatText(bytes.data(), 3, text));

    // Kinds tested on either side of the accepted ones are refused, even with a full body.
    for (const uint8_t other : {0, 1, 3, 5, 7}) {
        bytes = Bytes(CombatTextMessage(other, 5, 5));
        EXPECT_FALSE(deathlog::ReadCombatText(bytes.data(), static_cast<uint32_t>(bytes.size()), text)) << int(other);
    }
    // A null pointer with length 0 is refused rather than read.
    EXPECT_FALSE(deathlog::ReadCombatText(nullptr, 0, text));

    // Damage by kind: the triples counted, a kind beyond 11 skipped, a cut
    // triple not read.
    bytes = Bytes(CombatTextMessage(6, 5, 10, {{10, 5}, {3, 5}, {40, 900}, {10, 0}}));
    // The {40, 900} triple is skipped because its kind lies beyond 11. The {10, 0} triple adds
    // nothing, so sums[10] stays 5.
    ASSERT_TRUE(deathlog::ReadCombatText(bytes.data(), static_cast<uint32_t>(bytes.size()), text));
    EXPECT_EQ(text.sums[10], 5);
    EXPECT_EQ(text.sums[3], 5);
    // Kinds 3 and 10 both sum to 5, and the tie goes to the lower kind, 3, named "cut".
    EXPECT_EQ(deathlog::DamageKindText(text.sums), "cut") << "equal sums: the lower kind";
    // The same reused text object now shows sums[3] as 0, so each read starts from cleared sums.
    // Kind 10 alone names the text "poison".
    ASSERT_TRUE(deathlog::ReadCombatText(bytes.data(), static_cast<uint32_t>(bytes.size()) - 7, text));
    EXPECT_EQ(text.sums[3], 0) << "the second triple cut short";
    EXPECT_EQ(deathlog::DamageKindText(text.sums), "poison");
    // A lone triple of kind 2 with amount 0 still gives "pain".
    bytes = Bytes(CombatTextMessage(6, 5, 10, {{2, 0}}));
    ASSERT_TRUE(deathlog::ReadCombatText(bytes.data(), static_cast<uint32_t>(bytes.size()), text));
    EXPECT_EQ(deathlog::DamageKindText(text.sums), "pain");
}

// ReadServerLine recognises two exact shapes at the start of a line. One is a death count, which
// needs a number followed by "time" or "times". The other is a death tile, which needs two numbers
// joined by a comma, with any text allowed after them.
TEST(DeathLogServerLines, ReadByTheirShape) {
    using deathlog::ServerLine;
    struct Case {
        const char* text;
        int32_t kind, count, x, y;
    };
    // The ten-digit count is refused. Lines with a speaker's name in front fail because the shape
    // must begin the line.
    const Case cases[] = {
        {"You have died 7 times.", ServerLine::Count, 7, 0, 0},
        {"You have died 1 time", ServerLine::Count, 1, 0, 0},
        {"You have died 7", ServerLine::None, 0, 0, 0},
        {"You have died 7 tim", ServerLine::None, 0, 0, 0},
        {"You have died seven times", ServerLine::None, 0, 0, 0},
        {"You have died 1234567890 times", ServerLine::None, 0, 0, 0},
        {"Your death occurred at 120,45", ServerLine::Tile, 0, 120, 45},
        {"Your death occurred at 120,45 on the surface.", ServerLine::Tile, 0, 120, 45},
        {"Your death occurred at 120 45", ServerLine::None, 0, 0, 0},
        {"Your death occurred at 120,", ServerLine::None, 0, 0, 0},
        {"Your death occurred at ,45", ServerLine::None, 0, 0, 0},
        // A player saying it arrives with the speaker's name in front.
        {"Rook: You have died 7 times", ServerLine::None, 0, 0, 0},
        {"Rook: Your death occurred at 120,45", ServerLine::None, 0, 0, 0},
    };
    // A line read as None leaves count, x and y at 0, which is why those cases expect zeros.
    for (const Case& c : cases) {
        const ServerLine line = deathlog::ReadServerLine(c.text);
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.count, c.count) << c.text;
        EXPECT_EQ(line.x, c.x) << c.text;
        EXPECT_EQ(line.y, c.y) << c.text;
    }
}

// ---- the page's lists

Death Row(const std::string& character, int64_t when, const std::string& killer, int32_t map = 1, int32_t x = 0,
          int32_t y = 0, int32_t level = 0) {
    // Every row gets the server "Dawnmere". Map 1 and level 0 are the defaults unless given.
    Death d;
    d.when = when;
    d.server = "Dawnmere";
    d.character = character;
    d.killer = killer;
    d.map = map;
    d.x = x;
    d.y = y;
    d.level = level;
    return d;
}

// DeathsOf returns indices into rows, newest first. An empty character name selects every
// character. Characters returns each distinct name once, in byte order.
TEST(DeathLogPage, DeathsOfACharacterNewestFirst) {
    const std::vector<Death> rows = {Row("Wren", 100, "Orc"), Row("Rook", 300, "Orc"), Row("Wren", 300, "Bat"),
                                     Row("Wren", 200, "Orc"), Row("Wren", 300, "Rat")};
    // Times 300 at indices 1, 2 and 4 keep their store order, followed by 200 at index 3 and 100
    // at index 0.
    EXPECT_EQ(deathlog::DeathsOf(rows, ""), (std::vector<size_t>{1, 2, 4, 3, 0})) << "equal times in store order";
    EXPECT_EQ(deathlog::DeathsOf(rows, "Wren"), (std::vector<size_t>{2, 4, 3, 0}));
    EXPECT_EQ(deathlog::DeathsOf(rows, "wren"), (std::vector<size_t>{})) << "byte for byte";
    EXPECT_EQ(deathlog::Characters(rows), (std::vector<std::string>{"Rook", "Wren"}));
}

// KillersOf groups a character's deaths by killer name. It sorts by death count and breaks ties by
// the newest death. The empty killer name is a group of its own.
TEST(DeathLogPage, KillersMostDeathsThenNewest) {
    std::vector<Death> rows = {Row("Wren", 100, "Orc", 1, 0, 0, 10), Row("Wren", 500, "Bat", 1, 0, 0, 14),
                               Row("Wren", 200, "Orc", 1, 0, 0, 12), Row("Wren", 300, "Bat"),
                               Row("Wren", 400, "Orc", 1, 0, 0, 0),  Row("Wren", 250, "Bat"),
                               Row("Wren", 50, ""),                  Row("Rook", 900, "Rat", 1, 0, 0, 30)};
    rows[0].killer_level = 13;
    rows[2].killer_level = 15;
    std::vector<deathlog::Killer> killers = deathlog::KillersOf(rows, "Wren");
    ASSERT_EQ(killers.size(), 3u);
    // Bat's deaths are at 500, 300 and 250, and Orc's at 100, 200 and 400. Both have three, and
    // Bat's newest, 500, beats Orc's 400.
    EXPECT_EQ(killers[0].name, "Bat") << "three deaths each: the newer last first";
    EXPECT_EQ(killers[1].name, "Orc");
    EXPECT_EQ(killers[2].name, "");
    // Orc's rows give killer levels 13, 15 and 0. The group shows 15, and row 4's 0 does not
    // replace it.
    EXPECT_EQ(killers[1].level, 15);
    // Orc's character levels are 10, 12 and 0. The 0 is left out, which gives a range. Bat's 14, 0
    // and 0 give a single level. The empty killer has only level 0, so its text is empty.
    EXPECT_EQ(deathlog::YouWereText(killers[1]), "at levels 10 to 12");
    EXPECT_EQ(deathlog::YouWereText(killers[0]), "at level 14");
    EXPECT_EQ(deathlog::YouWereText(killers[2]), "");
    // Across every character, Rook's single Rat death does not displace Bat at the front.
    EXPECT_EQ(deathlog::KillersOf(rows, "").front().name, "Bat");
    EXPECT_EQ(deathlog::KillersOf(rows, "Rook").size(), 1u);
}

// Place distance is measured per axis: (140, 60) differs from (100, 100) by 40 on each axis and
// still joins. The middle is the mean of the members' tiles: (100 + 140) / 2 = 120 and (100 + 60)
// / 2 = 80.
TEST(DeathLogPage, DeathsWithin40TilesAreOnePlace) {
    // (100, 100) and (140, 60): one place, middle (120, 80); (161, 80) lies 41
    // from that middle.
    std::vector<Death> rows = {Row("Wren", 100, "Orc", 1, 100, 100), Row("Wren", 200, "Orc", 1, 140, 60),
                               Row("Wren", 300, "Bat", 1, 161, 80)};
    // Only the older death has a place text, and the group still takes it.
    rows[0].place = "Silverthorn Mines";
    std::vector<deathlog::PlaceGroup> places = deathlog::PlaceGroups(rows, "Wren");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].deaths, 2);
    EXPECT_EQ(places[0].x, 120);
    EXPECT_EQ(places[0].y, 80);
    EXPECT_EQ(places[0].where, "Silverthorn Mines") << "the newest death with a place text";
    // mostlyTo is the killer with the most deaths in the group, here Orc with both.
    EXPECT_EQ(places[0].mostlyTo, "Orc");
    EXPECT_EQ(places[1].x, 161);
    EXPECT_EQ(places[1].where, "");
    // With no place text, PlaceText falls back to "map M (x, y)".
    EXPECT_EQ(deathlog::PlaceText(places[1].map, places[1].x, places[1].y, places[1].where), "map 1 (161, 80)");

    // Within reach of two places it joins the nearer; at equal distance the
    // place made first. Another map, or no map, is never joined.
    rows = {Row("Wren", 1, "", 1, 0, 0), Row("Wren", 2, "", 1, 60, 0), Row("Wren", 3, "", 1, 40, 0),
            Row("Wren", 4, "", 1, 30, 0), Row("Wren", 5, "", 2, 30, 0), Row("Wren", 6, "", -1, 30, 0)};
    // The death on map -1 forms no group, which leaves three. Groups are listed by death count
    // first, so the three-death group leads. Of the two single-death groups, the newer one, on map
    // 2, comes next.
    places = deathlog::PlaceGroups(rows, "");
    ASSERT_EQ(places.size(), 3u);
    // Death 3 lies 40 from (0, 0) and 20 from (60, 0): it joins the second,
    // whose middle becomes (50, 0); death 4 lies 30 from (0, 0) and 20 from
    // (50, 0): the middle becomes (43, 0). The place on map 2 is newer than
    // the one at (0, 0).
    EXPECT_EQ(places[0].deaths, 3);
    // 43 is the mean of 60, 40 and 30, whose sum is 130, with the fraction dropped.
    EXPECT_EQ(places[0].x, 43);
    EXPECT_EQ(places[1].map, 2);
    EXPECT_EQ(places[2].deaths, 1);
    EXPECT_EQ(places[2].x, 0);
    rows = {Row("Wren", 1, "", 1, 0, 0), Row("Wren", 2, "", 1, 60, 0), Row("Wren", 3, "", 1, 30, 0)};
    places = deathlog::PlaceGroups(rows, "");
    ASSERT_EQ(places.size(), 2u);
    // Death 3 at x = 30 lies 30 from both (0, 0) and (60, 0). It joins the first group, whose
    // middle becomes (0 + 30) / 2 = 15.
    EXPECT_EQ(places[0].x, 15) << "equal distance: the place made first";

    // Two killers with two deaths each: the first in byte order.
    rows = {Row("Wren", 1, "Orc", 1, 0, 0), Row("Wren", 2, "Bat", 1, 0, 0), Row("Wren", 3, "Orc", 1, 0, 0),
            Row("Wren", 4, "Bat", 1, 0, 0), Row("Wren", 5, "", 1, 0, 0)};
    // Bat and Orc have two deaths each, and "Bat" sorts before "Orc" byte by byte. The empty
    // killer's single death does not compete.
    EXPECT_EQ(deathlog::PlaceGroups(rows, "").at(0).mostlyTo, "Bat");
    // A death on map -1 forms no place, so the list is empty.
    EXPECT_TRUE(deathlog::PlaceGroups({Row("Wren", 1, "Orc", -1)}, "").empty());
}

// ForgetDeath removes every row with the same time, character and server as the one given,
// whatever its killer. It returns how many rows went.
TEST(DeathLogPage, ForgettingRemovesEveryRowOfTheSameDeath) {
    std::vector<Death>& rows = deathlog::g_store.m_rows;
    rows = {Row("Wren", 100, "Orc"), Row("Wren", 200, "Bat"), Row("Wren", 100, "Rat"), Row("Rook", 100, "Orc")};
    // This copy of row 0 differs only in server, so it must survive the forget.
    rows.push_back(rows[0]);
    rows.back().server = "Elsewhere";
    const Death forgotten = rows[2];
    // Rows 0 and 2 share Wren, 100 and Dawnmere, so both go despite their different killers.
    EXPECT_EQ(deathlog::ForgetDeath(deathlog::g_store, forgotten), 2u);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].killer, "Bat");
    EXPECT_EQ(rows[1].character, "Rook");
    EXPECT_EQ(rows[2].server, "Elsewhere");
    // g_store is shared across tests, so it is emptied here to keep later tests from seeing these
    // rows.
    rows.clear();
}

// ---- the module over the fake client

class DeathLog : public ashen::test::FightSession {
protected:
    // The object id given to the troll. Combat texts name it as the source of a hit.
    static constexpr uint32_t kTroll = 3001;

    // Wren in the world with a Marsh Troll three tiles east; the module has
    // seen her alive.
    void Arrive() {
        EnterWorld();
        AddCreature(kTroll, kTrollType, "Marsh Troll", 103, 100);
        StartModules();
        // The 300 ms of play give the module a tick in which to take its live snapshot of Wren.
        Play(300);
    }
    // Wraps one message as a single-message batch for the fake client.
    void Receive(const ashen::sim::ServerMessage& message) { m_game.Receive({message}); }
    void Say(uint8_t type, const std::string& text) { Receive(ChatMessage(type, text)); }
    void Die() { Receive(DeathMessage()); }
    // Milliseconds since start, the clock that the hit times and the combat memory compare
    // against.
    int64_t Now() const { return static_cast<int64_t>(ashen::sdk::MsSinceStart()); }
    const std::vector<Death>& Rows() const { return deathlog::g_store.m_rows; }
    ashen::Module& Module() { return *Hosted("Death Log"); }
    // Counts log messages containing part, each message at most once, however often the part
    // appears.
    size_t LoggedCount(const std::string& part) {
        size_t n = 0;
        for (const std::string& message : Messages()) n += message.find(part) != std::string::npos;
        return n;
    }
    // Flips the module's "deadly_kinds" setting directly in its schema entries, without going
    // through the page.
    void SetDeadlyKinds(bool on) {
        for (ashen::settings::Entry& setting : ashen::internal::EntryOf(&Module())->schema.m_entries)
            if (setting.m_key == "deadly_kinds") *setting.OnOffValue() = on;
    }
};

// StateNow moves between 2 and 3 as Wren leaves and enters the world. The status text uses "death"
// for one and "deaths" otherwise.
TEST_F(DeathLog, StatusFollowsTheWorldAndTheDeaths) {
    StartModules();
    Play(300);
    EXPECT_STREQ(Module().StatusText(), "not in the world");
    EXPECT_EQ(Module().StateNow(), 2);
    EnterWorld();
    Play(300);
    EXPECT_STREQ(Module().StatusText(), "0 deaths written down");
    EXPECT_EQ(Module().StateNow(), 3);
    Die();
    Play(300);
    EXPECT_STREQ(Module().StatusText(), "1 death written down");
    m_game.LeaveWorld();
    Play(300);
    EXPECT_STREQ(Module().StatusText(), "not in the world");
    EXPECT_EQ(Module().StateNow(), 2);
}

TEST_F(DeathLog, RecordsADeathWithItsHitsAndKiller) {
    Arrive();
    // Poisoned while alive and with health, so the snapshot taken over the next plays records it.
    ashen::game::Write<uint8_t>(m_game.GameState() + ashen::game::kGamePoisoned, 1);
    for (const uint32_t amount : {10u, 20u, 12u}) {
        Receive(CombatTextMessage(2, kTroll, amount));
        Play(200);
    }
    Say(8, "Bone Lord casts Fireball on you for 40 damage");
    // At 0 health the last live situation stands still.
    m_game.SetBars(0, 80, 0, 50);
    Play(300);
    // These changes come after health reached 0. The snapshot keeps the poison, and the disease is
    // read at the death itself.
    ashen::game::Write<uint8_t>(m_game.GameState() + ashen::game::kGamePoisoned, 0);
    ashen::game::Write<uint8_t>(m_game.GameState() + ashen::game::kGameDiseased, 1);
    Play(300);
    Die();

    ASSERT_EQ(Rows().size(), 1u);
    const Death& d = Rows()[0];
    // The test clock starts at kStartUnixSeconds, and the death time adds the elapsed milliseconds
    // as whole seconds.
    EXPECT_EQ(d.when, kStartUnixSeconds + Now() / 1000) << "the present Unix time";
    EXPECT_EQ(d.server, "Dawnmere");
    EXPECT_EQ(d.character, "Wren");
    EXPECT_EQ(d.level, 10);
    EXPECT_EQ(d.map, kMap);
    EXPECT_EQ(d.x, 100);
    EXPECT_EQ(d.y, 100);
    EXPECT_EQ(d.place, "Silverthorn Mines");
    // The chat line groups its damage under the spell name, Fireball. The killer is the caster
    // named in that line.
    EXPECT_EQ(d.killer, "Bone Lord") << "the newest hit's caster";
    EXPECT_EQ(d.killer_level, 20) << "its kind's level";
    EXPECT_EQ(d.enemies, 1);
    // Combat-text hits carry only an object id. The module names them by that object, Marsh Troll.
    EXPECT_EQ(d.damage, "Marsh Troll 42 (3 hits), Fireball 40");
    EXPECT_EQ(d.conditions, 3) << "poisoned when last seen alive, diseased at the death";
    EXPECT_EQ(d.count, 0);
    EXPECT_TRUE(Logged("Death Log: Wren died at Silverthorn Mines (100, 100), last hit by Bone Lord; last damage: "
                       "Marsh Troll 42 (3 hits), Fireball 40"));

    // The tooltip, its time in the local time (an hour ahead of UTC).
    const std::vector<std::string> lines = deathlog::TooltipLines(d);
    const std::vector<std::string> expected = {
        "2026-03-14 13:00: Wren on Dawnmere",
        "Level 10",
        "Where: Silverthorn Mines (100, 100)",
        "Hitting you at the end: Bone Lord, level 20",
        "Enemies in view: 1",
        "Damage in the last ten seconds: Marsh Troll 42 (3 hits), Fireball 40",
        "You were poisoned and diseased.",
        "No module had the character: you were playing by hand.",
    };
    EXPECT_EQ(lines, expected);
    // A death time of 0 is shown as "-" instead of a date.
    EXPECT_EQ(deathlog::DeathTimeText(0), "-");
}

TEST_F(DeathLog, NoHitsNoKiller) {
    Arrive();
    Receive(CombatTextMessage(2, kTroll, 10));
    // After 10100 ms the only hit lies outside the 10 s window, so neither killer nor damage is
    // recorded.
    Play(10100);
    Die();
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].killer, "") << "the hit lies more than 10 s back";
    EXPECT_EQ(Rows()[0].killer_level, 0);
    EXPECT_EQ(Rows()[0].damage, "");
    // With no killer, the log line ends after the tile.
    EXPECT_TRUE(Logged("Death Log: Wren died at Silverthorn Mines (100, 100)"));
}

TEST_F(DeathLog, TheLastAttackerOfTheCombatMemory) {
    Arrive();
    // A second creature, present in the world, whose object level of 20000 is above the cap tested
    // below.
    m_game.AddObject({.id = 3002, .type = kBatType, .x = 101, .y = 100, .map = kMap, .health = 50, .maxHealth = 50,
                      .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100, .level = 20000,
                      .attackable = true, .name = "Grey Thing"});
    danger::Combat& memory = danger::CombatMemory();

    // Known to the monster knowledge: its kind's level, not the object's 7.
    memory.lastAttacker = kTroll;
    // The combat memory's attacker still counts 14999 ms back. At 15000 ms, below, the recent hits
    // decide instead.
    memory.lastAttackedAt = Now() - 14999;
    // This newer hit from 3002 loses to the combat memory's attacker.
    Receive(CombatTextMessage(2, 3002, 5));
    Die();
    EXPECT_EQ(Rows().back().killer, "Marsh Troll");
    EXPECT_EQ(Rows().back().killer_level, 13);

    // Unknown: the object's own level, held to 10000.
    Play(3000);
    memory.lastAttacker = 3002;
    memory.lastAttackedAt = Now();
    Die();
    EXPECT_EQ(Rows().back().killer, "Grey Thing");
    // The object's level of 20000 is cut to 10000.
    EXPECT_EQ(Rows().back().killer_level, 10000);

    // Gone: the name the server's texts gave it; too long ago: the hits.
    Receive(NamedObjectMessage(3002));
    m_game.index = [this](uint32_t id) { return id == 3002 ? 0u : m_game.FindById(id); };
    Play(3000);
    memory.lastAttackedAt = Now();
    Die();
    EXPECT_EQ(Rows().back().killer, "Grey Thing");
    // With the object gone, no level can be read, so it stays 0.
    EXPECT_EQ(Rows().back().killer_level, 0);
    Play(3000);
    memory.lastAttackedAt = Now() - 15000;
    Receive(CombatTextMessage(2, 3002, 5));
    Die();
    EXPECT_EQ(Rows().back().killer, "Grey Thing") << "the hit by the object gone, by the name remembered";
    Play(3000);
    // Id 4444 was never named and is not in the world, so the fixed fallback text is used.
    Receive(CombatTextMessage(2, 4444, 5));
    Die();
    EXPECT_EQ(Rows().back().killer, "something out of sight");
    // Each death here follows the last by at least 3000 ms, so all five are written.
    EXPECT_EQ(Rows().size(), 5u);
}

// A second death message within 2900 ms of the first is taken as the same death. Exactly 3000 ms
// after the first counts as a new one.
TEST_F(DeathLog, ADeathToldTwiceIsWrittenOnce) {
    Arrive();
    Die();
    Play(2900);
    Die();
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(LoggedCount("Death Log: Wren died at"), 1u);
    Play(100);
    Die();
    EXPECT_EQ(Rows().size(), 2u) << "3000 ms after the first";
    EXPECT_EQ(LoggedCount("Death Log: Wren died at"), 2u);
    // The two deaths lie 3 s apart, so their whole-second times differ.
    EXPECT_NE(Rows()[0].when, Rows()[1].when);
}

// A count line is taken when it is fresh before the death, or when it comes within the wait after
// it. Chat types 0, 11 and 13 are accepted here.
TEST_F(DeathLog, TheServersCountWhenFresh) {
    Arrive();
    // 2.5 s before the death: taken.
    Say(0, "You have died 7 times.");
    Play(2500);
    Die();
    EXPECT_EQ(Rows().back().count, 7);

    // 4 s before: not taken; 10 s after, within the wait: taken.
    Play(25000);
    Say(11, "You have died 8 times.");
    Play(4000);
    Die();
    EXPECT_EQ(Rows().back().count, 0);
    const int32_t generation = deathlog::g_store.Generation();
    Play(10000);
    Say(13, "You have died 9 times.");
    // A count arriving after the death updates the row already written and bumps the store's
    // generation once.
    EXPECT_EQ(Rows().back().count, 9);
    EXPECT_EQ(deathlog::g_store.Generation(), generation + 1);

    // 21 s after: the wait is over.
    Play(25000);
    Die();
    Play(21000);
    Say(0, "You have died 10 times.");
    EXPECT_EQ(Rows().back().count, 0);

    // Other chat types, and a player saying it, are not the server's line.
    Play(5000);
    Die();
    Say(7, "You have died 11 times.");
    Say(0, "Rook: You have died 11 times.");
    Say(0, "You have died 11");
    EXPECT_EQ(Rows().back().count, 0);
    EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(DeathLog, TheServersCountIsFreshUpTo3000MsBeforeTheDeath) {
    Arrive();
    const struct {
        uint64_t before;  // ms from the count line to the death
        int32_t count;
    } cases[] = {{2999, 21}, {3000, 22}, {3001, 0}, {3100, 0}, {0, 25}};
    int32_t said = 20;
    for (const auto& c : cases) {
        Play(25000);  // the last death's wait is over
        // Each case says a new count, so a stale value left from an earlier case would show.
        Say(0, "You have died " + std::to_string(++said) + " times.");
        Play(c.before);
        Die();
        EXPECT_EQ(Rows().back().count, c.count) << c.before << " ms before";
    }
    EXPECT_EQ(Rows().size(), std::size(cases));
}

TEST_F(DeathLog, TheServersTileOnlyWithoutASnapshot) {
    EnterWorld();
    // The dead flag is set before the modules start, so the module never sees Wren alive and has
    // no snapshot.
    ashen::game::Write<uint32_t>(m_game.GameState() + ashen::game::kGameDead, 1);
    StartModules();
    Play(300);
    // Dead before the module saw her alive: the tile as read at the death.
    Die();
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].x, 100);
    EXPECT_EQ(Rows()[0].map, kMap);
    EXPECT_EQ(Rows()[0].level, 10);
    Play(1000);
    // A tile line missing its comma or its second number is ignored, and x stays 100.
    Say(0, "Your death occurred at 120 45");
    Say(0, "Your death occurred at 120,");
    EXPECT_EQ(Rows()[0].x, 100);
    // The server's tile replaces x and y. Map and place text stay as read at the death.
    Say(0, "Your death occurred at 120,45");
    EXPECT_EQ(Rows()[0].x, 120);
    EXPECT_EQ(Rows()[0].y, 45);
    EXPECT_EQ(Rows()[0].map, kMap);
    EXPECT_EQ(Rows()[0].place, "Silverthorn Mines");

    // Seen alive: the snapshot's tile stays.
    Play(25000);
    // Clearing the flag and playing 300 ms lets the module see her alive and take a snapshot,
    // whose tile then wins over the server's.
    ashen::game::Write<uint32_t>(m_game.GameState() + ashen::game::kGameDead, 0);
    Play(300);
    Die();
    Play(1000);
    Say(0, "Your death occurred at 120,45");
    EXPECT_EQ(Rows().back().x, 100);
    EXPECT_EQ(Rows().back().y, 100);
}

// A combat text and a chat damage line with the same amount, 1400 ms apart, count as one hit named
// by the chat line's spell. At 1600 ms apart they are two hits, in arrival order. Each step's text
// holds only that step's hits, so hits do not carry past a death.
TEST_F(DeathLog, AHitToldByTheCombatTextAndTheDamageLineIsOne) {
    Arrive();
    AddCreature(77, kBatType, "Troll", 101, 100);
    struct Step {
        bool chatFirst;
        uint64_t apart;
        const char* damage;
    };
    const Step steps[] = {
        {false, 1400, "Fire 30"},
        {true, 1400, "Fire 30"},
        {true, 1600, "Fire 30, Troll 30"},
        {false, 1600, "Troll 30, Fire 30"},
    };
    for (const Step& step : steps) {
        // 5000 ms clears the 3000 ms window that would merge this death with the previous one.
        Play(5000);
        if (step.chatFirst) Say(8, "Troll casts Fire on you for 30 damage");
        else Receive(CombatTextMessage(2, 77, 30));
        Play(step.apart);
        if (step.chatFirst) Receive(CombatTextMessage(2, 77, 30));
        else Say(8, "Troll casts Fire on you for 30 damage");
        Die();
        EXPECT_EQ(Rows().back().damage, step.damage) << step.chatFirst << " " << step.apart;
        EXPECT_EQ(Rows().back().killer, "Troll");
    }
    // Another amount is another hit; damage by kind is named by its kind.
    Play(5000);
    Receive(CombatTextMessage(2, 77, 30));
    Say(8, "Troll casts Fire on you for 31 damage");
    // Damage by kind uses the kind picked from its sums, here cut, which wins its tie with poison
    // as the lower kind. A kind-6 text without triples is named "pain".
    Receive(CombatTextMessage(6, 0, 5, {{10, 5}, {3, 5}}));
    Receive(CombatTextMessage(6, 0, 2));
    Die();
    EXPECT_EQ(Rows().back().damage, "Troll 30, Fire 31, cut 5, pain 2");
    // The killer follows the newest hit's name, even when that name is a damage kind.
    EXPECT_EQ(Rows().back().killer, "pain");
}

TEST_F(DeathLog, VerdictsReachTheDangerEstimate) {
    Arrive();
    // Two earlier deaths to the troll, spelled in different cases. The verdict counts them
    // together and keys the kind in lower case.
    for (const int64_t back : {3600, 7200}) {
        Death d = Row("Wren", kStartUnixSeconds - back, back == 3600 ? "Marsh Troll" : "marsh TROLL", kMap, 90, 90);
        d.server = "Dawnmere";
        deathlog::g_store.m_rows.push_back(d);
    }
    // A 30 s pass with two deaths gives only the level reason.
    Play(30000);
    EXPECT_EQ(danger::Now().ratings.at(0).reasons, "level 13 to your 10");

    // The third death within two weeks: dangerous within a second, under the
    // text of its first row.
    Receive(CombatTextMessage(2, kTroll, 25));
    Die();
    Play(900);
    // No verdict yet 900 ms after the death. By 1200 ms it is logged, worded with the earlier
    // row's "Marsh Troll".
    EXPECT_FALSE(Logged("Death Log: Marsh Troll counts as dangerous: it killed you 3 times in the last two weeks"));
    Play(300);
    EXPECT_TRUE(Logged("Death Log: Marsh Troll counts as dangerous: it killed you 3 times in the last two weeks"));
    EXPECT_EQ(danger::DeadlyKinds().count("marsh troll"), 1u);
    EXPECT_EQ(danger::Now().ratings.at(0).reasons,
              "level 13 to your 10, it killed you 3 times in the last two weeks");
    std::string page = DrawPage("Death Log");
    EXPECT_TRUE(Has(page, "Counted as dangerous now\nMarsh Troll: it killed you 3 times in the last two weeks"))
        << page;

    // A pass with the same verdict logs nothing; a fourth death does.
    Play(30000);
    // The pass after keeps the same verdict and logs nothing new.
    EXPECT_EQ(LoggedCount("counts as dangerous"), 1u);
    Play(3000);
    Receive(CombatTextMessage(2, kTroll, 25));
    Die();
    Play(1200);
    EXPECT_TRUE(Logged("Death Log: Marsh Troll counts as dangerous: it killed you 4 times in the last two weeks"));
    EXPECT_EQ(LoggedCount("counts as dangerous"), 2u);

    // Switched off: no longer, at the next pass.
    SetDeadlyKinds(false);
    Play(30000);
    EXPECT_TRUE(Logged("Death Log: Marsh Troll no longer counts as dangerous"));
    EXPECT_TRUE(danger::DeadlyKinds().empty());
    Play(100);
    // The danger estimate picks up the change only after another tick.
    EXPECT_EQ(danger::Now().ratings.at(0).reasons, "level 13 to your 10");
    page = DrawPage("Death Log");
    EXPECT_FALSE(Has(page, "Counted as dangerous now")) << page;
}

// The id of an item labelled `label` on line `row` (from 0) of the page's
// table `table` as the last frame drew it; 0 when the table was not drawn.
ImGuiID TableItem(const char* table, int row, const char* label) {
    // ImGui names a table's inner window with "/" followed by the table's id text and "_", so the
    // search matches on that part.
    const std::string part = std::string("/") + table + "_";
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        const ImGuiTable* t = g.Tables.TryGetMapData(i);
        if (!t || !t->InnerWindow || std::string(t->InnerWindow->Name).find(part) == std::string::npos) continue;
        // Mirrors how an item id is formed inside a table row: the row number is hashed as an int,
        // seeded with the table's id, and the label is hashed on top. Only the first matching
        // table is used.
        return ImHashStr(label, 0, ImHashData(&row, sizeof row, t->ID));
    }
    return 0;
}

TEST_F(DeathLog, ThePageListsKillersPlacesAndDeaths) {
    EnterWorld();
    StartModules();
    // With an empty store, the page shows its empty text.
    EXPECT_TRUE(Has(DrawPage("Death Log"), "No death yet.")) << DrawPage("Death Log");

    const int64_t now = kStartUnixSeconds;
    std::vector<Death>& rows = deathlog::g_store.m_rows;
    rows = {Row("Wren", now - 7200, "Marsh Troll", kMap, 100, 100, 10), Row("Rook", now - 600, "", -1, 0, 0, 0),
            Row("Wren", now - 3600, "Marsh Troll", kMap, 140, 60, 12)};
    rows[0].place = "Silverthorn Mines";
    rows[0].killer_level = 13;
    rows[2].damage = "Marsh Troll 30";
    std::string page = DrawPage("Death Log");
    // An empty killer is shown as "nothing seen", with "-" as its level. Levels 10 and 12 of the
    // two troll deaths form the range.
    EXPECT_TRUE(Has(page, "| Hitting you at the end | Its level | Deaths | You were | Last |\n"
                          "    | Marsh Troll | 13 | 2 | at levels 10 to 12 | 60 min ago |\n"
                          "    | nothing seen | - | 1 | | 10 min ago |"))
        << page;
    EXPECT_TRUE(Has(page, "| Silverthorn Mines (120, 80) | 2 | Marsh Troll | 60 min ago | [ Map ] |")) << page;
    // A death on map -1 has its place shown as "not known".
    EXPECT_TRUE(Has(page, "| 10 min ago | Rook | not known | nothing seen |")) << page;
    EXPECT_TRUE(Has(page, "| 60 min ago | Wren (12) | map 1 (140, 60) | Marsh Troll | Marsh Troll 30 |")) << page;
    EXPECT_TRUE(Has(page, "| 2 h ago | Wren (10) | Silverthorn Mines (100, 100) | Marsh Troll (13) |")) << page;

    // A note typed on the first line (Rook's): the store counts each keystroke.
    const int32_t generation = deathlog::g_store.Generation();
    ImGui::ActivateItemByID(TableItem("deaths", 0, "##note"));
    DrawPage("Death Log");
    ImGui::GetIO().AddInputCharactersUTF8("ok");
    DrawPage("Death Log");
    EXPECT_EQ(rows[1].note, "ok");
    // The test clock has not moved, so the note's time equals now.
    EXPECT_EQ(rows[1].noted, now);
    EXPECT_GE(deathlog::g_store.Generation(), generation + 1);
    // Releases the input box so the next draws do not keep typing into it.
    ImGui::ClearActiveID();

    // Forget on the second line (Wren's of an hour ago) takes every row of
    // that death, whatever else differs.
    Death copy = rows[2];
    copy.killer = "Orc";
    rows.push_back(copy);
    const int32_t before = deathlog::g_store.Generation();
    // Draws once so the table exists before its item is activated.
    DrawPage("Death Log");
    ImGui::ActivateItemByID(TableItem("deaths", 1, "Forget"));
    DrawPage("Death Log");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].character, "Wren");
    EXPECT_EQ(rows[0].when, now - 7200);
    EXPECT_EQ(rows[1].character, "Rook");
    // The whole forget counts as one change, however many rows it removes.
    EXPECT_EQ(deathlog::g_store.Generation(), before + 1);
}

// Names far longer than their cells are cut on a character boundary before
// the levels after them, so that the levels show.
TEST_F(DeathLog, LongNamesKeepTheLevelsAfterThem) {
    // The names are long enough that, cut whole, they would push the levels out of their cells.
    EnterWorld();
    StartModules();
    const std::string character = ashen::test::LongName(10000), killer = ashen::test::LongName(4096);
    deathlog::g_store.m_rows = {Row(character, kStartUnixSeconds - 600, killer, kMap, 100, 100, 12)};
    deathlog::g_store.m_rows[0].killer_level = 13;
    const std::string page = DrawPage("Death Log");
    EXPECT_TRUE(ashen::test::ShowsCutBefore(page, character, " (12) |")) << page.substr(0, 3000);
    EXPECT_TRUE(ashen::test::ShowsCutBefore(page, killer, " (13) |")) << page.substr(0, 3000);
}

// Characters' names drawn as they stand in the Character box and its list:
// a name a label would cut at "##", one differing from it only after "##"
// (another choice), one with "###" and "%s".
TEST_F(DeathLog, CharacterNamesShowWholeAndArePickedApart) {
    using ashen::test::FrameText;
    using ashen::test::ItemId;
    using ashen::test::Press;
    using ashen::test::WindowId;
    EnterWorld();
    StartModules();
    // Death times of 600, 1200 and 1800 s back put these names newest first, in the list's order.
    const std::vector<std::string> names = {"Bat ###x %s", "Rat##2", "Rat##3"};  // in the list's order
    for (size_t i = 0; i < names.size(); ++i)
        deathlog::g_store.m_rows.push_back(Row(names[i], kStartUnixSeconds - 600 * static_cast<int64_t>(i + 1), ""));
    for (size_t i = 0; i < names.size(); ++i) {
        DrawPage("Death Log");
        // Opens the Character box so that its list is drawn in this frame.
        Press(ItemId(WindowId(), {"Character"}));
        for (const std::string& name : names) EXPECT_TRUE(Has(FrameText(), name + "\n")) << name << FrameText();
        // The list's items are told apart by their index, not their label, so "Rat##2" and
        // "Rat##3" stay separate choices.
        Press(ItemId(WindowId("##Combo_00"), {static_cast<int>(i), "##character"}));
        const std::string page = DrawPage("Death Log");
        // The chosen name shows whole, "##" and "%s" included.
        EXPECT_TRUE(Has(page, "{ " + names[i] + " } Character")) << page;
        // Only the chosen character's deaths remain in the table.
        for (size_t j = 0; j < names.size(); ++j)
            EXPECT_EQ(Has(page, "| " + names[j] + " |"), i == j) << names[j] << " with " << names[i] << " chosen";
    }
}

}  // namespace
