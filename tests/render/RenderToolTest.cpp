// humbel-render as a user runs it: a separate process that loads the built
// bundle. Its output is compared with the processor run in this process, and
// what it must never do to files is tried on real files.
#include "plugin/PluginProcessor.h"
#include "RenderToolFixture.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace RenderToolFixture;

namespace
{
// The framework's FLAC reader left-shifts negative samples, which the
// undefined-behaviour sanitizer stops (harmless with this compiler); in
// such builds the FLAC cases are left out, and say so.
#if HUMBEL_UNDEFINED_SANITIZER
constexpr bool flacReadable = false;
#else
// In other builds the FLAC cases run; both the truncation test and the bit-identity test check
// this flag before they read any FLAC file.
constexpr bool flacReadable = true;
#endif
// leds, if given, counts the blocks by the LED steps the window would light.
juce::AudioBuffer<float> processInProcess (const juce::AudioBuffer<float>& input, double rate, int block,
                                           float level, bool bassOn, bool boost, std::array<long long, 11>* leds = nullptr)
{
    // A fresh processor on each call, so no state carries over between cases. The tool's output
    // must match it bit for bit, so its setup has to reflect the same options the tool is given.
    HumbelAudioProcessor p;
    const int channels = input.getNumChannels();
    // The same channel count in and out, taken from the input buffer, so mono input gives mono
    // output.
    p.setPlayConfigDetails (channels, channels, rate, block);
    p.mainParam->setValueNotifyingHost (level);
    // Off is set only when neither on nor boost is asked for. For example, "boost" gives bassOff
    // 0, bassOn 0, boost 1, and "off" gives bassOff 1 with the other two at 0.
    p.bassOffParam->setValueNotifyingHost (bassOn || boost ? 0.0f : 1.0f);
    p.bassOnParam->setValueNotifyingHost (bassOn ? 1.0f : 0.0f);
    p.boostParam->setValueNotifyingHost (boost ? 1.0f : 0.0f);
    // Prepared only after every parameter holds its value for this run.
    p.prepareToPlay (rate, block);

    // Processing happens in this copy, so the caller's input stays untouched for comparison.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    // Steps through the buffer in block-sized pieces, and the last piece may be shorter. For
    // example, 24123 samples at block 512 give 47 full blocks, which cover 24064 samples, and a
    // final block of 59.
    for (int start = 0; start < output.getNumSamples(); start += block)
    {
        const int n = std::min (block, output.getNumSamples() - start);
        // This buffer refers to the output's channel data from start onward without copying, so
        // processBlock writes straight into output.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), channels, start, n);
        p.processBlock (view, midi);
        if (leds != nullptr)
            ++(*leds)[(size_t) std::max (p.numOfLEDsLeft.load(), p.numOfLEDsRight.load())];
    }
    return output;
}
} // namespace

// For three channel, rate, block and bass settings, the separate process and the in-process
// processor must produce identical bytes.
TEST_F (RenderTool, OutputEqualsTheInProcessProcessorBitForBit)
{
    // The level is carried twice, as the string for the command line and as the float for the
    // processor. The bass word is paired with the flags it stands for.
    struct Case { int channels; int rate; int block; const char* level; float levelValue; const char* bass; bool on, boost; };
    const Case cases[] = {
        { 2, 48000, 512, "0.3", 0.3f, "on", true, false },
        { 1, 44100, 333, "0.75", 0.75f, "boost", false, true },
        { 2, 96000, 64, "0", 0.0f, "off", false, false },
    };

    for (const auto& c : cases)
    {
        // Half a second plus 123 samples never divides evenly by the block: 24123 % 512 = 59,
        // 22173 % 333 = 195 and 48123 % 64 = 59, so a short final block is always exercised.
        const auto input = music (c.channels, c.rate / 2 + 123, c.rate);
        writeFloatWav (dir.getChildFile ("in.wav"), input, c.rate);

        // --force lets each case replace the out.wav written by the case before it.
        const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--force", "--quiet",
                              "--level", c.level, "--bass", c.bass, "--block", std::to_string (c.block) });
        ASSERT_EQ (0, r.exitCode) << r.err;
        // A picture named after the audio output is written beside it.
        EXPECT_TRUE (dir.getChildFile ("out.png").existsAsFile());

        int channels = 0;
        const auto rendered = readFloatWav (dir.getChildFile ("out.wav"), channels);
        const auto expected = processInProcess (input, c.rate, c.block, c.levelValue, c.on, c.boost);
        ASSERT_EQ (c.channels, channels);
        ASSERT_EQ (expected.getNumSamples(), rendered.getNumSamples());

        // memcmp compares raw bytes, which is stricter than float ==: a sign change on zero would
        // count as a difference.
        for (int ch = 0; ch < channels; ++ch)
            ASSERT_EQ (0, std::memcmp (expected.getReadPointer (ch), rendered.getReadPointer (ch), sizeof (float) * (size_t) expected.getNumSamples()))
                << c.channels << " channels at " << c.rate << " Hz, channel " << ch;
    }
}

