// The built LV2 bundle's run(), driven by the lilv test host from a
// processing thread of its own, with every heap allocation and free made on
// that thread during the call counted: in the framework's LV2 wrapper, the
// processor and anything they call. The host's side (buffers, the atom
// messages) is set up beforehand and allocates nothing. This program exports
// its allocation functions (AllocationExports.list), so the bundle's calls
// land in the counter.
#include "../support/AllocationCounter.h"
#include "Lv2Fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace Lv2Fixture;
using AllocationCounter::Counts;
using AllocationCounter::ScopedAllocationCount;

namespace
{
constexpr int maxBlock = 8192;
constexpr int blockSizes[] = { 1, 2, 3, 17, 64, 255, 256, 441, 512, 1000, 1024, 2048, 4095, 4096, 8191, 8192 };

struct Record
{
    int blockSize = 0, round = 0, outputSets = 0;
    Counts counts;
};

std::string describe (const Record& r)
{
    std::string s = "block " + std::to_string (r.blockSize) + ", round " + std::to_string (r.round) + ": "
                    + std::to_string (r.counts.allocations) + " allocation(s) (sizes";
    for (int i = 0; i < std::min (4, r.counts.allocations); ++i)
        s += " " + std::to_string (r.counts.firstSizes[i]);
    return s + "), " + std::to_string (r.counts.frees) + " free(s)";
}
} // namespace

TEST (Lv2Allocation, TheCounterSeesTheBundlesOwnAllocations)
{
    const auto world = builtBundleWorld();
    Lv2TestHost::Instance instance (*world, pluginUri, 48000.0, maxBlock);
    ASSERT_TRUE (instance.valid());

    // The state string is built inside the bundle; the store function keeps
    // nothing, so whatever is counted was allocated by the bundle's code.
    int stored = 0;
    Counts counts;
    {
        ScopedAllocationCount scope;
        stored = instance.storeAndDiscard();
        counts = scope.counts();
    }

    EXPECT_EQ (1, stored);
    EXPECT_GT (counts.news, 0) << "operator new inside the bundle";
    EXPECT_GT (counts.frees, 0);
}

// Every block carries parameter changes through the atom port; every fifth
// follows a restored state, so the plug-in also writes its changed values
// back to the host. The first round warms up; the others must not allocate.
TEST (Lv2Allocation, RunAllocatesNothingInSteadyState)
{
    constexpr int rounds = 4;
    const auto world = builtBundleWorld();

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Lv2TestHost::Instance instance (*world, pluginUri, rate, maxBlock);
        ASSERT_TRUE (instance.valid());

        // Two saved settings to go back and forth between.
        std::string states[2];
        for (int i = 0; i < 2; ++i)
        {
            instance.setParameter (property ("dbMain"), i == 0 ? 0.3f : 0.8f);
            std::vector<float> silence (16, 0.0f), out (16, 0.0f);
            const float* in[] = { silence.data(), silence.data() };
            float* outs[] = { out.data(), out.data() };
            instance.run (in, outs, 16);
            states[i] = instance.saveState();
        }

        const std::string level = property ("dbMain"), boost = property ("dbBoost"), bassOn = property ("dbBassOn"),
                          enable = property ("dbEnable");
        std::vector<float> inL (maxBlock), inR (maxBlock), outL (maxBlock), outR (maxBlock);
        std::vector<Record> records;
        records.reserve ((size_t) rounds * std::size (blockSizes));

        std::thread audio ([&]
        {
            int blockNumber = 0;
            long long position = 0;
            for (int round = 0; round < rounds; ++round)
                for (int n : blockSizes)
                {
                    for (int i = 0; i < n; ++i)
                    {
                        const double t = (double) (position + i) / rate;
                        inL[(size_t) i] = 0.7f * (float) std::sin (2.0 * 3.141592653589793 * 60.0 * t);
                        inR[(size_t) i] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 45.0 * t + 1.0);
                    }

                    if (blockNumber % 5 == 4)
                        instance.restoreState (states[blockNumber / 5 % 2]);

                    instance.setParameter (level, 0.2f + 0.1f * (float) (blockNumber % 7));
                    instance.setParameter (boost, (float) (blockNumber % 2));
                    instance.setParameter (bassOn, blockNumber % 3 == 0 ? 0.0f : 1.0f);
                    instance.setParameter (enable, blockNumber % 6 == 5 ? 0.0f : 1.0f);

                    const float* in[] = { inL.data(), inR.data() };
                    float* out[] = { outL.data(), outR.data() };
                    Record record { n, round };
                    {
                        ScopedAllocationCount scope;
                        instance.run (in, out, n);
                        record.counts = scope.counts();
                    }
                    records.push_back (record);

                    position += n;
                    ++blockNumber;
                }
        });
        audio.join();

        int warmUp = 0, steady = 0, failures = 0;
        for (const auto& r : records)
        {
            (r.round == 0 ? warmUp : steady) += r.counts.allocations + r.counts.frees;
            if (r.round > 0 && (r.counts.allocations != 0 || r.counts.frees != 0) && failures++ < 5)
                ADD_FAILURE() << describe (r);
        }

        std::printf ("%d Hz: %zu blocks of 1..%d samples; allocations+frees in the warm-up round %d, in the %d rounds after %d\n",
                     (int) rate, records.size(), maxBlock, warmUp, rounds - 1, steady);
    }
}
