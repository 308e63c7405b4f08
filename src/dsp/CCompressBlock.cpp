// The chain over runs of frames, stage by stage.
//
// Frame by frame, every libm call waits for the one before it: a stage's
// level (log10) feeds its detector, whose reduction feeds its gain (exp),
// which scales the signal the next stage measures. Yet only the detectors
// and the bass filters carry anything from one frame to the next. So each
// stage runs in three passes over a short run of frames: the levels (no
// dependence between frames), the detector (the only serial part, plain
// arithmetic), then the gains (no dependence between frames again). The
// processor overlaps the libm calls of neighbouring frames instead of
// waiting out each one's latency.
//
// Every value is computed with the same expression as in CCompress.cpp, on
// the same operands, so the outputs and the state are those of DoProcess,
// bit for bit. DoProcess's shortcut for silent frames is left out here: it
// only saves work and gives the same bits as the full computation.
#include "CCompress.h"
#include "ChainArithmetic.h"

#include <algorithm>

using namespace ChainArithmetic;

namespace
{
// One frame of a detector whose states are held in registers: returns the
// smoothed reduction, which is also the new attack state.
inline double detectorStep (double g, double& attackState, double& releaseState,
                            Coefficient attack, Coefficient release)
{
    double r;
    attackState = detect (g, attackState, releaseState, attack.a, attack.oneMinusA, release.a, release.oneMinusA, r);
    releaseState = sanitize (r);
    return attackState;
}
}

void CCompress::ProcessBlock (const double* inL, const double* inR, double* outL, double* outR, int frames,
                              double fs, double P, double k, double m, bool bassOn, bool boost, bool mono)
{
    updateTimeConstants (fs);

    for (int done = 0; done < frames;)
    {
        const int n = std::min (blockChunk, frames - done);

        if (mono)
            processChunk<true> (inL + done, inR + done, outL + done, outR + done, n, fs, P, k, m, bassOn, boost);
        else
            processChunk<false> (inL + done, inR + done, outL + done, outR + done, n, fs, P, k, m, bassOn, boost);

        done += n;
    }
}

template <bool mono>
void CCompress::processChunk (const double* inL, const double* inR, double* outL, double* outR, int n,
                              double fs, double P, double k, double m, bool bassOn, bool boost)
{
    auto& s = scratch;

    // Copied first, so the outputs may overwrite the inputs.
    for (int f = 0; f < n; ++f)
    {
        s.xL[f] = guardInput (inL[f]);
        s.xR[f] = guardInput (inR[f]);
    }

    // Stage 0: drive and wide knee. In mono cR stays 0.
    if (mono)
        std::fill (s.cR, s.cR + n, 0.0);
    stageOverFrames<mono> (0, n, s.xL, s.xR, s.cL, s.cR, fs, P, 1.0, m, 3.0);

    bassOverFrames<mono> (n, k, bassOn, boost);

    // Stage 1: narrow knee with make-up gain. In mono oR stays 0.
    if (mono)
        std::fill (s.oR, s.oR + n, 0.0);
    stageOverFrames<mono> (1, n, s.nL, s.nR, s.oL, s.oR, fs, 1.0, k * 0.4000000059604645 + 1.0, m, 1.0);

    limiterOverFrames<mono> (n, outL, outR, m);

    meterReductionDb = sanitize (gainReductionDb[0]);
}

template <bool mono>
void CCompress::stageOverFrames (int i, int n, const double* inL, const double* inR, double* outL, double* outR,
                                 double fs, double G, double H, double T, double q)
{
    auto& s = scratch;
    const double thresh = sanitize (T);
    const double width = kneeWidth (q);
    const double rightGain = mono ? 1.0 : G;   // in mono the right level is measured unscaled

    // Levels.
    for (int f = 0; f < n; ++f)
        s.tL[f] = sanitize (toDb (inL[f] * G));
    if (! mono)
        for (int f = 0; f < n; ++f)
            s.tR[f] = sanitize (toDb (inR[f] * rightGain));

    // Detector, frame after frame.
    double prevL = prevCurveL[i], prevR = prevCurveR[i];
    double attL = attackStateL[i], relL = releaseStateL[i];
    double attR = attackStateR[i], relR = releaseStateR[i];
    const Coefficient release = tc.release100ms;

    for (int f = 0; f < n; ++f)
    {
        bool slowAttack = false;
        const double tL = s.tL[f];
        const double yL = kneeCurve (tL, thresh, width, prevL, slowAttack);
        double gL = tL - yL;
        double yR = 0.0;

        if (! mono)
        {
            const double tR = s.tR[f];
            yR = kneeCurve (tR, thresh, width, prevR, slowAttack);
            gL = linkedReduction (gL, tR - yR);
        }

        const Coefficient attack = stageAttack (slowAttack, q, fs);

        s.eL[f] = detectorStep (gL, attL, relL, attack, release);
        if (! mono)
            s.eR[f] = detectorStep (gL, attR, relR, attack, release);

        prevL = yL;
        prevR = yR;
    }

    gainReductionDb[i] = attL;
    attackStateL[i] = attL;
    releaseStateL[i] = relL;
    prevCurveL[i] = prevL;

    if (mono)
    {
        attackStateR[i] = 0.0;
        releaseStateR[i] = 0.0;
        // Only the last frame's value stays, and nothing reads it in mono.
        const double tR = sanitize (toDb (inR[n - 1] * rightGain));
        prevCurveR[i] = kneeValue (tR, tR - thresh, width);
    }
    else
    {
        attackStateR[i] = attR;
        releaseStateR[i] = relR;
        prevCurveR[i] = prevR;
    }

    // Gains. A silent sample comes out as itself; equal linked reductions
    // share one exp().
    for (int f = 0; f < n; ++f)
    {
        const double a = inL[f] * G;
        double gainL = 0.0;

        if (a != 0.0)
        {
            gainL = gainForReduction (s.eL[f]);
            outL[f] = a * (gainL * H);
        }
        else
        {
            outL[f] = a;
        }

        if (! mono)
        {
            const double u = inR[f] * G;
            const double eL = s.eL[f], eR = s.eR[f];
            if (u != 0.0)
                outR[f] = (((eR == eL && a != 0.0) ? gainL : gainForReduction (eR)) * H) * u;
            else
                outR[f] = u;
        }
    }
}

