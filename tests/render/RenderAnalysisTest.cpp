/*
 * Tests the render tool's analysis, sample conversion, report figures and option parsing, each
 * against values worked out here independently: a direct DFT for the FFT, sums of squares for band
 * energy, and chosen integers for conversion. The analysers take arrays of channel pointers
 * through add; the tests call finish before reading wherever a tail shorter than one frame must
 * count. RenderOptions::parse returns an empty optional and fills the error string for every
 * rejected list. The tests share only the sine helper.
 */
#include "Analysis.h"
#include "RenderOptions.h"
#include "ReportImage.h"
#include "SampleConversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// The sine starts at phase zero on the first sample, with samples 1/rate seconds apart, and is
// computed in double and rounded to float per sample.
std::vector<float> sine (double frequency, double amplitude, double rate, int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2 * pi * frequency * i / rate));
    return x;
}
}

TEST (RenderAnalysis, FftMatchesADirectTransform)
{
    // A sine at 0.3 radians per sample plus a staircase of period 5, so few bins are near zero;
    // imaginary parts start at zero.
    std::vector<std::complex<double>> data (64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = { std::sin (0.3 * (double) i) + 0.2 * (double) (i % 5), 0.0 };

    auto expected = data;
    // Direct O(N²) DFT with the exponent e^(-2πikn/N) and no 1/N factor, so fft must use the same
    // sign and scaling to pass the 1e-9 tolerance.
    for (size_t k = 0; k < data.size(); ++k)
    {
        std::complex<double> sum;
        for (size_t n = 0; n < data.size(); ++n)
            sum += data[n] * std::polar (1.0, -2 * pi * (double) (k * n) / (double) data.size());
        expected[k] = sum;
    }

    // fft transforms the vector in place.
    Analysis::fft (data);
    for (size_t k = 0; k < data.size(); ++k)
        EXPECT_NEAR (0.0, std::abs (data[k] - expected[k]), 1e-9) << k;
}

TEST (RenderAnalysis, SpectrumPeaksAtTheToneAndBassEnergyScalesWithLevel)
{
    const double rate = 48000.0;
    Analysis::Spectrum quiet (rate), loud (rate);
    // One second each at 48 kHz: the 60 Hz tone at 0.1 and at 0.2, and a 3 kHz tone at 0.3 added
    // to both, so only the bass differs between the two spectra.
    auto low = sine (60.0, 0.1, rate, 48000), lowLoud = sine (60.0, 0.2, rate, 48000), high = sine (3000.0, 0.3, rate, 48000);

    for (size_t i = 0; i < low.size(); ++i)
    {
        low[i] += high[i];
        lowLoud[i] += high[i];
    }

    const float* a[] = { low.data() };
    const float* b[] = { lowLoud.data() };
    quiet.add (a, 1, (int) low.size());
    loud.add (b, 1, (int) lowLoud.size());

    // Each tone must stand more than 40 dB over a frequency well away from both tones.
    EXPECT_GT (quiet.powerDbAt (60.0), quiet.powerDbAt (300.0) + 40.0);
    EXPECT_GT (quiet.powerDbAt (3000.0), quiet.powerDbAt (1500.0) + 40.0);
    // Twice the amplitude below 150 Hz is four times the energy: +6 dB.
    EXPECT_NEAR (6.02, 10.0 * std::log10 (loud.energyBelow (150.0) / quiet.energyBelow (150.0)), 0.05);
}

TEST (RenderAnalysis, SpectrumSeparates50From70HzAtAnyRate)
{
    for (double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        // 1.5 s at every rate, so the frame count grows with the rate while the tones stay 20 Hz
        // apart.
        const int n = (int) (rate * 1.5);
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) (0.4 * std::sin (2 * pi * 50.0 * i / rate) + 0.4 * std::sin (2 * pi * 70.0 * i / rate));
        const float* channels[] = { x.data() };

        Analysis::Spectrum s (rate);
        s.add (channels, 1, n);
        s.finish();
        // rate / getSize is the bin width in Hz. 65536 at 48 kHz gives about 0.73 Hz, which leaves
        // many bins between 50, 60 and 70 Hz.
        EXPECT_LE (rate / s.getSize(), 3.0) << rate;
        const double peaks = std::min (s.powerDbAt (50.0), s.powerDbAt (70.0));
        // 60 Hz lies halfway between the tones; being more than 20 dB under the weaker peak shows
        // the two did not merge.
        EXPECT_GT (peaks - s.powerDbAt (60.0), 20.0) << rate << " Hz: 50 and 70 Hz run together";
    }
}