// The tool's report of how many blocks lit each LED step must agree with counts taken from the
// in-process processor.
TEST_F (RenderTool, TheLedSpreadIsWhatTheWindowsMetersShow)
{
    const auto input = music (2, 48000 * 3, 48000);
    writeFloatWav (dir.getChildFile ("in.wav"), input, 48000);
    const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--level", "0.2", "--block", "256" });
    ASSERT_EQ (0, r.exitCode) << r.err;

    std::array<long long, 11> leds {};
    processInProcess (input, 48000, 256, 0.2f, true, false, &leds);
    // 144000 samples in blocks of 256 round up to 563 blocks; the last block holds 128 samples.
    const long long blocks = (48000 * 3 + 255) / 256;
    // The label ends at "(of", where the report's total count of blocks is compared with 563.
    EXPECT_EQ ((double) blocks, figure (r.out, "output blocks by LED steps lit (of"));

    for (int step = 1; step <= 10; ++step)
    {
        char label[16];
        // Builds the row label for the step, padded to two digits at the start of a line: "\n   1
        // " for step 1, "\n  10  " for step 10. Step 0 has no row checked.
        std::snprintf (label, sizeof (label), "\n  %2d  ", step);
        // The expected value is a percentage of all blocks. For example, 100 of 563 blocks at a
        // step is 17.762%, and the reported figure must lie within 0.051 of that.
        EXPECT_NEAR (100.0 * (double) leds[(size_t) step] / (double) blocks, figure (r.out, label), 0.051) << step << "\n" << r.out;
    }
}

