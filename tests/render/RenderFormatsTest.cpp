// humbel-render's outputs, as other programs read them: FLAC and
// AIFF chosen by the extension, and WAV headers that readers accept
// without complaint.
#include "RenderToolFixture.h"

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace RenderToolFixture;

namespace
{
// What sox prints on stderr while decoding a file to WAV (warnings included).
std::string soxDecode (const std::string& from, const std::string& to, const std::string& options = {})
{
    const auto log = to + ".log";
    // sox's stderr goes into the log, so the returned text holds only its complaints. An empty
    // string means a clean decode, and the options land just before the output name, where they
    // shape the WAV written.
    const int status = std::system (("sox '" + from + "' -t wav " + options + " '" + to + "' 2> '" + log + "'").c_str());
    // EXPECT rather than ASSERT, so the log is still returned and shown when the decode fails.
    EXPECT_EQ (0, status) << "sox decodes " << from;
    return readText (juce::File (log));
}
} // namespace

TEST_F (RenderTool, FlacAndAiffOutputsCarryTheInputsSamplesExactly)
{
    // With the effect off, what sox decodes from the output is the input.
    std::vector<int32_t> values;
    // A fixed seed makes every run write the same samples.
    juce::Random random (5);
    // The % keeps the sign of the dividend, so each value lies strictly between −2^23 and 2^23 and
    // fits in 24 bits.
    for (int i = 0; i < 2 * 30000; ++i)
        values.push_back ((int32_t) (random.nextInt64() % (1 << 23)));
    // Both ends of the 24-bit range are included, so conversion at the extremes is checked as
    // well.
    values[0] = -(1 << 23);
    values[1] = (1 << 23) - 1;
    writeIntWav (dir.getChildFile ("in24.wav"), values, 2, 24, 48000);

    std::vector<int32_t> values16;
    // Dropping the low 8 bits gives the 16-bit values. For example, −2^23 becomes −32768 and
    // 2^23−1 becomes 32767.
    for (auto v : values)
        values16.push_back (v >> 8);
    writeIntWav (dir.getChildFile ("in16.wav"), values16, 2, 16, 48000);

    std::vector<int32_t> values8;
    for (auto v : values)
        values8.push_back (v >> 16);

    struct Case { const char* input; const char* output; std::vector<std::string> bits; int expectedBits; };
    // The upper-case name checks that the extension picks AIFF regardless of case.
    const Case cases[] = {
        { "in24.wav", "out.flac", {}, 24 },          // FLAC defaults to 24 bits
        { "in24.wav", "out.aiff", {}, 24 },          // so does AIFF
        { "in16.wav", "out.flac", { "--bits", "16" }, 16 },
        { "in16.wav", "OUT.AIFF", { "--bits", "16" }, 16 },
    };

    for (const auto& c : cases)
    {
        // --enable off leaves the samples unchanged, so the decoded data can be compared byte for
        // byte with the input.
        std::vector<std::string> args { path (c.input), "-o", path (c.output), "--force", "--quiet", "--enable", "off" };
        args.insert (args.end(), c.bits.begin(), c.bits.end());
        const auto r = run (args);
        ASSERT_EQ (0, r.exitCode) << c.output << ": " << r.err;

        EXPECT_EQ ("", soxDecode (path (c.output), path ("decoded.wav"))) << c.output;
        const auto in = readWav (dir.getChildFile (c.input)), out = readWav (dir.getChildFile ("decoded.wav"));
        EXPECT_EQ (c.expectedBits, out.bits) << c.output;
        EXPECT_TRUE (in.data == out.data) << c.output << " changed the samples";
        // The picture takes the output's name with a png extension, in the same folder.
        EXPECT_TRUE (dir.getChildFile (juce::File (c.output).withFileExtension ("png").getFileName()).existsAsFile());
    }

    // 8-bit AIFF: the 24-bit values rounded to 8 bits.
    const auto r = run ({ path ("in24.wav"), "-o", path ("out8.aiff"), "--bits", "8", "--quiet", "--enable", "off", "--dither", "none" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    // Asking sox for 16 bits keeps the samples signed. Each 8-bit step is an exact multiple of
    // 1/128 there.
    soxDecode (path ("out8.aiff"), path ("decoded8.wav"), "-b 16");   // 8-bit WAV would be unsigned
    const auto out = readWav (dir.getChildFile ("decoded8.wav"));
    // 2·30000 interleaved values make 30000 stereo frames.
    ASSERT_EQ (30000, out.frames());
    int off = 0;
    for (int i = 0; i < 30000; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            // Dividing by 65536 turns a 24-bit value into 8-bit steps, which are rounded and then
            // scaled by 1/128. The top value 8388607 rounds to 128, past the range, so it is
            // capped at 127, giving 0.9921875. The bottom value, −128, fits as it is.
            const double expected = std::min (127.0, std::nearbyint (values[(size_t) (2 * i + ch)] / 65536.0)) / 128.0;
            off += std::abs (out.samples[(size_t) ch][(size_t) i] - expected) > 1e-9 ? 1 : 0;
        }
    EXPECT_EQ (0, off) << "samples not rounded to the nearest 8-bit step";
}

TEST_F (RenderTool, WavHeadersAreReadWithoutWarnings)
{
    for (int channels : { 1, 2 })
    {
        // An odd length, so that 24-bit mono data needs its pad byte.
        writeFloatWav (dir.getChildFile ("in.wav"), music (channels, 9001, 44100), 44100);
        for (const char* bits : { "32", "24", "16" })
        {
            const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--force", "--quiet", "--bits", bits });
            ASSERT_EQ (0, r.exitCode) << r.err;
            EXPECT_EQ ("", soxDecode (path ("out.wav"), path ("decoded.wav"))) << channels << " channels, " << bits << " bits";

            const auto out = readWav (dir.getChildFile ("out.wav"));
            // A WAV format tag of 3 is IEEE float and 1 is integer PCM, so 32 bits here is written
            // as float.
            EXPECT_EQ (std::string (bits) == "32" ? 3 : 1, out.format);
            EXPECT_EQ (channels, out.channels);
            EXPECT_EQ (9001, out.frames());

            juce::MemoryBlock file;
            dir.getChildFile ("out.wav").loadFileAsData (file);
            // RIFF chunks are padded to an even size. For example, 9001 mono frames of 3 bytes
            // make 27003 bytes and need the pad.
            EXPECT_EQ (0u, file.getSize() % 2);
            // Bytes 4 to 7 of a RIFF file hold its size minus the 8-byte chunk header,
            // little-endian.
            EXPECT_EQ (file.getSize() - 8, (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (file.getData()) + 4))
                << "the RIFF size is the file's";
        }
    }
}

TEST_F (RenderTool, PipesCarryTheSameAudioAsFiles)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 30001, 48000), 48000);
    ASSERT_EQ (0, std::system (("sox '" + path ("in.wav") + "' -b 24 '" + path ("in.flac") + "'").c_str()));
    // TMPDIR points at a directory of the test's own, so any stdin copy the tool spools can be
    // seen, and seen gone, afterwards.
    const auto spool = dir.getChildFile ("spool");
    ASSERT_TRUE (spool.createDirectory());
    const auto tmp = "export TMPDIR='" + spool.getFullPathName().toStdString() + "'";

    // The file-to-file render is the reference that every piped route must reproduce.
    auto reference = run ({ path ("in.wav"), "-o", path ("ref.wav"), "--quiet", "--level", "0.4" });
    ASSERT_EQ (0, reference.exitCode) << reference.err;
    const auto expected = readWav (dir.getChildFile ("ref.wav"));

    // stdin to a file.
    auto r = run ({ "-", "-o", path ("fromstdin.wav"), "--quiet", "--level", "0.4" }, tmp, path ("in.wav"));
    ASSERT_EQ (0, r.exitCode) << r.err;
    EXPECT_TRUE (expected.data == readWav (dir.getChildFile ("fromstdin.wav")).data);
    EXPECT_TRUE (dir.getChildFile ("fromstdin.png").existsAsFile());

    // A file to stdout: the summary moves to stderr, and there is no picture.
    r = run ({ path ("in.wav"), "-o", "-", "--level", "0.4" }, tmp);
    ASSERT_EQ (0, r.exitCode) << r.err;
    // stdout.txt holds what the tool wrote to stdout, read as a WAV file.
    EXPECT_TRUE (expected.data == readWav (dir.getChildFile ("stdout.txt")).data);
    EXPECT_NE (std::string::npos, r.err.find ("wrote WAV to stdout")) << r.err;
    EXPECT_NE (std::string::npos, r.err.find ("true peak (dBTP)")) << r.err;

    // FLAC through real pipes both ways: stdout cannot seek, so the header
    // must be right before the first sample. (The framework's FLAC reader
    // stops the undefined-behaviour sanitizer: WAV there.)
