// Reads and writes of the client's memory. The client is a 32-bit program:
// its records hold 32-bit pointers, and a pointer address of the address table
// names a place that holds one. In the shipped build these are plain loads.
#pragma once

#include <cstdint>
#include <cstring>

namespace ashen::game {

template <typename T>
T Read(uintptr_t address) {
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
    return value;
}

template <typename T>
void Write(uintptr_t address, T value) {
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
}

// The 32-bit pointer stored at `address`; 0 for address 0.
inline uintptr_t ReadPointer(uintptr_t address) { return address ? Read<uint32_t>(address) : 0; }

}  // namespace ashen::game
