// humbel-render's integer output as other programs and ears meet it: the
// WAV header readers expect, TPDF dither by sox's rule, repeatable, and the
// summary's word on the default Level.
#include "RenderToolFixture.h"

using namespace RenderToolFixture;

namespace
{
// The format chunk's tag and size, straight from the header.
std::pair<int, int> formatTagAndSize (const juce::File& wav)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (wav.loadFileAsData (bytes));
    const auto* p = static_cast<const char*> (bytes.getData());
    EXPECT_EQ (0, std::memcmp (p + 12, "fmt ", 4));
    return { juce::ByteOrder::littleEndianShort (p + 20), (int) juce::ByteOrder::littleEndianInt (p + 16) };
}

// A slow sine a few steps of 16 bits high: rounding alone leaves an error
// that follows the signal.
juce::AudioBuffer<float> quietSine (int channels, int frames)
{
    juce::AudioBuffer<float> a (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            a.setSample (c, i, (float) (3.3 / 32768.0 * std::sin (2 * 3.141592653589793 * 97.0 * i / 48000.0 + c)));
    return a;
}
} // namespace

TEST_F (RenderTool, SixteenBitWavHasThePlainPcmHeader)
{
    struct Case { int channels; const char* bits; int tag, size; };
    const Case cases[] = {
        { 1, "16", 1, 16 }, { 2, "16", 1, 16 },           // as sox writes them
        { 1, "24", 0xfffe, 40 }, { 2, "24", 0xfffe, 40 }, // deeper: extensible, with its valid bits
        { 2, "32", 3, 18 },                               // float
    };
    for (const auto& c : cases)
    {
        writeFloatWav (dir.getChildFile ("in.wav"), music (c.channels, 4801, 44100), 44100);
        const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--bits", c.bits, "--force", "--quiet", "--no-picture" });
        ASSERT_EQ (0, r.exitCode) << r.err;
        const auto [tag, size] = formatTagAndSize (dir.getChildFile ("out.wav"));
        EXPECT_EQ (c.tag, tag) << c.channels << " channels, " << c.bits << " bits";
        EXPECT_EQ (c.size, size) << c.channels << " channels, " << c.bits << " bits";
        EXPECT_EQ (4801, readWav (dir.getChildFile ("out.wav")).frames());

        // Python's wave module reads integer PCM only with the plain tag.
        if (std::string (c.bits) == "16")
        {
            const auto command = "python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); sys.exit(0 if w.getnframes() == 4801 and "
                                 "w.getsampwidth() == 2 else 1)' '" + path ("out.wav") + "' 2>/dev/null";
            EXPECT_EQ (0, std::system (command.c_str())) << c.channels << " channels";
        }
    }
}

