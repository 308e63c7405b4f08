#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where the standalone program keeps its settings (audio device, mute switch,
// window position and the plug-in's state): <name>.settings in
// $XDG_CONFIG_HOME, or in ~/.config when that is unset or not an absolute path.
namespace SettingsLocation
{
inline juce::File folder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (configHome.startsWithChar ('/'))
        return juce::File (configHome);

    return juce::File ("~/.config");
}

inline juce::PropertiesFile::Options options (const juce::String& applicationName)
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.filenameSuffix = ".settings";
    o.folderName = folder().getFullPathName();
    return o;
}
}
