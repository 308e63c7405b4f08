#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Signals the tool makes itself: the demo clip and the benchmark's noise.
namespace TestSignals
{
// About four seconds of a kick drum and a bass line at 120 BPM, stereo.
juce::AudioBuffer<float> demoClip (double sampleRate);

// Pink noise (-3 dB per octave) at about -12 dBFS RMS, stereo, fixed seed.
juce::AudioBuffer<float> pinkNoise (double sampleRate, double seconds);
}
