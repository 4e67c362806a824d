#include "core/game/memory.h"

#include <cstdlib>

namespace ashen::game::detail {

namespace {
uintptr_t g_begin = 0;
uintptr_t g_end = 0;
}  // namespace

void ConfineGameMemory(uintptr_t begin, uintptr_t end) {
    g_begin = begin;
    g_end = end < begin ? begin : end;
}

void CheckGameRead(uintptr_t address, size_t bytes) {
    if (g_begin == g_end) return;
    if (address < g_begin || address > g_end || bytes > g_end - address) std::abort();
}

uint32_t ConfinedPointer(uint32_t pointer) {
    if (g_begin == g_end) return pointer;
    return pointer >= g_begin && pointer < g_end ? pointer : 0;
}

}  // namespace ashen::game::detail
