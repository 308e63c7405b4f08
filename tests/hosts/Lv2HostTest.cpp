// The built LV2 bundle through the lilv test host (Lv2TestHost), which shares
// no code with the framework: what the Turtle publishes, parameters set
// through the atom port, state saved and restored with lilv's state API,
// malformed state, the program preset, and unloading.
#include "Lv2Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using namespace Lv2Fixture;
using Lv2TestHost::Instance;

namespace
{
// The rate sets both the instances and the time base of Io::tone; maxBlock is the largest block
// announced to the plug-in, while each test block is 1024 frames.
constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 8192;
constexpr int blockSize = 1024;

using Settings = std::vector<std::pair<const char*, float>>;

// Every parameter away from its default.
const Settings allChanged = { { "dbEnable", 0.0f }, { "dbMain", 0.25f }, { "dbBassOff", 1.0f },
                              { "dbBassOn", 0.0f }, { "dbBoost", 1.0f } };
// The same values as allChanged, as the plug-in's settings document writes them: switches as "0"
// or "1" and the level as "0.25"; settingsOf() results are compared against this map.
const std::map<std::string, std::string> allChangedText = {
    { "dbEnable", "0" }, { "dbMain", "0.25" }, { "dbBassOff", "1" }, { "dbBassOn", "0" }, { "dbBoost", "1" } };

// Away from the defaults with the effect running, so the audio shows them.
const Settings audible = { { "dbMain", 0.375f }, { "dbBassOff", 1.0f }, { "dbBassOn", 0.0f }, { "dbBoost", 1.0f } };

// Each value is forged as a patch:Set and reaches the processor only on the next run.
void apply (Instance& instance, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        instance.setParameter (property (id), value);
}

// One stereo block of a low, changing tone, and what the plug-in made of it.
struct Io
{
    // All four buffers start at n zeros, so an Io can run before tone() is called.
    explicit Io (int n) : frames (n)
    {
        for (auto* v : { &inL, &inR, &outL, &outR })
            v->assign ((size_t) n, 0.0f);
    }

    // offset is in frames, so blocks started at 0, 1024 and 2048 form one continuous signal; at
    // 48000 Hz, offset 1024 starts at t of about 0.0213 s.
    Io& tone (int offset)
    {
        for (int i = 0; i < frames; ++i)
        {
            const double t = (offset + i) / sampleRate;
            // The envelope is a rectified 3 Hz sine that swings between 0.2 and 0.9, so the level
            // keeps changing within a block.
            const double envelope = 0.2 + 0.7 * std::abs (std::sin (2.0 * 3.141592653589793 * 3.0 * t));
            inL[(size_t) i] = (float) (envelope * std::sin (2.0 * 3.141592653589793 * 55.0 * t));
            // The right channel carries a different pitch at 0.8 of the left's level, starting 1
            // radian out of phase, so the two channels never match.
            inR[(size_t) i] = (float) (0.8 * envelope * std::sin (2.0 * 3.141592653589793 * 82.0 * t + 1.0));
        }
        // Returning *this allows io.tone(0).run(instance) in a single statement.
        return *this;
    }

    void run (Instance& instance)
    {
        const float* in[] = { inL.data(), inR.data() };
        float* out[] = { outL.data(), outR.data() };
        // The output buffers are overwritten, so a later run of the same Io discards what the
        // previous run produced.
        instance.run (in, out, frames);
    }

    bool sameOutput (const Io& other) const
    {
        // Compares bit for bit rather than within a tolerance, so two instances pass only if they
        // processed exactly alike.
        return std::memcmp (outL.data(), other.outL.data(), sizeof (float) * (size_t) frames) == 0
            && std::memcmp (outR.data(), other.outR.data(), sizeof (float) * (size_t) frames) == 0;
    }

    bool outputIsInput() const
    {
        // Bit-for-bit equality with the input: a disabled effect must not even rescale or round
        // the samples.
        return std::memcmp (outL.data(), inL.data(), sizeof (float) * (size_t) frames) == 0
            && std::memcmp (outR.data(), inR.data(), sizeof (float) * (size_t) frames) == 0;
    }

