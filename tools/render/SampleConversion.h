#pragma once

#include <cstdint>

class TpdfDither;

// Exact conversions between integer samples in files and the plug-in's
// single-precision bus. The framework's readers and writers scale by
// slightly different factors (1/0x7fffffff one way, 0x7fffffff the other),
// which moves some samples by one step on a round trip. Here both ways
// scale by a power of two, so an integer of up to 24 bits read and written
// back at its own width is the same integer again.
namespace SampleConversion
{
// A left-justified 32-bit integer sample, as the framework's integer
// readers give them, to a float in -1..1 (exact up to 24 significant bits).
float fromLeftJustified (int32_t sample);

// A float to a left-justified integer of `bits` (8..32) significant bits:
// scaled by 2^(bits-1), rounded to nearest (ties to even), clipped to the
// format's range. Sets `clipped` when the value did not fit (infinities
// included); NaN becomes 0. `dither`, in steps of the output, is added
// before rounding; so clipping is judged on the dithered value.
int32_t toLeftJustified (float sample, int bits, bool& clipped, double dither = 0.0);

// Whole runs of the above. toLeftJustified returns how many samples clipped;
// with a dither, each sample takes that channel's next value.
void fromLeftJustified (const int32_t* source, float* destination, int count);
long long toLeftJustified (const float* source, int32_t* destination, int count, int bits,
                           TpdfDither* dither = nullptr, int channel = 0);
}
