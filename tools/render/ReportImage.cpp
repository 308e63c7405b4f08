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

constexpr double minFreq = 20.0;
constexpr double bassEdge = RenderReport::bassEdge;

float xForFrequency (double f, double maxFreq, juce::Rectangle<float> area)
{
    return area.getX() + area.getWidth() * (float) (std::log (f / minFreq) / std::log (maxFreq / minFreq));
}

juce::String frequencyText (double f)
{
    return f >= 1000.0 ? juce::String (f / 1000.0, f >= 10000.0 ? 0 : (std::fmod (f, 1000.0) == 0.0 ? 0 : 1)) + "k"
                       : juce::String ((int) f);
}

void drawSpectrum (juce::Graphics& g, juce::Rectangle<float> area, const RenderReport& r)
{
    g.setColour (panel);
    g.fillRect (area);

    // Nothing above the Nyquist frequency exists to show.
    const double maxFreq = std::min (20000.0, r.inSpectrum.getSampleRate() / 2.0);
    auto xFor = [&] (double f) { return xForFrequency (f, maxFreq, area); };

    if (! r.inSpectrum.hasData())
    {
        g.setColour (label);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText ("no audio", area, juce::Justification::centred);
        return;
    }

    // Top of the scale: the loudest bin of either spectrum, rounded up to 6 dB.
    double top = -300.0;
    for (double f = minFreq; f <= maxFreq; f *= 1.02)
        top = std::max ({ top, r.inSpectrum.powerDbAt (f), r.outSpectrum.powerDbAt (f) });
    top = std::ceil (top / 6.0) * 6.0;
    constexpr double range = 78.0;

    auto yFor = [&] (double db) { return area.getY() + area.getHeight() * (float) juce::jlimit (0.0, 1.0, (top - db) / range); };

    g.setColour (bassShade);
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (area.getX(), area.getY(), xFor (bassEdge), area.getBottom()));

    g.setFont (13.0f);
    double lastMark = 0.0;
    for (double f : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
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
        g.setColour (label);
        g.drawText (frequencyText (maxFreq), juce::Rectangle<float> (area.getRight() - 40, area.getBottom() + 2, 40, 16),
                    juce::Justification::centredRight);
    }

    for (double db = top; db >= top - range; db -= 12.0)
    {
        const float y = yFor (db);
        g.setColour (grid);
        g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
        g.setColour (label);
        g.drawText (juce::String ((int) (db - top)) + " dB", juce::Rectangle<float> (area.getX() - 58, y - 8, 52, 16), juce::Justification::centredRight);
    }

    auto curve = [&] (const Analysis::Spectrum& s)
    {
        juce::Path p;
        bool started = false;
        for (double f = minFreq;; f *= 1.01)
        {
            const double at = std::min (f, maxFreq);   // the last point at the edge itself
            const auto point = juce::Point<float> (xFor (at), yFor (s.powerDbAt (at)));
            if (! started) p.startNewSubPath (point); else p.lineTo (point);
            started = true;
            if (at >= maxFreq)
                break;
        }
        return p;
    };

    g.setColour (inputColour);
    g.strokePath (curve (r.inSpectrum), juce::PathStrokeType (1.6f));
    g.setColour (outputColour);
    g.strokePath (curve (r.outSpectrum), juce::PathStrokeType (2.0f));

    // The low-frequency gain, marked at the band edge.
    const double gain = r.bassGainDb();
    const float edge = xFor (bassEdge);
    g.setColour (outputColour.withAlpha (0.8f));
    g.drawVerticalLine ((int) edge, area.getY(), area.getBottom());
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("below 150 Hz: " + formatGain (gain),
                juce::Rectangle<float> (edge + 8, area.getY() + 8, 220, 20), juce::Justification::centredLeft);

    g.setFont (13.0f);
    g.setColour (inputColour);
    g.drawText ("input", juce::Rectangle<float> (area.getRight() - 150, area.getY() + 8, 60, 18), juce::Justification::centredLeft);
    g.setColour (outputColour);
    g.drawText ("output", juce::Rectangle<float> (area.getRight() - 90, area.getY() + 8, 70, 18), juce::Justification::centredLeft);
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const Analysis::Envelope& e,
                   juce::Colour colour, const juce::String& name)
{
    g.setColour (panel);
    g.fillRect (area);
    g.setColour (grid);
    g.drawHorizontalLine ((int) area.getCentreY(), area.getX(), area.getRight());

    const float half = area.getHeight() * 0.5f;
    const auto columns = (int) e.minimum.size();
    g.setColour (colour);
    for (int i = 0; i < columns; ++i)
    {
        const float x = area.getX() + area.getWidth() * (float) i / (float) columns;
        const float top = area.getCentreY() - half * juce::jlimit (-1.0f, 1.0f, e.maximum[(size_t) i]);
        const float bottom = area.getCentreY() - half * juce::jlimit (-1.0f, 1.0f, e.minimum[(size_t) i]);
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x, top, x + area.getWidth() / (float) columns + 0.5f, std::max (bottom, top + 1.0f)));
    }

    g.setColour (label);
    g.setFont (13.0f);
    g.drawText (name, area.reduced (8, 4), juce::Justification::topLeft);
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
    if (std::isnan (db))
        return "n/a (no input energy there)";
    if (! std::isfinite (db))
        return "-inf dB";
    return juce::String::formatted ("%+.1f dB", noNegativeZero (db, 1));
}

juce::Image draw (const RenderReport& report, const juce::String& title, const juce::String& settings)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (title, 70, 12, width - 90, 26, juce::Justification::centredLeft);
    g.setColour (label);
    g.setFont (14.0f);
    g.drawText (settings, 70, 38, width - 90, 18, juce::Justification::centredLeft);

    drawSpectrum (g, { 70.0f, 66.0f, (float) width - 90.0f, 400.0f }, report);
    drawWaveform (g, { 70.0f, 500.0f, (float) width - 90.0f, 135.0f }, report.inEnvelope, inputColour, "input");
    drawWaveform (g, { 70.0f, 648.0f, (float) width - 90.0f, 135.0f }, report.outEnvelope, outputColour, "output");
    return image;
}

bool writePng (const juce::Image& image, juce::OutputStream& out)
{
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
}
