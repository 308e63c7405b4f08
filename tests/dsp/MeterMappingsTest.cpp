/*
 * Checks the meter mappings against tables of exact results. Each row feeds one input to a mapping
 * and expects one output, with rows for zero, both signs, infinities, NaN, denormals and values on
 * either side of each step boundary. A last group of ladders checks the pixel half-widths and the
 * frame numbers that the window draws with.
 */
#include "dsp/MeterMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();

struct Row { float in; double out; };

// EXPECT_EQ compares the doubles exactly, so a step that is one count off at a boundary fails. The
// message names the mapping and the input that failed.
void expectTable (double (*mapping) (float), std::initializer_list<Row> rows, const char* name)
{
    for (const auto& r : rows)
        EXPECT_EQ (r.out, mapping (r.in)) << name << "(" << r.in << ")";
}

// Converts a dB level to a linear amplitude, for example fromDb(-20) = 0.1 and fromDb(-60) =
// 0.001. The cast to float rounds the result, so rows near a boundary test the float the mapping
// actually receives.
float fromDb (double db) { return (float) std::pow (10.0, db / 20.0); }
}

TEST (MeterMappings, LedStepsFollowThePeakLevel)
{
    // Zero, both infinities and NaN all give one LED, but a negative level gives zero.
    // fromDb(-0.2) still gives 9 while fromDb(-0.05) gives 10, so the last step lies between those
    // two levels.
    expectTable (MeterMappings::ledsForPeak, {
        { 0.0f, 1 }, { -0.0f, 1 }, { inf, 1 }, { qnan, 1 }, { -inf, 1 },
        { -0.5f, 0 },                                   // negative level: NaN dB
        { 1.0f, 10 }, { 0.5f, 7 }, { 0.01f, 2 }, { 0.004f, 2 },
        { fromDb (-60), 1 }, { fromDb (-47.9), 2 }, { fromDb (-30), 3 }, { fromDb (-20), 4 },
        { fromDb (-15), 5 }, { fromDb (-10), 6 }, { fromDb (-7), 7 }, { fromDb (-4), 8 },
        { fromDb (-1), 9 }, { fromDb (-0.2), 9 }, { fromDb (-0.05), 10 }, { 4.0f, 10 },
        { std::numeric_limits<float>::denorm_min(), 1 },
    }, "leds");
}

TEST (MeterMappings, FatStepsFollowTheGainReductionWithNoStepAtFive)
{
    // Anything below 1, negative values included, gives step 1. Every reading from 4 up to just
    // under 6 gives 5. Readings of 9 and above, infinity included, stay at 9, and NaN gives 0.
    expectTable (MeterMappings::fatsForReduction, {
        { 0.0f, 1 }, { 0.99f, 1 }, { -3.0f, 1 }, { 1.0f, 2 }, { 2.5f, 3 }, { 3.0f, 4 },
        { 4.0f, 5 }, { 5.0f, 5 }, { 5.99f, 5 }, { 6.0f, 6 }, { 7.5f, 7 }, { 8.0f, 8 },
        { 9.0f, 9 }, { 12.0f, 9 }, { inf, 9 }, { qnan, 0 },
    }, "fats");
}

TEST (MeterMappings, RingStepsFollowTheLedCount)
{
    // Both 8 and 10 LEDs give 5 rings, and only 7 LEDs gives 4.
    expectTable (MeterMappings::ringsForLeds, {
        { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 5, 2 }, { 6, 3 }, { 7, 4 },
        { 8, 5 }, { 9, 5 }, { 10, 5 }, { qnan, 0 },
    }, "rings");
}

TEST (MeterMappings, WindowLaddersPickWidthsAndFrames)
{
    struct Width { double fats; int pixels; };
    for (const auto& w : { Width { 0, 12 }, Width { 0.49, 12 }, Width { 1, 19 }, Width { 2, 28 }, Width { 3, 38 },
                           Width { 4, 54 }, Width { 5, 61 }, Width { 6, 72 }, Width { 7, 82 }, Width { 7.5, 100 },
                           Width { 8, 100 }, Width { 9, 100 } })
        EXPECT_EQ (w.pixels, MeterMappings::columnHalfWidth (w.fats)) << w.fats;

    struct Frame { double reading; int frame; };
    // A level frame jumps to 10 only at 9.9, since 9.89 still gives 9. The ring frames below
    // change at .5, so 0.4 gives 0, 0.5 gives 1 and 4.5 gives 5.
    for (const auto& f : { Frame { 0, 0 }, Frame { 0.99, 0 }, Frame { 1, 1 }, Frame { 5, 5 }, Frame { 9.5, 9 },
                           Frame { 9.89, 9 }, Frame { 9.9, 10 }, Frame { 9.95, 10 }, Frame { 10, 10 } })
        EXPECT_EQ (f.frame, MeterMappings::levelFrame (f.reading)) << f.reading;

    for (const auto& f : { Frame { 0, 0 }, Frame { 0.4, 0 }, Frame { 0.5, 1 }, Frame { 1.49, 1 }, Frame { 3, 3 },
                           Frame { 4.5, 5 }, Frame { 5, 5 } })
        EXPECT_EQ (f.frame, MeterMappings::ringFrame (f.reading)) << f.reading;
}
