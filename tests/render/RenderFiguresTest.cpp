// Every figure humbel-render prints, checked against a computation of the
// test's own on the files it read and wrote: a whole-signal DFT for the
// energy below 150 Hz, ITU-R BS.1770 written out here for loudness, band-
// limited interpolation for the true peak, and analytic cases.
#include "dsp/MeterMappings.h"
#include "RenderToolFixture.h"

#include <array>
#include <chrono>
#include <cmath>
#include <complex>

using namespace RenderToolFixture;

namespace
{
constexpr double pi = 3.141592653589793;

using Channels = std::vector<std::vector<double>>;

double toDb (double x) { return 20.0 * std::log10 (x); }

// Takes the largest absolute value over all channels and skips NaN and the infinities, so a few
// non-finite samples cannot set the figure. Empty or all-non-finite input gives 0, which toDb
// turns into minus infinity.
double samplePeak (const Channels& x)
{
    double peak = 0.0;
    for (const auto& c : x)
        for (double v : c)
            if (std::isfinite (v))
                peak = std::max (peak, std::abs (v));
    return peak;
}

double rms (const Channels& x)
{
    // A non-finite sample adds nothing to the sum but still counts in n, so it pulls the mean down
    // rather than leaving the average. An empty input makes n zero and the result NaN.
    double sum = 0.0;
    size_t n = 0;
    for (const auto& c : x)
    {
        for (double v : c)
            sum += std::isfinite (v) ? v * v : 0.0;
        n += c.size();
    }
    return std::sqrt (sum / (double) n);
}

// Energy of the bins below the edge of one DFT over the whole signal.
double energyBelow (const Channels& x, double rate, double edge)
{
    // Takes the length from channel 0 and applies it to every channel, so all channels must be the
    // same length.
    const size_t n = x[0].size();
    // Tabulates the n roots of unity once. Each bin then steps through this table k entries at a
    // time instead of calling polar n times per bin.
    std::vector<std::complex<double>> twiddle (n);
    for (size_t m = 0; m < n; ++m)
        twiddle[m] = std::polar (1.0, -2.0 * pi * (double) m / (double) n);

    double total = 0.0;
    // For each channel, bins run while their frequency k·rate/n is below the edge. For example,
    // 96000 frames at 48 kHz give 0.5 Hz bins, so k runs from 0 to 299, and bin 300 (exactly 150
    // Hz) is left out.
    for (const auto& channel : x)
        for (size_t k = 0; (double) k * rate / (double) n < edge; ++k)
        {
            std::complex<double> sum;
            // index holds i·k mod n, advanced by k each sample. Because every bin here lies below
            // the rate, k < n, so one subtraction always brings it back into range.
            size_t index = 0;
            for (size_t i = 0; i < n; ++i)
            {
                sum += channel[i] * twiddle[index];
                index += k;
                if (index >= n)
                    index -= n;
            }
            // Bin 0 counts once. Every other bin counts twice, to stand for its mirrored
            // negative-frequency twin of a real signal. The division by n is Parseval's scaling,
            // so summing every bin this way would give the plain sum of squares.
            total += (k == 0 ? 1.0 : 2.0) * std::norm (sum) / (double) n;
        }
    return total;
}

// Integrated loudness after ITU-R BS.1770-4, at 48 kHz (the standard's own
// filter coefficients): K-weighting, 400 ms blocks every 100 ms, an absolute
// gate at -70 LUFS and a relative one 10 LU below.
double integratedLoudness (const Channels& x)
{
    std::vector<std::vector<double>> weighted;
    for (const auto& channel : x)
    {
        std::vector<double> y (channel.size());
        // s1 is the state of the shelf and s2 that of the high-pass. Both are declared inside the
        // channel loop, so each channel starts from rest.
        double s1[2] = {}, s2[2] = {};
        for (size_t i = 0; i < channel.size(); ++i)
        {
            // Direct form II transposed, the shelf then the high-pass.
            const double in = channel[i];
            const double a = 1.53512485958697 * in + s1[0];
            // The denominator terms enter as "minus coefficient times output", which is why the
            // negative coefficients appear as subtractions of negatives.
            s1[0] = -2.69169618940638 * in - -1.69065929318241 * a + s1[1];
            s1[1] = 1.19839281085285 * in - 0.73248077421585 * a;
            // The high-pass numerator is 1, −2, 1, so its input a appears unscaled and doubled,
            // with no coefficient table.
            const double b = a + s2[0];
            s2[0] = -2.0 * a - -1.99004745483398 * b + s2[1];
            s2[1] = a - 0.99007225036621 * b;
            y[i] = b;
        }
        weighted.push_back (std::move (y));
    }

    // These are 400 ms and 100 ms at 48 kHz. Only windows that fit completely are measured: 96000
    // frames give starts 0 to 76800, which is 17 blocks, and a signal shorter than 19200 frames
    // gives none.
    const size_t block = 19200, step = 4800;
    std::vector<double> power;
    for (size_t start = 0; start + block <= weighted[0].size(); start += step)
    {
        // Each channel's mean square is added with weight 1, so no channel is weighted above
        // another.
        double z = 0.0;
        for (const auto& c : weighted)
        {
            double sum = 0.0;
            for (size_t i = start; i < start + block; ++i)
                sum += c[i] * c[i];
            z += sum / (double) block;
        }
        power.push_back (z);
    }

    auto loudness = [] (double z) { return -0.691 + 10.0 * std::log10 (z); };
    // Averages block powers, not their LUFS values, over the blocks louder than the gate. When no
    // block passes, it returns 0, which loudness maps to minus infinity.
    auto gatedMean = [&] (double gate)
    {
        double sum = 0.0;
        int count = 0;
        for (double z : power)
            if (loudness (z) > gate)
            {
                sum += z;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };
    // The relative gate comes from the blocks that passed the absolute gate. Taking the max with
    // −70 below makes the stricter gate apply, so both gates hold at once.
    const double relativeGate = loudness (gatedMean (-70.0)) - 10.0;
    return loudness (gatedMean (std::max (-70.0, relativeGate)));
}

// The peak of the band-limited signal: 16 points between samples by a
// Blackman-windowed sinc 2 × 64 samples long.
double truePeak (const Channels& x)
{
    constexpr int factor = 16, half = 64;
    // Row 0 stays zero and is never used. Phase 0 is the sample itself, and samplePeak counts
    // those points at 144.
    std::vector<std::array<double, 2 * half>> kernel (factor);
    for (int p = 1; p < factor; ++p)
        for (int j = 0; j < 2 * half; ++j)
        {
            // Example: j = half−1 is sample i, giving d = p/16, and j = half is sample i+1, giving
            // d = p/16 − 1. Because p runs from 1 to 15, d is never an integer, so the sinc never
            // divides by zero.
            const double d = (double) p / factor + (double) (half - 1 - j);   // distance to sample i - half + 1 + j
            // A Blackman window in d/half. It falls to zero where |d| reaches half, so the
            // truncated sinc has no step at its ends.
            const double w = 0.42 + 0.5 * std::cos (pi * d / half) + 0.08 * std::cos (2 * pi * d / half);
            kernel[(size_t) p][(size_t) j] = std::sin (pi * d) / (pi * d) * w;
        }

    // Starting from the sample peak means the true peak is never below it, even where
    // interpolation finds nothing higher.
    double peak = samplePeak (x);
    // Only points strictly between samples i and i+1 are made, so nothing is extrapolated past the
    // last sample.
    for (const auto& c : x)
        for (size_t i = 0; i + 1 < c.size(); ++i)
            for (int p = 1; p < factor; ++p)
            {
                double sum = 0.0;
                for (int j = 0; j < 2 * half; ++j)
                {
                    const long at = (long) i - half + 1 + j;
                    // Taps that fall before the first sample or after the last count as zero.
                    if (at >= 0 && at < (long) c.size())
                        sum += c[(size_t) at] * kernel[(size_t) p][(size_t) j];
                }
                peak = std::max (peak, std::abs (sum));
            }
    return peak;
}

// Sums one sine per (frequency, amplitude) pair, and shifts the phase by 0.3 rad per channel so
// the channels differ. The 1.5 Hz swell scales the sum by a factor between 0.2 and 1.0, so a
// sample never exceeds the sum of the amplitudes.
juce::AudioBuffer<float> tones (int channels, int frames, double rate, std::initializer_list<std::pair<double, double>> partials)
{
    juce::AudioBuffer<float> a (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            double v = 0.0;
            for (const auto& [f, amplitude] : partials)
                v += amplitude * std::sin (2 * pi * f * t + 0.3 * c);
            // Swells, so the dynamics stages have something to do.
            a.setSample (c, i, (float) (v * (0.6 + 0.4 * std::sin (2 * pi * 1.5 * t))));
        }
    return a;
}
} // namespace

TEST_F (RenderTool, PrintedFiguresMatchIndependentComputations)
{
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> input;
        std::vector<std::string> settings;
        // Set for cases whose settings add no bass (bass off, or the effect off). These get the
        // extra check at 239.
        bool addsNoBass = false;   // then the bass share must not move
    };
    const Case cases[] = {
        { "stereo, bass on, Level 0.3", tones (2, 96000, 48000, { { 55, 0.3 }, { 98, 0.1 }, { 1000, 0.2 }, { 4000, 0.05 } }),
          { "--level", "0.3" } },
        { "mono, boost, Level 0 (hot)", music (1, 96000, 48000), { "--level", "0", "--bass", "boost" } },
        { "stereo, bass off, Level 1", tones (2, 72000, 48000, { { 70, 0.4 }, { 300, 0.2 }, { 2500, 0.1 } }),
          { "--bass", "off" }, true },
        { "stereo, bass off, Level 0.5", music (2, 96000, 48000), { "--bass", "off", "--level", "0.5" }, true },
        { "effect off", tones (2, 48000, 48000, { { 60, 0.3 }, { 700, 0.3 } }), { "--enable", "off" }, true },
    };

