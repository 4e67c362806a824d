/*
 * Exercises the platform layer through its public calls: files with error codes in Win32 numbering
 * and an injectable fault hook, folder listing and name patterns, real and fake clocks, fake
 * keyboard and window state, program exports, threads with a recursive lock, and memory allocated
 * below 4 GiB. Each fake (UseFakeClock, UseFakeInput, UseFileFault) is switched on for the whole
 * process, so a test that installs one takes it off again before it ends and later tests see the
 * real platform. File tests work inside a TempFolder, and `dir / name` builds a path in it.
 */
#include "core/platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace platform = ashen::platform;
using ashen::test::TempFolder;

namespace {

// The check sits inside the helper so a failed read is reported with its path, yet the caller
// still gets whatever text came back.
std::string Read(const std::string& path) {
    std::string text;
    EXPECT_EQ(platform::ReadWhole(path, text), platform::kOk) << path;
    return text;
}

TEST(PlatformFiles, WriteReadAppendAndSize) {
    TempFolder dir;
    const std::string file = dir / "a.ini";
    // The length is given as 6 so the embedded NUL is kept, and the "\r\n" pair shows that no
    // line-ending translation happens on the way through.
    const std::string binary("x\0y\r\nz", 6);
    ASSERT_EQ(platform::WriteWhole(file, binary, true), platform::kOk);
    EXPECT_EQ(Read(file), binary);
    ASSERT_EQ(platform::AppendTo(file, "tail"), platform::kOk);
    EXPECT_EQ(Read(file), binary + "tail");
    // Six bytes written plus four appended make 10.
    EXPECT_EQ(platform::FileSize(file), 10);
    ASSERT_EQ(platform::WriteWhole(file, "short", false), platform::kOk);
    EXPECT_EQ(Read(file), "short");
    // AppendTo creates a file that does not exist yet.
    ASSERT_EQ(platform::AppendTo(dir / "new.log", "line\n"), platform::kOk);
    EXPECT_EQ(Read(dir / "new.log"), "line\n");
    EXPECT_TRUE(platform::FileExists(file));
    // A folder is not a file to FileExists, though FolderExists accepts it.
    EXPECT_FALSE(platform::FileExists(dir.Path()));
    EXPECT_TRUE(platform::FolderExists(dir.Path()));
}

TEST(PlatformFiles, ReadsFilesOfEverySizeWhole) {
    TempFolder dir;
    // Sizes just below, at and just above 65536, plus an empty file, a one-byte file and a larger
    // odd size, check that the length of the file never loses or repeats bytes.
    for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300001}}) {
        std::string bytes(size, '\0');
        // The k / 251 term keeps the pattern from repeating every 256 bytes: k = 0 gives 0, while
        // k = 256 gives 1792 + 1, which is 1 as a byte, so a piece read at the wrong place would
        // not match.
        for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k * 7 + k / 251);
        ASSERT_EQ(platform::WriteWhole(dir / "bytes", bytes, false), platform::kOk);
        // The string starts out non-empty so the check shows that ReadWhole replaces the text
        // rather than appending to it.
        std::string text = "stale";
        EXPECT_EQ(platform::ReadWhole(dir / "bytes", text), platform::kOk) << size;
        EXPECT_TRUE(text == bytes) << size;
    }
}

TEST(PlatformFiles, AWholeReadStopsAtItsLimit) {
    TempFolder dir;
    for (size_t size : {size_t{0}, size_t{99999}, size_t{100000}, size_t{100001}, size_t{300000}}) {
        ASSERT_EQ(platform::WriteWhole(dir / "bytes", std::string(size, 'b'), false), platform::kOk);
        std::string text = "stale";
        // The limit is inclusive: exactly 100000 bytes still read, 100001 fail.
        const bool fits = size <= 100000;
        EXPECT_EQ(platform::ReadWhole(dir / "bytes", text, 100000),
                  fits ? platform::kOk : platform::kErrorFileTooLarge)
            << size;
        // On kErrorFileTooLarge the stale text is emptied, not left or partly filled.
        EXPECT_EQ(text.size(), fits ? size : 0) << size;
    }
}

