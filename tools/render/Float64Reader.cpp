/*
 * Wraps a stream in a reader for 64-bit float samples laid out as the parsed header describes. The
 * constructor copies the rate, channels and length from the header. readSamples seeks straight to
 * the requested frame and converts interleaved doubles in fixed-size blocks.
 */
#include "Float64Reader.h"

#include <cstring>

namespace
{
class Float64Reader : public juce::AudioFormatReader
{
public:
    Float64Reader (juce::InputStream* stream, const InputHeader::Header& h)
        : juce::AudioFormatReader (stream, "WAV file"), dataOffset (h.dataOffset), bigEndian (h.bigEndian)
    {
        sampleRate = h.sampleRate;
        numChannels = (unsigned int) h.channels;
        bitsPerSample = 64;
        usesFloatingPointData = true;
        lengthInSamples = h.claimedFrames;
    }

    bool readSamples (int* const* destinations, int numDestinations, int offset, juce::int64 start, int count) override
    {
        // Zeroes whatever lies past lengthInSamples and shortens count to match.
        clearSamplesBeyondAvailableLength (destinations, numDestinations, offset, start, count, lengthInSamples);
        if (count <= 0)
            return true;

        const int frameBytes = 8 * (int) numChannels;
        if (! input->setPosition (dataOffset + start * frameBytes))
            return false;

        while (count > 0)
        {
            // The block holds 16384 bytes, which is 1024 stereo frames or 2048 mono frames per
            // pass.
            const int frames = juce::jmin (count, (int) sizeof (block) / frameBytes);
            const int bytes = frames * frameBytes;
            // A failed read's -1 counts as nothing read.
            const int got = juce::jmax (0, input->read (block, bytes));
            std::memset (block + got, 0, (size_t) (bytes - got));   // past a cut: silence, as the framework's readers give

            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < numDestinations && c < (int) numChannels; ++c)
                {
                    if (destinations[c] == nullptr)
                        continue;
                    const auto* p = block + (i * (int) numChannels + c) * 8;
                    uint64_t bits = 0;
                    for (int b = 0; b < 8; ++b)
                        bits |= (uint64_t) p[bigEndian ? 7 - b : b] << (8 * b);
                    double value;
                    std::memcpy (&value, &bits, 8);
                    const auto rounded = (float) value;
                    // The destinations are int buffers, and the float's bits are stored in them
                    // unchanged.
                    std::memcpy (destinations[c] + offset + i, &rounded, 4);
                }

            offset += frames;
            count -= frames;
        }
        return true;
    }

private:
    const juce::int64 dataOffset;
    const bool bigEndian;
    unsigned char block[8 * 2 * 1024];
};
}

std::unique_ptr<juce::AudioFormatReader> makeFloat64Reader (std::unique_ptr<juce::InputStream> stream, const InputHeader::Header& header)
{
    // The reader takes over the released stream.
    return std::make_unique<Float64Reader> (stream.release(), header);
}
