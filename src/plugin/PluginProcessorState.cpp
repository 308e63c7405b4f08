#include "PluginProcessor.h"
#include "StateText.h"

#include <cmath>

namespace
{
const char* const stateTag = "MYPLUGINSETTINGS";

double switchValue (const juce::AudioParameterBool& p) { return p.get() ? 1.0 : 0.0; }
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
    // The framework's XML parser mishandles several malformed inputs (reads
    // past the end, loops), so it only ever sees text this plug-in could have
    // written; anything else is ignored like any other unreadable block.
    if (data == nullptr || sizeInBytes <= 0 || ! StateText::isStateDocument (StateText::span (data, sizeInBytes)))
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
    auto value = fallback;

    if (xml.hasAttribute (id))
    {
        const auto text = StateText::withBoundedExponents (xml.getStringAttribute (id).toStdString());
        value = juce::String::fromUTF8 (text.data(), (int) text.size()).getDoubleValue();
    }

    // The number parser accepts "nan" and "inf". A NaN would reach the audio as
    // a NaN gain, and a switch stores its normalised value unclamped, so keep
    // every restored value a number inside 0..1 (NaN reads like any non-number: 0).
    if (std::isnan (value))
        value = 0.0;

    param.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) value));
}
