// The built bundle as a host sees it: the raw VST3 factory, then the
// framework's VST3 hosting for parameters, layouts, processing and state.
#include "PluginHost.h"
#include "../support/ScreenComparison.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace
{
// toneBlock sizes its buffers to blockSize, so every processBlock call gets exactly the block size
// the plugin was prepared with.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::File bundle() { return juce::File (HUMBEL_BUILD_TREE_VST3); }

// Prints the 16 bytes of the id in stored order as 32 upper-case hex digits.
std::string hex (const Steinberg::TUID id)
{
    std::string s;
    char b[3];
    for (int i = 0; i < 16; ++i)
    {
        // The cast to unsigned char keeps a byte above 0x7F from becoming a negative int; as an
        // int it would print eight digits and be cut to "FF" by the three-character buffer.
        std::snprintf (b, sizeof b, "%02X", (unsigned char) id[i]);
        s += b;
    }
    return s;
}

// dlopen's the bundle's library and hands out its factory, as a host does.
struct RawModule
{
    RawModule()
    {
        // The library sits at Contents/x86_64-linux inside the bundle, the VST3 bundle layout for
        // 64-bit Linux.
        const auto so = bundle().getChildFile ("Contents/x86_64-linux/Humbel.so");
        // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than in
        // the middle of a test; RTLD_LOCAL keeps the plugin's symbols out of the global namespace.
        handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using EntryFn = bool (*) (void*);
        using FactoryFn = Steinberg::IPluginFactory* (*)();
        entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
        exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));

        // The factory is only taken when all three exports exist and ModuleEntry, given the
        // library handle, succeeds; otherwise factory stays null and the tests stop at their
        // assertions.
        if (entry != nullptr && exit != nullptr && getFactory != nullptr && entry (handle))
            factory = getFactory();
    }

    // Teardown runs in reverse: the factory is released and ModuleExit called while the library is
    // still mapped, and dlclose comes last.
    ~RawModule()
    {
        if (factory != nullptr) factory->release();
        if (exit != nullptr) exit();
        if (handle != nullptr) dlclose (handle);
    }

    // Every member starts out null, so the destructor copes with a load that stopped at any step.
    void* handle = nullptr;
    bool (*entry) (void*) = nullptr;
    bool (*exit)() = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
};

// Returns null after a non-fatal expectation that carries the host's error text; callers assert on
// the pointer.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::String error;
    auto p = PluginHost::load (bundle(), sampleRate, blockSize, error);
    EXPECT_NE (nullptr, p) << error;
    return p;
}

// Returns the first parameter whose name, cut to 64 characters, matches exactly, or null when none
// does.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (64) == name)
            return param;
    return nullptr;
}

// A 70 Hz sine at amplitude 0.6, with channel c shifted by c radians; offset is the absolute
// sample index, so block 2 starts at sample 512 and consecutive blocks join without a jump in
// phase.
juce::AudioBuffer<float> toneBlock (int channels, int offset)
{
    juce::AudioBuffer<float> b (channels, blockSize);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            b.setSample (c, i, 0.6f * (float) std::sin (2.0 * 3.141592653589793 * 70.0 * (offset + i) / sampleRate + c));
    return b;
}
} // namespace

