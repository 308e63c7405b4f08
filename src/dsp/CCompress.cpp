#include "CCompress.h"
#include "ChainArithmetic.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

using namespace ChainArithmetic;

CCompress::CCompress()
{
    Reset();
    meterReductionDb = 0.0;
    cachedSampleRate = 0.0;
    tc = {};
    cachedLimiterThresholdDb = 0.0;
    cachedLimiterThresholdLin = std::exp (0.0 / 20.0 * ln10Single);
    cachedSilentThresholdDb = std::numeric_limits<double>::quiet_NaN();
    silentThresholdOk = false;
}

void CCompress::Reset()
{
    for (int i = 0; i < 2; ++i)
    {
        gainReductionDb[i] = 0.0;
        attackStateL[i] = attackStateR[i] = 0.0;
        releaseStateL[i] = releaseStateR[i] = 0.0;
        prevCurveL[i] = prevCurveR[i] = 0.0;
    }

    limAttackL = limAttackR = 0.0;
    limReleaseL = limReleaseR = 0.0;

    for (auto* bank : { b0, b1, b2, a1, a2, x1, x2, y1, y2 })
        std::memset (bank, 0, sizeof (double) * numSlots);
}

bool CCompress::silentThresholdIsBelowTheKnees (double m)
{
    if (__builtin_expect (sameBits (m, cachedSilentThresholdDb), 1))
        return silentThresholdOk;

    // The tests the curves make on a -160 dB level, the widest knee (stage 0)
    // deciding for both stages.
    const double d = silentLevelDb - sanitize (m);
    cachedSilentThresholdDb = m;
    silentThresholdOk = -kneeWidth (3.0) > 2.0 * d
                     && -kneeWidth (1.0) > 2.0 * d
                     && limiterKnee > 2.0 * (silentLevelDb - m);
    return silentThresholdOk;
}

void CCompress::updateTimeConstants (double fs)
{
    if (__builtin_expect (fs == cachedSampleRate, 1))
        return;

    auto coefficient = [] (double a) { return Coefficient { a, 1.0 - a }; };

    cachedSampleRate = fs;
    tc.attack1ms        = coefficient (timeCoefficient (1.0, fs));
    tc.release100ms     = coefficient (timeCoefficient (100.0, fs));
    tc.slowAttackStage0 = coefficient (std::exp (-1000.0 / ((3.0 * 0.5 + 1.0) * fs)));
    tc.slowAttackStage1 = coefficient (std::exp (-1000.0 / ((1.0 * 0.5 + 1.0) * fs)));
    tc.limAttack3ms     = coefficient (timeCoefficient (3.0, fs));
    tc.limRelease[0]    = coefficient (timeCoefficient (4.0, fs));
    tc.limRelease[1]    = coefficient (timeCoefficient (300.0, fs));
}

void CCompress::dofilter (double fs, bool mono, double f, int s)
{
    const double w = f * 6.283185307179586 / fs;
    const double sn = std::sin (w);
    const double cs = std::cos (w);
    const double alpha = sn / twoQ;
    const double n = 1.0 / (alpha + 1.0);

    const double nb0 = (1.0 - cs) * n * 0.5;
    const double nb1 = nb0 + nb0;
    const double na1 = cs * (-2.0) * n;
    const double na2 = (1.0 - alpha) * n;

    const int count = mono ? 2 : 4;
    const int slots[4] = { s, s + 1, s + rightSlotOffset, s + 1 + rightSlotOffset };

    for (int j = 0; j < count; ++j)
    {
        const int slot = slots[j];

        if (slot < 0 || slot >= numSlots)
            continue;

        b0[slot] = nb0;
        b1[slot] = nb1;
        b2[slot] = nb0;
        a1[slot] = na1;
        a2[slot] = na2;
    }
}

