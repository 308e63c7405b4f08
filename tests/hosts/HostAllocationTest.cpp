// The built bundle loaded as a host loads it, its VST3 process call driven
// through the raw interfaces from a processing thread, and every heap
// allocation and free made on that thread during the call counted: in the
// framework's wrapper, the processor and anything they call. The host's own
// side of the call (buffers, parameter queues, context) is set up beforehand
// and allocates nothing. This program exports its allocation functions
// (AllocationExports.list), so the bundle's calls land in the counter.
#include "../support/AllocationCounter.h"
#include "PluginHost.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace Steinberg;
using AllocationCounter::Counts;
using AllocationCounter::ScopedAllocationCount;

namespace
{
// The largest block: buffers are sized to it and prepareToPlay is given it, and no entry in
// blockSizes goes above it.
constexpr int maxBlock = 4096;
// Seventeen sizes per round, from 1 sample to maxBlock, with odd sizes and sizes on both sides of
// powers of two.
constexpr int blockSizes[] = { 1, 2, 3, 17, 64, 128, 255, 256, 441, 480, 512, 1000, 1024, 2048, 3000, 4095, 4096 };

// COM plumbing for objects the test owns outright.
template <typename Interface>
struct Owned : public Interface
{
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// One parameter's points within a block, in fixed storage.
class Queue final : public Owned<Vst::IParamValueQueue>
{
public:
    // Gives a reused queue its parameter and empties it.
    void reset (Vst::ParamID newId) { id = newId; size = 0; }

    // Points past capacity are dropped; process adds at most four per queue.
    void add (int32 offset, Vst::ParamValue value)
    {
        if (size < capacity)
            points[(size_t) size++] = { offset, value };
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return size; }

    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= size)
            return kResultFalse;
        offset = points[(size_t) index].offset;
        value = points[(size_t) index].value;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        if (size >= capacity)
            return kResultFalse;
        // index is taken before add so it names the new point; a full queue refuses with
        // kResultFalse.
        index = size;
        add (offset, value);
        return kResultTrue;
    }

private:
    // Fixed capacity in an inline array, so adding points never reaches the heap during the
    // counted call.
    static constexpr int capacity = 16;
    struct Point { int32 offset; Vst::ParamValue value; };
    std::array<Point, capacity> points {};
    Vst::ParamID id = 0;
    int32 size = 0;
};

// The block's parameter changes (input) or the plug-in's (output).
class Changes final : public Owned<Vst::IParameterChanges>
{
public:
    // Only the count is reset; the queues themselves are reused.
    void clear() { size = 0; }

    // Hands out the next slot, reset to id; process uses five of the sixteen.
    Queue& add (Vst::ParamID id)
    {
        auto& q = queues[(size_t) size++];
        q.reset (id);
        return q;
    }

    int32 PLUGIN_API getParameterCount() override { return size; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < size ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // One queue per parameter: a second request for the same id returns the existing queue and
        // its index, a new id takes the next slot, and a full set returns nullptr.
        for (int32 i = 0; i < size; ++i)
            if (queues[(size_t) i].getParameterId() == id)
                return &queues[(size_t) (index = i)];

        if (size >= capacity)
            return nullptr;

        index = size;
        return &add (id);
    }

private:
    static constexpr int capacity = 16;
    std::array<Queue, capacity> queues;
    int32 size = 0;
};

// A state stream into fixed storage.
class FixedStream final : public Owned<IBStream>
{
public:
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads at most what lies between position and the end of the written data, so at the end
        // it reads 0 bytes and still returns kResultOk.
        const auto n = std::min<int64> (numBytes, size - position);
        std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr) *numBytesRead = (int32) n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // Writes up to the end of the 64 KiB array; size follows the furthest byte written, and a
        // write cut short stores what fit and returns kResultFalse.
        const auto n = std::min<int64> (numBytes, (int64) bytes.size() - position);
        std::memcpy (bytes.data() + position, buffer, (size_t) n);
        position += n;
        size = std::max (size, position);
        if (numBytesWritten != nullptr) *numBytesWritten = (int32) n;
        return n == numBytes ? kResultOk : kResultFalse;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // kIBSeekSet counts from 0, kIBSeekCur from position and any other mode from the end; the
        // result is clamped to 0..size, so seeking past the written data stops at its end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size;
        position = std::clamp<int64> (base + pos, 0, size);
        if (result != nullptr) *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr) *pos = position;
        return kResultOk;
    }

    // The bytes written so far, up to size, not the whole array.
    std::string contents() const { return { bytes.data(), (size_t) size }; }

private:
    // 1 << 16 = 65 536 bytes, held inline so writes never allocate.
    std::array<char, 1 << 16> bytes {};
    int64 position = 0, size = 0;
};

