// The standalone program through a real JACK server: jackd with its dummy
// driver (no sound card, no real-time privileges), one server of the test's
// own per test, as ctest runs tests side by side. Two small JACK clients of
// the test's own feed a known stereo signal into Humbel:in_1/2 and record
// Humbel:out_1/2. Two clients, not one, so that JACK orders the graph feeder,
// program, recorder within one cycle and no period of delay comes in between.
//
// The framework hands the program JACK's own float buffers, one period per
// call, so the recording must equal, bit for bit, the processor run here in
// blocks of the period over the stream the program received: the silent
// periods it processed before the signal came (how many is found by
// matching), then the signal.
#include "plugin/PluginProcessor.h"
#include "StandaloneProgram.h"

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
constexpr int rate = 48000;

// A jackd of the test's own, found by its name.
struct JackServer
{
    explicit JackServer (const juce::File& folder) : log (folder.getChildFile ("jackd.log"))
    {
        name = "humbel-test-" + juce::String (::getpid()) + "-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30));
    }

    ~JackServer() { stop(); }

    // Started and accepting clients.
    bool start (int period)
    {
        pid = ::fork();
        if (pid < 0)
            return false;

        if (pid == 0)
        {
            if (FILE* f = std::freopen (log.getFullPathName().toRawUTF8(), "w", stdout)) { (void) f; ::dup2 (1, 2); }
            const auto periodText = std::to_string (period);
            const auto serverName = name.toStdString();
            // Sync mode: the cycle waits for every client, so a late one
            // makes the cycle late rather than lost; a lost one is still
            // counted by the clients (the dummy driver's -w would draw cycles
            // out, but it sets the period too).
            ::execlp ("jackd", "jackd", "-n", serverName.c_str(), "--no-realtime", "-S", "-t", "5000",
                      "-d", "dummy", "-r", "48000", "-p", periodText.c_str(), "-C", "2", "-P", "2", (char*) nullptr);
            ::_exit (127);
        }

        for (int i = 0; i < 200; ++i)
        {
            jack_status_t status {};
            if (auto* probe = jack_client_open ("humbel-test-probe", (jack_options_t) (JackNoStartServer | JackServerName),
                                                &status, name.toRawUTF8()))
            {
                jack_client_close (probe);
                return true;
            }
            ::usleep (50 * 1000);
        }
        return false;
    }

    void stop()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
            pid = -1;
        }
    }

    juce::File log;
    juce::String name;
    pid_t pid = -1;
};

jack_client_t* openClient (const char* clientName, const juce::String& server)
{
    jack_status_t status {};
    return jack_client_open (clientName, (jack_options_t) (JackNoStartServer | JackServerName), &status, server.toRawUTF8());
}

int countXrun (void* counter)
{
    static_cast<std::atomic<int>*> (counter)->fetch_add (1);
    return 0;
}

// Plays the signal from the start of the first cycle after go is set: a
// period boundary, whose frame time it publishes.
struct Feeder
{
    Feeder (const juce::String& server, const juce::AudioBuffer<float>& signal) : signal (signal)
    {
        client = openClient ("humbel-test-feed", server);
        if (client == nullptr)
            return;
        for (int c = 0; c < 2; ++c)
            ports[c] = jack_port_register (client, ("out_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);
        jack_set_xrun_callback (client, countXrun, &xruns);
        jack_activate (client);
    }

    ~Feeder()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    static int process (jack_nframes_t frames, void* arg)
    {
        auto& f = *static_cast<Feeder*> (arg);

        if (f.startFrame.load() < 0 && f.go.load())
        {
            f.position = 0;
            f.startFrame.store ((std::int64_t) jack_last_frame_time (f.client));
        }

        for (int c = 0; c < 2; ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (f.ports[c], frames));
            std::fill_n (out, frames, 0.0f);

            if (f.startFrame.load() >= 0 && f.position < f.signal.getNumSamples())
                std::copy_n (f.signal.getReadPointer (c, f.position), std::min ((int) frames, f.signal.getNumSamples() - f.position), out);
        }

        if (f.startFrame.load() >= 0)
            f.position += (int) frames;
        return 0;
    }

    const juce::AudioBuffer<float>& signal;
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] {};
    std::atomic<bool> go { false };
    std::atomic<std::int64_t> startFrame { -1 };
    int position = 0;
    std::atomic<int> xruns { 0 };
};

