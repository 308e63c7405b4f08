/*
 * Table tests of three meter mappings. Each row's input is passed to the mapping and the result is
 * compared exactly, with the mapping's name and the input printed on failure. fromDb turns
 * decibels into linear amplitude; for example, fromDb(-20) is 0.1.
 */
#include "MeterMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();

struct Row { float in; double out; };

void expectTable (double (*mapping) (float), std::initializer_list<Row> rows, const char* name)
{
    for (const auto& r : rows)
        EXPECT_EQ (r.out, mapping (r.in)) << name << "(" << r.in << ")";
}

float fromDb (double db) { return (float) std::pow (10.0, db / 20.0); }
}

TEST (MeterMappings, LedStepsFollowThePeakLevel)
{
    // The rows near full scale mark the top boundary: -0.2 dB still gives 9, while -0.05 dB gives
    // 10. Levels above 1.0, such as 4.0, stay at 10.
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
    // Reductions from 4.0 to 5.99 all give 5, which is the missing step the test name refers to.
    // Infinity stays at the top step, 9, while NaN falls to 0.
    expectTable (MeterMappings::fatsForReduction, {
        { 0.0f, 1 }, { 0.99f, 1 }, { -3.0f, 1 }, { 1.0f, 2 }, { 2.5f, 3 }, { 3.0f, 4 },
        { 4.0f, 5 }, { 5.0f, 5 }, { 5.99f, 5 }, { 6.0f, 6 }, { 7.5f, 7 }, { 8.0f, 8 },
        { 9.0f, 9 }, { 12.0f, 9 }, { inf, 9 }, { qnan, 0 },
    }, "fats");
}

TEST (MeterMappings, RingStepsFollowTheLedCount)
{
    // The step counts 8, 9 and 10 all give 5 rings, and a NaN count gives 0.
    expectTable (MeterMappings::ringsForLeds, {
        { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 5, 2 }, { 6, 3 }, { 7, 4 },
        { 8, 5 }, { 9, 5 }, { 10, 5 }, { qnan, 0 },
    }, "rings");
}
