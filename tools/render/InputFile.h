#pragma once

#include "Renderer.h"

#include <juce_core/juce_core.h>

#include <memory>

// Opens an input for rendering. WAV and AIFF are decided on by their own
// header first (InputHeader): refused with the encoding named, read by the
// framework's WAV or AIFF reader, or, for 64-bit float WAV, by the tool's
// own. Anything else (FLAC, Ogg) goes to the framework's readers by content.
namespace InputFile
{
// The source, or nothing with problem set to one line, without the file's
// name (the caller says which file). fromPipe: the file holds what arrived
// on stdin; a WAV or AIFF header whose length fields say "unknown" (written
// by a program that could not seek back) then lasts to the end of the data,
// which is not a truncation.
std::unique_ptr<SampleSource> open (const juce::File& file, bool fromPipe, juce::String& problem);
}
