#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The user's first preferred language as a tag such as "ja-JP" or "ja_JP";
// empty when the system names none.
namespace PreferredLanguage
{
juce::String first();

// The POSIX rule, over any environment lookup: the first entry of LANGUAGE,
// else LC_ALL, LC_MESSAGES, LANG; codeset and modifier dropped
// ("ja_JP.UTF-8" gives "ja_JP"); "C" and "POSIX" name no language.
juce::String firstFromEnvironment (const std::function<const char* (const char*)>& getenv);

// Japanese texts are used when the first two characters are exactly "ja".
bool isJapanese (const juce::String& language);

// The typeface the window's dialogs use for the language, or empty to keep
// the default. macOS names its system typefaces; elsewhere an installed CJK
// typeface is chosen so Japanese and Chinese texts render.
juce::String typefaceFor (const juce::String& language);
}
