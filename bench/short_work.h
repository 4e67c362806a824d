// The minimum time of a case of short work, whose round takes microseconds
// to a few milliseconds: thousands of rounds, or at least several of the
// slowest, give a steady mean in 0.2 s. The library's own 0.5 s for each of
// the many such cases would keep `make bench` from ending within ten minutes.
#pragma once

namespace ashen::bench {

inline constexpr double kShortWorkSeconds = 0.2;

}  // namespace ashen::bench
