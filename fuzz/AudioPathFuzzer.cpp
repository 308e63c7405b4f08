// Arbitrary sample rates, layouts, block sizes, parameter values and samples
// through the audio path. An enabled block must come out finite, whatever
// went in; nothing may crash.
#include "plugin/PluginProcessor.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in (data, size);

    const double rates[] = { 8000, 11025, 22050, 44100, 48000, 88200, 96000, 192000, 384000 };
    const double rate = in.ConsumeBool() ? in.PickValueInArray (rates) : in.ConsumeFloatingPointInRange (8000.0, 384000.0);
    const int channels = in.ConsumeBool() ? 2 : 1;
    const int announced = in.ConsumeIntegralInRange (-4, 4096);

    HumbelAudioProcessor p;
    p.setPlayConfigDetails (channels, channels, rate, announced);
    p.prepareToPlay (rate, announced);

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    const auto& params = p.getParameters();

    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step)
    {
        if (in.ConsumeIntegralInRange (0, 3) == 0)
        {
            // Any float a host might send, NaN and infinities included.
            params[in.ConsumeIntegralInRange (0, params.size() - 1)]->setValueNotifyingHost (in.ConsumeFloatingPoint<float>());
            continue;
        }

        const int n = in.ConsumeIntegralInRange (0, 4096);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, in.remaining_bytes() >= sizeof (float) ? in.ConsumeFloatingPoint<float>() : 0.0f);

        const bool enabled = p.enableParam->get();
        p.processBlock (buffer, midi);

        for (int c = 0; enabled && c < channels; ++c)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    __builtin_trap();
    }

    p.releaseResources();
    return 0;
}