// With no input file named, the tool renders a demo clip to the -o name and reports on it.
TEST_F (RenderTool, DemoClipRendersAndReports)
{
    const auto r = run ({ "-o", path ("demo.wav"), "--level", "0.3" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    EXPECT_NE (std::string::npos, r.out.find ("energy below 150 Hz, output over input: +")) << r.out;
    EXPECT_NE (std::string::npos, r.out.find ("real-time factor")) << r.out;
    EXPECT_NE (std::string::npos, r.out.find ("wrote " + path ("demo.png"))) << r.out;
    // run captures stderr, so the tool sees that it is not a terminal and must print nothing
    // there.
    EXPECT_EQ ("", r.err) << "no progress when stderr is not a terminal";

    const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("demo.png"));
    // The picture must load as an image 1200 pixels wide.
    EXPECT_EQ (1200, image.getWidth());
    // Only the two outputs remain, so no temporary or partial file is left in the folder.
    EXPECT_EQ (juce::StringArray ({ "demo.png", "demo.wav" }), filesLeft());
}

// Each bad invocation must exit nonzero, print exactly one stderr line holding its message, and
// leave the folder's listing as it was.
TEST_F (RenderTool, BadInputFailsWithOneLineAndLosesNothing)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 4800, 48000), 48000);
    writeFloatWav (dir.getChildFile ("surround.wav"), music (3, 4800, 48000), 48000);
    dir.getChildFile ("notes.txt").replaceWithText ("not audio");
    dir.getChildFile ("kept.wav").replaceWithText ("precious");
    // The bundle has a full folder layout whose .so is plain text, so the tool finds a file but
    // cannot load it.
    dir.getChildFile ("broken.vst3/Contents/x86_64-linux").createDirectory();
    dir.getChildFile ("broken.vst3/Contents/x86_64-linux/broken.so").replaceWithText ("not a library");
    dir.getChildFile ("folder").createDirectory();
    // A named pipe with an audio extension, which the tool must refuse by naming it a pipe.
    ASSERT_EQ (0, ::mkfifo (path ("pipe.wav").c_str(), 0644));

    struct Case { std::vector<std::string> args; const char* message; };
    const Case cases[] = {
        { { path ("missing.wav") }, "no such file" },
        { { path ("notes.txt"), "-o", path ("a.wav") }, "not a supported audio file" },
        { { path ("surround.wav"), "-o", path ("a.wav") }, "3 channels" },
        { { path ("in.wav"), "--level", "1.5" }, "--level" },
        { { path ("in.wav"), "--level", "loud" }, "--level" },
        { { path ("in.wav"), "--bass", "extra" }, "--bass" },
        { { path ("in.wav"), "--block", "0" }, "--block" },
        { { path ("in.wav"), "--bits", "8" }, "--bits" },
        { { path ("in.wav"), "-o", path ("a.mp3") }, "must end in .wav, .flac, .aiff or .aif" },
        { { path ("in.wav"), "-o", path ("a.flac"), "--bits", "32" }, "not possible in FLAC: 16 or 24" },
        { { path ("in.wav"), "--frobnicate" }, "unknown option" },
        { { path ("in.wav"), "-o", path ("in.wav") }, "overwrite the input" },
        { { path ("in.wav"), "-o", path ("kept.wav") }, "use --force" },
        { { path ("in.wav"), "-o", path ("a.wav"), "--plugin", path ("nowhere.vst3") }, "cannot load the plug-in" },
        { { path ("in.wav"), "-o", path ("a.wav"), "--plugin", path ("broken.vst3") }, "cannot load the plug-in" },
        { { path ("in.wav"), "-o", path ("no/such/dir/a.wav") }, "no such folder" },
        { { path ("folder") }, "no audio files" },   // a folder is a batch of what it holds
        { { "" }, "input file name is empty" },
        { { path ("pipe.wav"), "-o", path ("a.wav") }, "named pipe" },
        { { path ("in.wav"), "-o", "" }, "not an empty one" },
        { { path ("in.wav"), "-o", path ("newfolder") + "/" }, "no such folder" },
        { { path ("in.wav"), "--plugin", "" }, "not an empty one" },
    };

    // One snapshot of the listing, taken once; every case is compared against it.
    const auto before = filesLeft();
    const auto inputBefore = dir.getChildFile ("in.wav").loadFileAsString();

    for (const auto& c : cases)
    {
        const auto r = run (c.args);
        EXPECT_NE (0, r.exitCode) << c.message;
        EXPECT_NE (std::string::npos, r.err.find (c.message)) << r.err;
        // Exactly one newline on stderr, so the error is a single line.
        EXPECT_EQ (1, std::count (r.err.begin(), r.err.end(), '\n')) << "one line: " << r.err;
        EXPECT_EQ (before, filesLeft()) << c.message;
    }

    EXPECT_EQ (juce::String ("precious"), dir.getChildFile ("kept.wav").loadFileAsString());
    EXPECT_EQ (inputBefore, dir.getChildFile ("in.wav").loadFileAsString());

    // With --force, the same kept.wav output succeeds and replaces the text, so the earlier
    // refusal depended only on the missing --force.
    const auto forced = run ({ path ("in.wav"), "-o", path ("kept.wav"), "--force", "--quiet" });
    EXPECT_EQ (0, forced.exitCode) << forced.err;
    EXPECT_NE (juce::String ("precious"), dir.getChildFile ("kept.wav").loadFileAsString());
}

