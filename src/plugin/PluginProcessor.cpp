/*
 * Gives the processor its name, its stereo buses, its five host parameters and its single program,
 * and maps meter levels through MeterMappings. Each parameter is created here and handed to the
 * base class, which owns it. The public pointer fields let the audio code and the window read the
 * parameters without a lookup.
 */
#include "PluginProcessor.h"

#include "dsp/MeterMappings.h"
#include "editor/PluginEditor.h"

namespace
{
juce::AudioParameterBool* makeSwitch (const char* id, const char* name, bool defaultOn)
{
    // The parameter's ID is the given string with version 0.
    return new juce::AudioParameterBool (juce::ParameterID { id, 0 }, name, defaultOn);
}
}

HumbelAudioProcessor::HumbelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      compressor (std::make_unique<CCompress>())
{
    enableParam = makeSwitch ("dbEnable", "Enable", true);
    addParameter (enableParam);

    // Built with a 0.01 interval so the host text shows two decimals, then
    // given the finer 0.001 grid the values actually move on.
    mainParam = new juce::AudioParameterFloat (juce::ParameterID { "dbMain", 0 }, "Level",
                                               juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), 1.0f);
    mainParam->range = juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f);
    addParameter (mainParam);

    bassOffParam = makeSwitch ("dbBassOff", "Bass Off", false);
    addParameter (bassOffParam);

    bassOnParam = makeSwitch ("dbBassOn", "Bass On", true);
    addParameter (bassOnParam);

    boostParam = makeSwitch ("dbBoost", "Bass Boost", false);
    addParameter (boostParam);
}

HumbelAudioProcessor::~HumbelAudioProcessor() = default;

const juce::String HumbelAudioProcessor::getName() const { return "Humbel"; }

double HumbelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool HumbelAudioProcessor::acceptsMidi() const { return false; }
bool HumbelAudioProcessor::producesMidi() const { return false; }

// A new editor is made on each call and is given this processor.
juce::AudioProcessorEditor* HumbelAudioProcessor::createEditor() { return new HumbelAudioProcessorEditor (*this); }
bool HumbelAudioProcessor::hasEditor() const { return true; }

// One program, standing for the current settings. VST3 hosts list it and
// insist on a name; choosing it must never reset anything, since hosts select
// it again after restoring a session.
int HumbelAudioProcessor::getNumPrograms() { return 1; }
int HumbelAudioProcessor::getCurrentProgram() { return 0; }
void HumbelAudioProcessor::setCurrentProgram (int) {}
// Any index other than 0 gets an empty name.
const juce::String HumbelAudioProcessor::getProgramName (int index) { return index == 0 ? "Humbel" : juce::String(); }
void HumbelAudioProcessor::changeProgramName (int, const juce::String&) {}

bool HumbelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    // Only mono and stereo outputs are accepted, and the input must be the same set. A mono input
    // feeding a stereo output is therefore refused.
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

// Both mappings narrow their argument to float before handing it to MeterMappings.
double HumbelAudioProcessor::getNumOfLEDs (float peak) const { return MeterMappings::ledsForPeak (peak); }
double HumbelAudioProcessor::getNumOfFats (float reductionDb) const { return MeterMappings::fatsForReduction (reductionDb); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Entry point the framework calls to create the processor; the caller takes ownership of the
    // returned object.
    return new HumbelAudioProcessor();
}
