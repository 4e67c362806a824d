// Calls into the client's code in the client's own form: the object in ECX,
// the stack arguments removed by the callee; a free function takes its
// arguments on the stack and removes them too. A 64-bit build never runs
// inside the game; there each client function is played by a plain function
// of the program taking the same arguments, the object first.
#pragma once

#include <cstdint>

namespace ashen::game {

#if defined(__i386__)
using ClientMethod = uint32_t(__attribute__((thiscall)) *)(uintptr_t self);
using ClientMethodOf1 = uint32_t(__attribute__((thiscall)) *)(uintptr_t self, uint32_t argument);
using ClientMethodOf2 = uint32_t(__attribute__((thiscall)) *)(uintptr_t self, uint32_t first, uint32_t second);
using ClientFunctionOf5 = uint32_t(__attribute__((stdcall)) *)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
#else
using ClientMethod = uint32_t (*)(uintptr_t self);
using ClientMethodOf1 = uint32_t (*)(uintptr_t self, uint32_t argument);
using ClientMethodOf2 = uint32_t (*)(uintptr_t self, uint32_t first, uint32_t second);
using ClientFunctionOf5 = uint32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
#endif

// What the client function at `function` answers (its EAX) for the object
// `self`; 0 when the build lacks the function.
inline uint32_t CallClient(uintptr_t function, uintptr_t self) {
    return function ? reinterpret_cast<ClientMethod>(function)(self) : 0;
}

inline uint32_t CallClient(uintptr_t function, uintptr_t self, uint32_t argument) {
    return function ? reinterpret_cast<ClientMethodOf1>(function)(self, argument) : 0;
}

inline uint32_t CallClient(uintptr_t function, uintptr_t self, uint32_t first, uint32_t second) {
    return function ? reinterpret_cast<ClientMethodOf2>(function)(self, first, second) : 0;
}

// A free client function of five stack arguments; 0 when the build lacks it.
inline uint32_t CallClientFunction(uintptr_t function, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    return function ? reinterpret_cast<ClientFunctionOf5>(function)(a, b, c, d, e) : 0;
}

}  // namespace ashen::game
