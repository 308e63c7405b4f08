#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loading the plug-in bundle the way a host does, through the framework's
// VST3 hosting. Call on the message thread.
namespace PluginHost
{
// The installed bundle (~/.vst3/Humbel.vst3) if present, otherwise the one in
// the build tree.
juce::File defaultBundle();

// The bundle's first class description, or an error text.
std::unique_ptr<juce::PluginDescription> describe (const juce::File& bundle, juce::String& error);

// A new instance prepared for no particular layout yet; nullptr with an error
// text on failure.
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                 int blockSize, juce::String& error);

// The same from a description already read, without scanning the bundle again.
std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description, double sampleRate,
                                                 int blockSize, juce::String& error);

// Console programs that host plug-ins need the framework's GUI layer (its
// message loop runs the VST3 run loop). This sets it up without an app object.
struct ScopedConsoleHost
{
    ScopedConsoleHost();
    ~ScopedConsoleHost();

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
};
}