    int frames;
    std::vector<float> inL, inR, outL, outR;
};

// The plug-in's state block: magic, length, text, zero byte.
std::string stateBlock (const std::string& text, const char* magic = "VC2!", std::optional<int32_t> length = {})
{
    // The length field defaults to the text's size but can be forced; for example, -5 becomes
    // 0xFFFFFFFB and is written as FB FF FF FF, low byte first.
    const auto field = (uint32_t) length.value_or ((int32_t) text.size());
    // Only the first four characters of magic are copied, so a longer string would be cut.
    std::string block (magic, 4);
    for (int i = 0; i < 4; ++i)
        block.push_back ((char) ((field >> (8 * i)) & 0xff));
    // The trailing zero byte follows the text but is not counted in the length field.
    return block + text + std::string (1, '\0');
}

// A saved state as a host writes it, with the given properties.
std::string stateTurtle (const std::string& properties)
{
    // A preset resource that names the plug-in in lv2:appliesTo; the given property lines go
    // inside the state:state blank node, just as a host would write them.
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n"
           "<urn:humbel:test:state>\n"
           "\ta pset:Preset ;\n"
           "\tlv2:appliesTo <" + pluginUri + "> ;\n"
           "\tstate:state [\n" + properties + "\n\t] .\n";
}

std::string stateString (const std::string& literal)
{
    // The line ends in " ;", so it can stand anywhere inside the state:state brackets.
    return "\t\t<" + property ("StateString") + "> " + literal + " ;";
}

// Adds no escaping, so the tests only pass text that contains no quotes.
std::string quoted (const std::string& text) { return "\"" + text + "\""; }

// Two instances with the same audible settings that have run the same first
// block: one to act on, and one left alone whose audio the other's must match.
struct Twins
{
    // Both use the same world, rate and block bounds, so any difference in their output can only
    // come from what is done to acted.
    explicit Twins (Lv2TestHost::World& world)
        : acted (world, pluginUri, sampleRate, maxBlock), untouched (world, pluginUri, sampleRate, maxBlock)
    {
        // With an invalid instance, nothing is applied, and the test's ASSERT on valid() reports
        // the failure.
        if (! valid())
            return;
        apply (acted, audible);
        apply (untouched, audible);
        // Both have processed the same first block before the test acts; the blocks after it are
        // then compared.
        runBlock (0);
    }

    bool valid() const { return acted.valid() && untouched.valid(); }

    // The tone's block starting at frame start, through both.
    void runBlock (int start)
    {
        // The two Io objects get the same tone at the same offset, so their inputs are identical.
        a.tone (start).run (acted);
        b.tone (start).run (untouched);
    }

    bool sameOutput() const { return a.sameOutput (b); }

    // Declared before a and b, so the instances are built first, in the order the constructor's
    // initialiser list assumes.
    Instance acted, untouched;
    Io a { blockSize }, b { blockSize };
};
} // namespace

// The bundle is found through the build tree's LV2_PATH, with two audio inputs and two audio
// outputs.
TEST (Lv2Bundle, IsFoundByUriAsAStereoEffectWithAMailtoContact)
{
    const auto world = builtBundleWorld();
    ASSERT_TRUE (world->hasPlugin (pluginUri)) << "LV2_PATH=" << HUMBEL_BUILD_TREE_LV2;
    EXPECT_EQ (2, world->audioPorts (pluginUri, true));
    EXPECT_EQ (2, world->audioPorts (pluginUri, false));

    // A relative IRI would resolve against the bundle's folder.
    EXPECT_EQ ("mailto:support@pexil-audio.com", world->authorEmail (pluginUri));
}

