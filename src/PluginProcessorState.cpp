#include "PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
const char* const stateTag = "MYPLUGINSETTINGS";

double switchValue (const juce::AudioParameterBool& p) { return p.get() ? 1.0 : 0.0; }

// Two inputs make the framework's XML parser misbehave, and neither can be
// a state this plug-in wrote, so a block carrying them is ignored like any
// other unreadable block:
// - text that is not valid UTF-8 (the parser steps over multi-byte sequences
//   by their lead byte and can run past the end of the text);
// - a processing instruction ("<?...?>") inside an element followed by text,
//   on which the parser loops for ever;
// - character references ("&#...") and unterminated entities, which the
//   parser can step past the end of the text on. Only the five named
//   entities are let through.
// The span checked is the one the unpacking takes: from byte 8, at most the
// stored length and the bytes present, up to a zero byte.
bool textIsSafeToParse (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true;   // unpacking refuses it by itself

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const int length = juce::jmin (sizeInBytes - 8, storedLength);

    if (length <= 0)
        return true;

    const auto* text = static_cast<const char*> (data) + 8;

    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return false;

    // Processing instructions are harmless before the root element only.
    const std::string_view view (text, ::strnlen (text, (size_t) length));
    size_t root = 0;
    while ((root = view.find ('<', root)) != std::string_view::npos
           && root + 1 < view.size() && (view[root + 1] == '?' || view[root + 1] == '!'))
        ++root;

    if (root != std::string_view::npos && view.find ("<?", root) != std::string_view::npos)
        return false;

    for (size_t amp = view.find ('&'); amp != std::string_view::npos; amp = view.find ('&', amp + 1))
    {
        const auto rest = juce::String::fromUTF8 (view.data() + amp + 1, (int) juce::jmin<size_t> (6, view.size() - amp - 1));
        const bool named = rest.startsWithIgnoreCase ("amp;") || rest.startsWithIgnoreCase ("quot;")
                        || rest.startsWithIgnoreCase ("apos;") || rest.startsWithIgnoreCase ("lt;")
                        || rest.startsWithIgnoreCase ("gt;");
        if (! named)
            return false;
    }

    return true;
}
}

void HumbelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);
    xml.setAttribute ("dbEnable", enableParam->get() ? 1 : 0);
    xml.setAttribute ("dbMain", (double) mainParam->get());
    xml.setAttribute ("dbBassOff", bassOffParam->get() ? 1 : 0);
    xml.setAttribute ("dbBassOn", bassOnParam->get() ? 1 : 0);
    xml.setAttribute ("dbBoost", boostParam->get() ? 1 : 0);
    copyXmlToBinary (xml, destData);
}

void HumbelAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    getStateInformation (destData);
}

void HumbelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || ! textIsSafeToParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return;

    // Every parameter is set and announced, present in the document or not.
    restoreParameter (*enableParam, *xml, switchValue (*enableParam));
    restoreParameter (*mainParam, *xml, (double) mainParam->get());
    restoreParameter (*bassOffParam, *xml, switchValue (*bassOffParam));
    restoreParameter (*bassOnParam, *xml, switchValue (*bassOnParam));
    restoreParameter (*boostParam, *xml, switchValue (*boostParam));
}

void HumbelAudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    setStateInformation (data, sizeInBytes);
}

void HumbelAudioProcessor::restoreParameter (juce::RangedAudioParameter& param,
                                             const juce::XmlElement& xml, double fallback)
{
    const auto& id = param.getParameterID();
    auto value = xml.hasAttribute (id) ? xml.getStringAttribute (id).getDoubleValue() : fallback;

    // The number parser accepts "nan" and "inf". A NaN would reach the audio as
    // a NaN gain, and a switch stores its normalised value unclamped, so keep
    // every restored value a number inside 0..1 (NaN reads like any non-number: 0).
    if (std::isnan (value))
        value = 0.0;

    param.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) value));
}
