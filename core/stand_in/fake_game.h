// The game as the stand-in game layer sees it: a table that a program playing
// the client (the simulated session, a test program) fills and hands over,
// through UseFakeGame or by exporting it under the name "TarnwickFakeGame".
//
// Its call sites are pointer slots: the playing program calls through the
// function pointer that a slot holds, and the stand-in patcher hooks a call
// site by replacing that pointer. The tap slots start null; the stand-in taps
// fill them, and the program calls them around its handling of each server
// message and for each block of data it flushes.
#pragma once

#include <cstdint>

namespace ashen::stand_in {

using GameFunction = void (*)();

struct FakeGame {
    // Call sites (slots holding the function called there) and the functions
    // they must call.
    uintptr_t callClientUpdate = 0;
    uintptr_t fnClientUpdate = 0;
    uintptr_t callModalPump = 0;
    uintptr_t fnModalPump = 0;
    // Taps: before the client handles a server message; after it has handled
    // it; each block of data flushed to the server.
    void (*beforeMessage)() = nullptr;
    void (*afterMessage)(unsigned opcode, const unsigned char* data, unsigned size) = nullptr;
    void (*flushed)(const unsigned char* data, unsigned size) = nullptr;
    // The logged-in character (empty: none) and whether the client is in the world.
    char character[64] = {};
    int inWorld = 0;
};

// Runs the call at a call site as the client would: through the slot.
inline void CallThrough(uintptr_t site) {
    if (!site) return;
    const uintptr_t target = *reinterpret_cast<const uintptr_t*>(site);
    if (target) reinterpret_cast<GameFunction>(target)();
}

}  // namespace ashen::stand_in
