#include "Renderer.h"

#include <chrono>

namespace
{
struct ReaderSource : SampleSource
{
    explicit ReaderSource (std::unique_ptr<juce::AudioFormatReader> r) : reader (std::move (r)) {}

    int numChannels() const override { return (int) reader->numChannels; }
    double sampleRate() const override { return reader->sampleRate; }
    long long length() const override { return reader->lengthInSamples; }

    bool read (juce::AudioBuffer<float>& buffer, int n) override
    {
        const bool ok = reader->read (&buffer, 0, n, position, true, true);
        position += n;
        return ok;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 position = 0;
};

struct BufferSource : SampleSource
{
    BufferSource (juce::AudioBuffer<float> a, double rate) : audio (std::move (a)), rate (rate) {}

    int numChannels() const override { return audio.getNumChannels(); }
    double sampleRate() const override { return rate; }
    long long length() const override { return audio.getNumSamples(); }

    bool read (juce::AudioBuffer<float>& buffer, int n) override
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, audio, c, position, n);
        position += n;
        return true;
    }

    juce::AudioBuffer<float> audio;
    double rate;
    int position = 0;
};

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
}

std::unique_ptr<SampleSource> SampleSource::fromReader (std::unique_ptr<juce::AudioFormatReader> r)
{
    return std::make_unique<ReaderSource> (std::move (r));
}

std::unique_ptr<SampleSource> SampleSource::fromBuffer (juce::AudioBuffer<float> audio, double sampleRate)
{
    return std::make_unique<BufferSource> (std::move (audio), sampleRate);
}

RenderReport::RenderReport (double sampleRate, long long length, int columns)
    : inSpectrum (sampleRate), outSpectrum (sampleRate),
      inEnvelope (length, columns), outEnvelope (length, columns)
{
}

bool applySettings (juce::AudioPluginInstance& plugin, const RenderOptions& o, juce::String& error)
{
    using Mode = RenderOptions::BassMode;
    const std::pair<const char*, float> values[] = {
        { "Enable", o.enable ? 1.0f : 0.0f },
        { "Level", o.level },
        { "Bass Off", o.bass == Mode::off ? 1.0f : 0.0f },
        { "Bass On", o.bass == Mode::on ? 1.0f : 0.0f },
        { "Bass Boost", o.bass == Mode::boost ? 1.0f : 0.0f },
    };

    for (const auto& [name, value] : values)
    {
        auto* p = findParameter (plugin, name);
        if (p == nullptr)
        {
            error = juce::String ("the bundle has no parameter '") + name + "'";
            return false;
        }
        p->setValueNotifyingHost (value);
    }

    return true;
}

bool render (juce::AudioPluginInstance& plugin, SampleSource& source, int blockSize,
             juce::AudioFormatWriter* writer, RenderReport& report,
             const std::function<void (double)>& progress, juce::String& error)
{
    const int channels = source.numChannels();
    const double rate = source.sampleRate();
    const auto total = source.length();

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    plugin.prepareToPlay (rate, blockSize);

    double busy = 0.0;
    for (long long done = 0; done < total;)
    {
        const int n = (int) std::min<long long> (blockSize, total - done);
        block.setSize (channels, n, false, false, true);

        if (! source.read (block, n))
        {
            error = "reading the input failed at sample " + juce::String (done);
            plugin.releaseResources();
            return false;
        }

        report.inLevels.add (block.getArrayOfReadPointers(), channels, n);
        report.inSpectrum.add (block.getArrayOfReadPointers(), channels, n);
        report.inEnvelope.add (block.getArrayOfReadPointers(), channels, n);

        const auto t0 = std::chrono::steady_clock::now();
        plugin.processBlock (block, midi);
        busy += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();

        report.outLevels.add (block.getArrayOfReadPointers(), channels, n);
        report.outSpectrum.add (block.getArrayOfReadPointers(), channels, n);
        report.outEnvelope.add (block.getArrayOfReadPointers(), channels, n);
        report.leds.add (block.getArrayOfReadPointers(), channels, n);

        if (writer != nullptr && ! writer->writeFromAudioSampleBuffer (block, 0, n))
        {
            error = "writing the output failed (disk full?)";
            plugin.releaseResources();
            return false;
        }

        done += n;
        if (progress)
            progress ((double) done / (double) total);
    }

    plugin.releaseResources();
    report.seconds = busy;
    report.audioSeconds = (double) total / rate;
    return true;
}