// Records every cycle from when it is armed, with the frame time of the
// first, until it holds `wanted` frames from the feeder's start on.
struct Recorder
{
    Recorder (const juce::String& server, const Feeder& feeder, int wanted)
        : feeder (feeder), wanted (wanted), recording (2, 3 * rate + wanted)
    {
        client = openClient ("humbel-test-record", server);
        if (client == nullptr)
            return;
        for (int c = 0; c < 2; ++c)
            ports[c] = jack_port_register (client, ("in_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        jack_set_xrun_callback (client, countXrun, &xruns);
        jack_activate (client);
    }

    ~Recorder()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    static int process (jack_nframes_t frames, void* arg)
    {
        auto& r = *static_cast<Recorder*> (arg);
        if (! r.armed.load() || r.done.load())
            return 0;

        const auto now = (std::int64_t) jack_last_frame_time (r.client);
        if (r.firstFrame.load() < 0)
            r.firstFrame.store (now);
        else if (now != r.firstFrame.load() + r.filled)
            r.gap.store (true);   // a cycle this client did not see

        const int room = r.recording.getNumSamples() - r.filled;
        const int n = std::min ((int) frames, room);
        for (int c = 0; c < 2; ++c)
            std::copy_n (static_cast<const float*> (jack_port_get_buffer (r.ports[c], frames)), n, r.recording.getWritePointer (c, r.filled));
        r.filled += n;

        const auto start = r.feeder.startFrame.load();
        if (room <= (int) frames || (start >= 0 && r.filled >= start - r.firstFrame.load() + r.wanted))
            r.done.store (true);
        return 0;
    }

    const Feeder& feeder;
    const int wanted;
    juce::AudioBuffer<float> recording;
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] {};
    std::atomic<bool> armed { false }, done { false }, gap { false };
    std::atomic<std::int64_t> firstFrame { -1 };
    int filled = 0;
    std::atomic<int> xruns { 0 };
};

// Silence, a loud passage and a quiet one, the channels different: bass
// tones under a band of noise, with a ramp in level through each passage.
juce::AudioBuffer<float> testSignal()
{
    const int silent = rate / 20, loud = rate / 5, quiet = rate / 5;
    juce::AudioBuffer<float> b (2, silent + loud + quiet);
    b.clear();
    juce::Random noise (12345);

    for (int i = silent; i < b.getNumSamples(); ++i)
    {
        const bool isLoud = i < silent + loud;
        const double t = (double) i / rate;
        const double ramp = isLoud ? 0.5 + 0.5 * (i - silent) / loud : 0.02;
        const double bass = std::sin (2.0 * M_PI * 55.0 * t) + 0.5 * std::sin (2.0 * M_PI * 110.0 * t);
        b.setSample (0, i, (float) (ramp * (0.6 * bass + 0.2 * (noise.nextFloat() - 0.5))));
        b.setSample (1, i, (float) (ramp * (0.6 * std::sin (2.0 * M_PI * 70.0 * t) + 0.2 * (noise.nextFloat() - 0.5))));
    }
    return b;
}

// The processor, as the program restores and prepares it, run in blocks of
// the period over silentBlocks periods of silence and then the input. The
// output from the first block of the input on.
juce::AudioBuffer<float> render (const juce::MemoryBlock& state, int period, int silentBlocks, const juce::AudioBuffer<float>& input)
{
    HumbelAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.setPlayConfigDetails (2, 2, rate, period);
    processor.prepareToPlay (rate, period);

    juce::AudioBuffer<float> block (2, period);
    juce::MidiBuffer midi;
    for (int k = 0; k < silentBlocks; ++k)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    juce::AudioBuffer<float> out (2, input.getNumSamples());
    for (int start = 0; start < input.getNumSamples(); start += period)
    {
        const int n = std::min (period, input.getNumSamples() - start);
        block.clear();
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, n);
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }
    return out;
}

// The first frame at which the two differ in either channel, or their length.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)) != 0)
                return i;
    return a.getNumSamples();
}

double peakDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            peak = std::max (peak, (double) std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return peak > 0.0 ? 20.0 * std::log10 (peak) : -999.0;
}

// What the program sent back while the test played a signal through it.
struct Take
{
    bool complete = false;
    int xruns = 0;
    bool gap = false;
    int period = 0;   // the server's, as its clients see it
    juce::AudioBuffer<float> aligned;   // from the feeder's first frame on
    std::int64_t framesBeforeSignal = 0;   // since the connections were made
};

