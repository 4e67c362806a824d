// The buff bar's decisions as plain functions: what spells buff, the wanted
// list, the lengths learned, the board's begins and undos, the half-second
// update and the bar's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "learned/effects.h"
#include "modules/combat/buff_bar.h"
#include "tests/support/learned_stores.h"

namespace {

using effects::Active;
using effects::Board;

// A fixed clock in milliseconds. Every time in these tests is an offset from it, so no result
// depends on the real clock.
constexpr int64_t kT = 1773489600000;  // Unix ms
constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60000;

// The length store and the global board are emptied before and after each test, since both are
// process-wide state that other tests also use.
class BuffBarRules : public testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        ashen::test::Rebuild(effects::g_store);
        effects::TheBoard() = Board{};
    }
    // A measured length of the effect.
    static void Measured(const std::string& name, int32_t times, int32_t shortest, int32_t longest, int32_t average) {
        effects::Length row;
        row.name = name;
        row.times = times;
        row.shortest = shortest;
        row.longest = longest;
        row.average = average;
        // The row goes into the store with exactly the given figures, not through LearnLength and
        // its bounds.
        effects::g_store.AddOrMerge(row);
    }
};

// A row whose start was not seen (since 0) is given a noticed time one minute before kT. An until
// of 0 means no stated end.
Active Effect(int32_t kind, const std::string& name, const std::string& by = "", int64_t since = 0, int64_t until = 0) {
    Active a;
    a.kind = kind;
    a.name = name;
    a.by = by;
    a.since = since;
    a.noticed = since > 0 ? since : kT - kMinute;
    a.until = until;
    return a;
}

// Rows as "name/by", or just the name when nobody is named, so a whole board can be compared in
// one EXPECT.
std::vector<std::string> Names(const std::vector<Active>& active) {
    std::vector<std::string> names;
    for (const Active& a : active) names.push_back(a.name + (a.by.empty() ? "" : "/" + a.by));
    return names;
}

// ---- spells and the wanted list ------------------------------------------------

TEST(BuffBarSpellFacts, WhatASpellTextBuffs) {
    const struct {
        const char* text;
        bool attack;
        bool gives;
        int32_t seconds;
        const char* detail;
    } cases[] = {
        {"Raises your strength by 10 and your dexterity by 5 for 30 minutes.", false, true, 1800,
         "Strength +10, Dexterity +5"},
        // The longest duration named, not the sum.
        {"Gives +15 strength for 2 hours, or 1 hour and 30 minutes on others.", false, true, 7200, "Strength +15"},
        {"Raises constitution by 2 for 1 hour and 30 minutes, and strength 20.", false, true, 3600,
         "Strength, Constitution +2"},
        {"Grants 3 extra armor.", false, true, 0, "Armor +3"},
        {"Adds 0 armor by 7 for 45 minutes.", false, true, 2700, "Armor +7"},
        {"Sharpens the intelligence of the caster 5 by 6.", false, true, 0, "Intelligence"},
        {"Speeds your movement and your weapon attacks. Lasts 10 minutes.", false, true, 600,
         "movement speed, attack speed"},
        {"Hurry them along the road for 5 minutes.", false, true, 300, "movement speed"},
        {"Guards you from harm and raises poison resistance for 1 hour.", false, true, 3600,
         "poison resistance, a ward against damage"},
        {"Travelling is easier.", false, true, 0, "movement speed"},
        // No buff: the words that turn a text against its target, a word
        // inside a longer one, no word at all, an attack.
        {"Lowers the enemy's strength by 10 for 30 minutes.", false, false, 0, ""},
        {"Reduces dexterity by 4.", false, false, 0, ""},
        {"Sapping armor.", false, false, 0, ""},
        {"Removes strength.", false, false, 0, ""},
        {"Strengthens the weak for 10 minutes.", false, false, 0, ""},
        {"Heals 30 health.", false, false, 0, ""},
        {"A bolt that cracks armor for 2 minutes.", true, false, 120, "Armor"},
        {"", false, false, 0, ""},
    };
    // Each case streams its text, so a failure names the spell text that broke.
    for (const auto& c : cases) {
        const buffbar::SpellBuff facts = buffbar::ReadSpellBuff(c.text, c.attack);
        EXPECT_EQ(facts.givesBuff, c.gives) << c.text;
        EXPECT_EQ(facts.seconds, c.seconds) << c.text;
        EXPECT_EQ(facts.detail, c.detail) << c.text;
    }
    // Numbers too long for a whole number stay at the largest.
    EXPECT_EQ(buffbar::ReadSpellBuff("99999999999999999999 strength for 99999999999999 hours", false).detail,
              "Strength +2147483647");
    EXPECT_EQ(buffbar::ReadSpellBuff("99999999999999999999 strength for 99999999999999 hours", false).seconds,
              2147483647);
}

// Facts are keyed by the lower-case name. "BLESS" comes after "Bless" in the input and replaces
// it, so three spells give two entries, and bless reads "Dexterity +2" with no duration.
TEST(BuffBarSpellFacts, BySpellNameInLowerCaseTheLaterSpellWins) {
    ashen::game::Spell bless;
    bless.name = "Bless";
    bless.description = "Raises strength by 5 for 10 minutes.";
    ashen::game::Spell again = bless;
    again.name = "BLESS";
    again.description = "Raises dexterity by 2.";
    ashen::game::Spell bolt;
    bolt.name = "Bolt";
    bolt.description = "Armor for 1 minute.";
    // With flag set, Bolt's armor text is not read as a buff, just as an attack is not in the test
    // above.
    bolt.flag = true;
    const auto facts = buffbar::ReadSpellFacts({bless, bolt, again});
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts.at("bless").detail, "Dexterity +2");
    EXPECT_EQ(facts.at("bless").seconds, 0);
    EXPECT_FALSE(facts.at("bolt").givesBuff);
}

