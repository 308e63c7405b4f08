/*
 * A sample-by-sample reference model of a two-stage compressor chain followed by a limiter, in
 * which every coefficient is recomputed on each call. DoProcess runs Compress stage 0 on the
 * input, derives side and mid signals, passes them through slots of a biquad bank, and mixes them
 * back in with weights set by the bass switches. It then runs Compress stage 1, and finally a
 * limiter whose state lives in the lim fields. The filter coefficients come only from dofilter, so
 * until it has been called every filter slot outputs zero. All state is public doubles, which lets
 * sameStateAs compare it byte for byte with a core laid out the same way.
 */
#pragma once

// The bass-enhancer chain written the plain way: every frame computes every
// value, time constants included, with no shortcut of any kind. Tests hold
// the optimised core and the processor against it bit for bit.

#include <cmath>
#include <cstring>
#include <initializer_list>

struct PlainChain
{
    // Index 0 of the per-stage arrays belongs to the first Compress call and index 1 to the
    // second. meterReductionDb copies stage 0's reduction at the end of every frame.
    double gainReductionDb[2] {}, meterReductionDb = 0.0;
    double attackStateL[2] {}, attackStateR[2] {}, releaseStateL[2] {}, releaseStateR[2] {};
    double prevCurveL[2] {}, prevCurveR[2] {};
    double limAttackL = 0.0, limAttackR = 0.0, limReleaseL = 0.0, limReleaseR = 0.0;
    // Sixteen filter slots: 0 to 7 belong to the left channel and 8 to 15 to the right, matching
    // the base c * 8 used in DoProcess.
    double b0[16] {}, b1[16] {}, b2[16] {}, a1[16] {}, a2[16] {};
    double x1[16] {}, x2[16] {}, y1[16] {}, y2[16] {};

    // Returns 0 for NaN, for infinities and for anything smaller in magnitude than the smallest
    // normal double (zero and denormals), and returns every other value unchanged. For example,
    // 1e-310 becomes 0, so the feedback states never hold a denormal.
    static double sanitize (double x)
    {
        return (std::isfinite (x) && std::abs (x) >= 2.2250738585072014e-308) ? x : 0.0;
    }

    // A zero amplitude maps to -160 dB instead of to log10(0), which is minus infinity.
    static double dB (double a) { return a != 0.0 ? 20.0 * std::log10 (std::abs (a)) : -160.0; }
    // Turns a reduction in dB into a linear factor: gain(0) = 1 and gain(20) = exp(-2.30258...),
    // which is about 0.1.
    static double gain (double e) { return std::exp (e / -20.0 * 2.3025851249694824); }
    // One-pole smoothing coefficient for a time constant given in milliseconds. For example,
    // coefficient(1, 48000) = exp(-1/48), about 0.979.
    static double coefficient (double ms, double fs) { return std::exp (-1000.0 / (ms * fs)); }

    void dofilter (double fs, bool mono, double f, int s)
    {
        // The terms below are low-pass biquad coefficients divided by a0 = 1 + alpha. The same
        // values go into slots s and s+1 and their right-channel twins s+8 and s+9. In mono the
        // right slots are skipped and keep whatever they held before.
        const double w = f * 6.283185307179586 / fs;
        const double sn = std::sin (w), cs = std::cos (w);
        const double alpha = sn / 1.4142136573791504;
        const double n = 1.0 / (alpha + 1.0);
        const double nb0 = (1.0 - cs) * n * 0.5;
        for (int slot : { s, s + 1, s + 8, s + 9 })
        {
            if (mono && slot >= 8)
                continue;
            b0[slot] = nb0;
            b1[slot] = nb0 + nb0;
            b2[slot] = nb0;
            a1[slot] = cs * (-2.0) * n;
            a2[slot] = (1.0 - alpha) * n;
        }
    }

    double tick (int s, double x)
    {
        // Direct form I. The output is sanitized before the histories shift, so a NaN or denormal
        // result stores 0 in y1 instead of feeding back into later frames.
        double y = ((b0[s] * x + b1[s] * x1[s]) + b2[s] * x2[s] - a1[s] * y1[s]) - a2[s] * y2[s];
        y = sanitize (y);
        x2[s] = x1[s];
        x1[s] = x;
        y2[s] = y1[s];
        y1[s] = y;
        return y;
    }