juce::StringArray connections (jack_client_t* client, const juce::String& portName)
{
    juce::StringArray found;
    if (auto* port = jack_port_by_name (client, portName.toRawUTF8()))
        if (auto** names = jack_port_get_all_connections (client, port))
        {
            for (int i = 0; names[i] != nullptr; ++i)
                found.add (names[i]);
            jack_free (names);
        }
    return found;
}

bool connected (const char* source, const char* destination, jack_client_t* client)
{
    const int error = jack_connect (client, source, destination);
    return error == 0 || error == EEXIST;
}

// Connects the feeder and recorder to the program, with nothing else on its
// inputs (JACK sums every source connected to an input), waits while the
// program settles, then plays and records.
Take play (const juce::String& server, const juce::AudioBuffer<float>& signal, int tail)
{
    Take take;
    Feeder feeder (server, signal);
    Recorder recorder (server, feeder, signal.getNumSamples() + tail);
    EXPECT_NE (nullptr, feeder.client);
    EXPECT_NE (nullptr, recorder.client);
    if (feeder.client == nullptr || recorder.client == nullptr)
        return take;
    take.period = (int) jack_get_buffer_size (feeder.client);

    // The program registers its ports, then connects them to the device
    // chosen ("system"): only after that may the capture ports be taken off.
    for (int i = 0; i < 600 && ! (connections (feeder.client, "Humbel:in_2").contains ("system:capture_2")
                                  && connections (feeder.client, "Humbel:out_2").contains ("system:playback_2")); ++i)
        ::usleep (50 * 1000);

    for (int c = 1; c <= 2; ++c)
    {
        const auto n = std::to_string (c);
        EXPECT_TRUE (connected (("humbel-test-feed:out_" + n).c_str(), ("Humbel:in_" + n).c_str(), feeder.client));
        EXPECT_TRUE (connected (("Humbel:out_" + n).c_str(), ("humbel-test-record:in_" + n).c_str(), feeder.client));
        jack_disconnect (feeder.client, ("system:capture_" + n).c_str(), ("Humbel:in_" + n).c_str());
    }

    for (int c = 1; c <= 2; ++c)
    {
        const auto n = juce::String (c);
        EXPECT_EQ (juce::StringArray ("humbel-test-feed:out_" + n), connections (feeder.client, "Humbel:in_" + n))
            << "the program's input is fed by the test alone";
    }

    // Every change of the program's connections may restart its audio.
    const auto connectedAt = (std::int64_t) jack_frame_time (feeder.client);
    ::usleep (1000 * 1000);

    // Lost cycles count from here: the program's silent periods before the
    // signal are found by matching, whatever happened to them.
    const int xrunsBefore = feeder.xruns.load() + recorder.xruns.load();
    recorder.armed = true;
    ::usleep (50 * 1000);
    feeder.go = true;
    for (int i = 0; i < 800 && ! recorder.done.load(); ++i)
        ::usleep (25 * 1000);

    take.xruns = feeder.xruns.load() + recorder.xruns.load() - xrunsBefore;
    take.gap = recorder.gap.load();
    const auto start = feeder.startFrame.load();
    if (! recorder.done.load() || start < 0 || recorder.firstFrame.load() > start)
        return take;

    const int offset = (int) (start - recorder.firstFrame.load());
    const int wanted = signal.getNumSamples() + tail;
    if (offset + wanted > recorder.filled)
        return take;

    take.aligned.setSize (2, wanted);
    for (int c = 0; c < 2; ++c)
        take.aligned.copyFrom (c, 0, recorder.recording, c, offset, wanted);
    take.framesBeforeSignal = start - connectedAt;
    take.complete = true;
    return take;
}

// The signal with its tail of silence, as the program received it.
juce::AudioBuffer<float> withTail (const juce::AudioBuffer<float>& signal, int tail)
{
    juce::AudioBuffer<float> b (2, signal.getNumSamples() + tail);
    b.clear();
    for (int c = 0; c < 2; ++c)
        b.copyFrom (c, 0, signal, c, 0, signal.getNumSamples());
    return b;
}

bool silent (const juce::AudioBuffer<float>& b)
{
    return b.getMagnitude (0, b.getNumSamples()) == 0.0f;
}

juce::File freshFolder()
{
    const auto root = juce::File::createTempFile ("humbel-jack");
    root.createDirectory();
    return root;
}

// The settings a user who chose JACK earlier would have: its device, the
// level given and, unless firstStart, the input unmuted.
void writeSettings (const Program& program, double level, bool firstStart)
{
    auto settings = openSettings (program.settings());
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    settings->setValue ("audioSetup", &setup);
    if (! firstStart)
    {
        settings->setValue ("shouldMuteInput", false);
        settings->setValue ("filterState", stateBlock (level).toBase64Encoding());
    }
    settings->save();
}

