/*
 * Finds the user's first preferred language tag and picks a typeface for the window's dialogs to
 * show it. On macOS the tag comes from the system's preferred-language list. Elsewhere it comes
 * from the locale environment variables, with codeset and modifier stripped. The typeface choice
 * matches candidate prefixes against the installed typeface names.
 */
#include "PreferredLanguage.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

#if JUCE_MAC
 #include <CoreFoundation/CoreFoundation.h>
#endif

namespace PreferredLanguage
{
namespace
{
juce::String localeToLanguage (juce::String value)
{
    // Codeset and modifier are cut in either order, so "ja_JP.UTF-8@euro" and "ja_JP@euro" both
    // give "ja_JP".
    value = value.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false).trim();
    return (value == "C" || value == "POSIX") ? juce::String() : value;
}

// First installed typeface whose name starts with one of the candidates.
juce::String firstInstalled (std::initializer_list<const char*> candidates)
{
    // Filled on the first call and kept for the process, so typefaces installed later are not
    // seen.
    static const auto installed = juce::Font::findAllTypefaceNames();

    // Candidate order outranks the installed order: an earlier candidate wins even if a later
    // one's match comes first in the list.
    for (const auto* candidate : candidates)
        for (const auto& name : installed)
            if (name.startsWith (candidate))
                return name;

    return {};
}
}

juce::String firstFromEnvironment (const std::function<const char* (const char*)>& getenv)
{
    // LANGUAGE entries that reduce to nothing, such as "C", are skipped and the next entry is
    // tried.
    if (const char* list = getenv ("LANGUAGE"))
        for (const auto& entry : juce::StringArray::fromTokens (list, ":", ""))
            if (const auto language = localeToLanguage (entry); language.isNotEmpty())
                return language;

    // Unlike LANGUAGE, the first set variable decides even when it reduces to empty: LC_ALL=C
    // gives empty without reading LANG.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = getenv (variable); value != nullptr && *value != 0)
            return localeToLanguage (value);

    return {};
}

juce::String first()
{
   #if JUCE_MAC
    juce::String language;
    // The copied array is owned here and released below once its first entry is read.
    if (auto languages = CFLocaleCopyPreferredLanguages())
    {
        if (CFArrayGetCount (languages) > 0)
            language = juce::String::fromCFString ((CFStringRef) CFArrayGetValueAtIndex (languages, 0));
        CFRelease (languages);
    }
    return language;
   #else
    return firstFromEnvironment ([] (const char* name) { return std::getenv (name); });
   #endif
}

bool isJapanese (const juce::String& language)
{
    return language.substring (0, 2) == "ja";
}

juce::String typefaceFor (const juce::String& language)
{
    const bool chinese = language.startsWith ("zh");
    // "zh" is tested first, so a tag counts as at most one of the two.
    const bool japanese = ! chinese && language.startsWith ("ja");

    if (! chinese && ! japanese)
        return {};

   #if JUCE_MAC
    return chinese ? "PingFang SC" : "Arial Unicode MS";
   #else
    // The framework reads .ttf and .otf files here (not .ttc collections).
    return chinese ? firstInstalled ({ "Droid Sans Fallback", "WenQuanYi", "AR PL" })
                   : firstInstalled ({ "IPAGothic", "IPAexGothic", "Droid Sans Fallback" });
   #endif
}
}
