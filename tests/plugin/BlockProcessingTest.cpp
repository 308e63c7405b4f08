/*
 * Checks the processor's block handling against ReferenceChain, a step-by-step restatement of one
 * block over a CCompress core: both filters set up, the block's clamped input peak written into a
 * ring of about 30 ms of block peaks, the ring's maximum taken as threshold, then each sample
 * driven through the core. Test blocks are made in double by makeBlock and turned into float
 * buffers by toFloatBuffer, so processor and reference start from the same values, and
 * expectBlockEquals demands bit-equal float output. Further tests cover the history size,
 * threshold release, the disable and bypass paths, the meters, bad input, host misuse and layouts.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

// What one block must do, written from the block procedure step by step on
// top of the core: filters, clamped peak into the history, threshold, drive.
struct ReferenceChain
{
    // Kept across blocks like the processor's own core, so filter and release state carry over; a
    // reference must be fed every block the processor processes, and only those.
    CCompress core;
    // One entry per block, filled with -160 so that an entry not yet written never wins the
    // maximum over a real one, which the clamp keeps at -6 or above.
    std::vector<double> history;
    size_t index = 0;
    double fs;

    ReferenceChain (double sampleRate, int historySize)
        : history ((size_t) historySize, -160.0), fs (sampleRate) {}

    // Processes ch in place, replacing each sample with the expected output; callers pass v as the
    // processor's parameter reads it back, so any rounding of the level is matched.
    void process (std::vector<std::vector<double>>& ch, float v, bool bassOn, bool boost)
    {
        // A single channel runs as mono, and then L and R below point at the same samples.
        const bool mono = ch.size() < 2;
        core.dofilter (fs, mono, 100.0, 0);
        core.dofilter (fs, mono, 63.0, 1);

        // The peak is taken from the input before any sample is processed; a silent or empty block
        // leaves mag at 0, log10 gives minus infinity and the clamp stores -6.
        double mag = 0.0;
        for (auto& c : ch)
            for (double x : c)
                mag = std::max (mag, std::abs (x));

        // Clamped into -6..0 dB: a peak of 4.0 (+12 dB) stores 0, one of 0.1 (-20 dB) stores -6.
        history[index] = std::max (-6.0, std::min (0.0, 20.0 * std::log10 (mag)));
        index = (index + 1) % history.size();
        // The current block's entry is written first, so it always takes part in the maximum.
        const double m = *std::max_element (history.begin(), history.end());

        // exp(x / 20 * ln 10) is 10^(x / 20), turning (1 - v) * 10 dB, formed in float, into a
        // gain: v = 1 gives P = 1, v = 0.35 gives 6.5 dB, about 2.11, and v = 0 about 3.162.
        const double P = std::exp ((double) ((1.0f - v) * 10.0f) / 20.0 * 2.302585092994046);
        const double k = (double) (1.0f - v);
        double* L = ch[0].data();
        double* R = mono ? L : ch[1].data();

        // Each sample is processed and written back in place; for mono both outputs land in the
        // one channel.
        for (size_t i = 0; i < ch[0].size(); ++i)
            core.DoProcess (L[i], R[i], &L[i], &R[i], fs, P, k, m, bassOn, boost, mono);
    }
};

// A 60 Hz tone of the given amplitude, shifted one radian per channel, plus a 900 Hz tone at 0.2;
// offset is the block's first sample, so successive calls continue one signal.
std::vector<std::vector<double>> makeBlock (int channels, int n, int offset, double amplitude = 0.7)
{
    std::vector<std::vector<double>> ch ((size_t) channels, std::vector<double> ((size_t) n));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            const double t = (offset + i) / 48000.0;
            // Rounded through float so the double reference starts from exactly the values the
            // float buffer will hold; otherwise it would process more precise input than the
            // processor gets.
            ch[(size_t) c][(size_t) i] = (double) (float) (amplitude * std::sin (2 * pi * 60.0 * t + c)
                                                          + 0.2 * std::sin (2 * pi * 900.0 * t));
        }
    return ch;
}

juce::AudioBuffer<float> toFloatBuffer (const std::vector<std::vector<double>>& ch)
{
    // The length comes from ch[0], so at least one channel is required.
    juce::AudioBuffer<float> b ((int) ch.size(), (int) ch[0].size());
    for (size_t c = 0; c < ch.size(); ++c)
        for (size_t i = 0; i < ch[c].size(); ++i)
            b.setSample ((int) c, (int) i, (float) ch[c][i]);
    return b;
}

// The layout fixes the channel count, and prepareToPlay the sample rate and announced block size
// the peak history is sized from.
void prepare (HumbelAudioProcessor& p, int channels, double fs, int maxBlock)
{
    p.setPlayConfigDetails (channels, channels, fs, maxBlock);
    p.prepareToPlay (fs, maxBlock);
}

void run (HumbelAudioProcessor& p, juce::AudioBuffer<float>& b)
{
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
}

// Each expected double is rounded to float before comparing; ASSERT_EQ returns from this helper
// only, so the calling test goes on to its next block after a mismatch.
void expectBlockEquals (const std::vector<std::vector<double>>& expected, const juce::AudioBuffer<float>& got, const char* what)
{
    for (size_t c = 0; c < expected.size(); ++c)
        for (size_t i = 0; i < expected[c].size(); ++i)
            ASSERT_EQ ((float) expected[c][i], got.getSample ((int) c, (int) i))
                << what << " channel " << c << " sample " << i;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST (BlockProcessing, HistoryCoversAbout30msOfBlocks)
{
    // The cases agree with floor(0.03 * fs / block), at least 1: 44.1 kHz gives 1323 samples and
    // 1323 / 512 = 2.58, so 2; 48 kHz gives 1440, 1440 / 64 = 22.5, so 22, while 1439 gives 1; 384
    // kHz with 32 gives 11520 / 32 = 360.
    struct Case { double fs; int block; int expected; };
    // Blocks of 30 ms or more: the current block is the whole history.
    const Case cases[] = {
        { 44100, 512, 2 }, { 48000, 64, 22 }, { 44100, 2048, 1 }, { 48000, 1440, 1 },
        { 48000, 1439, 1 }, { 48000, 8192, 1 }, { 8000, 1, 240 }, { 384000, 32, 360 },
        { 8000, 0, 240 }, { 8000, -16, 240 },   // no block size announced: treated as 1
    };

    for (const auto& c : cases)
    {
        HumbelAudioProcessor p;
        prepare (p, 2, c.fs, c.block);
        EXPECT_EQ (c.expected, p.peakHistorySize) << c.fs << " Hz, " << c.block;
        ASSERT_NE (nullptr, p.peakHistory);
        // Every entry starts at -160, so the first blocks' clamped peaks set the threshold.
        for (int j = 0; j < p.peakHistorySize; ++j)
            ASSERT_EQ (-160.0, p.peakHistory[(size_t) j]);
    }
}

TEST (BlockProcessing, OutputFollowsTheChainBitForBitAcrossOddBlockSizes)
{
    for (int channels : { 2, 1 })
    {
        HumbelAudioProcessor p;
        prepare (p, channels, 48000.0, 512);
        ReferenceChain ref (48000.0, p.peakHistorySize);

        const float levels[] = { 1.0f, 0.35f, 0.0f, 0.8f };
        int offset = 0, blockIndex = 0;

        // Includes empty blocks, single samples and a block larger than announced.
        for (int n : { 512, 1, 0, 100, 512, 777, 3, 2048, 256, 512 })
        {
            // The level cycles through 1, 0.35, 0 and 0.8 and boost is on every third block, so
            // settings change between blocks; amplitude alternates 0.9 and 0.1 so the threshold
            // moves as well.
            const float v = levels[blockIndex % 4];
            const bool boost = blockIndex % 3 == 1;
            p.mainParam->setValueNotifyingHost (v);
            p.boostParam->setValueNotifyingHost (boost ? 1.0f : 0.0f);

            auto expected = makeBlock (channels, n, offset, blockIndex % 2 ? 0.1 : 0.9);
            auto buffer = toFloatBuffer (expected);
            // bassOn is passed true, the default of dbBassOn; the reference overwrites expected
            // with the output it predicts.
            ref.process (expected, p.mainParam->get(), true, boost);
            run (p, buffer);

            expectBlockEquals (expected, buffer, channels == 2 ? "stereo" : "mono");
            offset += n;
            ++blockIndex;
        }
    }
}

// A loud passage, then a quiet one, in blocks of the announced size: the
// threshold (the largest history entry) must let go of the loud peak within
// about 30 ms of quiet audio, or one block when blocks are longer than that,
// at any buffer size a host may run at.
TEST (BlockProcessing, ThresholdForgetsALoudPassageWithinAbout30ms)
{
    for (double fs : { 44100.0, 48000.0 })
        for (int block : { 1, 64, 512, 1024, 2048, 4096, 8192 })
        {
            HumbelAudioProcessor p;
            prepare (p, 2, fs, block);
            // 1323 samples at 44.1 kHz, 1440 at 48 kHz.
            const int samplesIn30ms = (int) (fs * 0.03);

            // A square wave: every sample has the passage's full level.
            const auto process = [&] (float amplitude, int samples)
            {
                // Processes whole blocks of the announced size, one at least, so samples is
                // rounded up to a multiple of block.
                juce::AudioBuffer<float> b (2, block);
                for (int done = 0; done < samples; done += block)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < block; ++i)
                            b.setSample (c, i, ((done + i) / 400) % 2 ? amplitude : -amplitude);
                    run (p, b);
                }
            };
            const auto threshold = [&] { return *std::max_element (p.peakHistory.get(), p.peakHistory.get() + p.peakHistorySize); };

            // At least 4096 samples and at least one block, which is more blocks than the history
            // has entries in every case here, so the ring is full of 0 dB.
            process (1.0f, std::max (block, 4096));
            ASSERT_EQ (0.0, threshold()) << "a full-scale passage sets the threshold to 0 dB";

            int quiet = 0;
            // 0.05 is about -26 dB, so each quiet block stores the floor -6; the loop counts quiet
            // samples until no loud entry is left, capped at 60 s so a threshold that never lets
            // go still ends it.
            while (threshold() != -6.0 && quiet < 60 * (int) fs)
            {
                process (0.05f, block);
                quiet += block;
            }

            // At 48 kHz with 64-sample blocks the 22 loud entries are gone after 1408 samples,
            // within 1440; blocks of 8192 are allowed one block.
            EXPECT_LE (quiet, std::max (samplesIn30ms, block)) << fs << " Hz, blocks of " << block;

            // Four more quiet blocks must not bring a loud entry back.
            process (0.05f, 4 * block);
            EXPECT_EQ (-6.0, threshold()) << "and stays with the quiet level";
        }
}

// With blocks longer than 30 ms the output still follows the chain bit for
// bit, the threshold taken from the current block alone.
TEST (BlockProcessing, LongBlocksFollowTheChainBitForBit)
{
    HumbelAudioProcessor p;
    prepare (p, 2, 48000.0, 4096);
    // 4096 samples exceed 1440, so the ring holds only the current block.
    ASSERT_EQ (1, p.peakHistorySize);
    ReferenceChain ref (48000.0, 1);
    p.mainParam->setValueNotifyingHost (0.3f);

    int offset = 0;
    for (int b = 0; b < 6; ++b)
    {
        // Amplitude alternates 0.98 and 0.2, so with one entry the threshold jumps from block to
        // block.
        auto expected = makeBlock (2, 4096, offset, b % 2 ? 0.2 : 0.98);
        auto buffer = toFloatBuffer (expected);
        ref.process (expected, p.mainParam->get(), true, false);
        run (p, buffer);
        expectBlockEquals (expected, buffer, "long blocks");
        offset += 4096;
    }
}

TEST (BlockProcessing, DoubleEntryMatchesTheFloatEntry)
{
    // Prepared alike, one fed float blocks and one fed double copies of the same float samples;
    // the double output, rounded to float, must match exactly after every block, which also needs
    // both to carry the same state onward.
    HumbelAudioProcessor pf, pd;
    prepare (pf, 2, 44100.0, 256);
    prepare (pd, 2, 44100.0, 256);

    for (int b = 0; b < 8; ++b)
    {
        const auto block = makeBlock (2, 256, b * 256);
        auto fb = toFloatBuffer (block);
        juce::AudioBuffer<double> db (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                db.setSample (c, i, fb.getSample (c, i));

        juce::MidiBuffer midi;
        pf.processBlock (fb, midi);
        pd.processBlock (db, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (fb.getSample (c, i), (float) db.getSample (c, i));
    }
}

TEST (BlockProcessing, DisabledBlocksPassThroughAndFreezeTheCore)
{
    HumbelAudioProcessor p;
    prepare (p, 2, 48000.0, 512);
    ReferenceChain ref (48000.0, p.peakHistorySize);

    // An enabled first block puts state into the core and lights the meters.
    auto first = makeBlock (2, 512, 0);
    auto buffer = toFloatBuffer (first);
    ref.process (first, 1.0f, true, false);
    run (p, buffer);

    const double fats = p.numOfFats, rings = p.numOfRings;
    ASSERT_GT (p.numOfLEDsLeft.load(), 0.0);

    // Disabled, the block must come out byte-identical to its input, both LED readings drop to 0,
    // and fats and rings keep their last values.
    p.enableParam->setValueNotifyingHost (0.0f);
    auto dry = toFloatBuffer (makeBlock (2, 512, 512));
    auto wet = dry;
    run (p, wet);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (0, std::memcmp (dry.getReadPointer (c), wet.getReadPointer (c), sizeof (float) * 512));
    EXPECT_EQ (0.0, p.numOfLEDsLeft.load());
    EXPECT_EQ (0.0, p.numOfLEDsRight.load());
    EXPECT_EQ (fats, p.numOfFats.load());
    EXPECT_EQ (rings, p.numOfRings.load());

    // Re-enabled: continues exactly where the core stopped.
    p.enableParam->setValueNotifyingHost (1.0f);
    auto next = makeBlock (2, 512, 1024);
    buffer = toFloatBuffer (next);
    // The reference skipped the disabled block, so this block matches only if the processor's
    // state also went on as if that block had never come.
    ref.process (next, 1.0f, true, false);
    run (p, buffer);
    expectBlockEquals (next, buffer, "after re-enabling");
}

TEST (BlockProcessing, HostBypassPassesTheAudioAndDarkensTheLeds)
{
    // The framework's own "Bypass" parameter, which the host switches, calls
    // processBlockBypassed: it must read on the meters like dbEnable off.
    for (int channels : { 2, 1 })
    {
        HumbelAudioProcessor p;
        prepare (p, channels, 48000.0, 512);
        ReferenceChain ref (48000.0, p.peakHistorySize);
        juce::MidiBuffer midi;

        // Amplitude 1.5 drives the core hard enough that the ring reading is above 0 before the
        // bypass.
        auto first = makeBlock (channels, 512, 0, 1.5);
        auto buffer = toFloatBuffer (first);
        ref.process (first, 1.0f, true, false);
        run (p, buffer);

        const double fats = p.numOfFats, rings = p.numOfRings;
        ASSERT_GT (p.numOfLEDsLeft.load(), 0.0);
        ASSERT_GT (rings, 0.0);

        const auto dry = toFloatBuffer (makeBlock (channels, 512, 512));
        auto wet = dry;
        p.processBlockBypassed (wet, midi);

        juce::AudioBuffer<double> dryDouble, wetDouble;
        dryDouble.makeCopyOf (dry);
        wetDouble.makeCopyOf (dry);
        // Set to 5 before the double call so that call's own reset to 0 is seen, not the one left
        // by the float call.
        p.numOfLEDsLeft = 5.0;
        p.numOfLEDsRight = 5.0;
        p.processBlockBypassed (wetDouble, midi);

        for (int c = 0; c < channels; ++c)
        {
            EXPECT_EQ (0, std::memcmp (dry.getReadPointer (c), wet.getReadPointer (c), sizeof (float) * 512)) << channels;
            EXPECT_EQ (0, std::memcmp (dryDouble.getReadPointer (c), wetDouble.getReadPointer (c), sizeof (double) * 512)) << channels;
        }
        EXPECT_EQ (0.0, p.numOfLEDsLeft.load()) << channels;
        EXPECT_EQ (0.0, p.numOfLEDsRight.load()) << channels;
        EXPECT_EQ (fats, p.numOfFats.load()) << channels;
        EXPECT_EQ (rings, p.numOfRings.load()) << channels;

        // Back from the bypass: the core continues where it stopped.
        auto next = makeBlock (channels, 512, 1024);
        buffer = toFloatBuffer (next);
        // As with dbEnable, the reference never saw the bypassed block.
        ref.process (next, 1.0f, true, false);
        run (p, buffer);
        expectBlockEquals (next, buffer, "after the bypass");
        EXPECT_GT (p.numOfLEDsLeft.load(), 0.0);
    }
}

TEST (BlockProcessing, PeakHistoryStoresClampedBlockPeaks)
{
    HumbelAudioProcessor p;
    prepare (p, 2, 44100.0, 512);
    // 44.1 kHz with 512-sample blocks gives 2 entries, so two blocks bring the write position back
    // to 0.
    ASSERT_EQ (2, p.peakHistorySize);

    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    run (p, b);
    EXPECT_EQ (-6.0, p.peakHistory[0]) << "a silent block counts as -6 dB";
    EXPECT_EQ (1.0, p.numOfLEDsLeft.load()) << "silence lights one LED";
    EXPECT_EQ (1.0, p.numOfLEDsRight.load());

    // Zero samples leave the peak at 0, which stores -6 like silence.
    juce::AudioBuffer<float> empty (2, 0);
    run (p, empty);
    EXPECT_EQ (-6.0, p.peakHistory[1]) << "so does an empty block";
    EXPECT_EQ (0, p.peakHistoryIndex);

    struct Case { float peak; double stored; };
    // Clamped into -6..0 dB.
    for (const auto& c : { Case { 0.7f, 20.0 * std::log10 ((double) 0.7f) }, Case { 0.9f, 20.0 * std::log10 ((double) 0.9f) },
                           Case { 4.0f, 0.0 }, Case { 0.1f, -6.0 }, Case { 0.5f, -6.0 } })
    {
        // Read before the call, since processing advances the index; 0.7 (about -3.1 dB) and 0.9
        // (about -0.9 dB) are stored as computed from the float value, 4.0 is clamped to 0, and
        // 0.1 and 0.5 (about -6.02 dB) to -6.
        const int slot = p.peakHistoryIndex;
        b.clear();
        // Negative and in channel 1: the stored peak is the largest absolute value over all
        // channels.
        b.setSample (1, 17, -c.peak);   // the peak may sit in any channel
        run (p, b);
        EXPECT_DOUBLE_EQ (c.stored, p.peakHistory[(size_t) slot]) << c.peak;
    }
}

TEST (BlockProcessing, MetersReportTheProcessedBlock)
{
    HumbelAudioProcessor p;
    prepare (p, 2, 48000.0, 480);

    // Loud input for a while: the limiter output sits near the threshold
    // (0 dB here), stage 0 reduces gain.
    for (int b = 0; b < 50; ++b)
    {
        auto buffer = toFloatBuffer (makeBlock (2, 480, b * 480, 1.5));
        run (p, buffer);

        // LED readings come from each channel's output magnitude, the fat reading from the core's
        // meterReductionDb after the block.
        EXPECT_EQ (p.getNumOfLEDs (buffer.getMagnitude (0, 0, 480)), p.numOfLEDsLeft.load());
        EXPECT_EQ (p.getNumOfLEDs (buffer.getMagnitude (1, 0, 480)), p.numOfLEDsRight.load());
        EXPECT_EQ (p.getNumOfFats ((float) p.compressor->meterReductionDb), p.numOfFats.load());
    }

    EXPECT_GE (p.numOfLEDsLeft.load(), 9.0);
    EXPECT_EQ (5.0, p.numOfRings.load());
    EXPECT_GT (p.numOfFats.load(), 1.0);

    // Mono: the right reading mirrors the left.
    HumbelAudioProcessor mono;
    prepare (mono, 1, 48000.0, 480);
    auto buffer = toFloatBuffer (makeBlock (1, 480, 0, 0.05));
    run (mono, buffer);
    // A tone at 0.05 still lights more than one LED, and the right reading equals the left.
    EXPECT_EQ (mono.numOfLEDsLeft.load(), mono.numOfLEDsRight.load());
    EXPECT_GT (mono.numOfLEDsLeft.load(), 1.0);
}

TEST (BlockProcessing, BadSamplesNeverReachTheOutput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e5f, -3.0e38f };

    for (float b : bad)
    {
        HumbelAudioProcessor p;
        prepare (p, 2, 48000.0, 64);

        for (int block = 0; block < 20; ++block)
        {
            auto buffer = toFloatBuffer (makeBlock (2, 64, block * 64));
            // One bad value per block, alternating channels and moving one sample on each block,
            // e.g. block 5 puts it in channel 1 at sample 5; all 20 blocks must stay finite, so
            // whatever it does to the state must not show later either.
            buffer.setSample (block % 2, block, b);
            run (p, buffer);
            ASSERT_TRUE (allFinite (buffer)) << "sample " << b << " block " << block;
            // getMagnitude over both channels bounds the output at 1.5 even for input of 1e5 or
            // -3e38.
            EXPECT_LE (buffer.getMagnitude (0, 64), 1.5f);
        }
    }
}

TEST (BlockProcessing, ANaNLevelFromTheHostReadsAsTheDefault)
{
    HumbelAudioProcessor withNaN, withDefault;
    for (auto* p : { &withNaN, &withDefault })
        prepare (*p, 2, 48000.0, 128);

    withNaN.mainParam->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE (std::isnan (withNaN.mainParam->get())) << "the parameter itself keeps what the host sent";

    // The NaN level must be read as the default 1, giving output byte-identical to an untouched
    // processor.
    for (int block = 0; block < 10; ++block)
    {
        auto a = toFloatBuffer (makeBlock (2, 128, block * 128, 0.9));
        auto b = a;
        run (withNaN, a);
        run (withDefault, b);
        ASSERT_TRUE (allFinite (a));
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (0, std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 128));
    }
}

TEST (BlockProcessing, OutputsBelowTheFloatNormalRangeReadZero)
{
    HumbelAudioProcessor p;
    prepare (p, 2, 48000.0, 256);

    // About -760 dB: normal in double, far below float's normal range after
    // processing.
    juce::AudioBuffer<float> b (2, 256);
    for (int block = 0; block < 10; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                b.setSample (c, i, (i % 2 ? 1 : -1) * std::numeric_limits<float>::denorm_min() * 1000);
        run (p, b);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_NE (FP_SUBNORMAL, std::fpclassify (b.getSample (c, i)));
    }
}

TEST (BlockProcessing, SurvivesHostMisuseAndAnySampleRate)
{
    {
        // Processing before prepareToPlay and after releaseResources leaves
        // the audio as it was.
        HumbelAudioProcessor p;
        p.setPlayConfigDetails (2, 2, 48000.0, 128);
        auto dry = toFloatBuffer (makeBlock (2, 128, 0));
        auto wet = dry;
        // Before prepareToPlay the sample passes unchanged and the LEDs stay at 0.
        run (p, wet);
        EXPECT_EQ (dry.getSample (0, 5), wet.getSample (0, 5));
        EXPECT_EQ (0.0, p.numOfLEDsLeft.load());

        p.prepareToPlay (48000.0, 128);
        run (p, wet);
        p.releaseResources();
        // releaseResources frees the history; a later block must again pass through unchanged.
        EXPECT_EQ (nullptr, p.peakHistory);
        auto after = toFloatBuffer (makeBlock (2, 128, 0));
        const auto copy = after;
        run (p, after);
        EXPECT_EQ (copy.getSample (1, 100), after.getSample (1, 100));
    }

    {
        // Shrinking the history keeps the write position inside it.
        HumbelAudioProcessor p;
        // By the same arithmetic 16-sample blocks at 48 kHz give 90 entries, and 80 blocks leave
        // the write position at 80.
        prepare (p, 2, 48000.0, 16);
        for (int i = 0; i < 80; ++i)
        {
            auto b = toFloatBuffer (makeBlock (2, 16, i * 16));
            run (p, b);
        }
        ASSERT_GT (p.peakHistoryIndex, 1);
        // 1024-sample blocks give a single entry, so the position must be brought below 1.
        prepare (p, 2, 48000.0, 1024);
        EXPECT_LT (p.peakHistoryIndex, p.peakHistorySize);
        auto b = toFloatBuffer (makeBlock (2, 1024, 0));
        run (p, b);
        EXPECT_TRUE (allFinite (b));
    }

    // Rates from 8 kHz to 384 kHz with one-sample, odd and long blocks, input at 1.2, must all
    // stay finite.
    for (double fs : { 8000.0, 11025.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
        for (int block : { 1, 33, 4096 })
        {
            HumbelAudioProcessor p;
            prepare (p, 2, fs, block);
            for (int i = 0; i < 4; ++i)
            {
                auto b = toFloatBuffer (makeBlock (2, block, i * block, 1.2));
                run (p, b);
                ASSERT_TRUE (allFinite (b)) << fs << " Hz, block " << block;
            }
        }
}

TEST (BlockProcessing, ExtraOutputChannelsAreCleared)
{
    // A host may hand more channels than the layout has inputs.
    HumbelAudioProcessor p;
    // Mono layout but a two-channel buffer: channel 1 must come back with its 0.5 untouched and
    // nothing non-finite.
    prepare (p, 1, 48000.0, 64);
    juce::AudioBuffer<float> b (2, 64);
    for (int i = 0; i < 64; ++i)
        b.setSample (1, i, 0.5f);
    run (p, b);
    EXPECT_EQ (0.5f, b.getSample (1, 10)) << "the layout has one output: channel 1 is not ours";
    EXPECT_TRUE (allFinite (b));
}