    // Links the two channels by taking the larger reduction. If gL is NaN the right value wins. If
    // gR is NaN, the comparison gR > gL is false, so gL is kept.
    static double linked (double gL, double gR) { return std::isnan (gL) ? gR : (gR > gL ? gR : gL); }

    // A two-stage envelope. The release state glides toward g with aR, but jumps straight up to g
    // whenever g is larger. The attack state then smooths that result with aA. For a NaN g, r is
    // NaN, e is sanitized to 0, and both states are reset to 0.
    static double detect (double g, double& att, double& rel, double aA, double aR)
    {
        double r = aR * sanitize (rel) + (1 - aR) * g;
        r = std::isnan (g) ? r : (r > g ? r : g);
        const double e = sanitize (aA * sanitize (att) + (1 - aA) * r);
        att = e;
        rel = sanitize (r);
        return e;
    }

    // Soft-knee curve with d = t - T. More than half the knee width W below the threshold, the
    // level passes through unchanged. Inside the knee, K bends the level down quadratically. In
    // conditional mode, a rising K inside the knee sets slow, and slow is never cleared here. A
    // level above the knee follows T + d/6. Example: T = -20, W = 12, t = -10 gives 2d = 20 > 12,
    // so the result is -20 + 10/6 = -18.33.
    double curve (double t, double T, double W, double prev, bool& slow, bool conditional) const
    {
        const double d = t - T;
        if (-W > 2 * d)
            return t;
        const double K = ((0.5 * W + d) * (-0.8333333333333334) * (0.5 * W + d)) / (W + W) + t;
        if (! conditional)
            return K;
        if (W >= 2 * std::abs (d))
        {
            if (K >= prev) { slow = true; return K; }
            if (prev > K) return sanitize (d / 6 + T);
        }
        return 2 * d > W ? sanitize (d / 6 + T) : K;
    }

    // G scales the input before detection, but only on the left in mono. H is the makeup gain
    // applied to the output. T is the threshold in dB. q sets the knee width W = (q - 0.99) * 6,
    // about 12.06 for q = 3.
    void Compress (int i, double inL, double inR, double* outL, double* outR,
                   double fs, double G, double H, double T, double q, bool mono)
    {
        double aA = coefficient (1, fs);
        const double aR = coefficient (100, fs);
        const double a = inL * G, u = inR * (mono ? 1.0 : G);
        const double Tp = sanitize (T);
        const double tL = sanitize (dB (a)), tR = sanitize (dB (u));
        const double W = (q + (-0.9900000095367432)) * 6.0;
        bool slow = false;
        const double yL = curve (tL, Tp, W, prevCurveL[i], slow, true);
        double yR;
        // In mono the right curve value is only stored in prevCurveR. *outR is never written, so
        // the caller's initial value stands.
        if (mono)
        {
            const double d = tR - Tp;
            yR = ((0.5 * W + d) * (-0.8333333333333334) * (0.5 * W + d)) / (W + W) + tR;
        }
        else
        {
            yR = curve (tR, Tp, W, prevCurveR[i], slow, true);
        }
        // A rising curve inside the knee replaces the 1 ms attack with a time of q/2 + 1 ms, which
        // is 2.5 ms for q = 3.
        if (slow)
            aA = std::exp (-1000 / ((q * 0.5 + 1.0) * fs));

        // The reduction is the input level minus the curve output. In stereo both channels take
        // the linked value, so they are reduced by the same amount.
        double gL = tL - yL, gR = 0.0;
        if (! mono)
            gL = gR = linked (gL, tR - yR);

        const double eL = detect (gL, attackStateL[i], releaseStateL[i], aA, aR);
        *outL = a * (gain (eL) * H);
        gainReductionDb[i] = eL;
        if (mono)
        {
            // In mono the right detector states are held at zero on every frame.
            attackStateR[i] = releaseStateR[i] = 0.0;
        }
        else
        {
            const double eR = detect (gR, attackStateR[i], releaseStateR[i], aA, aR);
            *outR = (gain (eR) * H) * u;
        }
        prevCurveL[i] = yL;
        prevCurveR[i] = yR;
    }

