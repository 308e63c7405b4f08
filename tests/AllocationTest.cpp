// Counts heap allocations made on the calling thread while the audio path
// runs. The global allocation functions are replaced in this executable only.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// The C library's internal allocator entry points, so the replacements below can forward to the
// real allocator without calling themselves.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Thread-local, so allocations made on other threads, such as the framework's, never reach the
// count; only the thread that opened a scope is counted.
thread_local bool counting = false;
thread_local int allocations = 0;

inline void note() { if (counting) ++allocations; }

struct ScopedAllocationCount
{
    // The count restarts at zero for each scope; scopes do not nest, because an inner scope's
    // destructor would stop counting for the outer one.
    ScopedAllocationCount() { allocations = 0; counting = true; }
    ~ScopedAllocationCount() { counting = false; }
    int count() const { return allocations; }
};
}

extern "C" void* malloc (size_t n) { note(); return __libc_malloc (n); }
extern "C" void* calloc (size_t n, size_t s) { note(); return __libc_calloc (n, s); }
extern "C" void* realloc (void* p, size_t n) { note(); return __libc_realloc (p, n); }
// Releases are not counted: the tests only care whether memory is acquired.
extern "C" void free (void* p) { __libc_free (p); }
extern "C" int posix_memalign (void** out, size_t align, size_t n)
{
    note();
    *out = __libc_memalign (align, n);
    return *out != nullptr ? 0 : ENOMEM;
}
extern "C" void* aligned_alloc (size_t align, size_t n) { note(); return __libc_memalign (align, n); }

void* operator new (size_t n)
{
    note();
    // A zero-byte request still asks for one byte, so operator new returns a distinct non-null
    // pointer; a failed allocation throws instead of returning null.
    if (void* p = __libc_malloc (n > 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Array new forwards to operator new, so it is counted exactly once.
void* operator new[] (size_t n) { return operator new (n); }
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept { __libc_free (p); }

namespace
{
void fill (juce::AudioBuffer<float>& b, int offset)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, 0.8f * std::sin (0.01f * (float) (offset + i) + (float) c));
}
}

// Checks that the replacement functions are in effect: the vector and the HeapBlock each allocate,
// so the count must reach 2. Without this check, the zero expected in the next test would also
// pass if nothing were being counted.
TEST (Allocation, TheCounterSeesAllocations)
{
    ScopedAllocationCount scope;
    std::vector<int> v (100);
    juce::HeapBlock<float> h (64);
    EXPECT_GE (scope.count(), 2);
}

TEST (Allocation, SteadyStateProcessingAllocatesNothing)
{
    for (int channels : { 2, 1 })
    {
        HumbelAudioProcessor p;
        p.setPlayConfigDetails (channels, channels, 48000.0, 512);
        p.prepareToPlay (48000.0, 512);

        // Buffers of every size the host may hand within the announced maximum.
        std::vector<juce::AudioBuffer<float>> buffers;
        // Sizes include 0, 1 and odd lengths below the announced 512. The buffers are built before
        // the scope opens, so their own memory is not counted.
        for (int n : { 512, 1, 0, 64, 511, 300 })
            buffers.emplace_back (channels, n);

        juce::MidiBuffer midi;
        juce::AudioBuffer<double> doubles (channels, 512);

        ScopedAllocationCount scope;
        for (int round = 0; round < 40; ++round)
        {
            // Automation from the same thread: it must not allocate either.
            p.mainParam->setValueNotifyingHost ((float) (round % 10) / 10.0f);
            p.boostParam->setValueNotifyingHost (round % 3 == 0 ? 1.0f : 0.0f);
            p.enableParam->setValueNotifyingHost (round % 7 == 6 ? 0.0f : 1.0f);

            for (auto& b : buffers)
            {
                fill (b, round);
                p.processBlock (b, midi);
            }

            // buffers[3] is the 64-sample one; clearing it feeds a silent block. The
            // double-precision buffer then exercises the other processBlock overload.
            buffers[3].clear();
            p.processBlock (buffers[3], midi);
            p.processBlock (doubles, midi);
        }

        EXPECT_EQ (0, scope.count()) << channels << " channel(s)";
    }
}
