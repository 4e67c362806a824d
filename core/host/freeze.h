// The freeze watch: a worker thread that notices when the game has stopped
// updating, logs what its thread is in and leaves the crash marker until the
// game updates again. Also the heartbeat it watches and the two time texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/platform/platform.h"

namespace ashen::internal {

// The tick count of the last heartbeat; 0 before the first.
extern std::atomic<uint64_t> g_lastTick;
// The thread of the first heartbeat (the game's thread); 0 before.
extern std::atomic<uint32_t> g_gameThreadId;
// The local time of the first heartbeat; year 0 before.
extern platform::LocalTime g_firstTickTime;
extern std::atomic<uint8_t> g_frozen;
extern std::atomic<uint8_t> g_stopFreezeWatch;

using FreezeListener = std::function<void(const std::string&)>;

// The heartbeat, on the game's thread.
void NoteGameTick();
void StartFreezeWatch();
// Wakes the thread, which ends at once; nobody waits for it.
void StopFreezeWatch();
// Told the freeze text when a freeze is noted; an empty one is ignored.
void AddFreezeListener(FreezeListener listener);
// How long the system has run, as text.
std::string DurationText();
// The local time of the first tick, "%04d-%02d-%02d %02d:%02d".
std::string StartedAtText();

namespace detail {

// The watch's spacings in milliseconds; tests shorten them.
struct FreezeTimings {
    uint32_t sleepMs = 1000;
    uint64_t frozenMs = 20000;  // a gap this long is a freeze
    uint64_t resumedMs = 1999;  // a gap this short ends one
    uint64_t lateMs = 5000;     // a pass later than this does nothing
};

}  // namespace detail

// The watch thread's own state between passes.
struct FreezePass {
    uint64_t previous = 0;  // the time of the previous pass
    uint64_t frozenAt = 0;  // the last tick seen when the current freeze was noted
    detail::FreezeTimings timings;
};
// One pass of the watch at the tick count `now` (everything after the
// wake-up and the crash filter).
void FreezeWatchPass(FreezePass& pass, uint64_t now);
// The thread's body, watching the session of `generation` (see
// detail::ForgetFreezeWatch).
void FreezeWatch(uint32_t generation, const detail::FreezeTimings& timings);

namespace detail {

// The timings of watch threads started from now on.
void SetFreezeTimings(const FreezeTimings& timings);
// Forgets the heartbeat and the flags, as a new load of the library does;
// a watch thread of the session before is woken and ends.
void ForgetFreezeWatch();

}  // namespace detail

}  // namespace ashen::internal
