/*
 * Checks how a settings schema binds named keys to the caller's variables and records each
 * declaration's kind, default and range. It then checks how values move between those variables
 * and the in-memory section map, in both directions. Each test declares entries on a Schema,
 * changes the bound variables, and calls Load or Save with a Config naming a section, then reads
 * the result straight from g_mainSections. List entries go through a record::Fields callback that
 * serves both save and load, with a count form, an oldest numbered form and an optional ReadOlder
 * hook.
 */
#include "core/settings/schema.h"

#include "core/text/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ashen {
namespace {

using settings::Entry;
using settings::g_mainSections;
using settings::Kind;
using settings::Schema;
using Strings = std::vector<std::string>;

// Load and Save work on these global tables rather than on per-test storage, so each test starts
// by emptying all three; otherwise keys from one test would leak into the next.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_mainSections.clear();
        settings::g_worldSections.clear();
        settings::g_asLoaded.clear();
    }
};

// A saved spot: the shape of the rows that settings lists hold.
struct Spot {
    std::string name;
    int32_t map = 0;
    int64_t x = 0;
    int64_t y = 0;
    std::string what;

    bool operator==(const Spot&) const = default;
};

// The same function writes a row on save and reads it on load, so a saved Spot comes out as the
// cells name|map|x|y|what in this order. ListLoadForms shows the read limits: a stored 9999 for x
// loads as 4095, and an unreadable map or y loads as 0.
void SpotFields(record::Fields& f, Spot& s) {
    f.Text("name", s.name);
    f.IndexUpTo("map", s.map, 1000);
    f.Int64InRange("x", s.x, 0, 4095, 0, false);
    f.Int64InRange("y", s.y, 0, 4095, 0, false);
    f.Text("what", s.what);
}

// Declaring only records the entry. Each entry keeps the variable's address and its value at that
// moment as the default, and chained Range, Label, Help and Format calls fill the entry just made.
// Choice takes the range 0..count-1 from its labels, here 0..1.
TEST_F(SchemaTest, DeclarersRecordKindKeyAndDefault) {
    int days = 30;
    bool on = true;
    std::string who = "Bob";
    char wanted[8] = "ab";
    int key = 45;
    int pick = 1;
    const char* labels[] = {"small", "large"};
    std::vector<Spot> spots = {{"home", 1, 2, 3, "bed"}};

    Schema schema;
    schema.Number("days", days).Range(1, 365).Label("Keep").Help("How long").Format("%d days");
    schema.OnOff("on", on);
    schema.String("who", who);
    schema.Text("wanted", wanted);
    schema.Hotkey("key", key).Label("Key");
    schema.Choice("size", pick, labels, 2);
    schema.List("places", spots, SpotFields);

    const std::vector<Entry>& e = schema.m_entries;
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].m_kind, Kind::Number);
    EXPECT_EQ(e[0].m_key, "days");
    EXPECT_EQ(e[0].m_default, 30);
    EXPECT_TRUE(e[0].m_hasRange);
    EXPECT_EQ(e[0].m_lowest, 1);
    EXPECT_EQ(e[0].m_highest, 365);
    EXPECT_EQ(e[0].m_label, "Keep");
    EXPECT_EQ(e[0].m_help, "How long");
    EXPECT_EQ(e[0].m_format, "%d days");
    EXPECT_EQ(e[0].IntValue(), &days);
    // A typed accessor gives null when the entry is of another kind, so callers can probe the kind
    // through the accessors.
    EXPECT_EQ(e[0].OnOffValue(), nullptr);

    EXPECT_EQ(e[1].m_kind, Kind::OnOff);
    EXPECT_EQ(e[1].m_default, 1);
    EXPECT_EQ(e[1].OnOffValue(), &on);
    EXPECT_TRUE(e[1].m_label.empty());
    EXPECT_FALSE(e[1].m_hasRange);

    EXPECT_EQ(e[2].m_kind, Kind::String);
    EXPECT_EQ(e[2].m_defaultText, "Bob");
    EXPECT_EQ(e[2].StringValue(), &who);

    EXPECT_EQ(e[3].m_kind, Kind::Text);
    // m_size is the full array size, 8, taken from the array type, not the length of the text
    // "ab".
    EXPECT_EQ(e[3].m_size, 8);
    EXPECT_EQ(e[3].m_defaultText, "ab");
    EXPECT_EQ(e[3].TextValue(), wanted);

    EXPECT_EQ(e[4].m_kind, Kind::Hotkey);
    EXPECT_EQ(e[4].m_default, 45);
    EXPECT_FALSE(e[4].m_hasRange);

    EXPECT_EQ(e[5].m_kind, Kind::Choice);
    EXPECT_EQ(e[5].m_choices, (Strings{"small", "large"}));
    EXPECT_TRUE(e[5].m_hasRange);
    EXPECT_EQ(e[5].m_lowest, 0);
    EXPECT_EQ(e[5].m_highest, 1);

    EXPECT_EQ(e[6].m_kind, Kind::List);
    EXPECT_TRUE(e[6].m_load);
    EXPECT_TRUE(e[6].m_save);
    EXPECT_FALSE(e[6].m_readOlder);
    // Only the List entry, index 6, has load and save flags set; the six plain entries leave both
    // false.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FALSE(e[i].m_load) << i;
        EXPECT_FALSE(e[i].m_save) << i;
    }
}