// A bare word matches a piece of a name ("Might" in "Greater Might"); = needs the whole name
// ("=Bless" misses "Blessing"). Quotes need a whole word with an optional plural s, so "Shield"
// meets "Shields" and "Shiel" does not. Stars read as a bare piece. Missing entries come back
// without their marks.
TEST(BuffBarWanted, WhichWantedBuffsAreMissing) {
    // Only buff rows can meet a wanted entry. Fish Stew and the Poisoned row done by Haste are
    // other kinds, so "Fish" and "Haste" stay missing.
    const std::vector<Active> on = {Effect(0, "Greater Might"), Effect(0, "Shields of Light"), Effect(0, "Blessing"),
                                    Effect(1, "Fish Stew"), Effect(3, "Poisoned", "Haste")};
    const struct {
        const char* wanted;
        std::vector<std::string> missing;
    } cases[] = {
        // A piece of a name, a whole name, a word with a plural s.
        {"Might, =Bless, \"Shield\"", {"Bless"}},
        {"'Bless', 'Light', *might*, =blessing", {"Bless"}},
        {"\"Shields of\", 'Shields of Light'", {}},
        {"\"Shiel\"", {"Shiel"}},
        // Food and harm meet nothing.
        {"Fish, Haste", {"Fish", "Haste"}},
        {"  ,, Haste ,", {"Haste"}},
        {"", {}},
        // An entry that is nothing but its marks is no entry.
        {"*, =, Ward", {"Ward"}},
    };
    for (const auto& c : cases) EXPECT_EQ(buffbar::MissingWanted(c.wanted, on), c.missing) << c.wanted;
    // With nothing on, every entry is missing, in the list's order and stripped of its marks.
    EXPECT_EQ(buffbar::MissingWanted("Might, =Bless", {}), (std::vector<std::string>{"Might", "Bless"}));
}

// AddWanted trims every entry, drops empty ones, joins them with ", " and appends the trimmed
// name. An empty name adds nothing, and a name already present is added again ("=Bless, bless").
TEST(BuffBarWanted, AddingASpellWritesTheListInItsNormalForm) {
    const struct {
        const char* wanted;
        const char* name;
        const char* result;
    } cases[] = {
        {"Might, bless ,, Haste", "Bless", "Might, bless, Haste"},
        {"", "Bless", "Bless"},
        {"Might", "  Stone Skin ", "Might, Stone Skin"},
        {" Might ,Haste", "", "Might, Haste"},
        {"\t=Bless\t", "bless", "=Bless, bless"},
    };
    for (const auto& c : cases) EXPECT_EQ(buffbar::AddWanted(c.wanted, c.name), c.result) << c.wanted;
    // Cut at 255 characters.
    std::string many;
    // Forty entries of "Spell n," run well past 255 characters.
    for (int i = 0; i < 40; ++i) many += "Spell " + std::to_string(i) + ",";
    const std::string added = buffbar::AddWanted(many, "Bless");
    // The result is cut to exactly 255 characters and keeps the start of the old list.
    EXPECT_EQ(added.size(), 255u);
    EXPECT_EQ(added.substr(0, 17), "Spell 0, Spell 1,");
}

// ---- lengths ---------------------------------------------------------------------

TEST_F(BuffBarRules, LearningLengths) {
    // Three lengths of one name, in any case, merge into one row: average (60000 + 90000 + 30000)
    // / 3 = 60000, shortest 30000, longest 90000.
    buffbar::LearnLength("Bless", 60000, kT);
    buffbar::LearnLength("Bless", 90000, kT + 5000);
    buffbar::LearnLength("BLESS", 30000, kT - 9000);
    ASSERT_EQ(effects::g_store.m_rows.size(), 1u);
    const effects::Length& bless = effects::g_store.m_rows[0];
    EXPECT_EQ(bless.name, "Bless") << "the name as first written";
    EXPECT_EQ(bless.times, 3);
    EXPECT_EQ(bless.shortest, 30000);
    EXPECT_EQ(bless.longest, 90000);
    EXPECT_EQ(bless.average, 60000);
    // seen is kept in seconds, and the earlier report at kT - 9000 does not pull it back.
    EXPECT_EQ(bless.seen, (kT + 5000) / 1000) << "the latest time is kept";

    // The average is truncated: (1 x 1000 + 1001) / 2.
    buffbar::LearnLength("Haste", 1000, kT);
    buffbar::LearnLength("Haste", 1001, kT);
    EXPECT_EQ(effects::FindLength("haste")->average, 1000);

    // 300 ms and six hours are the bounds.
    const int generation = effects::g_store.Generation();
    // 299 ms is under 300, and 21600001 is over six hours (21600000 ms); negative lengths and
    // empty names are refused too.
    for (const int64_t length : {int64_t{299}, int64_t{21600001}, int64_t{-5}}) buffbar::LearnLength("Ward", length, kT);
    buffbar::LearnLength("", 5000, kT);
    EXPECT_EQ(effects::FindLength("Ward"), nullptr);
    EXPECT_EQ(effects::g_store.Generation(), generation) << "nothing changed";
    // Both bounds themselves are accepted.
    buffbar::LearnLength("Ward", 300, kT);
    buffbar::LearnLength("Ward", 21600000, kT);
    EXPECT_EQ(effects::FindLength("Ward")->times, 2);
    EXPECT_EQ(effects::FindLength("Ward")->longest, 21600000);
}

TEST_F(BuffBarRules, TheAverageOfManyLongLengthsIsWorkedOutIn64Bits) {
    // 149 x 21600000 lies far past 2^31 before the division.
    for (int i = 0; i < 150; ++i) buffbar::LearnLength("Vigil", 21600000, kT);
    const effects::Length* row = effects::FindLength("Vigil");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->times, 150);
    EXPECT_EQ(row->average, 21600000);
    EXPECT_EQ(row->shortest, 21600000);
    EXPECT_EQ(row->longest, 21600000);
    buffbar::LearnLength("Vigil", 300, kT);
    // (150 x 21600000 + 300) / 151 = 3,240,000,300 / 151, which truncates to 21456955.
    EXPECT_EQ(row->average, (150 * int64_t{21600000} + 300) / 151);
}

TEST_F(BuffBarRules, AFullStoreMakesRoomByTheLengthSeenLongestAgo) {
    // Four hundred names fill the store. Spell 7 is dated a minute before kT, earlier than every
    // other row, so it is the one evicted.
    for (int i = 0; i < 400; ++i) buffbar::LearnLength("Spell " + std::to_string(i), 5000, kT + (i == 7 ? -kMinute : i * 1000));
    ASSERT_EQ(effects::g_store.m_rows.size(), 400u);
    buffbar::LearnLength("Spell 3", 5000, kT);
    EXPECT_EQ(effects::g_store.m_rows.size(), 400u) << "a known name takes no room";
    buffbar::LearnLength("New", 5000, kT);
    EXPECT_EQ(effects::g_store.m_rows.size(), 400u);
    EXPECT_EQ(effects::FindLength("Spell 7"), nullptr) << "seen longest ago";
    ASSERT_NE(effects::FindLength("New"), nullptr);
    EXPECT_EQ(effects::FindLength("New")->times, 1);
}

// ---- the board: begins and undos ----------------------------------------------------

