// humbel-render as a user runs it: a separate process that loads the built
// bundle. Its output is compared with the processor run in this process.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// A minimal 32-bit float WAV reader and writer, so this test needs no codec
// code of its own: the tool's reading and writing are under test.
void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate)
{
    const int channels = audio.getNumChannels(), frames = audio.getNumSamples();
    juce::MemoryOutputStream out;
    // The header is the 44-byte canonical layout: 12 bytes of RIFF/WAVE, a 24-byte fmt chunk, then
    // the 8-byte data chunk header. JUCE's stream writes each integer little-endian, as WAV
    // requires.
    const auto dataBytes = (uint32_t) (channels * frames * 4);
    out.write ("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt chunk (24) and
    // the data header (8), so 36 plus the samples.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3);   // IEEE float
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    // Byte rate and block align follow from 4-byte samples, e.g. stereo at 48000 Hz gives 384000
    // bytes per second and 8 bytes per frame.
    out.writeInt (sampleRate * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    // Samples are interleaved frame by frame, the order that readFloatWav undoes with the index i
    // * channels + c.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.writeFloat (audio.getSample (c, i));
    // An ASSERT in a helper returns only from the helper, but the failure is still recorded on the
    // test.
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Walks the chunks, takes the channel count and bit depth from fmt, and decodes the first data
// chunk met after a 32-bit fmt chunk. channelsOut is written only when that succeeds.
juce::AudioBuffer<float> readFloatWav (const juce::File& file, int& channelsOut)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data));
    const auto* bytes = static_cast<const char*> (data.getData());
    int channels = 0, bits = 0;
    // Skips "RIFF", its size field and "WAVE".
    size_t pos = 12;

    while (pos + 8 <= data.getSize())
    {
        // Each chunk is a 4-byte id, a 4-byte little-endian body size, then the body.
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + pos + 4);
        if (std::memcmp (bytes + pos, "fmt ", 4) == 0)
        {
            // The channel count sits 2 bytes into the fmt body and the bit depth 14 bytes in, i.e.
            // 10 and 22 bytes from the chunk start.
            channels = juce::ByteOrder::littleEndianShort (bytes + pos + 10);
            bits = juce::ByteOrder::littleEndianShort (bytes + pos + 22);
        }
        else if (std::memcmp (bytes + pos, "data", 4) == 0 && channels > 0 && bits == 32)
        {
            // E.g. a stereo data chunk of 192984 bytes gives 24123 frames. Any partial trailing
            // frame is dropped by the division.
            const int frames = (int) (size / (size_t) (4 * channels));
            juce::AudioBuffer<float> audio (channels, frames);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    // Read as a little-endian integer and bit-copied into the float, so the value
                    // is exact whatever the host's byte order.
                    uint32_t raw = juce::ByteOrder::littleEndianInt (bytes + pos + 8 + (size_t) (4 * (i * channels + c)));
                    float x;
                    std::memcpy (&x, &raw, 4);
                    audio.setSample (c, i, x);
                }
            channelsOut = channels;
            return audio;
        }
        // Odd-sized chunks carry one pad byte, so a chunk of size 7 advances pos by 16.
        pos += 8 + size + (size & 1);
    }

    // Returns an empty buffer and leaves channelsOut as the caller set it.
    ADD_FAILURE() << "no 32-bit float data in " << file.getFullPathName();
    return {};
}

// A fixed test signal: a 55 Hz sine shifted by c radians per channel, with a decay that restarts
// every half second, plus noise within ±0.05 from seed 7, so every run renders the same input.
juce::AudioBuffer<float> music (int channels, int frames, double rate)
{
    juce::AudioBuffer<float> a (channels, frames);
    juce::Random random (7);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            // fmod restarts the envelope every 0.5 s; at t = 0.25 it is exp(-1), about 0.37.
            const double t = i / rate;
            a.setSample (c, i, (float) (0.6 * std::sin (2 * 3.141592653589793 * 55.0 * t + c) * std::exp (-std::fmod (t, 0.5) * 4.0)
                                        + 0.1 * (random.nextFloat() - 0.5f)));
        }
    return a;
}

// The exit code is -1 when the shell did not exit normally.
struct Result { int exitCode; std::string out, err; };

std::string readText (const juce::File& f) { return f.loadFileAsString().toStdString(); }

struct RenderTool : ::testing::Test
{
    // The process id in the name keeps test binaries running at the same time out of each other's
    // folders.
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("humbel-render-test-" + juce::String ((int) ::getpid()));