    void DoProcess (double inL, double inR, double* outL, double* outR, double fs, double P,
                    double k, double m, bool bassOn, bool boost, bool mono)
    {
        // Non-finite samples, denormals and any sample of magnitude 100000 or more become 0 before
        // any stage sees them.
        auto guard = [] (double x) { x = sanitize (x); return std::abs (x) >= 100000.0 ? 0.0 : x; };
        const double xL = guard (inL), xR = guard (inR);
        // Weights for the filtered side and mid paths: both 0 with bass off, 4 and 5 with bass on,
        // and 8 and 9 with boost. Boost takes precedence over bassOn.
        const double A = boost ? 8.0 : (bassOn ? 4.0 : 0.0);
        const double B = boost ? 9.0 : (bassOn ? 5.0 : 0.0);

        double cL = 0.0, cR = 0.0;
        // Stage 0 applies P as the input gain, uses unity makeup and threshold m, and uses a knee
        // built from q = 3.
        Compress (0, xL, xR, &cL, &cR, fs, P, 1.0, m, 3.0, mono);

        const double sideL = sanitize (0.0 - (cR - cL)), sideR = sanitize ((cR - cL) + 0.0);
        const double mid = sanitize ((cL + cR) * 0.5);
        double Z[2], V[2];
        // For each channel, the side signal passes through slot base and then base+1. The mid
        // signal is also ticked through base+1 and then base+2. Slot base+1 is therefore stepped
        // twice per frame, and its history interleaves side and mid samples.
        for (int c = 0; c < 2; ++c)
        {
            const int base = c * 8;
            const double Y = tick (base, c == 0 ? sideL : sideR);
            Z[c] = tick (base + 1, Y);
            const double Wm = tick (base + 1, mid);
            V[c] = tick (base + 2, Wm);
        }
        // 80% of the compressed signal plus 20% of the guarded input, plus the side path scaled by
        // 0.2 * A * k and the mid path scaled by 0.3 * B * k.
        const double nL = ((cL * 0.8 + xL * 0.2) + ((Z[0] * 0.2) * A) * k) + ((V[0] * 0.3) * B) * k;
        const double nR = ((cR * 0.8 + xR * 0.2) + ((Z[1] * 0.2) * A) * k) + ((V[1] * 0.3) * B) * k;

        double o1 = 0.0, o2 = 0.0;
        // Stage 1 uses unity input gain and makeup 1 + 0.4k. Its q of 1 gives a knee only about
        // 0.06 dB wide.
        Compress (1, nL, nR, &o1, &o2, fs, 1.0, k * 0.4000000059604645 + 1.0, m, 1.0, mono);

        // Tlin is the threshold m as a linear amplitude, for example about 0.501 for m = -6. If
        // either stage-1 output exceeds it, the limiter release uses 300 ms, otherwise 4 ms.
        const double Tlin = std::exp (m / 20 * 2.3025851249694824);
        const double aA3 = coefficient (3, fs);
        const double aR3 = coefficient ((Tlin < std::abs (o1) || Tlin < std::abs (o2)) ? 300 : 4, fs);
        const double p1 = sanitize (o1), p2 = sanitize (o2);
        const double tL = sanitize (dB (p1)), tR = sanitize (dB (p2));
        // Limiter curve: a level more than 0.005 dB below m passes through unchanged. Above that
        // point the excess over m is divided by 100.
        auto lim = [m] (double t) { const double d = t - m; return -0.009999999776482582 > 2 * d ? t : sanitize (d / 100 + m); };
        double gL = tL - lim (tL), gR = 0.0;
        if (! mono)
            gL = gR = linked (gL, tR - lim (tR));

        const double eL = detect (gL, limAttackL, limReleaseL, aA3, aR3);
        const double left = gain (eL) * p1;
        // In mono the right output is a copy of the left, and the right limiter states are zeroed.
        if (mono)
        {
            limAttackR = limReleaseR = 0.0;
            *outR = left;
        }
        else
        {
            const double eR = detect (gR, limAttackR, limReleaseR, aA3, aR3);
            *outR = p2 * gain (eR);
        }
        *outL = left;
        meterReductionDb = sanitize (gainReductionDb[0]);
    }

    // The state, in the same layout as the core's public members.
    template <typename Core>
    bool sameStateAs (const Core& c) const
    {
        // The byte span from gainReductionDb to just past y2[15]. The memcmp runs only when both
        // objects span the same number of bytes, so the two types must declare these members in
        // the same order with nothing else between them.
        const auto bytes = (size_t) (reinterpret_cast<const char*> (&c.y2[16]) - reinterpret_cast<const char*> (&c.gainReductionDb));
        return bytes == (size_t) (reinterpret_cast<const char*> (&y2[16]) - reinterpret_cast<const char*> (&gainReductionDb))
            && std::memcmp (&c.gainReductionDb, &gainReductionDb, bytes) == 0;
    }
};