#if HUMBEL_UNDEFINED_SANITIZER
    const auto pipedInput = path ("in.wav");
#else
    const auto pipedInput = path ("in.flac");
#endif
    const auto piped = path ("piped.wav");
    // cat on both sides means the tool's input and output are pipes, not seekable files.
    const auto command = tmp + "; cat '" + pipedInput + "' | '" HUMBEL_RENDER_PATH "' --plugin '" HUMBEL_BUILD_TREE_VST3
                         "' - -o - --quiet --level 0.4 | cat > '" + piped + "'";
    ASSERT_EQ (0, std::system (command.c_str()));
    const auto soxSaid = soxDecode (piped, path ("decoded.wav"));
    // Messages prefixed "wav:" would be header complaints. Other sox warnings are let through.
    EXPECT_EQ (std::string::npos, soxSaid.find ("wav:")) << soxSaid;   // (it does say the hot render clips)
    const auto fromFlac = readWav (juce::File (piped));
    EXPECT_EQ (expected.frames(), fromFlac.frames());
    // The 24-bit FLAC holds the input rounded: the same render within that.
    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < std::min (expected.frames(), fromFlac.frames()); ++i)
            worst = std::max (worst, std::abs (expected.samples[(size_t) c][(size_t) i] - fromFlac.samples[(size_t) c][(size_t) i]));
    // The FLAC input is rounded to 24 bits, a change of at most 2^−24 per sample, so the render
    // may differ slightly from the float-input reference.
    EXPECT_LT (worst, 1e-4);
    juce::MemoryBlock bytes;
    juce::File (piped).loadFileAsData (bytes);
    // Even written to a pipe, the RIFF size must match the file, so the header has to be correct
    // before any sample is written.
    EXPECT_EQ (bytes.getSize() - 8, (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4));

    // Exactly these files may be left. There is no picture for the stdout runs, and the spool
    // directory is empty.
    EXPECT_EQ (juce::StringArray ({ "decoded.wav", "decoded.wav.log", "fromstdin.png", "fromstdin.wav", "in.flac", "in.wav",
                                    "piped.wav", "ref.png", "ref.wav", "spool/" }),
               filesLeft()) << "no picture for stdout";
    EXPECT_EQ (0, spool.getNumberOfChildFiles (juce::File::findFilesAndDirectories)) << "the spooled stdin leaves nothing";

    // Refusals, with nothing written.
    dir.getChildFile ("empty").create();
    // A snapshot of the folder, so each refusal can be shown to write nothing.
    const auto before = filesLeft();
    struct Case { std::vector<std::string> args; std::string stdinFrom; const char* message; };
    const Case cases[] = {
        { { "-" }, path ("in.wav"), "give -o FILE, or -o - for stdout" },
        { { "-", "-o", path ("x.wav") }, path ("empty"), "cannot read stdin" },
        { { "-", "-o", "-", "-o", path ("x.wav") }, path ("in.wav"), "-o given twice" },
        { { path ("in.wav"), "-o", "-", "--bits", "8" }, {}, "not possible in WAV" },
    };
    for (const auto& c : cases)
    {
        r = run (c.args, tmp, c.stdinFrom);
        EXPECT_EQ (1, r.exitCode) << c.message;
        EXPECT_NE (std::string::npos, r.err.find (c.message)) << r.err;
        EXPECT_EQ (before, filesLeft()) << c.message;
        // Even a refused run that read stdin must leave the spool directory empty.
        EXPECT_EQ (0, spool.getNumberOfChildFiles (juce::File::findFilesAndDirectories));
    }
}

