/*
 * Checks the CCompress core one behaviour at a time: the low-pass filter designs, exact silence,
 * the input guard, the knee curve, linked gain reduction, the bass modes, how values pass between
 * filter slots, mono handling, the limiter, the meter and a bit-exact output checksum. Most tests
 * first call prepareBlock to design the filters, as the processor does each block, and then feed
 * frames through process, a thin wrapper over DoProcess. Other tests call Compress directly on a
 * bare core to pin a single stage. Outputs are compared through their bit patterns, and whole-core
 * state through a byte comparison of the public members.
 */
#include "dsp/CCompress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Shared by dofilter, the signals and magnitudeDb; a different rate in any one of them would shift
// every frequency the tests check.
constexpr double fs = 48000.0;
constexpr double pi = 3.141592653589793;

// Slot 0 gets the 100 Hz design; the second call fills slots 1 and 2 with the 63 Hz design. In
// mono the right channel's slots from 8 on keep whatever coefficients they had.
void prepareBlock (CCompress& c, bool mono)
{
    c.dofilter (fs, mono, 100.0, 0);
    c.dofilter (fs, mono, 63.0, 1);
}

// A deterministic test signal with bass, mids and some stereo difference.
std::vector<double> testSignal (int n, int channel)
{
    // Channel 1 shifts the 55 Hz tone by one radian and doubles the 3 kHz tone, so left and right
    // differ and the side signal is not zero; the three amplitudes sum to 1.0, so peaks never pass
    // full scale.
    std::vector<double> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        x[(size_t) i] = 0.5 * std::sin (2 * pi * 55.0 * t + channel)
                      + 0.3 * std::sin (2 * pi * 440.0 * t)
                      + 0.2 * std::sin (2 * pi * 3000.0 * t * (1 + channel));
    }
    return x;
}

struct Frame { double l, r; };

Frame process (CCompress& c, double l, double r, double m = -3.0, bool mono = false,
               double P = 1.5, double k = 0.6, bool bassOn = true, bool boost = false)
{
    Frame f { 0.0, 0.0 };
    if (mono)
    {
        f.l = -1.0;
        c.DoProcess (l, l, &f.l, &f.l, fs, P, k, m, bassOn, boost, true);
        f.r = f.l;
    }
    else
    {
        c.DoProcess (l, r, &f.l, &f.r, fs, P, k, m, bassOn, boost, false);
    }
    return f;
}

std::uint64_t bits (double x)
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// The public state of two cores is identical, bit for bit.
void expectSameState (const CCompress& a, const CCompress& b)
{
    // Compares raw bytes from gainReductionDb to just past the end of y2. This relies on the
    // public state lying in that order with nothing else in between, and any padding is compared
    // too. A member declared outside that span goes unchecked.
    EXPECT_EQ (0, std::memcmp (&a.gainReductionDb, &b.gainReductionDb,
                               (size_t) (reinterpret_cast<const char*> (&a.y2[CCompress::numSlots])
                                         - reinterpret_cast<const char*> (&a.gainReductionDb))));
}

double magnitudeDb (const CCompress& c, int slot, double f)
{
    // z stands for e^-jω, so num is b0 + b1 z^-1 + b2 z^-2. The feedback coefficients are added in
    // den, which matches a recursion that subtracts a1 and a2 times the past outputs.
    const std::complex<double> z = std::polar (1.0, -2 * pi * f / fs);
    const auto num = c.b0[slot] + c.b1[slot] * z + c.b2[slot] * z * z;
    const auto den = 1.0 + c.a1[slot] * z + c.a2[slot] * z * z;
    return 20.0 * std::log10 (std::abs (num / den));
}
} // namespace