TEST_F(BuffBarRules, TwoReportsOfOneCastAreOneRow) {
    Board board;
    effects::Note(board, effects::kSpell, "Bless", "", "Strength +5", kT, 30 * kMinute);
    effects::Note(board, effects::kSpell, "BLESS", "Aria", "stronger", kT + kSecond, 0);
    ASSERT_EQ(board.active.size(), 1u);
    EXPECT_EQ(board.active[0].name, "Bless");
    EXPECT_EQ(board.active[0].by, "Aria") << "an empty by is filled";
    EXPECT_EQ(board.active[0].detail, "stronger");
    EXPECT_EQ(board.active[0].until, kT + 30 * kMinute);

    // The chat line first, the message with the length second.
    Board other;
    effects::Note(other, effects::kSpell, "Haste", "Aria", "", kT, 0);
    // The second report brings the length. The end is set from the first begin, kT + 2 min, not
    // from kT + 5 s, and Bram does not replace Aria.
    effects::Note(other, effects::kSpell, "Haste", "Bram", "", kT + 5 * kSecond, 2 * kMinute);
    ASSERT_EQ(other.active.size(), 1u);
    EXPECT_EQ(other.active[0].by, "Aria") << "a by is kept";
    EXPECT_EQ(other.active[0].until, kT + 2 * kMinute) << "the end counts from the first begin";
}

// A cast ten seconds after the first starts the row over. since, noticed and until move to the new
// cast, and the told and fromGame marks are cleared.
TEST_F(BuffBarRules, ACastAgainLaterStartsTheRowOver) {
    Board board;
    effects::Note(board, effects::kSpell, "Bless", "", "", kT, 30 * kMinute);
    // Both marks are set so that their clearing can be seen.
    board.active[0].told = true;
    board.active[0].fromGame = true;
    effects::Note(board, effects::kSpell, "Bless", "", "", kT + 10 * kSecond, 30 * kMinute);
    ASSERT_EQ(board.active.size(), 1u);
    EXPECT_EQ(board.active[0].since, kT + 10 * kSecond);
    EXPECT_EQ(board.active[0].noticed, kT + 10 * kSecond);
    EXPECT_EQ(board.active[0].until, kT + 10 * kSecond + 30 * kMinute);
    EXPECT_FALSE(board.active[0].told);
    EXPECT_FALSE(board.active[0].fromGame);
    EXPECT_EQ(board.pending.size(), 1u) << "the first cast is no longer pending";
    // A length of 0 gives no end.
    effects::Note(board, effects::kSpell, "Bless", "", "", kT + 20 * kSecond, 0);
    EXPECT_EQ(board.active[0].until, 0);
}

// Food merges by kind alone, so the second Food replaces the detail. Harm merges by kind and doer,
// ignoring case: SPIDER joins Spider and takes its spelling, while Snake gets a row of its own.
TEST_F(BuffBarRules, RowsOfFoodAndHarmAreFoundByKindAndDoer) {
    Board board;
    effects::Note(board, effects::kFood, "Food", "", "strength", kT, 0);
    effects::Note(board, effects::kFood, "Food", "", "dexterity", kT + kMinute, 0);
    effects::Note(board, effects::kPoison, "Poisoned", "Spider", "", kT, 0);
    effects::Note(board, effects::kPoison, "Poisoned", "SPIDER", "", kT + kMinute, 0);
    effects::Note(board, effects::kPoison, "Poisoned", "Snake", "", kT, 0);
    EXPECT_EQ(Names(board.active), (std::vector<std::string>{"Food", "Poisoned/SPIDER", "Poisoned/Snake"}));
    EXPECT_EQ(board.active[0].detail, "dexterity");
    EXPECT_TRUE(board.pending.empty()) << "only buff casts can be taken back";
}

// Undo with false takes back the newest pending cast of the name. A new row is removed, and a
// renewed row gets its earlier fields back. A cast older than 4 s can no longer be taken back.
TEST_F(BuffBarRules, AFizzledCastIsTakenBack) {
    // A new row goes.
    Board board;
    effects::Note(board, effects::kSpell, "Bless", "", "", kT, 0);
    effects::Undo(board, "bless", kT + 3 * kSecond, false);
    EXPECT_TRUE(board.active.empty());
    EXPECT_TRUE(board.pending.empty());

    // A renewed row gets its old fields back.
    effects::Note(board, effects::kSpell, "Haste", "Aria", "fast", kT, 10 * kMinute);
    board.active[0].told = true;
    // A copy of the told row before it is renewed, to compare with after the Undo.
    const Active before = board.active[0];
    effects::Note(board, effects::kSpell, "Haste", "", "", kT + 6 * kSecond, 0);
    effects::Undo(board, "Haste", kT + 8 * kSecond, false);
    ASSERT_EQ(board.active.size(), 1u);
    EXPECT_EQ(board.active[0].since, before.since);
    EXPECT_EQ(board.active[0].until, before.until);
    EXPECT_EQ(board.active[0].by, "Aria");
    EXPECT_TRUE(board.active[0].told);

    // The newest pending cast of the name is the one taken back.
    effects::Note(board, effects::kSpell, "Ward", "", "", kT, 0);
    effects::Note(board, effects::kSpell, "Ward", "", "", kT + 6 * kSecond, 0);
    // Two Ward casts are pending; only the newer one, at kT + 6 s, is undone, so the row keeps
    // since kT.
    effects::Undo(board, "Ward", kT + 7 * kSecond, false);
    EXPECT_EQ(Names(board.active), (std::vector<std::string>{"Haste/Aria", "Ward"})) << "it was on before";
    EXPECT_EQ(board.active[1].since, kT);

    // After 4 s nothing is pending.
    effects::Note(board, effects::kSpell, "Shield", "", "", kT + 10 * kSecond, 0);
    // kT + 14 s + 1 ms is just past 4 s after the Shield cast. The Undo finds nothing pending, the
    // row stays, and the stale pending entries are dropped.
    effects::Undo(board, "Shield", kT + 14 * kSecond + 1, false);
    EXPECT_EQ(board.active.size(), 3u);
    EXPECT_TRUE(board.pending.empty());
}

// Undo with true keeps the matching cast row but clears its since and until, since the buff was on
// before this cast; noticed becomes the time of the Undo.
TEST_F(BuffBarRules, ABuffAlreadyOn) {
    // A cast of it just before: on, but not since this cast.
    Board board;
    effects::Note(board, effects::kSpell, "Bless", "", "", kT, 5 * kMinute);
    effects::Undo(board, "Bless", kT + kSecond, true);
    ASSERT_EQ(board.active.size(), 1u);
    EXPECT_EQ(board.active[0].since, 0);
    EXPECT_EQ(board.active[0].until, 0);
    EXPECT_EQ(board.active[0].noticed, kT + kSecond);

    // No cast: added with an unknown start, once.
    Board none;
    // With no row, the first Undo adds a spell row with an unknown start, noticed at that time.
    // The second Undo, written in another case, finds it and adds nothing.
    effects::Undo(none, "Haste", kT, true);
    effects::Undo(none, "haste", kT + kSecond, true);
    ASSERT_EQ(none.active.size(), 1u);
    EXPECT_EQ(none.active[0].kind, effects::kSpell);
    EXPECT_EQ(none.active[0].since, 0);
    EXPECT_EQ(none.active[0].noticed, kT);
    // A fizzle without a cast changes nothing.
    effects::Undo(none, "Haste", kT + 2 * kSecond, false);
    EXPECT_EQ(none.active.size(), 1u);
}

