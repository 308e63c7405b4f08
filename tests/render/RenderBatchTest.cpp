// humbel-render given several inputs: files and folders rendered in
// parallel, each exactly as a render of its own would be.
#include "RenderToolFixture.h"

using namespace RenderToolFixture;

// Inputs may mix files and folders, and each output must match, sample for sample, a render of
// that file alone with the same options.
TEST_F (RenderTool, ABatchRendersEachFileAsASingleRenderWould)
{
    const auto folder = dir.getChildFile ("album");
    ASSERT_TRUE (folder.createDirectory());
    writeFloatWav (dir.getChildFile ("one.wav"), music (1, 44100, 44100), 44100);
    writeFloatWav (dir.getChildFile ("two.wav"), music (2, 30011, 48000), 48000);
    writeFloatWav (folder.getChildFile ("three.wav"), music (2, 20000, 96000), 96000);
    writeFloatWav (folder.getChildFile ("old-humbel.wav"), music (2, 100, 48000), 48000);   // an earlier output: left alone
    // Not audio: the folder scan passes over it without failing the batch, since the batch below
    // must still exit with 0.
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    writeFloatWav (folder.getChildFile ("sub/deeper.wav"), music (2, 100, 48000), 48000);   // subfolders are not entered

    // Each alone, for reference, then all at once, two at a time.
    const auto reference = dir.getChildFile ("reference");
    ASSERT_TRUE (reference.createDirectory());
    for (const auto& [input, name] : { std::pair { path ("one.wav"), "one" }, std::pair { path ("two.wav"), "two" },
                                       std::pair { folder.getChildFile ("three.wav").getFullPathName().toStdString(), "three" } })
    {
        // The same --level as the batch below, so rendering alone versus together is the only
        // difference.
        const auto r = run ({ input, "-o", reference.getChildFile (juce::String (name) + ".wav").getFullPathName().toStdString(),
                              "--quiet", "--level", "0.3" });
        ASSERT_EQ (0, r.exitCode) << r.err;
    }

    // The folder sits between the two files, and --jobs 2 runs renders side by side. With no -o,
    // each output is written next to its input with -humbel added to its name.
    const auto r = run ({ path ("one.wav"), path ("album"), path ("two.wav"), "--jobs", "2", "--level", "0.3" });
    ASSERT_EQ (0, r.exitCode) << r.err;

    for (const auto& [output, name] : { std::pair { dir.getChildFile ("one-humbel.wav"), "one" },
                                        std::pair { dir.getChildFile ("two-humbel.wav"), "two" },
                                        std::pair { folder.getChildFile ("three-humbel.wav"), "three" } })
    {
        // The references were quiet and this batch is not. The audio must not depend on that or on
        // the number of jobs.
        EXPECT_TRUE (readWav (reference.getChildFile (juce::String (name) + ".wav")).data == readWav (output).data) << name;
        // Without --no-picture, every output gets a .png of the same name.
        EXPECT_TRUE (output.withFileExtension ("png").existsAsFile()) << name;
        EXPECT_NE (std::string::npos, r.out.find (" -> " + output.getFullPathName().toStdString() + "\n")) << r.out;
    }
    EXPECT_FALSE (folder.getChildFile ("old-humbel-humbel.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("sub/deeper-humbel.wav").exists());
    // Eight newlines in all: one line per file, then a blank, the table header and one row per
    // file. Taking away the last five leaves the three per-file lines.
    EXPECT_EQ (3, std::count (r.out.begin(), r.out.end(), '\n') - 2 - 3) << "three lines, a blank one, a header and three rows:\n" << r.out;
    EXPECT_NE (std::string::npos, r.out.find ("LUFS in")) << r.out;
    EXPECT_EQ ("", r.err) << "no progress when stderr is not a terminal";

    // -o names a folder for all outputs.
    const auto out = dir.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    // Two files into an existing folder: each keeps its -humbel name inside it.
    const auto into = run ({ path ("one.wav"), path ("two.wav"), "-o", path ("out"), "--quiet", "--no-picture" });
    ASSERT_EQ (0, into.exitCode) << into.err;
    // With --no-picture, the two WAVs are the folder's only files.
    EXPECT_EQ (2, out.getNumberOfChildFiles (juce::File::findFiles));
    EXPECT_TRUE (out.getChildFile ("one-humbel.wav").existsAsFile());
}

// A bad input or an existing output fails only that file. A clash between inputs, or one output
// for several inputs, stops the run before anything is written.
TEST_F (RenderTool, ABatchGoesOnPastABadFileAndRefusesCollisionsBeforeAnyWork)
{
    writeFloatWav (dir.getChildFile ("a.wav"), music (2, 9000, 48000), 48000);
    writeFloatWav (dir.getChildFile ("b.wav"), music (2, 9000, 48000), 48000);
    dir.getChildFile ("bad.wav").replaceWithText ("not audio");
    // An output already in place: without --force, it must survive as it was.
    dir.getChildFile ("kept-humbel.wav").replaceWithText ("precious");
    writeFloatWav (dir.getChildFile ("kept.wav"), music (2, 900, 48000), 48000);

    // bad.wav and kept.wav fail, a.wav and b.wav are still rendered, and the status for the whole
    // batch is 1.
    auto r = run ({ path ("a.wav"), path ("bad.wav"), path ("kept.wav"), path ("b.wav") });
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, r.err.find ("failed  " + path ("bad.wav") + ": not a supported audio file")) << r.err;
    EXPECT_NE (std::string::npos, r.err.find ("failed  " + path ("kept.wav") + ": " + path ("kept-humbel.wav") + " exists; use --force"))
        << r.err;
    EXPECT_TRUE (dir.getChildFile ("a-humbel.wav").existsAsFile());
    EXPECT_TRUE (dir.getChildFile ("b-humbel.wav").existsAsFile());
    EXPECT_EQ (juce::String ("precious"), dir.getChildFile ("kept-humbel.wav").loadFileAsString());
    EXPECT_FALSE (dir.getChildFile ("bad-humbel.wav").exists());

    // Two inputs that would write one output: nothing at all is done.
    ASSERT_EQ (0, std::system (("sox '" + path ("a.wav") + "' -b 24 '" + path ("c.flac") + "'").c_str()));
    // c.flac and c.wav both map to c-humbel.wav, and the clash is refused even though c.wav is not
    // audio.
    dir.getChildFile ("c.wav").replaceWithText ("x");
    // A snapshot of the folder's files, compared after each refused run.
    const auto before = filesLeft();
    r = run ({ path ("a.wav"), path ("c.flac"), path ("c.wav") });
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, r.err.find ("would both write " + path ("c-humbel.wav"))) << r.err;
    EXPECT_EQ (before, filesLeft());

    // Several inputs with -o naming one file, or stdout as -, are refused with a single error
    // line.
    for (const auto& args : { std::vector<std::string> { path ("a.wav"), path ("b.wav"), "-o", path ("x.wav") },
                              std::vector<std::string> { path ("a.wav"), path ("b.wav"), "-o", "-" } })
    {
        r = run (args);
        EXPECT_EQ (1, r.exitCode);
        EXPECT_EQ (1, std::count (r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_EQ (before, filesLeft());
    }
}

// Clipped counts in a batch follow each file's own written output: a float output reports none,
// and a 16-bit one reports what a single 16-bit render reports.
TEST_F (RenderTool, ABatchCountsAsClippedOnlyWhatTheFileClipped)
{
    // The chain's output passes full scale: a float file keeps those
    // values, a 16-bit one clips them.
    const auto folder = dir.getChildFile ("hot");
    ASSERT_TRUE (folder.createDirectory());
    writeFloatWav (folder.getChildFile ("loud.wav"), music (2, 96000, 48000), 48000);
    // --force lets each case overwrite the loud-humbel.wav written by the one before.
    const std::vector<std::string> hot { "--level", "0", "--bass", "boost", "--force" };

    auto single = hot;
    single.insert (single.begin(), { folder.getChildFile ("loud.wav").getFullPathName().toStdString(), "-o", path ("single.wav"),
                                     "--bits", "16" });
    // A single 16-bit render gives the count every 16-bit batch case must repeat. Its output lies
    // outside the folder, so the batch below finds only loud.wav there.
    const auto reference = run (single);
    ASSERT_EQ (0, reference.exitCode) << reference.err;
    const double clipped = figure (reference.out, "samples clipped at full scale in the 16-bit output");
    ASSERT_GT (clipped, 0.0) << reference.out;

    struct Case { std::vector<std::string> options; double clipped; };
    // No --bits, 16 bits, and 16 bits quiet: only the two 16-bit cases are expected to clip.
    for (const auto& c : { Case { {}, 0.0 }, Case { { "--bits", "16" }, clipped }, Case { { "--bits", "16", "-q" }, clipped } })
    {
        auto args = hot;
        // The folder, not the file, is given, so the run is a batch.
        args.insert (args.begin(), path ("hot"));
        args.insert (args.end(), c.options.begin(), c.options.end());
        const auto r = run (args);
        ASSERT_EQ (0, r.exitCode) << r.err;
        SCOPED_TRACE (r.out + r.err);

        // Only the -q case has three options, and it prints no table.
        const bool quiet = c.options.size() == 3;
        if (! quiet)   // the table: LUFS in, LUFS out, dBTP out, <150 Hz, clipped
            EXPECT_EQ (c.clipped, figure (r.out, "\nloud.wav", 4));
        // The clip warning goes to stderr even under -q. With no clipping, the word must not
        // appear at all.
        if (c.clipped > 0)
            EXPECT_EQ (c.clipped, figure (r.err, "warning: loud-humbel.wav:"));
        else
            EXPECT_EQ (std::string::npos, r.err.find ("clipped"));
    }
}
