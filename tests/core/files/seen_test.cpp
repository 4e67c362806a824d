/*
 * Tests two things: a 64-bit fingerprint of bytes, and the record of a file seen by a read. The
 * fingerprint must not depend on how the bytes are cut into Add calls, and must change with every
 * change tried. A SeenFile is taken with Before ahead of a read, and completed with Saw and the
 * bytes read, or with Missed when no file was there. ChangedSince or AnyChangedSince then compares
 * it with the file now on disk. The stamp catches changes of time, and the bytes catch changes
 * made with size and time kept.
 */
#include "core/files/seen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "tests/support/test_support.h"

namespace ashen::files {
namespace {

// Bytes of every value, longer than a few of the fingerprint's blocks.
std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    // Byte i is (i × 131 + i / 7) & 0xFF, so values vary without a short repeat. For example, byte
    // 7 is (917 + 1) & 0xFF = 150.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// Pieces of 1, 7, 31, 32, 33 and 64 bytes, and every two-way split from 0 to 200, must give the
// figure of the whole. Splits at 0 and 200 also hand Add an empty piece.
TEST(Fingerprint, TheSameBytesGiveTheSameFigureHoweverTheyAreCut) {
    const std::string bytes = Bytes(200);
    const uint64_t whole = FingerprintOf(bytes);
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{31}, size_t{32}, size_t{33}, size_t{64}}) {
        Fingerprint cut;
        // substr clips at the end, so the last piece may be short: 200 in pieces of 7 ends with 4
        // bytes.
        for (size_t at = 0; at < bytes.size(); at += piece) cut.Add(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(cut.Figure(), whole) << "pieces of " << piece;
    }
    for (size_t split = 0; split <= bytes.size(); ++split) {
        Fingerprint two;
        two.Add(std::string_view(bytes).substr(0, split));
        two.Add(std::string_view(bytes).substr(split));
        EXPECT_EQ(two.Figure(), whole) << "cut at " << split;
    }
}

TEST(Fingerprint, AnyChangeOfTheBytesChangesTheFigure) {
    const std::string bytes = Bytes(100);
    std::vector<std::string> changed;
    for (const size_t at : {size_t{0}, size_t{31}, size_t{32}, size_t{63}, size_t{64}, size_t{99}}) {
        std::string one = bytes;
        one[at] = static_cast<char>(one[at] ^ 1);
        changed.push_back(one);
    }
    changed.push_back(bytes + '\0');
    changed.push_back(bytes.substr(0, 99));
    changed.push_back(bytes.substr(0, 96));
    changed.push_back(std::string(bytes.rbegin(), bytes.rend()));
    changed.push_back("");
    for (size_t i = 0; i < changed.size(); ++i)
        EXPECT_NE(FingerprintOf(changed[i]), FingerprintOf(bytes)) << "change " << i;
    // Zeros of 32 and 64 bytes must differ, so the length counts and not only the content.
    EXPECT_NE(FingerprintOf(std::string(32, '\0')), FingerprintOf(std::string(64, '\0')));
}

// A file as a read sees it, and what later happened to it on disk.
struct Later {
    const char* what;
    std::function<void(const std::string& path)> change;
    // What ChangedSince and AnyChangedSince must answer once change has run.
    bool changed;
};

TEST(SeenFile, AFileChangedOnDiskSinceItWasReadIsToldByItsStampOrItsBytes) {
    const test::TempFolder folder;
    // More than the pieces in which the bytes are read again.
    const std::string text = Bytes((size_t{3} << 20) + 5);
    const auto rewrite = [](const std::string& path, const std::string& bytes) {
        // Putting the old time back after writing leaves the bytes as the only sign of the change.
        const auto time = std::filesystem::last_write_time(path);
        ASSERT_EQ(platform::WriteWhole(path, bytes, false), 0u);
        std::filesystem::last_write_time(path, time);
    };
    // The text with one byte changed, written with the file's time kept.
    const auto flip = [&](size_t at) {
        // at is taken by value, because the returned lambda outlives the call to flip.
        return [&, at](const std::string& path) {
            std::string bytes = text;
            bytes[at] = static_cast<char>(bytes[at] ^ 1);
            rewrite(path, bytes);
        };
    };
    const std::vector<Later> cases = {
        {"left as it was", [](const std::string&) {}, false},
        {"its last byte, size and time as they were", flip(text.size() - 1), true},
        {"its first byte, size and time as they were", flip(0), true},
        {"its time moved on, its bytes as they were",
         [&](const std::string& path) {
             const auto time = std::filesystem::last_write_time(path);
             std::filesystem::last_write_time(path, time + std::chrono::seconds(10));
         },
         true},
        {"longer", [&](const std::string& path) { rewrite(path, text + "x"); }, true},
        {"gone", [](const std::string& path) { ASSERT_EQ(platform::Delete(path), 0u); }, true},
    };
    // The file is written, recorded with Before and Saw, changed, then deleted, so each case
    // starts afresh.
    for (const Later& later : cases) {
        SCOPED_TRACE(later.what);
        const std::string path = folder / "seen.ini";
        ASSERT_EQ(platform::WriteWhole(path, text, false), 0u);
        SeenFile seen = Before(path);
        std::string read;
        ASSERT_EQ(platform::ReadWhole(path, read), 0u);
        Saw(seen, read);
        later.change(path);
        EXPECT_EQ(ChangedSince(seen), later.changed);
        EXPECT_EQ(AnyChangedSince({seen}), later.changed);
        platform::Delete(path);
    }
}

TEST(SeenFile, AFileThatWasMissingOrUnreadCountsAsChangedOnceItIsThere) {
    const test::TempFolder folder;
    const std::string path = folder / "missing.ini";
    // Missed records that no file was found: no change while it stays missing, a change once it
    // appears.
    SeenFile missing = Before(path);
    Missed(missing);
    EXPECT_FALSE(ChangedSince(missing)) << "still missing";
    ASSERT_EQ(platform::WriteWhole(path, "[a]\r\nb = 1\r\n", false), 0u);
    EXPECT_TRUE(ChangedSince(missing)) << "made since";

    // There when the read looked, but its bytes were not read.
    const SeenFile unread = Before(path);
    EXPECT_TRUE(ChangedSince(unread));
    SeenFile read = Before(path);
    Saw(read, "[a]\r\nb = 1\r\n");
    EXPECT_FALSE(ChangedSince(read));
    EXPECT_TRUE(AnyChangedSince({read, unread}));
    EXPECT_FALSE(AnyChangedSince({}));
}

}  // namespace
}  // namespace ashen::files
