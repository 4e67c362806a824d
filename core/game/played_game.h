// A 64-bit build never runs inside the game. A program that plays the client
// on such a build (the simulated session, the tests) hands its game to
// FindAddresses: the headers of an image for FindAddresses to read, the
// address table to use, pointing into the program's fake client memory and at
// its functions that play the client's, and the image whose imports the
// system replaces. The shipped 32-bit build has none of this.
#pragma once

#include <cstdint>

#include "core/game/addresses.h"

#if UINTPTR_MAX > 0xFFFFFFFFu

namespace ashen::game {

struct PlayedGame {
    const uint8_t* image = nullptr;  // the image's headers, as if mapped at `base`
    uintptr_t base = 0;
    AddressSlots addresses;
    // A mapped image whose import table stands for the game's (the imports
    // of Direct3D and of the window functions); 0: the program's own.
    uintptr_t imports = 0;
};

// The name under which a program may export its PlayedGame to a main library
// that it loads.
inline constexpr const char* kPlayedGameExport = "TarnwickPlayedGame";

namespace detail {
// The game that FindAddresses() looks at in place of the process's own
// executable; null forgets it. Without one, the program's export is taken.
void PlayGame(const PlayedGame* game);
// The game given to PlayGame, else the program's export; null when none.
const PlayedGame* Played();
}  // namespace detail

}  // namespace ashen::game

#endif