// Choice is clamped like a range: 999 loads as 1 and -3 as 0. OnOff is false only for 0. Empty or
// non-numeric text gives the declared value. "0x10" reads as 16. "99999999999" gives 2147483647
// where there is no range and 365 for days.
TEST_F(SchemaTest, LoadReadsClampsAndFallsBack) {
    // Each case: what is stored under the key (null: absent) and what the
    // bound variable holds after loading.
    struct Case {
        const char* stored;
        int days;   // Number, 1..365, declared 30
        int free;   // Number without range, declared 7
        int key;    // Hotkey, declared 45
        int pick;   // Choice of two labels, declared 1
        bool on;    // OnOff, declared true
    };
    const Case cases[] = {
        {nullptr, 30, 7, 45, 1, true},
        {"999", 365, 999, 999, 1, true},
        {"-3", 1, -3, -3, 0, true},
        {"5", 5, 5, 5, 1, true},
        {"0", 1, 0, 0, 0, false},
        {"abc", 30, 7, 45, 1, true},
        {"", 30, 7, 45, 1, true},
        {"0x10", 16, 16, 16, 1, true},
        {"99999999999", 365, 2147483647, 2147483647, 1, true},
    };
    for (const Case& c : cases) {
        g_mainSections.clear();
        if (c.stored) {
            for (const char* key : {"days", "free", "key", "pick", "on"}) g_mainSections["Mod"][key] = c.stored;
        }
        int days = 30, free = 7, key = 45, pick = 1;
        bool on = true;
        const char* labels[] = {"a", "b"};
        Schema schema;
        schema.Number("days", days).Range(1, 365);
        schema.Number("free", free);
        schema.Hotkey("key", key);
        schema.Choice("pick", pick, labels, 2);
        schema.OnOff("on", on);
        // The variables are overwritten after declaring, which shows that an absent or unreadable
        // value restores the value captured at declaration, not what the variable holds at load
        // time.
        days = free = key = pick = -99;
        on = false;
        schema.Load(Config("Mod"));
        const std::string what = c.stored ? c.stored : "(absent)";
        EXPECT_EQ(days, c.days) << what;
        EXPECT_EQ(free, c.free) << what;
        EXPECT_EQ(key, c.key) << what;
        EXPECT_EQ(pick, c.pick) << what;
        EXPECT_EQ(on, c.on) << what;
    }
}

TEST_F(SchemaTest, LoadTexts) {
    std::string who = "Bob";
    char wanted[6] = "ab";
    Schema schema;
    schema.String("who", who);
    schema.Text("wanted", wanted);

    // wanted has room for 6 bytes, so the 8-byte "abcdefgh" is cut to 5 bytes plus the terminating
    // zero.
    g_mainSections["Mod"] = {{"who", ""}, {"wanted", "abcdefgh"}};
    schema.Load(Config("Mod"));
    EXPECT_EQ(who, "");  // stored empty: not the default
    EXPECT_STREQ(wanted, "abcde");

    g_mainSections["Mod"] = {{"who", "Ann"}, {"wanted", "x"}};
    schema.Load(Config("Mod"));
    EXPECT_EQ(who, "Ann");
    EXPECT_STREQ(wanted, "x");
    EXPECT_EQ(wanted[2], 'c');  // only the text and its zero are written

    // Cut where a blank follows: no blank at its end, as a file gives a
    // value back, so that it loads the same after a save.
    g_mainSections["Mod"] = {{"who", "Ann"}, {"wanted", "ab \t  cd"}};
    // The first 5 bytes are "ab \t ", and dropping the trailing blanks leaves "ab".
    schema.Load(Config("Mod"));
    EXPECT_STREQ(wanted, "ab");

    // Cut on a character boundary: "é" (two bytes) across the room goes whole.
    g_mainSections["Mod"] = {{"who", "Ann"}, {"wanted", "abcd\xC3\xA9"}};
    // "abcd" followed by the two-byte é is 6 bytes. A 5-byte cut would split é, so only "abcd" is
    // kept.
    schema.Load(Config("Mod"));
    EXPECT_STREQ(wanted, "abcd");
    // "abc" followed by é is exactly 5 bytes and fits whole.
    g_mainSections["Mod"] = {{"who", "Ann"}, {"wanted", "abc\xC3\xA9"}};
    schema.Load(Config("Mod"));
    EXPECT_STREQ(wanted, "abc\xC3\xA9");

    // Another profile that never stored the keys: back to the declared values.
    g_mainSections.clear();
    schema.Load(Config("Mod"));
    EXPECT_EQ(who, "Bob");
    EXPECT_STREQ(wanted, "ab");
}