// Each parameter is a Float from 0 to 1 with a default value; the switches also have exactly two
// scale points.
TEST (Lv2Bundle, PublishesTheFiveParametersAsPatchProperties)
{
    const auto world = builtBundleWorld();
    const auto parameters = world->writableParameters (pluginUri);
    ASSERT_EQ (5u, parameters.size());

    struct Expected { const char* id; const char* label; float defaultValue; bool isSwitch; };
    const Expected expected[] = {
        { "dbEnable", "Enable", 1.0f, true }, { "dbMain", "Level", 1.0f, false }, { "dbBassOff", "Bass Off", 0.0f, true },
        { "dbBassOn", "Bass On", 1.0f, true }, { "dbBoost", "Bass Boost", 0.0f, true },
    };

    for (const auto& e : expected)
    {
        // Found by URI, because the order in which lilv lists patch:writable properties is not
        // relied on.
        const auto it = std::find_if (parameters.begin(), parameters.end(),
                                      [&] (const auto& p) { return p.uri == property (e.id); });
        ASSERT_NE (parameters.end(), it) << e.id;
        const auto& p = *it;

        EXPECT_EQ (e.label, p.label) << e.id;
        EXPECT_EQ ("http://lv2plug.in/ns/ext/atom#Float", p.range) << e.id;
        ASSERT_TRUE (p.hasMinimum && p.hasMaximum && p.hasDefault) << e.id;
        EXPECT_EQ (0.0f, p.minimum) << e.id;
        EXPECT_EQ (1.0f, p.maximum) << e.id;
        EXPECT_EQ (e.defaultValue, p.defaultValue) << e.id;

        if (e.isSwitch)
        {
            auto points = p.scalePoints;
            // Sorted by value, so Off (0) comes before On (1) whatever order the Turtle lists them
            // in.
            std::sort (points.begin(), points.end(), [] (auto& a, auto& b) { return a.value < b.value; });
            ASSERT_EQ (2u, points.size()) << e.id;
            EXPECT_EQ ("Off", points[0].label);
            EXPECT_EQ (0.0f, points[0].value);
            EXPECT_EQ ("On", points[1].label);
            EXPECT_EQ (1.0f, points[1].value);
        }
        else
        {
            EXPECT_TRUE (p.scalePoints.empty()) << e.id;
        }
    }
}

TEST (Lv2Instance, ParametersSetThroughTheAtomPortReachTheProcessor)
{
    const auto world = builtBundleWorld();
    Instance instance (*world, pluginUri, sampleRate, maxBlock);
    ASSERT_TRUE (instance.valid());

    // Read through the state interface before any run, so these are the plug-in's own starting
    // values; the level is written "1.0".
    const std::map<std::string, std::string> defaults = {
        { "dbEnable", "1" }, { "dbMain", "1.0" }, { "dbBassOff", "0" }, { "dbBassOn", "1" }, { "dbBoost", "0" } };
    EXPECT_EQ (defaults, settingsOf (instance));

    // All five changes travel in one input sequence and take effect only during the run below.
    apply (instance, allChanged);
    Io io (blockSize);
    io.tone (0).run (instance);
    EXPECT_EQ (allChangedText, settingsOf (instance));
    EXPECT_TRUE (io.outputIsInput()) << "Enable off passes the audio untouched";
    EXPECT_TRUE (instance.lastOutputSets().empty()) << "the host's own changes are not echoed";

    // Level: the nearest step of 0.001 (as a float), clamped to its range.
    const std::pair<float, double> levels[] = { { 0.3337f, 0.334 }, { 0.0004f, 0.0 }, { 7.0f, 1.0 }, { -3.0f, 0.0 }, { 0.5f, 0.5 } };
    for (const auto& [value, step] : levels)
    {
        // Each new level reaches the settings during the run that carries it; for example, 0.3337
        // reads back as 0.334, 7 as 1 and -3 as 0.
        instance.setParameter (property ("dbMain"), value);
        io.run (instance);
        EXPECT_NEAR (step, std::stod (settingsOf (instance)["dbMain"]), 1e-7) << value;
    }
}

