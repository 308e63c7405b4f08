#pragma once

// The bass-enhancer signal core: compressor, bass synthesis, second compressor
// and limiter, one stereo frame at a time. Plain C++ with no framework types so
// it can be tested and benchmarked on its own.
//
// The arithmetic is bit-exact by contract: keep the grouping of every sum and
// product as written, and never build this file with fast-math or FMA
// contraction.
class CCompress
{
public:
    static constexpr int numSlots = 16;      // biquad slots: 0..7 left, 8..15 right
    static constexpr int rightSlotOffset = 8;

    CCompress();

    // Clears every filter, detector and limiter state and all coefficients.
    // meterReductionDb is left alone on purpose: the meter keeps its last reading.
    void Reset();

    // Writes one low-pass design into slots index and index + 1 (and their right
    // channel twins unless mono). Filter states are untouched.
    void dofilter (double sampleRate, bool mono, double frequency, int index);

    // One compressor stage (0 or 1) on one frame. *outR is written only in stereo.
    void Compress (int stage, double inL, double inR, double* outL, double* outR,
                   double sampleRate, double inputGain, double outputGain,
                   double thresholdDb, double shape, bool mono);

    // The whole chain on one frame. In mono the caller may pass the same address
    // twice; the left result is written last so it stands.
    void DoProcess (double inL, double inR, double* outL, double* outR,
                    double sampleRate, double inputGain, double bassAmount,
                    double thresholdDb, bool bassOn, bool boost, bool mono);

    // Runs frames of digital silence (zero input on both channels) the short
    // way: while the bass filters are at rest only the detectors move, and
    // once a silent frame no longer changes them the rest are skipped. The
    // outputs of such frames are +0, and the state ends bit for bit as
    // DoProcess would leave it. Returns false, doing nothing, when the short
    // way does not apply (filters still ringing, or a threshold that does
    // not keep a silent level below the knees).
    bool ProcessSilence (int frames, double sampleRate, double thresholdDb, bool mono);

    // Public state, read by the processor (meterReductionDb) and by tests.
    double gainReductionDb[2];
    double meterReductionDb;
    double attackStateL[2], attackStateR[2];
    double releaseStateL[2], releaseStateR[2];
    double prevCurveL[2], prevCurveR[2];
    double limAttackL, limAttackR;
    double limReleaseL, limReleaseR;
    double b0[numSlots], b1[numSlots], b2[numSlots], a1[numSlots], a2[numSlots];
    double x1[numSlots], x2[numSlots], y1[numSlots], y2[numSlots];

private:
    double tick (int slot, double x);

    // One compressor stage with the state of stage i; the time constants must
    // be current. Compress and DoProcess share it, so with constant shape and
    // mono flag all the knee arithmetic folds away at compile time.
    template <bool mono>
    void runStage (int i, double inL, double inR, double& outL, double& outR,
                   double sampleRate, double inputGain, double outputGain, double thresholdDb, double shape);

    // Silent frames while the bass filters are at rest.
    bool bassFiltersAtRest() const;
    bool silentThresholdIsBelowTheKnees (double thresholdDb);
    template <bool mono>
    void runSilentStage (int i, double thresh, double width);
    template <bool mono>
    void runSilentFrame();
    template <bool mono>
    void decaySilentDetectors (int frames);

    template <bool mono>
    void runChain (double inL, double inR, double* outL, double* outR,
                   double sampleRate, double inputGain, double bassAmount, double thresholdDb, bool bassOn, bool boost);

    // The time-constant coefficients depend only on the sample rate. They are
    // computed with exactly the per-frame expressions, once per rate, so the
    // output is identical while the frame loop skips a dozen exp() calls.
    // Each coefficient a comes with its 1 - a, as the detector uses both.
    struct Coefficient
    {
        double a, oneMinusA;
    };

    struct TimeConstants
    {
        Coefficient attack1ms, release100ms;
        Coefficient slowAttackStage0, slowAttackStage1;   // 1 + q/2 ms for q = 3 and q = 1
        Coefficient limAttack3ms;
        Coefficient limRelease[2];   // 4 ms, and 300 ms while the output is above the threshold
    };
    void updateTimeConstants (double sampleRate);

    double cachedSampleRate;
    TimeConstants tc;

    // exp() of the limiter threshold; the threshold changes once per block.
    double cachedLimiterThresholdDb;
    double cachedLimiterThresholdLin;

    // The last threshold checked for silent frames, and the answer.
    double cachedSilentThresholdDb;
    bool silentThresholdOk;
};
