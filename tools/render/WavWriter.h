#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// A WAV writer for a length known in advance: the header is complete
// before the first sample, so the stream never seeks back (a pipe will do).
//
// Integer data of up to 16 bits and two channels gets the plain PCM tag and
// a 16-byte format chunk, as sox writes it (readers such as Python's wave
// module take no other); deeper integer data a WAVE_FORMAT_EXTENSIBLE header
// (PCM sub-format, the speaker mask of mono or stereo); float data the IEEE float tag with its
// cbSize field and the fact chunk that non-PCM data must have (sox warns
// about extensible float, and about the framework's bare 16-byte format
// chunk for float). RF64 when the data passes 4 GB.
//
// Samples come as the framework's writers take them: left-justified 32-bit
// integers, or float bits for 32-bit output.
class WavWriter : public juce::AudioFormatWriter
{
public:
    // Takes over the stream.
    WavWriter (juce::OutputStream* stream, double sampleRate, int numChannels, int bits, long long frames);
    ~WavWriter() override;

    bool write (const int** samples, int numSamples) override;

    // Whether exactly the promised frames were written, and every write worked.
    bool isComplete() const { return ! failed && written == frames; }

private:
    long long frames, written = 0;
    bool failed = false;
    std::vector<char> bytes;
};
