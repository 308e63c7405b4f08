/*
 * Converts between left-justified 32-bit integer samples and floats by scaling with powers of two,
 * one sample at a time and in runs. The run versions call the single-sample ones and, when given a
 * dither, draw one value per sample from the given channel.
 */
#include "SampleConversion.h"

#include "Dither.h"

#include <cmath>

namespace SampleConversion
{
float fromLeftJustified (int32_t sample)
{
    // ldexp by -31 divides exactly by 2^31: 0x40000000 becomes 0.5 and the most negative int32
    // becomes -1.0.
    return (float) std::ldexp ((double) sample, -31);
}

int32_t toLeftJustified (float sample, int bits, bool& clipped, double dither)
{
    clipped = false;
    if (std::isnan (sample))
        return 0;

    // The dither is added at the output's scale, where it is exact, so that
    // no dither (0) rounds exactly as before.
    const double top = std::ldexp (1.0, bits - 1);
    const double scaled = std::nearbyint ((double) sample * top + dither);
    double value = scaled;

    // With bits 16, top is 32768: 1.0f scales to 32768 and clips to 32767, while -1.0f gives
    // -32768 without clipping.
    if (scaled > top - 1.0)      { value = top - 1.0; clipped = true; }
    else if (scaled < -top)      { value = -top; clipped = true; }

    const auto right = (int64_t) value;
    // The shift goes through unsigned 64 bits so that negative values shift without trouble: -1 at
    // 16 bits becomes 0xFFFF0000, and at 32 bits the shift is 0.
    return (int32_t) (uint32_t) ((uint64_t) right << (32 - bits));
}

void fromLeftJustified (const int32_t* source, float* destination, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = fromLeftJustified (source[i]);
}

long long toLeftJustified (const float* source, int32_t* destination, int count, int bits, TpdfDither* dither, int channel)
{
    long long clippedCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool clipped = false;
        destination[i] = toLeftJustified (source[i], bits, clipped, dither != nullptr ? dither->next (channel) : 0.0);
        clippedCount += clipped ? 1 : 0;
    }
    return clippedCount;
}
}
