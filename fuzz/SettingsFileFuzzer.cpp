// Arbitrary bytes as the standalone program's settings file, opened as the
// program opens it at start and used as its window uses it: the device set-up
// parsed, the plug-in's state decoded, and everything saved again (saving
// parses every value once more). Run with -timeout: a text that reached the
// framework's parser unscreened can make it loop for ever. What the screen
// lets through must parse as the settings element; a refused file must be
// moved aside whole, never parsed.
#include "standalone/SettingsFile.h"
#include "standalone/SettingsText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
const juce::File& folder()
{
    static const juce::File f = []
    {
        char name[] = "/tmp/humbel-settings-fuzz-XXXXXX";
        if (::mkdtemp (name) == nullptr)
            std::abort();
        return juce::File (name);
    }();
    return f;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& dir = folder();
    juce::PropertiesFile::Options options;
    options.applicationName = "Humbel";
    options.filenameSuffix = ".settings";
    options.folderName = dir.getFullPathName();
    const auto file = options.getDefaultFile();

    dir.deleteRecursively();
    dir.createDirectory();
    if (! file.replaceWithData (data, size))
        std::abort();

    const juce::MemoryBlock text (data, size);
    const std::string_view view (reinterpret_cast<const char*> (data), size);

    if (SettingsText::isSettingsDocument (view))
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (view.data(), (int) view.size()));
        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
            __builtin_trap();
    }

    auto opened = SettingsFile::open (options);
    auto& settings = *opened.settings;

    if (opened.notice.isNotEmpty())
    {
        // Refused: the bytes are kept aside as they were.
        const auto kept = dir.getChildFile ("Humbel.settings.damaged");
        juce::MemoryBlock keptText;
        if (! kept.loadFileAsData (keptText) || keptText != text || file.exists())
            __builtin_trap();
    }

    // What the window does with them.
    if (auto setup = settings.getXmlValue ("audioSetup"))
        if (! setup->hasTagName ("DEVICESETUP"))
            __builtin_trap();

    juce::MemoryBlock state;
    if (state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > (1 << 20))
        __builtin_trap();

    (void) settings.getBoolValue ("shouldMuteInput", true);
    (void) settings.getIntValue ("windowX", 0);
    settings.setValue ("windowY", 10);
    settings.saveIfNeeded();
    return 0;
}
