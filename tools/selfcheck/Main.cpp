// Loads the Humbel bundle as a host would and prints what a host sees: its
// identity, its parameters and one processed block of a test tone.
#include "PluginHost.h"

#include <cmath>
#include <cstdio>

namespace
{
// Each field prints on its own line under a label padded to one column.
void printIdentity (const juce::PluginDescription& d)
{
    std::printf ("plug-in      %s\n", d.name.toRawUTF8());
    std::printf ("vendor       %s\n", d.manufacturerName.toRawUTF8());
    std::printf ("version      %s\n", d.version.toRawUTF8());
    std::printf ("category     %s\n", d.category.toRawUTF8());
    std::printf ("format       %s, %s\n", d.pluginFormatName.toRawUTF8(),
                 d.isInstrument ? "instrument" : "effect");
    std::printf ("file         %s\n", d.fileOrIdentifier.toRawUTF8());
}

void printParameters (juce::AudioPluginInstance& plugin)
{
    std::printf ("parameters\n");

    for (auto* p : plugin.getParameters())
    {
        // Only hosted parameters carry an ID, so any other parameter prints an empty ID column.
        // The static_cast is reached only after the dynamic_cast check succeeds.
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter*> (p) != nullptr
                            ? static_cast<juce::HostedAudioProcessorParameter*> (p)->getParameterID()
                            : juce::String();
        // The default is shown as text from its normalised value, cut to 16 characters, and the
        // name is cut to 64.
        std::printf ("  %-2d %-12s %-12s default %-6s now %s\n", p->getParameterIndex(),
                     id.toRawUTF8(), p->getName (64).toRawUTF8(),
                     p->getText (p->getDefaultValue(), 16).toRawUTF8(),
                     p->getCurrentValueAsText().toRawUTF8());
    }
}

// Silence gives minus infinity, which printf shows as "-inf".
float toDb (float x) { return x > 0.0f ? 20.0f * std::log10 (x) : -INFINITY; }
}

int main (int argc, char** argv)
{
    // Declared first, host outlives plugin, which is destroyed before it at the end of main.
    PluginHost::ScopedConsoleHost host;

    const auto bundle = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : PluginHost::defaultBundle();
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    juce::String error;
    const auto description = PluginHost::describe (bundle, error);
    // Loading is tried only when describe succeeded, so either failure leaves plugin null with
    // error set.
    auto plugin = description != nullptr ? PluginHost::load (*description, sampleRate, blockSize, error) : nullptr;

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "humbel-selfcheck: %s\n", error.toRawUTF8());
        return 1;
    }

    printIdentity (*description);
    printParameters (*plugin);

    // Half level: +5 dB of drive and half of the bass amount, so the block
    // shows the effect at work.
    constexpr float level = 0.5f;
    // setValueNotifyingHost takes a normalised 0..1 value. Index 1 is the parameter whose text the
    // report prints as Level.
    plugin->getParameters()[1]->setValueNotifyingHost (level);

    // Two inputs and two outputs are set before prepareToPlay, matching the two-channel buffer
    // below.
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    // A 60 Hz tone at -12 dBFS: low enough for the bass stage to work on.
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * i / sampleRate));

    // getMagnitude takes the largest absolute sample over both channels.
    const float inPeak = buffer.getMagnitude (0, blockSize);
    juce::MidiBuffer midi;
    // The block is processed in place with an empty MIDI buffer, so buffer holds the output
    // afterwards.
    plugin->processBlock (buffer, midi);
    const float outPeak = buffer.getMagnitude (0, blockSize);
    // Resources are released before the report, which only reads parameter text and the two stored
    // peaks.
    plugin->releaseResources();

    std::printf ("one block of %d samples at %.0f Hz, 60 Hz tone, Level %s\n", blockSize, sampleRate,
                 plugin->getParameters()[1]->getCurrentValueAsText().toRawUTF8());
    std::printf ("  input peak   %.6f (%.2f dBFS)\n", inPeak, toDb (inPeak));
    std::printf ("  output peak  %.6f (%.2f dBFS)\n", outPeak, toDb (outPeak));
    return 0;
}
