#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// TPDF dither for reducing the plug-in's float output to 8 or 16 bits: each
// sample gets the sum of two independent uniform values of one step each
// (triangular, -1 to +1 step) before it is rounded, so the rounding error is
// noise that does not follow the signal.
//
// Each channel has a generator of its own, started from the file's seed, so
// the noise depends only on the seed, the channel and the sample's position:
// not on block sizes, on other files rendered at the same time or on their
// order. The same render gives the same file.
class TpdfDither
{
public:
    TpdfDither (uint64_t seed, int channels);

    // The next value for the channel, in steps of the output's depth.
    double next (int channel);

    // A file's seed, from a name that stays the same between runs (the
    // input's file name).
    static uint64_t seedFor (const juce::String& name);

    // Whether a render dithers, as sox decides: the output is integer and
    // under 24 bits, and either the effect changed the samples or the
    // depth is reduced. 32 stands for float, on either side.
    static bool wanted (bool allowed, bool effectOn, int inputBits, int outputBits);

private:
    std::vector<uint64_t> states;
};
