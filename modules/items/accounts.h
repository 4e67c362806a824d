// The login account of the characters played here: the names in the four
// character slots of the game's connection menu as the Accounts module last
// read them, and under which name a character's shared bank is filed.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/game/client_windows.h"

namespace accounts {

inline constexpr int kSlots = 4;

// By slot number; empty for an empty slot, or while neither the menu nor
// the settings gave a name. Written by the Accounts module only, read on the
// game's thread.
inline std::array<std::string, kSlots> g_slotNames;

// Takes the names of a connection menu's list: only a list of all four
// slots, each name to its slot, an empty one included. False, with nothing
// changed, for any other list.
bool TakeCharacterList(const std::vector<ashen::game::CharacterSlot>& list);

// Where a character's shared bank goes.
struct Filing {
    std::string account;     // the name the shared bank is filed under
    bool onAccount = false;  // the character is one of the slot names
};

// A character whose name is one of the slot names (ignoring case) is on the
// account, whose shared bank is filed under the non-empty slot name that
// comes first in lower-cased byte order (the earlier slot on a tie), spelled
// as in its slot; any other character files it under its own name.
Filing FilingOf(const std::string& character, const std::array<std::string, kSlots>& slots = g_slotNames);

}  // namespace accounts
