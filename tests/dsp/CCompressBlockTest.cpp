#include "dsp/CCompress.h"
#include "CoreStateCompare.h"
#include "PlainChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// ProcessBlock runs the chain stage by stage over runs of frames instead of
// frame by frame. It must give exactly what DoProcess gives frame by frame
// (and what the plain chain gives): every output sample and every state
// value, bit for bit, whatever the run lengths, settings and input.
namespace
{
constexpr double pi = 3.141592653589793;

// Program-like material: bass and mids with bursts, level jumps, gaps of
// digital silence starting anywhere, and now and then a value the input
// guard must catch.
std::vector<double> material (int frames, double phase, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    const double odd[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e5, -3e300, 4.9e-324, -0.0, 1e-310 };
    std::vector<double> x ((size_t) frames);
    double level = 0.5;
    for (int i = 0; i < frames; ++i)
    {
        if (i % 3001 == 0)
            level = std::abs (white (rng)) * 1.5;   // up to +3.5 dB over full scale
        const double t = i / 48000.0;
        double v = level * (std::sin (2 * pi * 55 * t + phase) + 0.3 * std::sin (2 * pi * 900 * t))
                 + 0.05 * white (rng);
        if ((i / 2500) % 7 == 3)
            v = 0.0;   // a gap of 2500 frames, starting mid-run
        if (i % 1777 == 5)
            v = odd[(i / 1777) % 8];
        x[(size_t) i] = v;
    }
    return x;
}

struct Settings
{
    double fs, P, k, m;
    bool bassOn, boost;
};

// Settings as the processor might give them run after run.
Settings settingsFor (int run)
{
    static const Settings table[] = {
        { 48000.0, 1.9, 0.6, -4.0, true, false },
        { 48000.0, 3.1622776601683795, 0.0, -6.0, true, true },
        { 48000.0, 1.0, 1.0, 0.0, false, false },
        { 44100.0, 2.2, 0.35, -2.5, true, false },
        { 96000.0, 1.5, 0.8, -5.0, false, true },
        { 48000.0, 1.9, 0.6, -30.0, true, false },   // far below what the processor sets
        { 48000.0, 1.9, 0.6, 4.0, true, true },      // above full scale
    };
    return table[(run / 3) % 7];
}

// Runs the same material through three cores: ProcessBlock in runs of the
// given lengths, DoProcess frame by frame, and the plain chain. Filters are
// redesigned before every run, as the processor does per block.
void expectIdenticalOverRuns (const std::vector<int>& runLengths, bool mono, bool inPlace)
{
    const int total = 60000;
    const auto left = material (total, 0.0, 7);
    const auto right = mono ? left : material (total, 1.3, 11);

    CCompress block, frame;
    PlainChain plain;

    std::vector<double> inL = left, inR = right;
    std::vector<double> outL ((size_t) total), outR ((size_t) total);

    int start = 0;
    for (int run = 0; start < total; ++run)
    {
        const int n = std::min (runLengths[(size_t) run % runLengths.size()], total - start);
        const Settings s = settingsFor (run);

        for (int slot : { 0, 1 })
        {
            const double f = slot == 0 ? 100.0 : 63.0;
            block.dofilter (s.fs, mono, f, slot);
            frame.dofilter (s.fs, mono, f, slot);
            plain.dofilter (s.fs, mono, f, slot);
        }

        double* bl = inPlace ? inL.data() + start : outL.data() + start;
        double* br = mono ? bl : (inPlace ? inR.data() + start : outR.data() + start);
        block.ProcessBlock (inL.data() + start, mono ? inL.data() + start : inR.data() + start, bl, br, n,
                            s.fs, s.P, s.k, s.m, s.bassOn, s.boost, mono);

        for (int i = start; i < start + n; ++i)
        {
            double fl, fr, pl, pr;
            frame.DoProcess (left[(size_t) i], right[(size_t) i], &fl, mono ? &fl : &fr, s.fs, s.P, s.k, s.m,
                             s.bassOn, s.boost, mono);
            plain.DoProcess (left[(size_t) i], right[(size_t) i], &pl, mono ? &pl : &pr, s.fs, s.P, s.k, s.m,
                             s.bassOn, s.boost, mono);
            const double gotL = bl[i - start];
            ASSERT_TRUE (sameBits (gotL, fl)) << "left, frame " << i << ": " << gotL << " vs " << fl;
            ASSERT_TRUE (sameBits (fl, pl)) << "frame by frame vs plain, frame " << i;
            if (! mono)
            {
                ASSERT_TRUE (sameBits (br[i - start], fr)) << "right, frame " << i;
                ASSERT_TRUE (sameBits (fr, pr)) << "frame by frame vs plain, right, frame " << i;
            }
        }

        ASSERT_TRUE (sameState (block, frame)) << "state after run " << run << " of " << n << " frames";
        ASSERT_TRUE (plain.sameStateAs (block)) << "state after run " << run;
        start += n;
    }
}
} // namespace

TEST (CCompressBlock, EqualsFrameByFrameForAnyRunLength)
{
    // Runs shorter than, equal to, just around and far beyond the core's
    // internal stretch of frames, and irregular mixes of them.
    const std::vector<std::vector<int>> patterns = {
        { 1 }, { 7 }, { 63, 64, 65 }, { 512 }, { 4096 }, { 1, 130, 2, 1000, 33 },
    };

    for (bool mono : { false, true })
        for (const auto& runs : patterns)
        {
            SCOPED_TRACE (::testing::Message() << (mono ? "mono" : "stereo") << ", first run " << runs[0]);
            expectIdenticalOverRuns (runs, mono, false);
        }
}

TEST (CCompressBlock, InputsAndOutputsMayBeTheSameArrays)
{
    // The processor works in place, and in mono hands one array for both
    // channels: the outputs must not disturb inputs still to be read.
    for (bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        expectIdenticalOverRuns ({ 512, 77 }, mono, true);
    }
}

TEST (CCompressBlock, MonoMeasuresItsOwnRightInput)
{
    // In mono the right input still feeds the right bass path and the state
    // a later switch to stereo reads; a caller may pass a different array.
    const auto left = material (3000, 0.0, 3);
    const auto right = material (3000, 2.0, 5);
    CCompress block, frame;
    for (auto* c : { &block, &frame })
    {
        c->dofilter (48000.0, true, 100.0, 0);
        c->dofilter (48000.0, true, 63.0, 1);
    }

    std::vector<double> out (3000);
    block.ProcessBlock (left.data(), right.data(), out.data(), out.data(), 3000, 48000.0, 1.9, 0.6, -4.0, true, false, true);
    for (int i = 0; i < 3000; ++i)
    {
        double l;
        frame.DoProcess (left[(size_t) i], right[(size_t) i], &l, &l, 48000.0, 1.9, 0.6, -4.0, true, false, true);
        ASSERT_TRUE (sameBits (out[(size_t) i], l)) << "frame " << i;
    }
    EXPECT_TRUE (sameState (block, frame));
}
