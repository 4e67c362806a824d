// SightingsRecorder ("Spawns Seen"): every 400 ms, the monsters in view on
// the player's map. Sightings go into the spawn places, a fresh spawn next to
// a player standing nearly still measures how long its place took to fill
// again, the most seen at once is kept per place, deaths are noticed by
// health or by a corpse, the listed spawn points near the player are checked,
// and the monsters the rare watch watches are tied to their rare rows. Not a
// registered module: the Knowledge module hosts its one instance (Instance),
// forwards its load, save and tick and shows its page as the tab "Spawns
// Seen".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "learned/sightings.h"

namespace ashen {
class Module;
}

namespace ashen::sightings_recorder {

inline constexpr int64_t kStepEveryMs = 400;
inline constexpr int64_t kCheckEveryMs = 2000;

// "1 place of 1 kind of monster", "3 places of 2 kinds of monster".
std::string StatusText(const std::vector<sightings::Place>& places);
// The middle of the measured refills of 10 s or more; 0 when there is none.
int32_t RefillMiddle(const std::vector<int32_t>& refills);
// What is said of a watched monster linked to its row.
std::string LinkText(const std::string& kind, int32_t distance, int32_t x, int32_t y, int32_t seconds, bool back);
// The monster is watched: a boss while bosses are watched, or its kind or
// its name among the names.
bool Watched(const sightings::RareWatchSettings& watch, bool boss, const std::string& kind, const std::string& name);

namespace detail {
// The one recorder as first made.
void Forget();
}  // namespace detail

}  // namespace ashen::sightings_recorder

class SightingsRecorder {
public:
    // The one SightingsRecorder, made on the first call.
    static ashen::Module& Instance();
};
