/*
 * Tests the build watch: passes that read the installed library's marker and record which build is
 * installed, the line built from that record and the loader block, the reload requests sent to the
 * loader, and the watch thread's start and stop. The fixture installs a loader block whose
 * callbacks write to file-scope globals and drives a FakeClock. Each test then checks the new log
 * lines, the shared globals such as g_installedBuild, g_reloadAsked and g_lastReloadAsk, and the
 * requests the loader received. Single passes call WatchPass directly on a WatchState; the thread
 * tests wait through detail helpers for a count of passes or for the thread's end. SetUp and
 * TearDown both forget the watch's state, so no test sees another's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/update/build_identity.h"
#include "core/update/build_watch.h"
#include "loader/loader_block.h"
#include "tests/core/update/markers.h"
#include "tests/support/headless_frame.h"
#include "tests/support/test_support.h"

namespace ashen::internal {
namespace {

using test::LibraryBytes;
using test::Marker;

// The window given to the overlay; ReloadWhenAsked is expected to pass it on to RequestReload.
constexpr uintptr_t kGameWindow = 0x5000;
// Upper bound in milliseconds on each wait for the watch thread.
constexpr uint32_t kLongWait = 60000;

// The loader's side of the block.
std::string g_reloadStatus;
// Returned for the "fell_back" name; the thread tests set it to 1 to report that the loader fell
// back.
int64_t g_fellBack = 0;
std::vector<void*> g_reloadsAsked;

const char* ReloadStatus() { return g_reloadStatus.c_str(); }
void RequestReload(void* window) { g_reloadsAsked.push_back(window); }
// Answers "fell_back" from g_fellBack; any other name gets the default built from its two halves,
// so low 5 and high 1 give 0x100000005.
int64_t GetValue(const char* name, uint32_t low, uint32_t high) {
    if (name && std::string(name) == "fell_back") return g_fellBack;
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// A state that watches `path`, with every other field at its default.
WatchState Watching(const std::string& path) {
    WatchState state;
    state.path = path;
    return state;
}

class BuildWatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears watch state left by an earlier test before this one reads it.
        detail::ForgetBuildWatch();
        test::SetUpPlayedOverlay(kGameWindow);
        log::detail::Reset(m_folder.Path());
        g_reloadStatus.clear();
        g_fellBack = 0;
        g_reloadsAsked.clear();
        // Version 1 is the block the tests treat as able to reload; the version 0 cases set it
        // back.
        m_block.size = sizeof m_block;
        m_block.version = 1;
        m_block.GetValue = &GetValue;
        m_block.RequestReload = &RequestReload;
        m_block.ReloadStatus = &ReloadStatus;
        m_clock.tickMs = 5000000;
        platform::UseFakeClock(&m_clock);
    }

    void TearDown() override {
        detail::ForgetBuildWatch();
        // Tests point g_block at m_block, which goes with the fixture, so it is cleared here.
        g_block = nullptr;
        test::EndPlayedOverlay();
        platform::UseFakeClock(nullptr);
        log::detail::Reset("");
    }

    // Writes the installed library with a marker of `number` and `commit`
    // (the running build's own for 25 and its commit).
    void Install(int number, const std::string& commit, size_t size = 8000) {
        // The marker is placed at the middle of the file.
        ASSERT_EQ(platform::WriteWhole(m_path, LibraryBytes(size, size / 2, Marker(number, commit)), false),
                  platform::kOk);
    }

    // The log's messages since the last call.
    std::vector<std::string> NewLines() {
        const std::vector<std::string> all = log::AllLineTexts();
        std::vector<std::string> lines;
        // Drops the nine characters each log line starts with, keeping the message; m_seen keeps
        // later calls from returning the same lines again.
        for (size_t i = m_seen; i < all.size(); ++i) lines.push_back(all[i].substr(9));
        m_seen = all.size();
        return lines;
    }

    // Sets what the watch knows of the installed build.
    static void Installed(int build, const std::string& commit, bool notStarted = false) {
        // All three fields are written under g_installedLock, the lock the watch's readers take as
        // well.
        std::lock_guard<std::mutex> hold(g_installedLock);
        g_installedBuild = build;
        g_installedCommit = commit;
        g_installedNotStarted = notStarted;
    }

    test::TempFolder m_folder;
    std::string m_path = m_folder / "Tarnwick.dll";
    loader::LoaderBlock m_block;
    platform::FakeClock m_clock;
    size_t m_seen = 0;
};

// ---- the watch's passes ------------------------------------------------------

TEST_F(BuildWatch, ANewBuildWrittenInPiecesIsReadOnceItStoodStill) {
    Install(25, BuildCommit());
    WatchState state = Watching(m_path);
    // A pass over the running build's own file leaves the line empty.
    WatchPass(state);
    EXPECT_EQ(InstalledBuildText(), "");

    // The new build arrives in three writes, one pass after each.
    const std::string build = LibraryBytes(30000, 25000, Marker(30, "abc1234"));
    // Each write changes the file, so a pass right after it leaves the number at 0, even after the
    // last write, which completes the file.
    for (size_t written : {10000u, 20000u, 30000u}) {
        ASSERT_EQ(platform::WriteWhole(m_path, build.substr(0, written), false), platform::kOk);
        WatchPass(state);
        EXPECT_EQ(InstalledBuildNumber(), 0) << written;
    }
    // With the file unchanged, the second pass after the change is the one that reads build 30 and
    // logs it once.
    WatchPass(state);
    WatchPass(state);
    EXPECT_EQ(InstalledBuildNumber(), 30);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"build 30 (abc1234) is installed and build 25 is running"});
    EXPECT_EQ(InstalledBuildText(), "build 30 is installed: restart the game to use it");

    // The running build is put back.
    Install(25, BuildCommit(), 12000);
    // Two passes again before the return to the running build is logged; a third pass, with
    // nothing new, logs nothing.
    WatchPass(state);
    WatchPass(state);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"the installed build is the running build 25 again"});
    EXPECT_EQ(InstalledBuildText(), "");
    WatchPass(state);
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(BuildWatch, WhatTheFirstLookFinds) {
    struct Case {
        const char* what;
        std::string bytes;
        int installed;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string filler(3000, 'x');
    // A marker of 0 records -1 in g_installedBuild, while InstalledBuildNumber reports 0 and the
    // line names the commit; the running number with another commit records 25 with the same
    // wording; a marker of the former name is not taken.
    const Case cases[] = {
        {"the running build", filler + Marker(25, BuildCommit()), 0, "", {}},
        {"no marker", filler, 0, "", {}},
        {"a marker of the former name", filler + test::FormerMarker(30, "abc1234"), 0, "", {}},
        {"another build", filler + Marker(31, "def5678"), 31,
         "build 31 is installed: restart the game to use it",
         {"build 31 (def5678) is installed and build 25 is running"}},
        {"the running number with another commit", filler + Marker(25, "def5678"), 25,
         "another build (def5678) is installed: restart the game to use it",
         {"build 25 (def5678) is installed and build 25 is running"}},
        {"a number that is not above 0", filler + Marker(0, "0ddba11"), -1,
         "another build (0ddba11) is installed: restart the game to use it",
         {"build 0 (0ddba11) is installed and build 25 is running"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a forgotten watch, so its pass is a first look.
        detail::ForgetBuildWatch();
        ASSERT_EQ(platform::WriteWhole(m_path, c.bytes, false), platform::kOk);
        WatchState state = Watching(m_path);
        WatchPass(state);
        {
            std::lock_guard<std::mutex> hold(g_installedLock);
            EXPECT_EQ(g_installedBuild, c.installed);
        }
        EXPECT_EQ(InstalledBuildNumber(), c.installed > 0 ? c.installed : 0);
        EXPECT_EQ(InstalledBuildText(), c.text);
        EXPECT_EQ(NewLines(), c.lines);
    }
}

TEST_F(BuildWatch, AFileThatCannotBeReadCountsAsNoDifferentBuild) {
    WatchState state = Watching(m_folder / "missing.dll");
    WatchPass(state);
    WatchPass(state);
    EXPECT_EQ(InstalledBuildText(), "");
    // looked stays false when the file cannot be read, and no line is logged.
    EXPECT_FALSE(state.looked);
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(BuildWatch, TheBuildThatDidNotStartIsKnownUntilItsFileChanges) {
    g_block = &m_block;
    Install(30, "abc1234");
    WatchState state = Watching(m_path);
    // With watchFailed set, the pass records the installed build as the one that did not start.
    state.watchFailed = true;
    WatchPass(state);
    EXPECT_EQ(NotStartedBuild(), 30);
    EXPECT_EQ(InstalledBuildText(),
              "build 30 is installed and did not start in the running game (Tarnwick.log says why): restart the "
              "game to use it");

    Install(31, "def5678", 9000);
    // Two passes after the change, as in the first test, are enough to read build 31.
    WatchPass(state);
    WatchPass(state);
    // The not-started mark belonged to build 30's file and goes when build 31 replaces it; with a
    // version 1 block the line now offers loading from the menu.
    EXPECT_EQ(NotStartedBuild(), 0);
    EXPECT_EQ(InstalledBuildNumber(), 31);
    EXPECT_EQ(InstalledBuildText(), "build 31 is installed: load it from the menu's Settings page, or restart the game");
}

// ---- the line about the installed build ----------------------------------------

TEST_F(BuildWatch, TheLineFollowsTheLoaderAndTheRequests) {
    struct Case {
        const char* what;
        int build;
        bool hasBlock;
        uint32_t version;
        bool notStarted;
        std::string status;
        bool autoReload;
        bool asked;
        uint64_t lastAsk;
        std::string line;
    };
    const std::string later = "load it from the menu's Settings page, or restart the game";
    // The order the cases show is this: no block, or a block of version 0, gives the restart text
    // even with a status or a not-started mark. After that a not-started mark beats a reload
    // status, and a nonempty status gives "was not loaded". Then auto reload, a pending ask or a
    // recorded last ask give "loading it". A build of 25 or -1 names the commit instead of a
    // number.
    const Case cases[] = {
        {"nothing different", 0, true, 1, false, "", true, true, 0, ""},
        {"no loader block", 30, false, 1, false, "", false, false, 0,
         "build 30 is installed: restart the game to use it"},
        {"a loader that cannot reload", 30, true, 0, true, "failed", true, true, 1,
         "build 30 is installed: restart the game to use it"},
        {"did not start", 30, true, 1, true, "failed", true, true, 1,
         "build 30 is installed and did not start in the running game (Tarnwick.log says why): restart the game to "
         "use it"},
        {"the reload failed", 30, true, 1, false, "the build did not start", true, true, 1,
         "build 30 is installed and was not loaded (the build did not start)"},
        {"loaded by itself", 30, true, 1, false, "", true, false, 0, "build 30 is installed: loading it"},
        {"asked by the user", 30, true, 1, false, "", false, true, 0, "build 30 is installed: loading it"},
        {"the loader was asked", 30, true, 1, false, "", false, false, 4000000, "build 30 is installed: loading it"},
        {"waiting for the user", 30, true, 1, false, "", false, false, 0, "build 30 is installed: " + later},
        {"the running number", 25, true, 1, false, "", false, false, 0,
         "another build (abc1234) is installed: " + later},
        {"no number", -1, true, 1, false, "", false, false, 0, "another build (abc1234) is installed: " + later},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Build 0 means nothing different is installed, so its commit is left empty.
        Installed(c.build, c.build ? "abc1234" : "", c.notStarted);
        m_block.version = c.version;
        g_block = c.hasBlock ? &m_block : nullptr;
        g_reloadStatus = c.status;
        SetAutoReload(c.autoReload);
        g_reloadAsked.store(c.asked);
        g_lastReloadAsk = c.lastAsk;
        EXPECT_EQ(InstalledBuildText(), c.line);
        // The test expects loading to be offered exactly when there is a block, its version is
        // above 0 and the build is not 0; 25 and -1 still count.
        EXPECT_EQ(CanLoadInstalledBuild(), c.hasBlock && c.version > 0 && c.build != 0);
    }
}

// ---- reload requests --------------------------------------------------------------

TEST_F(BuildWatch, TheUsersRequestReachesTheLoaderAtTheNextTick) {
    g_block = &m_block;
    Installed(30, "abc1234");
    // Nothing is asked and auto reload is off, so the tick sends no request.
    ReloadWhenAsked();
    EXPECT_TRUE(g_reloadsAsked.empty());
    EXPECT_EQ(InstalledBuildText(), "build 30 is installed: load it from the menu's Settings page, or restart the game");

    // The first ask is expected to return false and the second true; after the second the line
    // reads "loading it" before any tick.
    EXPECT_FALSE(AskForInstalledBuild());
    EXPECT_TRUE(AskForInstalledBuild());
    EXPECT_EQ(InstalledBuildText(), "build 30 is installed: loading it");
    // At the tick the ask goes to the loader with the game window, the flag is cleared, the
    // clock's time is stored as the last ask, and one line is logged.
    ReloadWhenAsked();
    EXPECT_EQ(g_reloadsAsked, std::vector<void*>{reinterpret_cast<void*>(kGameWindow)});
    EXPECT_FALSE(g_reloadAsked.load());
    EXPECT_EQ(g_lastReloadAsk, m_clock.tickMs);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"asking the loader for the installed build in place of build 25"});
    EXPECT_EQ(InstalledBuildText(), "build 30 is installed: loading it");
}

TEST_F(BuildWatch, TheLoaderIsAskedAtMostEveryFifteenSeconds) {
    g_block = &m_block;
    Installed(30, "abc1234");
    AskForInstalledBuild();
    ReloadWhenAsked();
    ASSERT_EQ(g_reloadsAsked.size(), 1u);

    AskForInstalledBuild();
    // 14999 ms after the first request is too soon: nothing is sent and the ask stays pending.
    m_clock.Advance(14999);
    ReloadWhenAsked();
    EXPECT_EQ(g_reloadsAsked.size(), 1u);
    EXPECT_TRUE(g_reloadAsked.load());

    // At 15000 ms the pending ask is sent, giving two requests and one log line for each.
    m_clock.Advance(1);
    ReloadWhenAsked();
    EXPECT_EQ(g_reloadsAsked.size(), 2u);
    EXPECT_EQ(NewLines().size(), 2u);
}

TEST_F(BuildWatch, WhenTheLoaderIsNotAsked) {
    struct Case {
        const char* what;
        uint32_t version;
        int build;
        bool notStarted;
        bool autoReload;
        bool asked;
        bool window;
        size_t requests;
        bool askedAfter;
    };
    // Version 0 and a missing window leave the ask pending; no different build drops it unsent;
    // auto reload alone asks unless the build is the one that did not start, while a user's ask is
    // sent even for that build.
    const Case cases[] = {
        {"a loader that cannot reload", 0, 30, false, true, true, true, 0, true},
        {"no different build", 1, 0, false, true, true, true, 0, false},
        {"neither asked nor by itself", 1, 30, false, false, false, true, 0, false},
        {"by itself", 1, 30, false, true, false, true, 1, false},
        {"by itself, the build that did not start", 1, 30, true, true, false, true, 0, false},
        {"asked, the build that did not start", 1, 30, true, false, true, true, 1, false},
        {"no game window yet", 1, 30, false, true, true, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_reloadsAsked.clear();
        g_lastReloadAsk = 0;
        m_block.version = c.version;
        g_block = &m_block;
        Installed(c.build, "abc1234", c.notStarted);
        SetAutoReload(c.autoReload);
        g_reloadAsked.store(c.asked);
        // Ending the overlay takes away the game window.
        if (!c.window) test::EndPlayedOverlay();
        ReloadWhenAsked();
        EXPECT_EQ(g_reloadsAsked.size(), c.requests);
        EXPECT_EQ(g_reloadAsked.load(), c.askedAfter);
    }
}

TEST_F(BuildWatch, ABlockOfVersionZeroIsNeverAskedToReload) {
    m_block.version = 0;
    g_block = &m_block;
    Install(30, "abc1234");
    WatchState state = Watching(m_path);
    WatchPass(state);
    SetAutoReload(true);
    AskForInstalledBuild();
    // Five ticks 20000 ms apart, each past the 15-second spacing, still send nothing to a block of
    // version 0.
    for (int tick = 0; tick < 5; ++tick) {
        m_clock.Advance(20000);
        ReloadWhenAsked();
    }
    EXPECT_TRUE(g_reloadsAsked.empty());
    EXPECT_FALSE(CanLoadInstalledBuild());
    EXPECT_EQ(InstalledBuildText(), "build 30 is installed: restart the game to use it");
}

// ---- the watch thread --------------------------------------------------------------

TEST_F(BuildWatch, TheThreadLooksAtOnceAndEndsWhenStopped) {
    Install(30, "abc1234");
    // The thread watches the path the block names; the fixture's member string keeps that pointer
    // valid while the thread runs.
    m_block.installedPath = m_path.c_str();
    g_block = &m_block;
    WatchInstalledBuild();
    const std::shared_ptr<StopEvent> running = g_watchStopEvent;
    ASSERT_TRUE(running);
    // A second start while the thread runs keeps the same stop event.
    WatchInstalledBuild();  // one runs already
    EXPECT_EQ(g_watchStopEvent, running);

    // The first pass comes without waiting out a period, well within kLongWait.
    ASSERT_TRUE(detail::WaitForWatchPasses(1, kLongWait));
    EXPECT_EQ(InstalledBuildNumber(), 30);
    EXPECT_EQ(NotStartedBuild(), 0);
    // Stopping clears g_watchStopEvent at once; the thread's end is awaited separately.
    StopWatchingInstalledBuild();
    EXPECT_FALSE(g_watchStopEvent);
    EXPECT_TRUE(detail::WaitForWatchEnd(kLongWait));
    EXPECT_EQ(NewLines(), std::vector<std::string>{"build 30 (abc1234) is installed and build 25 is running"});
}

TEST_F(BuildWatch, TheThreadLearnsFromTheLoaderThatTheBuildDidNotStart) {
    struct Case {
        const char* what;
        uint32_t reloads;
        int64_t fellBack;
        std::string status;
        int notStarted;
    };
    // With reloads at 0 (started with the game) only fell_back marks build 30 as not started, and
    // a "failed" status is ignored; with reloads at 2 only the reload status counts and fell_back
    // is ignored.
    const Case cases[] = {
        {"started with the game, fell back", 0, 1, "", 30},
        {"started with the game", 0, 0, "failed", 0},
        {"reloaded, the reload failed", 2, 0, "the build did not start", 30},
        {"reloaded", 2, 1, "", 0},
    };
    Install(30, "abc1234");
    m_block.installedPath = m_path.c_str();
    g_block = &m_block;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case forgets the watch so the thread's first pass consults the loader afresh.
        detail::ForgetBuildWatch();
        m_block.reloads = c.reloads;
        g_fellBack = c.fellBack;
        g_reloadStatus = c.status;
        WatchInstalledBuild();
        ASSERT_TRUE(detail::WaitForWatchPasses(1, kLongWait));
        EXPECT_EQ(InstalledBuildNumber(), 30);
        EXPECT_EQ(NotStartedBuild(), c.notStarted);
    }
}

TEST_F(BuildWatch, WithoutABlockTheThreadWatchesTheRunningLibrary) {
    // With no block the thread watches the library it runs from, this test program, whose marker
    // is the running build's, so the line stays empty.
    WatchInstalledBuild();
    ASSERT_TRUE(detail::WaitForWatchPasses(1, kLongWait));
    EXPECT_EQ(InstalledBuildText(), "");
    StopWatchingInstalledBuild();
    EXPECT_TRUE(detail::WaitForWatchEnd(kLongWait));
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(BuildWatch, ABlockWithoutAnInstalledPathWatchesNothing) {
    g_block = &m_block;
    WatchInstalledBuild();
    // With no installed path the thread ends without a pass, so even a zero wait finds no pass
    // done.
    EXPECT_TRUE(detail::WaitForWatchEnd(kLongWait));
    EXPECT_FALSE(detail::WaitForWatchPasses(1, 0));
}

}  // namespace
}  // namespace ashen::internal
