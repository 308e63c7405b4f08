#pragma once

#include <cstddef>

// Counts the heap allocations and frees the calling thread makes while a
// ScopedAllocationCount is alive. Linking AllocationCounter.cpp replaces the
// program's global allocation functions (malloc and friends, every operator
// new and delete); a program that also exports them (see
// AllocationExports.list) counts the calls of the libraries it loads too.
// Not for sanitizer builds: the sanitizers own these functions.
namespace AllocationCounter
{
struct Counts
{
    int allocations = 0;     // malloc, calloc, realloc, the aligned ones, operator new
    int news = 0;            // of which operator new (any variant)
    int frees = 0;           // free, operator delete (any variant); null pointers not counted
    std::size_t bytes = 0;   // requested in total
    std::size_t firstSizes[4] {};   // sizes of the first allocations, for the report
};

class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    Counts counts() const;
    int count() const { return counts().allocations; }

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;
};
}