    // Clears what an earlier run with the same pid left behind, so filesLeft starts from an empty
    // folder.
    void SetUp() override { dir.deleteRecursively(); ASSERT_TRUE (dir.createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }

    Result run (const std::vector<std::string>& args)
    {
        // The two paths are string-literal macros joined at compile time. Every argument is
        // single-quoted for the shell, so arguments must not themselves hold a single quote.
        std::string cmd = "'" HUMBEL_RENDER_PATH "' --plugin '" HUMBEL_BUILD_TREE_VST3 "'";
        for (const auto& a : args)
            cmd += " '" + a + "'";
        const auto out = dir.getChildFile ("stdout.txt"), err = dir.getChildFile ("stderr.txt");
        // Both streams go to files in the test folder, which is why filesLeft skips names
        // beginning with "std".
        cmd += " > '" + out.getFullPathName().toStdString() + "' 2> '" + err.getFullPathName().toStdString() + "'";
        const int status = std::system (cmd.c_str());
        // std::system returns a wait status, decoded with the same macros as waitpid's.
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, readText (out), readText (err) };
    }

    std::string path (const char* name) { return dir.getChildFile (name).getFullPathName().toStdString(); }

    // Everything in the folder except the captured output streams.
    juce::StringArray filesLeft()
    {
        juce::StringArray names;
        // Only files, not recursive, so bundle folders such as broken.vst3 are never listed. The
        // sort is case-sensitive and makes the list independent of directory order.
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            if (! f.getFileName().startsWith ("std"))
                names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};

// The reference: the same processor class driven directly with the parameters and block size given
// to the tool, processing in place block by block.
juce::AudioBuffer<float> processInProcess (const juce::AudioBuffer<float>& input, double rate, int block,
                                           float level, bool bassOn, bool boost)
{
    HumbelAudioProcessor p;
    const int channels = input.getNumChannels();
    p.setPlayConfigDetails (channels, channels, rate, block);
    p.mainParam->setValueNotifyingHost (level);
    // The bass choice spans three normalised parameters; "boost" sets off 0, on 0, boost 1, and
    // "off" sets only bassOff to 1.
    p.bassOffParam->setValueNotifyingHost (bassOn || boost ? 0.0f : 1.0f);
    p.bassOnParam->setValueNotifyingHost (bassOn ? 1.0f : 0.0f);
    p.boostParam->setValueNotifyingHost (boost ? 1.0f : 0.0f);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += block)
    {
        // The last block may be short: 22173 frames at 333 per block gives 66 full blocks and a
        // final one of 195.
        const int n = std::min (block, output.getNumSamples() - start);
        // This buffer refers into output's memory at offset start without copying, so processBlock
        // writes straight into output.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), channels, start, n);
        p.processBlock (view, midi);
    }
    return output;
}
} // namespace

TEST_F (RenderTool, OutputEqualsTheInProcessProcessorBitForBit)
{
    // level holds the command-line text and levelValue the same number for the in-process run.
    struct Case { int channels; int rate; int block; const char* level; float levelValue; const char* bass; bool on, boost; };
    const Case cases[] = {
        { 2, 48000, 512, "0.3", 0.3f, "on", true, false },
        { 1, 44100, 333, "0.75", 0.75f, "boost", false, true },
        { 2, 96000, 64, "0", 0.0f, "off", false, false },
    };

    for (const auto& c : cases)
    {
        // rate / 2 + 123 frames is half a second plus a tail that is no multiple of any case's
        // block size, so a short final block is always exercised.
        const auto input = music (c.channels, c.rate / 2 + 123, c.rate);
        writeFloatWav (dir.getChildFile ("in.wav"), input, c.rate);

        const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--force", "--quiet",
                              "--level", c.level, "--bass", c.bass, "--block", std::to_string (c.block) });
        ASSERT_EQ (0, r.exitCode) << r.err;
        // Each render also leaves a PNG named after the output WAV.
        EXPECT_TRUE (dir.getChildFile ("out.png").existsAsFile());

        int channels = 0;
        const auto rendered = readFloatWav (dir.getChildFile ("out.wav"), channels);
        const auto expected = processInProcess (input, c.rate, c.block, c.levelValue, c.on, c.boost);
        ASSERT_EQ (c.channels, channels);
        ASSERT_EQ (expected.getNumSamples(), rendered.getNumSamples());

        // memcmp demands identical bits, not closeness.
        for (int ch = 0; ch < channels; ++ch)
            ASSERT_EQ (0, std::memcmp (expected.getReadPointer (ch), rendered.getReadPointer (ch), sizeof (float) * (size_t) expected.getNumSamples()))
                << c.channels << " channels at " << c.rate << " Hz, channel " << ch;
    }
}

