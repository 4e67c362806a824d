/*
 * Holds the fuzz build's memory region in three file-level bounds. ConfineGameMemory sets them,
 * CheckGameRead aborts on reads outside begin through end + slack, and ConfinedPointer turns
 * pointers outside [begin, end) into 0. Equal bounds disable both checks.
 */
#include "core/game/memory.h"

#include <cstdlib>

namespace ashen::game::detail {

namespace {
uintptr_t g_begin = 0;
uintptr_t g_end = 0;
uintptr_t g_readEnd = 0;
}  // namespace

void ConfineGameMemory(uintptr_t begin, uintptr_t end, size_t slack) {
    g_begin = begin;
    g_end = end < begin ? begin : end;
    g_readEnd = g_end == g_begin ? g_end : g_end + slack;
}

void CheckGameRead(uintptr_t address, size_t bytes) {
    if (g_begin == g_end) return;
    if (address < g_begin || address > g_readEnd || bytes > g_readEnd - address) std::abort();
}

uint32_t ConfinedPointer(uint32_t pointer) {
    if (g_begin == g_end) return pointer;
    return pointer >= g_begin && pointer < g_end ? pointer : 0;
}

}  // namespace ashen::game::detail
