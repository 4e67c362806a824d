/*
 * Pins down the byte-level text helpers. These cover ASCII-only case folding and blank trimming,
 * bounded digit reading, hex in both directions, thousands grouping, cutting and shortening on
 * UTF-8 boundaries, comma lists, and the word-list matcher with its quote, equals and star marks.
 * Most tests run a table of inputs and expected outputs in a loop, streaming the input into the
 * failure message so a failing row names itself.
 */
#include "core/text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace text = ashen::text;
using Strings = std::vector<std::string>;

namespace {

TEST(Text, LowerAndTrim) {
    EXPECT_EQ(text::Lower("Rat King"), "rat king");
    EXPECT_EQ(text::Lower("ABC xyz 09 [@]"), "abc xyz 09 [@]");
    // Only A to Z fold, so the É bytes and 0xFF pass through unchanged.
    EXPECT_EQ(text::Lower("\xC3\x89\xFF"), "\xC3\x89\xFF");  // bytes above 127 keep their value
    EXPECT_EQ(text::Lower(""), "");

    EXPECT_EQ(text::Trim(" \t  \t"), "");
    EXPECT_EQ(text::Trim(" \ta b\t "), "a b");
    // Trim removes only spaces and tabs, so a newline or carriage return at either end stays.
    EXPECT_EQ(text::Trim("\nx\r\n"), "\nx\r\n");
    EXPECT_EQ(text::Trim(" \nx "), "\nx");
    EXPECT_EQ(text::Trim(""), "");
}

TEST(Text, SameLowerAndTrimLineEnd) {
    EXPECT_TRUE(text::SameLower("Rat King", "rAT kING"));
    EXPECT_TRUE(text::SameLower("", ""));
    EXPECT_FALSE(text::SameLower("Rat", "Rats"));
    EXPECT_FALSE(text::SameLower("\xC3\x89", "\xC3\xA9"));  // only ASCII letters fold
    // '[' and '{' are 32 apart like upper and lower case, but they are not letters, so they do not
    // fold to each other.
    EXPECT_FALSE(text::SameLower("a[", "A{"));

    // TrimLineEnd drops trailing spaces, CR and LF in any mix, but a trailing tab stops it.
    EXPECT_EQ(text::TrimLineEnd("Bless. \r\n \n"), "Bless.");
    EXPECT_EQ(text::TrimLineEnd(" \ta\t"), " \ta\t");  // tabs and leading blanks stay
    // OneLine turns each CR and each LF into a space, so "\r\n" becomes two spaces.
    EXPECT_EQ(text::OneLine("Wren\r\nthe\nbold\r"), "Wren  the bold ");
    EXPECT_EQ(text::TrimLineEnd(" \r\n"), "");
}

// ReadDigits starts at the given position and moves past the whole run of digits even when the
// value is capped. For example, "19" with most 5 returns 5 and ends at 2. A start past the end, as
// 5 in "12", returns 0 and leaves the position unchanged.
TEST(Text, ReadDigitsStopsAtTheRunsEndAndAtTheMost) {
    const struct {
        const char* text;
        size_t at;
        int64_t most;
        int64_t value;
        size_t after;
    } cases[] = {
        {"for 30 minutes", 4, 1000, 30, 6},    {"x", 0, 1000, 0, 0},         {"", 0, 1000, 0, 0},
        {"2147483647", 0, 2147483647, 2147483647, 10}, {"2147483648", 0, 2147483647, 2147483647, 10},
        {"99999999999999999999999 hours", 0, 2147483647, 2147483647, 23},   {"0042x", 0, 100, 42, 4},
        {"12", 5, 100, 0, 5},          {"7", 0, 5, 5, 1},             {"19", 0, 5, 5, 2},
    };
    for (const auto& c : cases) {
        size_t at = c.at;
        EXPECT_EQ(text::ReadDigits(c.text, at, c.most), c.value) << c.text;
        EXPECT_EQ(at, c.after) << c.text;
    }
}

// HexOf writes two lowercase digits per byte. BytesOfHex rejects odd length, non-hex characters,
// uppercase digits and blanks, and empties the output whenever it fails.
TEST(Text, HexDigitsBothWays) {
    EXPECT_EQ(text::HexOf(std::string("\x00\x7f\xff a", 5)), "007fff2061");
    std::string bytes = "kept?";
    EXPECT_TRUE(text::BytesOfHex("007fff2061", bytes));
    EXPECT_EQ(bytes, std::string("\x00\x7f\xff a", 5));
    for (const char* bad : {"0", "0g", "0A", "12 3"}) {
        EXPECT_FALSE(text::BytesOfHex(bad, bytes)) << bad;
        EXPECT_TRUE(bytes.empty()) << bad;
    }
    // An empty hex string succeeds and yields no bytes.
    EXPECT_TRUE(text::BytesOfHex("", bytes));
}

TEST(Text, GroupedDigits) {
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {-1000, "-1,000"}, {123456789, "123,456,789"},
                 {INT64_MIN, "-9,223,372,036,854,775,808"}, {INT64_MAX, "9,223,372,036,854,775,807"},
                 {-7, "-7"}, {100000, "100,000"}};
    // The buffer form writes into caller storage of kGroupedDigitsRoom bytes, which must hold the
    // longest case, INT64_MIN with its sign and six commas.
    char buffer[text::kGroupedDigitsRoom];
    for (const auto& c : cases) {
        EXPECT_EQ(text::GroupedDigits(c.value), c.text);
        EXPECT_STREQ(text::GroupedDigits(c.value, buffer), c.text);
    }
}

