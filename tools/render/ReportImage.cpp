/*
 * Draws a fixed-size report picture from a RenderReport and writes it as PNG. draw lays out a
 * title, a settings line, a spectrum panel comparing input and output with the band below bassEdge
 * shaded, and two waveform panels built from the envelopes, with time labels under the lower one.
 * The helpers are called in painting order, so later fills and strokes cover earlier ones.
 * formatGain and noNegativeZero turn figures into text for the spectrum legend.
 */
#include "ReportImage.h"

#include <cmath>

namespace ReportImage
{
namespace
{
const juce::Colour background (0xff16181d);
const juce::Colour panel (0xff1f2229);
const juce::Colour grid (0xff343844);
const juce::Colour label (0xffa9afbd);
const juce::Colour inputColour (0xff6f9bd8);
const juce::Colour outputColour (0xffffa43a);
const juce::Colour bassShade (0x22ffa43a);
const juce::Colour clipColour (0xffff4040);

constexpr double minFreq = 20.0;
// Taken from RenderReport so that the shaded band is the band that bassGainDb and
// bassShareChangeDb measure.
constexpr double bassEdge = RenderReport::bassEdge;

float xForFrequency (double f, double maxFreq, juce::Rectangle<float> area)
{
    // Logarithmic mapping: minFreq lands on the left edge and maxFreq on the right. With maxFreq
    // 20000, 632 Hz lands halfway, since log(31.6)/log(1000) is 0.5.
    return area.getX() + area.getWidth() * (float) (std::log (f / minFreq) / std::log (maxFreq / minFreq));
}

juce::String frequencyText (double f)
{
    // Whole thousands and anything from 10 kHz up get no decimal; other values get one, so 1500
    // reads "1.5k". Values below 1000 are truncated to an integer.
    return f >= 1000.0 ? juce::String (f / 1000.0, f >= 10000.0 ? 0 : (std::fmod (f, 1000.0) == 0.0 ? 0 : 1)) + "k"
                       : juce::String ((int) f);
}

// Every drawn point stands for all the bins under its pixel column.
std::vector<double> columnLevels (const Analysis::Spectrum& s, double maxFreq, juce::Rectangle<float> area)
{
    const auto columns = (int) area.getWidth();
    std::vector<double> levels ((size_t) columns);
    // Each column x covers minFreq·e^(ratio·x) to minFreq·e^(ratio·(x+1)), so the columns tile 20
    // Hz to maxFreq with no gaps or overlaps.
    const double ratio = std::log (maxFreq / minFreq) / columns;
    for (int x = 0; x < columns; ++x)
        levels[(size_t) x] = s.peakLevelDb (minFreq * std::exp (ratio * x), minFreq * std::exp (ratio * (x + 1)));
    return levels;
}

void drawSpectrum (juce::Graphics& g, juce::Rectangle<float> area, const RenderReport& r)
{
    g.setColour (panel);
    g.fillRect (area);

    // Nothing above the Nyquist frequency exists to show.
    const double maxFreq = std::min (20000.0, r.inSpectrum.getSampleRate() / 2.0);
    auto xFor = [&] (double f) { return xForFrequency (f, maxFreq, area); };

    // With no spectrum the panel shows only a note, and the scale below is never computed.
    if (! r.inSpectrum.hasData())
    {
        g.setColour (label);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText ("no audio", area, juce::Justification::centred);
        return;
    }

    // Both curves come from the same area, so in and out have the same length, which the loop
    // below relies on.
    const auto in = columnLevels (r.inSpectrum, maxFreq, area), out = columnLevels (r.outSpectrum, maxFreq, area);

    // Top of the scale: the loudest point of either curve, rounded up to
    // 6 dB. The labels are levels, relative to a full-scale sine, so that
    // two pictures compare.
    double top = -300.0;
    for (size_t x = 0; x < in.size(); ++x)
        top = std::max ({ top, in[x], out[x] });
    // For example, a loudest point of -7.5 dB gives ceil(-1.25)·6 = -6.
    top = std::ceil (top / 6.0) * 6.0;
    // The panel shows 78 dB below top; anything quieter is pinned to the bottom edge by the clamp
    // in yFor.
    constexpr double range = 78.0;

    // With top at -6, a level of -45 dB sits halfway down, since 39/78 is 0.5.
    auto yFor = [&] (double db) { return area.getY() + area.getHeight() * (float) juce::jlimit (0.0, 1.0, (top - db) / range); };

    g.setColour (bassShade);
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (area.getX(), area.getY(), xFor (bassEdge), area.getBottom()));

    g.setFont (13.0f);
    double lastMark = 0.0;
    for (double f : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        // The 1.0001 margin keeps the 20 kHz mark when maxFreq is exactly 20000.
        if (f > maxFreq * 1.0001)
            break;
        lastMark = f;
        const float x = xFor (f);
        g.setColour (grid);
        g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
        g.setColour (label);
        g.drawText (frequencyText (f), juce::Rectangle<float> (x - 30, area.getBottom() + 2, 60, 16), juce::Justification::centred);
    }