TEST (Host, FactoryPublishesComponentAndControllerWithTheirIdentity)
{
    RawModule module;
    ASSERT_NE (nullptr, module.handle) << dlerror();
    ASSERT_NE (nullptr, module.factory);

    // Zero-initialised, so fields the factory leaves alone compare as empty strings.
    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (Steinberg::kResultOk, module.factory->getFactoryInfo (&info));
    EXPECT_STREQ ("PEXIL-AUDIO", info.vendor);
    EXPECT_EQ (16, info.flags) << "Unicode strings only";
    EXPECT_NE (std::string(), std::string (info.url));
    EXPECT_NE (std::string(), std::string (info.email));

    // This framework version publishes two classes; see README.
    ASSERT_EQ (2, module.factory->countClasses());

    // Class 0 is the component and class 1 the controller; the tests below depend on that order.
    Steinberg::PClassInfo component {}, controller {};
    ASSERT_EQ (Steinberg::kResultOk, module.factory->getClassInfo (0, &component));
    ASSERT_EQ (Steinberg::kResultOk, module.factory->getClassInfo (1, &controller));
    EXPECT_STREQ ("Audio Module Class", component.category);
    EXPECT_STREQ ("Component Controller Class", controller.category);
    EXPECT_STREQ ("Humbel", component.name);
    EXPECT_EQ (Steinberg::PClassInfo::kManyInstances, component.cardinality);
    EXPECT_EQ (Steinberg::PClassInfo::kManyInstances, controller.cardinality);
    // Hosts identify the plugin by the component's class id, so it is pinned to exact bytes, and
    // the controller must carry a different one.
    EXPECT_EQ ("5653544D7A616568756D62656C000000", hex (component.cid));
    EXPECT_NE (hex (component.cid), hex (controller.cid));

    // The interface id of IPluginFactory2, written out; the reference that queryInterface adds is
    // released at the end.
    const Steinberg::TUID factory2Id = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (Steinberg::kResultOk, module.factory->queryInterface (factory2Id, reinterpret_cast<void**> (&factory2)));

    // Both classes must report the same subcategory, vendor and version, and no class flags.
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 info2 {};
        ASSERT_EQ (Steinberg::kResultOk, factory2->getClassInfo2 (i, &info2));
        EXPECT_STREQ ("Fx", info2.subCategories);
        EXPECT_STREQ ("PEXIL-AUDIO", info2.vendor);
        EXPECT_STREQ ("2.5.4", info2.version);
        EXPECT_EQ (0u, info2.classFlags);
    }

    factory2->release();
}

namespace
{
juce::String fromString128 (const Steinberg::Vst::String128 s)
{
    // String128 holds UTF-16 units, which are read up to the terminating zero.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (s)));
}

// Returns null when the object is null or does not have the interface; a pointer it does return
// holds a reference the caller must release.
template <typename Interface>
Interface* query (Steinberg::FUnknown* object, const Steinberg::TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (iid, &result) == Steinberg::kResultOk
               ? static_cast<Interface*> (result) : nullptr;
}
}

TEST (Host, ProgramListHasOneProgramNamedAfterTheProduct)
{
    // The edit controller's unit information, as a VST3 host reads it: one
    // program list with one program that carries a name.
    using namespace Steinberg;
    RawModule module;
    ASSERT_NE (nullptr, module.factory) << dlerror();

    PClassInfo componentClass {}, controllerClass {};
    ASSERT_EQ (kResultOk, module.factory->getClassInfo (0, &componentClass));
    ASSERT_EQ (kResultOk, module.factory->getClassInfo (1, &controllerClass));

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (kResultOk, module.factory->createInstance (componentClass.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)));
    ASSERT_EQ (kResultOk, module.factory->createInstance (controllerClass.cid, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)));
    // Both parts are initialised with no host context.
    ASSERT_EQ (kResultOk, component->initialize (nullptr));
    ASSERT_EQ (kResultOk, controller->initialize (nullptr));

    // The component and controller are connected both ways, as a host does, before the unit
    // information is read.
    auto* componentPoint = query<Vst::IConnectionPoint> (component, Vst::IConnectionPoint::iid);
    auto* controllerPoint = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint::iid);
    ASSERT_NE (nullptr, componentPoint);
    ASSERT_NE (nullptr, controllerPoint);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    auto* units = query<Vst::IUnitInfo> (controller, Vst::IUnitInfo::iid);
    ASSERT_NE (nullptr, units);

    ASSERT_EQ (1, units->getProgramListCount());
    Vst::ProgramListInfo list {};
    ASSERT_EQ (kResultTrue, units->getProgramListInfo (0, list));
    EXPECT_EQ (1, list.programCount);

    Vst::String128 name {};
    ASSERT_EQ (kResultTrue, units->getProgramName (list.id, 0, name));
    EXPECT_EQ (juce::String ("Humbel"), fromString128 (name));

    Vst::UnitInfo root {};
    // Unit index 0 is the root unit.
    ASSERT_EQ (kResultTrue, units->getUnitInfo (0, root));
    EXPECT_EQ (list.id, root.programListId) << "the root unit uses the list";

    // Teardown mirrors setup: the queried interfaces are released, the connection is undone, then
    // each part is terminated before its last release.
    units->release();
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
}

