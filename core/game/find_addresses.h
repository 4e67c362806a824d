// Identifies the game build and fills the address table: built-in values for
// the known build, else the address cache or the pattern search.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/game/addresses.h"
#include "core/game/patterns.h"

namespace ashen::game {

// The known build: PE time stamp and load address.
inline constexpr uint32_t kKnownStamp = 0x69B60CB3;
inline constexpr uint32_t kKnownBase = 0x00400000;

// What FindAddresses is given of the running game.
struct GameProcess {
    const uint8_t* image = nullptr;  // the executable's image as mapped, at `base`
    uintptr_t base = 0;
    uint32_t processId = 0;
    std::string executablePath;
    std::string folder;  // of the cache and the run markers; empty for the current folder
    std::span<const AddressPattern> patterns = kAddressPatterns;
    AddressSlots* table = &Addresses;
};

// This process: its executable, id and current folder.
GameProcess RunningGame();

// True when the table holds a value for every needed name; false when the
// system must stay inactive (the reason is logged).
bool FindAddresses();
bool FindAddresses(const GameProcess& game);

// Replaces the game executable's import of `functionName` from `dllName`
// (PatchImport): the pointer that stood in its slot, or null when the game
// does not import it. A 64-bit build patches the played game's imports.
void* PatchGameImport(const char* dllName, const char* functionName, void* replacement);

}  // namespace ashen::game