template <bool mono>
inline __attribute__ ((always_inline))
void CCompress::runStage (int i, double inL, double inR, double& outL, double& outR,
                          double fs, double G, double H, double T, double q)
{
    const double a = inL * G;
    const double u = inR * (mono ? 1.0 : G);

    const double thresh = sanitize (T);
    const double tL = sanitize (toDb (a));
    const double tR = sanitize (toDb (u));

    const double width = kneeWidth (q);

    bool slowAttack = false;
    const double yL = kneeCurve (tL, thresh, width, prevCurveL[i], slowAttack);
    const double yR = mono ? kneeValue (tR, tR - thresh, width)
                           : kneeCurve (tR, thresh, width, prevCurveR[i], slowAttack);

    const Coefficient attack = stageAttack (slowAttack, q, fs);

    const Coefficient release = tc.release100ms;

    double gL = tL - yL;
    double gR = 0.0;

    if (! mono)
    {
        gR = tR - yR;
        gL = gR = linkedReduction (gL, gR);
    }

    double rL;
    const double eL = detect (gL, attackStateL[i], releaseStateL[i], attack.a, attack.oneMinusA,
                              release.a, release.oneMinusA, rL);

    // The gain is a finite positive number, so a silent input (+0 or -0)
    // comes out as itself: the exp() is needed only for sound.
    double gainL = 0.0;
    if (a != 0.0)
    {
        gainL = gainForReduction (eL);
        outL = a * (gainL * H);
    }
    else
    {
        outL = a;
    }

    gainReductionDb[i] = eL;
    attackStateL[i] = eL;
    releaseStateL[i] = sanitize (rL);

    if (mono)
    {
        attackStateR[i] = 0.0;
        releaseStateR[i] = 0.0;
    }
    else
    {
        double rR;
        const double eR = detect (gR, attackStateR[i], releaseStateR[i], attack.a, attack.oneMinusA,
                                  release.a, release.oneMinusA, rR);
        // Linked channels with equal detector states have equal reductions,
        // so the right gain is the same number and needs no second exp().
        if (u != 0.0)
            outR = (((eR == eL && a != 0.0) ? gainL : gainForReduction (eR)) * H) * u;
        else
            outR = u;
        attackStateR[i] = eR;
        releaseStateR[i] = sanitize (rR);
    }

    prevCurveL[i] = yL;
    prevCurveR[i] = yR;
}

void CCompress::Compress (int i, double inL, double inR, double* outL, double* outR,
                          double fs, double G, double H, double T, double q, bool mono)
{
    updateTimeConstants (fs);

    if (mono)
        runStage<true> (i, inL, inR, *outL, *outR, fs, G, H, T, q);
    else
        runStage<false> (i, inL, inR, *outL, *outR, fs, G, H, T, q);
}

