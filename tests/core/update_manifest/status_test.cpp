/*
 * Tests the update status texts: AgoText's wording of an age, StatusText's choice of one line from
 * the shared g_ state, and UpdatedNote's note that is handed out once. Each test starts and ends
 * with detail::ForgetStatus and runs against a fake clock fixed at kNow, so ages depend only on
 * the ticks the cases set. Cases set the shared state while holding g_statusMutex.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/update/build_identity.h"
#include "core/update/update_status.h"

namespace ashen::update_logic {
namespace {

// Ticks are milliseconds, as kSecond shows. kNow is large enough that subtracting 100 days,
// 8,640,000,000 ticks, stays positive.
constexpr uint64_t kNow = 100000000000;
constexpr uint64_t kSecond = 1000;

class UpdateStatus : public ::testing::Test {
protected:
    void SetUp() override {
        detail::ForgetStatus();
        m_clock.tickMs = kNow;
        // The fake clock must be in place before any status call, so that AgoText measures from
        // kNow and not from the real tick count.
        platform::UseFakeClock(&m_clock);
    }
    void TearDown() override {
        detail::ForgetStatus();
        // Clearing the fake clock hands time back to the real clock for later tests.
        platform::UseFakeClock(nullptr);
    }
    platform::FakeClock m_clock;
};

TEST_F(UpdateStatus, AgeTexts) {
    struct Case {
        uint64_t seconds;
        const char* text;
    };
    // Minutes and hours are rounded down: 119 s is 1 minute, 7199 s is 1 hour and 7500 s is 2
    // hours. Hours run up to 47, and days begin at 172800 s, which is 48 hours.
    const std::vector<Case> cases = {
        {0, "just now"},           {59, "just now"},         {60, "1 minute ago"},    {119, "1 minute ago"},
        {120, "2 minutes ago"},    {3599, "59 minutes ago"}, {3600, "1 hour ago"},    {7199, "1 hour ago"},
        {7200, "2 hours ago"},     {7500, "2 hours ago"},    {172799, "47 hours ago"}, {172800, "2 days ago"},
        {259200, "3 days ago"},    {8640000, "100 days ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(AgoText(kNow - c.seconds * kSecond), c.text);
    }
    // A tick in the future counts as now.
    EXPECT_EQ(AgoText(kNow + 5 * kSecond), "just now");
}

TEST_F(UpdateStatus, TheFirstRuleThatAppliesGivesTheLine) {
    // The expected lines name build 25 and call build 26 newer, so the test stops if the running
    // build is anything else.
    const int running = internal::BuildNumber();
    ASSERT_EQ(running, 25);
    const uint64_t ninetySecondsAgo = kNow - 90 * kSecond;
    // 125 minutes, shown as "2 hours ago". The 90 seconds above show as "1 minute ago".
    const uint64_t twoHoursAgo = kNow - 125 * 60 * kSecond;
    struct Case {
        const char* what;
        std::function<void()> set;
        std::string line;
    };
    // Without a started job, nothing else matters and the line is empty. After that, the newer of
    // the last failure and last success decides the line. A refused build newer than the running
    // one overrides a later failure. Downloading outranks downloaded, a download older than the
    // running build is ignored, and the restart note is appended to either download line.
    const std::vector<Case> cases = {
        {"no job", [] {}, ""},
        {"no job, whatever else", [] { g_status.m_downloadingBuild = 26; }, ""},
        {"before the first look", [] { g_jobStarted = true; }, "Looks for updates in a moment."},
        {"during the first look",
         [] {
             g_jobStarted = true;
             g_status.m_checking = true;
         },
         "Looking for updates..."},
        {"a first look failed",
         [=] {
             g_jobStarted = true;
             g_lastFailure = ninetySecondsAgo;
         },
         "Could not look for updates 1 minute ago; it tries again later."},
        {"a success",
         [=] {
             g_jobStarted = true;
             g_lastSuccess = twoHoursAgo;
         },
         "Up to date (build 25), checked 2 hours ago."},
        {"a success, then a failure",
         [=] {
             g_jobStarted = true;
             g_lastSuccess = twoHoursAgo;
             g_lastFailure = ninetySecondsAgo;
         },
         "Could not look for updates 1 minute ago; it tries again later."},
        {"a failure, then a success",
         [=] {
             g_jobStarted = true;
             g_lastFailure = twoHoursAgo;
             g_lastSuccess = ninetySecondsAgo;
         },
         "Up to date (build 25), checked 1 minute ago."},
        {"the published build is refused, even after a failure",
         [=] {
             g_jobStarted = true;
             g_lastSuccess = twoHoursAgo;
             g_lastFailure = ninetySecondsAgo;
             g_status.m_publishedBuild = 26;
             g_status.m_refusedBuild = 26;
         },
         "Build 26 did not start here; waiting for the next one (checked 2 hours ago)."},
        {"a refused build that is not newer",
         [=] {
             g_jobStarted = true;
             g_lastSuccess = twoHoursAgo;
             g_status.m_publishedBuild = 25;
             g_status.m_refusedBuild = 25;
         },
         "Up to date (build 25), checked 2 hours ago."},
        {"downloading",
         [=] {
             g_jobStarted = true;
             g_lastSuccess = twoHoursAgo;
             g_status.m_downloadingBuild = 26;
             g_status.m_downloadedBuild = 26;
         },
         "Updating to build 26..."},
        {"downloaded",
         [=] {
             g_jobStarted = true;
             g_status.m_downloadedBuild = 26;
         },
         "Build 26 is downloaded."},
        {"a download of an older build",
         [=] {
             g_jobStarted = true;
             g_lastSuccess = twoHoursAgo;
             g_status.m_downloadedBuild = 25;
         },
         "Up to date (build 25), checked 2 hours ago."},
        {"downloading, with a new loader",
         [] {
             g_jobStarted = true;
             g_status.m_downloadingBuild = 26;
             g_status.m_restartNeeded = true;
         },
         "Updating to build 26... Restart the game once to finish the update."},
        {"downloaded, with a new loader",
         [] {
             g_jobStarted = true;
             g_status.m_downloadedBuild = 26;
             g_status.m_restartNeeded = true;
         },
         "Build 26 is downloaded. Restart the game once to finish the update."},
        {"no update site",
         [] {
             g_jobStarted = true;
             g_noSite = true;
         },
         "No update site is set: this build does not look for updates."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each case, so only what the lambda sets is in force.
        detail::ForgetStatus();
        {
            // Holds the same lock StatusText uses, so the lambda writes the shared state as the
            // code under test does.
            std::lock_guard<std::mutex> hold(g_statusMutex);
            c.set();
        }
        EXPECT_EQ(StatusText(), c.line);
    }
}

TEST_F(UpdateStatus, TheNoteIsHandedOutOnce) {
    // Before any note is set, the call returns an empty string.
    EXPECT_EQ(UpdatedNote(), "");
    {
        std::lock_guard<std::mutex> hold(g_statusMutex);
        g_updatedNote = "Tarnwick updated to build 25";
    }
    EXPECT_EQ(UpdatedNote(), "Tarnwick updated to build 25");
    // The first call takes the note and clears it, so a second call returns nothing.
    EXPECT_EQ(UpdatedNote(), "");
}

}  // namespace
}  // namespace ashen::update_logic