// The file holds 10 bytes; a range must lie wholly inside it, so 7 + 4 = 11 fails with nothing
// read instead of giving the three bytes there are, while 10 + 0 is the end of the file and
// succeeds empty.
TEST(PlatformFiles, ARangedReadGivesExactlyTheBytesAsked) {
    TempFolder dir;
    ASSERT_EQ(platform::WriteWhole(dir / "bytes", "0123456789", false), platform::kOk);
    const struct {
        uint64_t offset;
        size_t bytes;
        uint32_t error;
        const char* got;
    } kCases[] = {
        {0, 4, platform::kOk, "0123"},
        {6, 4, platform::kOk, "6789"},
        {10, 0, platform::kOk, ""},
        {7, 4, platform::kErrorHandleEof, ""},
        {11, 0, platform::kErrorHandleEof, ""},
        {UINT64_MAX, 2, platform::kErrorHandleEof, ""},
        {0, SIZE_MAX, platform::kErrorHandleEof, ""},
    };
    for (const auto& c : kCases) {
        // Reset each round so a failing case is seen to empty the output.
        std::string out = "stale";
        EXPECT_EQ(platform::ReadRange(dir / "bytes", c.offset, c.bytes, out), c.error) << c.offset << "+" << c.bytes;
        EXPECT_EQ(out, c.got) << c.offset << "+" << c.bytes;
    }
    std::string out = "stale";
    // A missing file gives not-found and also empties the output.
    EXPECT_EQ(platform::ReadRange(dir / "missing", 0, 1, out), platform::kErrorFileNotFound);
    EXPECT_EQ(out, "");
}

TEST(PlatformFiles, ErrorsInWin32Numbering) {
    TempFolder dir;
    std::string text = "stale";
    EXPECT_EQ(platform::ReadWhole(dir / "missing.ini", text), platform::kErrorFileNotFound);
    EXPECT_EQ(text, "");
    // A missing folder on the way gives path-not-found, which is told apart from a missing file in
    // an existing folder.
    EXPECT_EQ(platform::ReadWhole(dir / "nofolder/missing.ini", text), platform::kErrorPathNotFound);
    EXPECT_EQ(platform::WriteWhole(dir / "nofolder/x.ini", "x", false), platform::kErrorPathNotFound);
    EXPECT_EQ(platform::Delete(dir / "missing.ini"), platform::kErrorFileNotFound);
    EXPECT_EQ(platform::MoveReplace(dir / "missing.ini", dir / "b.ini", false), platform::kErrorFileNotFound);
    EXPECT_EQ(platform::CopyTo(dir / "missing.ini", dir / "b.ini", false), platform::kErrorFileNotFound);
    // FileSize reports a missing file as -1 rather than an error code.
    EXPECT_EQ(platform::FileSize(dir / "missing.ini"), -1);
    EXPECT_EQ(platform::MakeFolder(dir.Path() + "sub"), platform::kOk);
    EXPECT_EQ(platform::MakeFolder(dir.Path() + "sub"), platform::kErrorAlreadyExists);
}