    // Every case reuses in.wav and out.wav. The --force in args lets each run overwrite the
    // previous output.
    for (const auto& c : cases)
    {
        writeFloatWav (dir.getChildFile ("in.wav"), c.input, 48000);
        std::vector<std::string> args { path ("in.wav"), "-o", path ("out.wav"), "--force" };
        args.insert (args.end(), c.settings.begin(), c.settings.end());
        const auto r = run (args);
        ASSERT_EQ (0, r.exitCode) << r.err;

        // The input is read back from disk too, so its figures are computed from the samples as
        // stored in the file, the same ones the tool read.
        const auto in = readWav (dir.getChildFile ("in.wav")).samples;
        const auto out = readWav (dir.getChildFile ("out.wav")).samples;
        SCOPED_TRACE (std::string (c.what) + "\n" + r.out);

        EXPECT_NEAR (toDb (samplePeak (in)), figure (r.out, "sample peak (dBFS)", 0), 0.051);
        EXPECT_NEAR (toDb (samplePeak (out)), figure (r.out, "sample peak (dBFS)", 1), 0.051);
        EXPECT_NEAR (toDb (rms (in)), figure (r.out, "RMS (dBFS)", 0), 0.051);
        EXPECT_NEAR (toDb (rms (out)), figure (r.out, "RMS (dBFS)", 1), 0.051);
        EXPECT_NEAR (integratedLoudness (in), figure (r.out, "loudness (LUFS)", 0), 0.1);
        EXPECT_NEAR (integratedLoudness (out), figure (r.out, "loudness (LUFS)", 1), 0.1);
        // The standard's meter interpolates 4 points per sample at 48 kHz,
        // which may read up to 0.69 dB under the band-limited peak, never over.
        for (int column : { 0, 1 })
        {
            // Column 0 is checked against the input and column 1 against the output.
            const double ideal = toDb (truePeak (column == 0 ? in : out));
            const double printed = figure (r.out, "true peak (dBTP)", column);
            // The tool may read up to 0.06 dB over the 16-times band-limited peak, and no more
            // than 0.7 dB under it.
            EXPECT_LE (printed, ideal + 0.06) << "column " << column;
            EXPECT_GE (printed, ideal - 0.7) << "column " << column;
            // The printed true peak may not fall below that column's printed sample peak, to
            // within 0.06 dB.
            EXPECT_GE (printed, figure (r.out, "sample peak (dBFS)", column) - 0.06) << "column " << column;
            std::printf ("%-28s true peak column %d: tool %+.1f dBTP, 16-times interpolation %+.2f dBTP\n", c.what, column, printed, ideal);
        }

        const double inBass = energyBelow (in, 48000, 150), outBass = energyBelow (out, 48000, 150);
        // Energies are powers, hence 10·log10. For example, doubling the energy below 150 Hz gives
        // +3.01 dB. An input with no energy there makes the ratio infinite.
        const double gain = 10.0 * std::log10 (outBass / inBass);
        EXPECT_NEAR (gain, figure (r.out, "energy below 150 Hz, output over input"), 0.1);
        std::printf ("%-28s energy below 150 Hz: tool %+.2f dB, whole-signal DFT %+.3f dB\n", c.what,
                     figure (r.out, "energy below 150 Hz, output over input"), gain);

        // The bass share: that energy against the whole signal's.
        const double share = gain - 20.0 * std::log10 (rms (out) / rms (in));
        EXPECT_NEAR (share, figure (r.out, "its share of the whole signal, output over input"), 0.1);
        std::printf ("%-28s share below 150 Hz: tool %+.2f dB, whole-signal DFT %+.3f dB\n", c.what,
                     figure (r.out, "its share of the whole signal, output over input"), share);

        if (c.addsNoBass)
            EXPECT_NEAR (0.0, figure (r.out, "its share of the whole signal, output over input"), 0.3);

        // Counts output samples with magnitude above 1.0. The float WAV stores them unclipped, so
        // the tool's count must match exactly.
        long long above = 0;
        for (const auto& ch : out)
            for (double v : ch)
                above += std::abs (v) > 1.0 ? 1 : 0;
        EXPECT_EQ ((double) above, figure (r.out, "samples above full scale")) << "float output keeps them";
    }
}

