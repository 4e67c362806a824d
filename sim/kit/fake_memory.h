// What the kit's files share in laying out the fake client's memory: writes of
// the client's 32-bit words and pointers, and a few sizes and places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/game/memory.h"

namespace ashen::sim::kit {

// A record the readers only need to be there.
inline constexpr size_t kPlaceBytes = 0x100;
inline constexpr size_t kSkillExpEntries = 104;
// Where the client's method tables of its window classes lie in the fake image.
inline constexpr uintptr_t kContainerClassAt = 0x800;
inline constexpr uintptr_t kMenuClassAt = 0x810;
inline constexpr uintptr_t kNormalShopClassAt = 0x820;
inline constexpr uintptr_t kPvPShopClassAt = 0x830;

inline void Put32(uintptr_t at, uint32_t value) { game::Write<uint32_t>(at, value); }
inline void PutPointer(uintptr_t at, uintptr_t pointer) { game::Write<uint32_t>(at, static_cast<uint32_t>(pointer)); }

}  // namespace ashen::sim::kit