TEST (RenderAnalysis, ASignalShorterThanOneFrameStillHasASpectrum)
{
    // 300 samples of a constant 0.5, far shorter than one frame.
    std::vector<float> x (300, 0.5f);
    const float* channels[] = { x.data() };
    Analysis::Spectrum s (48000.0);
    s.add (channels, 1, 300);
    // add alone leaves the short tail unanalysed; only finish takes it in.
    EXPECT_FALSE (s.hasData());
    s.finish();
    EXPECT_TRUE (s.hasData());
    // The constant is DC, so the finished spectrum must show real power near the bottom of the
    // range.
    EXPECT_GT (s.powerDbAt (20.0), -300.0);

    Analysis::Spectrum empty (48000.0);
    empty.finish();
    EXPECT_FALSE (empty.hasData()) << "nothing in, nothing to show";
}

TEST (RenderAnalysis, FiguresNeverPrintANegativeZero)
{
    // Rounded to one decimal, -0.04 would print as -0.0; formatGain prints +0.0 dB instead, while
    // a value just past -0.05 rounds to -0.1.
    EXPECT_EQ (juce::String ("+0.0 dB"), ReportImage::formatGain (-0.04));
    EXPECT_EQ (juce::String ("-0.1 dB"), ReportImage::formatGain (-0.05000001));
    // The result prints with no sign when it rounds to zero at that many decimals, -0.0 included;
    // -3.14 keeps its sign.
    EXPECT_EQ (juce::String ("0.0"), juce::String (ReportImage::noNegativeZero (-0.049, 1), 1));
    EXPECT_EQ (juce::String ("0.0"), juce::String (ReportImage::noNegativeZero (-0.0, 1), 1));
    EXPECT_EQ (juce::String ("-3.1"), juce::String (ReportImage::noNegativeZero (-3.14, 1), 1));
}

TEST (RenderAnalysis, LevelsAndLedSpreadFollowTheBlocks)
{
    Analysis::Levels levels;
    Analysis::LedSpread leds;
    const std::vector<float> full (100, 1.0f), half (100, -0.5f), silent (100, 0.0f);

    // Four blocks of 100 frames, with both channels the same: 1.0, then -0.5, then two of silence.
    for (const auto* block : { &full, &half, &silent, &silent })
    {
        const float* ch[] = { block->data(), block->data() };
        levels.add (ch, 2, 100);
        leds.add (ch, 2, 100);
    }

    // The peak of 1.0 is 0 dB.
    EXPECT_DOUBLE_EQ (0.0, levels.peakDb());
    // RMS is taken over all 400 frames: the squares 1 and 0.25 over four blocks give sqrt(1.25/4)
    // ≈ 0.559, about -5.05 dB.
    EXPECT_NEAR (20.0 * std::log10 (std::sqrt ((1.0 + 0.25) / 4.0)), levels.rmsDb(), 1e-9);
    // LedSpread counts one entry per block. The 1.0 block lands in step 10 and the -0.5 block in
    // step 7, and both silent blocks land in step 1.
    EXPECT_EQ (4, leds.total);
    EXPECT_EQ (1, leds.blocks[10]);
    EXPECT_EQ (1, leds.blocks[7]);
    EXPECT_EQ (2, leds.blocks[1]) << "silence lights one step";
}

TEST (RenderAnalysis, BandEnergyBelowNyquistIsTheSumOfSquares)
{
    // Every sample counts the same, the first and last included, whatever
    // the length against the transform size (65536 at 48 kHz).
    juce::Random random (5);
    // Lengths run from one sample to more than one 65536 transform, and include an odd remainder.
    for (int length : { 1, 1000, 16384, 65536, 100003 })
    {
        std::vector<float> left ((size_t) length), right ((size_t) length);
        double sum = 0.0;
        for (int i = 0; i < length; ++i)
        {
            left[(size_t) i] = random.nextFloat() - 0.5f;
            // The right channel's last sample is 1.0 and the others are at most 0.125, so dropping
            // the final sample would miss by far more than the 1e-9 tolerance.
            right[(size_t) i] = i == length - 1 ? 1.0f : 0.25f * (random.nextFloat() - 0.5f);
            sum += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];
        }

        // An edge of 24001 Hz lies above the 24 kHz Nyquist limit, so the band covers the whole
        // spectrum and, by Parseval, must equal the time-domain sum of squares over both channels.
        Analysis::BandEnergy all (48000.0, 24001.0);
        const float* ch[] = { left.data(), right.data() };
        // Pieces of 777 frames, with a shorter last piece, so frames span several add calls.
        for (int start = 0; start < length; start += 777)
        {
            const float* part[] = { ch[0] + start, ch[1] + start };
            all.add (part, 2, std::min (777, length - start));
        }
        all.finish();
        EXPECT_NEAR (1.0, all.energy() / sum, 1e-9) << length;
    }
}

