/*
 * Draws per-channel TPDF dither values from seeded splitmix64 generators, derives a file's seed
 * from its name with FNV-1a, and decides whether a render dithers.
 */
#include "Dither.h"

namespace
{
// splitmix64: small, fast and the same on every machine.
uint64_t nextRandom (uint64_t& state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double uniform (uint64_t& state)
{
    // The top 53 bits of the value, scaled by 2^-53, give a double in [0, 1).
    return (double) (nextRandom (state) >> 11) * 0x1.0p-53;   // 0 <= x < 1
}
}

TpdfDither::TpdfDither (uint64_t seed, int channels)
{
    for (int c = 0; c < channels; ++c)
    {
        // Each channel mixes the seed with its own index and takes one generator step, so the
        // channels start from different states.
        uint64_t mix = seed + 0x632be59bd9b4e019ull * (uint64_t) (c + 1);
        states.push_back (nextRandom (mix));
    }
}

double TpdfDither::next (int channel)
{
    auto& state = states[(size_t) channel];
    const double a = uniform (state);
    // The sum of two values in [0, 1), minus one, lies in [-1, 1) with a triangular distribution
    // peaking at 0.
    return a + uniform (state) - 1.0;
}

uint64_t TpdfDither::seedFor (const juce::String& name)
{
    uint64_t hash = 0xcbf29ce484222325ull;   // FNV-1a over the UTF-8 bytes
    for (const char* p = name.toRawUTF8(); *p != 0; ++p)
        hash = (hash ^ (uint8_t) *p) * 0x100000001b3ull;
    return hash;
}

bool TpdfDither::wanted (bool allowed, bool effectOn, int inputBits, int outputBits)
{
    // Example: with dither allowed and the effect off, a 24-bit input written as 16-bit output
    // dithers, because 16 is below 24; a 24-bit or float (32) output never does.
    return allowed && outputBits < 24 && (effectOn || outputBits < inputBits);
}
