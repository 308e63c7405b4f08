#pragma once

#include "editor/UserSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// Where the standalone program keeps its settings (audio device, mute switch,
// window position and the plug-in's state): <name>.settings in the user's
// configuration folder, the one the window's own settings use.
namespace SettingsLocation
{
inline juce::PropertiesFile::Options options (const juce::String& applicationName)
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.filenameSuffix = ".settings";
    o.folderName = UserSettings::configFolder().getFullPathName();
    return o;
}
}
