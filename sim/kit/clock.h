// The clocks of a simulated session, moved together: milliseconds since the
// start, Unix time, and local time in the clock's fixed time zone.
#pragma once

#include <cstdint>

#include "core/platform/platform.h"

namespace ashen::sim {

// Sets the clock's local time to its Unix time's, where it has one.
inline void FollowUnixTime(platform::FakeClock& clock) {
    platform::LocalTime local;
    if (platform::LocalTimeAt(clock.unixSeconds, local)) clock.SetLocal(local);
}

// Puts the clock in use at that Unix time, its local time `utcOffsetSeconds`
// ahead of UTC.
inline void StartClock(platform::FakeClock& clock, int64_t unixSeconds, int64_t utcOffsetSeconds) {
    clock.unixSeconds = unixSeconds;
    clock.utcOffsetSeconds = utcOffsetSeconds;
    platform::UseFakeClock(&clock);
    FollowUnixTime(clock);
}

// Moves the clock in use on; local time follows Unix time.
inline void AdvanceClock(platform::FakeClock& clock, uint64_t ms) {
    clock.Advance(ms);
    FollowUnixTime(clock);
}

}  // namespace ashen::sim
