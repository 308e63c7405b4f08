/*
 * Maps extensions and --format names to the three output kinds, and keeps in bitsOf the depths
 * each kind allows. Those lists drive allowsBits, the allowedBits text and createWriter alike.
 * createWriter refuses an unlisted depth before building anything, then uses WavWriter for WAV and
 * the framework's writers for FLAC and AIFF.
 */
#include "OutputFormat.h"

#include "WavWriter.h"

namespace OutputFormat
{
namespace
{
juce::Array<int> bitsOf (Kind kind)
{
    switch (kind)
    {
        case Kind::wav:  return { 16, 24, 32 };
        case Kind::flac: return { 16, 24 };
        case Kind::aiff: return { 8, 16, 24 };
    }
    return {};
}
}

std::optional<Kind> fromFile (const juce::File& file)
{
    // The extension includes its dot and is lowercased, so "Mix.WAV" yields ".wav".
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")  return Kind::wav;
    if (extension == ".flac") return Kind::flac;
    if (extension == ".aiff" || extension == ".aif") return Kind::aiff;
    return std::nullopt;
}

std::optional<Kind> fromName (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    if (lower == "wav")  return Kind::wav;
    if (lower == "flac") return Kind::flac;
    if (lower == "aiff" || lower == "aif") return Kind::aiff;
    return std::nullopt;
}

const char* extension (Kind kind)
{
    // Anything other than wav or flac maps to AIFF, the third kind.
    return kind == Kind::wav ? ".wav" : kind == Kind::flac ? ".flac" : ".aiff";
}

const char* name (Kind kind)
{
    return kind == Kind::wav ? "WAV" : kind == Kind::flac ? "FLAC" : "AIFF";
}

// WAV defaults to 32-bit float; FLAC and AIFF default to 24.
int defaultBits (Kind kind) { return kind == Kind::wav ? 32 : 24; }

bool allowsBits (Kind kind, int bits) { return bitsOf (kind).contains (bits); }

juce::String allowedBits (Kind kind)
{
    const auto bits = bitsOf (kind);
    juce::String text;
    for (int i = 0; i < bits.size(); ++i)
        text << (i == 0 ? "" : i == bits.size() - 1 ? " or " : ", ") << bits[i] << (bits[i] == 32 ? " (float)" : "");
    return text;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (Kind kind, std::unique_ptr<juce::OutputStream>& stream,
                                                       double rate, int channels, int bits, long long frames)
{
    // When the depth is refused, null is returned and the stream still belongs to the caller.
    if (! allowsBits (kind, bits))
        return nullptr;

    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (kind == Kind::wav)
    {
        // WavWriter gets the raw pointer; the unique_ptr is released below, and only once a writer
        // exists.
        writer = std::make_unique<WavWriter> (stream.get(), rate, channels, bits, frames);
    }
    else if (kind == Kind::flac)
    {
        // With a depth it takes, the framework's FLAC writer owns the stream
        // even when it fails (and deletes it then).
        juce::FlacAudioFormat format;
        // Returns at once: the stream was released before the call, so the shared release below
        // must not run for FLAC.
        return std::unique_ptr<juce::AudioFormatWriter> (format.createWriterFor (stream.release(), rate, (unsigned int) channels,
                                                                                 bits, {}, 5));
    }
    else
    {
        juce::AiffAudioFormat format;
        // The AIFF writer gets the stream without ownership, so on failure the caller's unique_ptr
        // still holds it.
        writer.reset (format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
    }

    if (writer != nullptr)
        stream.release();   // the writer owns it now
    return writer;
}
}
