/*
 * Tests the settings file reader and writer. ParseIniText turns text into a map of sections;
 * ParseIni reads a file and reports whether it was absent, unreadable or senseless, with a fault
 * hook standing in for a locked file. WriteSection's single normalised form is checked by parsing
 * random sections back. TrimmedPart is checked with its range limits.
 */
#include "core/settings/ini.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/platform/platform.h"
#include "tests/support/test_support.h"

namespace ashen::settings {
namespace {

struct ReadCase {
    std::string text;
    int result;
    Sections sections;
};

TEST(IniReading, LinesSectionsCommentsAndNonsense) {
    // A section header must end in ]: "[A] ; note" is then nonsense, while "[A] ; x=1" becomes a
    // key in the unnamed section. Text holding no key line, or holding a NUL byte, is senseless. A
    // repeated key keeps its last value, a text after = keeps its ; note, and a header with no
    // keys leaves no section.
    const ReadCase cases[] = {
        {"[S]\nk=v\n", kIniRead, {{"S", {{"k", "v"}}}}},
        {"[S]\r\nk = v\r\n", kIniRead, {{"S", {{"k", "v"}}}}},
        {"[S]\n \t k \t= \t v \t\r\n", kIniRead, {{"S", {{"k", "v"}}}}},
        {"[S]\n=5\nname=\n", kIniRead, {{"S", {{"", "5"}, {"name", ""}}}}},
        {"[S]\na = b = c", kIniRead, {{"S", {{"a", "b = c"}}}}},
        {"[A]\nx=1\n[B]\n[A]\ny=2\n", kIniRead, {{"A", {{"x", "1"}, {"y", "2"}}}}},
        {"x=1\n[A]\ny=2", kIniRead, {{"", {{"x", "1"}}}, {"A", {{"y", "2"}}}}},
        {"[]\nx=1\n", kIniRead, {{"", {{"x", "1"}}}}},
        {"[ Map ]\nx=1\n[a=b]\ny=2\n", kIniRead, {{" Map ", {{"x", "1"}}}, {"a=b", {{"y", "2"}}}}},
        {"hello", kIniSenseless, {}},
        {"hello\na=1\n", kIniRead, {{"", {{"a", "1"}}}}},
        {std::string("[A]\nx=1\n\0", 9), kIniSenseless, {}},
        {"[A] ; note\n", kIniSenseless, {}},
        {"[A] ; x=1\n", kIniRead, {{"", {{"[A] ; x", "1"}}}}},
        {"[A]\n; x=1\n# x=1\nx=1 ; note\n", kIniRead, {{"A", {{"x", "1 ; note"}}}}},
        {"[A]\nk=1\nk=2\n", kIniRead, {{"A", {{"k", "2"}}}}},
        {"[A\nk=1\n", kIniRead, {{"", {{"k", "1"}}}}},
        {"[Only]\n", kIniRead, {}},
        {"", kIniRead, {}},
        {"\n  \n; comment\n# more\n", kIniRead, {}},
        {"[A]\nk=a\rb\r\n", kIniRead, {{"A", {{"k", "a\rb"}}}}},
        {"[A]\nk=v", kIniRead, {{"A", {{"k", "v"}}}}},
        {"[A]\nZoom=1\nalpha=2\n\xc3\xa9=3\n", kIniRead, {{"A", {{"Zoom", "1"}, {"alpha", "2"}, {"\xc3\xa9", "3"}}}}},
    };
    for (const ReadCase& c : cases) {
        // The stale section shows that parsing replaces the whole map, even when the text is
        // senseless.
        Sections sections{{"stale", {{"k", "v"}}}};
        EXPECT_EQ(ParseIniText(c.text, sections), c.result) << c.text;
        EXPECT_EQ(sections, c.sections) << c.text;
    }
}

TEST(IniReading, SectionsAndKeysAreOrderedByUnsignedBytes) {
    Sections sections;
    ASSERT_EQ(ParseIniText("[b]\nx=1\n[B]\nx=1\n[\xe9]\nx=1\n[a]\nb=1\nA=1\n\xe9=1\na=1\n", sections), kIniRead);
    std::string order;
    for (const auto& section : sections) order += section.first + ",";
    // Names are ordered by unsigned byte, so upper case comes before lower case and \xe9 comes
    // after every ASCII byte.
    EXPECT_EQ(order, "B,a,b,\xe9,");
    order.clear();
    for (const auto& key : sections["a"]) order += key.first + ",";
    EXPECT_EQ(order, "A,a,b,\xe9,");
}

TEST(IniReading, FilesAbsentUnreadableAndLocked) {
    test::TempFolder dir;
    Sections sections{{"stale", {{"k", "v"}}}};
    EXPECT_EQ(ParseIni(dir / "missing.ini", sections), kIniAbsent);
    EXPECT_TRUE(sections.empty());

    ASSERT_EQ(platform::WriteWhole(dir / "a.ini", "[A]\r\nk = v\r\n\r\n", false), platform::kOk);
    EXPECT_EQ(ParseIni(dir / "a.ini", sections), kIniRead);
    EXPECT_EQ(sections, (Sections{{"A", {{"k", "v"}}}}));

    // A file locked by another program: six attempts, then unreadable.
    int attempts = 0;
    // Only reads of a.ini fail, so the retry count can be measured.
    platform::UseFileFault([&](const std::string& operation, const std::string& path) -> uint32_t {
        if (operation != "read") return platform::kOk;
        ++attempts;
        return path == dir / "a.ini" ? platform::kErrorSharingViolation : platform::kOk;
    });
    EXPECT_EQ(ParseIni(dir / "a.ini", sections), kIniUnreadable);
    // A locked file is tried six times before it is reported unreadable, and the sections are
    // emptied.
    EXPECT_EQ(attempts, 6);
    EXPECT_TRUE(sections.empty());
    attempts = 0;
    EXPECT_EQ(ParseIni(dir / "missing.ini", sections), kIniAbsent);
    // A missing file is reported after one attempt, because absence is not retried.
    EXPECT_EQ(attempts, 1);
    platform::UseFileFault(nullptr);

    // A folder where the file should be exists but cannot be read.
    ASSERT_EQ(platform::MakeFolder(dir / "folder.ini"), platform::kOk);
    EXPECT_EQ(ParseIni(dir / "folder.ini", sections), kIniUnreadable);
}

TEST(IniWriting, OneNormalisedFormThatReadsBackAlike) {
    std::string text;
    WriteSection(text, "B", {{"b", "2"}, {"A", "1"}});
    // Keys are sorted by byte, joined by " = ", ended with CRLF, and the section is followed by a
    // blank line.
    EXPECT_EQ(text, "[B]\r\nA = 1\r\nb = 2\r\n\r\n");
    text.clear();
    WriteSection(text, "", {{"x", "1"}});
    EXPECT_EQ(text, "[]\r\nx = 1\r\n\r\n");
    Sections back;
    ASSERT_EQ(ParseIniText(text, back), kIniRead);
    EXPECT_EQ(back, (Sections{{"", {{"x", "1"}}}}));

    // Sections of printable names, keys and values without blanks at their
    // ends come back as they were written.
    std::mt19937 random(7);
    const auto word = [&random](bool allowEmpty) {
        // The bytes include separators, comment marks, brackets, DEL and a high byte to stress the
        // writer.
        static const std::string bytes = "abcXYZ019 =;#[]|\\\x7f\xe9";
        std::string w;
        const size_t length = random() % 6 + (allowEmpty ? 0 : 1);
        for (size_t i = 0; i < length; ++i) w += bytes[random() % bytes.size()];
        while (!w.empty() && w.back() == ' ') w.pop_back();
        while (!w.empty() && w.front() == ' ') w.erase(0, 1);
        return w;
    };
    for (int round = 0; round < 200; ++round) {
        Sections sections;
        for (int s = 0; s < 3; ++s) {
            std::string name = word(false);
            if (name.empty() || name.front() != 'a') name = "a" + name;  // not a comment, never "]"-less
            KeyValues& keys = sections[name];
            for (int k = 0; k < 3; ++k) {
                std::string key = word(false);
                // Such keys are replaced because the reader would split at = or treat the line as
                // a comment or a header.
                if (key.find('=') != std::string::npos || key.empty() || key[0] == ';' || key[0] == '#' || key[0] == '[')
                    key = "k" + std::to_string(k);
                keys[key] = word(true);
            }
        }
        std::string all;
        for (const auto& [name, keys] : sections) WriteSection(all, name, keys);
        // back still holds the previous round, which only works because parsing replaces the whole
        // map.
        ASSERT_EQ(ParseIniText(all, back), kIniRead) << all;
        EXPECT_EQ(back, sections) << all;
    }
}

TEST(IniWriting, TrimmedPart) {
    const std::string text = " \t\r\nab c \r\n";
    EXPECT_EQ(TrimmedPart(text, 0, text.size()), "ab c");
    EXPECT_EQ(TrimmedPart(text, 4, 6), "ab");
    EXPECT_EQ(TrimmedPart(text, 0, 4), "");
    EXPECT_EQ(TrimmedPart(text, 5, 5), "");
    // An end past the text is clamped, so 6..100 covers " c \r\n" and trims to "c"; blanks, tabs,
    // CR and LF are all trimmed.
    EXPECT_EQ(TrimmedPart(text, 6, 100), "c");
}

}  // namespace
}  // namespace ashen::settings