// HUMBEL_BUILD_TREE_VST3 is a path fixed by the build.
juce::File bundle() { return juce::File (HUMBEL_BUILD_TREE_VST3); }

Vst::ParamID paramId (juce::AudioPluginInstance& p, const juce::String& name)
{
    // Parameters are found by display name (up to 64 characters); the VST3 id is the hosted
    // parameter's ID string read as an integer. An unknown name records a failure and gives 0.
    for (auto* param : p.getParameters())
        if (param->getName (64) == name)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                return (Vst::ParamID) hosted->getParameterID().getLargeIntValue();

    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// The loaded plug-in with its audio processor interface.
struct Hosted
{
    Hosted()
    {
        juce::String error;
        // Loaded at 48 kHz with maxBlock; if loading fails the constructor returns with processor
        // still null, which every test asserts against first.
        plugin = PluginHost::load (bundle(), 48000.0, maxBlock, error);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return;
        }

        // The visitor reaches into the framework's VST3 client for its raw IComponent, which the
        // tests then call directly.
        struct ComponentOf : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
            Vst::IComponent* found = nullptr;
        } visitor;
        plugin->getExtensions (visitor);
        component = visitor.found;

        // A successful queryInterface hands back processor with a reference taken, which the
        // destructor releases; on failure processor is set back to null.
        if (component == nullptr
            || component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk)
        {
            ADD_FAILURE() << "the component has no audio processor interface";
            processor = nullptr;
        }

        // The five parameters that Driver::process automates.
        level = paramId (*plugin, "Level");
        boost = paramId (*plugin, "Bass Boost");
        bassOn = paramId (*plugin, "Bass On");
        enable = paramId (*plugin, "Enable");
        bypass = paramId (*plugin, "Bypass");
    }

    ~Hosted()
    {
        if (processor != nullptr)
            processor->release();
    }

    bool configure (int channels, double rate)
    {
        // Resources are released before the layout changes and prepared again after, at the new
        // rate with maxBlock; both buses get the same mono or stereo set, and a refused layout
        // returns false without preparing.
        plugin->releaseResources();
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        if (! plugin->setBusesLayout (layout))
            return false;
        plugin->prepareToPlay (rate, maxBlock);
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::ParamID level = 0, boost = 0, bassOn = 0, enable = 0, bypass = 0;
};

// What one counted process call did.
struct Record
{
    int channels = 0;
    double rate = 0.0;
    int blockSize = 0;
    // round 0 is the warm-up; counts are what the allocation counter saw during this one process
    // call.
    int round = 0;
    tresult result = kResultOk;
    Counts counts;
};

// The host's side of the process call, all of it allocated up front.
class Driver
{
public:
    Driver (Hosted& h, int numChannels, double sampleRate)
        : hosted (h), channels (numChannels), rate (sampleRate)
    {
        // Both channel slots are filled even for mono, so both pointer arrays are complete;
        // buffers and pointers are fixed here, before any counted call.
        for (int c = 0; c < 2; ++c)
        {
            input[(size_t) c].assign (maxBlock, 0.0f);
            output[(size_t) c].assign (maxBlock, 0.0f);
            inputPointers[(size_t) c] = input[(size_t) c].data();
            outputPointers[(size_t) c] = output[(size_t) c].data();
        }

        // The buses point at the fixed pointer arrays, with only the first channels entries in
        // use.
        inputBus.numChannels = channels;
        inputBus.channelBuffers32 = inputPointers.data();
        outputBus.numChannels = channels;
        outputBus.channelBuffers32 = outputPointers.data();

        // A playing transport at 120 bpm in 4/4; its positions are updated before each call.
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
                      | Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kContTimeValid;
        context.sampleRate = rate;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
    }