TEST (Lv2State, ASavedSessionRestoresIntoAnotherInstance)
{
    const auto world = builtBundleWorld();
    Instance source (*world, pluginUri, sampleRate, maxBlock);
    Instance target (*world, pluginUri, sampleRate, maxBlock);
    ASSERT_TRUE (source.valid() && target.valid());

    Io io (blockSize);
    apply (source, allChanged);
    io.tone (0).run (source);

    // The session is saved through lilv's state API, including the control port values supplied by
    // getPortValue.
    const auto turtle = source.saveState();
    EXPECT_NE (std::string::npos, turtle.find (property ("StateString"))) << turtle;

    ASSERT_TRUE (target.restoreState (turtle)) << turtle;
    EXPECT_EQ (allChangedText, settingsOf (target));

    // The restored values also go out to the host, all five, on the next block.
    io.run (target);
    // Both lists are sorted because the order in which the plug-in sends the restored values is
    // not part of what is tested.
    auto sets = target.lastOutputSets();
    std::sort (sets.begin(), sets.end());
    Settings expected = allChanged;
    std::vector<std::pair<std::string, float>> expectedSets;
    for (const auto& [id, value] : expected)
        expectedSets.emplace_back (property (id), value);
    std::sort (expectedSets.begin(), expectedSets.end());
    EXPECT_EQ (expectedSets, sets);

    // Nothing further once they were sent.
    io.run (target);
    EXPECT_TRUE (target.lastOutputSets().empty());
}

