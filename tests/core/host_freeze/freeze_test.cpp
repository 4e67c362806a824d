// The freeze watch: its pass as a function of the times it is given, and one
// run of the real thread with short spacings.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/host/crash.h"
#include "core/host/freeze.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "tests/support/host_session.h"

namespace {

namespace platform = ashen::platform;
namespace internal = ashen::internal;

constexpr const char* kNowhere =
    "none of the modules (the game's own code, or a box that waits for an answer)";

class Stuck : public ashen::Module {
public:
    const char* Title() override { return "Stuck Module"; }
    const char* Name() override { return "Stuck"; }
};

ashen::Module* MakeStuck() { return new Stuck; }
// Registered at static initialisation, so the factory exists before any test starts a session, and
// a started session has one module for Guarded to run inside.
const bool g_registered = [] {
    internal::RegisterFactory(&MakeStuck, "TestStuck");
    return true;
}();

// g_heard gathers the text of each freeze report the listener gets. g_freezesHeard is atomic
// because FreezeThread polls it while the watch thread runs.
std::vector<std::string> g_heard;
std::atomic<int> g_freezesHeard{0};
const bool g_listening = [] {
    internal::AddFreezeListener([](const std::string& text) {
        g_heard.push_back(text);
        g_freezesHeard.fetch_add(1);
    });
    // A null listener is added as well. The tests that report freezes still reach the first
    // listener, so a null entry is passed over.
    internal::AddFreezeListener(nullptr);
    return true;
}();

class Freeze : public ashen::test::HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        // The listener's vector is global and outlives each test, so it is emptied here.
        g_heard.clear();
        // The previous pass is placed at m_now, so the first pass sees exactly its step since the
        // one before (1000 ms by default) and is judged rather than treated as late.
        m_pass.previous = m_now;
    }

    // The game's last tick `ago` ms before the next pass, which comes 1000 ms
    // after the one before.
    void PassWithTickAgo(uint64_t ago, uint64_t step = 1000) {
        // Now is advanced before the tick is stored, so the pass sees a tick exactly `ago` old.
        // For example, 5000000 becomes 5001000, and with ago 19000 the tick is 4982000.
        m_now += step;
        internal::g_lastTick.store(m_now - ago);
        internal::FreezeWatchPass(m_pass, m_now);
    }
    void Pass(uint64_t step = 1000) {
        // No tick is stored, so the last tick stays put and its age grows by `step`.
        m_now += step;
        internal::FreezeWatchPass(m_pass, m_now);
    }
    // The marker's text with LF line ends (Windows writes it in text mode).
    std::string MarkerText() const {
        std::string text = Read("Tarnwick.crashed");
        // Each found CRLF loses its CR by erasing one character at its position, and the search
        // starts over from the beginning each time.
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
        return text;
    }
    // The number of error lines the session has collected so far.
    static int Errors() { return static_cast<int>(ErrorMessages().size()); }

    // Starts high so that ticks stored up to 201000 ms in the past stay well above zero in this
    // unsigned arithmetic.
    uint64_t m_now = 5000000;
    internal::FreezePass m_pass;
};

TEST_F(Freeze, NineteenSecondsIsNothingTwentyIsOneLine) {
    internal::g_gameThreadId.store(1);
    // 19 s is below the line and reports nothing. 20000 ms, further down, is reported, so the
    // limit is reached at 20 s.
    PassWithTickAgo(19000);
    EXPECT_EQ(Errors(), 0);
    EXPECT_FALSE(platform::FileExists("Tarnwick.crashed"));

    // A fresh tick in between shows that only the age at one pass counts, not the sum over passes.
    PassWithTickAgo(1000);
    PassWithTickAgo(20000);
    ASSERT_EQ(ErrorMessages(),
              (std::vector<std::string>{std::string("the game has not updated for 20 seconds; its thread is in ") +
                                        kNowhere}));
    EXPECT_EQ(MarkerText(), "the game stood still and was ended\n");
    EXPECT_EQ(g_heard, (std::vector<std::string>{std::string("the game has not updated for 20 seconds; its thread is in ") +
                                                  kNowhere}));
    // g_frozen stays 1 for as long as the freeze lasts.
    EXPECT_EQ(internal::g_frozen.load(), 1);

    // Still standing: nothing more; a gap of 2000 ms keeps the freeze.
    const uint64_t stoodAt = m_now - 20000;
    // 75 more passes take the tick's age from 20 s to 95 s without a second report. A tick 2000 ms
    // old is still too old to end the freeze.
    for (int i = 0; i < 75; ++i) Pass();
    PassWithTickAgo(2000);
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(internal::g_frozen.load(), 1);

    // Updating again 95 s after the last tick seen at the freeze.
    internal::g_lastTick.store(stoodAt + 95000);
    // The tick is 1999 ms old at this pass, one below the 2000 ms that kept the freeze. The 95000
    // ms standstill is logged as "1 min", whole minutes rounded down.
    m_now = stoodAt + 95000 + 1999;
    // The clock jumped, so the previous pass is put 1000 ms back to keep this pass from being
    // late.
    m_pass.previous = m_now - 1000;
    internal::FreezeWatchPass(m_pass, m_now);
    EXPECT_TRUE(Logged("the game is updating again after standing still for 1 min"));
    EXPECT_EQ(internal::g_frozen.load(), 0);
    EXPECT_FALSE(platform::FileExists("Tarnwick.crashed"));

    // The next standstill is reported again.
    PassWithTickAgo(21500);
    // 21500 ms is reported as 21 seconds, rounded down to whole seconds.
    EXPECT_EQ(Errors(), 2);
    EXPECT_EQ(ErrorMessages().back(), std::string("the game has not updated for 21 seconds; its thread is in ") + kNowhere);
}