// The board holds at most 64 rows. The 65th effect pushes out Spell 5, dated kT - 1 and so noticed
// earliest, and goes to the back.
TEST_F(BuffBarRules, The65thEffectPushesOutTheOneNoticedFirst) {
    Board board;
    for (int i = 0; i < 64; ++i) effects::Note(board, effects::kSpell, "Spell " + std::to_string(i), "", "", kT + (i == 5 ? -1 : i), 0);
    effects::Note(board, effects::kRoot, "Rooted", "Spider", "", kT + 100, 0);
    ASSERT_EQ(board.active.size(), 64u);
    EXPECT_EQ(std::count_if(board.active.begin(), board.active.end(), [](const Active& a) { return a.name == "Spell 5"; }), 0);
    EXPECT_EQ(board.active.back().name, "Rooted");
    // A row added by an already-on Undo is held to the same limit.
    effects::Undo(board, "Already", kT + 200, true);
    EXPECT_EQ(board.active.size(), 64u);
    EXPECT_EQ(board.active.back().name, "Already");
}

TEST_F(BuffBarRules, KeepingAtMostDropsTheEffectsNoticedFirst) {
    std::vector<Active> active;
    // Noticed times 5, 1, 3, 1, 9: keeping 3 drops both rows noticed at 1 and keeps the rest in
    // their order.
    for (const int64_t noticed : {5, 1, 3, 1, 9}) {
        active.push_back(Effect(0, "N" + std::to_string(noticed) + "/" + std::to_string(active.size())));
        active.back().noticed = noticed;
    }
    // Keeping 5 of 5 changes nothing.
    effects::KeepAtMost(active, 5);
    EXPECT_EQ(active.size(), 5u);
    effects::KeepAtMost(active, 3);
    EXPECT_EQ(Names(active), (std::vector<std::string>{"N5/0", "N3/2", "N9/4"}));
    effects::KeepAtMost(active, 0);
    EXPECT_TRUE(active.empty());
}

// ---- the half-second update ----------------------------------------------------------

struct Updater {
    // Update's inputs, gathered around the global board, with Wren as the watched character and
    // the warning on at 60 s; Run calls Update at a given time.
    Board& board = effects::TheBoard();
    buffbar::Watch watch{"Wren", true, 0};
    buffbar::Reading reading{"Wren", false, 0};
    buffbar::Warning warning{true, 60};
    std::string wanted;
    buffbar::Outcome Run(int64_t now) { return buffbar::Update(board, watch, reading, warning, wanted, now); }
};

// A stated end expires after the end plus a tenth of the start-to-end time, and at least one
// minute. Some harm kinds without an end have a fixed span, and an effect with neither a stated
// end nor a measured length lasts 4 hours. At each bound the row is kept, and 1 ms later it is
// gone.
TEST_F(BuffBarRules, StatedEndsExpireAfterATenthOfTheirLengthOrAMinute) {
    Updater u;
    u.board.active = {Effect(0, "Long", "", kT, kT + 30 * kMinute), Effect(0, "Short", "", kT, kT + 5 * kMinute),
                      Effect(0, "Unknown", "", kT), Effect(2, "Rooted", "Spider", kT), Effect(5, "Slowed", "Spider", kT)};
    u.Run(kT + 2 * kMinute);
    EXPECT_EQ(Names(u.board.active), (std::vector<std::string>{"Long", "Short", "Unknown", "Rooted/Spider", "Slowed/Spider"}));
    u.Run(kT + 2 * kMinute + 1);
    EXPECT_EQ(Names(u.board.active), (std::vector<std::string>{"Long", "Short", "Unknown", "Rooted/Spider"}))
        << "a slow lasts 2 minutes";
    // Short runs 5 minutes from kT; a tenth is 30 s, so the one-minute floor applies and the row
    // is kept through kT + 6 min.
    u.Run(kT + 6 * kMinute);
    EXPECT_EQ(u.board.active.size(), 4u) << "5 minutes and the minute's grace";
    u.Run(kT + 6 * kMinute + 1);
    EXPECT_EQ(Names(u.board.active), (std::vector<std::string>{"Long", "Unknown", "Rooted/Spider"}));
    u.Run(kT + 15 * kMinute + 1);
    EXPECT_EQ(Names(u.board.active), (std::vector<std::string>{"Long", "Unknown"})) << "a root lasts 15 minutes";
    // Long: a tenth of 30 minutes is 3 minutes, so it is kept through kT + 33 min.
    u.Run(kT + 33 * kMinute);
    EXPECT_EQ(u.board.active.size(), 2u);
    u.Run(kT + 33 * kMinute + 1);
    EXPECT_EQ(Names(u.board.active), (std::vector<std::string>{"Unknown"})) << "a tenth of 30 minutes";
    u.Run(kT + 240 * kMinute);
    EXPECT_EQ(u.board.active.size(), 1u);
    u.Run(kT + 240 * kMinute + 1);
    EXPECT_TRUE(u.board.active.empty()) << "neither stated nor measured: 4 hours";
}

// Each case ends at kT + 30 min. With no start and noticed at kT, a tenth of 30 min is 3 min, so
// kT + 33 min. Noticed at kT + 29 min gives 6 s, raised to the minute, so kT + 31 min. A start at
// kT counts from kT, though the row was noticed at 20 min.
TEST_F(BuffBarRules, TheGraceOfAStatedEndCountsFromTheStartSeenElseFromWhenNoticed) {
    const struct {
        const char* what;
        int64_t since, noticed;
        int64_t lastKept;  // the grace: a tenth of the time from the start to the end, at least a minute
    } cases[] = {
        {"no start seen: from when it was noticed", 0, kT, kT + 33 * kMinute},
        {"noticed a minute before the end: the minute", 0, kT + 29 * kMinute, kT + 31 * kMinute},
        {"the start seen: from the start, not from when noticed", kT, kT + 20 * kMinute, kT + 33 * kMinute},
    };
    for (const auto& c : cases) {
        // Each case is checked at its last kept millisecond and the one after, each on a fresh
        // Updater.
        for (const int64_t now : {c.lastKept, c.lastKept + 1}) {
            Updater u;
            Active row = Effect(0, "Ward");
            row.since = c.since;
            row.noticed = c.noticed;
            row.until = kT + 30 * kMinute;
            u.board.active = {row};
            u.Run(now);
            EXPECT_EQ(u.board.active.size(), now == c.lastKept ? 1u : 0u) << c.what << " at +" << (now - kT) << " ms";
        }
    }
}