TEST (Host, DescriptionNamesAStereoEffect)
{
    juce::String error;
    // The bundle's description is read through the framework, without processing audio.
    const auto d = PluginHost::describe (bundle(), error);
    ASSERT_NE (nullptr, d) << error;
    EXPECT_EQ (juce::String ("Humbel"), d->name);
    EXPECT_EQ (juce::String ("PEXIL-AUDIO"), d->manufacturerName);
    EXPECT_EQ (juce::String ("2.5.4"), d->version);
    EXPECT_EQ (juce::String ("Fx"), d->category);
    EXPECT_FALSE (d->isInstrument);
    EXPECT_EQ (2, d->numInputChannels);
    EXPECT_EQ (2, d->numOutputChannels);
}

TEST (Host, ParametersAreTheFiveAndTheFrameworksBypass)
{
    auto plugin = loadPlugin();
    ASSERT_NE (nullptr, plugin);

    // A null text means the Bypass text is not checked.
    struct Expected { const char* name; float normalisedDefault; const char* text; };
    const Expected expected[] = {
        { "Enable", 1.0f, "On" }, { "Level", 1.0f, "1.00" }, { "Bass Off", 0.0f, "Off" },
        { "Bass On", 1.0f, "On" }, { "Bass Boost", 0.0f, "Off" }, { "Bypass", 0.0f, nullptr },
    };

    const auto& params = plugin->getParameters();
    // Five parameters of the plugin's own plus the framework's Bypass, which comes last; the loop
    // below indexes them by position.
    ASSERT_EQ (6, params.size());

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (juce::String (expected[i].name), params[i]->getName (64));
        // Exact equality on normalised values, because a freshly loaded instance has to sit
        // exactly on its defaults.
        EXPECT_EQ (expected[i].normalisedDefault, params[i]->getDefaultValue()) << expected[i].name;
        EXPECT_EQ (expected[i].normalisedDefault, params[i]->getValue()) << expected[i].name;
        if (expected[i].text != nullptr)
            EXPECT_EQ (juce::String (expected[i].text), params[i]->getCurrentValueAsText()) << expected[i].name;
    }

    // Normalised 0.5 shows as "0.50" and 0.1234 as "0.12", so at these points the text is the
    // normalised value rounded to two decimals.
    EXPECT_EQ (juce::String ("0.50"), params[1]->getText (0.5f, 32));
    EXPECT_EQ (juce::String ("0.12"), params[1]->getText (0.1234f, 32));
}

TEST (Host, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    auto plugin = loadPlugin();
    ASSERT_NE (nullptr, plugin);

    using Set = juce::AudioChannelSet;
    // Each case has one input bus and one output bus; only mono→mono and stereo→stereo are
    // accepted.
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (c.accepted, plugin->checkBusesLayoutSupported (layout))
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Host, ProcessesAndPassesThroughBitForBitWhenDisabled)
{
    auto plugin = loadPlugin();
    ASSERT_NE (nullptr, plugin);
    // The plugin has to be prepared before processBlock.
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    auto dry = toneBlock (2, 0);
    // wet is a copy, so dry keeps the untouched input for the comparison.
    auto wet = dry;
    plugin->processBlock (wet, midi);
    float difference = 0.0f;
    // A change on channel 0 alone is enough to show the effect is active.
    for (int i = 0; i < blockSize; ++i)
        difference = std::max (difference, std::abs (wet.getSample (0, i) - dry.getSample (0, i)));
    EXPECT_GT (difference, 1e-3f) << "enabled: the effect changes the audio";

    // Enable is switched off through the host path, as a user's change would arrive.
    parameterNamed (*plugin, "Enable")->setValueNotifyingHost (0.0f);

    // Blocks 1 to 3 carry on from sample 256, so the tone stays continuous; memcmp asks for
    // identical bits, not merely close values.
    for (int block = 1; block < 4; ++block)
    {
        dry = toneBlock (2, block * blockSize);
        wet = dry;
        plugin->processBlock (wet, midi);

        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (0, std::memcmp (dry.getReadPointer (c), wet.getReadPointer (c), sizeof (float) * blockSize))
                << "block " << block << " channel " << c;
    }

    plugin->releaseResources();
}

