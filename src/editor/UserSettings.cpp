#include "UserSettings.h"

#include <cstring>

namespace
{
const juce::String zoomKey = "zoom";

// The file's lines; empty when it is missing, too large to be ours, or not text.
juce::StringArray readLines()
{
    const auto f = UserSettings::file();

    if (! f.existsAsFile() || f.getSize() > 64 * 1024)
        return {};

    juce::MemoryBlock bytes;
    if (! f.loadFileAsData (bytes) || bytes.isEmpty())
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());
    if (std::memchr (text, 0, bytes.getSize()) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (text, (int) bytes.getSize()))
        return {};

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (text, (int) bytes.getSize()));
    return lines;
}
}

namespace UserSettings
{
juce::File configFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    // Only a path from the root: the framework would also take "~/..." as
    // absolute, which XDG does not.
    if (xdg.startsWithChar ('/'))
        return juce::File (xdg);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}

juce::File file()
{
    return configFolder().getChildFile ("Humbel").getChildFile ("window.settings");
}

bool isZoomChoice (int percent)
{
    for (const int z : zoomChoices)
        if (z == percent)
            return true;
    return false;
}

int loadZoomPercent()
{
    for (const auto& line : readLines())
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        // Only a plain whole number that is one of the choices counts.
        if (key == zoomKey && value.containsOnly ("0123456789") && value.length() <= 3)
            return isZoomChoice (value.getIntValue()) ? value.getIntValue() : 100;
    }

    return 100;
}

bool saveZoomPercent (int percent)
{
    if (! isZoomChoice (percent))
        return false;

    juce::StringArray lines;
    for (const auto& line : readLines())
        if (line.upToFirstOccurrenceOf ("=", false, false).trim() != zoomKey && line.trim().isNotEmpty())
            lines.add (line);
    lines.add (zoomKey + "=" + juce::String (percent));

    // Whatever else stands at the file's place is not ours to replace.
    const auto f = file();
    if ((f.exists() && ! f.existsAsFile()) || ! f.getParentDirectory().createDirectory())
        return false;

    // Written beside the file and moved over it, so a reader never sees half.
    juce::TemporaryFile temp (f);
    return temp.getFile().replaceWithText (lines.joinIntoString ("\n") + "\n")
        && temp.overwriteTargetFileWithTemporary();
}
}
