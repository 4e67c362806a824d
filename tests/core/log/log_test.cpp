/*
 * Tests the logger with a fake clock and a temporary folder. Info and Error lines go to
 * Tarnwick.log under '====' session headers and '----' day headers, and are also kept in memory,
 * both in one common list and per source. The file is rotated at 8 MiB, but only at a session's
 * first flush. SetUp fixes the clock at 2024-03-09 12:34:56 and calls detail::Reset on the folder,
 * so each test begins a fresh session; tests call Reset again to begin another. FileLines reads
 * the file back so a test can compare whole line lists.
 */
#include "core/log/log.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/platform/platform.h"
#include "tests/support/test_support.h"

namespace ashen::log {
namespace {

// Lines of a text file, whatever its line ends.
std::vector<std::string> FileLines(const std::string& path) {
    std::string text;
    platform::ReadWhole(path, text);
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        // Carriage returns are dropped, so a file with CRLF ends compares the same as one with LF
        // ends.
        if (c == '\r') continue;
        // An empty line between two line ends is kept as "", which the blank line before a new
        // session relies on.
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A trailing newline adds no empty entry: "a\nb\n" and "a\nb" both give {"a", "b"}.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock.SetLocal({2024, 3, 9, 12, 34, 56, 0, 6});
        platform::UseFakeClock(&m_clock);
        detail::Reset(m_folder.Path());
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the clock pointer is withdrawn while
        // m_clock still exists.
        platform::UseFakeClock(nullptr);
        detail::Reset("");
    }
    std::string LogPath() const { return m_folder / "Tarnwick.log"; }
    // Moves the fake clock; the next Info stamps its line with this time and, on a new date,
    // writes a day header.
    void SetTime(int year, int month, int day, int hour, int minute, int second) {
        m_clock.SetLocal({year, month, day, hour, minute, second, 0, 0});
    }

    test::TempFolder m_folder;
    platform::FakeClock m_clock;
};

TEST_F(LogTest, FirstLineOfASessionOnAMissingFileHasOnlyTheSessionHeader) {
    // The source is the text before the colon, here "settings"; "plain error" has no colon, so its
    // source is empty and only the ERROR marker sets it apart.
    Info("settings: %s and %d", "text", 42);
    Error("%s", "plain error");
    EXPECT_EQ(FileLines(LogPath()), (std::vector<std::string>{"==== 2024-03-09 ====", "12:34:56 settings: text and 42",
                                                              "12:34:56 ERROR plain error"}));
    const std::vector<Line> lines = AllLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].source, "settings");
    EXPECT_FALSE(lines[0].isError);
    EXPECT_EQ(lines[1].source, "");
    EXPECT_TRUE(lines[1].isError);
    EXPECT_FALSE(CannotWrite());
}

TEST_F(LogTest, ASessionOnAFileWithTextBeginsWithABlankLine) {
    // A file that already has text gets a blank line before the new session's header.
    ASSERT_EQ(platform::WriteWhole(LogPath(), "old line\n", false), platform::kOk);
    Info("new line");
    EXPECT_EQ(FileLines(LogPath()), (std::vector<std::string>{"old line", "", "==== 2024-03-09 ====", "12:34:56 new line"}));
}

TEST_F(LogTest, ADayChangeWithinASessionGetsADayHeaderAndANewSessionOnlyItsOwn) {
    SetTime(2024, 12, 31, 23, 59, 59);
    Info("last of the year");
    // Crossing midnight within one session adds a '----' day header, not a new '====' session
    // header.
    SetTime(2025, 1, 1, 0, 0, 1);
    Info("first of the year");
    detail::Reset(m_folder.Path());  // the next load of the library
    // The new session writes a blank line and its own '====' header, and does not repeat the day
    // before's '----' header.
    SetTime(2025, 1, 2, 8, 0, 0);
    Info("next session");
    EXPECT_EQ(FileLines(LogPath()),
              (std::vector<std::string>{"==== 2024-12-31 ====", "23:59:59 last of the year", "---- 2025-01-01 ----",
                                        "00:00:01 first of the year", "", "==== 2025-01-02 ====", "08:00:00 next session"}));
}