// Each malformed state is restored into a fresh twin, which must keep its settings, send nothing
// to the host and sound exactly like its untouched partner.
TEST (Lv2State, MalformedStateChangesNothingAndDoesNotCrash)
{
    const auto world = builtBundleWorld();
    const std::string valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS dbEnable=\"1\" "
                              "dbMain=\"0.9\" dbBassOff=\"0\" dbBassOn=\"1\" dbBoost=\"0\"/>";
    // This is the valid block that several cases cut short or alter.
    const auto validBlock = stateBlock (valid);

    struct Case { const char* name; std::string turtle; };
    // In "a long run of zeros", '.' is character 0 of the alphabet, so 100000 characters of 6 bits
    // decode to 75000 zero bytes, exactly the size they claim.
    const Case cases[] = {
        { "text without a size", stateTurtle (stateString (quoted ("*** not a state ***"))) },
        { "an empty string", stateTurtle (stateString (quoted (""))) },
        { "a negative size", stateTurtle (stateString (quoted ("-1.ABCDEFGH"))) },
        { "a size past the integers", stateTurtle (stateString (quoted ("99999999999.ABCDEFGH"))) },
        { "a size the text cannot fill", stateTurtle (stateString (quoted ("2000000000.ABCDEFGH"))) },
        { "a block of 8 bytes", stateTurtle (stateString (quoted (encodeStateString (validBlock.substr (0, 8))))) },
        { "another magic", stateTurtle (stateString (quoted (encodeStateString (stateBlock (valid, "VC3!"))))) },
        { "a negative length", stateTurtle (stateString (quoted (encodeStateString (stateBlock (valid, "VC2!", -5))))) },
        { "another root element", stateTurtle (stateString (quoted (encodeStateString (stateBlock ("<OTHERSETTINGS dbMain=\"0.9\"/>"))))) },
        { "half a block", stateTurtle (stateString (quoted (encodeStateString (validBlock.substr (0, validBlock.size() / 2))))) },
        { "bytes that are not text", stateTurtle (stateString (quoted (encodeStateString (stateBlock ("\xff\xfe<<<\x01 dbMain=\"0.9\""))))) },
        { "a long run of zeros", stateTurtle (stateString (quoted ("75000." + std::string (100000, '.')))) },
        { "a number instead of the string", stateTurtle (stateString ("\"42\"^^xsd:int")) },
        { "no property of the plug-in", stateTurtle ("\t\t<urn:humbel:test:other> \"x\" ;") },
        { "a program that does not exist", stateTurtle ("\t\t<" + property ("Program") + "> \"7\"^^xsd:int ;") },
        { "a negative program", stateTurtle ("\t\t<" + property ("Program") + "> \"-1\"^^xsd:int ;") },
        { "text that is not Turtle", "this is { not turtle" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh pair for each case, so a case that did change something cannot affect the next
        // one.
        Twins twins (*world);
        ASSERT_TRUE (twins.valid());
        auto& changed = twins.acted;
        const auto before = settingsOf (changed);
        // All five settings must be readable before the restore; otherwise the comparison after it
        // would prove nothing.
        ASSERT_EQ (5u, before.size());

        // The return value is ignored: some cases do not parse as Turtle, and the others must fail
        // inside the plug-in.
        changed.restoreState (c.turtle);

        EXPECT_EQ (before, settingsOf (changed));
        // The next block runs from frame 1024, continuing the tone that both twins began at frame
        // 0.
        twins.runBlock (blockSize);
        EXPECT_TRUE (changed.lastOutputSets().empty());
        EXPECT_TRUE (twins.sameOutput()) << "the audio goes on as in an instance that was not touched";
    }

    // The same way in, a well-formed block does change the settings.
    Instance control (*world, pluginUri, sampleRate, maxBlock);
    apply (control, audible);
    Io io (blockSize);
    io.tone (0).run (control);
    // The valid block sets the level to 0.9, away from the 0.375 applied just before.
    ASSERT_TRUE (control.restoreState (stateTurtle (stateString (quoted (encodeStateString (validBlock))))));
    EXPECT_NEAR (0.9, std::stod (settingsOf (control)["dbMain"]), 1e-7);
}

TEST (Lv2Presets, TheProgramPresetHoldsOnlyTheProgramAndLeavesTheSettingsAlone)
{
    const auto world = builtBundleWorld();
    // The bundle must publish exactly one preset, and its label is checked.
    const auto presets = world->presets (pluginUri);
    ASSERT_EQ (1u, presets.size());
    EXPECT_EQ ("Humbel", presets[0].second);

    // What the framework made of the one program: its index, nothing else.
    const auto turtle = world->presetAsTurtle (presets[0].first);
    // The preset's Turtle names the program property but not the state string, so loading it
    // cannot carry any settings.
    EXPECT_NE (std::string::npos, turtle.find (property ("Program"))) << turtle;
    EXPECT_EQ (std::string::npos, turtle.find (property ("StateString"))) << turtle;

    Twins twins (*world);
    ASSERT_TRUE (twins.valid());
    auto& chosen = twins.acted;
    const auto before = settingsOf (chosen);

    // Loading the preset must succeed, yet leave the settings, the outgoing messages and the audio
    // as they were.
    ASSERT_TRUE (chosen.loadPreset (presets[0].first));

    EXPECT_EQ (before, settingsOf (chosen));
    // Blocks 1 to 3 start at frames 1024, 2048 and 3072, continuing the twins' first block.
    for (int block = 1; block < 4; ++block)
    {
        twins.runBlock (block * blockSize);
        EXPECT_TRUE (chosen.lastOutputSets().empty()) << "block " << block;
        EXPECT_TRUE (twins.sameOutput()) << "block " << block;
    }
}

TEST (Lv2Instance, FreesItsThreadsAndTheLibraryUnloads)
{
    // The bundle folder and library name, matched as the end of a path in /proc/self/maps.
    const std::string library = "/Humbel.lv2/libHumbel.so";
    // Counted before the world exists, so every thread the plug-in starts must be gone again by
    // the end.
    const int threadsBefore = Lv2TestHost::threadCount();
    {
        const auto world = builtBundleWorld();
        {
            // The second instance runs at another rate with a 512-frame upper bound, to show that
            // two instances with different settings can share the library.
            Instance first (*world, pluginUri, sampleRate, maxBlock), second (*world, pluginUri, 44100.0, 512);
            ASSERT_TRUE (first.valid() && second.valid());
            Io io (512);
            io.tone (0).run (first);
            // io still holds the tone from the first run, so the second instance processes the
            // same input.
            io.run (second);
            EXPECT_TRUE (Lv2TestHost::isMapped (library));
            EXPECT_GT (Lv2TestHost::threadCount(), threadsBefore) << "the instance's message thread";
        }
        // The world is still alive here, so it is the freeing of the last instance, not of the
        // world, that must unload the library.
        EXPECT_FALSE (Lv2TestHost::isMapped (library)) << "after the last instance is freed";
    }
    // Checked after the world is also gone, so threads started by either the plug-in or lilv would
    // show up in the count.
    EXPECT_EQ (threadsBefore, Lv2TestHost::threadCount());
}
