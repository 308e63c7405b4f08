/*
 * Turns meter readings into discrete steps and then into what the window draws. ledsForPeak,
 * fatsForReduction and ringsForLeds map a level to a step count by a chain of strict "below"
 * thresholds, so a value equal to a threshold falls into the higher step. columnHalfWidth,
 * levelFrame and ringFrame then map those step counts to a pixel half-width or an artwork frame
 * number.
 */
#include "MeterMappings.h"

#include <cmath>
#include <iterator>

namespace MeterMappings
{
double ledsForPeak (float peak)
{
    const double x = peak;

    // NaN, infinities, zeros and subnormals of either sign all light one step, like silence,
    // before log10 is taken.
    if (! std::isfinite (x) || std::abs (x) < 2.2250738585072014e-308)
        return 1.0;

    const double db = 20.0 * std::log10 (x);

    // A negative normal peak makes log10 return NaN, which gives zero steps.
    if (std::isnan (db))   return 0.0;   // negative peaks
    if (db < -48.0)        return 1.0;
    if (db < -36.0)        return 2.0;
    if (db < -24.0)        return 3.0;
    if (db < -18.0)        return 4.0;
    if (db < -12.0)        return 5.0;
    if (db < -9.0)         return 6.0;
    if (db < -6.0)         return 7.0;
    if (db < -3.0)         return 8.0;
    // The top step starts at -0.1 dB as a float. Example: a peak of 0.5 is about -6.02 dB, below
    // -6, so 7 steps.
    if (db < -0.10000000149011612) return 9.0;
    return 10.0;
}

double fatsForReduction (float x)
{
    // A reading of 5.5 dB falls in the 4..6 step and gives 5.
    if (std::isnan (x)) return 0.0;
    if (x < 1.0f)       return 1.0;
    if (x < 2.0f)       return 2.0;
    if (x < 3.0f)       return 3.0;
    if (x < 4.0f)       return 4.0;
    if (x < 6.0f)       return 5.0;   // no step at 5 dB: 4..6 is one step
    if (x < 7.0f)       return 6.0;
    if (x < 8.0f)       return 7.0;
    if (x < 9.0f)       return 8.0;
    return 9.0;
}

double ringsForLeds (float r)
{
    if (std::isnan (r)) return 0.0;
    if (r < 2.0f)       return 0.0;
    if (r < 4.0f)       return 1.0;
    if (r < 6.0f)       return 2.0;
    if (r < 7.0f)       return 3.0;
    if (r < 8.0f)       return 4.0;
    return 5.0;
}

int columnHalfWidth (double fats)
{
    const double limits[] = { 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5 };
    const int widths[] = { 12, 19, 28, 38, 54, 61, 72, 82 };

    // The limits round the step to the nearest whole: step 3 is below 3.5 and gives 38; step 8 or
    // more gives 100.
    for (size_t i = 0; i < std::size (limits); ++i)
        if (fats < limits[i])
            return widths[i];

    return 100;
}

int levelFrame (double leds)
{
    // From 9.9 up the top frame shows; otherwise the reading is floored, so 9.5 gives 9 and
    // anything below 1 gives 0.
    if (leds >= 9.9)
        return 10;

    for (int frame = 9; frame >= 1; --frame)
        if (leds >= frame)
            return frame;

    return 0;
}

int ringFrame (double rings)
{
    // Readings round half up: 2.5 gives frame 3, and anything below 0.5 gives 0.
    for (int frame = 5; frame >= 1; --frame)
        if (rings >= frame - 0.5)
            return frame;

    return 0;
}
}
