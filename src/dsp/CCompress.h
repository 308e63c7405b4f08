#pragma once

#include "ChainArithmetic.h"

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

    // The chain on a run of frames with the same settings, bit for bit the
    // same outputs and state as DoProcess frame by frame. It goes stage by
    // stage over short runs instead of frame by frame: a stage's levels and
    // gains do not depend on each other across frames, only its detector
    // does, so the log10 and exp calls of neighbouring frames overlap instead
    // of waiting on one another. Inputs and outputs may be the same arrays,
    // and in mono outL and outR may be the same array.
    void ProcessBlock (const double* inL, const double* inR, double* outL, double* outR, int frames,
                       double sampleRate, double inputGain, double bassAmount,
                       double thresholdDb, bool bassOn, bool boost, bool mono);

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
    using Coefficient = ChainArithmetic::Coefficient;

    double tick (int slot, double x)
    {
        return ChainArithmetic::biquadStep (b0[slot], b1[slot], b2[slot], a1[slot], a2[slot],
                                            x1[slot], x2[slot], y1[slot], y2[slot], x);
    }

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

    struct TimeConstants
    {
        Coefficient attack1ms, release100ms;
        Coefficient slowAttackStage0, slowAttackStage1;   // 1 + q/2 ms for q = 3 and q = 1
        Coefficient limAttack3ms;
        Coefficient limRelease[2];   // 4 ms, and 300 ms while the output is above the threshold
    };
    void updateTimeConstants (double sampleRate);

    // A stage's attack: 1 ms, or 1 + q/2 ms while its knee value rises.
    Coefficient stageAttack (bool slowAttack, double q, double fs) const
    {
        // The two stages always run with q = 3 and q = 1; any other shape
        // falls back to the direct expression.
        if (! slowAttack)
            return tc.attack1ms;
        if (q == 3.0)
            return tc.slowAttackStage0;
        if (q == 1.0)
            return tc.slowAttackStage1;
        const double a = std::exp (-1000.0 / ((q * 0.5 + 1.0) * fs));
        return { a, 1.0 - a };
    }

    // Block-wise passes (CCompressBlock.cpp), over at most blockChunk frames.
    static constexpr int blockChunk = 64;
    template <bool mono>
    void processChunk (const double* inL, const double* inR, double* outL, double* outR, int frames,
                       double sampleRate, double inputGain, double bassAmount,
                       double thresholdDb, bool bassOn, bool boost);
    template <bool mono>
    void stageOverFrames (int i, int frames, const double* inL, const double* inR, double* outL, double* outR,
                          double sampleRate, double inputGain, double outputGain, double thresholdDb, double shape);
    template <bool mono>
    void bassOverFrames (int frames, double bassAmount, bool bassOn, bool boost);
    template <bool mono>
    void limiterOverFrames (int frames, double* outL, double* outR, double thresholdDb);

    // Per-frame values between the passes of one chunk.
    struct ChunkScratch
    {
        double xL[blockChunk], xR[blockChunk];   // guarded input
        double cL[blockChunk], cR[blockChunk];   // after stage 0
        double nL[blockChunk], nR[blockChunk];   // after the bass synthesis
        double oL[blockChunk], oR[blockChunk];   // after stage 1
        double tL[blockChunk], tR[blockChunk];   // levels, then reductions
        double eL[blockChunk], eR[blockChunk];   // smoothed reductions
        int release[blockChunk];                 // the limiter's release choice
    };
    ChunkScratch scratch;

    double cachedSampleRate;
    TimeConstants tc;

    // exp() of the limiter threshold; the threshold changes once per block.
    double cachedLimiterThresholdDb;
    double cachedLimiterThresholdLin;

    // The last threshold checked for silent frames, and the answer.
    double cachedSilentThresholdDb;
    bool silentThresholdOk;
};
