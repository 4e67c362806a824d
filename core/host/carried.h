// Carried switches and automation notes: what was on for the player and what
// was on for automation only, noted in the settings section "SDK" at every
// save and read back at every load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen {
class Config;
}

namespace ashen::internal {

// Set while the tick changes the settings profile for an arriving character;
// the carried switches are not written meanwhile.
extern bool g_profileSwitching;

}  // namespace ashen::internal