TEST_F (RenderTool, CommandLineConveniencesWorkThroughTheTool)
{
    // A name starting with a dash, which the tool can only take after --.
    writeFloatWav (dir.getChildFile ("-dash.wav"), music (1, 4801, 48000), 48000);

    // -- lets a name start with -; --no-picture leaves the PNG out, and the
    // summary does not claim one.
    auto r = run ({ "--level=0.5", "--output=" + path ("out.wav"), "--no-picture", "--", "-dash.wav" }, "cd '" + path ("") + "'");
    ASSERT_EQ (0, r.exitCode) << r.err;
    // Only the input and the audio output are left, so --no-picture wrote no PNG.
    EXPECT_EQ (juce::StringArray ({ "-dash.wav", "out.wav" }), filesLeft());
    EXPECT_NE (std::string::npos, r.out.find ("wrote " + path ("out.wav"))) << r.out;
    EXPECT_EQ (std::string::npos, r.out.find (".png")) << r.out;

    // --no-picture also lets the audio take a name whose picture is taken.
    ASSERT_TRUE (dir.getChildFile ("taken.png").createDirectory());
    // taken.png is a directory, so no picture could be written there. The run must succeed because
    // none is asked for.
    r = run ({ "-o", path ("taken.wav"), "--no-picture", "--quiet", "--", path ("-dash.wav") });
    EXPECT_EQ (0, r.exitCode) << r.err;

    r = run ({ "--version" });
    EXPECT_EQ (0, r.exitCode);
    // rfind from position 0 returns 0 only when stdout starts with "humbel-render ".
    EXPECT_EQ (0u, r.out.rfind ("humbel-render ", 0)) << r.out;

    r = run ({ "--bench", path ("-dash.wav") });
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, r.err.find ("--bench takes no other arguments")) << r.err;
    // Nothing on stdout shows the refusal came before any benchmark ran.
    EXPECT_EQ ("", r.out) << "refused before any timing";

    r = run ({ "--quiet=yes", path ("-dash.wav") });
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, r.err.find ("--quiet takes no value")) << r.err;
}