TEST_F(LogTest, LinesReachTheFileInOneBatchWhileAFlushJobIsQueued) {
    // The checks after Enqueue expect this job, and the flush it queued, to have run by the time
    // Enqueue returns.
    files::Enqueue([&] {
        Info("one");
        Info("two");
        // The job performing now, and one flush job for both lines.
        EXPECT_EQ(files::WriterState().waiting, 2);
        SetTime(2024, 3, 10, 0, 0, 0);
        Info("three");
        // The third line joins the flush already queued, so the count stays at 2 and nothing
        // reaches the file while this job runs.
        EXPECT_EQ(files::WriterState().waiting, 2);
        EXPECT_FALSE(platform::FileExists(LogPath()));
    });
    // Each line keeps the date it was made on, not that of the flush.
    EXPECT_EQ(FileLines(LogPath()), (std::vector<std::string>{"==== 2024-03-09 ====", "12:34:56 one", "12:34:56 two",
                                                              "---- 2024-03-10 ----", "00:00:00 three"}));
    // The clock still reads 2024-03-10 00:00:00, so this line, flushed on its own, carries that
    // time.
    Info("four");
    EXPECT_EQ(FileLines(LogPath()).back(), "00:00:00 four");
}

TEST_F(LogTest, SourcesAreTheModuleOfAFaultLineOrAShortPlainPrefix) {
    struct Case {
        const char* message;
        const char* source;
    };
    const std::string fortyOne(41, 'a');
    const std::string forty(40, 'a');
    const Case cases[] = {
        {"settings: the file was read", "settings"},
        {": nothing before", ""},
        {"no colon at all", ""},
        {"a, b: comma", ""},
        {"call(x: paren", ""},
        {"v1.2: full stop", ""},
        {"100%: percent", ""},
        {"say \"hi\": quote", ""},
        {"x) y\tz: closing paren, blank and tab", "x) y\tz"},
        {"update:no blank after the colon", ""},
        {"module \"Map\" faulted in OnTick (code C0000005 at 0x1) and is switched off for this session", "Map"},
        {"module \"\" faulted in OnTick", ""},
        {"module \"Map\" failed: something", ""},
        {"module \"Map\": x", ""},
    };
    // Of the cases shown, a plain prefix counts only when ": " follows it and it holds no comma,
    // "(", full stop, percent sign or quote; ")", blanks and tabs may appear. Of the module forms,
    // only the "faulted in" wording yields the quoted name.
    for (const Case& c : cases) EXPECT_EQ(detail::SourceOf(c.message), c.source) << c.message;
    // Forty characters is the longest prefix kept: 40 'a's pass and 41 give an empty source.
    EXPECT_EQ(detail::SourceOf(forty + ": x"), forty);
    EXPECT_EQ(detail::SourceOf(fortyOne + ": x"), "");
    EXPECT_EQ(detail::SourceOf("a\nb: x"), "");
}

TEST_F(LogTest, MemoryKeepsTheLast500LinesAndTheLast30OfEachSource) {
    for (int i = 0; i < 501; ++i) Info("area: line %d", i);
    const std::vector<std::string> last = LastLines(1000);
    ASSERT_EQ(last.size(), 500u);
    EXPECT_EQ(last.front(), "12:34:56 area: line 1");
    EXPECT_EQ(last.back(), "12:34:56 area: line 500");
    EXPECT_EQ(LastLines(2), (std::vector<std::string>{"12:34:56 area: line 499", "12:34:56 area: line 500"}));
    EXPECT_EQ(AllLineTexts().size(), 500u);

    const std::vector<Line> area = SourceLines("area", 100);
    ASSERT_EQ(area.size(), 30u);
    EXPECT_EQ(area.front().text, "12:34:56 area: line 471");
    EXPECT_EQ(SourceLines("area", 1).at(0).text, "12:34:56 area: line 500");
    EXPECT_TRUE(SourceLines("never", 100).empty());
    // The file is not trimmed: 501 lines plus the session header make 502.
    EXPECT_EQ(FileLines(LogPath()).size(), 502u);
}

TEST_F(LogTest, OnlyThe128FirstSourcesAreKept) {
    // source0 to source127 are the 128 kept sources; source128 is the 129th, yet its line still
    // enters the common memory.
    for (int i = 0; i < 129; ++i) Info("source%d: hello", i);
    EXPECT_EQ(SourceLines("source127", 10).size(), 1u);
    EXPECT_TRUE(SourceLines("source128", 10).empty());
    EXPECT_EQ(LastLines(1).at(0), "12:34:56 source128: hello");
}