// For each of five signals, the tool is stopped once its temporary file appears; no file may ever
// appear under the requested name.
TEST_F (RenderTool, AnInterruptedRenderLeavesNoFileUnderTheRequestedName)
{
    // Long enough to be caught mid-render: 60 s of stereo at 96 kHz in single samples.
    writeFloatWav (dir.getChildFile ("long.wav"), music (2, 96000 * 60, 96000), 96000);

    for (int signal : { SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGKILL })
    {
        // The child runs the tool directly with execl rather than through run, so the parent holds
        // the exact pid to signal.
        const pid_t pid = fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            // A zero core-size limit keeps SIGQUIT from writing a core file.
            const rlimit noCore { 0, 0 };   // SIGQUIT dumps core
            ::setrlimit (RLIMIT_CORE, &noCore);
            // Both output streams are discarded so the child writes nothing into the test's own
            // output.
            std::freopen ("/dev/null", "w", stdout);
            std::freopen ("/dev/null", "w", stderr);
            const auto in = path ("long.wav"), out = path ("out.wav");
            // --block 1 processes one sample per block, so 60 seconds of audio renders slowly
            // enough to be interrupted mid-way.
            execl (HUMBEL_RENDER_PATH, "humbel-render", "--plugin", HUMBEL_BUILD_TREE_VST3, "--block", "1",
                   in.c_str(), "-o", out.c_str(), (char*) nullptr);
            // Reached only if execl fails. _exit ends the forked copy without running the parent's
            // exit handlers.
            _exit (127);
        }

        // Wait until the temporary file is being written, then interrupt.
        bool started = false;
        // Polls every 5 ms, up to 2000 times (about 10 seconds), for a name starting with
        // ".out.wav.partial-".
        for (int i = 0; i < 2000 && ! started; ++i)
        {
            for (const auto& name : filesLeft())
                started = started || name.startsWith (".out.wav.partial-");
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        ASSERT_TRUE (started) << "the render never started writing";

        ::kill (pid, signal);
        int status = 0;
        ::waitpid (pid, &status, 0);
        // Either killed by a signal or exited with a nonzero status; the short-circuit reads the
        // exit status only when the child was not signalled.
        EXPECT_TRUE (WIFSIGNALED (status) || WEXITSTATUS (status) != 0);

        // Neither final name, audio or picture, may exist after any of the signals.
        EXPECT_FALSE (dir.getChildFile ("out.wav").exists()) << "signal " << signal;
        EXPECT_FALSE (dir.getChildFile ("out.png").exists()) << "signal " << signal;

        // SIGKILL cannot be caught, so only the other signals are required to remove their
        // temporary file.
        if (signal != SIGKILL)
            EXPECT_EQ (juce::StringArray ({ "long.wav" }), filesLeft()) << "signal " << signal << " also removes the temporary file";

        // Removes any leftover partial file so the next signal's poll does not find an old one and
        // fire before the new render starts.
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, ".out.wav.partial-*"))
            f.deleteFile();
    }
}

// Every route to the same file must be refused with exit 1 even under --force: a symbolic link, a
// path through a parent link, a hard link, or the output's picture name.
TEST_F (RenderTool, TheInputIsNeverReplacedWhateverNameOrLinkReachesIt)
{
    writeFloatWav (dir.getChildFile ("orig.wav"), music (2, 4800, 48000), 48000);
    const auto original = dir.getChildFile ("orig.wav").loadFileAsString();
    // The link's relative target resolves inside the test folder, beside the link.
    ASSERT_EQ (0, ::symlink ("orig.wav", path ("link.wav").c_str()));
    ASSERT_TRUE (dir.getChildFile ("sub").createDirectory());
    // sub/up points back to the test folder, so sub/up/orig.wav is orig.wav spelled differently.
    ASSERT_EQ (0, ::symlink ("..", path ("sub/up").c_str()));
    // A hard link shares orig.wav's data under a second name, so comparing the path strings alone
    // would not catch it.
    ASSERT_EQ (0, ::link (path ("orig.wav").c_str(), path ("hard.wav").c_str()));
    // Its picture name may reach it too.
    ASSERT_EQ (0, ::symlink ("orig.wav", path ("pic.png").c_str()));

    struct Case { std::vector<std::string> args; };
    // The last case writes pic.wav, whose picture name pic.png is a link to orig.wav.
    const Case cases[] = {
        { { path ("link.wav"), "-o", path ("orig.wav") } },
        { { path ("orig.wav"), "-o", path ("sub/up/orig.wav") } },
        { { path ("orig.wav"), "-o", path ("hard.wav") } },
        { { path ("link.wav"), "-o", path ("sub/up/hard.wav") } },
        { { path ("orig.wav"), "-o", path ("pic.wav") } },
    };

    const auto before = filesLeft();
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.push_back ("--force");
        const auto r = run (args);
        EXPECT_EQ (1, r.exitCode) << args[0] << " -o " << args[2];
        EXPECT_NE (std::string::npos, r.err.find ("would overwrite the input")) << r.err;
        EXPECT_EQ (before, filesLeft());
        // The original's bytes are unchanged after every case.
        EXPECT_EQ (original, dir.getChildFile ("orig.wav").loadFileAsString());
    }
}