TEST (RenderAnalysis, BandEnergyHoldsWhatLiesBelowTheEdgeOnly)
{
    // Tones well inside and outside the band, faded in and out over 0.3 s
    // (an abrupt start has energy at every frequency). The band must hold
    // the energy of the low tones, and a tone 40 dB louder just above the
    // edge must not leak in.
    const double rate = 44100.0;
    // Three seconds at 44.1 kHz, with a fade of 13230 samples at each end.
    const int n = 3 * 44100, fade = (int) (0.3 * rate);
    struct Case { std::vector<std::pair<double, double>> low, high; };
    // Each case is a list of tones below the 150 Hz edge and a list above it, given as (frequency,
    // amplitude). Two cases put a 0.01 tone under a 1.0 tone only 20 or 10 Hz past the edge, and
    // the last case has no low tone.
    const Case cases[] = {
        { { { 60.0, 0.5 } }, {} },
        { { { 60.0, 0.5 } }, { { 1000.0, 0.5 } } },
        { { { 40.0, 0.01 } }, { { 170.0, 1.0 } } },
        { { { 130.0, 0.01 } }, { { 160.0, 1.0 } } },
        { {}, { { 300.0, 1.0 } } },
    };

    auto render = [&] (const std::vector<std::pair<double, double>>& tones)
    {
        std::vector<float> x ((size_t) n, 0.0f);
        for (const auto& [f, a] : tones)
        {
            const auto tone = sine (f, a, rate, n);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += tone[i];
        }
        for (int i = 0; i < fade; ++i)
        {
            // g rises from 0 to 1 along a half cosine; the same gain is applied mirrored to the
            // first and last fade samples.
            const auto g = (float) (0.5 - 0.5 * std::cos (pi * i / fade));
            x[(size_t) i] *= g;
            x[(size_t) (n - 1 - i)] *= g;
        }
        return x;
    };

    for (const auto& c : cases)
    {
        const auto low = render (c.low);
        // The expected band energy is the time-domain energy of the low tones alone, fades
        // included.
        double expected = 0.0;
        for (float v : low)
            expected += (double) v * v;

        auto x = render (c.high);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += low[i];

        Analysis::BandEnergy band (rate, 150.0);
        const float* ch[] = { x.data() };
        band.add (ch, 1, n);
        band.finish();

        // With no low tones the expected energy is zero and the log ratio is undefined, so the
        // band energy is bounded at 1e-8 per sample instead.
        if (expected > 0.0)
            EXPECT_NEAR (0.0, 10.0 * std::log10 (band.energy() / expected), 0.01) << c.low.back().first;
        else
            EXPECT_LT (band.energy(), 1e-8 * n) << "a tone above the edge alone";
    }
}

TEST (SampleConversion, EveryIntegerUpTo24BitsSurvivesTheFloatBus)
{
    for (int bits : { 8, 16 })
    {
        // At 8 and 16 bits every value from -2^(bits-1) to 2^(bits-1)-1 is tried.
        const int32_t top = 1 << (bits - 1);
        for (int32_t v = -top; v < top; ++v)
        {
            // The shift goes through uint32_t because left-shifting a negative int32_t is
            // undefined before C++20; it puts the value in the top bits.
            const int32_t left = (int32_t) ((uint32_t) v << (32 - bits));
            // The flag starts true, so the call must clear it.
            bool clipped = true;
            ASSERT_EQ (left, SampleConversion::toLeftJustified (SampleConversion::fromLeftJustified (left), bits, clipped)) << v;
            ASSERT_FALSE (clipped);
        }
    }

    // 24 bits: both ends, around zero and a stride through the rest.
    for (int64_t v = -(1 << 23); v < (1 << 23); v += (v > -(1 << 23) + 300 && v < (1 << 23) - 300 && std::abs (v) > 300) ? 997 : 1)
    {
        // The loop above steps by 1 within 300 of either end and of zero, and by 997 elsewhere.
        const int32_t left = (int32_t) ((uint32_t) v << 8);
        bool clipped = true;
        ASSERT_EQ (left, SampleConversion::toLeftJustified (SampleConversion::fromLeftJustified (left), 24, clipped)) << v;
        ASSERT_FALSE (clipped);
    }
}

