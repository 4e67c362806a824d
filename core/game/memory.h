// Reads and writes of the client's memory. The client is a 32-bit program:
// its records hold 32-bit pointers, and a pointer address of the address table
// names a place that holds one. In the shipped build these are plain loads.
//
// The fuzz build confines game memory to one region that the fuzz target lays
// out: a stored pointer that leads outside the region reads as null, and a
// read outside the region (and the slack after it, which covers the largest
// record and text read from a pointer into it) stops the program. So the
// target can hand the readers arbitrary bytes, every link null or inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace ashen::game {

#if defined(TARNWICK_CONFINED_GAME_MEMORY)
inline constexpr bool kConfinedGameMemory = true;
#else
inline constexpr bool kConfinedGameMemory = false;
#endif

namespace detail {
// Pointers lead into [begin, end), reads stay in [begin, end + slack);
// begin == end lifts the confinement.
void ConfineGameMemory(uintptr_t begin, uintptr_t end, size_t slack);
// Stops the program unless [address, address + bytes) is game memory (or
// nothing is confined).
void CheckGameRead(uintptr_t address, size_t bytes);
// The pointer, or 0 when it leads outside game memory.
uint32_t ConfinedPointer(uint32_t pointer);
}  // namespace detail

template <typename T>
T Read(uintptr_t address) {
    if constexpr (kConfinedGameMemory) detail::CheckGameRead(address, sizeof(T));
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
    return value;
}

template <typename T>
void Write(uintptr_t address, T value) {
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
}

// The 32-bit pointer stored at `address`; 0 for address 0.
inline uintptr_t ReadPointer(uintptr_t address) {
    if (!address) return 0;
    const uint32_t pointer = Read<uint32_t>(address);
    if constexpr (kConfinedGameMemory) return detail::ConfinedPointer(pointer);
    return pointer;
}

// Exactly `count` bytes from `address`.
inline std::string ReadBytes(uintptr_t address, size_t count) {
    if (count == 0) return std::string();
    if constexpr (kConfinedGameMemory) detail::CheckGameRead(address, count);
    return std::string(reinterpret_cast<const char*>(address), count);
}

// A zero-terminated text of a fixed field: up to its first zero byte, at most
// `most` characters (a field without its zero is cut there). Empty for address 0.
inline std::string ReadText(uintptr_t address, size_t most) {
    if (!address) return std::string();
    if constexpr (kConfinedGameMemory) detail::CheckGameRead(address, most);
    const char* characters = reinterpret_cast<const char*>(address);
    const void* end = std::memchr(characters, 0, most);
    return std::string(characters, end ? static_cast<const char*>(end) - characters : most);
}

}  // namespace ashen::game