// -3.0103 dB is a gain of 1/√2 at the corner. 630 Hz is a decade above 63 Hz, where a second-order
// section should be about 40 dB down. base 8 is the first of the right channel's slots.
TEST (CCompress, LowPassSectionsAreMinus3dBAtTheirCornerAndUnityAtDc)
{
    CCompress c;
    prepareBlock (c, false);

    // Slot 0 is the 100 Hz section; slots 1 and 2 hold the 63 Hz design after
    // the second call, in both channels.
    for (int base : { 0, 8 })
    {
        EXPECT_NEAR (magnitudeDb (c, base, 100.0), -3.0103, 1e-3);
        EXPECT_NEAR (magnitudeDb (c, base + 1, 63.0), -3.0103, 1e-3);
        EXPECT_NEAR (magnitudeDb (c, base + 2, 63.0), -3.0103, 1e-3);
        EXPECT_NEAR (magnitudeDb (c, base, 1.0), 0.0, 1e-5);
        EXPECT_LT (magnitudeDb (c, base + 1, 630.0), -39.0);   // second order: -40 dB a decade
    }

    // A numerator in the ratio 1 : 2 : 1 puts a double zero at Nyquist, which is the usual
    // low-pass form.
    EXPECT_EQ (c.b1[0], c.b0[0] + c.b0[0]);
    EXPECT_EQ (c.b2[0], c.b0[0]);
}

TEST (CCompress, DofilterInMonoLeavesTheRightSlotsAlone)
{
    CCompress c;
    prepareBlock (c, true);

    // A default-built core has zero coefficients, and the mono prepareBlock leaves them that way.
    for (int s = 8; s < 11; ++s)
        EXPECT_EQ (0.0, c.b0[s]) << "slot " << s;

    // Switching to stereo fills them on the next block.
    prepareBlock (c, false);
    EXPECT_EQ (c.b0[8], c.b0[0]);
    EXPECT_EQ (c.a2[10], c.a2[2]);
}

TEST (CCompress, DigitalSilenceGivesExactSilenceAndZeroState)
{
    CCompress c;
    prepareBlock (c, false);

    // Exact zero is required, not merely a small value: the outputs must have no sign bit, every
    // filter history must be zero, and both curves must rest on the -160 dB floor.
    for (int i = 0; i < 1000; ++i)
    {
        const auto out = process (c, 0.0, 0.0, -6.0);
        ASSERT_EQ (0u, bits (out.l));
        ASSERT_EQ (0u, bits (out.r));
    }

    for (int s = 0; s < CCompress::numSlots; ++s)
        EXPECT_TRUE (c.x1[s] == 0.0 && c.x2[s] == 0.0 && c.y1[s] == 0.0 && c.y2[s] == 0.0);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (0.0, c.gainReductionDb[i]);
        EXPECT_EQ (0.0, c.attackStateL[i]);
        EXPECT_EQ (0.0, c.releaseStateR[i]);
        EXPECT_EQ (-160.0, c.prevCurveL[i]);
        EXPECT_EQ (-160.0, c.prevCurveR[i]);
    }

    EXPECT_EQ (0.0, c.limAttackL);
    EXPECT_EQ (0.0, c.limReleaseR);
    EXPECT_EQ (0.0, c.meterReductionDb);
}

TEST (CCompress, BadInputSamplesActExactlyLikeSilence)
{
    // Large finite values such as 1e5 count as bad input just like NaN and infinity, and so do the
    // smallest subnormal and negative zero.
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           100000.0, -100000.0, 1e300,
                           std::numeric_limits<double>::denorm_min(), -0.0 };

    const auto left = testSignal (400, 0);
    const auto right = testSignal (400, 1);

    for (double b : bad)
    {
        for (bool mono : { false, true })
        {
            CCompress withZero, withBad;
            prepareBlock (withZero, mono);
            prepareBlock (withBad, mono);

            for (int i = 0; i < 400; ++i)
            {
                // Only frame 200 differs. The 199 frames after it, and the final state, must match
                // the run that saw a clean zero there. In mono the right input is ignored by
                // process, so only the left sample carries the bad value.
                const bool hit = i == 200;
                const auto expected = process (withZero, hit ? 0.0 : left[(size_t) i], hit ? 0.0 : right[(size_t) i], -3.0, mono);
                const auto got = process (withBad, hit ? b : left[(size_t) i], hit && ! mono ? b : right[(size_t) i], -3.0, mono);
                ASSERT_EQ (bits (expected.l), bits (got.l)) << "sample " << b << " frame " << i;
                ASSERT_EQ (bits (expected.r), bits (got.r)) << "sample " << b << " frame " << i;
            }

            expectSameState (withZero, withBad);
        }
    }
}