TEST_F (RenderTool, DitherFollowsSoxsRule)
{
    // Dithered or not is told apart by the written samples against the
    // float render rounded: plain rounding matches it everywhere.
    std::vector<int32_t> ints16, ints24;
    {
        const auto sine = quietSine (2, 48000);
        juce::Random random (9);
        for (int i = 0; i < 48000; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const double x = sine.getSample (c, i) * 200.0 + 0.01 * (random.nextDouble() - 0.5);
                ints16.push_back ((int32_t) std::lround (x * 32767.0));
                ints24.push_back ((int32_t) std::lround (x * 8388607.0));
            }
    }
    writeIntWav (dir.getChildFile ("in16.wav"), ints16, 2, 16, 48000);
    writeIntWav (dir.getChildFile ("in24.wav"), ints24, 2, 24, 48000);
    writeFloatWav (dir.getChildFile ("in32.wav"), music (2, 48000, 48000), 48000);

    struct Case { const char* input; const char* enable; const char* bits; const char* dither; bool dithered; };
    const Case cases[] = {
        { "in16.wav", "off", "16", "auto", false },   // the input's own depth, untouched: stays exact
        { "in24.wav", "off", "16", "auto", true },    // depth reduced
        { "in32.wav", "off", "16", "auto", true },
        { "in16.wav", "on", "16", "auto", true },     // the effect made new samples
        { "in32.wav", "on", "24", "auto", false },    // 24 bits: never
        { "in32.wav", "on", "16", "none", false },    // asked for rounding
        { "in24.wav", "off", "16", "none", false },
    };
    for (const auto& c : cases)
    {
        const auto label = std::string (c.input) + ", effect " + c.enable + ", " + c.bits + " bits, dither " + c.dither;
        const auto reference = run ({ path (c.input), "-o", path ("float.wav"), "--enable", c.enable, "--level", "0.5",
                                      "--bits", "32", "--force", "--quiet", "--no-picture" });
        ASSERT_EQ (0, reference.exitCode) << reference.err;
        const auto r = run ({ path (c.input), "-o", path ("int.wav"), "--enable", c.enable, "--level", "0.5", "--bits", c.bits,
                              "--dither", c.dither, "--force", "--no-picture" });
        ASSERT_EQ (0, r.exitCode) << label << ": " << r.err;

        const auto exact = readWav (dir.getChildFile ("float.wav")).samples, written = readWav (dir.getChildFile ("int.wav")).samples;
        const double top = std::ldexp (1.0, std::atoi (c.bits) - 1);
        long long differ = 0, total = 0;
        for (size_t ch = 0; ch < exact.size(); ++ch)
            for (size_t i = 0; i < exact[ch].size(); ++i, ++total)
                differ += written[ch][i] * top != std::clamp (std::nearbyint (exact[ch][i] * top), -top, top - 1) ? 1 : 0;
        if (c.dithered)
            EXPECT_GT (differ, total / 5) << label;
        else
            EXPECT_EQ (0, differ) << label;
        EXPECT_EQ (c.dithered, r.out.find ("dithered to 16 bits") != std::string::npos) << label << ":\n" << r.out;
    }

    // The exact case is the input itself, bit for bit.
    const auto r = run ({ path ("in16.wav"), "-o", path ("same.wav"), "--enable", "off", "--bits", "16", "--quiet" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    EXPECT_TRUE (readWav (dir.getChildFile ("in16.wav")).data == readWav (dir.getChildFile ("same.wav")).data);
}

TEST_F (RenderTool, DitherIsTriangularNoiseOfOneStepEachWay)
{
    // The effect off and a float input: the written value minus the input
    // (in 16-bit steps) is the dither plus the rounding: zero mean, within
    // ±1.5 steps, variance 1/6 + 1/12 = 1/4, and independent of the signal.
    const auto sine = quietSine (2, 96000);
    writeFloatWav (dir.getChildFile ("in.wav"), sine, 48000);
    const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--enable", "off", "--bits", "16", "--quiet", "--no-picture" });
    ASSERT_EQ (0, r.exitCode) << r.err;

    const auto written = readWav (dir.getChildFile ("out.wav")).samples;
    double sum = 0.0, squares = 0.0, withSignal = 0.0, signalSquares = 0.0, worst = 0.0;
    long long n = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < sine.getNumSamples(); ++i, ++n)
        {
            const double x = sine.getSample (c, i) * 32768.0, e = written[(size_t) c][(size_t) i] * 32768.0 - x;
            sum += e;
            squares += e * e;
            withSignal += e * x;
            signalSquares += x * x;
            worst = std::max (worst, std::abs (e));
        }
    const double mean = sum / (double) n, variance = squares / (double) n - mean * mean;
    EXPECT_NEAR (0.0, mean, 0.01);
    EXPECT_NEAR (0.25, variance, 0.01) << "rounding alone gives 1/12";
    EXPECT_LT (worst, 1.5);
    EXPECT_LT (std::abs (withSignal) / std::sqrt (squares * signalSquares), 0.01) << "the error does not follow the signal";
}

TEST_F (RenderTool, DitherIsRepeatablePerFileWhateverTheJobsOrOrder)
{
    // Two inputs with the same samples under other names: each has its own
    // noise; every run, single or batch, in any order and number of jobs,
    // writes the same files.
    const auto audio = music (2, 30000, 48000);
    writeFloatWav (dir.getChildFile ("a.wav"), audio, 48000);
    writeFloatWav (dir.getChildFile ("b.wav"), audio, 48000);
    for (const char* folder : { "one", "two", "alone" })
        ASSERT_TRUE (dir.getChildFile (folder).createDirectory());

    const std::vector<std::string> common { "--bits", "16", "--level", "0.5", "--quiet", "--no-picture" };
    auto withCommon = [&] (std::vector<std::string> args)
    {
        args.insert (args.end(), common.begin(), common.end());
        return args;
    };
    ASSERT_EQ (0, run (withCommon ({ path ("a.wav"), path ("b.wav"), "-o", path ("one"), "--jobs", "1" })).exitCode);
    ASSERT_EQ (0, run (withCommon ({ path ("b.wav"), path ("a.wav"), "-o", path ("two"), "--jobs", "2" })).exitCode);
    ASSERT_EQ (0, run (withCommon ({ path ("a.wav"), "-o", path ("alone/a-humbel.wav") })).exitCode);

    auto data = [&] (const std::string& name) { return readWav (dir.getChildFile (name)).data; };
    EXPECT_EQ (data ("one/a-humbel.wav"), data ("two/a-humbel.wav"));
    EXPECT_EQ (data ("one/b-humbel.wav"), data ("two/b-humbel.wav"));
    EXPECT_EQ (data ("one/a-humbel.wav"), data ("alone/a-humbel.wav"));
    EXPECT_NE (data ("one/a-humbel.wav"), data ("one/b-humbel.wav")) << "each file has its own noise";
}

TEST_F (RenderTool, ClippedSamplesAreCountedAfterDither)
{
    // A constant one step below full scale: the dither pushes it over in
    // the one case of eight where it adds half a step or more.
    juce::AudioBuffer<float> level (1, 96000);
    for (int i = 0; i < level.getNumSamples(); ++i)
        level.setSample (0, i, 32767.0f / 32768.0f);
    writeFloatWav (dir.getChildFile ("in.wav"), level, 48000);

    const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--enable", "off", "--bits", "16", "--no-picture" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    const auto clipped = figure (r.out, "samples clipped at full scale in the 16-bit output");
    EXPECT_NEAR (96000.0 / 8.0, clipped, 600.0) << r.out;

    long long atTop = 0;
    const auto written = readWav (dir.getChildFile ("out.wav"));
    for (double x : written.samples[0])
        atTop += x * 32768.0 == 32767.0 ? 1 : 0;
    EXPECT_GE ((double) atTop, clipped) << "every clipped sample is written at full scale";
}

TEST_F (RenderTool, TheSummarySaysWhenLevelOneAddsNoBass)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 9600, 48000), 48000);
    writeFloatWav (dir.getChildFile ("in2.wav"), music (1, 9600, 48000), 48000);
    const std::string note = "Level 1 adds no bass";

    struct Case { std::vector<std::string> args; bool said; };
    const Case cases[] = {
        { { path ("in.wav") }, true },                               // the default Level
        { { path ("in.wav"), "--level", "1", "--bass", "boost" }, true },
        { { path ("in.wav"), "--level", "0.5" }, false },
        { { path ("in.wav"), "--enable", "off" }, false },           // nothing is synthesised anyway
        { { path ("in.wav"), path ("in2.wav") }, true },             // a batch says it under its table
        { { path ("in.wav"), path ("in2.wav"), "--level", "0.99" }, false },
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.insert (args.end(), { "--force", "--no-picture" });
        const auto r = run (args);
        ASSERT_EQ (0, r.exitCode) << r.err;
        const auto at = r.out.find (note);
        EXPECT_EQ (c.said, at != std::string::npos) << r.out;
        if (at != std::string::npos)
            EXPECT_NE (std::string::npos, r.out.find ("--level", at)) << "and how to ask for some: " << r.out;
    }
    const auto quiet = run ({ path ("in.wav"), "--force", "--quiet" });
    EXPECT_EQ ("", quiet.out);
}
