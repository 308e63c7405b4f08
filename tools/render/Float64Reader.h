#pragma once

#include "InputHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Reads 64-bit float WAV, which DAWs export, and AIFF-C: the framework's
// readers refuse samples wider than 32 bits. The samples are rounded to
// the nearest single-precision float, the plug-in's bus, and handed on as
// float bits, as the framework's readers hand 32-bit float data.
std::unique_ptr<juce::AudioFormatReader> makeFloat64Reader (std::unique_ptr<juce::InputStream> stream, const InputHeader::Header& header);
