// Allocation failures on demand: a test program that uses these gets an
// operator new of its own that fails, on the calling thread only, once the
// given number of allocations has gone through. It also counts the calling
// thread's allocations, for the benchmarks that must allocate nothing.
#pragma once

#include <cstddef>

namespace ashen::test {

// From now on the calling thread's first `after` allocations through operator
// new succeed and every one after them throws std::bad_alloc (the nothrow
// forms answer null), until StopFailingAllocations.
void FailAllocationsAfter(int after);
// From now on the calling thread's allocations of more than `bytes` bytes
// fail in the same way, until StopFailingAllocations.
void FailAllocationsOver(std::size_t bytes);
void StopFailingAllocations();
// How many allocations failed on the calling thread since FailAllocationsAfter.
int FailedAllocations();
// How many allocations through operator new the calling thread asked for
// since it started, failed ones included.
unsigned long long Allocations();

// FailAllocationsAfter for the life of the object.
class FailingAllocations {
public:
    explicit FailingAllocations(int after) { FailAllocationsAfter(after); }
    ~FailingAllocations() { StopFailingAllocations(); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace ashen::test