TEST_F (RenderTool, DemoClipRendersAndReports)
{
    // No input file is passed; the test expects a report, a WAV and a PNG under the given name.
    const auto r = run ({ "-o", path ("demo.wav"), "--level", "0.3" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    EXPECT_NE (std::string::npos, r.out.find ("bass energy below 150 Hz: +")) << r.out;
    EXPECT_NE (std::string::npos, r.out.find ("real-time factor")) << r.out;
    EXPECT_NE (std::string::npos, r.out.find ("wrote " + path ("demo.png"))) << r.out;
    // Because stderr is redirected to a file here, progress is expected as plain lines.
    EXPECT_NE (std::string::npos, r.err.find ("rendering 100%")) << "plain progress lines when stderr is a file";

    const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("demo.png"));
    EXPECT_EQ (1200, image.getWidth());
    // Nothing else may be left, such as temporary files.
    EXPECT_EQ (juce::StringArray ({ "demo.png", "demo.wav" }), filesLeft());
}

TEST_F (RenderTool, BadInputFailsWithOneLineAndLosesNothing)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 4800, 48000), 48000);
    writeFloatWav (dir.getChildFile ("surround.wav"), music (3, 4800, 48000), 48000);
    dir.getChildFile ("notes.txt").replaceWithText ("not audio");
    dir.getChildFile ("kept.wav").replaceWithText ("precious");
    // A bundle folder whose library file holds text, so loading it must fail.
    dir.getChildFile ("broken.vst3/Contents/x86_64-linux").createDirectory();
    dir.getChildFile ("broken.vst3/Contents/x86_64-linux/broken.so").replaceWithText ("not a library");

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
        { { path ("in.wav"), "--frobnicate" }, "unknown option" },
        { { path ("in.wav"), "-o", path ("in.wav") }, "overwrite the input" },
        { { path ("in.wav"), "-o", path ("kept.wav") }, "use --force" },
        { { path ("in.wav"), "-o", path ("a.wav"), "--plugin", path ("nowhere.vst3") }, "cannot load the plug-in" },
        { { path ("in.wav"), "-o", path ("a.wav"), "--plugin", path ("broken.vst3") }, "cannot load the plug-in" },
        { { path ("in.wav"), "-o", path ("no/such/dir/a.wav") }, "no such folder" },
    };

    // Holds in.wav, kept.wav, notes.txt and surround.wav; every failing case must leave exactly
    // this list.
    const auto before = filesLeft();
    const auto inputBefore = dir.getChildFile ("in.wav").loadFileAsString();

    for (const auto& c : cases)
    {
        const auto r = run (c.args);
        EXPECT_NE (0, r.exitCode) << c.message;
        EXPECT_NE (std::string::npos, r.err.find (c.message)) << r.err;
        // Exactly one newline in the whole of stderr, so the message is a single line.
        EXPECT_EQ (1, std::count (r.err.begin(), r.err.end(), '\n')) << "one line: " << r.err;
        EXPECT_EQ (before, filesLeft()) << c.message;
    }

    EXPECT_EQ (juce::String ("precious"), dir.getChildFile ("kept.wav").loadFileAsString());
    EXPECT_EQ (inputBefore, dir.getChildFile ("in.wav").loadFileAsString());

    // The same overwrite with --force succeeds, so the earlier refusal came from the missing flag.
    const auto forced = run ({ path ("in.wav"), "-o", path ("kept.wav"), "--force", "--quiet" });
    EXPECT_EQ (0, forced.exitCode) << forced.err;
    EXPECT_NE (juce::String ("precious"), dir.getChildFile ("kept.wav").loadFileAsString());
}

TEST_F (RenderTool, AnInterruptedRenderLeavesNoFileUnderTheRequestedName)
{
    // Long enough to be caught mid-render: 60 s of stereo at 96 kHz in single samples.
    writeFloatWav (dir.getChildFile ("long.wav"), music (2, 96000 * 60, 96000), 96000);

    // SIGTERM can be handled and SIGKILL cannot; under neither may out.wav or out.png appear.
    for (int signal : { SIGTERM, SIGKILL })
    {
        // The child execs the tool itself, not a shell, so pid is the tool's and the signal
        // reaches it.
        const pid_t pid = fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            std::freopen ("/dev/null", "w", stdout);
            std::freopen ("/dev/null", "w", stderr);
            const auto in = path ("long.wav"), out = path ("out.wav");
            execl (HUMBEL_RENDER_PATH, "humbel-render", "--plugin", HUMBEL_BUILD_TREE_VST3, "--block", "1",
                   in.c_str(), "-o", out.c_str(), (char*) nullptr);
            // Reached only if execl fails; _exit keeps the child from running the test framework's
            // exit handlers.
            _exit (127);
        }

        // Wait until the temporary file is being written, then interrupt.
        bool started = false;
        // Up to 2000 polls 5 ms apart, about ten seconds plus listing time, for the temporary file
        // to appear.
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
        // Either ended by the signal or exited with a non-zero status.
        EXPECT_TRUE (WIFSIGNALED (status) || WEXITSTATUS (status) != 0);

        EXPECT_FALSE (dir.getChildFile ("out.wav").exists()) << "signal " << signal;
        EXPECT_FALSE (dir.getChildFile ("out.png").exists()) << "signal " << signal;

        if (signal == SIGTERM)
            EXPECT_EQ (juce::StringArray ({ "long.wav" }), filesLeft()) << "SIGTERM also removes the temporary file";

        // After SIGKILL the temporary file remains; removing it lets the next iteration start from
        // long.wav alone.
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, ".out.wav.partial-*"))
            f.deleteFile();
    }
}
