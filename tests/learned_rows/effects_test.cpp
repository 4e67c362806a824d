/*
 * Tests the effects module: turning chat lines into LineEvent values, ending one entry of a list
 * of Active effects, the kind and clock texts, the row form of an Active, the stored Length table
 * with its lookup and merge, and the process-wide board. Every test runs on the CombatRows
 * fixture, whose m_files supplies the world settings text that a store's Load reads. The chat-line
 * cases compare one slash-joined string from Describe, so a single expected text checks all five
 * LineEvent fields at once.
 */
#include "learned/effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

using Effects = CombatRows;
using effects::Active;
using effects::Length;
using effects::LineEvent;

// The fields are joined in the fixed order what/kind/name/by/detail, and an empty name or by still
// leaves its slot, so a line that yields nothing reads "0/0///".
std::string Describe(const LineEvent& e) {
    return std::to_string(e.what) + "/" + std::to_string(e.kind) + "/" + e.name + "/" + e.by + "/" + e.detail;
}

// The cases show that only "has cast ... on you" may lack its final period, and that a speaker
// prefix such as "Bob:" or "Orc:" stops a match. A parenthesised suffix becomes the detail, but an
// empty one rejects the line. An empty spell name rejects the line too, and the name in "has worn
// off" comes back lowercased.
TEST_F(Effects, ChatLines) {
    const struct {
        const char* line;
        const char* event;  // what/kind/name/by/detail
    } cases[] = {
        {"You cast Bless on yourself.", "1/0/Bless//"},
        {"You cast Bless on yourself (stronger).", "1/0/Bless//stronger"},
        {"You cast Bless on yourself", "0/0///"},
        {"You cast Bless on yourself ().", "0/0///"},
        {"You cast Bless on yourself!", "0/0///"},
        {"Orc has cast Curse on you.", "1/0/Curse/Orc/"},
        {"Orc has cast Curse on you", "1/0/Curse/Orc/"},
        {"Orc has cast Curse on your friend", "0/0///"},
        {"Orc: has cast Curse on you.", "0/0///"},
        {"Orc has cast  on you.", "0/0///"},
        {"Orc has cast on you.", "0/0///"},
        {"Spider has rooted you.", "1/2/Rooted/Spider/"},
        {"Spider has rooted you with webs.", "1/2/Rooted/Spider/"},
        {"Bob: Spider has rooted you.", "0/0///"},
        {"Spider has rooted you!", "0/0///"},
        {"The root caused by Spider has worn off.", "2/2/Rooted/Spider/"},
        {"Poison from Snake fills your blood!", "1/3/Poisoned/Snake/"},
        {"You have been poisoned by the sting of a Scorpion.", "1/3/Poisoned/Scorpion/"},
        {"The Poison from Snake has run its course!", "2/3/Poisoned/Snake/"},
        {"Disease from Rat rots your flesh!", "1/4/Diseased/Rat/"},
        {"Your flesh begins to recover from Rat's disease!", "2/4/Diseased/Rat/"},
        {"Spider has slowed your weapon speed.", "1/5/Slowed/Spider/"},
        {" has slowed your weapon speed.", "0/0///"},
        {"Bob: x has slowed your weapon speed.", "0/0///"},
        {"Eating the food increases your strength!", "1/1/Food//strength"},
        {"The effect from your food has faded.", "2/1/Food//"},
        {"You eat the apple.", "5/1/Food//apple"},
        {"Your Heal spell has fizzled.", "3/0/Heal//"},
        {"You already have Bless.", "4/0/Bless//"},
        {"Your BLESS has worn off!", "2/0/bless//"},
        {"Your has worn off", "0/0///"},
        {"The sun rises.", "0/0///"},
        {"", "0/0///"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(effects::ParseChatLine(c.line)), c.event) << c.line;
        // Blanks and line breaks after a line do not change it.
        EXPECT_EQ(Describe(effects::ParseChatLine(std::string(c.line) + " \r\n \n")), c.event) << c.line;
    }
}

// Only kind, name, by and since are set; every other field keeps Active's default. A since of 0 is
// what the lasted loop below reads as an unknown start.
Active Effect(int32_t kind, const char* name, const char* by, int64_t since = 0) {
    Active a;
    a.kind = kind;
    a.name = name;
    a.by = by;
    a.since = since;
    return a;
}