TEST (CCompress, KneeUsesTheSoftCurveOnlyWhileItRises)
{
    // Stage 0: q = 3, so the knee is 12.06 dB wide; threshold -3 dB.
    struct Case { double level; double prevCurve; double expectedCurve; double tolerance; };
    // With a threshold of -3 dB: at 0 dB d = 3, and the ratio-6 line gives -3 + 3/6 = -2.5. At -8
    // dB d = -5, and the line gives -3 - 5/6 = -3.8333. A previous curve of -100 counts as rising
    // and selects the knee value; 0 counts as falling and selects the line. Only the first two
    // cases demand bit equality.
    const Case cases[] = {
        // 0 dB (d = 3): knee value -2.8172 kept while not below the previous curve...
        { 1.0, -100.0, -2.817195269146702, 0.0 },
        // ...and replaced by the ratio-6 line T + d/6 when it falls.
        { 1.0, 0.0, -2.5, 0.0 },
        // -8 dB (d = -5): the line lies above the level itself.
        { std::pow (10.0, -8.0 / 20.0), -100.0, -8.036653536003888, 1e-12 },
        { std::pow (10.0, -8.0 / 20.0), 0.0, -3.8333333333333335, 1e-12 },
        // Far below the knee the curve is the level.
        { 0.01, 0.0, -40.0, 1e-12 },
        // Far above the knee: the ratio-6 line (-3 + 9/6 at +6 dB).
        { 2.0, 0.0, (20.0 * std::log10 (2.0) + 3.0) / 6.0 - 3.0, 1e-12 },
    };

    for (const auto& tc : cases)
    {
        for (bool mono : { false, true })
        {
            CCompress c;
            // Both previous curves are set because either one may drive the choice; only the left
            // result is checked here.
            c.prevCurveL[0] = tc.prevCurve;
            c.prevCurveR[0] = tc.prevCurve;
            double outL = 0.0, outR = 0.0;
            c.Compress (0, tc.level, tc.level, &outL, &outR, fs, 1.0, 1.0, -3.0, 3.0, mono);

            if (tc.tolerance == 0.0)
                EXPECT_EQ (tc.expectedCurve, c.prevCurveL[0]) << "level " << tc.level << " prev " << tc.prevCurve;
            else
                EXPECT_NEAR (tc.expectedCurve, c.prevCurveL[0], tc.tolerance) << "level " << tc.level;
        }
    }
}

// In mono the right curve still gets the knee value, while the right output and the right
// detectors stay at zero.
TEST (CCompress, MonoRightCurveIsTheKneeValueUnconditionally)
{
    CCompress c;
    double outL = 0.0, outR = 0.0;
    // Previous curve 0 would select the ratio line in stereo; mono keeps the knee value.
    c.Compress (0, 1.0, 1.0, &outL, &outR, fs, 1.0, 1.0, -3.0, 3.0, true);
    EXPECT_EQ (-2.5, c.prevCurveL[0]);
    EXPECT_EQ (-2.817195269146702, c.prevCurveR[0]);
    EXPECT_EQ (0.0, outR) << "mono leaves the right output alone";
    EXPECT_EQ (0.0, c.attackStateR[0]);
    EXPECT_EQ (0.0, c.releaseStateR[0]);
}

TEST (CCompress, StageGainReductionIsPositiveOnLoudInputAndLinkedInStereo)
{
    CCompress c;
    double outL = 0.0, outR = 0.0;

    // 4800 frames is 0.1 s at 48 kHz, with the left at 0 dB and the right at -20 dB against a -6
    // dB threshold, so only the left drives the reduction.
    for (int i = 0; i < 4800; ++i)
        c.Compress (0, 1.0, 0.1, &outL, &outR, fs, 1.0, 1.0, -6.0, 3.0, false);

    EXPECT_GT (c.gainReductionDb[0], 4.0);
    // Linked: the quiet right channel is turned down by the same amount.
    EXPECT_EQ (c.attackStateL[0], c.attackStateR[0]);
    // Both outputs divided by their inputs give the same gain factor, so the quiet channel is held
    // down as far as the loud one.
    EXPECT_NEAR (outR / 0.1, outL / 1.0, 1e-12);
}

