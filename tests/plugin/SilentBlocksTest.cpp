/*
 * Drives a HumbelAudioProcessor and PlainBlocks, the same block procedure over a PlainChain, side
 * by side, feeding each block to both and comparing the output bytes, the chain state through
 * sameStateAs, and all four meter readings. HostedRun holds the pair and a running sample count;
 * block() is the single step, and signal() and silence() repeat it for a length in seconds. The
 * two tests string together stretches of tone and silence, setting changes and single odd samples
 * inside silence.
 */
#include "dsp/MeterMappings.h"
#include "../dsp/PlainChain.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The processor skips the rest of a silent block once silence no longer
// changes the core. Held here against the plain chain driven block by block
// the way a host drives the processor, every sample bit for bit, through
// minutes of silence and back to sound.
namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr double pi = 3.141592653589793;

struct PlainBlocks
{
    PlainChain chain;
    std::vector<double> history;
    size_t index = 0;

    // Every entry starts at -160; the size must be the processor's peakHistorySize.
    explicit PlainBlocks (int historySize) : history ((size_t) historySize, -160.0) {}

    // Same arithmetic mode as the audio thread.
    void process (juce::AudioBuffer<float>& b, float level, bool bassOn, bool boost)
    {
        juce::ScopedNoDenormals noDenormals;
        const bool mono = b.getNumChannels() < 2;
        const int n = b.getNumSamples();
        chain.dofilter (fs, mono, 100.0, 0);
        chain.dofilter (fs, mono, 63.0, 1);

        // The peak comes from the input over all channels, before processing.
        double mag = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                mag = std::max (mag, (double) std::abs (b.getSample (c, i)));
        history[index] = std::max (-6.0, std::min (0.0, 20.0 * std::log10 (mag)));
        index = (index + 1) % history.size();
        const double m = *std::max_element (history.begin(), history.end());

        const double P = std::exp ((double) ((1.0f - level) * 10.0f) / 20.0 * 2.302585092994046);
        const double k = (double) (1.0f - level);
        for (int i = 0; i < n; ++i)
        {
            double l = b.getSample (0, i), r = mono ? l : b.getSample (1, i);
            // For mono both outputs go to l, and only channel 0 is stored back.
            chain.DoProcess (l, r, &l, mono ? &l : &r, fs, P, k, m, bassOn, boost, mono);
            b.setSample (0, i, (float) l);
            if (! mono)
                b.setSample (1, i, (float) r);
        }
    }
};

struct HostedRun
{
    HumbelAudioProcessor processor;
    PlainBlocks plain;
    int channels;
    long long sample = 0;

    // plain is first built with two entries because the history size is known only after
    // prepareToPlay; the body then replaces it with one of the processor's size.
    explicit HostedRun (int ch) : plain (2), channels (ch)
    {
        processor.setPlayConfigDetails (ch, ch, fs, blockSize);
        processor.prepareToPlay (fs, blockSize);
        plain = PlainBlocks (processor.peakHistorySize);
    }

    void set (float level, bool bassOn, bool boost)
    {
        processor.mainParam->setValueNotifyingHost (level);
        processor.bassOnParam->setValueNotifyingHost (bassOn ? 1.0f : 0.0f);
        processor.boostParam->setValueNotifyingHost (boost ? 1.0f : 0.0f);
    }

    // One block through both; fill(channel, index) gives the input.
    template <typename Fill>
    ::testing::AssertionResult block (Fill&& fill)
    {
        // Built once and copied, so both sides start from identical samples.
        juce::AudioBuffer<float> a (channels, blockSize);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                a.setSample (c, i, fill (c, i));
        auto b = a;
        juce::MidiBuffer midi;
        processor.processBlock (a, midi);
        // The plain side gets the settings as the parameters read them back, not the values given
        // to set, so any rounding of the level is matched.
        plain.process (b, processor.mainParam->get(), processor.bassOnParam->get(), processor.boostParam->get());
        sample += blockSize;

        for (int c = 0; c < channels; ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * blockSize) != 0)
                return ::testing::AssertionFailure() << "block ending at sample " << sample << " differs, channel " << c;
        // Equal output is not enough: the state must match too, or a difference in a skipped
        // silent block would stay hidden until sound returns.
        if (! plain.chain.sameStateAs (*processor.compressor))
            return ::testing::AssertionFailure() << "state differs after the block ending at sample " << sample;

