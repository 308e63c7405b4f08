#pragma once

#include "Analysis.h"
#include "Dither.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Audio read block by block, from a file or from memory.
struct SampleSource
{
    virtual ~SampleSource() = default;
    virtual int numChannels() const = 0;
    virtual double sampleRate() const = 0;
    virtual long long length() const = 0;          // frames really there to read
    virtual long long claimedLength() const { return length(); }   // what the header says
    virtual int bitsPerSample() const { return 32; }   // the samples' own depth; 32 for float
    // Fills the first n samples of every channel of buffer from the current position.
    virtual bool read (juce::AudioBuffer<float>& buffer, int n) = 0;

    static std::unique_ptr<SampleSource> fromReader (std::unique_ptr<juce::AudioFormatReader>, const juce::File&);
    static std::unique_ptr<SampleSource> fromBuffer (juce::AudioBuffer<float> audio, double sampleRate);
};

// What one render measured.
struct RenderReport
{
    RenderReport (double sampleRate, int numChannels, long long length, int columns);

    // The energy ratio below 150 Hz, output over input, in dB; NaN when the
    // input has none there.
    double bassGainDb() const;

    // How the share of the energy below 150 Hz in the whole signal changed,
    // output over input, in dB: the chain's overall gain cancels, so with
    // the bass synthesis off it reads about 0. NaN when the input has no
    // energy there.
    double bassShareChangeDb() const;

    static constexpr double bassEdge = 150.0;

    Analysis::Levels inLevels, outLevels;
    Analysis::BandEnergy inBass, outBass;
    Analysis::Loudness inLoudness, outLoudness;
    Analysis::Spectrum inSpectrum, outSpectrum;
    Analysis::Envelope inEnvelope, outEnvelope;
    Analysis::LedSpread leds;
    long long clippedInOutput = 0;  // integer output: samples clipped at full scale
    int outputBits = 0;             // 0: nothing written; 32: float
    double seconds = 0.0;           // wall-clock time spent in the plug-in
    double wholeSeconds = 0.0;      // the whole render's wall-clock time, set by the caller
    bool measured = true;           // false: time the plug-in alone (--bench), measuring nothing
    double audioSeconds = 0.0;
};

// Sets the five parameters of a hosted instance by their names; false with
// an error text if the bundle lacks one.
bool applySettings (juce::AudioPluginInstance& plugin, const RenderOptions& options, juce::String& error);

// Streams the source through the plug-in into the writer (if any), block by
// block, measuring as it goes: the output as the file holds it, after the
// conversion to its samples. progress gets the fraction done. Integer
// output is converted here, exactly (see SampleConversion), not by the
// framework's writer.
// With prepared true the caller has called prepareToPlay and will call
// releaseResources: the framework's VST3 host takes the message thread's
// lock in both, so a render on another thread must leave them to it.
// With a dither, integer output is dithered as it is converted, so whatever
// is measured from the converted samples is measured after dither.
bool render (juce::AudioPluginInstance& plugin, SampleSource& source, int blockSize,
             juce::AudioFormatWriter* writer, RenderReport& report,
             const std::function<void (double)>& progress, juce::String& error, bool prepared = false,
             TpdfDither* dither = nullptr);
