/*
 * Watches the game's thread for a standstill from a thread of its own. NoteGameTick stamps each
 * tick; FreezeWatch wakes every sleepMs, puts the crash filter in front again and hands the time
 * to FreezeWatchPass, which compares it with the last tick. A gap of frozenMs or more notes a
 * freeze: an error line, the crash marker with a headline for the next session's safe start, and
 * the listeners. A gap back down to resumedMs ends it and deletes the marker. A watch ends on
 * close, on StopFreezeWatch, or when ForgetFreezeWatch bumps the generation it was started with.
 */
#include "core/host/freeze.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/host/crash.h"
#include "core/host/guard.h"
#include "core/host/tick.h"
#include "core/log/log.h"

namespace ashen::internal {

// Zero until the first tick, which FreezeWatchPass reads as nothing to watch yet.
std::atomic<uint64_t> g_lastTick{0};
std::atomic<uint32_t> g_gameThreadId{0};
// A year of zero means no tick has set it yet.
platform::LocalTime g_firstTickTime{0, 0, 0, 0, 0, 0, 0, 0};
std::atomic<uint8_t> g_frozen{0};
std::atomic<uint8_t> g_stopFreezeWatch{0};

namespace {

// Copied into each watch when it is started, so later changes reach only watches started after
// them.
detail::FreezeTimings g_timings;
// Bumped when a session is forgotten: the watch of an earlier one ends.
std::atomic<uint32_t> g_watchGeneration{0};

// Wakes the watch before its time when it is to end. Never destroyed: a
// watch may still wait on it while the process ends.
struct Wake {
    std::mutex lock;
    std::condition_variable woken;
};

Wake& TheWake() {
    static Wake* wake = new Wake;
    return *wake;
}

// True when the window closed, the watch was stopped, or a newer session took over from this
// watch's generation.
bool WatchEnds(uint32_t generation) {
    return g_closing.load() || g_stopFreezeWatch.load() || g_watchGeneration.load() != generation;
}

// Waits `ms`, less when the watch is told to end.
void Rest(uint32_t ms, uint32_t generation) {
    Wake& wake = TheWake();
    std::unique_lock<std::mutex> hold(wake.lock);
    wake.woken.wait_for(hold, std::chrono::milliseconds(ms), [generation] { return WatchEnds(generation); });
}

// Changes what tells the watch to end, and wakes it.
template <class Change>
void TellWatch(Change&& change) {
    // The change is made under the wait's lock, so a watch cannot check its predicate between the
    // change and the notify and then sleep through it.
    Wake& wake = TheWake();
    {
        std::lock_guard<std::mutex> hold(wake.lock);
        change();
    }
    wake.woken.notify_all();
}

// Made at static initialisation, destroyed at process end.
std::mutex g_freezeListenersLock;
std::vector<FreezeListener> g_freezeListeners;

// The marker NoteFreeze wrote is deleted, so a game that recovered does not trigger a safe start
// next session.
void EndFreeze(FreezePass& pass, uint64_t last) {
    g_frozen.exchange(0);
    platform::Delete("Tarnwick.crashed");
    log::Info("the game is updating again after standing still for %s", FormatDuration(last - pass.frozenAt).c_str());
}

void NoteFreeze(FreezePass& pass, uint64_t last, uint64_t gap) {
    const uint32_t thread = g_gameThreadId.load();
    // A minimised window is not counted as frozen; the pass notes nothing and tries again next
    // time.
    if (thread != 0 && platform::ThreadWindowMinimised(thread)) return;
    g_frozen.exchange(1);
    const std::string where = ActivityText();
    const std::string text =
        "the game has not updated for " + std::to_string(gap / 1000) + " seconds; its thread is in " +
        (where.empty() ? std::string("none of the modules (the game's own code, or a box that waits for an answer)")
                       : where);
    log::Error("%s", text.c_str());

    std::string headline = "the game stood still";
    if (!where.empty()) headline += " with its thread in " + where;
    headline += " and was ended";
    if (std::FILE* marker = std::fopen("Tarnwick.crashed", "w")) {
        std::fprintf(marker, "%s\n", headline.c_str());
        std::fclose(marker);
    }

    // The listeners are called on a copy, outside the lock, so a listener may add another without
    // deadlocking.
    std::vector<FreezeListener> listeners;
    {
        std::lock_guard<std::mutex> hold(g_freezeListenersLock);
        listeners = g_freezeListeners;
    }
    for (const FreezeListener& listener : listeners) listener(text);
    // The freeze is dated from the last tick, so EndFreeze logs how long the game actually stood
    // still.
    pass.frozenAt = last;
}

}  // namespace

void NoteGameTick() {
    g_lastTick.store(platform::TickCount());
    // The full fence orders the stamp before the one-time writes that follow it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (g_firstTickTime.year == 0) g_firstTickTime = platform::Now();
    if (g_gameThreadId.load() == 0) g_gameThreadId.exchange(platform::CurrentThreadId());
}

void FreezeWatchPass(FreezePass& pass, uint64_t now) {
    // A pass that came lateMs or more after the previous one, such as after the machine slept, is
    // skipped, so the delay is not blamed on the game.
    const bool late = now - pass.previous > pass.timings.lateMs;
    pass.previous = now;
    if (late) return;
    const uint64_t last = g_lastTick.load();
    if (last == 0) return;
    // A tick stamped after `now` was read means the game is updating.
    if (last >= now) {
        if (g_frozen.load()) EndFreeze(pass, last);
        return;
    }
    const uint64_t gap = now - last;
    if (g_frozen.load()) {
        if (gap <= pass.timings.resumedMs) EndFreeze(pass, last);
        return;
    }
    // With frozenMs 10000, a last tick at 1000 and now at 12000 give a gap of 11000, so a freeze
    // is noted and reported as 11 seconds.
    if (gap >= pass.timings.frozenMs) NoteFreeze(pass, last, gap);
}

void FreezeWatch(uint32_t generation, const detail::FreezeTimings& timings) {
    FreezePass pass;
    pass.timings = timings;
    pass.previous = platform::TickCount();
    for (;;) {
        Rest(pass.timings.sleepMs, generation);
        if (WatchEnds(generation)) return;
        ReinstallCrashFilter();
        FreezeWatchPass(pass, platform::TickCount());
    }
}

void StartFreezeWatch() {
    // The session it watches is the one of now, whenever the thread gets going.
    RunOnThread([generation = g_watchGeneration.load(), timings = g_timings] { FreezeWatch(generation, timings); });
}

void StopFreezeWatch() {
    TellWatch([] { g_stopFreezeWatch.exchange(1); });
}

void AddFreezeListener(FreezeListener listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> hold(g_freezeListenersLock);
    g_freezeListeners.push_back(std::move(listener));
}

std::string DurationText() { return FormatDuration(sdk::MsSinceStart()); }

std::string StartedAtText() {
    char text[32];
    const platform::LocalTime& t = g_firstTickTime;
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

void detail::SetFreezeTimings(const FreezeTimings& timings) { g_timings = timings; }

void detail::ForgetFreezeWatch() {
    // Bumping the generation ends any running watch before the session's state is reset.
    TellWatch([] { g_watchGeneration.fetch_add(1); });
    g_lastTick.store(0);
    g_gameThreadId.store(0);
    g_firstTickTime = platform::LocalTime{0, 0, 0, 0, 0, 0, 0, 0};
    g_frozen.store(0);
    g_stopFreezeWatch.store(0);
}

}  // namespace ashen::internal