TEST (Host, ProcessesMono)
{
    auto plugin = loadPlugin();
    ASSERT_NE (nullptr, plugin);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is switched to mono before prepareToPlay, so the plugin is prepared for one
    // channel.
    ASSERT_TRUE (plugin->setBusesLayout (mono));

    plugin->prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    auto b = toneBlock (1, 0);
    plugin->processBlock (b, midi);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_TRUE (std::isfinite (b.getSample (0, i)));
    // The input peaks at 0.6, so a magnitude above 0.1 shows that audio still comes out of the
    // single channel.
    EXPECT_GT (b.getMagnitude (0, 0, blockSize), 0.1f);
    plugin->releaseResources();
}

TEST (Host, StateTravelsThroughTheHostIntoAnotherInstance)
{
    auto source = loadPlugin();
    auto target = loadPlugin();
    ASSERT_NE (nullptr, source);
    ASSERT_NE (nullptr, target);

    // Each of the five values differs from its default in the parameter test, so a value that
    // failed to travel would show up as the default.
    const std::pair<const char*, float> settings[] = {
        { "Enable", 0.0f }, { "Level", 0.25f }, { "Bass Off", 1.0f }, { "Bass On", 0.0f }, { "Bass Boost", 1.0f },
    };

    for (const auto& [name, value] : settings)
        parameterNamed (*source, name)->setValueNotifyingHost (value);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    // The host's record carries our block inside the framework's wrapping.
    const auto record = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (nullptr, record);
    const auto* componentState = record->getChildByName ("IComponent");
    ASSERT_NE (nullptr, componentState);
    juce::MemoryBlock component;
    // The host record keeps the component's state as base64 text under the IComponent element.
    ASSERT_TRUE (component.fromBase64Encoding (componentState->getAllSubText()));
    const std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
    // Both markers are searched for as substrings in the raw bytes; the attributes have to spell
    // the values exactly, such as "0.25" for Level.
    EXPECT_NE (std::string::npos, bytes.find ("VC2!"));
    EXPECT_NE (std::string::npos, bytes.find ("<MYPLUGINSETTINGS dbEnable=\"0\" dbMain=\"0.25\" dbBassOff=\"1\" dbBassOn=\"0\" dbBoost=\"1\"/>"));

    // The target is only given the state bytes; each value must then match within
    // EXPECT_FLOAT_EQ's tolerance of four units in the last place.
    target->setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& [name, value] : settings)
        EXPECT_FLOAT_EQ (value, parameterNamed (*target, name)->getValue()) << name;
}

