// Calls into the client's code in the client's own form: the object in ECX,
// the stack arguments removed by the callee. A 64-bit build never runs inside
// the game; there each client function is played by a plain function of the
// program taking the same arguments, the object first.
#pragma once

#include <cstdint>

namespace ashen::game {

#if defined(__i386__)
using ClientMethod = uint32_t(__attribute__((thiscall)) *)(uintptr_t self);
using ClientMethodOf1 = uint32_t(__attribute__((thiscall)) *)(uintptr_t self, uint32_t argument);
#else
using ClientMethod = uint32_t (*)(uintptr_t self);
using ClientMethodOf1 = uint32_t (*)(uintptr_t self, uint32_t argument);
#endif

// What the client function at `function` answers (its EAX) for the object
// `self`; 0 when the build lacks the function.
inline uint32_t CallClient(uintptr_t function, uintptr_t self) {
    return function ? reinterpret_cast<ClientMethod>(function)(self) : 0;
}

inline uint32_t CallClient(uintptr_t function, uintptr_t self, uint32_t argument) {
    return function ? reinterpret_cast<ClientMethodOf1>(function)(self, argument) : 0;
}

}  // namespace ashen::game