TEST_F(Freeze, MinimisedGameIsNeverReported) {
    internal::g_gameThreadId.store(1);
    platform::SetFakeMinimised(true);
    // While minimised, ages from 20 s up to 199 s over 180 passes bring no report. The first pass
    // after restoring, at 201 s, reports at once.
    for (uint64_t ago = 20000; ago < 200000; ago += 1000) PassWithTickAgo(ago);
    EXPECT_EQ(Errors(), 0);
    platform::SetFakeMinimised(false);
    PassWithTickAgo(201000);
    EXPECT_EQ(Errors(), 1);
}

TEST_F(Freeze, LatePassDoesNothingAndTheNextJudges) {
    // A pass 5001 ms after the one before is late and ignores even a 30 s old tick. The next pass,
    // on time, reports a 31 s standstill.
    PassWithTickAgo(30000, 5001);
    EXPECT_EQ(Errors(), 0);
    PassWithTickAgo(31000);
    EXPECT_EQ(Errors(), 1);
    // A late pass does not end a freeze either.
    PassWithTickAgo(10, 6000);
    EXPECT_EQ(internal::g_frozen.load(), 1);
    PassWithTickAgo(10, 5000);
    EXPECT_EQ(internal::g_frozen.load(), 0);
}

TEST_F(Freeze, NoTickYetOrATickNewerThanTheClock) {
    // No tick has been stored yet in this test, and the first pass reports nothing.
    Pass();
    EXPECT_EQ(Errors(), 0);
    PassWithTickAgo(25000);
    ASSERT_EQ(Errors(), 1);
    m_now += 1000;
    // A tick 5 ms ahead of the clock ends the freeze instead of being taken as a huge age.
    internal::g_lastTick.store(m_now + 5);
    internal::FreezeWatchPass(m_pass, m_now);
    EXPECT_EQ(internal::g_frozen.load(), 0);
}

TEST_F(Freeze, FreezeInsideAModuleNamesIt) {
    Start();
    Frame();
    ashen::Module& module = *internal::Modules().at(0);
    // The pass runs inside the module's guarded OnTick, so the report and the marker name the
    // module's title and the call.
    internal::Guarded(module, "OnTick", [this] { PassWithTickAgo(20000); });
    EXPECT_EQ(ErrorMessages().back(),
              "the game has not updated for 20 seconds; its thread is in \"Stuck Module\" OnTick");
    EXPECT_EQ(MarkerText(), "the game stood still with its thread in \"Stuck Module\" OnTick and was ended\n");
}

TEST_F(Freeze, CleanEndWhileFrozenDeletesTheMarker) {
    PassWithTickAgo(20000);
    ASSERT_TRUE(platform::FileExists("Tarnwick.crashed"));
    // A clean stop during a freeze removes the marker, clears g_frozen and sets g_closing.
    internal::NoteCleanStop();
    EXPECT_FALSE(platform::FileExists("Tarnwick.crashed"));
    EXPECT_EQ(internal::g_frozen.load(), 0);
    EXPECT_EQ(internal::g_closing.load(), 1);
}