TEST(PlatformFiles, MoveCopyAndDelete) {
    TempFolder dir;
    ASSERT_EQ(platform::WriteWhole(dir / "a", "new", false), platform::kOk);
    ASSERT_EQ(platform::WriteWhole(dir / "b", "old", false), platform::kOk);

    // With the third argument true, CopyTo refuses an existing target and leaves it untouched;
    // with false it overwrites.
    EXPECT_EQ(platform::CopyTo(dir / "a", dir / "b", true), platform::kErrorFileExists);
    EXPECT_EQ(Read(dir / "b"), "old");
    EXPECT_EQ(platform::CopyTo(dir / "b", dir / "c", true), platform::kOk);
    EXPECT_EQ(Read(dir / "c"), "old");
    EXPECT_EQ(platform::CopyTo(dir / "a", dir / "c", false), platform::kOk);
    EXPECT_EQ(Read(dir / "c"), "new");

    // Move refuses an existing target with kErrorAlreadyExists, a different code from the
    // kErrorFileExists that CopyTo gives.
    EXPECT_EQ(platform::Move(dir / "a", dir / "b"), platform::kErrorAlreadyExists);
    EXPECT_EQ(Read(dir / "b"), "old");
    EXPECT_EQ(platform::MoveReplace(dir / "a", dir / "b", true), platform::kOk);
    EXPECT_EQ(Read(dir / "b"), "new");
    EXPECT_FALSE(platform::FileExists(dir / "a"));
    EXPECT_EQ(platform::Move(dir / "b", dir / "d"), platform::kOk);
    EXPECT_EQ(Read(dir / "d"), "new");

    EXPECT_EQ(platform::Delete(dir / "d"), platform::kOk);
    EXPECT_FALSE(platform::FileExists(dir / "d"));
}

TEST(PlatformFiles, InjectedFaultsFailTheNamedOperationOnly) {
    TempFolder dir;
    ASSERT_EQ(platform::WriteWhole(dir / "a", "kept", false), platform::kOk);
    std::vector<std::string> asked;
    // The hook is asked with the operation's name and a path; kOk lets the operation go on, any
    // other code is returned as its result.
    platform::UseFileFault([&](const std::string& operation, const std::string& path) -> uint32_t {
        asked.push_back(operation);
        // Only paths a and b are made to fail, so other files stay usable while the hook is in
        // place.
        if (path != dir / "a" && path != dir / "b") return platform::kOk;
        return operation == "read" ? platform::kErrorSharingViolation : platform::kErrorAccessDenied;
    });
    std::string text = "stale";
    EXPECT_EQ(platform::ReadWhole(dir / "a", text), platform::kErrorSharingViolation);
    EXPECT_EQ(text, "");
    EXPECT_EQ(platform::WriteWhole(dir / "a", "lost", true), platform::kErrorAccessDenied);
    EXPECT_EQ(platform::AppendTo(dir / "a", "lost"), platform::kErrorAccessDenied);
    // Source c does not exist, yet the result is access denied, not not-found: the hook is asked
    // before the source is looked at, and since one entry is recorded per call, it is asked once,
    // with the target path.
    EXPECT_EQ(platform::CopyTo(dir / "c", dir / "b", false), platform::kErrorAccessDenied);
    EXPECT_EQ(platform::MoveReplace(dir / "c", dir / "a", true), platform::kErrorAccessDenied);
    EXPECT_EQ(platform::Move(dir / "c", dir / "b"), platform::kErrorAccessDenied);
    EXPECT_EQ(platform::Delete(dir / "a"), platform::kErrorAccessDenied);
    // MoveReplace and Move both report themselves as "move".
    EXPECT_EQ(asked, (std::vector<std::string>{"read", "write", "append", "copy", "move", "move", "delete"}));
    // Path c passes the hook, so this write goes through while the hook is still installed.
    EXPECT_EQ(platform::WriteWhole(dir / "c", "other", false), platform::kOk);
    platform::UseFileFault(nullptr);
    // None of the failed writes, appends or deletes touched the file.
    EXPECT_EQ(Read(dir / "a"), "kept");
    EXPECT_EQ(Read(dir / "c"), "other");
}