        // The meters read what the plain output and state give, also when a
        // silent block is not measured.
        const double ledL = processor.getNumOfLEDs (b.getMagnitude (0, 0, blockSize));
        const double ledR = channels > 1 ? processor.getNumOfLEDs (b.getMagnitude (1, 0, blockSize)) : ledL;
        const double expected[] = { ledL, ledR, MeterMappings::ringsForLeds ((float) ledL),
                                    processor.getNumOfFats ((float) plain.chain.meterReductionDb) };
        const double published[] = { processor.numOfLEDsLeft.load(), processor.numOfLEDsRight.load(),
                                     processor.numOfRings.load(), processor.numOfFats.load() };
        // Compared by bytes, so 0.0 against -0.0, or a NaN reading, counts as a difference.
        for (int i = 0; i < 4; ++i)
            if (std::memcmp (&expected[i], &published[i], sizeof (double)) != 0)
                return ::testing::AssertionFailure() << "meter " << i << " reads " << published[i] << " instead of "
                                                     << expected[i] << " after the block ending at sample " << sample;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult signal (double seconds)
    {
        // Whole blocks only: 1.0 s is 48000 / 512 = 93.75, so 93 blocks, the remainder dropped.
        for (int b = 0; b < (int) (seconds * fs) / blockSize; ++b)
        {
            // Captured per block, so the tone runs on without a jump from block to block.
            const long long start = sample;
            auto r = block ([start] (int c, int i)
            {
                const double t = (double) (start + i) / fs;
                return (float) (0.7 * std::sin (2 * pi * 45 * t + c) + 0.2 * std::sin (2 * pi * 1200 * t));
            });
            if (! r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult silence (double seconds)
    {
        // At least one block, so silence(0.0) still processes one; 120 s is 11250 blocks.
        for (int b = 0; b < std::max (1, (int) (seconds * fs) / blockSize); ++b)
            if (auto r = block ([] (int, int) { return 0.0f; }); ! r)
                return r;
        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST (SilentBlocks, MinutesOfSilenceThenSignalMatchThePlainChain)
{
    for (int channels : { 2, 1 })
    {
        HostedRun run (channels);
        run.set (0.4f, true, false);

        // Tone and silence alternate in growing lengths, at level 0.4 with bass on and no boost.
        ASSERT_TRUE (run.signal (1.0));
        ASSERT_TRUE (run.silence (0.0));    // one block
        ASSERT_TRUE (run.signal (0.2));
        ASSERT_TRUE (run.silence (1.0));
        ASSERT_TRUE (run.signal (0.5));
        ASSERT_TRUE (run.silence (120.0));
        EXPECT_EQ (0.0, run.processor.compressor->releaseStateL[0]) << "silence has reached the state it no longer changes";
        ASSERT_TRUE (run.signal (0.5));
    }
}

// Blocks that are only partly silent, or silent but for one sample, a NaN
// or an infinity, and setting changes while the filters ring down.
TEST (SilentBlocks, PartlySilentBlocksAndOddSamplesInsideSilence)
{
    const float odd[] = { 1.0e-3f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), -0.0f };

    for (int channels : { 2, 1 })
    {
        HostedRun run (channels);
        run.set (0.2f, true, true);
        ASSERT_TRUE (run.signal (0.5));

        // Sound ends in the middle of a block.
        const long long start = run.sample;
        // Tone for the first 200 samples and zeros after, so the block is only partly silent.
        ASSERT_TRUE (run.block ([start] (int, int i) { return i < 200 ? (float) std::sin (2 * pi * 60 * (double) (start + i) / fs) : 0.0f; }));

        run.set (1.0f, true, false);    // no bass added: the ringing filters reach no output
        ASSERT_TRUE (run.silence (0.5));
        // Bass off and boost on, changed while the filters still ring down.
        run.set (0.6f, false, true);
        ASSERT_TRUE (run.silence (0.5));
        ASSERT_TRUE (run.silence (70.0));

        for (float x : odd)
        {
            // One odd value at sample 300 of the last channel, zeros elsewhere, each followed by
            // three seconds of silence; -0.0 and denorm_min are values at or next to zero.
            ASSERT_TRUE (run.block ([x, channels] (int c, int i) { return c == channels - 1 && i == 300 ? x : 0.0f; })) << x;
            ASSERT_TRUE (run.silence (3.0)) << "after " << x;
        }

        // Sound after all of it must still match bit for bit.
        ASSERT_TRUE (run.signal (0.3));
    }
}