template <bool mono>
inline __attribute__ ((always_inline))
void CCompress::runChain (double inL, double inR, double* outL, double* outR,
                          double fs, double P, double k, double m, bool bassOn, bool boost)
{
    // The inputs arrive guarded (DoProcess).
    const double xL = inL;
    const double xR = inR;

    const double A = boost ? 8.0 : (bassOn ? 4.0 : 0.0);
    const double B = boost ? 9.0 : (bassOn ? 5.0 : 0.0);

    // Stage 0: drive and wide knee. In mono cR stays 0.
    double cL = 0.0, cR = 0.0;
    runStage<mono> (0, xL, xR, cL, cR, fs, P, 1.0, m, 3.0);

    // Bass synthesis from side and mid. The mid path deliberately re-enters the
    // 63 Hz slot the side path has just stepped.
    const double sideL = sanitize (0.0 - (cR - cL));
    const double sideR = sanitize ((cR - cL) + 0.0);
    const double mid = sanitize ((cL + cR) * 0.5);

    constexpr int r = rightSlotOffset;
    const double ZL = tick (1, tick (0, sideL));
    const double ZR = tick (r + 1, tick (r, sideR));
    const double VL = tick (2, tick (1, mid));
    const double VR = tick (r + 2, tick (r + 1, mid));

    const double nL = ((cL * 0.8 + xL * 0.2) + ((ZL * 0.2) * A) * k) + ((VL * 0.3) * B) * k;
    const double nR = ((cR * 0.8 + xR * 0.2) + ((ZR * 0.2) * A) * k) + ((VR * 0.3) * B) * k;

    // Stage 1: narrow knee with make-up gain. In mono o2 stays 0 so the
    // limiter's release choice follows the left output alone.
    double o1 = 0.0, o2 = 0.0;
    runStage<mono> (1, nL, nR, o1, o2, fs, 1.0, k * 0.4000000059604645 + 1.0, m, 1.0);

    // Limiter: ratio 100, hard knee at the same threshold.
    if (__builtin_expect (m != cachedLimiterThresholdDb, 0))
    {
        cachedLimiterThresholdDb = m;
        cachedLimiterThresholdLin = std::exp (m / 20.0 * ln10Single);
    }

    const double tLin = cachedLimiterThresholdLin;
    const Coefficient attack = tc.limAttack3ms;
    // Chosen by index: on program material the choice flips unpredictably,
    // and a load costs less than a mispredicted branch.
    const Coefficient release = tc.limRelease[(tLin < std::abs (o1)) | (tLin < std::abs (o2))];

    const double p1 = sanitize (o1);
    const double p2 = sanitize (o2);
    const double tL = sanitize (toDb (p1));

    const double yL = limiterCurve (tL, m);
    double gL = tL - yL;
    double gR = 0.0;

    if (! mono)
    {
        const double tR = sanitize (toDb (p2));
        gR = tR - limiterCurve (tR, m);
        gL = gR = linkedReduction (gL, gR);
    }

    double rL;
    const double eL = detect (gL, limAttackL, limReleaseL, attack.a, attack.oneMinusA,
                              release.a, release.oneMinusA, rL);
    const double gainL = p1 != 0.0 ? gainForReduction (eL) : 0.0;
    const double leftOut = p1 != 0.0 ? gainL * p1 : p1;
    limAttackL = eL;
    limReleaseL = sanitize (rL);

    if (mono)
    {
        limAttackR = 0.0;
        limReleaseR = 0.0;
        *outR = leftOut;
    }
    else
    {
        double rR;
        const double eR = detect (gR, limAttackR, limReleaseR, attack.a, attack.oneMinusA,
                                  release.a, release.oneMinusA, rR);
        if (p2 != 0.0)
            *outR = p2 * ((eR == eL && p1 != 0.0) ? gainL : gainForReduction (eR));
        else
            *outR = p2;
        limAttackR = eR;
        limReleaseR = sanitize (rR);
    }

    *outL = leftOut;

    meterReductionDb = sanitize (gainReductionDb[0]);
}

bool CCompress::bassFiltersAtRest() const
{
    // Every slot the chain steps, right ones included (they are stepped in
    // mono too). States are never -0: each is a sanitised value or a copy.
    std::uint64_t any = 0;
    for (int slot : { 0, 1, 2, rightSlotOffset, rightSlotOffset + 1, rightSlotOffset + 2 })
        for (const double* state : { &x1[slot], &x2[slot], &y1[slot], &y2[slot] })
        {
            std::uint64_t bits;
            std::memcpy (&bits, state, sizeof bits);
            any |= bits;
        }
    return any == 0;
}

