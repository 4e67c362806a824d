// Machine code that faults at a known instruction, and a probe of the
// callee-saved registers (x86-64, System V and Windows conventions).
#pragma once

#include <cstdint>

extern "C" {
// Each faults at its first instruction.
void ashen_fault_null_read();
void ashen_fault_null_write();
void ashen_fault_divide();
void ashen_fault_illegal();
void ashen_fault_breakpoint();
// Sets every callee-saved register to garbage, then reads address 0.
void ashen_scramble_and_fault();
// Sets every callee-saved register to a known value, calls body, then
// stores the registers' values into out (ashen_probe_count of them).
void ashen_probe_registers(void (*body)(), uint64_t* out);
}

namespace ashen::test {
#if defined(_WIN32)
// rbx, rbp, rdi, rsi, r12 to r15, and the low halves of xmm6 to xmm15.
inline constexpr int kProbedRegisters = 18;
#else
// rbx, rbp, r12 to r15.
inline constexpr int kProbedRegisters = 6;
#endif
// The value the probe puts into register i.
inline uint64_t ProbeValue(int i) { return 0x0101010101010101ull * static_cast<uint64_t>(i + 1); }
}  // namespace ashen::test