TEST(PlatformFiles, ListFolderByPattern) {
    TempFolder dir;
    for (const char* name : {"Tarnwick.ini", "tarnwick.world.ini", "Tarnwick.log", "Tarnwick.1.log", "other.ini"})
        ASSERT_EQ(platform::WriteWhole(dir / name, "x", false), platform::kOk);
    ASSERT_EQ(platform::MakeFolder(dir.Path() + "Data"), platform::kOk);

    // Matching ignores case, and "*" between two dots needs two dots in the name, so
    // "Tarnwick.ini" is left out.
    const std::vector<std::string> inis = platform::ListFolder(dir.Path(), "TARNWICK.*.ini");
    EXPECT_EQ(inis, (std::vector<std::string>{"tarnwick.world.ini"}));
    EXPECT_EQ(platform::ListFolder(dir.Path(), "Tarnwick.?.log"), (std::vector<std::string>{"Tarnwick.1.log"}));
    // Five files plus the Data folder: the listing includes folders.
    EXPECT_EQ(platform::ListFolder(dir.Path(), "*").size(), 6u);
    // A folder that does not exist lists as empty, not as an error.
    EXPECT_TRUE(platform::ListFolder(dir / "missing", "*").empty());
}

TEST(PlatformNames, PatternsAndCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Tarnwick.ini", "tarnwick.ini", true},  {"Tarnwick.ini", "*.ini", true},
        {"Tarnwick.ini", "*.log", false},        {"a.b.c", "a*c", true},
        {"abc", "a?c", true},                    {"ac", "a?c", false},
        {"", "*", true},                         {"", "", true},
        {"x", "", false},                        {"Quillmere.ini", "Quillmere.*", true},
        {"aaa", "*a*a*a*", true},                {"aa", "*a*a*a*", false},
        {"Tarnwick.12.3.dll", "Tarnwick.*.dll", true},
    };
    // "*" matches any run of characters, the empty one included, and "?" exactly one; an empty
    // pattern matches only an empty name, and "*a*a*a*" needs at least three a's, so "aa" fails.
    for (const Case& c : cases) EXPECT_EQ(platform::NameMatches(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;

    EXPECT_TRUE(platform::SameName("Tarnwick.INI", "tarnwick.ini"));
    EXPECT_FALSE(platform::SameName("Tarnwick.ini", "Tarnwick.in"));
    EXPECT_FALSE(platform::SameName("\xc4", "\xe4"));  // only ASCII letters fold
}

TEST(PlatformTime, FakeClockAnswersEverything) {
    platform::FakeClock clock;
    // The fake starts at tick 5000 ms and Unix time 1700000000; Advance moves the tick, the
    // performance counter and Unix time together.
    clock.tickMs = 5000;
    clock.unixSeconds = 1700000000;
    clock.SetLocal({2026, 1, 1, 23, 0, 0, 0, 4});
    platform::UseFakeClock(&clock);
    EXPECT_EQ(platform::TickCount(), 5000u);
    EXPECT_EQ(platform::UnixSeconds(), 1700000000);
    EXPECT_EQ(platform::Now().year, 2026);
    EXPECT_EQ(platform::Now().hour, 23);
    const double before = platform::PerfMs();
    clock.Advance(1500);
    EXPECT_EQ(platform::TickCount(), 6500u);
    EXPECT_DOUBLE_EQ(platform::PerfMs() - before, 1500.0);
    EXPECT_EQ(platform::UnixSeconds(), 1700000001);  // 5.0 s -> 6.5 s crosses one second
    // Milliseconds follow the same advance: 1500 ms on from the start gives 1700000001500, and 500
    // more give exactly 1700000002000.
    EXPECT_EQ(platform::UnixMs(), 1700000001500);
    clock.Advance(500);
    EXPECT_EQ(platform::UnixSeconds(), 1700000002);
    EXPECT_EQ(platform::UnixMs(), 1700000002000);
    platform::UseFakeClock(nullptr);

    // With the fake removed these only check that the real clock gives plausible values.
    const platform::LocalTime now = platform::Now();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GT(platform::PerfFrequency(), 0);
    EXPECT_GT(platform::UnixSeconds(), 1700000000);
    const int64_t ms = platform::UnixMs();
    // UnixSeconds is read after UnixMs, so it may have moved on by one second but never lags
    // behind: the difference is 0 or -1.
    EXPECT_LE(ms / 1000 - platform::UnixSeconds(), 0);
    EXPECT_GE(ms / 1000 - platform::UnixSeconds(), -1);
}

// The system's threads (the freeze watch, the log) read the clock while the
// test moves it: each reading is whole, and the time never runs back.
TEST(PlatformTime, AFakeClockMovedWhileAnotherThreadReadsIt) {
    platform::FakeClock clock;
    clock.unixSeconds = 1700000000;
    // Before the loop, year minus 2000 and second are both 0, so the reader's check already holds.
    clock.SetLocal({2000, 1, 1, 0, 0, 0, 0, 4});
    platform::UseFakeClock(&clock);
    // The writer waits for this flag so the reader is known to be running before the clock starts
    // to move.
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    int backwards = 0;
    int torn = 0;
    std::thread reader([&] {
        int64_t last = 0;
        while (!done.load()) {
            const int64_t ms = platform::UnixMs();
            if (ms < last) ++backwards;
            last = ms;
            // The year and the second are set together, far apart in the record.
            const platform::LocalTime local = platform::Now();
            // SetLocal always writes year 2000 + n together with second n, so a reading that mixes
            // two updates shows up as a mismatch.
            if (local.year - 2000 != local.second) ++torn;
            reading.store(true);
        }
    });
    while (!reading.load()) std::this_thread::yield();
    for (int i = 0; i < 20000; ++i) {
        clock.Advance(7);
        // Using i % 60 keeps the second in 0..59 and the year in 2000..2059.
        clock.SetLocal({2000 + i % 60, 1, 1, 0, 0, i % 60, 0, 4});
    }
    done.store(true);
    reader.join();
    platform::UseFakeClock(nullptr);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(torn, 0);
}

TEST(PlatformTime, LocalTimesOfUnixTimes) {
    platform::FakeClock clock;
    platform::UseFakeClock(&clock);
    const auto text = [](int64_t seconds) {
        platform::LocalTime t;
        if (!platform::LocalTimeAt(seconds, t)) return std::string("none");
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d w%d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, t.weekday);
        return std::string(buffer);
    };
    const struct {
        int64_t offset;
        int64_t seconds;
        const char* local;
    } cases[] = {
        {0, 0, "1970-01-01 00:00:00 w4"},
        {0, -1, "1969-12-31 23:59:59 w3"},
        {0, 951782400, "2000-02-29 00:00:00 w2"},
        {0, 4102444799, "2099-12-31 23:59:59 w4"},
        {0, 1700000000, "2023-11-14 22:13:20 w2"},
        {7200, 1700000000, "2023-11-15 00:13:20 w3"},
        {-34200, 1700000000, "2023-11-14 12:43:20 w2"},
        {0, -62135596800, "0001-01-01 00:00:00 w1"},
        {0, INT64_MAX, "none"},
        {3600, INT64_MAX - 1, "none"},
        {-3600, INT64_MIN, "none"},
    };
    for (const auto& c : cases) {
        clock.utcOffsetSeconds = c.offset;
        EXPECT_EQ(text(c.seconds), c.local) << c.seconds << " at " << c.offset;
    }
    platform::UseFakeClock(nullptr);

    // The machine's own zone: whole minutes away from UTC.
    platform::LocalTime t;
    ASSERT_TRUE(platform::LocalTimeAt(1700000000, t));
    EXPECT_EQ(t.second, 20);
    EXPECT_EQ(t.year, 2023);
}

