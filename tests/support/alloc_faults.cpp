#include "tests/support/alloc_faults.h"

#include <cstdlib>
#include <new>

namespace ashen::test {

namespace {

// Allocations left before they fail; negative: none fails.
thread_local int t_left = -1;
thread_local int t_failed = 0;
// Allocations above this many bytes fail; 0: none fails for its size.
thread_local std::size_t t_most = 0;
thread_local unsigned long long t_allocations = 0;

bool Fails(std::size_t size) {
    ++t_allocations;
    if (t_most != 0 && size > t_most) {
        ++t_failed;
        return true;
    }
    if (t_left < 0) return false;
    if (t_left > 0) {
        --t_left;
        return false;
    }
    ++t_failed;
    return true;
}

void* Allocate(std::size_t size) {
    if (Fails(size)) throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
    if (Fails(size)) return nullptr;
    return std::malloc(size ? size : 1);
}

}  // namespace

void FailAllocationsAfter(int after) {
    t_left = after < 0 ? 0 : after;
    t_failed = 0;
}

void FailAllocationsOver(std::size_t bytes) {
    t_most = bytes;
    t_failed = 0;
}

void StopFailingAllocations() {
    t_left = -1;
    t_most = 0;
}

int FailedAllocations() { return t_failed; }

unsigned long long Allocations() { return t_allocations; }

}  // namespace ashen::test

// Every form but the aligned ones, so that each block is freed by the form
// that matches how it was made.
void* operator new(std::size_t size) { return ashen::test::Allocate(size); }
void* operator new[](std::size_t size) { return ashen::test::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return ashen::test::AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ashen::test::AllocateOrNull(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