// A measured effect lasts up to twice its longest plus 30 s. The Spider poison, longest 10 s, is
// kept through 80 s; Haste, longest 90 s, through 240 s. The Poisoned row done by Spider finds its
// length under "Poison from Spider".
TEST_F(BuffBarRules, AMeasuredEffectExpiresAfterTwiceItsLongestAndHalfAMinute) {
    Measured("Haste", 2, 60000, 90000, 75000);
    Measured("Poison from Spider", 1, 10000, 10000, 10000);
    Updater u;
    Active seenLate = Effect(0, "Haste");
    seenLate.noticed = kT;
    // The Haste row with no start seen is the one left after 240 s; only the row with a start uses
    // the measured length.
    u.board.active = {Effect(0, "Haste", "", kT), seenLate, Effect(3, "Poisoned", "Spider", kT)};
    u.Run(kT + 80 * kSecond);
    EXPECT_EQ(u.board.active.size(), 3u);
    u.Run(kT + 80 * kSecond + 1);
    EXPECT_EQ(u.board.active.size(), 2u) << "2 x (10 s + 30 s)";
    u.Run(kT + 240 * kSecond + 1);
    ASSERT_EQ(u.board.active.size(), 1u) << "2 x (90 s + 30 s)";
    EXPECT_EQ(u.board.active[0].since, 0) << "an effect whose start was not seen keeps to 4 hours";
}

// Rows held by the game's flags never expire while the flags stay on. When a flag clears, the rows
// it held end, and a length is learned for those that name a doer.
TEST_F(BuffBarRules, TheGamesFlagsHoldTheirRowsOn) {
    Updater u;
    // With flagsKnown false this is the first reading, so a flag found on is given since 0.
    u.watch.flagsKnown = false;
    u.reading.conditions = buffbar::kPoisoned;
    u.Run(kT);
    ASSERT_EQ(u.board.active.size(), 1u);
    EXPECT_EQ(u.board.active[0].name, "Poisoned");
    EXPECT_EQ(u.board.active[0].since, 0) << "on before the first reading";
    EXPECT_TRUE(u.board.active[0].fromGame);

    // Begun while watched: dated; a chat row of the kind is held too.
    u.board.active.push_back(Effect(4, "Diseased", "Rat", kT - kMinute));
    u.reading.conditions = buffbar::kPoisoned | buffbar::kDiseased | buffbar::kEncumbered;
    u.Run(kT + kSecond);
    EXPECT_EQ(Names(u.board.active), (std::vector<std::string>{"Poisoned", "Diseased/Rat", "Encumbered"}));
    EXPECT_TRUE(u.board.active[1].fromGame);
    // Encumbered began while watched, so it is dated at this reading.
    EXPECT_EQ(u.board.active[2].since, kT + kSecond);

    // Held rows never expire, however long.
    u.Run(kT + 300 * kMinute);
    EXPECT_EQ(u.board.active.size(), 3u);

    // The flags clear: what they held ends; a length is learned for a doer.
    u.board.active.push_back(Effect(3, "Poisoned", "Snake", kT + 300 * kMinute));
    u.reading.conditions = buffbar::kPoisoned;
    u.Run(kT + 300 * kMinute + kSecond);
    EXPECT_EQ(Names(u.board.active), (std::vector<std::string>{"Poisoned", "Poisoned/Snake"}));
    ASSERT_NE(effects::FindLength("Disease from Rat"), nullptr);
    // The learned length is kT + 300 min + 1 s minus the row's start, kT - 1 min: 301 min + 1 s.
    EXPECT_EQ(effects::FindLength("Disease from Rat")->average, 301 * kMinute + kSecond);
    EXPECT_EQ(effects::g_store.m_rows.size(), 1u) << "being encumbered teaches nothing";
    // The chat's own poison row was held too once the flag was seen again.
    u.reading.conditions = 0;
    u.Run(kT + 300 * kMinute + 3 * kSecond);
    EXPECT_TRUE(u.board.active.empty());
    ASSERT_NE(effects::FindLength("Poison from Snake"), nullptr);
    // The Snake poison began at kT + 300 min and ended at the reading 3 s later.
    EXPECT_EQ(effects::FindLength("Poison from Snake")->average, 3 * kSecond);
    EXPECT_EQ(effects::g_store.m_rows.size(), 2u) << "a poison with nobody named teaches nothing";
}

TEST_F(BuffBarRules, AnotherCharacterEmptiesTheBoardDeathEndsTheHarm) {
    // A watch with no character takes the first name read and keeps the board. An empty name read
    // changes nothing.
    Updater u;
    u.watch.character = "";
    u.board.active = {Effect(0, "Bless", "", kT), Effect(2, "Rooted", "Spider", kT), Effect(3, "Poisoned", "Snake", kT),
                      Effect(4, "Diseased", "Rat", kT), Effect(5, "Slowed", "Orc", kT), Effect(1, "Food", "", kT)};
    u.Run(kT);
    EXPECT_EQ(u.watch.character, "Wren");
    EXPECT_EQ(u.board.active.size(), 6u) << "a first name keeps the board";
    u.reading.character = "";
    u.Run(kT + kSecond);
    EXPECT_EQ(u.watch.character, "Wren") << "no character in play changes nothing";
    // With the reading's second field true, the harm rows Rooted, Poisoned, Diseased and Slowed
    // end; Bless and Food stay.
    u.reading = {"Wren", true, 0};
    u.Run(kT + 2 * kSecond);
    EXPECT_EQ(Names(u.board.active), (std::vector<std::string>{"Bless", "Food"}));
    // A pending cast, so the test can show that the switch to Moss clears pending too.
    u.board.pending.push_back({"Bless", kT, false, {}});
    u.reading = {"Moss", false, 0};
    u.Run(kT + 3 * kSecond);
    EXPECT_TRUE(u.board.active.empty());
    EXPECT_TRUE(u.board.pending.empty());
    EXPECT_EQ(u.watch.character, "Moss");
}

