#pragma once

#include "Renderer.h"

#include <juce_graphics/juce_graphics.h>

// The picture written beside the output: input and output spectra on a log
// frequency axis with the low-frequency gain marked, and both waveforms (the
// peak envelope of every channel, full scale marked) on a time axis.
namespace ReportImage
{
constexpr int width = 1200;
constexpr int height = 800;
constexpr int waveformColumns = 1100;
constexpr float spectrumTop = 92.0f;   // the legend stands in the strip above

juce::Image draw (const RenderReport& report, const juce::String& title, const juce::String& settings);

// x rounded to that many decimal places, with a negative zero made positive,
// so that printing it never shows "-0.0".
double noNegativeZero (double x, int places);

// "+3.5 dB", "-inf dB", or a note when the input had no energy there.
juce::String formatGain (double db);

bool writePng (const juce::Image& image, juce::OutputStream& out);
}
