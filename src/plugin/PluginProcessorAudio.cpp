#include "PluginProcessor.h"

#include "dsp/MeterMappings.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double silentHistoryDb = -160.0;
constexpr double bassFrequencyHz = 100.0;
constexpr double subFrequencyHz = 63.0;
constexpr double ln10 = 2.302585092994046;

// The level as the audio path reads it. The parameter's range clamps every
// number into 0..1, but a host can still hand over a NaN, which would turn
// the whole output into NaN; it reads as the default level instead.
float levelOf (const juce::AudioParameterFloat& p)
{
    const float v = p.get();
    return std::isnan (v) ? 1.0f : v;
}

// Number of peak-history entries: about 30 ms of blocks for short blocks. A
// block of 30 ms or more is a whole history by itself: the threshold then
// follows the current block, so the peak memory stays about 30 ms (or one
// block) whatever buffer size the host runs at.
int historySizeFor (double sampleRate, int maxBlockSize)
{
    const int samplesIn30ms = (int) (sampleRate * 0.03);
    return samplesIn30ms > maxBlockSize ? samplesIn30ms / maxBlockSize : 1;
}

// Output channels that have no input to carry are silenced.
template <typename Sample>
void clearOutputsBeyondInputs (juce::AudioBuffer<Sample>& buffer, int ins, int outs)
{
    for (int ch = ins; ch < std::min (outs, buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}
}

void HumbelAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts have been seen to announce 0 or less; one sample keeps the sizing
    // below well defined.
    const int maxBlock = std::max (1, maximumExpectedSamplesPerBlock);

    peakHistorySize = historySizeFor (sampleRate, maxBlock);
    peakHistory.reset (new double[(size_t) peakHistorySize]);
    std::fill_n (peakHistory.get(), peakHistorySize, silentHistoryDb);

    if (peakHistoryIndex >= peakHistorySize)
        peakHistoryIndex = 0;

    // Every entry of a fresh history is below any block peak stored later
    // (those are clamped to -6..0 dB), so the sliding maximum over the pushed
    // peaks equals the largest entry of the history.
    threshold.reset (peakHistorySize);

    compressor->Reset();

    const int channels = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());
    doubleBuffer.setSize (std::max (2, channels), maxBlock, false, true, false);
}

void HumbelAudioProcessor::releaseResources()
{
    peakHistory.reset();
    doubleBuffer.setSize (0, 0);
}

void HumbelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();

    // Fits in what prepareToPlay reserved in steady state; a larger block than
    // announced grows the buffer once and is still processed as one block.
    doubleBuffer.setSize (channels, n, false, false, true);

    if (buffer.hasBeenCleared())
        doubleBuffer.clear();
    else
        for (int ch = 0; ch < channels; ++ch)
            std::copy_n (buffer.getReadPointer (ch), n, doubleBuffer.getWritePointer (ch));

    processBlock (doubleBuffer, midi);

    for (int ch = 0; ch < channels; ++ch)
    {
        const double* src = doubleBuffer.getReadPointer (ch);
        float* dst = buffer.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
            dst[i] = (float) src[i];
    }
}

void HumbelAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    clearOutputsBeyondInputs (buffer, ins, outs);

    const bool stereo = ins >= 2 && outs >= 2;
    const bool mono = ! stereo;

    darkenLeds();

    if (! enableParam->get() || buffer.getNumChannels() < 1)
        return;

    double* left = buffer.getWritePointer (0);
    double* right = stereo ? buffer.getWritePointer (1) : left;

    // Unprepared (no history yet, or released): pass the audio through.
    if (left == nullptr || right == nullptr || peakHistory == nullptr)
        return;

    const double fs = getSampleRate();
    compressor->dofilter (fs, mono, bassFrequencyHz, 0);
    compressor->dofilter (fs, mono, subFrequencyHz, 1);

    const double inputPeak = buffer.getMagnitude (0, n);
    const double m = pushPeakAndGetThreshold (inputPeak);

    const float drive = (1.0f - levelOf (*mainParam)) * 10.0f;
    const double inputGain = std::exp ((double) drive / 20.0 * ln10);

    // Digital silence while the bass filters are at rest: only the detectors
    // move, no setting matters, and every output sample is +0.
    if (inputPeak == 0.0 && compressor->ProcessSilence (n, fs, m, mono))
    {
        std::fill (left, left + n, 0.0);
        std::fill (right, right + n, 0.0);
        // The output peaks are 0: no need to measure them.
        publishMeters (0.0, 0.0, stereo);
        return;
    }

    // The settings are read for every frame; frames that see the same
    // ones go through the core together.
    for (int start = 0; start < n;)
    {
        const bool bassOn = bassOnParam->get();
        const bool boost = boostParam->get();
        const double k = (double) (1.0f - levelOf (*mainParam));

        int end = start + 1;
        while (end < n && bassOnParam->get() == bassOn && boostParam->get() == boost
               && (double) (1.0f - levelOf (*mainParam)) == k)
            ++end;

        compressor->ProcessBlock (left + start, right + start, left + start, right + start, end - start,
                                  fs, inputGain, k, m, bassOn, boost, mono);
        start = end;
    }

    publishMeters (buffer, stereo);
}

void HumbelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    clearOutputsBeyondInputs (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels());
    darkenLeds();
}

void HumbelAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    clearOutputsBeyondInputs (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels());
    darkenLeds();
}

// The LEDs go dark in every block that does not process; the gain-reduction
// and ring readings keep the last processed block's values.
void HumbelAudioProcessor::darkenLeds()
{
    numOfLEDsLeft.store (0.0, std::memory_order_relaxed);
    numOfLEDsRight.store (0.0, std::memory_order_relaxed);
}

double HumbelAudioProcessor::pushPeakAndGetThreshold (double blockPeak)
{
    double e = 20.0 * std::log10 (blockPeak);
    e = std::min (0.0, e);
    e = std::max (-6.0, e);

    peakHistory[(size_t) peakHistoryIndex] = e;

    if (++peakHistoryIndex >= peakHistorySize)
        peakHistoryIndex = 0;

    // The largest of the last N entries; e is never NaN (the clamps above
    // turn a NaN into 0).
    return threshold.push (e);
}

void HumbelAudioProcessor::publishMeters (const juce::AudioBuffer<double>& buffer, bool stereo)
{
    const int n = buffer.getNumSamples();
    publishMeters (buffer.getMagnitude (0, 0, n), stereo ? buffer.getMagnitude (1, 0, n) : 0.0, stereo);
}

void HumbelAudioProcessor::publishMeters (double peakLeft, double peakRight, bool stereo)
{
    const double ledL = getNumOfLEDs ((float) peakLeft);

    numOfLEDsLeft.store (ledL, std::memory_order_relaxed);
    numOfLEDsRight.store (stereo ? getNumOfLEDs ((float) peakRight) : ledL, std::memory_order_relaxed);
    numOfRings.store (MeterMappings::ringsForLeds ((float) ledL), std::memory_order_relaxed);
    numOfFats.store (getNumOfFats ((float) compressor->meterReductionDb), std::memory_order_relaxed);
}
