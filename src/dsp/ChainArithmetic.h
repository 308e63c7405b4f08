#pragma once

// The chain's per-value arithmetic, shared by the frame-by-frame and the
// block-wise paths of CCompress so both compute every value the same way.
// Bit-exact by contract: keep the grouping of every sum and product.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ChainArithmetic
{
// A smoothing coefficient a with its 1 - a, as the detector uses both.
struct Coefficient
{
    double a, oneMinusA;
};

constexpr double ln10Single = 2.3025851249694824;           // ln 10 as a float
constexpr double ratioSlope = -0.8333333333333334;          // 1/6 - 1
constexpr double kneeOffset = -0.9900000095367432;          // -0.99 as a float
constexpr double limiterKnee = -0.009999999776482582;       // -0.01 as a float
constexpr double twoQ = 1.4142136573791504;                 // 1.4142137 as a float
constexpr double inputCeiling = 100000.0;
constexpr double silentLevelDb = -160.0;                    // the level of a zero sample

// NaN, infinities, subnormals and zeros of either sign all become +0.0, so no
// bad value survives in a stored state. A value is kept exactly when it is
// finite and at least the smallest normal in magnitude, that is when its
// biased exponent lies in 1..2046: with the sign shifted out, one unsigned
// range check. The branch almost always keeps the value, so it adds no
// latency to the frame's long serial chain.
inline double sanitize (double x)
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::uint64_t unsignedBits = bits << 1;   // exponent now starts at bit 53
    return __builtin_expect (unsignedBits - (1ull << 53) < (0x7feull << 53), 1) ? x : 0.0;
}

inline double toDb (double a)
{
    return a != 0.0 ? 20.0 * std::log10 (std::abs (a)) : silentLevelDb;
}

// Knee width in dB of a stage with the given shape.
inline double kneeWidth (double shape)
{
    return (shape + kneeOffset) * 6.0;
}

inline double gainForReduction (double e)
{
    return std::exp (e / -20.0 * ln10Single);
}

inline double timeCoefficient (double ms, double fs)
{
    return std::exp (-1000.0 / (ms * fs));
}

inline double guardInput (double x)
{
    x = sanitize (x);
    return std::abs (x) >= inputCeiling ? 0.0 : x;
}

// Linked gain reduction: the larger of both channels, and the right one when
// the left is NaN.
inline double linkedReduction (double gL, double gR)
{
    return std::isnan (gL) ? gR : (gR > gL ? gR : gL);
}

// One channel of the decoupled peak detector. Returns the smoothed reduction e
// and leaves the release value (unsanitised) in r.
inline double detect (double g, double attackState, double releaseState,
                      double aA, double oneMinusAA, double aR, double oneMinusAR, double& r)
{
    r = aR * sanitize (releaseState) + oneMinusAR * g;
    r = std::isnan (g) ? r : (r > g ? r : g);
    return sanitize (aA * sanitize (attackState) + oneMinusAA * r);
}

// detect (0.0, ...) when (1 - aR) * 0 is +0 (see decaySilentDetectors), for
// states that are already sanitised: sanitising them again would change
// nothing. The release state comes back sanitised too.
inline double detectSilence (double attackState, double& releaseState, double aA, double oneMinusAA, double aR)
{
    const double decayed = aR * releaseState;
    const double r = decayed > 0.0 ? decayed : 0.0;
    releaseState = sanitize (r);
    return sanitize (aA * attackState + oneMinusAA * r);
}

inline double kneeValue (double t, double d, double width)
{
    return ((0.5 * width + d) * ratioSlope * (0.5 * width + d)) / (width + width) + t;
}

// The soft-knee static curve of a compressor stage for one channel, with the
// curve's anti-droop rule: inside the knee a falling knee value is replaced by
// the straight ratio line. Sets slowAttack when the knee value is kept rising.
inline double kneeCurve (double t, double thresh, double width, double prevCurve, bool& slowAttack)
{
    const double d = t - thresh;

    if (-width > 2.0 * d)
        return t;

    const double knee = kneeValue (t, d, width);
    const double line = d / 6.0 + thresh;

    if (width >= 2.0 * std::abs (d))
    {
        if (knee >= prevCurve)
        {
            slowAttack = true;
            return knee;
        }

        if (prevCurve > knee)
            return sanitize (line);
    }

    return 2.0 * d > width ? sanitize (line) : knee;
}

inline bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

inline double limiterCurve (double t, double thresh)
{
    const double d = t - thresh;
    return limiterKnee > 2.0 * d ? t : sanitize (d / 100.0 + thresh);
}
// One step of a biquad in direct form I, with its state.
inline double biquadStep (double b0, double b1, double b2, double a1, double a2,
                          double& x1, double& x2, double& y1, double& y2, double x)
{
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    y = sanitize (y);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}
} // namespace ChainArithmetic
