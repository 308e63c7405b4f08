// The window benchmarks' pink noise, the same in the JACK client and in the
// host program, so their meters move alike.
#pragma once

#include <cstdint>

struct Pink
{
    uint32_t seed;
    float b0 = 0, b1 = 0, b2 = 0;

    float next()
    {
        // A linear congruential white source, filtered to about -3 dB per
        // octave (three one-pole sections); about -18 dBFS RMS.
        seed = seed * 1664525u + 1013904223u;
        const float white = (float) (int32_t) seed / 2147483648.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return 0.06f * (b0 + b1 + b2 + white * 0.1848f);
    }
};
