// The picture humbel-render writes beside its output, read back from the
// PNG: what it draws must be what the file holds.
#include "RenderToolFixture.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

using namespace RenderToolFixture;

namespace
{
constexpr double pi = 3.141592653589793;

// The picture's layout: the spectrum panel, on a log axis from 20 Hz to
// 20 kHz (or the Nyquist frequency), 78 dB high; the two waveform panels.
constexpr int plotLeft = 70, plotWidth = 1110, plotTop = 92, plotHeight = 370;
constexpr int inWaveTop = 494, outWaveTop = 628, waveHeight = 124;
constexpr double pixelsPerDb = plotHeight / 78.0;

const juce::Colour panelColour (0xff1f2229), inputColour (0xff6f9bd8), outputColour (0xffffa43a), labelColour (0xffa9afbd), clipColour (0xffff4040);

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) < 24 && std::abs (a.getGreen() - b.getGreen()) < 24 && std::abs (a.getBlue() - b.getBlue()) < 24;
}

bool isCurve (juce::Colour c) { return near (c, inputColour) || near (c, outputColour); }

int xForFrequency (double f, double rate)
{
    const double top = std::min (20000.0, rate / 2.0);
    return plotLeft + (int) std::lround (plotWidth * std::log (f / 20.0) / std::log (top / 20.0));
}

// The topmost curve pixel in columns x - 4 .. x + 4 of the spectrum panel.
int curveTop (const juce::Image& image, int x)
{
    for (int y = plotTop; y < plotTop + plotHeight; ++y)
        for (int dx = -4; dx <= 4; ++dx)
            if (isCurve (image.getPixelAt (x + dx, y)))
                return y;
    return plotTop + plotHeight;
}

juce::AudioBuffer<float> sines (int frames, double rate, const std::vector<double>& frequencies, double amplitude, bool opposite)
{
    juce::AudioBuffer<float> a (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        double v = 0.0;
        for (double f : frequencies)
            v += amplitude * std::sin (2 * pi * f * i / rate);
        a.setSample (0, i, (float) v);
        a.setSample (1, i, (float) (opposite ? -v : v));
    }
    return a;
}
} // namespace

TEST_F (RenderTool, EqualTonesDrawEqualPeaksAtTheirLevel)
{
    // Each drawn point stands for every bin under it, so no tone falls
    // between the points or between two bins. Tones of amplitude 0.1 are at
    // -20 dB relative to a full-scale sine; the scale's top is -18 dB.
    const std::vector<double> tones { 100, 300, 1000, 3000, 5000, 8000 };
    for (int rate : { 44100, 192000 })
    {
        writeFloatWav (dir.getChildFile ("in.wav"), sines (rate * 2, rate, tones, 0.1, false), rate);
        const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--force", "--enable", "off" });
        ASSERT_EQ (0, r.exitCode) << r.err;
        const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("out.png"));

        const double expected = plotTop + 2.0 * pixelsPerDb;   // -20 dB under a top of -18 dB
        for (double f : tones)
            EXPECT_NEAR (expected, curveTop (image, xForFrequency (f, rate)), 0.45 * pixelsPerDb + 1.0)
                << f << " Hz at " << rate << " Hz: within 0.45 dB and the stroke's pixel";
    }
}

TEST_F (RenderTool, SideContentShowsInTheSpectrumAndTheWaveform)
{
    // 60 Hz at -6 dBFS, in opposite phase on the two channels: the channels'
    // mean is silence, but the file is not.
    writeFloatWav (dir.getChildFile ("side.wav"), sines (44100 * 2, 44100, { 60.0 }, 0.5, true), 44100);
    const auto r = run ({ path ("side.wav"), "-o", path ("out.wav"), "--enable", "off" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("out.png"));

    // The peak at the top of the scale (-6 dB), nothing at 1 kHz.
    EXPECT_LE (curveTop (image, xForFrequency (60.0, 44100)), plotTop + 3);
    EXPECT_GT (curveTop (image, xForFrequency (1000.0, 44100)), plotTop + plotHeight - 10);

    // The input waveform spans -0.5 .. 0.5 of its panel.
    int highest = inWaveTop + waveHeight, lowest = inWaveTop;
    for (int y = inWaveTop; y < inWaveTop + waveHeight; ++y)
        for (int x = plotLeft + 200; x < plotLeft + 900; x += 7)
            if (near (image.getPixelAt (x, y), inputColour))
            {
                highest = std::min (highest, y);
                lowest = std::max (lowest, y);
            }
    EXPECT_NEAR (0.5 * waveHeight, lowest - highest, 4.0);

    // No label inside the panel (found by its colour): right of 300 Hz its
    // upper rows hold nothing but the grid, since the curve there is at the
    // bottom.
    int panelTop = 30;
    while (panelTop < plotTop + 10 && image.getPixelAt (plotLeft + plotWidth - 3, panelTop) != panelColour)
        ++panelTop;
    EXPECT_NEAR (plotTop, panelTop, 1) << "the top grid line may cover its first row";
    int drawn = 0;
    for (int y = panelTop; y < panelTop + 60; ++y)
        for (int x = xForFrequency (300.0, 44100); x < plotLeft + plotWidth; ++x)
            drawn += isCurve (image.getPixelAt (x, y)) || near (image.getPixelAt (x, y), labelColour) ? 1 : 0;
    EXPECT_EQ (0, drawn) << "the legend and the band's figures stand above the panel";
}

TEST_F (RenderTool, FullScaleIsMarkedAndTheWaveformsHaveATimeAxis)
{
    // Over full scale for the first half second, then well under.
    struct Case { double firstHalf; bool marked; };
    for (const auto& c : { Case { 1.5, true }, Case { 0.5, false } })
    {
        auto audio = sines (48000 * 3, 48000, { 440.0 }, 0.5, false);
        audio.applyGain (0, 24000, (float) (c.firstHalf / 0.5));
        writeFloatWav (dir.getChildFile ("in.wav"), audio, 48000);
        const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--force", "--enable", "off" });
        ASSERT_EQ (0, r.exitCode) << r.err;
        const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("out.png"));

        for (int top : { inWaveTop, outWaveTop })
        {
            int marks = 0;
            for (int y : { top + 1, top + waveHeight - 2 })
                for (int x = plotLeft; x < plotLeft + plotWidth; ++x)
                    marks += near (image.getPixelAt (x, y), clipColour) ? 1 : 0;
            if (c.marked)
                EXPECT_GT (marks, 2 * 150) << "both edges over the first sixth, panel at " << top;
            else
                EXPECT_EQ (0, marks) << "panel at " << top;
        }

        // Seconds under the output waveform.
        int text = 0;
        for (int y = outWaveTop + waveHeight + 2; y < outWaveTop + waveHeight + 18; ++y)
            for (int x = plotLeft - 20; x < plotLeft + plotWidth + 20; ++x)
                text += near (image.getPixelAt (x, y), labelColour) ? 1 : 0;
        EXPECT_GT (text, 100) << "labels of the time axis";
    }
}