TEST (CCompress, WithoutBassTheSynthesisChainsDoNotReachTheOutput)
{
    // With both switches off, or k = 0, the bass chains keep running but add
    // nothing: scrambling their state must not change a single output bit.
    struct Case { bool bassOn, boost; double k; };
    for (const auto& tc : { Case { false, false, 0.7 }, Case { true, false, 0.0 }, Case { true, true, 0.0 } })
    {
        CCompress clean, scrambled;
        prepareBlock (clean, false);
        prepareBlock (scrambled, false);
        const auto left = testSignal (2000, 0);
        const auto right = testSignal (2000, 1);

        for (int i = 0; i < 2000; ++i)
        {
            // Halfway through, the x1 and y1 histories of every slot are overwritten, but only in
            // one core. Every output bit afterwards must still agree with the untouched core.
            if (i == 1000)
                for (int s = 0; s < CCompress::numSlots; ++s)
                    scrambled.y1[s] = scrambled.x1[s] = 0.25;

            const auto a = process (clean, left[(size_t) i], right[(size_t) i], -3.0, false, 1.5, tc.k, tc.bassOn, tc.boost);
            const auto b = process (scrambled, left[(size_t) i], right[(size_t) i], -3.0, false, 1.5, tc.k, tc.bassOn, tc.boost);
            ASSERT_EQ (bits (a.l), bits (b.l)) << "frame " << i;
            ASSERT_EQ (bits (a.r), bits (b.r)) << "frame " << i;
        }

        EXPECT_NE (0.0, clean.x1[0]) << "the bass slots still advance";
    }
}

TEST (CCompress, BassModesAddBassAndBoostWinsOverBassOn)
{
    // Energy is summed only over frames 12001 to 23999, the second quarter-second, after the
    // filters have settled.
    auto lowEnergy = [] (bool bassOn, bool boost)
    {
        CCompress c;
        prepareBlock (c, false);
        double energy = 0.0;
        // A 50 Hz tone, different in both channels so the side signal is not 0.
        for (int i = 0; i < 24000; ++i)
        {
            const double t = i / fs;
            const auto f = process (c, 0.2 * std::sin (2 * pi * 50 * t), 0.05 * std::sin (2 * pi * 50 * t + 1.0),
                                    -6.0, false, 1.0, 1.0, bassOn, boost);
            if (i > 12000) energy += f.l * f.l + f.r * f.r;
        }
        return energy;
    };

    const double off = lowEnergy (false, false);
    const double on = lowEnergy (true, false);
    const double boost = lowEnergy (false, true);

    EXPECT_GT (on, off * 1.2);
    EXPECT_GT (boost, on);
    // Exact equality shows that once boost is on, bassOn makes no difference at all.
    EXPECT_EQ (boost, lowEnergy (true, true));
}

TEST (CCompress, Slot1CarriesTheSideStepIntoTheMidStep)
{
    CCompress c;
    prepareBlock (c, false);
    const auto left = testSignal (50, 0);
    const auto right = testSignal (50, 1);

    for (int i = 0; i < 50; ++i)
    {
        process (c, left[(size_t) i], right[(size_t) i]);

        // These fields are not used as plain biquad histories. After each frame, slot 1's x2
        // equals slot 0's y1, and slot 2's x1 equals slot 1's y1, in both channels.
        for (int base : { 0, 8 })
        {
            // x2 = the 100 Hz output, y2 = the side step's output, y1 = the mid
            // step's output, which is what slot 2 consumed.
            ASSERT_EQ (c.x2[base + 1], c.y1[base]);
            ASSERT_EQ (c.y1[base + 1], c.x1[base + 2]);
        }

        // Both channels' mid step consumed the same mid sample.
        ASSERT_EQ (c.x1[1], c.x1[9]);
    }
}

TEST (CCompress, EqualChannelsHaveNoSideYetTheSideBassIsNotZero)
{
    CCompress c;
    prepareBlock (c, false);
    const auto x = testSignal (200, 0);
    bool sideBassSeen = false;

    for (int i = 0; i < 200; ++i)
    {
        // With equal channels the side signal is exactly zero, so slot 0 must output an exact
        // zero, while slot 1's y2 still becomes nonzero at some frame.
        process (c, x[(size_t) i], x[(size_t) i]);
        ASSERT_EQ (0.0, c.y1[0]) << "100 Hz output of a zero side signal";
        sideBassSeen = sideBassSeen || c.y2[1] != 0.0;
    }

    EXPECT_TRUE (sideBassSeen);
}