template <bool mono>
void CCompress::bassOverFrames (int n, double k, bool bassOn, bool boost)
{
    auto& s = scratch;
    const double A = boost ? 8.0 : (bassOn ? 4.0 : 0.0);
    const double B = boost ? 9.0 : (bassOn ? 5.0 : 0.0);
    constexpr int r = rightSlotOffset;

    // Side and mid through the 100 Hz and 63 Hz sections. The mid path
    // deliberately re-enters the 63 Hz slot the side path has just stepped.
    for (int f = 0; f < n; ++f)
    {
        const double cL = s.cL[f], cR = s.cR[f];
        const double sideL = sanitize (0.0 - (cR - cL));
        const double sideR = sanitize ((cR - cL) + 0.0);
        const double mid = sanitize ((cL + cR) * 0.5);

        const double ZL = tick (1, tick (0, sideL));
        const double ZR = tick (r + 1, tick (r, sideR));
        const double VL = tick (2, tick (1, mid));
        const double VR = tick (r + 2, tick (r + 1, mid));

        s.nL[f] = ((cL * 0.8 + s.xL[f] * 0.2) + ((ZL * 0.2) * A) * k) + ((VL * 0.3) * B) * k;
        s.nR[f] = ((cR * 0.8 + s.xR[f] * 0.2) + ((ZR * 0.2) * A) * k) + ((VR * 0.3) * B) * k;
    }
}

template <bool mono>
void CCompress::limiterOverFrames (int n, double* outL, double* outR, double m)
{
    auto& s = scratch;

    if (__builtin_expect (m != cachedLimiterThresholdDb, 0))
    {
        cachedLimiterThresholdDb = m;
        cachedLimiterThresholdLin = std::exp (m / 20.0 * ln10Single);
    }
    const double tLin = cachedLimiterThresholdLin;

    // Levels and reductions: the limiter's curve keeps no state. Below its
    // knee the curve passes the level through, so the reduction is t - t,
    // exactly +0, whatever the level: a sample clearly below the threshold
    // needs no log10. Under 0.98 of the threshold's amplitude a level is at
    // least 0.17 dB below it, far past the knee's 0.005 dB half-width and
    // any rounding; a threshold that is not a finite number skips nothing.
    const double quietBelow = tLin * 0.98;
    const auto reduction = [m, quietBelow] (double p)
    {
        if (std::abs (p) < quietBelow)
            return 0.0;
        const double t = sanitize (toDb (p));
        return t - limiterCurve (t, m);
    };

    // The release (4 ms, or 300 ms above the threshold) is chosen from the
    // raw outputs.
    for (int f = 0; f < n; ++f)
    {
        const double o1 = s.oL[f], o2 = s.oR[f];
        s.release[f] = (tLin < std::abs (o1)) | (tLin < std::abs (o2));

        const double p1 = sanitize (o1);
        double gL = reduction (p1);

        if (! mono)
            gL = linkedReduction (gL, reduction (sanitize (o2)));

        s.oL[f] = p1;
        s.tL[f] = gL;
    }

    // Detector, frame after frame.
    const Coefficient attack = tc.limAttack3ms;
    double attL = limAttackL, relL = limReleaseL;
    double attR = limAttackR, relR = limReleaseR;

    for (int f = 0; f < n; ++f)
    {
        const Coefficient release = tc.limRelease[s.release[f]];
        const double g = s.tL[f];

        s.eL[f] = detectorStep (g, attL, relL, attack, release);
        if (! mono)
            s.eR[f] = detectorStep (g, attR, relR, attack, release);
    }

    limAttackL = attL;
    limReleaseL = relL;
    limAttackR = mono ? 0.0 : attR;
    limReleaseR = mono ? 0.0 : relR;

    // Gains. In mono both outputs carry the left result, written last.
    for (int f = 0; f < n; ++f)
    {
        const double p1 = s.oL[f];
        const double eL = s.eL[f];
        const double gainL = p1 != 0.0 ? gainForReduction (eL) : 0.0;
        const double leftOut = p1 != 0.0 ? gainL * p1 : p1;

        if (mono)
        {
            outR[f] = leftOut;
        }
        else
        {
            const double p2 = sanitize (s.oR[f]);
            const double eR = s.eR[f];
            if (p2 != 0.0)
                outR[f] = p2 * ((eR == eL && p1 != 0.0) ? gainL : gainForReduction (eR));
            else
                outR[f] = p2;
        }

        outL[f] = leftOut;
    }
}