// A buff is told once, when less than the warning's seconds remain, in whole seconds. Food and
// rows with neither a stated end nor a measured length are never told. Haste's estimate uses the
// measured average: kT + 121 s - 62 s = 59 s, told as "about 0:59".
TEST_F(BuffBarRules, ABuffAboutToEndIsToldOnce) {
    Measured("Haste", 3, 100000, 140000, 121000);
    Updater u;
    u.board.active = {Effect(0, "Bless", "", kT, kT + 2 * kMinute), Effect(0, "Haste", "", kT),
                      Effect(0, "Ward", "", 0, kT + 70 * kSecond), Effect(1, "Food", "", kT, kT + kMinute),
                      Effect(0, "Shield", "", kT)};
    const auto lines = [&u](int64_t at) { return u.Run(at).lines; };
    // Ward ends at kT + 70 s, so 60 s are left at kT + 10 s, which is not below 60. One ms later,
    // 59.999 s shows as 0:59.
    EXPECT_EQ(lines(kT + 10 * kSecond), std::vector<std::string>{}) << "70 s left is not below 60";
    EXPECT_EQ(lines(kT + 10 * kSecond + 1), std::vector<std::string>{"Buff Bar: Ward ends in 0:59"});
    EXPECT_EQ(lines(kT + 61 * kSecond), std::vector<std::string>{"Buff Bar: Bless ends in 0:59"});
    EXPECT_EQ(lines(kT + 62 * kSecond), (std::vector<std::string>{"Buff Bar: Haste ends in about 0:59"}));
    // Every row that could be told already was.
    EXPECT_EQ(lines(kT + 63 * kSecond), std::vector<std::string>{}) << "once; food and unknown lengths never";
    EXPECT_TRUE(u.board.active[0].told);

    // A buff already ended tells 0:00; nothing while the warning is off.
    Updater late;
    late.board.active = {Effect(0, "Bless", "", kT, kT + kMinute)};
    late.warning.on = false;
    // With the warning off there is no line and told stays false, so the row can still be told
    // once the warning is on.
    EXPECT_TRUE(late.Run(kT + 2 * kMinute).lines.empty());
    EXPECT_FALSE(late.board.active[0].told);
    late.warning = {true, 0};
    // A warning of 0 seconds tells nothing either.
    EXPECT_TRUE(late.Run(kT + 2 * kMinute).lines.empty());
    late.warning = {true, 60};
    // An end that has already passed is told as 0:00.
    EXPECT_EQ(late.Run(kT + 2 * kMinute).lines, std::vector<std::string>{"Buff Bar: Bless ends in 0:00"});
}

TEST_F(BuffBarRules, StatusTexts) {
    // "buff" stays singular only for 1; the other counts appear only when they are non-zero.
    EXPECT_EQ(buffbar::StatusText(1, 0, 0), "1 buff on");
    EXPECT_EQ(buffbar::StatusText(0, 2, 0), "0 buffs on, 2 done to you");
    EXPECT_EQ(buffbar::StatusText(3, 0, 1), "3 buffs on, 1 missing");
    EXPECT_EQ(buffbar::StatusText(2, 1, 4), "2 buffs on, 1 done to you, 4 missing");

    Updater u;
    u.wanted = "Might, Ward";
    u.board.active = {Effect(0, "Might", "", kT), Effect(1, "Food", "", kT), Effect(2, "Rooted", "Spider", kT)};
    // Might and Food count as buffs on, Rooted as done to you, and Ward is the wanted buff that is
    // missing.
    EXPECT_EQ(u.Run(kT).status, "2 buffs on, 1 done to you, 1 missing");
}

TEST_F(BuffBarRules, FlagRowsKeepTheBoardAt64Rows) {
    Updater u;
    // A full board of 64 rows, dated kT + i, so Spell 0 is the earliest.
    for (int i = 0; i < 64; ++i) u.board.active.push_back(Effect(0, "Spell " + std::to_string(i), "", kT + i));
    u.reading.conditions = buffbar::kPoisoned | buffbar::kDiseased | buffbar::kEncumbered;
    // Three flag rows push out the three earliest rows, Spell 0 to Spell 2, and go at the end.
    u.Run(kT + kMinute);
    ASSERT_EQ(u.board.active.size(), 64u);
    EXPECT_EQ(u.board.active[0].name, "Spell 3");
    EXPECT_EQ(u.board.active[63].name, "Encumbered");
}

// ---- the bar's rows ------------------------------------------------------------------------

struct Shown {
    // The parts of a Row these tests compare; alpha comes from colour[3].
    std::string label, time, tooltip;
    float fill;
    float alpha;
    bool blink;
};

Shown Show(const buffbar::Row& r) { return {r.label, r.time, r.tooltip, r.fill, r.colour[3], r.blink}; }

TEST_F(BuffBarRules, BarRowsOfTheThreeSourcesOfTimeLeft) {
    const int64_t now = kT + 6 * kMinute;
    Measured("Stone Skin", 3, 4 * kMinute, 6 * kMinute, 5 * kMinute);
    Measured("Haste", 1, 5 * kMinute, 5 * kMinute, 5 * kMinute);
    Active stated = Effect(0, "Bless", "Aria", 0, now + 90 * kSecond);
    stated.detail = "Strength +5";
    // Ward was noticed 75 s ago with no start seen, so it shows "on for at least 1:15".
    Active late = Effect(0, "Ward");
    late.noticed = now - 75 * kSecond;
    const struct {
        Active effect;
        Shown shown;
    } cases[] = {
        {stated, {"Bless  Strength +5", "1:30", "How long it lasts is from the spell's text.\nCast by Aria.", 0.0f, 1.0f, false}},
        {Effect(0, "Bless", "", now - 30 * kSecond, now + 90 * kSecond), {"Bless", "1:30", "How long it lasts is from the spell's text.", 0.75f, 1.0f, false}},
        {Effect(0, "Stone Skin", "", kT),
         {"Stone Skin", "about to end", "An estimate: measured 3 times, 4:00 to 6:00.", 0.0f, 1.0f, true}},
        {Effect(0, "Haste", "", now - 2 * kMinute),
         {"Haste", "about 3:00 left", "An estimate: measured 1 time, 5:00 to 5:00.", 0.6f, 1.0f, false}},
        {late, {"Ward", "on for at least 1:15", "It was on before the bar could see it begin.", 1.0f, 0.55f, false}},
        {Effect(0, "Shield", "", now - 5 * kSecond), {"Shield", "on for 0:05", "Its length is measured when the server says it has ended.", 1.0f, 0.55f, false}},
        {Effect(3, "Poisoned", "Spider", now - 10 * kSecond, now + 10 * kSecond), {"Poisoned (Spider)", "0:10", "How long it lasts is from the spell's text.", 0.5f, 1.0f, false}},
        {Effect(6, "Encumbered", "", now - kMinute), {"Encumbered", "on for 1:00", "Its length is measured when the server says it has ended.", 1.0f, 0.55f, false}},
    };
    for (const auto& c : cases) {
        // One effect at a time, with no missing names and default settings.
        const std::vector<buffbar::Row> rows = buffbar::BarRows({c.effect}, {}, {}, now);
        ASSERT_EQ(rows.size(), 1u) << c.effect.name;
        const Shown shown = Show(rows[0]);
        EXPECT_EQ(shown.label, c.shown.label);
        EXPECT_EQ(shown.time, c.shown.time) << c.shown.label;
        EXPECT_EQ(shown.tooltip, c.shown.tooltip) << c.shown.label;
        EXPECT_FLOAT_EQ(shown.fill, c.shown.fill) << c.shown.label;
        EXPECT_FLOAT_EQ(shown.alpha, c.shown.alpha) << c.shown.label;
        EXPECT_EQ(shown.blink, c.shown.blink) << c.shown.label;
    }
    // The colour of each kind.
    const std::vector<buffbar::Row> poison = buffbar::BarRows({Effect(3, "Poisoned", "", kT)}, {}, {}, now);
    // Poison's colour is checked on its own.
    EXPECT_FLOAT_EQ(poison[0].colour[0], 0.25f);
    EXPECT_FLOAT_EQ(poison[0].colour[1], 0.6f);
    EXPECT_FLOAT_EQ(poison[0].colour[2], 0.25f);
}