TEST (CCompress, MonoUsesTheLeftChainAndWritesTheLeftResultLast)
{
    CCompress c;
    prepareBlock (c, true);
    const auto x = testSignal (500, 0);

    for (int i = 0; i < 500; ++i)
    {
        double out = 0.0;
        // The copy starts from the same state, so the two calls differ only in whether the output
        // pointers alias. When they do, the surviving value must be the left result.
        CCompress copy = c;
        c.DoProcess (x[(size_t) i], 0.0, &out, &out, fs, 1.5, 0.6, -3.0, true, false, true);
        double separateL = 0.0, separateR = 0.0;
        copy.DoProcess (x[(size_t) i], 0.0, &separateL, &separateR, fs, 1.5, 0.6, -3.0, true, false, true);
        ASSERT_EQ (bits (separateL), bits (out));
    }

    for (int s = 8; s < 11; ++s)
        EXPECT_EQ (0.0, c.y1[s]) << "right slots have zero coefficients in mono";
}

TEST (CCompress, LimiterHoldsSustainedPeaksNearTheThreshold)
{
    for (double m : { -6.0, -3.0, 0.0 })
    {
        CCompress c;
        prepareBlock (c, false);
        double peak = 0.0;

        for (int i = 0; i < 96000; ++i)
        {
            const double s = std::sin (2 * pi * 1000.0 * i / fs);
            // A full-scale 1 kHz sine in both channels with k = 0. Its peak is measured over the
            // second second only, once the limiter has settled, and must be within 0.5 dB of m.
            const auto f = process (c, s, s, m, false, 3.0, 0.0, true, false);
            if (i > 48000) peak = std::max (peak, std::max (std::abs (f.l), std::abs (f.r)));
        }

        EXPECT_NEAR (20.0 * std::log10 (peak), m, 0.5) << "threshold " << m;
    }
}

TEST (CCompress, MeterReductionFollowsStage0AndSurvivesReset)
{
    CCompress c;
    prepareBlock (c, false);

    // A steady 0.9 (about -0.9 dB) sits well above the -6 dB threshold for 0.1 s.
    for (int i = 0; i < 4800; ++i)
        process (c, 0.9, 0.9, -6.0, false, 3.0);

    EXPECT_GT (c.meterReductionDb, 3.0);
    EXPECT_EQ (c.meterReductionDb, c.gainReductionDb[0]);

    const double before = c.meterReductionDb;
    // Reset clears the stage reduction and the coefficients, so dofilter must run again before
    // processing, but it leaves meterReductionDb at its last value.
    c.Reset();
    EXPECT_EQ (before, c.meterReductionDb);
    EXPECT_EQ (0.0, c.gainReductionDb[0]);
    EXPECT_EQ (0.0, c.b0[0]);
}

// Pins the output bit for bit: any change in order of operations, constants
// or state handling changes the checksum.
TEST (CCompress, OutputChecksumIsStable)
{
    struct Case { bool mono, bassOn, boost; double k; std::uint64_t expected; };
    const Case cases[] = {
        { false, true, false, 0.6, 0xfc2c02885b1217bcull },
        { false, false, true, 0.2, 0xe25ec0e8f72f5bb7ull },
        { false, false, false, 1.0, 0xaa06318b798b4d32ull },
        { true, true, false, 0.6, 0x224bb5f29b90bcd5ull },
    };

    for (const auto& tc : cases)
    {
        CCompress c;
        const auto left = testSignal (48000, 0);
        const auto right = testSignal (48000, 1);
        // Each frame folds the left and then the right bit pattern into the hash by xor followed
        // by a multiply, so the hash depends on every bit and on the order. The left input is
        // raised by 1.3 to push it past the -2.5 dB threshold, and the filters are redesigned
        // every 512 frames.
        std::uint64_t hash = 1469598103934665603ull;

        for (int i = 0; i < 48000; ++i)
        {
            if (i % 512 == 0)
                prepareBlock (c, tc.mono);

            const auto f = process (c, left[(size_t) i] * 1.3, right[(size_t) i], -2.5, tc.mono, 2.0, tc.k, tc.bassOn, tc.boost);
            for (auto v : { bits (f.l), bits (f.r) })
                hash = (hash ^ v) * 1099511628211ull;
        }

        EXPECT_EQ (tc.expected, hash) << std::hex << "mono " << tc.mono << " bassOn " << tc.bassOn
                                      << " boost " << tc.boost << ": 0x" << hash;
    }
}