    // One block with automation: the level moving at several points, the
    // boost switching mid-block, and now and then the effect switched off or
    // bypassed by the host, so every path of the call runs.
    Record process (int n, int blockNumber, int round)
    {
        // A 60 Hz sine of amplitude 0.7, its phase carried across blocks by position and offset by
        // one radian per channel.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                input[(size_t) c][(size_t) i] = 0.7f * (float) std::sin (2.0 * 3.141592653589793 * 60.0 * (double) (position + i) / rate + c);

        inputChanges.clear();
        outputChanges.clear();

        auto& levelQueue = inputChanges.add (hosted.level);
        // Level runs through four points; for block 3 it starts at 0.2 + 0.1 × 3 = 0.5 and ends at
        // 0.25 + 0.05 × 3 = 0.4. With n = 1 every offset (n / 3, n / 2, n − 1) is 0, so all points
        // share the only sample.
        levelQueue.add (0, 0.2 + 0.1 * (blockNumber % 5));
        levelQueue.add (n / 3, 0.35);
        levelQueue.add (n / 2, 0.6);
        levelQueue.add (n - 1, 0.25 + 0.05 * (blockNumber % 7));

        auto& boostQueue = inputChanges.add (hosted.boost);
        // Boost flips at mid-block: off then on in even blocks, on then off in odd ones.
        boostQueue.add (0, blockNumber % 2);
        boostQueue.add (n / 2, (blockNumber + 1) % 2);

        auto& bassQueue = inputChanges.add (hosted.bassOn);
        bassQueue.add (0, 1.0);
        // Bass is switched off at the last sample in every third block (0, 3, 6, ...).
        bassQueue.add (n - 1, blockNumber % 3 == 0 ? 0.0 : 1.0);

        auto& enableQueue = inputChanges.add (hosted.enable);
        enableQueue.add (0, 1.0);
        // Enable drops at the last sample when blockNumber % 5 is 4 and bypass rises when
        // blockNumber % 7 is 6; since blockNumber runs on across rounds, every 17 blocks hold at
        // least one of each.
        enableQueue.add (n - 1, blockNumber % 5 == 4 ? 0.0 : 1.0);

        auto& bypassQueue = inputChanges.add (hosted.bypass);
        bypassQueue.add (0, 0.0);
        bypassQueue.add (n - 1, blockNumber % 7 == 6 ? 1.0 : 0.0);

        // ProcessData lives on the stack and points only at the driver's fixed members.
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;
        data.processContext = &context;

        context.projectTimeSamples = position;
        context.continousTimeSamples = position;

        Record record { channels, rate, n, round };
        {
            // The scope wraps only the process call; filling inputs and queues before it and
            // moving position after it are not counted.
            ScopedAllocationCount scope;
            record.result = hosted.processor->process (data);
            record.counts = scope.counts();
        }

        // Advances the transport so the next block's sine and time positions continue from here.
        position += n;
        return record;
    }

    const float* out (int channel) const { return output[(size_t) channel].data(); }

private:
    Hosted& hosted;
    const int channels;
    const double rate;
    std::array<std::vector<float>, 2> input, output;
    std::array<float*, 2> inputPointers {}, outputPointers {};
    Vst::AudioBusBuffers inputBus, outputBus;
    Changes inputChanges, outputChanges;
    Vst::ProcessContext context {};
    int64 position = 0;
};

std::string describe (const Record& r)
{
    // For example "stereo 48000 Hz, block 17, round 1: 1 allocation(s) (1 by new, sizes 24), 0
    // free(s)"; at most the first four sizes are listed.
    std::string s = (r.channels == 1 ? "mono " : "stereo ") + std::to_string ((int) r.rate) + " Hz, block "
                    + std::to_string (r.blockSize) + ", round " + std::to_string (r.round) + ": "
                    + std::to_string (r.counts.allocations) + " allocation(s) (" + std::to_string (r.counts.news)
                    + " by new, sizes";
    for (int i = 0; i < std::min (4, r.counts.allocations); ++i)
        s += " " + std::to_string (r.counts.firstSizes[i]);
    return s + "), " + std::to_string (r.counts.frees) + " free(s)";
}

// Two saved settings to switch between while blocks run, as a host may
// restore a session's settings while it plays.
struct States
{
    explicit States (juce::AudioPluginInstance& plugin)
    {
        // Level is set to 0.3 and the state taken, then to 0.8 and taken again; the plug-in is
        // left at 0.8.
        for (auto [state, level] : { std::pair { &first, 0.3f }, std::pair { &second, 0.8f } })
        {
            for (auto* param : plugin.getParameters())
                if (param->getName (64) == "Level")
                    param->setValueNotifyingHost (level);
            plugin.getStateInformation (*state);
        }
    }

    juce::MemoryBlock first, second;
};

