// Catches allocations larger than the input can justify, through the
// sanitizer's allocation hook.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>

namespace fuzz {

// The largest single allocation allowed, 0 for none.
inline size_t g_mostBytes = 0;

inline void CheckAllocation(const volatile void*, size_t bytes) {
    if (g_mostBytes != 0 && bytes > g_mostBytes) __builtin_trap();
}

inline void IgnoreFree(const volatile void*) {}

// While it lives, one allocation above a fixed allowance plus `perByte` times
// the input's size stops the run.
class AllocationLimit {
public:
    AllocationLimit(size_t inputBytes, size_t perByte) {
        static const int installed = __sanitizer_install_malloc_and_free_hooks(&CheckAllocation, &IgnoreFree);
        (void)installed;
        g_mostBytes = 65536 + perByte * inputBytes;
    }
    ~AllocationLimit() { g_mostBytes = 0; }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace fuzz