// A directory, a named pipe or a symbolic link as output, or as the output's picture, is refused
// before rendering begins, and nothing changes.
TEST_F (RenderTool, AnOutputThatIsNotARegularFileIsRefusedBeforeAnyWork)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 48000, 48000), 48000);
    ASSERT_TRUE (dir.getChildFile ("empty").createDirectory());
    // full holds a file, so a directory that is not empty is also checked to survive.
    ASSERT_TRUE (dir.getChildFile ("full/keep.txt").create());
    ASSERT_TRUE (dir.getChildFile ("full/in-humbel.wav").createDirectory());   // where -o full puts the output
    ASSERT_TRUE (dir.getChildFile ("picdir.png").createDirectory());
    ASSERT_EQ (0, ::mkfifo (path ("fifo.wav").c_str(), 0644));
    dir.getChildFile ("target.wav").replaceWithText ("kept");
    // alias.wav links to target.wav, whose text must still read "kept" afterwards.
    ASSERT_EQ (0, ::symlink ("target.wav", path ("alias.wav").c_str()));

    struct Case { std::string output; const char* message; };
    const Case cases[] = {
        { path ("full"), "is a directory" },
        { path ("picdir.wav"), "is a directory" },   // its picture picdir.png is one
        { path ("fifo.wav"), "named pipe" },
        { path ("alias.wav"), "symbolic link" },
    };

    const auto before = filesLeft();
    for (const auto& c : cases)
    {
        const auto r = run ({ path ("in.wav"), "-o", c.output, "--force" });
        EXPECT_EQ (1, r.exitCode) << c.output;
        EXPECT_NE (std::string::npos, r.err.find (c.message)) << r.err;
        // No "rendering" text on stderr shows the refusal came before any rendering started.
        EXPECT_EQ (std::string::npos, r.err.find ("rendering")) << "refused before rendering: " << c.output;
        EXPECT_EQ (before, filesLeft()) << c.output;
    }
    EXPECT_TRUE (dir.getChildFile ("empty").isDirectory());
    EXPECT_TRUE (dir.getChildFile ("full/keep.txt").existsAsFile());
    EXPECT_EQ (juce::String ("kept"), dir.getChildFile ("target.wav").loadFileAsString());

    // An empty name from an empty working folder does not name that folder.
    const auto r = run ({ path ("in.wav"), "-o", "", "--force" }, "cd '" + path ("empty") + "'");
    // An empty output name run from inside the empty folder fails, and the folder stays empty.
    EXPECT_EQ (1, r.exitCode);
    EXPECT_TRUE (dir.getChildFile ("empty").isDirectory());
    EXPECT_EQ (0, dir.getChildFile ("empty").getNumberOfChildFiles (juce::File::findFilesAndDirectories));
}

