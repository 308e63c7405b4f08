// Arbitrary bytes as a saved state block. Whatever they hold, restoring them
// must leave every parameter a normalised number, and the state then saved
// must restore to the same values in a fresh instance.
#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    HumbelAudioProcessor restored;
    restored.setStateInformation (data, (int) std::min<std::size_t> (size, 1 << 20));

    for (auto* p : restored.getParameters())
    {
        const float v = p->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            __builtin_trap();
    }

    juce::MemoryBlock saved;
    restored.getStateInformation (saved);

    HumbelAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());

    if (copy.enableParam->get() != restored.enableParam->get()
        || copy.bassOffParam->get() != restored.bassOffParam->get()
        || copy.bassOnParam->get() != restored.bassOnParam->get()
        || copy.boostParam->get() != restored.boostParam->get()
        || std::abs (copy.mainParam->get() - restored.mainParam->get()) > 0.0005f)
        __builtin_trap();

    return 0;
}