// Stored times at their limit, with the clock before 1970, at it, or far
// ahead: the times left and on hold instead of wrapping, and the update keeps
// the rows.
TEST_F(BuffBarRules, StoredTimesAtTheirLimitWithTheClockAnywhere) {
    constexpr int64_t kMost = INT64_MAX;
    Measured("Haste", 1, 5 * kMinute, 5 * kMinute, 5 * kMinute);
    // Bless starts and ends at INT64_MAX, Ward ends there with no start, and Haste and Shield
    // start there.
    const std::vector<Active> active = {Effect(0, "Bless", "", kMost, kMost), Effect(0, "Ward", "", 0, kMost),
                                        Effect(0, "Haste", "", kMost), Effect(0, "Shield", "", kMost)};
    // The stated ends' time from a clock at 0 or before; later they have less left.
    const struct {
        const char* label;
        const char* time;
        // anyClock: the same text for every clock. Otherwise the text is checked only for a clock
        // at or before 0, where the time left clamps at INT64_MAX ms, which is
        // 2562047788015:12:55.
        bool anyClock;
    } shown[] = {{"Bless", "2562047788015:12:55", false},
                 {"Ward", "2562047788015:12:55", false},
                 {"Haste", "about 5:00 left", true},
                 {"Shield", "on for 0:00", true}};
    // From INT64_MIN to a clock far ahead; with the most negative clocks, until - now cannot be
    // held in 64 bits.
    for (const int64_t now : {int64_t{INT64_MIN}, -kT, int64_t{-2000}, int64_t{0}, kT, int64_t{4102444800000}}) {
        const std::vector<buffbar::Row> rows = buffbar::BarRows(active, {}, {}, now);
        ASSERT_EQ(rows.size(), 4u) << now;
        for (const auto& [label, time, anyClock] : shown) {
            const auto row =
                std::find_if(rows.begin(), rows.end(), [&](const buffbar::Row& r) { return r.label == label; });
            ASSERT_NE(row, rows.end()) << label;
            if (anyClock || now <= 0) {
                EXPECT_EQ(row->time, time) << label << " at " << now;
            }
            // No time shown may be negative.
            EXPECT_EQ(row->time.find('-'), std::string::npos) << row->time;
            EXPECT_GE(row->fill, 0.0f) << label;
            EXPECT_LE(row->fill, 1.0f) << label;
        }
        Updater u;
        u.board.active = active;
        // Update must neither warn nor drop any of the four rows.
        EXPECT_EQ(u.Run(now).lines, std::vector<std::string>{}) << now;
        EXPECT_EQ(u.board.active.size(), 4u) << now;
    }
}

// The bar's index of lengths answers as the store's own search, also after
// rows are learned, merged, changed in place or the store is rebuilt.
TEST_F(BuffBarRules, LengthIndexFollowsTheStore) {
    buffbar::LengthIndex index;
    // Checks the index against the store's own search on every lookup and returns the index's
    // answer.
    const auto same = [&index](const std::string& name) {
        const effects::Length* indexed = index.Find(name);
        EXPECT_EQ(indexed, effects::FindLength(name)) << name;
        return indexed;
    };
    EXPECT_EQ(same("Haste"), nullptr) << "nothing learned";
    Measured("Haste", 1, 5 * kMinute, 5 * kMinute, 5 * kMinute);
    for (int i = 0; i < 40; ++i) Measured("Spell " + std::to_string(i), 1, kMinute, kMinute, kMinute);
    ASSERT_NE(same("haste"), nullptr) << "learned after the index was built, found ignoring case";
    EXPECT_EQ(same(""), nullptr);
    EXPECT_EQ(same("Spell 39")->average, kMinute);

    // A length learned again: the same row, its new figures read.
    buffbar::LearnLength("HASTE", 3 * kMinute, kT);
    // (5 min + 3 min) / 2 = 4 min, read through the same row.
    EXPECT_EQ(same("Haste")->average, 4 * kMinute);

    // A row renamed in place, the generation unchanged: the index is not believed.
    effects::g_store.m_rows[0].name = "Slow";
    EXPECT_EQ(same("Haste"), nullptr);
    EXPECT_EQ(same("Slow")->average, 4 * kMinute);

    // The store emptied and filled again: the new rows, none of the old.
    ashen::test::Rebuild(effects::g_store);
    EXPECT_EQ(same("Slow"), nullptr);
    Measured("Ward", 2, kMinute, 3 * kMinute, 2 * kMinute);
    EXPECT_EQ(same("ward")->times, 2);
    EXPECT_EQ(same("Spell 1"), nullptr);

    // The bar's rows the same through the index as through the store.
    const int64_t now = kT + kMinute;
    const std::vector<Active> active = {Effect(0, "Ward", "", kT), Effect(0, "Haste", "", kT)};
    const auto texts = [](const std::vector<buffbar::Row>& rows) {
        std::vector<std::string> out;
        for (const buffbar::Row& r : rows) out.push_back(r.label + "|" + r.time + "|" + r.tooltip);
        return out;
    };
    // Passing the index as the last argument must give the same texts. Ward, with a measured
    // average of 2 min and a start at kT, has about 1:00 left at kT + 1 min.
    EXPECT_EQ(texts(buffbar::BarRows(active, {}, {}, now, &index)), texts(buffbar::BarRows(active, {}, {}, now)));
    EXPECT_EQ(buffbar::BarRows(active, {}, {}, now, &index)[0].time, "about 1:00 left");
}

