#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

// The output file's format, chosen by its extension, and the bit depths the
// framework's writer of that format can produce.
namespace OutputFormat
{
enum class Kind { wav, flac, aiff };

// By extension, case ignored: .wav, .flac, .aiff or .aif; nothing for any other.
std::optional<Kind> fromFile (const juce::File& file);

// By name, as --format takes it: wav, flac, aiff (or aif), case ignored.
std::optional<Kind> fromName (const juce::String& text);

const char* extension (Kind kind);      // ".wav", ".flac", ".aiff": the derived names'

const char* name (Kind kind);           // "WAV", "FLAC", "AIFF"
int defaultBits (Kind kind);            // 32 (float) for WAV, 24 for the others
bool allowsBits (Kind kind, int bits);
juce::String allowedBits (Kind kind);   // "16, 24 or 32 (float)"

// A writer of `frames` frames on the stream, which it takes over (on
// success only). WAV is written by WavWriter, header first, so its stream
// may be a pipe; FLAC and AIFF by the framework, which seeks back.
std::unique_ptr<juce::AudioFormatWriter> createWriter (Kind kind, std::unique_ptr<juce::OutputStream>& stream,
                                                       double sampleRate, int numChannels, int bits, long long frames);
}
