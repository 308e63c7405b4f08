#pragma once

#include "Renderer.h"

#include <juce_graphics/juce_graphics.h>

// The picture written beside the output: input and output spectra on a log
// frequency axis with the low-frequency gain marked, and both waveforms.
namespace ReportImage
{
constexpr int width = 1200;
constexpr int height = 800;
constexpr int waveformColumns = 1100;

juce::Image draw (const RenderReport& report, const juce::String& title, const juce::String& settings);

// Bass energy gain below 150 Hz, output over input, in dB.
double bassGainDb (const RenderReport& report);

bool writePng (const juce::Image& image, const juce::File& file);
}