    // The axis ends at the Nyquist frequency: say where, if that is no mark.
    if (maxFreq > lastMark * 1.25)
    {
        // At a 32 kHz sample rate maxFreq is 16000, the last mark is 10000, and 16000 exceeds
        // 12500, so "16k" is drawn at the right edge.
        g.setColour (label);
        g.drawText (frequencyText (maxFreq), juce::Rectangle<float> (area.getRight() - 40, area.getBottom() + 2, 40, 16),
                    juce::Justification::centredRight);
    }

    // Grid every 12 dB from top through top-72: seven lines, because top-84 falls outside the 78
    // dB range.
    for (double db = top; db >= top - range; db -= 12.0)
    {
        const float y = yFor (db);
        g.setColour (grid);
        g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
        g.setColour (label);
        g.drawText (juce::String ((int) db) + " dB", juce::Rectangle<float> (area.getX() - 58, y - 8, 52, 16), juce::Justification::centredRight);
    }

    auto curve = [&] (const std::vector<double>& levels)
    {
        juce::Path p;
        for (size_t x = 0; x < levels.size(); ++x)
        {
            // Each point sits at the centre of its pixel column.
            const auto point = juce::Point<float> (area.getX() + (float) x + 0.5f, yFor (levels[x]));
            if (x == 0) p.startNewSubPath (point); else p.lineTo (point);
        }
        return p;
    };

    g.setColour (inputColour);
    // Output is stroked after input and thicker, so it stays visible where the curves meet.
    g.strokePath (curve (in), juce::PathStrokeType (1.6f));
    g.setColour (outputColour);
    g.strokePath (curve (out), juce::PathStrokeType (2.0f));

    // The band edge, marked; its figures and the legend stand above the
    // panel, where no curve can cover them.
    const float edge = xFor (bassEdge);
    g.setColour (outputColour.withAlpha (0.8f));
    g.drawVerticalLine ((int) edge, area.getY(), area.getBottom());

