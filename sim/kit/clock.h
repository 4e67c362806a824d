// The clocks of a simulated session, moved together: milliseconds since the
// start, Unix time, and local time in the clock's fixed time zone.
#pragma once

#include <cstdint>

#include "core/platform/platform.h"

namespace ashen::sim {

// Puts the clock in use at that Unix time, its local time `utcOffsetSeconds`
// ahead of UTC.
inline void StartClock(platform::FakeClock& clock, int64_t unixSeconds, int64_t utcOffsetSeconds) {
    clock.unixSeconds = unixSeconds;
    clock.utcOffsetSeconds = utcOffsetSeconds;
    platform::UseFakeClock(&clock);
    platform::LocalTimeAt(clock.unixSeconds, clock.local);
}

// Moves the clock in use on; local time follows Unix time.
inline void AdvanceClock(platform::FakeClock& clock, uint64_t ms) {
    clock.Advance(ms);
    platform::LocalTimeAt(clock.unixSeconds, clock.local);
}

}  // namespace ashen::sim