TEST_F(LogTest, LongMessagesAreCutAndNumbersFormatAlikeOnEveryBuild) {
    // A 2000-character message keeps its first 1023 characters after the time stamp.
    Info("%s", std::string(2000, 'x').c_str());
    EXPECT_EQ(LastLines(1).at(0), "12:34:56 " + std::string(1023, 'x'));
    // Each length modifier reads its argument in full: 18446744073709551615 is 2^64 - 1,
    // 4000000000 is above the signed 32-bit range, and the padded hex fields give C0000005 in 8
    // digits and 1234 in 16.
    Info("n: %lld %llu %zu %lu %08lX %016llx", -5ll, 18446744073709551615ull, static_cast<size_t>(7), 4000000000ul,
         0xC0000005ul, 0x1234ull);
    EXPECT_EQ(LastLines(1).at(0), "12:34:56 n: -5 18446744073709551615 7 4000000000 C0000005 0000000000001234");
}

TEST_F(LogTest, AFileThatCannotBeOpenedKeepsTheLinesInMemoryOnly) {
    // A folder that does not exist makes the file fail to open, while the line still reaches
    // memory.
    detail::Reset(m_folder / "no-such-folder/");
    Info("lost for the file");
    EXPECT_TRUE(CannotWrite());
    EXPECT_EQ(LastLines(1).at(0), "12:34:56 lost for the file");
    detail::Reset(m_folder.Path());
    Info("written");
    EXPECT_FALSE(CannotWrite());
    // A Reset to a usable folder clears CannotWrite, and the line lost earlier is not written
    // later.
    EXPECT_EQ(FileLines(LogPath()), (std::vector<std::string>{"==== 2024-03-09 ====", "12:34:56 written"}));
}

class LogRotation : public LogTest {
protected:
    void Fill(const std::string& name, const std::string& text) {
        // ASSERT_EQ in a void helper ends only this helper; the calling test goes on.
        ASSERT_EQ(platform::WriteWhole(m_folder / name, text, false), platform::kOk);
    }
    std::string Content(const std::string& name) {
        std::string text;
        platform::ReadWhole(m_folder / name, text);
        return text;
    }
};

TEST_F(LogRotation, ALogJustUnder8MiBIsKept) {
    // 8388607 is one byte under 8 MiB (8 * 1024 * 1024 = 8388608), so the file is appended to and
    // not rotated.
    Fill("Tarnwick.log", std::string(8388607, 'a'));
    Info("line");
    EXPECT_FALSE(platform::FileExists(m_folder / "Tarnwick.1.log"));
    EXPECT_GT(platform::FileSize(LogPath()), 8388607);
}

TEST_F(LogRotation, ALogOf8MiBIsRotatedAtTheFirstFlushOfTheSessionOnly) {
    Fill("Tarnwick.log", std::string(8388608, 'a'));
    Fill("Tarnwick.1.log", "one");
    Fill("Tarnwick.2.log", "two");
    Fill("Tarnwick.3.log", "three");
    Info("first");
    // The full log moved to .1, .1 to .2 and .2 to .3; the old .3 ("three") is gone, and a fresh
    // Tarnwick.log starts with the session header.
    EXPECT_EQ(platform::FileSize(m_folder / "Tarnwick.1.log"), 8388608);
    EXPECT_EQ(Content("Tarnwick.2.log"), "one");
    EXPECT_EQ(Content("Tarnwick.3.log"), "two");
    EXPECT_EQ(FileLines(LogPath()), (std::vector<std::string>{"==== 2024-03-09 ====", "12:34:56 first"}));

    // Grown past the limit within the session: left as it is.
    Fill("Tarnwick.log", std::string(8388608, 'b'));
    // Rotation is looked at only on a session's first flush, so this oversize file is appended to.
    Info("second");
    EXPECT_EQ(Content("Tarnwick.2.log"), "one");
    EXPECT_GT(platform::FileSize(LogPath()), 8388608);

    // The next session rotates again, with older files missing.
    platform::Delete(m_folder / "Tarnwick.2.log");
    detail::Reset(m_folder.Path());
    Info("third");
    // The new session rotates again: the log of 8388608 'b's plus "second" moves to .1, and the
    // 8388608-byte .1 moves to .2. With .2 deleted, nothing moves onto .3, which keeps "two".
    EXPECT_GT(platform::FileSize(m_folder / "Tarnwick.1.log"), 8388608);
    EXPECT_EQ(platform::FileSize(m_folder / "Tarnwick.2.log"), 8388608);
    EXPECT_EQ(Content("Tarnwick.3.log"), "two");
    EXPECT_EQ(FileLines(LogPath()), (std::vector<std::string>{"==== 2024-03-09 ====", "12:34:56 third"}));
}

}  // namespace
}  // namespace ashen::log