// One stage on a silent frame: both levels are -160 dB, far below the knee,
// so the curve passes them through, the reduction is 0 and only the detector
// moves. The same arithmetic as runStage, without what only scales a zero.
template <bool mono>
inline void CCompress::runSilentStage (int i, double thresh, double width)
{
    const Coefficient attack = tc.attack1ms, release = tc.release100ms;

    double rL;
    const double eL = detect (0.0, attackStateL[i], releaseStateL[i], attack.a, attack.oneMinusA,
                              release.a, release.oneMinusA, rL);
    gainReductionDb[i] = eL;

    if (mono)
    {
        attackStateR[i] = 0.0;
        releaseStateR[i] = 0.0;
        prevCurveR[i] = kneeValue (silentLevelDb, silentLevelDb - thresh, width);
    }
    else if (sameBits (attackStateR[i], attackStateL[i]) && sameBits (releaseStateR[i], releaseStateL[i]))
    {
        // Linked channels with equal states: the right result is the left one.
        attackStateR[i] = eL;
        releaseStateR[i] = sanitize (rL);
        prevCurveR[i] = silentLevelDb;
    }
    else
    {
        double rR;
        attackStateR[i] = detect (0.0, attackStateR[i], releaseStateR[i], attack.a, attack.oneMinusA,
                                  release.a, release.oneMinusA, rR);
        releaseStateR[i] = sanitize (rR);
        prevCurveR[i] = silentLevelDb;
    }

    attackStateL[i] = eL;
    releaseStateL[i] = sanitize (rL);
    prevCurveL[i] = silentLevelDb;
}

template <bool mono>
inline void CCompress::runSilentFrame()
{
    const double thresh = sanitize (cachedSilentThresholdDb);
    runSilentStage<mono> (0, thresh, kneeWidth (3.0));
    runSilentStage<mono> (1, thresh, kneeWidth (1.0));

    // The limiter sees zeros, never above the threshold: 4 ms release.
    const Coefficient attack = tc.limAttack3ms, release = tc.limRelease[0];
    double rL;
    const double eL = detect (0.0, limAttackL, limReleaseL, attack.a, attack.oneMinusA,
                              release.a, release.oneMinusA, rL);

    if (mono)
    {
        limAttackR = 0.0;
        limReleaseR = 0.0;
    }
    else if (sameBits (limAttackR, limAttackL) && sameBits (limReleaseR, limReleaseL))
    {
        limAttackR = eL;
        limReleaseR = sanitize (rL);
    }
    else
    {
        double rR;
        limAttackR = detect (0.0, limAttackR, limReleaseR, attack.a, attack.oneMinusA,
                             release.a, release.oneMinusA, rR);
        limReleaseR = sanitize (rR);
    }

    limAttackL = eL;
    limReleaseL = sanitize (rL);

    meterReductionDb = sanitize (gainReductionDb[0]);
}

bool CCompress::ProcessSilence (int frames, double fs, double m, bool mono)
{
    updateTimeConstants (fs);

    if (! silentThresholdIsBelowTheKnees (m) || ! bassFiltersAtRest())
        return false;

    if (frames < 1)
        return true;

    // The values a silent frame can change are one run of doubles, from
    // gainReductionDb to limReleaseR. A frame that leaves them as they were
    // is a fixed point: every further silent frame is the same no-op.
    const auto* first = reinterpret_cast<const char*> (&gainReductionDb);
    const auto bytes = (size_t) (reinterpret_cast<const char*> (&limReleaseR + 1) - first);
    double before[19];
    if (bytes > sizeof before)
        return false;

    std::memcpy (before, first, bytes);

    if (mono)
        runSilentFrame<true>();
    else
        runSilentFrame<false>();

    if (frames > 1 && std::memcmp (before, first, bytes) != 0)
    {
        if (mono)
            decaySilentDetectors<true> (frames - 1);
        else
            decaySilentDetectors<false> (frames - 1);
    }

    return true;
}