bool needsDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty();
}

bool lostCycles (const Take& take)
{
    return take.xruns > 0 || take.gap;
}

// Takes are tried for a while rather than a number of times: a short period
// on a busy machine without real-time scheduling loses cycles in most of them.
constexpr int retakeSeconds = 150;

// The first take that done accepts or that lost no cycles (a lost cycle may
// break the stream: such a take is played again, it is not a mismatch), or
// the last one tried.
template <typename Accept>
Take takeUntil (const juce::String& server, const juce::AudioBuffer<float>& signal, int tail, Accept done)
{
    Take take;
    const auto until = juce::Time::getMillisecondCounterHiRes() + retakeSeconds * 1000.0;
    do
        take = play (server, signal, tail);
    while (! done (take) && ! (take.complete && ! lostCycles (take)) && juce::Time::getMillisecondCounterHiRes() < until);
    return take;
}

Take cleanTake (const juce::String& server, const juce::AudioBuffer<float>& signal, int tail)
{
    return takeUntil (server, signal, tail, [] (const Take&) { return false; });
}
// The number of silent periods the program processed before the signal,
// found as the offline render that equals the recording bit for bit: at most
// those since the connections were made. Without a match, the closest.
struct Match
{
    int silentBlocks = -1;
    int closestSilentBlocks = -1, longestPrefix = -1;
    double closestDb = 0.0;
};

Match findMatch (const juce::MemoryBlock& state, int period, const juce::AudioBuffer<float>& sent, const Take& take)
{
    Match match;
    const int mostSilentBlocks = (int) (take.framesBeforeSignal / period) + 2;
    for (int k = 0; k <= mostSilentBlocks && match.silentBlocks < 0; ++k)
    {
        const auto rendered = render (state, period, k, sent);
        const int same = firstDifference (rendered, take.aligned);
        if (same == sent.getNumSamples())
            match.silentBlocks = k;
        else if (same > match.longestPrefix)
            match.longestPrefix = same, match.closestSilentBlocks = k, match.closestDb = peakDifferenceDb (rendered, take.aligned);
    }
    return match;
}
} // namespace

class StandaloneJack : public ::testing::TestWithParam<int> {};

TEST_P (StandaloneJack, OutputIsTheOfflineRenderBitForBitAndSigtermQuitsWhileAudioRuns)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const int period = GetParam();
    const auto root = freshFolder();
    Program program (root);
    JackServer server (root);
    ASSERT_TRUE (server.start (period)) << server.log.loadFileAsString();
    program.jackServer = server.name;

    constexpr double level = 0.4;   // at 1 the bass synthesis adds nothing
    writeSettings (program, level, false);
    ASSERT_TRUE (program.start());

    const auto signal = testSignal();
    const int tail = rate / 10;
    const auto sent = withTail (signal, tail);
    const auto state = stateBlock (level);

    // A take that matches is proof whatever the clients were told of late
    // cycles (a late cycle need not lose any audio); one that does
    // not match is played again if it lost cycles, and fails if it did not.
    Match match;
    const auto take = takeUntil (server.name, signal, tail, [&] (const Take& t)
    {
        match = t.complete && t.period == period && ! silent (t.aligned) ? findMatch (state, period, sent, t) : Match();
        return match.silentBlocks >= 0;
    });

    ASSERT_TRUE (take.complete) << "no recording; the program said:\n" << program.log();
    if (match.silentBlocks < 0 && lostCycles (take))
    {
        ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
        EXPECT_EQ (std::optional<int> (0), program.waitForExit()) << program.log();
        GTEST_SKIP() << "no take in " << retakeSeconds << " s matched, and every one lost cycles (" << take.xruns
                     << " in the last) at a period of " << period
                     << " frames: the machine is too busy for it without real-time scheduling";
    }
    ASSERT_EQ (period, take.period) << "the server runs at the period asked for";
    ASSERT_FALSE (silent (take.aligned)) << "nothing came through";
    EXPECT_GE (match.silentBlocks, 0) << "no offline render matches the recording bit for bit; the closest, after " << match.closestSilentBlocks
                                      << " silent periods, differs from frame " << match.longestPrefix << " of " << sent.getNumSamples()
                                      << " on, by up to " << match.closestDb << " dBFS (" << take.framesBeforeSignal
                                      << " frames from the connections to the signal)";

    // Quitting while the audio runs (the server calls the program every cycle).
    ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
    EXPECT_EQ (std::optional<int> (0), program.waitForExit()) << program.log();
}

