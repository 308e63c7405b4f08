// Arbitrary bytes as a saved state block. Whatever they hold, restoring them
// must leave every parameter a normalised number, and the state then saved
// must be recognised and restore to the same values in another instance. The
// recogniser that guards the framework's parser must agree with it: what it
// lets through is read as the state element, what it turns away changes
// nothing.
#include "plugin/PluginProcessor.h"
#include "plugin/StateText.h"

#include <cmath>
#include <cstdint>

namespace
{
// Constructing a processor costs far more than restoring one, so the run
// keeps two and brings them back to their defaults before every input.
// They stay alive to the end, so nothing depends on the order of destruction
// at exit.
HumbelAudioProcessor& freshProcessor (int which)
{
    static auto* const processors = new HumbelAudioProcessor[2];
    auto& p = processors[which];
    for (auto* param : p.getParameters())
        param->setValue (param->getDefaultValue());
    return p;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const int sizeInBytes = (int) std::min<std::size_t> (size, 1 << 20);
    const auto text = StateText::span (data, sizeInBytes);
    const bool accepted = StateText::isStateDocument (text);

    if (accepted)
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        if (xml == nullptr || ! xml->hasTagName ("MYPLUGINSETTINGS"))
            __builtin_trap();
    }

    auto& restored = freshProcessor (0);
    restored.setStateInformation (data, sizeInBytes);

    for (auto* p : restored.getParameters())
    {
        const float v = p->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            __builtin_trap();
        if (! accepted && v != p->getDefaultValue())
            __builtin_trap();
    }

    juce::MemoryBlock saved;
    restored.getStateInformation (saved);

    if (! StateText::isStateDocument (StateText::span (saved.getData(), (int) saved.getSize())))
        __builtin_trap();

    auto& copy = freshProcessor (1);
    copy.setStateInformation (saved.getData(), (int) saved.getSize());

    if (copy.enableParam->get() != restored.enableParam->get()
        || copy.bassOffParam->get() != restored.bassOffParam->get()
        || copy.bassOnParam->get() != restored.bassOnParam->get()
        || copy.boostParam->get() != restored.boostParam->get()
        || std::abs (copy.mainParam->get() - restored.mainParam->get()) > 0.0005f)
        __builtin_trap();

    return 0;
}