// Sanitize keeps exactly the finite values of at least the smallest normal
// magnitude: the smallest normal passes, the largest subnormal does not, and
// the largest finite value passes while infinity does not.
TEST (CCompress, SanitizeBoundariesAreTheSmallestNormalAndTheLargestFinite)
{
    // DBL_MIN is about 2.2e-308; the next value toward zero is the largest subnormal.
    const double smallestNormal = std::numeric_limits<double>::min();
    const double largestSubnormal = std::nextafter (smallestNormal, 0.0);

    for (double in : { smallestNormal, -smallestNormal, largestSubnormal, -largestSubnormal })
    {
        CCompress c;
        prepareBlock (c, false);
        process (c, in, 0.0);
        // The side signal is stage 0's left output, which keeps a normal input.
        const bool kept = std::abs (in) >= smallestNormal;
        // A kept input must reach x1[0] with its sign; a subnormal input must leave x1[0] at
        // exactly zero.
        EXPECT_EQ (kept, c.x1[0] != 0.0) << "input " << in;
        if (kept)
            EXPECT_EQ (in > 0.0, c.x1[0] > 0.0);
    }

    const double largest = std::numeric_limits<double>::max();
    for (double state : { largest, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), largestSubnormal })
    {
        CCompress c;
        prepareBlock (c, false);
        // After one silent frame, an infinite, NaN or subnormal limiter state must become +0 in
        // both channels, while the largest finite value passes through the guard and is only
        // decayed.
        c.limReleaseL = c.limReleaseR = state;
        process (c, 0.0, 0.0);
        if (state == largest)
            EXPECT_GT (c.limReleaseL, 1e307) << "the largest finite state is read as is";
        else
            EXPECT_EQ (0u, bits (c.limReleaseL)) << "state " << state;
        EXPECT_EQ (bits (c.limReleaseL), bits (c.limReleaseR));
    }
}

// Linked channels share the reduction g, but each keeps its own detector
// states, so unequal states must give each channel its own gain.
TEST (CCompress, LinkedChannelsWithDifferentDetectorStatesKeepTheirOwnGains)
{
    {
        CCompress same, different;
        // Only the left attack state differs between the two cores, so only the left output may
        // change. Equal states must give both channels the same gain factor, 0.5 and 0.25 scaled
        // alike.
        same.attackStateL[0] = same.attackStateR[0] = 6.0;
        different.attackStateL[0] = 0.0;
        different.attackStateR[0] = 6.0;

        double sameL = 0.0, sameR = 0.0, diffL = 0.0, diffR = 0.0;
        same.Compress (0, 0.5, 0.25, &sameL, &sameR, fs, 1.0, 1.0, -3.0, 3.0, false);
        different.Compress (0, 0.5, 0.25, &diffL, &diffR, fs, 1.0, 1.0, -3.0, 3.0, false);

        EXPECT_EQ (bits (sameR), bits (diffR));
        EXPECT_NE (bits (sameL), bits (diffL));
        EXPECT_EQ (bits (sameL / 0.5), bits (sameR / 0.25)) << "equal states give equal gains";
        EXPECT_NE (bits (different.attackStateL[0]), bits (different.attackStateR[0]));
    }

    {
        CCompress same, different;
        prepareBlock (same, false);
        prepareBlock (different, false);
        // The same check one level on, for the limiter: unequal attack states leave the right
        // output and the right state as they would have been.
        same.limAttackL = same.limAttackR = 6.0;
        different.limAttackL = 0.0;
        different.limAttackR = 6.0;

        const auto a = process (same, 0.5, 0.25);
        const auto b = process (different, 0.5, 0.25);
        EXPECT_EQ (bits (a.r), bits (b.r));
        EXPECT_NE (bits (a.l), bits (b.l));
        EXPECT_EQ (bits (same.limAttackR), bits (different.limAttackR));
    }
}