// "é" is two bytes, "€" three, "𝄞" four.
TEST(Text, CutsFallOnCharacterBoundaries) {
    const struct {
        std::string text;
        size_t most;
        size_t cut;
    } cuts[] = {
        {"abc", 5, 3},          {"abc", 3, 3},           {"abc", 2, 2},         {"abc", 0, 0},
        {"a\xC3\xA9" "b", 2, 1}, {"a\xC3\xA9" "b", 3, 3},    {"\xE2\x82\xAC!", 1, 0}, {"\xE2\x82\xAC!", 2, 0},
        {"\xE2\x82\xAC!", 3, 3}, {"x\xF0\x9D\x84\x9E", 4, 1}, {"x\xF0\x9D\x84\x9E", 5, 5},
        // A stray continuation byte is a character of its own.
        {"ab\x80\x80", 3, 3},   {"\x80\x80\x80\x80\x80", 4, 4},
    };
    for (const auto& c : cuts) EXPECT_EQ(text::CutAt(c.text, c.most), c.cut) << c.text << " at " << c.most;

    // A name that fits in 10 bytes is kept whole. A longer one keeps as many whole characters as
    // fit in 7 bytes, then adds "...". So "Mossy Woods", 11 bytes, becomes "Mossy W...".
    EXPECT_EQ(text::ShortName("Moss", 10), "Moss");
    EXPECT_EQ(text::ShortName("Mossy Wood", 10), "Mossy Wood");
    EXPECT_EQ(text::ShortName("Mossy Woods", 10), "Mossy W...");
    EXPECT_EQ(text::ShortName("Mossy W\xC3\xA9od", 10), "Mossy W...");
    // The 7-byte cut would split é, so it backs off to 6 bytes, "Mossy ", before the "...".
    EXPECT_EQ(text::ShortName("Mossy \xC3\xA9odd", 10), "Mossy ...") << "not half of the e";
    const std::string name(10000, 'x');
    // With no limit given, kShortNameBytes applies, and a 10000-byte name keeps kShortNameBytes -
    // 3 bytes before the "...".
    EXPECT_EQ(text::ShortName(name), std::string(text::kShortNameBytes - 3, 'x') + "...");
    const std::string wide = ashen::test::LongName(4000);
    const std::string shown = text::ShortName(wide);
    EXPECT_LE(shown.size(), text::kShortNameBytes);
    EXPECT_EQ(shown.substr(0, shown.size() - 3), wide.substr(0, shown.size() - 3));
    EXPECT_EQ(shown.size() % 2, 1u) << "whole characters, then \"...\"";
}

// SplitCommas trims each part and drops the empty ones, but keeps blanks inside a part, as in "Old
// Mill".
TEST(Text, SplitCommasAndListHas) {
    EXPECT_EQ(text::SplitCommas(" a , ,b,"), (Strings{"a", "b"}));
    EXPECT_EQ(text::SplitCommas(""), Strings{});
    EXPECT_EQ(text::SplitCommas(",,\t, "), Strings{});
    EXPECT_EQ(text::SplitCommas("Dry Well, Old  Mill "), (Strings{"Dry Well", "Old  Mill"}));

    const std::string list = "Stone Bridge, Dry Well,Crossing";
    // ListHas trims the needle and compares it without case against whole items only, so "Well"
    // does not match "Dry Well", and a blank needle never matches.
    EXPECT_TRUE(text::ListHas(list, " dry well "));
    EXPECT_TRUE(text::ListHas(list, "CROSSING"));
    EXPECT_FALSE(text::ListHas(list, "Well"));
    EXPECT_FALSE(text::ListHas(list, " \t"));
    EXPECT_FALSE(text::ListHas(" , ", ""));
}