TEST_F (RenderTool, TruePeakAndLoudnessOfAnalyticSignals)
{
    // A sine at a quarter of the rate with a 45 degree phase: every sample
    // is at ±0.7071 (-3.01 dBFS), the wave between them reaches 1 (0 dBTP).
    juce::AudioBuffer<float> quarter (2, 48000);
    // A 997 Hz sine at -20 dBFS in both channels: -20.0 LUFS (the K-weighting
    // gain at 997 Hz is what the -0.691 offset cancels).
    juce::AudioBuffer<float> reference (2, 48000 * 3);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < quarter.getNumSamples(); ++i)
            quarter.setSample (c, i, (float) std::sin (pi / 2 * i + pi / 4));
        for (int i = 0; i < reference.getNumSamples(); ++i)
            reference.setSample (c, i, (float) (0.1 * std::sin (2 * pi * 997.0 * i / 48000.0)));
    }

    writeFloatWav (dir.getChildFile ("quarter.wav"), quarter, 48000);
    // With the effect off, the output equals the input. Only the input column is checked for the
    // quarter-rate sine.
    auto r = run ({ path ("quarter.wav"), "-o", path ("out.wav"), "--enable", "off" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    EXPECT_NEAR (-3.0, figure (r.out, "sample peak (dBFS)", 0), 0.001) << r.out;
    EXPECT_NEAR (0.0, figure (r.out, "true peak (dBTP)", 0), 0.1) << r.out;

    writeFloatWav (dir.getChildFile ("reference.wav"), reference, 48000);
    // --force is needed because out.wav is left over from the run above.
    r = run ({ path ("reference.wav"), "-o", path ("out.wav"), "--force", "--enable", "off" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    EXPECT_NEAR (-20.0, figure (r.out, "loudness (LUFS)", 0), 0.05) << r.out;
    EXPECT_NEAR (-20.0, figure (r.out, "loudness (LUFS)", 1), 0.05) << r.out;
}

TEST_F (RenderTool, ClippedSamplesOfIntegerOutputAreCounted)
{
    // Hot enough that the limiter's start-up and the swells pass full scale.
    const auto input = music (2, 96000, 48000);
    writeFloatWav (dir.getChildFile ("in.wav"), input, 48000);

    // The float render is the reference. Float output is not clipped, so it shows what each
    // integer file should hold before clipping.
    const auto asFloat = run ({ path ("in.wav"), "-o", path ("float.wav"), "--level", "0", "--bass", "boost" });
    ASSERT_EQ (0, asFloat.exitCode) << asFloat.err;
    const auto reference = readWav (dir.getChildFile ("float.wav")).samples;

    // --dither none makes each integer file a plain rounding of the float render, which the loop
    // below can predict sample by sample.
    for (int bits : { 16, 24 })
    {
        const auto name = "int" + std::to_string (bits) + ".wav";
        const auto r = run ({ path ("in.wav"), "-o", path (name), "--level", "0", "--bass", "boost", "--bits", std::to_string (bits),
                              "--dither", "none" });
        ASSERT_EQ (0, r.exitCode) << r.err;

        // What the integer file must hold: each float scaled by 2^(bits-1),
        // rounded, and clipped to the range.
        const double top = std::ldexp (1.0, bits - 1);
        const auto written = readWav (dir.getChildFile (name)).samples;
        long long clipped = 0, wrong = 0;
        for (size_t c = 0; c < reference.size(); ++c)
            for (size_t i = 0; i < reference[c].size(); ++i)
            {
                // Example at 16 bits: top is 32768, a float of 1.2 rounds to 39322, which is above
                // 32767, so it counts as clipped and is expected as 32767.
                double v = std::nearbyint (reference[c][i] * top);
                if (v > top - 1 || v < -top)
                {
                    ++clipped;
                    v = std::clamp (v, -top, top - 1);
                }
                // A value read back from the integer file, scaled by top, must equal the expected
                // integer exactly.
                wrong += written[c][i] * top != v ? 1 : 0;
            }
        // Without clipping, the count comparison below would prove nothing.
        EXPECT_GT (clipped, 0) << "the case must clip";
        EXPECT_EQ (0, wrong);
        EXPECT_EQ ((double) clipped, figure (r.out, "samples clipped at full scale in the " + std::to_string (bits) + "-bit output")) << r.out;
    }
}

TEST_F (RenderTool, NonFiniteInputSamplesAreCountedAndLeftOutOfTheFigures)
{
    auto input = music (2, 48000, 48000);
    // Five non-finite values go in, one of them in the very last frame, 47999.
    input.setSample (0, 100, NAN);
    input.setSample (1, 200, NAN);
    input.setSample (0, 300, INFINITY);
    input.setSample (1, 400, -INFINITY);
    input.setSample (1, 47999, NAN);
    writeFloatWav (dir.getChildFile ("in.wav"), input, 48000);

    const auto r = run ({ path ("in.wav"), "-o", path ("out.wav") });
    EXPECT_EQ (0, r.exitCode) << r.err;
    EXPECT_NE (std::string::npos, r.err.find ("in.wav has 5 non-finite samples")) << r.err;

    // samplePeak and rms skip the NaN and infinities read back here, so the comparison checks that
    // the tool leaves them out in the same way.
    const auto in = readWav (dir.getChildFile ("in.wav")).samples;
    EXPECT_NEAR (toDb (samplePeak (in)), figure (r.out, "sample peak (dBFS)", 0), 0.051) << r.out;
    EXPECT_NEAR (toDb (rms (in)), figure (r.out, "RMS (dBFS)", 0), 0.051) << r.out;
    // These figures are not recomputed here. They only have to stay finite despite the bad
    // samples.
    for (const auto* label : { "true peak (dBTP)", "loudness (LUFS)", "energy below 150 Hz, output over input" })
        EXPECT_TRUE (std::isfinite (figure (r.out, label, 0))) << label << "\n" << r.out;
}

TEST_F (RenderTool, FiguresOfIntegerOutputDescribeTheFileAsWritten)
{
    // Hot enough that the chain's output passes full scale, which the
    // integer files clip and the float file keeps.
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 96000, 48000), 48000);
    const std::vector<std::string> hot { "--level", "0", "--bass", "boost" };

    // --block 512 makes the tool's blocks the same 512 frames the LED table below is rebuilt from.
    auto args = [&] (const std::string& output, std::vector<std::string> more)
    {
        std::vector<std::string> a { path ("in.wav"), "-o", path (output), "--force", "--block", "512" };
        a.insert (a.end(), hot.begin(), hot.end());
        a.insert (a.end(), more.begin(), more.end());
        return a;
    };

    const auto asFloat = run (args ("float.wav", {}));
    ASSERT_EQ (0, asFloat.exitCode) << asFloat.err;
    const auto reference = readWav (dir.getChildFile ("float.wav")).samples;

    struct Case { int bits; const char* format; };
    // Covers three integer WAV widths, FLAC and 8-bit AIFF. The 32-bit case takes no part in the
    // clipping checks.
    for (const auto& c : { Case { 16, "wav" }, Case { 24, "wav" }, Case { 32, "wav" }, Case { 16, "flac" }, Case { 8, "aiff" } })
    {
        const auto name = "int" + std::to_string (c.bits) + "." + c.format;
        const auto r = run (args (name, { "--bits", std::to_string (c.bits) }));
        ASSERT_EQ (0, r.exitCode) << r.err;
        SCOPED_TRACE (name + "\n" + r.out + r.err);

        // The written file, as the test reads it (sox for the formats other than WAV).
        auto file = dir.getChildFile (name);
        // readWav is only used on WAV files, so the other formats are decoded by sox to 32-bit
        // float WAV first.
        if (juce::String (c.format) != "wav")
        {
            ASSERT_EQ (0, std::system (("sox '" + path (name) + "' -e floating-point -b 32 '" + path ("decoded.wav") + "'").c_str()));
            file = dir.getChildFile ("decoded.wav");
        }
        const auto out = readWav (file).samples;
        ASSERT_EQ (reference[0].size(), out[0].size());

        EXPECT_NEAR (toDb (samplePeak (out)), figure (r.out, "sample peak (dBFS)", 1), 0.051);
        EXPECT_NEAR (toDb (rms (out)), figure (r.out, "RMS (dBFS)", 1), 0.051);
        EXPECT_NEAR (integratedLoudness (out), figure (r.out, "loudness (LUFS)", 1), 0.1);
        const double ideal = toDb (truePeak (out)), printed = figure (r.out, "true peak (dBTP)", 1);
        EXPECT_LE (printed, ideal + 0.06);
        EXPECT_GE (printed, ideal - 0.7);

        // Samples that did not fit: each float scaled by 2^(bits-1) and
        // rounded, outside the range.
        long long clipped = 0;
        // 2^(bits−1), so a sample's integer value is its float times top, and the range is −top to
        // top−1.
        const double top = std::ldexp (1.0, c.bits - 1);
        // Clipping is counted only below 32 bits. For 32-bit output, clipped stays 0.
        for (const auto& channel : reference)
            for (double v : channel)
                clipped += c.bits < 32 && (std::nearbyint (v * top) > top - 1 || std::nearbyint (v * top) < -top) ? 1 : 0;
        if (c.bits < 32)
        {
            EXPECT_GT (clipped, 0) << "the case must clip";
            EXPECT_EQ ((double) clipped, figure (r.out, "samples clipped at full scale in the " + std::to_string (c.bits) + "-bit output"));
        }

        // The LED table, from the blocks of the written file.
        std::array<long long, 11> leds {};
        // Blocks round up: 96000 frames give 188 blocks, the last of them only 256 frames long.
        const size_t frames = out[0].size(), blocks = (frames + 511) / 512;
        for (size_t start = 0; start < frames; start += 512)
        {
            // One peak per block over every channel, kept as float so ledsForPeak sees the same
            // type it is given elsewhere.
            float peak = 0.0f;
            for (const auto& channel : out)
                for (size_t i = start; i < std::min (frames, start + 512); ++i)
                    peak = std::max (peak, (float) std::abs (channel[i]));
            // The mapped step is clamped into the table's 0 to 10 range.
            ++leds[(size_t) std::clamp ((int) MeterMappings::ledsForPeak (peak), 0, 10)];
        }
        for (int step = 1; step <= 10; ++step)
        {
            char label[16];
            // The label is a newline, two spaces, the step right-aligned in two places, and two
            // more spaces. The figure after it is that step's percentage of blocks.
            std::snprintf (label, sizeof (label), "\n  %2d  ", step);
            const double share = 100.0 * (double) leds[(size_t) step] / (double) blocks;
            // Steps that no block reached are not looked up in the output.
            if (leds[(size_t) step] > 0)
                EXPECT_NEAR (share, figure (r.out, label), 0.051) << "LED step " << step;
        }

        // Clipping in the file is a warning on stderr, -q or not; values
        // above full scale that the float file keeps are not clipping.
        const auto quiet = run (args (name, { "--bits", std::to_string (c.bits), "-q" }));
        ASSERT_EQ (0, quiet.exitCode) << quiet.err;
        // -q prints nothing on stdout, even though the clipping warning still goes to stderr.
        EXPECT_EQ ("", quiet.out);
        // The normal and the quiet run must both report the clip count in their warning. A 32-bit
        // file must not mention clipping at all.
        for (const auto* err : { &r.err, &quiet.err })
        {
            if (c.bits < 32)
                EXPECT_EQ ((double) clipped, figure (*err, "warning: " + name + ":")) << *err;
            else
                EXPECT_EQ (std::string::npos, err->find ("clipped")) << *err;
        }
    }
}

TEST_F (RenderTool, TheReportedTimeIsTheWholeRendersWithThePluginsShareInIt)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 48000 * 4, 48000), 48000);
    // Wall time around the whole tool process, which must bound the time the tool reports for its
    // own render.
    const auto started = std::chrono::steady_clock::now();
    const auto r = run ({ path ("in.wav"), "-o", path ("out.wav") });
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ (0, r.exitCode) << r.err;

    // "real-time factor: F (A s of audio in W s, the whole render; the plug-in's share P s)"
    const double factor = figure (r.out, "real-time factor", 0), audio = figure (r.out, "real-time factor", 1);
    const double whole = figure (r.out, "real-time factor", 2), plugin = figure (r.out, "real-time factor", 3);
    // The input is 48000·4 frames at 48 kHz, so the audio is exactly four seconds.
    EXPECT_DOUBLE_EQ (4.0, audio) << r.out;
    EXPECT_GT (plugin, 0.0) << r.out;
    EXPECT_GE (whole, plugin) << r.out;
    EXPECT_LE (whole, wall) << "the whole render fits in the process's life\n" << r.out;
    // The tolerance is 1% of the factor, but at least 1. For example, a factor of 200 may be off
    // by 2, and a factor of 50 by 1.
    EXPECT_NEAR (audio / whole, factor, std::max (1.0, 0.01 * factor)) << "the factor is the whole render's\n" << r.out;
}