// Runs the blocks on a processing thread of their own while this (message)
// thread keeps the framework's message loop, and any open window, running,
// and restores settings now and then.
std::vector<Record> processOnAudioThread (Hosted& hosted, const States& states, int channels, double rate,
                                          int rounds, bool paced)
{
    std::vector<Record> records;
    // rounds × 17 records are reserved, so push_back never grows the vector on the processing
    // thread.
    records.reserve ((size_t) rounds * std::size (blockSizes));
    Driver driver (hosted, channels, rate);
    std::atomic<bool> done { false };

    // All blocks of all rounds run on this thread in order; pacing sleeps 2 ms between blocks so
    // the message thread's timers get to run while blocks are still coming.
    std::thread audio ([&]
    {
        int blockNumber = 0;
        for (int round = 0; round < rounds; ++round)
            for (int n : blockSizes)
            {
                records.push_back (driver.process (n, blockNumber++, round));
                if (paced)
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        done = true;
    });

    // While the thread works, this loop dispatches messages for up to 10 ms at a time and then
    // restores one of the two states, alternating, so restores overlap process calls.
    for (int i = 0; ! done; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        const auto& state = i % 2 == 0 ? states.first : states.second;
        hosted.plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    // records is read only after join, so the two threads never use it at once.
    audio.join();
    return records;
}

// Every layout and rate; the first round warms up, the others must not
// allocate. Prints what each configuration counted. (The first call on a new
// thread allocates once: the C library sets up the bundle's thread-local
// storage on first touch.)
void expectNoAllocationInSteadyState (Hosted& hosted, bool paced)
{
    // Round 0 warms up; the three rounds after it must count no allocation and no free.
    constexpr int rounds = 4;
    const States states (*hosted.plugin);

    // Two layouts times three rates, six configurations of 4 × 17 = 68 blocks each, each prepared
    // afresh by configure.
    for (int channels : { 2, 1 })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            ASSERT_TRUE (hosted.configure (channels, rate)) << channels << " channel(s)";
            const auto records = processOnAudioThread (hosted, states, channels, rate, rounds, paced);

            int warmUp = 0, steady = 0, failures = 0;
            std::string firstWarmUp;
            for (const auto& r : records)
            {
                // Every call must return kResultTrue; allocations and frees are summed into warmUp
                // for round 0 and into steady for the rounds after.
                EXPECT_EQ (kResultTrue, r.result) << describe (r);
                (r.round == 0 ? warmUp : steady) += r.counts.allocations + r.counts.frees;

                // Only the first warm-up block that counted anything is kept for the printout.
                if (r.round == 0 && firstWarmUp.empty() && r.counts.allocations + r.counts.frees > 0)
                    firstWarmUp = " (first: " + describe (r) + ")";

                // At most five failing blocks are reported per configuration; failures only counts
                // them past that.
                if (r.round > 0 && (r.counts.allocations != 0 || r.counts.frees != 0) && failures++ < 5)
                    ADD_FAILURE() << describe (r);
            }

            std::printf ("%s %d Hz: %zu blocks of 1..%d samples; allocations+frees in the warm-up round %d%s, "
                         "in the %d rounds after %d\n",
                         channels == 1 ? "mono" : "stereo", (int) rate, records.size(), maxBlock, warmUp,
                         firstWarmUp.c_str(), rounds - 1, steady);
        }

    // Resources are released once all configurations are done.
    hosted.plugin->releaseResources();
}
} // namespace

TEST (HostAllocation, TheCounterSeesTheBundlesOwnAllocations)
{
    Hosted hosted;
    ASSERT_NE (nullptr, hosted.processor);

    // The state is built inside the bundle (text, memory blocks); the stream
    // it goes into is the test's fixed storage, so whatever is counted here
    // was allocated by the bundle's code and reached this program's counter.
    FixedStream stream;
    Counts counts;
    {
        ScopedAllocationCount scope;
        ASSERT_EQ (kResultOk, hosted.component->getState (&stream));
        counts = scope.counts();
    }

    // The stream must hold the marker the saved state is expected to carry, showing getState
    // really wrote into it.
    EXPECT_NE (std::string::npos, stream.contents().find ("VC2!"));
    EXPECT_GT (counts.allocations, 0);
    EXPECT_GT (counts.news, 0) << "operator new inside the bundle";
    // allocations minus news leaves the allocations that came through malloc.
    EXPECT_GT (counts.allocations - counts.news, 0) << "malloc inside the bundle";
    EXPECT_GT (counts.frees, 0);
}

TEST (HostAllocation, TheProcessCallAllocatesNothingInSteadyState)
{
    Hosted hosted;
    ASSERT_NE (nullptr, hosted.processor);
    // Unpaced: the blocks follow one another with no sleep.
    expectNoAllocationInSteadyState (hosted, false);
}

TEST (HostAllocation, TheProcessCallAllocatesNothingWhileTheWindowIsOpen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    Hosted hosted;
    ASSERT_NE (nullptr, hosted.processor);

    // The plug-in's own window, shown on the desktop at the origin; 100 ms of dispatching lets it
    // appear before isShowing is checked.
    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted.plugin->createEditorIfNeeded());
    ASSERT_NE (nullptr, editor);
    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ASSERT_TRUE (editor->isShowing());

    // Paced, so the window's timer ticks and composes from the meters while
    // blocks run.
    expectNoAllocationInSteadyState (hosted, true);

    // The window is closed and the loop run once more so its teardown happens before hosted is
    // destroyed.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