// A leading = gives WholeName, and the rest is trimmed with any star kept. A leading quote is
// stripped along with a closing quote of the same kind, gives WholeWord, and keeps stars inside.
// Stars at the ends of an unquoted word give Anywhere and are stripped, while inner stars stay.
TEST(Text, ParseWordMarks) {
    struct Case {
        const char* entry;
        const char* text;
        int32_t mode;
    };
    const Case cases[] = {
        {" Bone ", "Bone", text::WholeWord},  // the default mode
        {"=Rat", "Rat", text::WholeName},
        {"= Rat ", "Rat", text::WholeName},
        {"=*bone", "*bone", text::WholeName},
        {"\"bone\"", "bone", text::WholeWord},
        {"'bone'", "bone", text::WholeWord},
        {"'bone", "bone", text::WholeWord},
        {"'bone\"", "bone\"", text::WholeWord},
        {"\"*bo*ne*\"", "*bo*ne*", text::WholeWord},
        {"\" bone \"", "bone", text::WholeWord},
        {"*rat", "rat", text::Anywhere},
        {"rat**", "rat", text::Anywhere},
        {"**ra*t**", "ra*t", text::Anywhere},
        {"*", "", text::Anywhere},
        {"\"", "", text::WholeWord},
        {"''", "", text::WholeWord},
        {"=", "", text::WholeName},
        {"", "", text::WholeWord},
    };
    for (const Case& c : cases) {
        const text::Word w = text::ParseWord(c.entry, text::WholeWord);
        EXPECT_EQ(w.text, c.text) << c.entry;
        EXPECT_EQ(w.lower, text::Lower(c.text)) << c.entry;
        EXPECT_EQ(w.mode, c.mode) << c.entry;
    }
    // A plain entry keeps the default mode; "*" sets Anywhere whatever the default.
    EXPECT_EQ(text::ParseWord("bone", text::WholeName).mode, text::WholeName);
    EXPECT_EQ(text::ParseWord("bone*", text::WholeName).mode, text::Anywhere);

    // Entries whose text ends up empty, "*" and "''", are dropped, so five entries give three
    // words.
    const std::vector<text::Word> words = text::ParseWords("Rat, *, =Old Bone ,'', \"Box\"", text::Anywhere);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].lower, "rat");
    EXPECT_EQ(words[1].text, "Old Bone");
    EXPECT_EQ(words[1].lower, "old bone");
    EXPECT_EQ(words[1].mode, text::WholeName);
    EXPECT_EQ(words[2].lower, "box");
    EXPECT_EQ(words[2].mode, text::WholeWord);
}

// Anywhere matches a substring without case. WholeWord needs an occurrence bounded by anything but
// a letter, so digits and '-' count as bounds. It also allows a trailing s or es, but not "ss" or
// "saw". WholeName needs the whole name to be equal. An empty word never matches anything.
TEST(Text, MatchesWords) {
    struct Case {
        const char* list;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        // Plain words match anywhere.
        {"bone", "Bone Golem", true},
        {"bone", "Trombone", true},
        {"bone", "Bones", true},
        {"bone", "Rat", false},
        // Whole words, with plurals in s and es.
        {"'bone'", "Bone Golem", true},
        {"'bone'", "Bones", true},
        {"'bone'", "Old bone", true},
        {"'bone'", "Trombone", false},
        {"'bone'", "Bonesaw", false},
        {"'bone'", "bone2", true},
        {"'bone'", "the bone-saw", true},
        {"'bone'", "trombone bone", true},  // the second occurrence stands alone
        {"\"box\"", "Boxes", true},
        {"\"box\"", "Boxer", false},
        {"\"box\"", "boxes of boxer", true},
        {"\"box\"", "boxess", false},
        {"\"box\"", "2box", true},
        // Whole names.
        {"=rat", "Rat", true},
        {"=rat", "RAT", true},
        {"=rat", "Rat King", false},
        {"=*bone", "*Bone", true},
        {"=*bone", "Bone", false},
        // Stars.
        {"*rat", "Pirate", true},
        {"rat*", "Pirate", true},
        {"*rat*", "rat", true},
        {"*", "anything", false},
        {"\"", "anything", false},
        {"=", "", false},
        {"", "anything", false},
        {" , ,", "anything", false},
        // The first matching word of several decides.
        {"=wolf, 'bone', rat", "Bone Golem", true},
        {"=wolf, 'bone', rat", "Wolf King", false},
        {"=wolf, 'bone', rat", "wolf", true},
    };
    // The name comes first and the word list second, with Anywhere as the mode for unmarked words.
    for (const Case& c : cases) EXPECT_EQ(text::MatchesWords(c.name, c.list, text::Anywhere), c.match) << c.list << " / " << c.name;
    // The default mode applies to unmarked words.
    EXPECT_FALSE(text::MatchesWords("Trombone", "bone", text::WholeWord));
    EXPECT_TRUE(text::MatchesWords("Bones", "bone", text::WholeWord));
    // Under WholeName an unmarked "bone" must equal the whole name, so the plural "Bones" fails.
    EXPECT_FALSE(text::MatchesWords("Bones", "bone", text::WholeName));
}

}  // namespace
