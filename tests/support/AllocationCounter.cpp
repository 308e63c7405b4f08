// The program's allocation functions, forwarding to the C library's own and
// counting on the threads that asked for it. Everything here is plain and
// allocation-free: it runs inside malloc.
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// The C library's own allocators, under the names it exports beside the public ones; every
// function below forwards to these, because calling malloc or free here would re-enter the
// counting versions defined in this file.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Constant-initialised, so reaching them never allocates.
thread_local bool counting = false;
// The calling thread's tally for its current scope, zeroed by the ScopedAllocationCount
// constructor and copied out by counts().
thread_local AllocationCounter::Counts current;

// Records nothing unless this thread's counting flag is on; isNew is true only for the operator
// new paths, so news counts the subset of allocations made through new.
inline void noteAllocation (std::size_t n, bool isNew = false)
{
    if (! counting)
        return;

    // firstSizes has four slots, so only the first four sizes are kept: a fifth allocation of 32
    // bytes still raises allocations and adds 32 to bytes, but leaves firstSizes alone.
    if (current.allocations < 4)
        current.firstSizes[current.allocations] = n;

    ++current.allocations;
    current.news += isNew ? 1 : 0;
    current.bytes += n;
}

// Null pointers are not counted as frees, but they still reach __libc_free.
inline void noteFree (void* p)
{
    if (counting && p != nullptr)
        ++current.frees;
}

// The request is noted before the attempt, so a failed allocation is counted too; a zero-byte
// request is counted as 0 bytes, but 1 byte is asked for so new still returns a distinct non-null
// pointer.
void* newOrThrow (std::size_t n)
{
    noteAllocation (n, true);
    if (void* p = __libc_malloc (n > 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}

// The alignment value is passed to memalign as a byte count, and zero sizes are raised to 1 as in
// newOrThrow.
void* alignedNewOrThrow (std::size_t n, std::align_val_t a)
{
    noteAllocation (n, true);
    if (void* p = __libc_memalign ((std::size_t) a, n > 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}

// Every operator delete variant ends here; their size and alignment arguments are dropped because
// __libc_free releases blocks from both __libc_malloc and __libc_memalign.
void deleteCounted (void* p) noexcept
{
    noteFree (p);
    __libc_free (p);
}
}

namespace AllocationCounter
{
// The tally is zeroed before counting is switched on, so the scope starts from nothing; a second
// scope on the same thread zeroes the shared tally again, and whichever is destroyed first ends
// counting for both.
ScopedAllocationCount::ScopedAllocationCount()
{
    current = {};
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }

// Returns a copy of the calling thread's tally, so it must be called on the thread that made the
// scope.
Counts ScopedAllocationCount::counts() const { return current; }
}

extern "C"
{
void* malloc (size_t n) { noteAllocation (n); return __libc_malloc (n); }
void* calloc (size_t n, size_t s) { noteAllocation (n * s); return __libc_calloc (n, s); }
// realloc is counted as one allocation of the new size and never as a free, whatever p is.
void* realloc (void* p, size_t n) { noteAllocation (n); return __libc_realloc (p, n); }
void free (void* p) { noteFree (p); __libc_free (p); }
void* memalign (size_t align, size_t n) { noteAllocation (n); return __libc_memalign (align, n); }
void* aligned_alloc (size_t align, size_t n) { noteAllocation (n); return __libc_memalign (align, n); }
// Follows the POSIX return convention: 0 on success and ENOMEM when memalign fails, with *out set
// to the result either way.
int posix_memalign (void** out, size_t align, size_t n)
{
    noteAllocation (n);
    *out = __libc_memalign (align, n);
    return *out != nullptr ? 0 : ENOMEM;
}
}

void* operator new (std::size_t n) { return newOrThrow (n); }
void* operator new[] (std::size_t n) { return newOrThrow (n); }
// The nothrow form counts the same way but returns null on failure instead of throwing.
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    noteAllocation (n, true);
    return __libc_malloc (n > 0 ? n : 1);
}
void* operator new[] (std::size_t n, const std::nothrow_t& t) noexcept { return operator new (n, t); }
void* operator new (std::size_t n, std::align_val_t a) { return alignedNewOrThrow (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return alignedNewOrThrow (n, a); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation (n, true);
    return __libc_memalign ((std::size_t) a, n > 0 ? n : 1);
}
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return operator new (n, a, t); }

void operator delete (void* p) noexcept { deleteCounted (p); }
void operator delete[] (void* p) noexcept { deleteCounted (p); }
void operator delete (void* p, std::size_t) noexcept { deleteCounted (p); }
void operator delete[] (void* p, std::size_t) noexcept { deleteCounted (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { deleteCounted (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { deleteCounted (p); }
void operator delete (void* p, std::align_val_t) noexcept { deleteCounted (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { deleteCounted (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { deleteCounted (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { deleteCounted (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteCounted (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteCounted (p); }
