/*
 * Tests the render tool's analysis and its option parser. They check the FFT against a direct
 * transform, the spectrum's peaks and low-band energy, and the level and LED-step tallies over
 * blocks. RenderOptions::parse is checked with good arguments, defaults and bad arguments.
 */
#include "Analysis.h"
#include "RenderOptions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// Each sample is amplitude * sin(2 pi f i / rate). The callers pass n equal to the rate, so each
// signal is one second long.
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
    // 64 points, with the imaginary parts zero. A sine plus a ramp that repeats every 5 samples
    // spreads energy over many bins.
    std::vector<std::complex<double>> data (64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = { std::sin (0.3 * (double) i) + 0.2 * (double) (i % 5), 0.0 };

    auto expected = data;
    for (size_t k = 0; k < data.size(); ++k)
    {
        std::complex<double> sum;
        for (size_t n = 0; n < data.size(); ++n)
            sum += data[n] * std::polar (1.0, -2 * pi * (double) (k * n) / (double) data.size());
        expected[k] = sum;
    }

    Analysis::fft (data);
    for (size_t k = 0; k < data.size(); ++k)
        EXPECT_NEAR (0.0, std::abs (data[k] - expected[k]), 1e-9) << k;
}

TEST (RenderAnalysis, SpectrumPeaksAtTheToneAndBassEnergyScalesWithLevel)
{
    const double rate = 48000.0;
    Analysis::Spectrum quiet (rate), loud (rate);
    // Both signals share the 3000 Hz tone at 0.3; only the 60 Hz amplitude differs, 0.1 against
    // 0.2. The energy below 150 Hz therefore comes from the 60 Hz tone alone, and its ratio is 20
    // * log10(2), about 6.02 dB.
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

    // Each tone's bin must stand more than 40 dB above a frequency well away from both tones.
    EXPECT_GT (quiet.powerDbAt (60.0), quiet.powerDbAt (300.0) + 40.0);
    EXPECT_GT (quiet.powerDbAt (3000.0), quiet.powerDbAt (1500.0) + 40.0);
    // Twice the amplitude below 150 Hz is four times the energy: +6 dB.
    EXPECT_NEAR (6.02, 10.0 * std::log10 (loud.energyBelow (150.0) / quiet.energyBelow (150.0)), 0.05);
}

TEST (RenderAnalysis, LevelsAndLedSpreadFollowTheBlocks)
{
    Analysis::Levels levels;
    Analysis::LedSpread leds;
    const std::vector<float> full (100, 1.0f), half (100, -0.5f), silent (100, 0.0f);

    // Four 100-sample blocks on two channels: full scale, -0.5, and two silent blocks.
    for (const auto* block : { &full, &half, &silent, &silent })
    {
        const float* ch[] = { block->data(), block->data() };
        levels.add (ch, 2, 100);
        leds.add (ch, 2, 100);
    }

    // The peak is 1.0, or 0 dB. The mean square over all blocks is (1 + 0.25 + 0 + 0) / 4 =
    // 0.3125, so the RMS is about -5.05 dB.
    EXPECT_DOUBLE_EQ (0.0, levels.peakDb());
    EXPECT_NEAR (20.0 * std::log10 (std::sqrt ((1.0 + 0.25) / 4.0)), levels.rmsDb(), 1e-9);
    // One tally per block. The counts 10, 7 and 1 are the same as the MeterMappings rows for the
    // levels 1.0, 0.5 and 0.
    EXPECT_EQ (4, leds.total);
    EXPECT_EQ (1, leds.blocks[10]);
    EXPECT_EQ (1, leds.blocks[7]);
    EXPECT_EQ (2, leds.blocks[1]) << "silence lights one step";
}

TEST (RenderOptions, ParsesEveryOptionAndRefusesBadValues)
{
    juce::String error;
    // Every option is set away from its default, and -o names the output file.
    const auto o = RenderOptions::parse ({ "in.wav", "--level", "0.25", "--bass", "boost", "--enable", "off",
                                           "--block", "64", "--bits", "24", "-f", "-o", "x.wav" }, error);
    ASSERT_TRUE (o.has_value()) << error;
    EXPECT_EQ (0.25f, o->level);
    EXPECT_EQ (RenderOptions::BassMode::boost, o->bass);
    EXPECT_FALSE (o->enable);
    EXPECT_EQ (64, o->blockSize);
    EXPECT_EQ (24, o->bitDepth);
    EXPECT_TRUE (o->force);
    EXPECT_EQ (juce::String ("x.wav"), o->resolvedOutput().getFileName());

    const auto defaults = RenderOptions::parse ({ "song.flac" }, error);
    ASSERT_TRUE (defaults.has_value());
    EXPECT_EQ (juce::String ("song-humbel.wav"), defaults->resolvedOutput().getFileName());
    EXPECT_EQ (juce::String ("humbel-demo.wav"), RenderOptions::parse ({}, error)->resolvedOutput().getFileName());

    // Each case must be refused with a message: a level outside 0 to 1, NaN or a missing value; a
    // fractional or too large block size; an unsupported bit depth; a bass mode in the wrong case;
    // an unknown enable word; two inputs; and an unknown flag. The error is cleared first, so a
    // message left by the previous case cannot satisfy the check.
    for (const auto& bad : std::vector<juce::StringArray> {
             { "--level", "-0.1" }, { "--level", "1.0001" }, { "--level", "nan" }, { "--level" },
             { "--block", "2.5" }, { "--block", "65537" }, { "--bits", "20" }, { "--bass", "ON" },
             { "--enable", "yes" }, { "a.wav", "b.wav" }, { "--what" } })
    {
        error = {};
        EXPECT_FALSE (RenderOptions::parse (bad, error).has_value()) << bad.joinIntoString (" ");
        EXPECT_TRUE (error.isNotEmpty());
    }
}