// Further silent frames after the first: the curves hold their silent values
// and only the three detectors (stage 0, stage 1, limiter) move, kept in
// registers. In stereo the right detectors equal the left ones whenever they
// start equal, as they always do after stereo processing.
template <bool mono>
void CCompress::decaySilentDetectors (int frames)
{
    const bool linked = mono
        || (sameBits (attackStateR[0], attackStateL[0]) && sameBits (releaseStateR[0], releaseStateL[0])
            && sameBits (attackStateR[1], attackStateL[1]) && sameBits (releaseStateR[1], releaseStateL[1])
            && sameBits (limAttackR, limAttackL) && sameBits (limReleaseR, limReleaseL));

    if (! linked)
    {
        for (int f = 0; f < frames; ++f)
            runSilentFrame<mono>();
        return;
    }

    const Coefficient sa = tc.attack1ms, sr = tc.release100ms, la = tc.limAttack3ms, lr = tc.limRelease[0];
    double att0 = attackStateL[0], rel0 = releaseStateL[0];
    double att1 = attackStateL[1], rel1 = releaseStateL[1];
    double attL = limAttackL, relL = limReleaseL;

    // With a zero input the detector adds (1 - a) * 0 to the decayed release
    // value and takes the larger of that and 0. When (1 - a) * 0 is +0, as
    // for any real sample rate, the addition changes no value but -0, which
    // the comparison with 0 turns into +0 anyway: it can go, which shortens
    // the frame-to-frame chain by one addition.
    if (! sameBits (sr.oneMinusA * 0.0, 0.0) || ! sameBits (lr.oneMinusA * 0.0, 0.0))
    {
        for (int f = 0; f < frames; ++f)
        {
            double r0, r1, rL;
            att0 = detect (0.0, att0, rel0, sa.a, sa.oneMinusA, sr.a, sr.oneMinusA, r0);
            att1 = detect (0.0, att1, rel1, sa.a, sa.oneMinusA, sr.a, sr.oneMinusA, r1);
            attL = detect (0.0, attL, relL, la.a, la.oneMinusA, lr.a, lr.oneMinusA, rL);
            rel0 = sanitize (r0);
            rel1 = sanitize (r1);
            relL = sanitize (rL);
        }
    }
    else
    {
        for (double* state : { &att0, &rel0, &att1, &rel1, &attL, &relL })
            *state = sanitize (*state);

        for (int f = 0; f < frames; ++f)
        {
            att0 = detectSilence (att0, rel0, sa.a, sa.oneMinusA, sr.a);
            att1 = detectSilence (att1, rel1, sa.a, sa.oneMinusA, sr.a);
            attL = detectSilence (attL, relL, la.a, la.oneMinusA, lr.a);
        }
    }

    gainReductionDb[0] = attackStateL[0] = att0;
    gainReductionDb[1] = attackStateL[1] = att1;
    releaseStateL[0] = rel0;
    releaseStateL[1] = rel1;
    limAttackL = attL;
    limReleaseL = relL;

    if (! mono)
    {
        attackStateR[0] = att0;
        attackStateR[1] = att1;
        releaseStateR[0] = rel0;
        releaseStateR[1] = rel1;
        limAttackR = attL;
        limReleaseR = relL;
    }

    meterReductionDb = sanitize (gainReductionDb[0]);
}

void CCompress::DoProcess (double inL, double inR, double* outL, double* outR,
                           double fs, double P, double k, double m,
                           bool bassOn, bool boost, bool mono)
{
    updateTimeConstants (fs);

    // A silent frame (after the input guard) while the bass filters are at
    // rest: nothing but the detectors moves, and the output is +0. The
    // threshold must keep a -160 dB level below every knee, as any threshold
    // between -6 and 0 dB does.
    const double xL = guardInput (inL);
    const double xR = guardInput (inR);

    if (__builtin_expect (xL == 0.0 && xR == 0.0, 0) && silentThresholdIsBelowTheKnees (m)
        && bassFiltersAtRest())
    {
        if (mono)
            runSilentFrame<true>();
        else
            runSilentFrame<false>();
        *outR = 0.0;
        *outL = 0.0;
        return;
    }

    if (mono)
        runChain<true> (xL, xR, outL, outR, fs, P, k, m, bassOn, boost);
    else
        runChain<false> (xL, xR, outL, outR, fs, P, k, m, bassOn, boost);
}