TEST (Host, EditorOpensInARealWindowTicksAndClosesCleanly)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    auto plugin = loadPlugin();
    ASSERT_NE (nullptr, plugin);
    plugin->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (nullptr, editor);
    // The unscaled size, which the scale tests multiply.
    EXPECT_EQ (350, editor->getWidth());
    EXPECT_EQ (572, editor->getHeight());

    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);

    // Loud bass while the window ticks: the columns light up.
    juce::MidiBuffer midi;
    // 40 blocks of 256 samples are about 213 ms of audio at 48 kHz; a gain of 1.6 lifts the peak
    // to 0.96, and 10 ms of message loop per block lets the window tick between blocks.
    for (int block = 0; block < 40; ++block)
    {
        auto b = toneBlock (2, block * blockSize);
        b.applyGain (1.6f);
        plugin->processBlock (b, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    // A final 200 ms lets the last repaint reach the screen before the screenshot.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    const auto folder = juce::File (HUMBEL_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto shot = screenshot (folder.getChildFile ("host-editor.png"));
    ASSERT_TRUE (shot.isValid());

    const auto background = artworkImage ("background.png");

    // A strip at the panel's left edge matches the background, while the display region differs
    // from it because the columns are lit.
    EXPECT_GT (likeness (shot, background, { 0, 60, 60, 450 }), 0.9) << "the panel is drawn";
    EXPECT_LT (likeness (shot, background, { 150, 300, 50, 140 }), 0.2) << "the display is lit with columns";

    // The logo region is compared with the logo composed over the panel.
    EXPECT_GT (likeness (shot, logoOverPanel(), { 185, 11, 143, 47 }), 0.9) << "the logo is composed over the panel";

    // The window is destroyed and the loop pumped before releaseResources, so the window is gone
    // first.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    plugin->releaseResources();
}

TEST (Host, HostBypassPassesTheAudioAndDarkensTheColumns)
{
    // The framework's "Bypass" parameter, set by the host: the audio passes
    // untouched and the window shows the lit display without columns, as
    // with Enable off; the columns come back with processing.
    auto plugin = loadPlugin();
    ASSERT_NE (nullptr, plugin);
    plugin->prepareToPlay (sampleRate, blockSize);
    auto* bypass = parameterNamed (*plugin, "Bypass");
    ASSERT_NE (nullptr, bypass);

    // Without a display the test still checks the audio and skips everything that involves the
    // window.
    const bool window = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (window)
    {
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (nullptr, editor);
        editor->addToDesktop (0);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
    }

    juce::MidiBuffer midi;
    int block = 0;
    // Loud bass for a while; returns the largest change made to the audio.
    auto play = [&]
    {
        float difference = 0.0f;
        for (const int end = block + 40; block < end; ++block)
        {
            auto dry = toneBlock (2, block * blockSize);
            dry.applyGain (1.6f);
            auto wet = dry;
            plugin->processBlock (wet, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    difference = std::max (difference, std::abs (wet.getSample (c, i) - dry.getSample (c, i)));

            if (window)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        if (window)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        return difference;
    };

    const auto folder = juce::File (HUMBEL_SNAPSHOT_DIR);
    folder.createDirectory();

    EXPECT_GT (play(), 1e-3f) << "processing changes the audio";
    juce::Image processing;
    if (window)
        processing = screenshot (folder.getChildFile ("host-processing.png"));

    bypass->setValueNotifyingHost (1.0f);
    // Exactly zero means every sample of both channels came out unchanged.
    EXPECT_EQ (0.0f, play()) << "bypassed: the audio passes bit for bit";
    juce::Image bypassed;
    if (window)
        bypassed = screenshot (folder.getChildFile ("host-bypassed.png"));

    // Bypass back off, so the third round has to change the audio again.
    bypass->setValueNotifyingHost (0.0f);
    EXPECT_GT (play(), 1e-3f) << "processing again";

    if (window)
    {
        ASSERT_TRUE (processing.isValid());
        ASSERT_TRUE (bypassed.isValid());

        const auto resources = juce::File (HUMBEL_RESOURCES_DIR);
        // The reference is the lit display at base size: the background with the lit display image
        // drawn over it, on an image cleared first.
        juce::Image litDisplay (juce::Image::RGB, 350, 572, true);
        {
            juce::Graphics g (litDisplay);
            g.drawImageAt (juce::ImageFileFormat::loadFrom (resources.getChildFile ("background.png")), 0, 0);
            g.drawImageAt (juce::ImageFileFormat::loadFrom (resources.getChildFile ("display_lit.png")), 0, 0);
        }

        // The middle of the display, above the rings, where the two columns
        // always pass whatever their width.
        const juce::Rectangle<int> columns { 160, 170, 30, 220 };
        // While processing the columns cover the region, so it is unlike the columnless reference.
        EXPECT_LT (likeness (processing, litDisplay, columns), 0.5) << "processing: the columns are lit";
        // Bypassed, the region almost matches the lit display without columns.
        EXPECT_GT (likeness (bypassed, litDisplay, columns), 0.95) << "bypassed: no columns";
    }

    // Resetting an empty pointer does nothing, so this line also holds in the run without a
    // display.
    editor.reset();
    if (window)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    plugin->releaseResources();
}