INSTANTIATE_TEST_SUITE_P (Periods, StandaloneJack, ::testing::Values (64, 256, 1024),
                          [] (const auto& info) { return "Period" + std::to_string (info.param); });


TEST (StandaloneJack, TheInputIsMutedAtFirstStartUntilUnmutedAndThatIsSaved)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const auto root = freshFolder();
    Program program (root);
    JackServer server (root);
    ASSERT_TRUE (server.start (1024)) << server.log.loadFileAsString();
    program.jackServer = server.name;
    writeSettings (program, 0.4, true);
    ASSERT_TRUE (program.start());

    juce::Image shot;
    snapshotDir.createDirectory();
    const auto strip = program.waitForWindow (snapshotDir.getChildFile ("standalone-jack-muted.png"), shot);
    ASSERT_TRUE (strip.has_value()) << "no window with its notice strip; the program said:\n" << program.log();

    const auto signal = testSignal();
    auto take = cleanTake (server.name, signal, 0);
    ASSERT_TRUE (take.complete) << program.log();
    EXPECT_TRUE (silent (take.aligned)) << "the muted input reaches the output";

    click ({ strip->getRight() - 5 - 38, strip->getCentreY() });   // Unmute
    ::usleep (700 * 1000);
    take = cleanTake (server.name, signal, 0);
    ASSERT_TRUE (take.complete);
    EXPECT_FALSE (silent (take.aligned)) << "still silent after Unmute";

    ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
    EXPECT_EQ (std::optional<int> (0), program.waitForExit());
    EXPECT_FALSE (openSettings (program.settings())->getBoolValue ("shouldMuteInput", true)) << "unmuted is saved";
}

// When the server goes away the framework closes its JACK device on JACK's
// own thread and nothing reopens it. The program must keep running, say so
// in its strip, and play through a server that is back once Reconnect is
// clicked; it still quits normally and keeps its device choice, so that
// started again it plays at once.
TEST (StandaloneJack, AServerThatGoesAwayIsShownInTheStripAndReconnectPlaysAgain)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const auto root = freshFolder();
    Program program (root);
    JackServer server (root);
    ASSERT_TRUE (server.start (1024)) << server.log.loadFileAsString();
    program.jackServer = server.name;
    writeSettings (program, 0.4, false);
    ASSERT_TRUE (program.start());

    const auto signal = testSignal();
    auto take = cleanTake (server.name, signal, 0);
    ASSERT_TRUE (take.complete) << program.log();
    EXPECT_FALSE (silent (take.aligned));

    server.stop();
    EXPECT_EQ (std::nullopt, program.waitForExit (2000)) << "the program ended with the server:\n" << program.log();

    juce::Image shot;
    snapshotDir.createDirectory();
    const auto shotFile = snapshotDir.getChildFile ("standalone-jack-stopped.png");
    const auto strip = program.waitForWindow (shotFile, shot);
    ASSERT_TRUE (strip.has_value()) << "no strip once the server went away (see " << shotFile.getFullPathName()
                                    << "); the program said:\n" << program.log();
    EXPECT_LE (differingShare (shot, *strip, "standalone-device-stopped"), 0.002)
        << "the strip does not say that the device has stopped; see " << shotFile.getFullPathName();

    ASSERT_TRUE (server.start (1024)) << server.log.loadFileAsString();
    click ({ strip->getRight() - 5 - 38, strip->getCentreY() });
    bool stripGone = false;
    for (int attempt = 0; attempt < 40 && ! stripGone; ++attempt)
    {
        ::usleep (250 * 1000);
        stripGone = ! findStrip (screenshot (snapshotDir.getChildFile ("standalone-jack-reconnected.png"))).has_value();
    }
    EXPECT_TRUE (stripGone) << "the strip stays after Reconnect with a server running; the program said:\n" << program.log();
    take = cleanTake (server.name, signal, 0);
    ASSERT_TRUE (take.complete) << program.log();
    EXPECT_FALSE (silent (take.aligned)) << "Reconnect plays through the server that is back";

    ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
    EXPECT_EQ (std::optional<int> (0), program.waitForExit());

    ASSERT_TRUE (program.start());
    take = cleanTake (server.name, signal, 0);
    ASSERT_TRUE (take.complete) << program.log();
    EXPECT_FALSE (silent (take.aligned)) << "the program started again plays through the server";

    ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
    EXPECT_EQ (std::optional<int> (0), program.waitForExit());
}
