#pragma once

#include <juce_core/juce_core.h>

// The window restores the plug-in's state from the settings file with the
// framework's base-64 block decoder, which allocates the size written before
// the dot as it stands: "-1.AB" or "2000000000.AB" in a damaged file would
// throw or take gigabytes at start-up. Only a plain number that the text
// after the dot can fill is let through.
namespace SavedStateCheck
{
inline bool isReadable (const juce::String& text)
{
    const auto sizeText = text.upToFirstOccurrenceOf (".", false, false);
    const auto encodedLength = text.length() - sizeText.length() - 1;

    return sizeText.isNotEmpty() && sizeText.length() <= 9 && sizeText.containsOnly ("0123456789")
        && encodedLength >= 0 && (juce::int64) sizeText.getIntValue() * 8 <= (juce::int64) encodedLength * 6;
}
}
