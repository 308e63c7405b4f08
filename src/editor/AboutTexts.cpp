/*
 * Builds the strings of the about window and the update offer from the plug-in's name and version
 * macros. Each function picks English or Japanese from its flag and returns a new juce::String.
 * The Japanese literals pass through utf8() so their bytes are read as UTF-8.
 */
#include "AboutTexts.h"

namespace AboutTexts
{
namespace
{
const juce::String productName = JucePlugin_Name;
const juce::String versionText = JucePlugin_VersionString;

const char* const soundDesigner = "PEXIL-AUDIO";
const char* const interfaceDesigner = "PEXIL-AUDIO";
const char* const developer = "PEXIL-AUDIO";
const char* const distributor = "PEXIL-AUDIO";
const char* const rightsNotice = "Copyright (c) PEXIL-AUDIO. All rights reserved.";

// Reads the literal's bytes as UTF-8, which a plain juce::String conversion from const char* would
// not assume.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

const char* const okButton = "  OK  ";

juce::String aboutTitle (bool japanese)
{
    return japanese ? productName + utf8 ("について") : "About " + productName;
}

juce::String aboutText (bool japanese)
{
    juce::String text;
    // The layout is the version line, a blank line, four credit lines of label and name, another
    // blank line and the rights notice, with no newline at the end.
    text << "Version:" << versionText << "\n"
         << "\n"
         << (japanese ? utf8 ("サウンドデザイン : ") : juce::String ("Sound design : ")) << soundDesigner << "\n"
         << (japanese ? utf8 ("UIデザイン : ") : juce::String ("UI Design : ")) << interfaceDesigner << "\n"
         << (japanese ? utf8 ("開発 : ") : juce::String ("Development : ")) << developer << "\n"
         << (japanese ? utf8 ("販売 : ") : juce::String ("Distribute : ")) << distributor << "\n"
         << "\n"
         << rightsNotice;
    return text;
}

juce::String updateTitle (bool japanese)
{
    // The two languages place the product name differently: inside the Japanese sentence, and
    // after "New" in the English one.
    return japanese ? utf8 ("新しいバージョンの") + productName + utf8 ("がリリースされています")
                    : "New " + productName + " is released";
}

juce::String updateMessage (bool japanese)
{
    return japanese ? utf8 ("Webサイトから新しいバージョンを入手しますか？ ") : juce::String ("Do you want to get the new version ? ");
}

juce::String updateYes (bool japanese) { return japanese ? utf8 ("はい") : juce::String ("Yes, open the webpage"); }
juce::String updateNo (bool japanese) { return japanese ? utf8 ("いいえ") : juce::String ("No, check later"); }
}
