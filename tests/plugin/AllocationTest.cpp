// Counts heap allocations made on the calling thread while the audio path
// runs (AllocationCounter replaces the allocation functions in this
// executable only).
#include "../support/AllocationCounter.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using AllocationCounter::ScopedAllocationCount;

namespace
{
void fill (juce::AudioBuffer<float>& b, int offset)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, 0.8f * std::sin (0.01f * (float) (offset + i) + (float) c));
}
}

TEST (Allocation, TheCounterSeesAllocations)
{
    // Each block is handed to the outside world, or the compiler may drop an
    // allocation nobody reads.
    const auto escape = [] (const void* p) { asm volatile ("" : : "g" (p) : "memory"); };

    ScopedAllocationCount scope;
    std::vector<int> v (100);
    escape (v.data());
    juce::HeapBlock<float> h (64);
    escape (h.get());
    EXPECT_GE (scope.count(), 2);
    EXPECT_GE (scope.counts().news, 1);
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

            buffers[3].clear();
            p.processBlock (buffers[3], midi);
            p.processBlock (doubles, midi);
        }

        EXPECT_EQ (0, scope.count()) << channels << " channel(s)";
    }
}
