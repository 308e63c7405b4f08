#include "TestSignals.h"

#include <cmath>

namespace TestSignals
{
namespace
{
constexpr double pi = 3.141592653589793;
}

juce::AudioBuffer<float> demoClip (double sampleRate)
{
    constexpr double bpm = 120.0;
    constexpr int beats = 8;
    const double beatSeconds = 60.0 / bpm;
    const int length = (int) (sampleRate * beatSeconds * beats);

    // One note per half beat, in Hz: a simple line around A1.
    const double line[] = { 55.0, 55.0, 82.41, 73.42, 55.0, 65.41, 73.42, 49.0,
                            55.0, 55.0, 82.41, 73.42, 98.0, 87.31, 73.42, 65.41 };

    juce::AudioBuffer<float> clip (2, length);
    double bassPhase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beatSeconds);

        // Kick: a pitch sweep from 150 Hz to 45 Hz with a fast decay.
        const double kickPhase = 2.0 * pi * (45.0 * inBeat + 105.0 * (1.0 - std::exp (-inBeat * 30.0)) / 30.0);
        const double kick = 0.6 * std::sin (kickPhase) * std::exp (-inBeat * 6.0);

        // Bass: a soft saw-ish tone (three harmonics) with a short pluck envelope.
        const double halfBeat = beatSeconds / 2.0;
        const int note = (int) (t / halfBeat) % 16;
        const double inNote = std::fmod (t, halfBeat);
        bassPhase += 2.0 * pi * line[note] / sampleRate;
        const double tone = std::sin (bassPhase) + 0.4 * std::sin (2.0 * bassPhase) + 0.15 * std::sin (3.0 * bassPhase);
        const double bass = 0.2 * tone * std::exp (-inNote * 3.0) * std::min (1.0, inNote * 200.0);

        // A little width: the bass slightly louder on the right.
        clip.setSample (0, i, (float) (kick + 0.9 * bass));
        clip.setSample (1, i, (float) (kick + 1.1 * bass));
    }

    return clip;
}

juce::AudioBuffer<float> pinkNoise (double sampleRate, double seconds)
{
    const int length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> noise (2, length);
    juce::Random random (20261213);

    for (int c = 0; c < 2; ++c)
    {
        // Paul Kellet's economy filter on white noise.
        double b0 = 0, b1 = 0, b2 = 0;
        for (int i = 0; i < length; ++i)
        {
            const double white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            noise.setSample (c, i, (float) (b0 + b1 + b2 + white * 0.1848));
        }
    }

    // Scale to -12 dBFS RMS.
    const float rms = std::sqrt ((noise.getRMSLevel (0, 0, length) * noise.getRMSLevel (0, 0, length)
                                  + noise.getRMSLevel (1, 0, length) * noise.getRMSLevel (1, 0, length)) / 2.0f);
    if (rms > 0.0f)
        noise.applyGain (0.25f / rms);

    return noise;
}
}
