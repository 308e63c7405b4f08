#include "dsp/SlidingMaximum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>

namespace
{
// The definition: scan the last `window` values.
double scanMaximum (const std::deque<double>& last)
{
    double m = last.front();
    for (double v : last)
        if (v > m)
            m = v;
    return m;
}
}

// The queue must give exactly the scan's answer after every push, for the
// window sizes the processor uses (one block up to 30 ms of one-sample
// blocks at high rates), with ties, plateaus and long falls in the values.
TEST (SlidingMaximum, EqualsAScanOfTheWindowAfterEveryPush)
{
    std::mt19937 rng (7);

    for (int window : { 1, 2, 3, 22, 240, 1323, 11520 })
    {
        SlidingMaximum max;
        max.reset (window);
        std::deque<double> last;

        for (int i = 0; i < 40000; ++i)
        {
            double v;
            switch ((i / 997) % 4)
            {
                case 0:  v = std::uniform_real_distribution<double> (-6.0, 0.0) (rng); break;
                case 1:  v = -6.0 + (double) (rng() % 4); break;          // many ties
                case 2:  v = -6.0 + 6.0 * (1.0 - (i % 997) / 997.0); break; // steady fall
                default: v = -6.0 + 6.0 * ((i % 997) / 997.0); break;       // steady rise
            }

            last.push_back (v);
            if ((int) last.size() > window)
                last.pop_front();

            const double got = max.push (v);
            const double want = scanMaximum (last);
            ASSERT_EQ (0, std::memcmp (&want, &got, sizeof got)) << "window " << window << ", push " << i;
        }
    }
}

TEST (SlidingMaximum, ResetForgetsOldValues)
{
    SlidingMaximum max;
    max.reset (4);
    max.push (0.0);
    max.reset (4);
    EXPECT_EQ (-5.0, max.push (-5.0));

    max.reset (0);   // treated as a window of one
    EXPECT_EQ (1, max.window());
    max.push (3.0);
    EXPECT_EQ (-1.0, max.push (-1.0));
}