TEST (SampleConversion, FloatsAreRoundedAndClippedToTheRange)
{
    // right is the expected value shifted back down to the low bits; clipped is the expected flag.
    struct Case { float in; int bits; int32_t right; bool clipped; };
    const Case cases[] = {
        { 0.5f, 16, 16384, false },
        { 1.0f, 16, 32767, true },           // +1.0 is one step past the top
        { -1.0f, 16, -32768, false },
        { -1.5f, 24, -8388608, true },
        { 2.0f, 24, 8388607, true },
        { 1.5f / 32768.0f, 16, 2, false },   // a tie goes to even
        { 2.5f / 32768.0f, 16, 2, false },
        { -0.4f / 32768.0f, 16, 0, false },
        { INFINITY, 16, 32767, true },
        { -INFINITY, 16, -32768, true },
        { NAN, 16, 0, false },
    };

    for (const auto& c : cases)
    {
        // The flag starts opposite to the expected one, so a call that leaves it untouched fails.
        bool clipped = ! c.clipped;
        const auto left = SampleConversion::toLeftJustified (c.in, c.bits, clipped);
        // An arithmetic right shift recovers the signed value; for example, 0.5 at 16 bits gives
        // 0.5·32768 = 16384.
        EXPECT_EQ (c.right, left >> (32 - c.bits)) << c.in;
        // The 32 - bits low bits must all be zero.
        EXPECT_EQ (0, left & ((1LL << (32 - c.bits)) - 1)) << "left-justified";
        EXPECT_EQ (c.clipped, clipped) << c.in;
    }
}