TEST_F (RenderTool, AnEmptyInputsPictureSaysNoAudioInsteadOfAFlatLine)
{
    // Pixels of the output curve's colour in the spectrum panel.
    auto curvePixels = [] (const juce::File& png)
    {
        const auto image = juce::ImageFileFormat::loadFrom (png);
        int count = 0;
        for (int y = 66; y < 466; ++y)
            for (int x = 70; x < 1180; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Each colour component may be off by up to 23 levels, so anti-aliased edge pixels
                // of the curve still count.
                count += std::abs (c.getRed() - 0xff) < 24 && std::abs (c.getGreen() - 0xa4) < 24 && std::abs (c.getBlue() - 0x3a) < 24 ? 1 : 0;
            }
        return count;
    };

    // A buffer with two channels and zero frames writes a file with no audio.
    writeFloatWav (dir.getChildFile ("empty.wav"), juce::AudioBuffer<float> (2, 0), 44100);
    writeFloatWav (dir.getChildFile ("short.wav"), music (2, 200, 44100), 44100);   // shorter than one analysis frame

    auto r = run ({ path ("empty.wav"), "-o", path ("empty-out.wav") });
    ASSERT_EQ (0, r.exitCode) << r.err;
    EXPECT_EQ (0, readWav (dir.getChildFile ("empty-out.wav")).frames());
    // With no audio, the panel must hold no pixel of the curve's colour.
    EXPECT_EQ (0, curvePixels (dir.getChildFile ("empty-out.png"))) << "no curve, no gain marker for no audio";

    r = run ({ path ("short.wav"), "-o", path ("short-out.wav"), "--quiet" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    // More than 500 pixels of the colour show that a curve was drawn for the short input.
    EXPECT_GT (curvePixels (dir.getChildFile ("short-out.png")), 500) << "a short input has its curve";
}

TEST_F (RenderTool, TheProgressBarFitsTheTerminalAndEndsItsLineWhenInterrupted)
{
    // A terminal from script(1), of a set width; the bar is redrawn with \r.
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 48000 * 20, 48000), 48000);
    const auto log = path ("terminal.txt");
    // stty sets the pseudo-terminal's width. exec makes the tool take over the shell, and stdout
    // goes to /dev/null, so the log holds only what reached the terminal.
    auto inTerminal = [&] (int columns, const std::string& extra)
    {
        const auto inner = "stty cols " + std::to_string (columns) + "; exec '" HUMBEL_RENDER_PATH "' --plugin '" HUMBEL_BUILD_TREE_VST3
                           "' '" + path ("in.wav") + "' -o '" + path ("out.wav") + "' --force " + extra + " > /dev/null";
        // script(1) runs the command in a pseudo-terminal: -q suppresses its own messages, -f
        // flushes as output arrives, -e passes on the child's exit status, and -c gives the
        // command.
        return std::system (("script -qfec \"" + inner + "\" /dev/null > '" + log + "' 2>&1").c_str());
    };

    for (int columns : { 30, 50, 120 })
    {
        ASSERT_EQ (0, inTerminal (columns, "--block 4096")) << readText (juce::File (log));
        const auto text = readText (juce::File (log));
        EXPECT_NE (std::string::npos, text.find ("100%")) << text;
        juce::StringArray pieces;
        // Splitting on both \r and \n makes each redraw of the bar a separate piece.
        pieces.addTokens (juce::String (text), "\r\n", "");
        pieces.removeEmptyStrings();
        ASSERT_FALSE (pieces.isEmpty());
        for (const auto& piece : pieces)
            EXPECT_LT (piece.length(), columns) << columns << " columns: '" << piece << "'";
    }

    // SIGTERM mid-render (blocks of one sample are slow): the bar's line is ended.
    const auto pidFile = path ("pid");
    // The escaped $$ reaches the inner shell, which writes its own pid. exec then gives that same
    // pid to the tool.
    const auto inner = "stty cols 80; echo \\$\\$ > '" + pidFile + "'; exec '" HUMBEL_RENDER_PATH "' --plugin '" HUMBEL_BUILD_TREE_VST3
                       "' '" + path ("in.wav") + "' -o '" + path ("slow.wav") + "' --block 1 > /dev/null";
    std::thread terminal ([&] { std::system (("script -qfec \"" + inner + "\" /dev/null > '" + log + "' 2>&1").c_str()); });
    bool barShown = false;
    // Waits up to 400 × 25 ms, ten seconds, for the first percentage to appear.
    for (int i = 0; i < 400 && ! barShown; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (25));
        barShown = readText (juce::File (log)).find ('%') != std::string::npos;
    }
    const int pid = juce::File (pidFile).loadFileAsString().getIntValue();
    ASSERT_TRUE (barShown && pid > 0);
    ::kill (pid, SIGTERM);
    // Joining waits until script has finished writing the log.
    terminal.join();
    const auto text = readText (juce::File (log));
    ASSERT_FALSE (text.empty());
    EXPECT_EQ ('\n', text.back()) << "the bar's line is ended: '" << text.substr (text.size() > 60 ? text.size() - 60 : 0) << "'";
    // The render was stopped before it finished, so 100% must never have been shown.
    EXPECT_EQ (std::string::npos, text.find ("100%"));
    // An interrupted render must leave no output file behind.
    EXPECT_FALSE (dir.getChildFile ("slow.wav").exists());
}