TEST(PlatformInput, FakeKeysAndForegroundWindow) {
    platform::UseFakeInput(true);
    EXPECT_FALSE(platform::KeyDown(0x2D));
    platform::SetFakeKey(0x2D, true);
    platform::SetFakeForegroundWindow(0x1234);
    EXPECT_TRUE(platform::KeyDown(0x2D));
    EXPECT_FALSE(platform::KeyDown(0x2E));
    // Key codes outside the table, such as 0 or 300, read as up.
    EXPECT_FALSE(platform::KeyDown(0));
    EXPECT_FALSE(platform::KeyDown(300));
    EXPECT_EQ(platform::ForegroundWindow(), 0x1234u);
    platform::UseFakeInput(true);  // starting again clears the table
    EXPECT_FALSE(platform::KeyDown(0x2D));
    platform::UseFakeInput(false);
}

TEST(PlatformInput, FakeForegroundBelongsToThisProcessOnlyWhenItIsOurWindow) {
    platform::UseFakeInput(true);
    // With no own window set, nothing in front counts as ours.
    EXPECT_FALSE(platform::ForegroundIsOurs());  // nothing in front
    platform::SetFakeOwnWindow(0x77);
    EXPECT_FALSE(platform::ForegroundIsOurs());
    platform::SetFakeForegroundWindow(0x99);
    EXPECT_FALSE(platform::ForegroundIsOurs());
    platform::SetFakeForegroundWindow(0x77);
    EXPECT_TRUE(platform::ForegroundIsOurs());
    platform::UseFakeInput(true);  // starting over forgets the own window
    platform::SetFakeForegroundWindow(0x77);
    EXPECT_FALSE(platform::ForegroundIsOurs());
    platform::UseFakeInput(false);
}