TEST (RenderOptions, ParsesEveryOptionAndRefusesBadValues)
{
    juce::String error;
    // A full list: level, bass mode, enable off, block size, bit depth, force and an explicit
    // output.
    const auto o = RenderOptions::parse ({ "in.wav", "--level", "0.25", "--bass", "boost", "--enable", "off",
                                           "--block", "64", "--bits", "24", "-f", "-o", "x.wav" }, error);
    ASSERT_TRUE (o.has_value()) << error;
    EXPECT_EQ (0.25f, o->level);
    EXPECT_EQ (RenderOptions::BassMode::boost, o->bass);
    EXPECT_FALSE (o->enable);
    EXPECT_EQ (64, o->blockSize);
    EXPECT_EQ (24, o->bitDepth);
    EXPECT_TRUE (o->force);
    EXPECT_FALSE (o->acceptTruncated);
    EXPECT_TRUE (RenderOptions::parse ({ "in.wav", "--accept-truncated" }, error)->acceptTruncated);
    EXPECT_EQ (juce::String ("x.wav"), o->resolvedOutput().getFileName());

    const auto defaults = RenderOptions::parse ({ "song.flac" }, error);
    ASSERT_TRUE (defaults.has_value());
    // Without -o, the output is the input's stem plus -humbel.wav; with no input at all, it is
    // humbel-demo.wav.
    EXPECT_EQ (juce::String ("song-humbel.wav"), defaults->resolvedOutput().getFileName());
    EXPECT_EQ (juce::String ("humbel-demo.wav"), RenderOptions::parse ({}, error)->resolvedOutput().getFileName());
    EXPECT_EQ (32, defaults->bitDepth);

    // The output's extension chooses the format, and with it the default depth.
    struct Format { const char* name; OutputFormat::Kind kind; int bits; };
    // The extension is matched ignoring case: FLAC and AIFF default to 24 bits and WAV to 32.
    for (const auto& f : { Format { "x.FLAC", OutputFormat::Kind::flac, 24 }, Format { "x.aiff", OutputFormat::Kind::aiff, 24 },
                           Format { "x.Wav", OutputFormat::Kind::wav, 32 } })
    {
        const auto parsed = RenderOptions::parse ({ "in.wav", "-o", f.name }, error);
        ASSERT_TRUE (parsed.has_value()) << error;
        EXPECT_EQ (f.kind, parsed->format) << f.name;
        EXPECT_EQ (f.bits, parsed->bitDepth) << f.name;
    }
    // An explicit --bits overrides the format's default; AIFF accepts 8.
    EXPECT_EQ (8, RenderOptions::parse ({ "-o", "x.aiff", "--bits", "8" }, error)->bitDepth);

    // --name=value, and -- before inputs that look like options.
    const auto inline_ = RenderOptions::parse ({ "--level=0.5", "--bass=off", "--output=a=b.flac", "--no-picture", "--", "-in.wav" }, error);
    ASSERT_TRUE (inline_.has_value()) << error;
    EXPECT_EQ (0.5f, inline_->level);
    EXPECT_EQ (RenderOptions::BassMode::off, inline_->bass);
    EXPECT_EQ (juce::String ("a=b.flac"), inline_->output.getFileName());
    EXPECT_EQ (juce::String ("-in.wav"), inline_->input.getFileName());
    EXPECT_FALSE (inline_->picture);
    EXPECT_TRUE (RenderOptions::parse ({ "--version" }, error)->version);
    // Any decimal form of 0.5 that fills the whole argument is accepted, exponents included.
    for (const auto* number : { ".5", "5e-1", "+0.5", "0.50" })
        EXPECT_EQ (0.5f, RenderOptions::parse ({ "--level", number }, error)->level) << number;
    EXPECT_EQ (1000, RenderOptions::parse ({ "--block", "1e3" }, error)->blockSize);
    EXPECT_TRUE (RenderOptions::parse ({ "--bench", "--plugin=x.vst3" }, error)->bench);

    // "-" as input and as output means standard input and standard output, and the format defaults
    // to WAV.
    const auto pipes = RenderOptions::parse ({ "-", "-o", "-" }, error);
    ASSERT_TRUE (pipes.has_value()) << error;
    EXPECT_TRUE (pipes->fromStdin && pipes->toStdout);
    EXPECT_EQ (OutputFormat::Kind::wav, pipes->format);

    // Every list here must give no options and set an error. They cover numbers that are out of
    // range or only partly numeric, unknown values and options, several inputs with one file or
    // stdout as output, empty names, extensions that name no format, bit depths the format cannot
    // take, and --bench combined with inputs or output settings.
    for (const auto& bad : std::vector<juce::StringArray> {
             { "--level", "-0.1" }, { "--level", "1.0001" }, { "--level", "nan" }, { "--level" },
             { "--block", "2.5" }, { "--block", "65537" }, { "--bits", "20" }, { "--bass", "ON" },
             { "--enable", "yes" }, { "a.wav", "b.wav", "-o", "x.wav" }, { "a.wav", "b.wav", "-o", "-" }, { "a.wav", "-" }, { "--what" }, { "-o", "" }, { "-o", "folder/" },
             { "" }, { "--plugin", "" }, { "-o", "x.mp3" }, { "-o", "x" }, { "-o", "x.flac", "--bits", "32" },
             { "-o", "x.aiff", "--bits", "32" }, { "-" }, { "a.wav", "-", "-o", "-" }, { "-", "-", "-o", "-" },
             { "--force=yes" }, { "--level=" }, { "--jobs", "0" }, { "--jobs", "1.5" }, { "--", "" }, { "--bench", "a.wav" },
             { "--bench", "--level", "0.5" }, { "--bench", "-o", "x.wav" }, { "--bits", "8" }, { "-o", "x.flac", "--bits", "8" },
             // Only a whole argument that is a number: these once read as 0, 0.5 or 5.
             { "--level", "-" }, { "--level", "." }, { "--level", "e" }, { "--level", "0.5.5" }, { "--level", "1e" },
             { "--level", "+-0" }, { "--block", "5-3" }, { "--block", "64e" }, { "--jobs", "2-1" }, { "--jobs", "2+2" } })
    {
        // The error is cleared so that a message left by an earlier case cannot satisfy the check.
        error = {};
        EXPECT_FALSE (RenderOptions::parse (bad, error).has_value()) << bad.joinIntoString (" ");
        EXPECT_TRUE (error.isNotEmpty());
    }
}
