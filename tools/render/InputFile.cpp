#include "InputFile.h"

#include "Float64Reader.h"
#include "HiddenChunksStream.h"
#include "InputExtent.h"

namespace InputFile
{
namespace
{
// The framework's reader must have read the header as the tool did, or the
// samples it gives are not the ones the header describes. (Its length tells
// whether it found the same sample data.)
bool agrees (const juce::AudioFormatReader& reader, const InputHeader::Header& h)
{
    return (int) reader.numChannels == h.channels && reader.sampleRate == h.sampleRate
           && (int) reader.bitsPerSample == h.bitsPerSample && reader.usesFloatingPointData == h.isFloat
           && reader.lengthInSamples == h.frameworkFrames;
}

// Empty when the tool renders this layout.
juce::String layoutProblem (long long channels, double rate)
{
    if (channels < 1 || channels > 2)
        return juce::String (channels) + " channels; only mono and stereo are supported";
    if (rate < 8000.0 || rate > 384000.0)
        return "a sample rate of " + juce::String (rate) + " Hz; 8000 to 384000 Hz are supported";
    return {};
}
}

std::unique_ptr<SampleSource> open (const juce::File& file, bool fromPipe, juce::String& problem)
{
    const auto path = file.getFullPathName().toStdString();
    const auto header = InputHeader::read (path);
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (header.container == InputHeader::Container::other)
    {
        // FLAC and Ogg: chosen by content, since stdin has no extension.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (file.createInputStream()));
        if (reader == nullptr)
        {
            problem = "not a supported audio file (WAV, AIFF, FLAC, Ogg)";
            return nullptr;
        }
    }
    else
    {
        if (header.decoder == InputHeader::Decoder::refused)
        {
            problem = juce::String::fromUTF8 (header.problem.c_str());
            return nullptr;
        }
        problem = layoutProblem (header.channels, header.sampleRate);
        if (problem.isNotEmpty())
            return nullptr;

        std::unique_ptr<juce::InputStream> stream = file.createInputStream();
        if (stream == nullptr)
        {
            problem = "it cannot be opened";
            return nullptr;
        }

        if (header.decoder == InputHeader::Decoder::float64)
            reader = makeFloat64Reader (std::move (stream), header);
        else if (header.container == InputHeader::Container::wav)
        {
            auto hiding = std::make_unique<HiddenChunksStream> (std::move (stream), header.xmlChunkNames);
            auto* hidden = hiding.get();
            reader.reset (juce::WavAudioFormat().createReaderFor (hiding.release(), true));
            if (reader != nullptr)
                hidden->showAll();
        }
        else
            reader.reset (juce::AiffAudioFormat().createReaderFor (stream.release(), true));

        const auto kind = juce::String (header.container == InputHeader::Container::wav ? " WAV" : " AIFF");
        if (reader == nullptr || ! agrees (*reader, header))
        {
            problem = "malformed " + juce::String::fromUTF8 (header.encoding.c_str()) + kind + ": its header cannot be read consistently";
            return nullptr;
        }

        // The length as the header means it (the framework's AIFF reader
        // counts the SSND chunk's own fields as samples), or, from a pipe
        // whose writer left it open, all that arrived.
        reader->lengthInSamples = header.claimedFrames;
        if (fromPipe && header.lengthUnknown)
            reader->lengthInSamples = std::max (0LL, InputExtent::framesPresent (path, header.bytesPerFrame));
    }

    problem = layoutProblem (reader->numChannels, reader->sampleRate);
    if (problem.isNotEmpty())
        return nullptr;

    return SampleSource::fromReader (std::move (reader), file);
}
}
