#pragma once

#include <juce_core/juce_core.h>

// The texts of the about window and the update offer, in English and
// Japanese. The credits and the rights notice are the maker's content and
// live here only.
namespace AboutTexts
{
juce::String aboutTitle (bool japanese);
juce::String aboutText (bool japanese);

juce::String updateTitle (bool japanese);
juce::String updateMessage (bool japanese);
juce::String updateYes (bool japanese);
juce::String updateNo (bool japanese);

extern const char* const okButton;
}
