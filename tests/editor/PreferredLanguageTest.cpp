/*
 * Tests PreferredLanguage: picking a language from POSIX locale variables read through a lookup
 * callback, recognising Japanese tags, and choosing a typeface for Chinese or Japanese. The
 * typeface test needs the fonts installed on the machine that runs it.
 */
#include "editor/PreferredLanguage.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <map>

TEST (PreferredLanguage, PosixEnvironmentInItsUsualPriority)
{
    using Env = std::map<std::string, std::string>;
    struct Case { Env env; const char* expected; };
    // LANGUAGE wins when set and takes its first non-empty colon-separated entry; an empty
    // LANGUAGE falls through to LC_ALL. Encoding after '.' and modifier after '@' are dropped. An
    // LC_ALL of C yields empty rather than falling back to LANG.
    const Case cases[] = {
        { { { "LANG", "ja_JP.UTF-8" } }, "ja_JP" },
        { { { "LANGUAGE", "fr_FR:ja_JP" }, { "LANG", "ja_JP.UTF-8" } }, "fr_FR" },
        { { { "LANGUAGE", ":de" }, { "LANG", "en_US" } }, "de" },
        { { { "LANGUAGE", "" }, { "LC_ALL", "zh_TW.Big5" }, { "LANG", "en_US" } }, "zh_TW" },
        { { { "LC_MESSAGES", "ja_JP@euro" }, { "LANG", "en_US" } }, "ja_JP" },
        { { { "LC_ALL", "C" }, { "LANG", "ja_JP.UTF-8" } }, "" },
        { { { "LANG", "POSIX" } }, "" },
        { { { "LANG", "C.UTF-8" } }, "" },
        { { { "LANG", "" } }, "" },
        { {}, "" },
    };

    for (const auto& c : cases)
    {
        // The lambda answers like getenv, with nullptr for an unset name, so each case's map is
        // the whole environment.
        const auto got = PreferredLanguage::firstFromEnvironment ([&] (const char* name) -> const char*
        {
            const auto it = c.env.find (name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ (juce::String (c.expected), got);
    }
}

TEST (PreferredLanguage, JapaneseOnlyForALowerCaseJaPrefix)
{
    for (const char* yes : { "ja", "ja-JP", "ja_JP" })
        EXPECT_TRUE (PreferredLanguage::isJapanese (yes)) << yes;
    // The check is case-sensitive: upper-case "JA" and the country code "jp" are rejected.
    for (const char* no : { "JA", "JA-JP", "jp", "j", "", "en-US", "zh-Hans" })
        EXPECT_FALSE (PreferredLanguage::isJapanese (no)) << no;
}

TEST (PreferredLanguage, TypefaceOnlyForChineseAndJapanese)
{
    EXPECT_EQ (juce::String(), PreferredLanguage::typefaceFor ("en-US"));
    EXPECT_EQ (juce::String(), PreferredLanguage::typefaceFor ("JA-JP"));
    EXPECT_EQ (juce::String(), PreferredLanguage::typefaceFor (""));

    // An installed typeface that can show the script.
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const char* language : { "ja-JP", "zh-Hant-TW" })
    {
        const auto name = PreferredLanguage::typefaceFor (language);
        EXPECT_TRUE (name.isNotEmpty()) << language;
        EXPECT_TRUE (installed.contains (name)) << name;
        // A positive width for the two-character string shows the named typeface loads and
        // measures it.
        EXPECT_TRUE (juce::Font (name, 16.0f, juce::Font::plain).getTypefacePtr()->getStringWidth (juce::String::fromUTF8 ("日本")) > 0.0f);
    }
}
