#include "dsp/CCompress.h"
#include "CoreStateCompare.h"
#include "PlainChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Silence costs the core almost nothing: a zero sample needs no level or
// gain conversion. These tests hold it to the plain computation of every
// frame, bit for bit, through signal, silences of several lengths and
// signal again, so the next sound comes out as if nothing had been skipped.
namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.141592653589793;

struct Pair
{
    CCompress core;
    PlainChain plain;
    std::int64_t frame = 0;
    bool mono;

    explicit Pair (bool isMono) : mono (isMono) {}

    // Runs both on one frame; false (with a message) on the first difference.
    ::testing::AssertionResult step (double l, double r, double k = 0.6, bool bassOn = true, bool boost = false, double m = -4.0)
    {
        if (frame % 512 == 0)
            for (int s : { 0, 1 })
            {
                core.dofilter (fs, mono, s == 0 ? 100.0 : 63.0, s);
                plain.dofilter (fs, mono, s == 0 ? 100.0 : 63.0, s);
            }

        if (mono)
            r = l;
        double cl = 0.0, cr = 0.0, pl = 0.0, pr = 0.0;
        core.DoProcess (l, r, &cl, mono ? &cl : &cr, fs, 1.9, k, m, bassOn, boost, mono);
        plain.DoProcess (l, r, &pl, mono ? &pl : &pr, fs, 1.9, k, m, bassOn, boost, mono);
        ++frame;

        if (! sameBits (cl, pl) || (! mono && ! sameBits (cr, pr)))
            return ::testing::AssertionFailure() << "output differs at frame " << frame - 1 << ": " << cl << " vs " << pl;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult signal (int frames, double amplitude = 0.8)
    {
        for (int i = 0; i < frames; ++i)
        {
            const double t = (double) (frame) / fs;
            const auto r = step (amplitude * std::sin (2 * pi * 50 * t) + 0.2 * std::sin (2 * pi * 700 * t),
                                 amplitude * std::sin (2 * pi * 50 * t + 1.0));
            if (! r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult silence (int frames, double k = 0.6, bool bassOn = true, bool boost = false)
    {
        for (int i = 0; i < frames; ++i)
            if (auto r = step (0.0, 0.0, k, bassOn, boost); ! r)
                return r;
        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST (CCompressSilence, SilenceOfAnyLengthThenSignalMatchesThePlainChain)
{
    for (bool mono : { false, true })
        for (int silentFrames : { 512, 48000, 120 * 48000 })
        {
            Pair p (mono);
            ASSERT_TRUE (p.signal (24000));
            ASSERT_TRUE (p.silence (silentFrames)) << "silence of " << silentFrames << (mono ? ", mono" : ", stereo");
            ASSERT_TRUE (p.plain.sameStateAs (p.core));
            ASSERT_TRUE (p.signal (24000)) << "signal after " << silentFrames << " silent frames";
            ASSERT_TRUE (p.plain.sameStateAs (p.core));
        }
}

// Level, bass mode and the silences' odd samples change what the ringing
// bass filters feed into the second stage while everything else is silent.
TEST (CCompressSilence, OddSamplesAndSettingChangesInsideSilence)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    for (bool mono : { false, true })
    {
        Pair p (mono);
        ASSERT_TRUE (p.signal (12000, 1.5));
        ASSERT_TRUE (p.silence (3000, 0.0));                  // no bass added while the filters ring
        ASSERT_TRUE (p.silence (3000, 0.9, false, true));     // boost
        ASSERT_TRUE (p.silence (3000, 0.9, false, false));    // bass off
        for (double odd : { nan, inf, -inf, 1.0e5, 4.9e-324, -0.0, 1.0e-300, 0.25 })
        {
            ASSERT_TRUE (p.step (odd, 0.0)) << odd;
            ASSERT_TRUE (p.step (0.0, odd)) << odd;
            ASSERT_TRUE (p.silence (700)) << "after " << odd;
        }
        ASSERT_TRUE (p.silence (48000 * 80));                 // well past the detectors' decay
        EXPECT_EQ (0.0, p.core.releaseStateL[0]) << "the detectors have reached exact zero";
        ASSERT_TRUE (p.step (0.5, -0.5));
        ASSERT_TRUE (p.signal (2000));
        EXPECT_TRUE (p.plain.sameStateAs (p.core));
    }
}

// Once the filters and detectors have decayed, a silent frame leaves the
// state exactly as it was: that fixed point is what lets a caller skip
// further silent frames.
TEST (CCompressSilence, LongSilenceReachesAStateASilentFrameDoesNotChange)
{
    for (bool mono : { false, true })
    {
        Pair p (mono);
        ASSERT_TRUE (p.signal (24000));
        ASSERT_TRUE (p.silence (48000));

        CCompress before = p.core;
        ASSERT_TRUE (p.silence (1));
        EXPECT_FALSE (sameState (p.core, before)) << "one second after the signal the detectors still decay";

        ASSERT_TRUE (p.silence (48000 * 90));
        before = p.core;
        ASSERT_TRUE (p.silence (1));
        EXPECT_TRUE (sameState (p.core, before)) << (mono ? "mono" : "stereo");
    }
}

// The core alone accepts any threshold and may switch between mono and
// stereo without a reset: silence must still follow the plain chain when a
// -160 dB level is not below the knees, and when the linked channels' states
// differ (left from stereo, right cleared by mono frames).
TEST (CCompressSilence, UnusualThresholdsAndUnequalChannelStates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    for (double m : { -4.0, 0.0, -150.0, -200.0, 30.0, nan })
    {
        Pair p (false);
        ASSERT_TRUE (p.signal (6000));
        for (int i = 0; i < 48000 * 5; ++i)
            ASSERT_TRUE (p.step (0.0, 0.0, 0.6, true, false, m)) << "threshold " << m;
        ASSERT_TRUE (p.plain.sameStateAs (p.core)) << "threshold " << m;
    }

    Pair p (false);
    ASSERT_TRUE (p.signal (24000));
    ASSERT_TRUE (p.silence (48000 * 4));
    p.mono = true;
    ASSERT_TRUE (p.silence (300));
    p.mono = false;
    ASSERT_TRUE (p.silence (48000 * 4));
    ASSERT_TRUE (p.plain.sameStateAs (p.core));
    ASSERT_TRUE (p.signal (4000));
}

// Whole runs of silent frames at once, as the processor hands over a silent
// block: either the short way applies and the state ends exactly where frame
// by frame processing would leave it, or nothing is touched.
TEST (CCompressSilence, ProcessSilenceEqualsFrameByFrame)
{
    for (bool mono : { false, true })
        for (int run : { 1, 7, 512, 4096 })
        {
            CCompress core;
            PlainChain plain;
            const auto filters = [&]
            {
                for (int s : { 0, 1 })
                {
                    core.dofilter (fs, mono, s == 0 ? 100.0 : 63.0, s);
                    plain.dofilter (fs, mono, s == 0 ? 100.0 : 63.0, s);
                }
            };

            double l, r;
            for (int i = 0; i < 24000; ++i)
            {
                if (i % 512 == 0)
                    filters();
                const double x = 0.9 * std::sin (2 * pi * 50 * i / fs), y = mono ? x : 0.7 * std::sin (2 * pi * 80 * i / fs);
                core.DoProcess (x, y, &l, mono ? &l : &r, fs, 1.9, 0.6, -4.0, true, false, mono);
                plain.DoProcess (x, y, &l, mono ? &l : &r, fs, 1.9, 0.6, -4.0, true, false, mono);
            }

            int shortWays = 0;
            for (int block = 0; block < 48000 * 70 / run; ++block)
            {
                filters();
                const CCompress before = core;

                if (core.ProcessSilence (run, fs, -4.0, mono))
                {
                    ++shortWays;
                }
                else
                {
                    ASSERT_TRUE (sameState (before, core)) << "refused, so untouched";
                    for (int i = 0; i < run; ++i)
                        core.DoProcess (0.0, 0.0, &l, mono ? &l : &r, fs, 1.9, 0.6, -4.0, true, false, mono);
                }

                for (int i = 0; i < run; ++i)
                    plain.DoProcess (0.0, 0.0, &l, mono ? &l : &r, fs, 1.9, 0.6, -4.0, true, false, mono);

                ASSERT_TRUE (plain.sameStateAs (core)) << run << "-frame runs, block " << block << (mono ? ", mono" : ", stereo");
            }

            EXPECT_GT (shortWays, 0) << "the filters ring down within seconds";
            EXPECT_FALSE (core.ProcessSilence (run, fs, -200.0, mono)) << "a -160 dB level above the knees";
        }
}