TEST_F(SchemaTest, SaveWritesEveryKind) {
    int days = -5;
    bool on = true;
    bool off = false;
    std::string who = " two words ";
    char wanted[8] = "abc";
    int key = 0;
    int pick = 1;
    const char* labels[] = {"a", "b"};
    Schema schema;
    // OnOff is written as "1" or "0", and a String is written as it stands, leading and trailing
    // blanks included, with no escaping.
    schema.Number("days", days).Range(1, 365);  // saved as it is, not clamped
    schema.OnOff("on", on);
    schema.OnOff("off", off);
    schema.String("who", who);
    schema.Text("wanted", wanted);
    schema.Hotkey("key", key);
    schema.Choice("pick", pick, labels, 2);
    Config mod("Mod");
    schema.Save(mod);
    const settings::KeyValues expected = {{"days", "-5"}, {"on", "1"},  {"off", "0"}, {"who", " two words "},
                                          {"wanted", "abc"}, {"key", "0"}, {"pick", "1"}};
    EXPECT_EQ(g_mainSections["Mod"], expected);

    // An array without its terminating zero is written within its size.
    std::memcpy(wanted, "12345678", 8);
    // Save copies at most m_size bytes, so all eight bytes come out and nothing past the array is
    // read.
    schema.Save(mod);
    EXPECT_EQ(g_mainSections["Mod"]["wanted"], "12345678");
}

// Saving a list replaces the bare list key and the old count and rows. Other keys that only share
// the prefix, such as places.old, placesX and places1234567890, are left untouched.
TEST_F(SchemaTest, ListSaveWritesCountRowsAndRemovesTheRest) {
    g_mainSections["Map"] = {{"places", "bare"},         {"places.rows", "5"},   {"places0", "old0"},
                             {"places1", "old1"},        {"places2", "old2"},    {"places3", "old3"},
                             {"places4", "old4"},        {"places.old", "keep"}, {"placesX", "keep"},
                             {"places1234567890", "keep"}, {"zoom", "3"}};
    // The first row shows the escapes in a saved row: an edge blank becomes \s, | becomes \| and a
    // backslash becomes \\. A map of -1 is written as it stands.
    std::vector<Spot> spots = {{" Dry Well ", 2, 10, 20, "a|b\\c"}, {"Camp", -1, 0, 4095, ""}};
    Schema schema;
    schema.List("places", spots, SpotFields);
    Config map("Map");
    schema.Save(map);
    // Rows 2 to 4 from the old count of 5 are gone, because only the two current rows are written.
    const settings::KeyValues expected = {
        {"places.rows", "2"},   {"places0", "\\sDry Well\\s|2|10|20|a\\|b\\\\c"},
        {"places1", "Camp|-1|0|4095|"}, {"places.old", "keep"}, {"placesX", "keep"},
        {"places1234567890", "keep"}, {"zoom", "3"}};
    EXPECT_EQ(g_mainSections["Map"], expected);

    // And back.
    const std::vector<Spot> saved = spots;
    spots.clear();
    // Loading undoes the escapes, so the rows compare equal to what was saved.
    schema.Load(map);
    EXPECT_EQ(spots, saved);

    // An empty list keeps only its count.
    spots.clear();
    // An empty list writes the count 0 and removes every earlier row key.
    schema.Save(map);
    EXPECT_EQ(g_mainSections["Map"]["places.rows"], "0");
    EXPECT_EQ(g_mainSections["Map"].count("places0"), 0u);
    EXPECT_EQ(g_mainSections["Map"].count("places1"), 0u);
}

