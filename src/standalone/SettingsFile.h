#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Opens the standalone program's settings file, screened first (see
// SettingsText.h). A file that exists but is refused, or that the framework
// cannot read, would be replaced by the defaults at the next quit, so it is
// moved aside as <name>.damaged (or .damaged2 ...) for the user to mend or
// compare, and the program starts with the defaults.
namespace SettingsFile
{
struct Opened
{
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::String notice;   // what happened to a refused file, or empty
};

Opened open (const juce::PropertiesFile::Options& options);

// Whether the file's text, and then the values read from it, may be read.
bool isTextAcceptable (const juce::MemoryBlock& text);
bool areValuesAcceptable (const juce::PropertiesFile& settings);
}
