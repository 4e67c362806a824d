// The POSIX side of the fault guard.
#pragma once

#include <cstdint>

namespace ashen::internal {

// The exception code that a signal with its si_code stands for.
uint32_t CodeForSignal(int signal, int signalCode);

}  // namespace ashen::internal