// Outputs whose audio and picture names would land on one file are refused with a single line, and
// nothing changes.
TEST_F (RenderTool, PictureAndAudioNeverShareAName)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (1, 4800, 48000), 48000);
    dir.getChildFile ("pair.wav").replaceWithText ("one");
    // pair.png is a hard link to pair.wav, so writing audio to pair.wav and its picture to
    // pair.png would hit one file.
    ASSERT_EQ (0, ::link (path ("pair.wav").c_str(), path ("pair.png").c_str()));

    // An output ending in .png, in either case, and an output whose picture name is the same file,
    // are each refused.
    for (const auto& output : { path ("out.png"), path ("OUT.PNG"), path ("pair.wav") })
    {
        const auto before = filesLeft();
        const auto r = run ({ path ("in.wav"), "-o", output, "--force" });
        EXPECT_EQ (1, r.exitCode) << output;
        EXPECT_EQ (1, std::count (r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_EQ (before, filesLeft()) << output;
    }
    EXPECT_EQ (juce::String ("one"), dir.getChildFile ("pair.wav").loadFileAsString());
}

// A header claiming more data than exists, and a file cut mid-frame, are read only up to the data
// actually present. Without --accept-truncated the tool exits 2; with it, 0.
TEST_F (RenderTool, ATruncatedOrLyingWavStopsAtTheRealEndOfItsData)
{
    // 200 real stereo float frames behind a header that claims 0xFFFFFFF0 bytes.
    const auto audio = music (2, 200, 48000);
    writeFloatWav (dir.getChildFile ("full.wav"), audio, 48000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (dir.getChildFile ("full.wav").loadFileAsData (bytes));
    auto lying = bytes;
    const uint32_t claim = 0xFFFFFFF0u;
    // Overwrites bytes 40 to 43, the data size field when the header is 44 bytes long, the same
    // header length the cut.wav frame count assumes.
    std::memcpy (static_cast<char*> (lying.getData()) + 40, &claim, 4);
    ASSERT_TRUE (dir.getChildFile ("lying.wav").replaceWithData (lying.getData(), lying.getSize()));

    // The first 1000 bytes of a 10 s file: 119 whole frames and a part.
    writeFloatWav (dir.getChildFile ("long.wav"), music (2, 480000, 48000), 48000);
    juce::MemoryBlock head;
    ASSERT_TRUE (dir.getChildFile ("long.wav").loadFileAsData (head));
    // Keeps only the first 1000 bytes of the 10-second file.
    ASSERT_TRUE (dir.getChildFile ("cut.wav").replaceWithData (head.getData(), 1000));

    struct Case { const char* name; int frames; };
    // Stereo float frames take 8 bytes, so (1000 - 44) / 8 = 119 whole frames, with the half frame
    // after them dropped.
    for (const auto& c : { Case { "lying.wav", 200 }, Case { "cut.wav", (1000 - 44) / 8 } })
    {
        for (const bool accept : { false, true })
        {
            // The effect is off so the output samples can be compared directly with the input's.
            std::vector<std::string> args { path (c.name), "-o", path ("out.wav"), "--force", "--enable", "off" };
            if (accept)
                args.push_back ("--accept-truncated");
            const auto r = run (args);
            // An output file is written in both cases, since out.wav is read afterwards whether or
            // not the exit code was 2.
            EXPECT_EQ (accept ? 0 : 2, r.exitCode) << c.name << r.err;
            EXPECT_NE (std::string::npos, r.err.find ("is truncated")) << r.err;
            EXPECT_NE (std::string::npos, r.err.find ("holds " + std::to_string (c.frames))) << r.err;

            const auto out = readWav (dir.getChildFile ("out.wav"));
            ASSERT_EQ (c.frames, out.frames()) << c.name;
            // The frames that are there pass untouched (the effect is off).
            const auto in = readWav (dir.getChildFile (c.name));
            // The output's data must equal the first frames × 8 bytes of the input's data.
            EXPECT_EQ (in.data.substr (0, (size_t) c.frames * 8), out.data) << c.name;
        }
    }

    // An AIFF cut short (sox writes it): the frames that are there, and only those.
    std::vector<int32_t> ints;
    for (int i = 0; i < 20000; ++i)
        ints.push_back ((int32_t) ((i * 7919) % 65536) - 32768);
    writeIntWav (dir.getChildFile ("ints.wav"), ints, 2, 16, 44100);
    ASSERT_EQ (0, std::system (("sox '" + path ("ints.wav") + "' '" + path ("ints.aiff") + "'").c_str()));
    juce::MemoryBlock aiff;
    ASSERT_TRUE (dir.getChildFile ("ints.aiff").loadFileAsData (aiff));
    // Keeps the first 3000 bytes of the AIFF.
    ASSERT_TRUE (dir.getChildFile ("cut.aiff").replaceWithData (aiff.getData(), 3000));
    {
        const auto r = run ({ path ("cut.aiff"), "-o", path ("out.wav"), "--force", "--enable", "off", "--bits", "16" });
        EXPECT_EQ (2, r.exitCode) << r.err;
        const auto out = readWav (dir.getChildFile ("out.wav"));
        // 16-bit stereo frames take 4 bytes: at most (3000 - 54) / 4 = 736 frames, and at least
        // (3000 - 200) / 4 = 700, which allows for a header of up to 200 bytes.
        EXPECT_LE (out.frames(), (3000 - 54) / 4) << "no more than the bytes after the smallest header";
        EXPECT_GE (out.frames(), (3000 - 200) / 4);
        EXPECT_EQ (readWav (dir.getChildFile ("ints.wav")).data.substr (0, out.data.size()), out.data);
    }

    // A FLAC file cut short: as many frames as sox can decode from it.
    if (! flacReadable)
        std::printf ("FLAC cases left out: the framework's FLAC reader stops this sanitizer\n");
    else
    {
        std::vector<int32_t> tone;
        // 882000 values make 441000 stereo frames, ten seconds at 44.1 kHz.
        for (int i = 0; i < 2 * 441000; ++i)
            tone.push_back ((int32_t) std::lround (9000.0 * std::sin (0.01 * i) + (i * 7) % 300));
        writeIntWav (dir.getChildFile ("tone.wav"), tone, 2, 16, 44100);
        ASSERT_EQ (0, std::system (("sox '" + path ("tone.wav") + "' '" + path ("tone.flac") + "'").c_str()));
        juce::MemoryBlock flac;
        ASSERT_TRUE (dir.getChildFile ("tone.flac").loadFileAsData (flac));
        // Keeps the first third of the FLAC file.
        ASSERT_TRUE (dir.getChildFile ("cut.flac").replaceWithData (flac.getData(), flac.getSize() / 3));
        // sox's result code is not checked and its errors are hidden; only the size of the raw
        // file it leaves is used.
        std::system (("sox '" + path ("cut.flac") + "' -t raw '" + path ("cut.raw") + "' 2>/dev/null").c_str());
        // Raw 16-bit stereo is 4 bytes per frame, so this is the number of frames sox could
        // decode.
        const auto soxFrames = (int) (dir.getChildFile ("cut.raw").getSize() / 4);
        ASSERT_GT (soxFrames, 0);

        const auto r = run ({ path ("cut.flac"), "-o", path ("out.wav"), "--force", "--enable", "off", "--bits", "16" });
        EXPECT_EQ (2, r.exitCode) << r.err;
        EXPECT_NE (std::string::npos, r.err.find ("holds " + std::to_string (soxFrames))) << r.err;
        const auto out = readWav (dir.getChildFile ("out.wav"));
        EXPECT_EQ (soxFrames, out.frames());
        EXPECT_EQ (readWav (dir.getChildFile ("tone.wav")).data.substr (0, out.data.size()), out.data);

        // The uncut FLAC renders completely: exit 0 and all 441000 frames.
        const auto whole = run ({ path ("tone.flac"), "-o", path ("out.wav"), "--force", "--quiet" });
        EXPECT_EQ (0, whole.exitCode) << whole.err;
        EXPECT_EQ (441000, readWav (dir.getChildFile ("out.wav")).frames());
    }

    // A whole file is not truncated.
    const auto r = run ({ path ("full.wav"), "-o", path ("out.wav"), "--force" });
    // An intact file exits 0 and draws no truncation warning.
    EXPECT_EQ (0, r.exitCode);
    EXPECT_EQ (std::string::npos, r.err.find ("truncated"));
}

// A failed picture write leaves both the old audio and the old picture in place and adds no files.
TEST_F (RenderTool, APictureThatCannotBeWrittenReplacesNothing)
{
    // A file size limit stands in for a full disk: the short WAV fits, the
    // picture (about 100 kB) does not.
    writeFloatWav (dir.getChildFile ("in.wav"), music (1, 2000, 48000), 48000);
    dir.getChildFile ("out.wav").replaceWithText ("old audio");
    dir.getChildFile ("out.png").replaceWithText ("old picture");

    // Ignoring SIGXFSZ makes a write past the size cap fail with an error instead of killing the
    // tool. The cap lets the 8000-byte WAV fit but not the picture.
    const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--force" }, "trap '' XFSZ; ulimit -f 40");
    EXPECT_EQ (1, r.exitCode) << r.out;
    EXPECT_NE (std::string::npos, r.err.find ("out.png")) << r.err;
    EXPECT_EQ (juce::String ("old picture"), dir.getChildFile ("out.png").loadFileAsString());
    EXPECT_EQ (juce::String ("old audio"), dir.getChildFile ("out.wav").loadFileAsString())
        << "neither output takes its name before both are complete";
    // No partial file remains after the failure.
    EXPECT_EQ (juce::StringArray ({ "in.wav", "out.png", "out.wav" }), filesLeft());
}

// Leftover partial files for this output are removed only when they are regular files and
// unlocked; locked ones, directories and those for other names stay.
TEST_F (RenderTool, LeftoversAreRemovedOnlyWhenNoRenderHoldsThem)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 4800, 48000), 48000);

    // As a SIGKILL leaves them: one for the WAV, one for the picture.
    dir.getChildFile (".out.wav.partial-99999").replaceWithText ("left by a killed render");
    dir.getChildFile (".out.png.partial-99999").replaceWithText ("left by a killed render");
    // One a running render holds (its lock), and one that is not a regular file.
    dir.getChildFile (".out.wav.partial-88888").replaceWithText ("being written");
    // An exclusive flock on an open descriptor stands for a live render. It is held until close,
    // after the tool has run.
    const int held = ::open (path (".out.wav.partial-88888").c_str(), O_RDONLY);
    ASSERT_GE (held, 0);
    ASSERT_EQ (0, ::flock (held, LOCK_EX | LOCK_NB));
    ASSERT_TRUE (dir.getChildFile (".out.wav.partial-77777").createDirectory());
    // And one of another output name.
    dir.getChildFile (".other.wav.partial-99999").replaceWithText ("not ours");

    const auto r = run ({ path ("in.wav"), "-o", path ("out.wav") });
    ::close (held);
    EXPECT_EQ (0, r.exitCode) << r.err;
    // The two unlocked "99999" files are the ones removed.
    EXPECT_NE (std::string::npos, r.err.find ("removed 2 partial files")) << r.err;
    // The directory is listed with a trailing slash.
    EXPECT_EQ (juce::StringArray ({ ".other.wav.partial-99999", ".out.wav.partial-77777/", ".out.wav.partial-88888",
                                    "in.wav", "out.png", "out.wav" }),
               filesLeft());
}

