/*
 * Finds, describes and instantiates the VST3 bundle through the framework's VST3PluginFormat.
 * defaultBundle takes the first existing folder from bundleSearchPath. Loading from a file runs
 * describe and then the load from a description, so both report failures through the same error
 * string. ScopedConsoleHost brings up the framework's GUI layer for a console program.
 */
#include "PluginHost.h"

namespace PluginHost
{
juce::Array<juce::File> bundleSearchPath()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The fixed folders come first, and defaultBundle takes the first one that exists, so an
    // installed bundle wins over the build tree's.
    juce::Array<juce::File> path { home.getChildFile (".vst3/Humbel.vst3"),
                                   juce::File ("/usr/lib/vst3/Humbel.vst3"),
                                   juce::File ("/usr/local/lib/vst3/Humbel.vst3") };

    // The build tree is the nearest folder above the program that holds a
    // CMakeCache.txt.
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Walks up from the executable's folder. The root itself is never checked, and the loop stops
    // at the nearest folder that matches.
    for (auto folder = program.getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
    {
        if (folder.getChildFile ("CMakeCache.txt").existsAsFile())
        {
            // The bundle's location inside the tree comes from a compile-time definition.
            path.add (folder.getChildFile (HUMBEL_BUNDLE_IN_BUILD_TREE));
            break;
        }
    }

    return path;
}

juce::File defaultBundle()
{
    for (const auto& bundle : bundleSearchPath())
        if (bundle.isDirectory())
            return bundle;

    // An empty File means no bundle, which describe reports as none found in the usual folders.
    return {};
}

juce::String bundleSearchText()
{
    // A fixed text that does not list the build-tree entry.
    return "~/.vst3, /usr/lib/vst3 or /usr/local/lib/vst3";
}

std::unique_ptr<juce::PluginDescription> describe (const juce::File& bundle, juce::String& error)
{
    if (bundle == juce::File())
    {
        error = "no Humbel.vst3 in " + bundleSearchText();
        return nullptr;
    }

    if (! bundle.exists())
    {
        error = "no plug-in bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // A bundle can hold several classes; only the first is used.
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "not a loadable VST3 bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    // Returns a copy, because found owns the descriptions it holds and deletes them when it goes
    // out of scope.
    return std::make_unique<juce::PluginDescription> (*found.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                 int blockSize, juce::String& error)
{
    const auto description = describe (bundle, error);
    // When describe returns nullptr, it has already set error.
    return description != nullptr ? load (*description, sampleRate, blockSize, error) : nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description, double sampleRate,
                                                 int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    // The format can fail without giving a reason; this ensures callers always receive a message.
    if (instance == nullptr && error.isEmpty())
        error = "the bundle did not create an instance";

    return instance;
}

ScopedConsoleHost::ScopedConsoleHost()
{
    // Without an application object the framework would install Xlib's default
    // error handler, which exits the process on the first X error.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    // The initialiser must come after the factory is replaced, because it reads createInstance.
    init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

ScopedConsoleHost::~ScopedConsoleHost() = default;
}