    const float legendY = area.getY() - 24.0f;
    g.setFont (13.0f);
    g.setColour (label);
    g.drawText ("dB re full-scale sine", juce::Rectangle<float> (area.getX(), legendY, 160, 18), juce::Justification::centredLeft);
    g.setColour (outputColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    // A NaN figure, meaning no input energy below the edge, prints as formatGain's note instead of
    // a number.
    g.drawText ("below 150 Hz: " + formatGain (r.bassGainDb()) + ", its share " + formatGain (r.bassShareChangeDb()),
                juce::Rectangle<float> (area.getX() + 170, legendY, 560, 18), juce::Justification::centredLeft);
    g.setFont (13.0f);
    g.setColour (inputColour);
    g.drawText ("input", juce::Rectangle<float> (area.getRight() - 130, legendY, 60, 18), juce::Justification::centredLeft);
    g.setColour (outputColour);
    g.drawText ("output", juce::Rectangle<float> (area.getRight() - 70, legendY, 70, 18), juce::Justification::centredLeft);
}

// Minutes and seconds on an axis a minute long or more, seconds below.
juce::String timeText (double seconds, double step, double length)
{
    if (length >= 60.0)
    {
        // Rounded to whole seconds, so 90.4 s reads "1:30".
        const auto whole = (long long) std::llround (seconds);
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }
    // Decimals follow the step: a 0.5 s step gives one decimal and a 0.02 s step gives two.
    return juce::String (seconds, step >= 1.0 ? 0 : step >= 0.1 ? 1 : 2) + " s";
}

// Ticks every 1, 2 or 5 powers of ten of seconds, or whole minutes, no
// more than ten over the whole length.
double timeStep (double seconds)
{
    // The first step giving at most ten intervals wins. For 45 s, 2 s gives 22.5 intervals and 5 s
    // gives 9, so the step is 5 s.
    for (double step : { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0,
                         60.0, 120.0, 300.0, 600.0, 1200.0, 1800.0, 3600.0 })
        if (seconds / step <= 10.0)
            return step;
    // Past ten hours the step is whole hours: 50000 s gives ceil(1.39) = 2, so 7200 s.
    return std::ceil (seconds / 10.0 / 3600.0) * 3600.0;
}

void drawTimeLabels (juce::Graphics& g, juce::Rectangle<float> area, double seconds)
{
    // The negated test also rejects NaN, which keeps the division below away from zero and NaN
    // lengths.
    if (! (seconds > 0.0))
        return;
    const double step = timeStep (seconds);
    g.setFont (13.0f);
    g.setColour (label);
    // The tolerance keeps the final tick when the length is an exact multiple of the step despite
    // rounding error.
    for (int i = 0; i * step <= seconds * 1.0001; ++i)
    {
        const float x = area.getX() + area.getWidth() * (float) (i * step / seconds);
        g.drawText (timeText (i * step, step, seconds), juce::Rectangle<float> (x - 40, area.getBottom() + 2, 80, 16), juce::Justification::centred);
    }
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const Analysis::Envelope& e, double seconds,
                   juce::Colour colour, const juce::String& name)
{
    g.setColour (panel);
    g.fillRect (area);
    g.setColour (grid);
    g.drawHorizontalLine ((int) area.getCentreY(), area.getX(), area.getRight());
    // Uses the same steps as drawTimeLabels, so these lines sit above the labels drawn under the
    // output panel.
    if (seconds > 0.0)
        for (int i = 0; i * timeStep (seconds) <= seconds * 1.0001; ++i)
            g.drawVerticalLine ((int) (area.getX() + area.getWidth() * (float) (i * timeStep (seconds) / seconds)), area.getY(), area.getBottom());

    const float half = area.getHeight() * 0.5f;
    const auto columns = (int) e.minimum.size();
    const float columnWidth = area.getWidth() / (float) columns;
    bool clipped = false;
    for (int i = 0; i < columns; ++i)
    {
        const float x = area.getX() + area.getWidth() * (float) i / (float) columns;
        // Peaks are clamped to ±1, and screen y grows downward, so the maximum gives the upper
        // edge.
        const float top = area.getCentreY() - half * juce::jlimit (-1.0f, 1.0f, e.maximum[(size_t) i]);
        const float bottom = area.getCentreY() - half * juce::jlimit (-1.0f, 1.0f, e.minimum[(size_t) i]);
        g.setColour (colour);
        // The extra half pixel lets neighbouring columns overlap without seams; the one-pixel
        // minimum keeps silence visible as a line.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x, top, x + columnWidth + 0.5f, std::max (bottom, top + 1.0f)));
    }

    // Full scale reached: marked at both edges, over the waveform.
    g.setColour (clipColour);
    // A separate pass after all the columns, so no later column paints over a red mark.
    for (int i = 0; i < columns; ++i)
        if (e.fullScale[(size_t) i])
        {
            clipped = true;
            const float x = area.getX() + area.getWidth() * (float) i / (float) columns;
            g.fillRect (juce::Rectangle<float> (x, area.getY(), columnWidth + 0.5f, 4.0f));
            g.fillRect (juce::Rectangle<float> (x, area.getBottom() - 4.0f, columnWidth + 0.5f, 4.0f));
        }

    g.setFont (13.0f);
    g.setColour (label);
    g.drawText (name, area.reduced (8, 6), juce::Justification::topLeft);
    if (clipped)
    {
        g.setColour (clipColour);
        g.drawText ("red: at full scale", area.reduced (8, 6), juce::Justification::topRight);
    }
}
}

double noNegativeZero (double x, int places)
{
    const double scale = std::pow (10.0, places);
    const double rounded = std::round (x * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded;   // -0.04 shows as 0.0, never -0.0
}

juce::String formatGain (double db)
{
    // Tested before isfinite, which is also false for NaN; in the other order NaN would print as
    // "-inf dB".
    if (std::isnan (db))
        return "n/a (no input energy there)";
    if (! std::isfinite (db))
        return "-inf dB";
    return juce::String::formatted ("%+.1f dB", noNegativeZero (db, 1));
}

juce::Image draw (const RenderReport& report, const juce::String& title, const juce::String& settings)
{
    // Sized by the header's constants and cleared before the background fill.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (title, 70, 12, width - 90, 26, juce::Justification::centredLeft);
    g.setColour (label);
    g.setFont (14.0f);
    g.drawText (settings, 70, 38, width - 90, 18, juce::Justification::centredLeft);

    // The panel spans 92 to 462. Its legend at 68 clears the settings line, which ends at 56, and
    // its frequency labels end above the input waveform at 494.
    drawSpectrum (g, { 70.0f, spectrumTop, (float) width - 90.0f, 370.0f }, report);
    const juce::Rectangle<float> in { 70.0f, 494.0f, (float) width - 90.0f, 124.0f }, out { 70.0f, 628.0f, (float) width - 90.0f, 124.0f };
    // Both waveforms and the labels use one length, so their time grids line up.
    const double seconds = report.audioSeconds;
    drawWaveform (g, in, report.inEnvelope, seconds, inputColour, "input");
    drawWaveform (g, out, report.outEnvelope, seconds, outputColour, "output");
    // Labels go only under the output panel; the input panel shares its grid lines.
    drawTimeLabels (g, out, seconds);
    return image;
}

bool writePng (const juce::Image& image, juce::OutputStream& out)
{
    juce::PNGImageFormat png;
    // False when the PNG cannot be written to the stream.
    return png.writeImageToStream (image, out);
}
}