TEST_F(Freeze, HeartbeatAndTimeTexts) {
    // Before any start, the started-at text is all zeros.
    EXPECT_EQ(internal::StartedAtText(), "0000-00-00 00:00");
    m_clock.SetLocal({2026, 12, 13, 8, 5, 9, 0, 0});
    Start();
    Frame();
    // The first five local-time fields give the text, as year-month-day hour:minute.
    EXPECT_EQ(internal::StartedAtText(), "2026-12-13 08:05");
    // Frame stores the clock's tick as the heartbeat and the calling thread as the game thread.
    EXPECT_EQ(internal::g_lastTick.load(), m_clock.tickMs);
    EXPECT_EQ(internal::g_gameThreadId.load(), platform::CurrentThreadId());
    m_clock.Advance(61000);
    ModalPump();
    // ModalPump refreshes the heartbeat just as Frame does.
    EXPECT_EQ(internal::g_lastTick.load(), m_clock.tickMs);
    // 61000 ms since start reads as "1 min".
    EXPECT_EQ(internal::DurationText(), "1 min");
    m_clock.SetLocal({2030, 12, 13, 8, 5, 9, 0, 0});
    Frame();
    // The start time is fixed at the first start, so a later clock change does not move it.
    EXPECT_EQ(internal::StartedAtText(), "2026-12-13 08:05");
}

// The real thread, with spacings of milliseconds and the machine's clock.
TEST(FreezeThread, NoticesAStandstillAndTheUpdateAfterIt) {
    ashen::test::TempFolder folder;
    const auto oldFolder = std::filesystem::current_path();
    // The test works in a temporary folder, so the marker and log files land there. The old folder
    // is restored at the end.
    std::filesystem::current_path(folder.Path());
    ashen::log::detail::Reset(folder.Path());
    internal::detail::ForgetSession();
    // Short timings make the real watch thread act within milliseconds instead of seconds.
    internal::detail::SetFreezeTimings({5, 200, 100, 5000});

    // A heartbeat is stored before the watch starts, so the freeze is measured from it.
    internal::NoteGameTick();
    internal::StartFreezeWatch();
    const auto seen = [](const std::string& start) {
        for (const std::string& line : ashen::log::AllLineTexts())
            if (line.find(start) != std::string::npos) return true;
        return false;
    };
    // Waits for the watch thread, at most 10 s.
    const auto waitFor = [&seen](const std::string& start, bool beat) {
        // Polls the log up to 10000 times with 1 ms sleeps. When `beat` is set, it also stores a
        // tick on each round so the watch can see the game updating.
        for (int i = 0; i < 10000 && !seen(start); ++i) {
            if (beat) internal::NoteGameTick();
            platform::SleepMs(1);
        }
        return seen(start);
    };
    // The listener's count persists across tests, so only a rise from this value counts.
    const int heard = g_freezesHeard.load();
    // The whole seconds in the lines depend on how busy the machine is; the
    // passes' own tests above check them with a clock of their own.
    EXPECT_TRUE(waitFor("seconds; its thread is in none of the modules", false));
    // The listener count is polled on its own, apart from the log line already seen.
    for (int i = 0; i < 10000 && g_freezesHeard.load() == heard; ++i) platform::SleepMs(1);
    // Exactly one report for one standstill.
    EXPECT_EQ(g_freezesHeard.load(), heard + 1);
    EXPECT_TRUE(platform::FileExists("Tarnwick.crashed"));
    EXPECT_TRUE(waitFor("the game is updating again after standing still for ", true));
    EXPECT_FALSE(platform::FileExists("Tarnwick.crashed"));
    internal::StopFreezeWatch();
    EXPECT_TRUE(internal::detail::WaitForWorkers(ashen::test::kThreadsMs));

    // Default timings and a forgotten session leave later tests with the usual state.
    internal::detail::SetFreezeTimings({});
    internal::detail::ForgetSession();
    std::filesystem::current_path(oldFolder);
}

// A watch that would rest for ten minutes ends at once when it is stopped, and
// when the session it watched is forgotten.
TEST(FreezeThread, StoppingTheWatchEndsItsThreadAtOnce) {
    internal::detail::SetFreezeTimings({600000, 20000, 1999, 5000});
    // Each round ends the watch a different way, and both must let its thread finish within the
    // test limit.
    for (const bool forget : {false, true}) {
        SCOPED_TRACE(forget ? "the session forgotten" : "stopped");
        // Forgetting the session first gives each round a fresh start.
        internal::detail::ForgetSession();
        internal::StartFreezeWatch();
        if (forget)
            internal::detail::ForgetSession();
        else
            internal::StopFreezeWatch();
        EXPECT_TRUE(internal::detail::WaitForWorkers(ashen::test::kThreadsMs));
    }
    internal::detail::SetFreezeTimings({});
    internal::detail::ForgetSession();
}

}  // namespace