// EndActive works on a copy of each list and is given the time 5000. When it matches, it removes
// exactly that entry and returns its KindText. The key is compared without case, and the whole
// name is tried before the prefix rules. Words of three letters are skipped, and kinds must agree.
// For a poison with an empty name the cause decides, and an entry with the matching cause beats
// one with none.
TEST_F(Effects, AnEndingMatchesOneActiveEffect) {
    const struct {
        const char* what;
        std::vector<Active> active;
        int32_t kind;
        const char* name;
        const char* by;
        int found;  // position in `active`, -1 for none
    } cases[] = {
        {"a word that begins with the key", {Effect(0, "Ice", ""), Effect(0, "Greater Blessing", "")}, 0, "bless", "", 1},
        {"words of three letters are not compared", {Effect(0, "Ice", "")}, 0, "ice storm", "", -1},
        {"the whole name first", {Effect(0, "Blessing", ""), Effect(0, "Bless", "")}, 0, "BLESS", "", 1},
        {"a key that begins with a word", {Effect(0, "Stone Skin", "")}, 0, "stoneskin", "", 0},
        {"another kind is never a spell", {Effect(3, "Bless", "")}, 0, "bless", "", -1},
        {"the cause first", {Effect(3, "Poisoned", ""), Effect(3, "Poisoned", "Spider")}, 3, "Poisoned", "spider", 1},
        {"then a poison without a cause", {Effect(3, "Poisoned", "Snake"), Effect(3, "Poisoned", "")}, 3, "", "Spider", 1},
        {"no poison of that cause", {Effect(3, "Poisoned", "Snake"), Effect(4, "Diseased", "")}, 3, "", "Spider", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy leaves c.active untouched, so it can serve as the reference for what was
        // removed.
        std::vector<Active> active = c.active;
        const effects::Ended ended = effects::EndActive(active, c.kind, c.name, c.by, 5000);
        EXPECT_EQ(ended.found, c.found >= 0);
        if (c.found < 0) {
            EXPECT_EQ(active.size(), c.active.size());
            EXPECT_EQ(ended.lasted, -1);
            EXPECT_EQ(ended.text, "");
            continue;
        }
        // The expected text comes from the original entry, because the matched one is no longer in
        // `active`.
        EXPECT_EQ(ended.text, effects::KindText(c.active[c.found]));
        ASSERT_EQ(active.size(), c.active.size() - 1);
        // i walks the original list and skips the found position, while j indexes the shortened
        // one. This checks that the remaining entries keep their order.
        for (size_t i = 0, j = 0; i < c.active.size(); ++i) {
            if (static_cast<int>(i) == c.found) continue;
            EXPECT_EQ(active[j++].name, c.active[i].name);
        }
    }
    // How long it lasted, when that can be told.
    for (const auto& [since, lasted] : std::vector<std::pair<int64_t, int64_t>>{{1000, 4000}, {0, -1}, {6000, -1}, {5000, 0}}) {
        std::vector<Active> one = {Effect(0, "Bless", "", since)};
        EXPECT_EQ(effects::EndActive(one, 0, "Bless", "", 5000).lasted, lasted) << since;
    }
}

// KindText shows a spell or food by its name alone, and kinds 3 and 5 as "Poison from" or "Slow
// from" the cause. It is empty for a poison without a cause and for kind 6. ClockText drops
// partial seconds and shows a negative time as 0:00. It uses m:ss under an hour and h:mm:ss from
// an hour on, with hours not wrapping at 24: 90061000 ms is 90061 s, which is 25 h 1 min 1 s.
TEST_F(Effects, KindAndClockTexts) {
    EXPECT_EQ(effects::KindText(Effect(0, "Bless", "Orc")), "Bless");
    EXPECT_EQ(effects::KindText(Effect(1, "Food", "")), "Food");
    EXPECT_EQ(effects::KindText(Effect(3, "Poisoned", "Spider")), "Poison from Spider");
    EXPECT_EQ(effects::KindText(Effect(3, "Poisoned", "")), "");
    EXPECT_EQ(effects::KindText(Effect(5, "Slowed", "Spider")), "Slow from Spider");
    EXPECT_EQ(effects::KindText(Effect(6, "x", "Spider")), "");

    const struct {
        int64_t ms;
        const char* text;
    } clocks[] = {{3599999, "59:59"}, {3600000, "1:00:00"}, {-5, "0:00"},  {999, "0:00"},
                  {61000, "1:01"},    {36000000, "10:00:00"}, {90061000, "25:01:01"}};
    for (const auto& c : clocks) EXPECT_EQ(effects::ClockText(c.ms), c.text) << c.ms;
}

// One ActiveFields call serves writing, reading and listing names, depending on the mode of its
// Fields. The written cells show a '|' inside `by` escaped with a backslash and an empty detail
// cell, and told is written as 1. Kind 9 and since -3 are written unchanged and are only bounded
// when read.
TEST_F(Effects, ActiveEffectsAsSettingsRows) {
    Active a = Effect(9, "Bless", "Orc|x", -3);
    a.noticed = 7;
    a.until = 9;
    a.told = true;
    a.fromGame = true;
    record::Fields write(record::kWrite);
    effects::ActiveFields(write, a);
    EXPECT_EQ(record::Join(write.m_cells), "9|Bless|Orc\\|x||-3|7|9|1");
    Active back;
    record::Fields read(record::kRead, record::Split(record::Join(write.m_cells)));
    effects::ActiveFields(read, back);
    EXPECT_EQ(back.kind, 6) << "kinds are held within 0..6";
    // since was written as -3 and is read back as 0.
    EXPECT_EQ(back.since, 0);
    EXPECT_TRUE(back.told);
    EXPECT_FALSE(back.fromGame) << "the module's own flag is never stored";
    record::Fields named(record::kListNames);
    effects::ActiveFields(named, back);
    EXPECT_EQ(named.m_names,
              (std::vector<std::string>{"kind", "name", "by", "detail", "since", "noticed", "until", "told"}));
}

// Only e3 becomes a row. e0 has a negative average, e1 was measured zero times, e2 has no name and
// e5 has five cells, and those four are the problems counted. e4 repeats Shield in capitals and
// adds no second row, yet is not counted as a problem. The cell order is times, shortest, longest,
// average, seen, name.
TEST_F(Effects, StoredLengthsAndTheirLookup) {
    m_files.PutWorld("[Effect Lengths]\r\ne.schema = 1\r\n"
                     "e0 = 3|1000|30000000|-5|1700000000|Bless\r\n"  // no average
                     "e1 = 0|1|2|3|1700000000|Heal\r\n"              // never measured
                     "e2 = 3|1000|30000000|2000|1700000000|\r\n"      // no name
                     "e3 = 3|1000|30000000|2000|1700000000|Shield\r\n"
                     "e4 = 1|1|1|1|1|SHIELD\r\n"
                     "e5 = 3|1000|30000000|2000|1700000000\r\n");  // 5 cells
    effects::g_store.Load();
    ASSERT_EQ(effects::g_store.Size(), 1u);
    // The stored longest of 30000000 is held to 21600000 when read.
    EXPECT_EQ(effects::g_store.m_rows[0].longest, 21600000);
    EXPECT_EQ(effects::g_store.m_problems, "4 rows could not be read and were left out");
    // FindLength matches a whole name without case; a prefix such as "Shiel" or an empty key finds
    // nothing.
    ASSERT_NE(effects::FindLength("shield"), nullptr);
    EXPECT_EQ(effects::FindLength("shield")->name, "Shield");
    EXPECT_EQ(effects::FindLength("Shiel"), nullptr);
    EXPECT_EQ(effects::FindLength(""), nullptr);
}

// The taken length replaces the kept one when it wins on times. On equal times it wins on a later
// seen, and after that on a greater average, then longest, then shortest. A full tie keeps what is
// held. Because expected carries the name BLESS in both outcomes, the kept name survives even when
// the taken length wins.
TEST_F(Effects, ATakenLengthWinsByItsMeasurements) {
    const auto length = [](int32_t times, int64_t seen, int32_t average, int32_t longest, int32_t shortest) {
        return Length{"Bless", times, shortest, longest, average, seen};
    };
    const struct {
        const char* what;
        Length taken;
        bool wins;
    } cases[] = {
        {"measured more often", length(6, 10, 1, 1, 1), true},
        {"measured less often, though newer", length(4, 99, 9, 9, 9), false},
        {"newer", length(5, 21, 1, 1, 1), true},
        {"a greater average", length(5, 20, 1001, 1, 1), true},
        {"a greater longest", length(5, 20, 1000, 2001, 1), true},
        {"a greater shortest", length(5, 20, 1000, 2000, 501), true},
        {"a full tie", length(5, 20, 1000, 2000, 500), false},
        {"a smaller shortest", length(5, 20, 1000, 2000, 499), false},
    };
    for (const auto& c : cases) {
        Length kept = length(5, 20, 1000, 2000, 500);
        kept.name = "BLESS";
        effects::MergeTakenLength(kept, c.taken);
        Length expected = c.wins ? c.taken : length(5, 20, 1000, 2000, 500);
        expected.name = "BLESS";
        // CellsOf turns each length into the store's cells, so one comparison covers every field.
        EXPECT_EQ(CellsOf(effects::g_store, kept), CellsOf(effects::g_store, expected)) << c.what;
    }
    // Recording a held length leaves it for the caller to change.
    effects::g_store.Load();
    effects::g_store.AddOrMerge(length(5, 20, 1000, 2000, 500));
    // This length would win a merge on times, yet the held row keeps times 5, and the pointer
    // returned is to that held row.
    Length* held = effects::g_store.AddOrMerge(length(9, 99, 9, 9, 9));
    ASSERT_EQ(effects::g_store.Size(), 1u);
    EXPECT_EQ(held->times, 5);
}

// TheBoard gives the same object on every call, so the entry pushed through one call is seen
// through the next.
TEST_F(Effects, TheBoardIsOneForTheProcess) {
    effects::TheBoard().active.push_back(Effect(0, "Bless", ""));
    EXPECT_EQ(&effects::TheBoard(), &effects::TheBoard());
    EXPECT_EQ(effects::TheBoard().active.size(), 1u);
}

}  // namespace
}  // namespace ashen::test
