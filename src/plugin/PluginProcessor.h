#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

#include "dsp/CCompress.h"
#include "dsp/SlidingMaximum.h"

// The plug-in's audio processor: identity, buses, parameters, the per-block
// audio path around CCompress, the meter readings the window draws, and the
// saved state.
class HumbelAudioProcessor : public juce::AudioProcessor
{
public:
    HumbelAudioProcessor();
    ~HumbelAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    // The host's bypass (the framework's own "Bypass" parameter): the audio
    // passes unchanged and the meters read as with dbEnable off.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Level -> meter step mappings (see MeterMappings).
    double getNumOfLEDs (float peak) const;
    double getNumOfFats (float reductionDb) const;

    // Parameters: owned by the base class, reached through these pointers.
    juce::AudioParameterBool* enableParam = nullptr;
    juce::AudioParameterBool* bassOnParam = nullptr;
    juce::AudioParameterBool* bassOffParam = nullptr;
    juce::AudioParameterBool* boostParam = nullptr;
    juce::AudioParameterFloat* mainParam = nullptr;

    // Meter readings: whole numbers written only by the audio thread and read
    // by the window's timer, so each is a lock-free atomic.
    std::atomic<double> numOfLEDsLeft { 0.0 };
    std::atomic<double> numOfLEDsRight { 0.0 };
    std::atomic<double> numOfFats { 0.0 };
    std::atomic<double> numOfRings { 0.0 };

    // Audio-thread state, touched only by prepare/release/process.
    std::unique_ptr<CCompress> compressor;
    std::unique_ptr<double[]> peakHistory;
    int peakHistorySize = 1;
    int peakHistoryIndex = 0;

private:
    void darkenLeds();
    double pushPeakAndGetThreshold (double blockPeak);
    void publishMeters (const juce::AudioBuffer<double>& buffer, bool stereo);
    void publishMeters (double peakLeft, double peakRight, bool stereo);
    void restoreParameter (juce::RangedAudioParameter& param, const juce::XmlElement& xml, double fallback);

    // The largest entry of the peak history, kept up to date per block.
    SlidingMaximum threshold;

    // Widened copy of each single-precision block, sized in prepareToPlay so the
    // float entry does not allocate per block.
    juce::AudioBuffer<double> doubleBuffer;

    static_assert (std::atomic<double>::is_always_lock_free, "meter readings must be lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HumbelAudioProcessor)
};