TEST(PlatformPrograms, ProgramExportOfAnUnknownNameIsNull) {
    EXPECT_EQ(platform::ProgramExport("TarnwickNoSuchExport"), nullptr);
    // A null name is answered as null, like an unknown name.
    EXPECT_EQ(platform::ProgramExport(nullptr), nullptr);
}

TEST(PlatformThreads, StartThreadRunsAndLockIsRecursive) {
    platform::RecursiveLock lock;
    lock.Lock();
    // The holder's TryLock succeeds and adds a second hold, so after one Unlock the lock is still
    // held here.
    EXPECT_TRUE(lock.TryLock());  // the holder may take it again
    lock.Unlock();

    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    // Starts true so the false checked below can only have been written by the other thread.
    bool otherGotLock = true;
    uint32_t otherThread = 0;
    ASSERT_TRUE(platform::StartThread([&] {
        const bool got = lock.TryLock();
        if (got) lock.Unlock();
        std::lock_guard<std::mutex> hold(m);
        otherGotLock = got;
        otherThread = platform::CurrentThreadId();
        stage = 1;
        cv.notify_all();
    }));
    {
        std::unique_lock<std::mutex> wait(m);
        // Waiting under the mutex for stage 1 means the other thread's TryLock has happened while
        // this thread still held the lock.
        cv.wait(wait, [&] { return stage == 1; });
    }
    EXPECT_FALSE(otherGotLock);  // held here, so another thread cannot take it
    EXPECT_NE(otherThread, platform::CurrentThreadId());
    // This releases the last hold, so TryLock may succeed again.
    lock.Unlock();
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

TEST(PlatformMemory, LowBlocksFitIn32Bits) {
    const size_t size = 1 << 20;
    void* block = platform::AllocLow(size);
    ASSERT_NE(block, nullptr);
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // The whole 1 MiB block ends at or below 2^32.
    EXPECT_LE(address + size, 0x100000000ull);
    auto* bytes = static_cast<unsigned char*>(block);
    // The block arrives filled with zeros.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[size - 1], 0);
    bytes[size - 1] = 7;
    // A 32-bit value stored in game memory is a real pointer to it.
    const uint32_t asGameValue = static_cast<uint32_t>(address);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(asGameValue))[size - 1], 7);
    // FreeLow is given the same size the block was allocated with.
    platform::FreeLow(block, size);
    // A request for zero bytes gives no block.
    EXPECT_EQ(platform::AllocLow(0), nullptr);
}

}  // namespace