// The bar's rows written over those of the frame before are the rows made
// afresh, whatever the rows held: more, fewer, other kinds, missing ones,
// reversed.
TEST_F(BuffBarRules, RowsReusedFromFrameToFrame) {
    const int64_t now = kT;
    Measured("Haste", 2, kMinute, 3 * kMinute, 2 * kMinute);
    // The string covers every Row field used here, so any field left over from an earlier frame
    // would show.
    const auto all = [](const std::vector<buffbar::Row>& rows) {
        std::vector<std::string> out;
        for (const buffbar::Row& r : rows) {
            out.push_back(r.label + "|" + r.time + "|" + r.tooltip + "|" + std::to_string(r.fill) + "|" +
                          std::to_string(r.colour[0]) + std::to_string(r.colour[3]) + "|" + std::to_string(r.blink) +
                          std::to_string(r.missing) + std::to_string(r.harmful) + "|" + std::to_string(r.left) + "|" +
                          std::to_string(r.effect));
        }
        return out;
    };
    const std::vector<Active> many = {Effect(0, "Haste", "Aria", now - kMinute), Effect(3, "Poisoned", "Spider", now - 1),
                                      Effect(0, "Ward", "", 0, now + 30 * kSecond), Effect(1, "Food", "", now - 1),
                                      Effect(2, "Rooted", "Orc", 0, now + kMinute), Effect(0, "Bless", "", 0, now + kMinute)};
    const std::vector<Active> few = {Effect(5, "Slowed", "Orc", now - 1), Effect(0, "Might of the Ancients", "", 0, now + kMinute)};
    buffbar::BarSettings growing;
    growing.growUp = true;
    buffbar::BarSettings quiet;
    quiet.tooltips = false;
    quiet.warnSeconds = 0;
    const struct {
        const std::vector<Active>* active;
        std::vector<std::string> missing;
        buffbar::BarSettings settings;
    } frames[] = {{&many, {}, {}}, {&few, {"Might", "=Bless"}, {}}, {&many, {"Shield"}, growing},
                  {&few, {}, quiet}, {&many, {}, quiet}, {&few, {"Shield"}, {}}};
    buffbar::LengthIndex index;
    std::vector<buffbar::Row> kept;
    // Each frame refills the same `kept` vector, alternating six rows and two, with and without
    // missing names and with other settings, and must equal the rows built afresh.
    for (const auto& f : frames) {
        buffbar::FillBarRows(kept, *f.active, f.missing, f.settings, now, &index);
        EXPECT_EQ(all(kept), all(buffbar::BarRows(*f.active, f.missing, f.settings, now))) << f.active->size();
    }
}

TEST_F(BuffBarRules, BarRowsWarnFilterAndOrder) {
    const int64_t now = kT;
    buffbar::BarSettings settings;
    const auto labels = [](const std::vector<buffbar::Row>& rows) {
        std::vector<std::string> out;
        for (const buffbar::Row& r : rows) out.push_back(r.label + (r.blink ? " *" : "") + (r.missing ? " ?" : ""));
        return out;
    };
    // Blinking below 60 s, not at 60 s, never for harm.
    const std::vector<Active> warned = {Effect(0, "A", "", 0, now + 59 * kSecond), Effect(0, "B", "", 0, now + 60 * kSecond),
                                        Effect(3, "Poisoned", "", 0, now + 10 * kSecond)};
    // A, with 59 s left, blinks; B, at exactly 60 s, does not; the poison never does and is listed
    // first.
    EXPECT_EQ(labels(buffbar::BarRows(warned, {}, settings, now)), (std::vector<std::string>{"Poisoned", "A *", "B"}));
    settings.warnSeconds = 0;
    EXPECT_EQ(labels(buffbar::BarRows(warned, {}, settings, now)), (std::vector<std::string>{"Poisoned", "A", "B"}));

    // Harm first; known times, least left first; unknown ones in the board's order.
    settings.warnSeconds = 60;
    const std::vector<Active> mixed = {Effect(0, "Unknown 1", "", now - 1), Effect(0, "Ten", "", 0, now + 10 * kMinute),
                                       Effect(0, "Unknown 2", "", now - 1), Effect(0, "Two", "", 0, now + 10 * kSecond),
                                       Effect(2, "Rooted", "", 0, now + 2 * kMinute), Effect(5, "Slowed", "Orc", now)};
    // Harm comes first, Rooted with 2 min left before Slowed with none. Then buffs with the least
    // time left (Two, Ten), then unknown times in board order, then missing wanted names marked
    // "?".
    EXPECT_EQ(labels(buffbar::BarRows(mixed, {"Might"}, settings, now)),
              (std::vector<std::string>{"Rooted", "Slowed (Orc)", "Two *", "Ten", "Unknown 1", "Unknown 2", "Might ?"}));
    // Within 10 minutes: a buff with 11 minutes left goes; unknown ones and harm stay.
    settings.withinMinutes = 10;
    const std::vector<Active> within = {Effect(0, "Eleven", "", 0, now + 11 * kMinute), Effect(0, "Ten", "", 0, now + 10 * kMinute),
                                        Effect(0, "Unknown", "", now), Effect(2, "Rooted", "", 0, now + 60 * kMinute)};
    // Ten, at exactly 10 minutes, stays.
    EXPECT_EQ(labels(buffbar::BarRows(within, {}, settings, now)), (std::vector<std::string>{"Rooted", "Ten", "Unknown"}));
    // Growing up reverses the whole list: the most urgent harm at the bottom.
    settings.withinMinutes = 0;
    settings.growUp = true;
    EXPECT_EQ(labels(buffbar::BarRows(mixed, {"Might"}, settings, now)),
              (std::vector<std::string>{"Might ?", "Unknown 2", "Unknown 1", "Ten", "Two *", "Slowed (Orc)", "Rooted"}));
    // Without buffs shown, neither buffs nor missing wanted ones; without harm, no harm.
    settings = {};
    settings.showBuffs = false;
    EXPECT_EQ(labels(buffbar::BarRows(mixed, {"Might"}, settings, now)), (std::vector<std::string>{"Rooted", "Slowed (Orc)"}));
    settings = {};
    settings.showHarm = false;
    EXPECT_EQ(labels(buffbar::BarRows(mixed, {}, settings, now)), (std::vector<std::string>{"Two *", "Ten", "Unknown 1", "Unknown 2"}));
}

}  // namespace
