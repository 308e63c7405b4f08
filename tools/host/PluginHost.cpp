#include "PluginHost.h"

namespace PluginHost
{
juce::File defaultBundle()
{
    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                               .getChildFile (".vst3/Humbel.vst3");

    if (installed.isDirectory())
        return installed;

    return juce::File (HUMBEL_BUILD_TREE_VST3);
}

std::unique_ptr<juce::PluginDescription> describe (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "not a loadable VST3 bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    return std::make_unique<juce::PluginDescription> (*found.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                 int blockSize, juce::String& error)
{
    const auto description = describe (bundle, error);
    return description != nullptr ? load (*description, sampleRate, blockSize, error) : nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description, double sampleRate,
                                                 int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr && error.isEmpty())
        error = "the bundle did not create an instance";

    return instance;
}

ScopedConsoleHost::ScopedConsoleHost()
{
    // Without an application object the framework would install Xlib's default
    // error handler, which exits the process on the first X error.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

ScopedConsoleHost::~ScopedConsoleHost() = default;
}
