#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loading the plug-in bundle the way a host does, through the framework's
// VST3 hosting. Call on the message thread.
namespace PluginHost
{
// Where Humbel.vst3 is looked for when no bundle is named, in this order: the
// usual VST3 folders (~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3), then the
// build tree's bundle, but only for a program that runs from a build tree (the
// nearest folder above it with a CMakeCache.txt; an installed program must not
// reach back into the tree it was built in).
juce::Array<juce::File> bundleSearchPath();

// The first bundle of bundleSearchPath() that exists, or none.
juce::File defaultBundle();

// The folders of bundleSearchPath() as one line ("~/.vst3, ... or ..."), for
// help and error texts.
juce::String bundleSearchText();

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
