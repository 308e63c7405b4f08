#include "SettingsFile.h"

#include "SettingsText.h"

#include <string_view>

namespace SettingsFile
{
namespace
{
std::string_view view (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// The file's bytes, or nothing when it is too large to be the program's.
bool readScreenable (const juce::File& file, juce::MemoryBlock& text)
{
    if (file.getSize() > (juce::int64) SettingsText::longestFile)
        return false;
    return file.loadFileAsData (text);
}
}

bool isTextAcceptable (const juce::MemoryBlock& text)
{
    return SettingsText::isSettingsDocument (view (text));
}

bool areValuesAcceptable (const juce::PropertiesFile& settings)
{
    // An empty value is what the window writes when there is nothing to
    // keep (no device open).
    auto valueIs = [&settings] (const char* key, bool (*acceptable) (std::string_view))
    {
        const auto value = settings.getValue (key);
        return value.isEmpty() || acceptable ({ value.toRawUTF8(), value.getNumBytesAsUTF8() });
    };

    return valueIs ("audioSetup", SettingsText::isDeviceSetup)
        && valueIs ("filterState", SettingsText::isSavedState);
}

Opened open (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    Opened opened;

    if (! file.existsAsFile() || file.getSize() == 0)
    {
        opened.settings = std::make_unique<juce::PropertiesFile> (options);
        return opened;
    }

    // The framework reads the file again in the constructor. A file replaced
    // in between (a sync tool renaming its copy over it) is noticed by reading
    // it once more, and the new text is screened in turn; what was read from
    // a text that was not screened is never kept.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        juce::MemoryBlock text;
        if (! readScreenable (file, text) || ! isTextAcceptable (text))
            break;

        auto settings = std::make_unique<juce::PropertiesFile> (options);
        juce::MemoryBlock after;
        if (! readScreenable (file, after) || after != text)
            continue;

        if (settings->isValidFile() && areValuesAcceptable (*settings))
            opened.settings = std::move (settings);
        break;
    }

    if (opened.settings != nullptr)
        return opened;

    const auto kept = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".damaged", {}, false);

    if (file.moveFileTo (kept))
    {
        opened.notice = "could not read the settings in " + file.getFullPathName() + "; they were moved to "
                      + kept.getFullPathName() + " and the defaults are used";
        opened.settings = std::make_unique<juce::PropertiesFile> (options);
    }
    else
    {
        // Left where it is, the file must not be parsed nor overwritten: the
        // settings of this run are kept nowhere.
        opened.notice = "could not read the settings in " + file.getFullPathName()
                      + " nor move them aside; the defaults are used and nothing is saved";
        opened.settings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }
    return opened;
}
}