// With the effect off, the output at the input's depth must equal the input byte for byte. This
// covers 16- and 24-bit integers through WAV, FLAC and AIFF, and float WAV.
TEST_F (RenderTool, EffectOffIsBitIdenticalAtTheInputsDepth)
{
    // Every edge of the integer range and a spread of values between.
    auto ints = [] (int bits)
    {
        // top is 2^(bits-1): 32768 at 16 bits and 8388608 at 24. The valid range is -top to top-1,
        // and its edges are listed explicitly.
        const int32_t top = (int32_t) (1u << (bits - 1));
        std::vector<int32_t> v { -top, -top + 1, -1, 0, 1, top - 2, top - 1, 16883, -16883 };
        // Seeded with the bit depth, so each depth gets its own repeatable sequence.
        juce::Random random (bits);
        // 96000 values, which is 48000 stereo frames.
        while (v.size() < 96000)
            v.push_back ((int32_t) (random.nextInt64() % top));
        return v;
    };

    struct Case { int bits; const char* format; };   // format: converted by sox, "" stays WAV
    for (const auto& c : { Case { 16, "" }, Case { 24, "" }, Case { 16, "flac" }, Case { 24, "aiff" }, Case { 24, "flac" }, Case { 16, "aiff" } })
    {
        if (! flacReadable && std::string (c.format) == "flac")
        {
            std::printf ("%d-bit FLAC left out: the framework's FLAC reader stops this sanitizer\n", c.bits);
            continue;
        }
        const auto values = ints (c.bits);
        writeIntWav (dir.getChildFile ("in.wav"), values, 2, c.bits, 44100);
        std::string input = path ("in.wav");
        // An empty format leaves the input as WAV; any other format has sox convert in.wav into
        // that format.
        if (*c.format != 0)
        {
            input = path (std::string ("in.") + c.format);
            ASSERT_EQ (0, std::system (("sox '" + path ("in.wav") + "' '" + input + "'").c_str())) << "sox converts";
        }

        const auto r = run ({ input, "-o", path ("out.wav"), "--force", "--quiet", "--enable", "off",
                              "--bits", std::to_string (c.bits) });
        ASSERT_EQ (0, r.exitCode) << r.err;
        // The comparison is always with in.wav, the file sox converted from, so a round trip
        // through FLAC or AIFF must restore the same bytes.
        const auto in = readWav (dir.getChildFile ("in.wav")), out = readWav (dir.getChildFile ("out.wav"));
        EXPECT_EQ (c.bits, out.bits);
        EXPECT_TRUE (in.data == out.data) << c.bits << "-bit " << (*c.format != 0 ? c.format : "wav") << " changed";
    }

    // Float: normal numbers of any size, both zeros, values past full scale.
    juce::AudioBuffer<float> floats (2, 20000);
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < floats.getNumSamples(); ++i)
            floats.setSample (ch, i, (float) ((random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt (60) - 30)));
    // Negative zero, which the byte comparison tells apart from positive zero.
    floats.setSample (0, 0, -0.0f);
    // A sample past full scale, which must pass through unclipped.
    floats.setSample (0, 1, 1.5f);
    // The smallest normal float.
    floats.setSample (1, 1, std::numeric_limits<float>::min());
    // The most negative finite float.
    floats.setSample (1, 2, -std::numeric_limits<float>::max());
    writeFloatWav (dir.getChildFile ("float.wav"), floats, 48000);
    const auto r = run ({ path ("float.wav"), "-o", path ("out.wav"), "--force", "--quiet", "--enable", "off" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    // Byte equality of the data, so signs of zero and every bit must survive.
    EXPECT_TRUE (readWav (dir.getChildFile ("float.wav")).data == readWav (dir.getChildFile ("out.wav")).data);
}

