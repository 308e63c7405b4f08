/*
 * Checks what a fresh processor reports to a host: name, MIDI, editor and precision flags, a
 * single program, its five parameters with IDs, names, defaults and text, the level parameter's
 * step and display, and which bus layouts it accepts. Each test builds its own processor, and
 * makeLayout puts one input and one output channel set into a layout for
 * checkBusesLayoutSupported.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

using Layout = juce::AudioProcessor::BusesLayout;

namespace
{
Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}
}

TEST (ProcessorIdentity, NewInstanceReportsItsIdentityAndDefaults)
{
    HumbelAudioProcessor p;
    EXPECT_EQ (juce::String ("Humbel"), p.getName());
    EXPECT_EQ (0.0, p.getTailLengthSeconds());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (nullptr, p.getBypassParameter());
    EXPECT_EQ (1, p.getNumPrograms());
    EXPECT_EQ (0, p.getCurrentProgram());
    // Before prepareToPlay there is no peak history, its size reads 1 and both LED readings are 0.
    EXPECT_EQ (nullptr, p.peakHistory);
    EXPECT_EQ (1, p.peakHistorySize);
    EXPECT_EQ (0.0, p.numOfLEDsLeft.load());
    EXPECT_EQ (0.0, p.numOfLEDsRight.load());

    EXPECT_EQ (juce::String ("Input"), p.getBus (true, 0)->getName());
    EXPECT_EQ (juce::String ("Output"), p.getBus (false, 0)->getName());
    EXPECT_EQ (juce::AudioChannelSet::stereo(), p.getBus (true, 0)->getDefaultLayout());
}

TEST (ProcessorIdentity, OneNamedProgramThatChangesNothing)
{
    HumbelAudioProcessor p;
    EXPECT_EQ (1, p.getNumPrograms());
    EXPECT_EQ (juce::String ("Humbel"), p.getProgramName (0)) << "VST3 hosts require a name";
    // Every index but 0 has an empty name, negative ones included.
    EXPECT_EQ (juce::String(), p.getProgramName (1));
    EXPECT_EQ (juce::String(), p.getProgramName (-1));

    // Renaming is ignored, so the name stays Humbel.
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (juce::String ("Humbel"), p.getProgramName (0));

    // Hosts select the program again after restoring a session: the user's
    // settings must survive it.
    p.enableParam->setValueNotifyingHost (0.0f);
    p.mainParam->setValueNotifyingHost (0.25f);
    p.boostParam->setValueNotifyingHost (1.0f);
    for (int index : { 0, 3, -1 })
    {
        // Out-of-range and negative indices are accepted, the current program stays 0, and none of
        // the values set above is reset.
        p.setCurrentProgram (index);
        EXPECT_EQ (0, p.getCurrentProgram());
        EXPECT_FALSE (p.enableParam->get());
        EXPECT_FLOAT_EQ (0.25f, p.mainParam->get());
        EXPECT_TRUE (p.boostParam->get());
    }
}

TEST (ProcessorIdentity, ParametersComeInOrderWithTheirDefaults)
{
    struct Expected { const char* id; const char* name; float normalisedDefault; const char* text; };
    // In the order getParameters returns them; normalisedDefault is also the value a new instance
    // starts at, and text is how that value reads.
    const Expected expected[] = {
        { "dbEnable", "Enable", 1.0f, "On" },
        { "dbMain", "Level", 1.0f, "1.00" },
        { "dbBassOff", "Bass Off", 0.0f, "Off" },
        { "dbBassOn", "Bass On", 1.0f, "On" },
        { "dbBoost", "Bass Boost", 0.0f, "Off" },
    };

    HumbelAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (5, params.size());

    for (int i = 0; i < 5; ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (nullptr, param);
        EXPECT_EQ (juce::String (expected[i].id), param->getParameterID());
        EXPECT_EQ (0, param->getVersionHint());
        EXPECT_EQ (juce::String (expected[i].name), param->getName (100));
        EXPECT_EQ (expected[i].normalisedDefault, param->getDefaultValue());
        EXPECT_EQ (expected[i].normalisedDefault, param->getValue());
        EXPECT_EQ (juce::String (expected[i].text), param->getCurrentValueAsText());
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        EXPECT_EQ (juce::String(), param->getLabel());
    }

    // The processor's named pointers must be these same list entries, in this order.
    EXPECT_EQ (params[0], p.enableParam);
    EXPECT_EQ (params[1], p.mainParam);
    EXPECT_EQ (params[2], p.bassOffParam);
    EXPECT_EQ (params[3], p.bassOnParam);
    EXPECT_EQ (params[4], p.boostParam);
}

TEST (ProcessorIdentity, LevelMovesInThousandthsButShowsTwoDecimals)
{
    HumbelAudioProcessor p;
    struct Case { float set; float stored; const char* text; };
    // Stored values move in steps of 0.001 and text rounds to two decimals: 0.1234 stores 0.123
    // and shows 0.12, 0.1236 rounds up to 0.124, 0.9996 reaches 1.0, and 0.007 shows 0.01.
    const Case cases[] = {
        { 0.5f, 0.5f, "0.50" }, { 0.1234f, 0.123f, "0.12" }, { 0.12360f, 0.124f, "0.12" },
        { 0.0f, 0.0f, "0.00" }, { 0.9996f, 1.0f, "1.00" }, { 0.007f, 0.007f, "0.01" },
    };

    for (const auto& c : cases)
    {
        p.mainParam->setValueNotifyingHost (c.set);
        EXPECT_NEAR (c.stored, p.mainParam->get(), 1e-6f) << c.set;
        EXPECT_EQ (juce::String (c.text), p.mainParam->getCurrentValueAsText()) << c.set;
    }
}

TEST (ProcessorIdentity, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    // Only equal input and output sets that are mono or stereo pass; mixed widths, disabled buses
    // and 5.1 are refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::create5point1(), false },
    };

    HumbelAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (c.accepted, p.checkBusesLayoutSupported (makeLayout (c.in, c.out)))
            << c.in.getDescription() << " -> " << c.out.getDescription();
}