// With a count key, rows 0..count-1 are read and missing ones skipped. A count of 0, a negative
// count or a non-numeric count gives an empty list, not the defaults. Without a count, keys of the
// prefix followed by digits are read in numeric order, ties broken by key text, and split on |
// with no unescaping, so "Three\|x" gives a name ending in a backslash. With no such keys, the
// declared rows come back.
TEST_F(SchemaTest, ListLoadForms) {
    const std::vector<Spot> defaults = {{"default", 0, 1, 1, ""}};
    struct Case {
        const char* what;
        settings::KeyValues stored;
        std::vector<Spot> rows;
    };
    const Case cases[] = {
        {"count 0 gives an empty list", {{"places.rows", "0"}, {"places0", "x|1|1|1|"}}, {}},
        {"count 3 with row 1 missing",
         {{"places.rows", "3"}, {"places0", "A|1|2|3|"}, {"places2", "C|1|2|3|w"}},
         {{"A", 1, 2, 3, ""}, {"C", 1, 2, 3, "w"}}},
        {"count form undoes escapes", {{"places.rows", "1"}, {"places0", "\\sa\\|b|1|2|3|x\\ny"}}, {{" a|b", 1, 2, 3, "x\ny"}}},
        {"negative count", {{"places.rows", "-4"}, {"places0", "A|1|2|3|"}}, {}},
        {"count that is no number", {{"places.rows", "many"}, {"places0", "A|1|2|3|"}}, {}},
        {"short and bad rows are read as far as they go",
         {{"places.rows", "2"}, {"places0", "A"}, {"places1", "B|x|9999|y|z|extra"}},
         {{"A", 0, 0, 0, ""}, {"B", 0, 4095, 0, "z"}}},
        {"oldest form: by number, cut without escapes",
         {{"places10", "Ten|1|1|1|t"}, {"places3", "Three\\|x|2|2|2"}, {"zoom", "2"}},
         {{"Three\\", 0, 2, 2, "2"}, {"Ten", 1, 1, 1, "t"}}},
        {"oldest form: numbers tie, then key order", {{"places01", "B"}, {"places1", "C"}, {"places001", "A"}},
         {{"A", 0, 0, 0, ""}, {"B", 0, 0, 0, ""}, {"C", 0, 0, 0, ""}}},
        {"no keys at all", {}, defaults},
        {"no numbered key of the list", {{"zoom", "2"}, {"places", "x"}, {"placesA", "x"}, {"place1", "x"}}, defaults},
    };
    for (const Case& c : cases) {
        g_mainSections.clear();
        if (!c.stored.empty()) g_mainSections["Map"] = c.stored;
        std::vector<Spot> spots = defaults;
        Schema schema;
        schema.List("places", spots, SpotFields);
        // Changing the list after declaring shows that the fallback is the list captured at
        // declaration.
        spots = {{"changed since", 5, 5, 5, ""}};
        schema.Load(Config("Map"));
        EXPECT_EQ(spots, c.rows) << c.what;
    }
}

// The count asks for 100001 rows, but rows are read only below a cap. Index 100000 is left unread,
// so only row 0 loads.
TEST_F(SchemaTest, ListLoadTakesAtMostTheCap) {
    g_mainSections["Map"] = {{"places.rows", "100001"}, {"places0", "first"}, {"places100000", "beyond"}};
    std::vector<Spot> spots;
    Schema schema;
    schema.List("places", spots, SpotFields);
    schema.Load(Config("Map"));
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_EQ(spots[0].name, "first");
}

TEST_F(SchemaTest, ListReadsTheOlderFormOnlyWithoutCount) {
    struct Goal {
        std::string skill;
        int64_t target = 0;
    };
    const auto fields = [](record::Fields& f, Goal& g) {
        f.Text("skill", g.skill);
        // Count reads the stored "1" in goals0 as target 1 in the count-form load further down.
        f.Count("target", g.target, 1000, false);
    };
    std::vector<Goal> goals = {{"default", 1}};
    int calls = 0;
    bool found = true;
    Schema schema;
    // The hook runs only when there is no count key. Load empties the list first. If the hook
    // returns true, its rows stand and goals0 is ignored. If it returns false, the declared row
    // comes back instead of the numbered goals0 row.
    schema.List("goals", goals, fields).ReadOlder([&](const Config& section) {
        ++calls;
        EXPECT_TRUE(goals.empty());  // emptied before the call
        if (!found) return false;
        for (const std::string& part : text::SplitCommas(section.Text("goals", ""))) goals.push_back({part, 5});
        return true;
    });
    ASSERT_TRUE(schema.m_entries[0].m_readOlder);

    g_mainSections["Stats"] = {{"goals", "Mining,Fishing"}, {"goals0", "ignored|1"}};
    schema.Load(Config("Stats"));
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(goals.size(), 2u);
    EXPECT_EQ(goals[1].skill, "Fishing");

    found = false;
    schema.Load(Config("Stats"));
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(goals.size(), 1u);
    EXPECT_EQ(goals[0].skill, "default");

    // With the count key the older form is not read.
    g_mainSections["Stats"]["goals.rows"] = "1";
    schema.Load(Config("Stats"));
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(goals.size(), 1u);
    EXPECT_EQ(goals[0].skill, "ignored");
    EXPECT_EQ(goals[0].target, 1);

    // Saving writes the count form and removes the older one-key form.
    Config stats("Stats");
    // Saving removes the single "goals" key read by the hook and writes only the count and its
    // rows.
    schema.Save(stats);
    const settings::KeyValues expected = {{"goals.rows", "1"}, {"goals0", "ignored|1"}};
    EXPECT_EQ(g_mainSections["Stats"], expected);
}

}  // namespace
}  // namespace ashen
