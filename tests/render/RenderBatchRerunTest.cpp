// humbel-render run again over the same files, as users do: earlier outputs
// and files of the batch itself are never taken for inputs to replace, a
// second run can skip what is done, and each output is complete or absent.
#include "RenderToolFixture.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace RenderToolFixture;

namespace
{
// lstat reads the path itself, not the target of a symlink; a missing path gives 0. Comparing two
// results shows whether a file was replaced rather than left in place.
ino_t inodeOf (const juce::File& f)
{
    struct stat info {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}

// Terminal columns of UTF-8 text: CJK ideographs and kana two, others one.
int columnsOf (const std::string& text)
{
    int columns = 0;
    const auto s = juce::String::fromUTF8 (text.c_str(), (int) text.size());
    // Counts per code point: anything from 0x3000 to 0x9fff counts two, and everything else,
    // accented letters included, counts one.
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        columns += (*p >= 0x3000 && *p <= 0x9fff) ? 2 : 1;
    return columns;
}

std::vector<std::string> linesOf (const std::string& text)
{
    // Only text ending in '\n' becomes a line; a final line without one is dropped.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find ('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back (text.substr (start, end - start));
    return lines;
}
} // namespace

TEST_F (RenderTool, ABatchNeverReplacesAnyOfItsInputs)
{
    // Job a.wav writes a-humbel.wav, which the batch also takes as an input
    // (by that name, or through a link): one job would replace another's input.
    writeFloatWav (dir.getChildFile ("a.wav"), music (2, 9000, 48000), 48000);
    // a-humbel.wav holds mono audio of 7000 frames at 44.1 kHz, so its render is easy to tell
    // apart from a.wav's stereo output.
    writeFloatWav (dir.getChildFile ("a-humbel.wav"), music (1, 7000, 44100), 44100);
    // alias.wav is a relative link to a-humbel.wav in the same folder.
    ASSERT_EQ (0, ::symlink ("a-humbel.wav", path ("alias.wav").c_str()));
    juce::MemoryBlock original;
    ASSERT_TRUE (dir.getChildFile ("a-humbel.wav").loadFileAsData (original));

    struct Case { std::vector<std::string> inputs; const char* rendered; };
    // The first case names the output directly, which needs --include-outputs to be taken as an
    // input; the second case reaches it through the link.
    const Case cases[] = {
        { { path ("a.wav"), path ("a-humbel.wav"), "--include-outputs" }, "a-humbel-humbel.wav" },
        { { path ("a.wav"), path ("alias.wav") }, "alias-humbel.wav" },
    };
    for (const auto& c : cases)
    {
        auto args = c.inputs;
        // --force rules out the ordinary "output exists" check as the cause of the refusal.
        args.insert (args.end(), { "--force", "--jobs", "1", "--quiet" });
        const auto r = run (args);
        // The exit code is 1 for the refused job, while the other job still renders.
        EXPECT_EQ (1, r.exitCode) << r.err;
        EXPECT_NE (std::string::npos, r.err.find ("failed  " + path ("a.wav") + ": the output " + path ("a-humbel.wav")
                                                  + " would overwrite an input of this batch")) << r.err;
        juce::MemoryBlock now;
        ASSERT_TRUE (dir.getChildFile ("a-humbel.wav").loadFileAsData (now));
        // The file must be byte for byte what it was before the run.
        EXPECT_TRUE (now == original) << c.rendered;

        // The other input rendered what it held: mono, 7000 frames.
        const auto other = readWav (dir.getChildFile (c.rendered));
        EXPECT_EQ (1, other.channels) << c.rendered;
        EXPECT_EQ (7000, other.frames()) << c.rendered;
    }
}

TEST_F (RenderTool, TheAudioTakesItsNameLastAndNeverStaysAfterAFailure)
{
    // Another program takes one of the two names while the render runs
    // (blocks of one sample are slow): the picture takes its name first, the
    // audio last, and when the audio cannot take its name the picture goes.
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 48000 * 3, 48000), 48000);
    const auto batchFolder = dir.getChildFile ("batch");

    struct Case { bool batch; const char* taken; };
    // Four runs: a single render or a batch, with either the picture's name or the audio's name
    // taken.
    for (const auto& c : { Case { false, "png" }, Case { false, "wav" }, Case { true, "png" }, Case { true, "wav" } })
    {
        const auto label = std::string (c.batch ? "batch, " : "single render, ") + c.taken + " taken";
        juce::File folder = dir, audio = dir.getChildFile ("out.wav");
        std::vector<std::string> args { path ("in.wav"), "-o", path ("out.wav"), "--block", "1" };
        if (c.batch)
        {
            batchFolder.deleteRecursively();
            ASSERT_TRUE (batchFolder.createDirectory());
            ASSERT_TRUE (dir.getChildFile ("in.wav").copyFileTo (batchFolder.getChildFile ("in.wav")));
            folder = batchFolder;
            audio = batchFolder.getChildFile ("in-humbel.wav");
            // In a batch the input is a folder holding a copy of in.wav, and the output is written
            // beside it as in-humbel.wav.
            args = { batchFolder.getFullPathName().toStdString(), "--block", "1" };
        }
        const auto picture = audio.withFileExtension ("png");
        // Both names are cleared first, so only the taker and the tool can put files there.
        audio.deleteFile();
        picture.deleteFile();

        // The taker polls every 5 ms, up to 4000 times (about 20 s), for any hidden file with
        // data, then writes the chosen name once.
        std::thread taker ([&]
        {
            // Once the audio is being written (a hidden file with data in it).
            for (int i = 0; i < 4000; ++i)
            {
                for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*"))
                    if (f.getSize() > 0)
                    {
                        (std::string (c.taken) == "png" ? picture : audio).replaceWithText ("someone else's");
                        return;
                    }
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });
        // --block 1 slows the render enough for the taker to act while it runs.
        const auto r = run (args);
        taker.join();

        EXPECT_EQ (1, r.exitCode) << label << ": " << r.err;
        const auto& takenFile = std::string (c.taken) == "png" ? picture : audio;
        const auto& otherFile = std::string (c.taken) == "png" ? audio : picture;
        // The taken name must keep the other program's text, so the tool did not overwrite it.
        EXPECT_EQ (juce::String ("someone else's"), takenFile.loadFileAsString()) << label;
        EXPECT_FALSE (otherFile.exists()) << label << ": only complete pairs take their names";
        if (c.batch)
            EXPECT_NE (std::string::npos, r.err.find ("failed  ")) << label << ": " << r.err;
    }
}

TEST_F (RenderTool, ARerunSkipsWhatIsDoneAndEarlierOutputs)
{
    writeFloatWav (dir.getChildFile ("a.wav"), music (2, 9000, 48000), 48000);
    writeFloatWav (dir.getChildFile ("b.wav"), music (1, 8000, 44100), 44100);
    // What the shell's *.wav gives: the inputs, and after a first run the outputs too.
    auto everyWav = [&]
    {
        std::vector<std::string> names;
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*.wav"))
            names.push_back (f.getFullPathName().toStdString());
        std::sort (names.begin(), names.end());
        return names;
    };

    // The first run sees only a.wav and b.wav.
    auto first = run (everyWav());
    ASSERT_EQ (0, first.exitCode) << first.err;

    // As if interrupted before b's turn: b's outputs are missing.
    ASSERT_TRUE (dir.getChildFile ("b-humbel.wav").deleteFile());
    ASSERT_TRUE (dir.getChildFile ("b-humbel.png").deleteFile());
    // a-humbel.wav's inode, used to show that later runs leave this file in place.
    const auto kept = inodeOf (dir.getChildFile ("a-humbel.wav"));

    auto args = everyWav();   // a.wav, a-humbel.wav, b.wav
    // -n skips any input whose output already exists.
    args.push_back ("-n");
    const auto again = run (args);
    EXPECT_EQ (0, again.exitCode) << again.err;
    EXPECT_EQ (kept, inodeOf (dir.getChildFile ("a-humbel.wav"))) << "left alone";
    EXPECT_TRUE (dir.getChildFile ("b-humbel.wav").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("a-humbel-humbel.wav").exists()) << "an earlier output is no input";
    EXPECT_NE (std::string::npos, again.out.find ("skipped 1 earlier output")) << again.out;
    EXPECT_NE (std::string::npos, again.out.find ("skipped " + path ("a.wav") + ": " + path ("a-humbel.wav") + " exists"))
        << again.out;
    // The summary table must have a row starting with a.wav that reads skipped (exists).
    bool tableSaysSkipped = false;
    for (const auto& line : linesOf (again.out))
        tableSaysSkipped = tableSaysSkipped || (line.rfind ("a.wav ", 0) == 0 && line.find ("skipped (exists)") != std::string::npos);
    EXPECT_TRUE (tableSaysSkipped) << again.out;
    // Skips are not errors: stderr stays empty.
    EXPECT_EQ ("", again.err);

    // Asked for, earlier outputs are inputs like any other.
    auto all = everyWav();   // a.wav, a-humbel.wav, b.wav, b-humbel.wav
    all.insert (all.end(), { "--include-outputs", "-n", "--quiet" });
    const auto included = run (all);
    EXPECT_EQ (0, included.exitCode) << included.err;
    EXPECT_TRUE (dir.getChildFile ("a-humbel-humbel.wav").existsAsFile());
    EXPECT_TRUE (dir.getChildFile ("b-humbel-humbel.wav").existsAsFile());

    // A single render skips too; -n and --force contradict each other.
    const auto single = run ({ path ("a.wav"), "-n" });
    EXPECT_EQ (0, single.exitCode) << single.err;
    EXPECT_NE (std::string::npos, single.out.find ("skipped")) << single.out;
    EXPECT_EQ (kept, inodeOf (dir.getChildFile ("a-humbel.wav")));
    // -n together with --force is refused with exit code 1, and the kept file is untouched.
    const auto both = run ({ path ("a.wav"), "-n", "--force" });
    EXPECT_EQ (1, both.exitCode);
    EXPECT_EQ (kept, inodeOf (dir.getChildFile ("a-humbel.wav")));
}

TEST_F (RenderTool, NamesDifferingInCaseAreTwoFilesWhereTheFileSystemSaysSo)
{
    // The test folder's file system keeps both names apart (else this could
    // not even create them), so both render.
    writeFloatWav (dir.getChildFile ("Kick.wav"), music (1, 4000, 48000), 48000);
    writeFloatWav (dir.getChildFile ("kick.wav"), music (2, 5000, 48000), 48000);
    // Distinct inodes confirm that the file system keeps the two names apart.
    ASSERT_NE (inodeOf (dir.getChildFile ("Kick.wav")), inodeOf (dir.getChildFile ("kick.wav")));

    const auto r = run ({ path ("Kick.wav"), path ("kick.wav"), "--quiet" });
    EXPECT_EQ (0, r.exitCode) << r.err;
    EXPECT_EQ (1, readWav (dir.getChildFile ("Kick-humbel.wav")).channels);
    EXPECT_EQ (2, readWav (dir.getChildFile ("kick-humbel.wav")).channels);
    EXPECT_EQ (juce::StringArray ({ "Kick-humbel.png", "Kick-humbel.wav", "Kick.wav", "kick-humbel.png", "kick-humbel.wav", "kick.wav" }),
               filesLeft()) << "the probe of the folder leaves nothing";

    // Into a folder that ignores case (a FAT image through FUSE) the two
    // outputs would be one file: the batch is refused before any work.
    const auto image = path ("fat.img"), fat = path ("fat");
    ASSERT_TRUE (juce::File (fat).createDirectory());
    // An 8 MiB FAT image mounted through fusefat; if any step fails, the rest of the test is
    // skipped with a message.
    const auto mount = "truncate -s 8M '" + image + "' && mkfs.vfat '" + image + "' > /dev/null 2>&1 && fusefat -o rw+ '" + image
                       + "' '" + fat + "' > /dev/null 2>&1";
    if (std::system (mount.c_str()) != 0)
    {
        std::printf ("the case-folding folder left out: no FAT file system through FUSE here\n");
        return;
    }
    // The destructor runs fusermount -u on every way out of the test after the mount.
    struct Unmount { std::string at; ~Unmount() { std::system (("fusermount -u '" + at + "'").c_str()); } } unmount { fat };

    const auto folded = run ({ path ("Kick.wav"), path ("kick.wav"), "-o", fat });
    EXPECT_EQ (1, folded.exitCode);
    // The refusal names the shared destination inside fat.
    EXPECT_NE (std::string::npos, folded.err.find ("would both write " + fat + "/")) << folded.err;
    EXPECT_EQ (0, juce::File (fat).getNumberOfChildFiles (juce::File::findFilesAndDirectories)) << "nothing written, no probe left";
}

TEST_F (RenderTool, ABatchWritesFlacOrAiffWhenAsked)
{
    std::vector<int32_t> values;
    juce::Random random (11);
    for (int i = 0; i < 2 * 6000; ++i)
        values.push_back ((int32_t) (random.nextInt64() % 32768));
    // a.wav and b.wav hold the same 16-bit stereo samples, so both outputs are compared against
    // a.wav.
    writeIntWav (dir.getChildFile ("a.wav"), values, 2, 16, 44100);
    writeIntWav (dir.getChildFile ("b.wav"), values, 2, 16, 44100);

    for (const char* format : { "flac", "aiff", "wav" })
    {
        // With --enable off and --bits 16 the test expects the samples to come out exactly as they
        // went in.
        const auto r = run ({ path ("a.wav"), path ("b.wav"), "--format", format, "--bits", "16", "--enable", "off", "--quiet",
                              "--force", "--no-picture" });
        ASSERT_EQ (0, r.exitCode) << format << ": " << r.err;
        for (const char* name : { "a", "b" })
        {
            const auto output = path (std::string (name) + "-humbel." + format);
            // sox decodes each output back to WAV, so readWav can compare samples whatever the
            // format.
            ASSERT_EQ (0, std::system (("sox '" + output + "' -t wav '" + path ("decoded.wav") + "'").c_str())) << output;
            EXPECT_TRUE (readWav (dir.getChildFile ("a.wav")).data == readWav (dir.getChildFile ("decoded.wav")).data) << output;
        }
    }
}

TEST_F (RenderTool, TheTableKeepsItsColumnsAndFailuresGoToStderr)
{
    // The names include accents, spaces, CJK characters and one longer than the name column.
    const char* names[] = { "plain.wav", "café.wav", "Größe der Trommel.wav", "日本の歌.wav",
                            "Überlänge mit sehr vielen Zeichen im Namen.wav" };
    for (const auto* name : names)
        writeFloatWav (dir.getChildFile (juce::String::fromUTF8 (name)), music (1, 3000, 48000), 48000);
    // A text file with a .wav name, so exactly one job fails.
    dir.getChildFile ("bröken.wav").replaceWithText ("not audio");

    std::vector<std::string> args { path ("bröken.wav"), "--jobs", "2" };
    for (const auto* name : names)
        args.push_back (path (name));
    const auto r = run (args);
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, r.err.find ("failed  " + path ("bröken.wav") + ": not a supported audio file")) << r.err;
    EXPECT_EQ (std::string::npos, r.out.find ("failed  ")) << r.out;

    // Every row's result starts where the header's does, counted in columns.
    const auto lines = linesOf (r.out);
    const auto header = std::find_if (lines.begin(), lines.end(), [] (const std::string& l) { return l.rfind ("file ", 0) == 0; });
    ASSERT_NE (lines.end(), header) << r.out;
    // The result column in terminal columns, measured on the header up to the word result.
    const int resultColumn = columnsOf (header->substr (0, header->find ("result")));
    int rows = 0;
    // Rows run from the line after the header up to an empty line or one starting with Level 1.
    for (auto row = header + 1; row != lines.end() && ! row->empty() && row->rfind ("Level 1", 0) != 0; ++row, ++rows)
    {
        // rfind takes the last status in the row, so a file name containing ok or failed cannot
        // mislead it.
        const auto ok = row->rfind ("  ok"), failed = row->rfind ("  failed");
        const auto at = ok != std::string::npos ? ok : failed;
        ASSERT_NE (std::string::npos, at) << *row;
        // at + 2 skips the two spaces, so the prefix ends where the status word starts.
        EXPECT_EQ (resultColumn, columnsOf (row->substr (0, at + 2))) << *row;
    }
    // Six rows: the broken file and the five named ones.
    EXPECT_EQ (6, rows) << r.out;
    // The long name is cut to its first 29 characters followed by three dots.
    EXPECT_NE (std::string::npos, r.out.find ("Überlänge mit sehr vielen Zei...")) << r.out;
}

TEST_F (RenderTool, ABatchPictureIsTheOneASingleRenderDraws)
{
    // The same render drawn by a batch and alone: the subtitle names the
    // settings (the bass mode too) in both.
    writeFloatWav (dir.getChildFile ("one.wav"), music (2, 20000, 48000), 48000);
    writeFloatWav (dir.getChildFile ("two.wav"), music (1, 9000, 48000), 48000);
    const auto alone = dir.getChildFile ("alone");
    ASSERT_TRUE (alone.createDirectory());

    for (const char* bass : { "boost", "off" })
    {
        // A batch of both files, then one.wav alone into alone/x.wav with the same settings.
        const auto r = run ({ path ("one.wav"), path ("two.wav"), "--bass", bass, "--level", "0.4", "--quiet", "--force" });
        ASSERT_EQ (0, r.exitCode) << r.err;
        const auto single = run ({ path ("one.wav"), "-o", alone.getChildFile ("x.wav").getFullPathName().toStdString(), "--bass", bass,
                                   "--level", "0.4", "--quiet", "--force" });
        ASSERT_EQ (0, single.exitCode) << single.err;

        juce::MemoryBlock fromBatch, fromSingle;
        ASSERT_TRUE (dir.getChildFile ("one-humbel.png").loadFileAsData (fromBatch));
        ASSERT_TRUE (alone.getChildFile ("x.png").loadFileAsData (fromSingle));
        // The two pictures must be byte-identical.
        EXPECT_TRUE (fromBatch == fromSingle) << "bass " << bass;
    }
}

TEST_F (RenderTool, OutputOptionsNameAFolderOnceOrAFileOnce)
{
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 4800, 48000), 48000);
    const auto out = dir.getChildFile ("out");

    // -o FOLDER for a single input: the usual names, in that folder.
    struct Folder { std::vector<std::string> args; juce::StringArray expected; };
    // -o names an existing folder, with or without a trailing slash, or with no input at all.
    const Folder folders[] = {
        { { path ("in.wav"), "-o", path ("out") }, { "in-humbel.png", "in-humbel.wav" } },
        { { path ("in.wav"), "-o", path ("out") + "/", "--format", "flac" }, { "in-humbel.flac", "in-humbel.png" } },
        { { "-o", path ("out"), "--no-picture" }, { "humbel-demo.wav" } },
    };
    for (const auto& c : folders)
    {
        out.deleteRecursively();
        ASSERT_TRUE (out.createDirectory());
        // The tool runs after a cd into the test folder.
        const auto r = run (c.args, "cd '" + path ("") + "'");
        EXPECT_EQ (0, r.exitCode) << r.err;
        juce::StringArray names;
        for (const auto& f : out.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        // Sorted, so the comparison does not depend on the order findChildFiles returns.
        names.sort (false);
        EXPECT_EQ (c.expected, names) << c.args[2];
    }

    // .aif names AIFF, as it does on input.
    auto r = run ({ path ("in.wav"), "-o", path ("x.aif"), "--quiet" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    // soxi -t must report the file type as aiff.
    ASSERT_EQ (0, std::system (("test \"$(soxi -t '" + path ("x.aif") + "')\" = aiff").c_str()));

    // One -o only, whatever the values.
    out.deleteRecursively();
    const auto before = filesLeft();
    // Each list repeats -o, sends standard input to a folder, or pairs a file name with a --format
    // it contradicts.
    for (const auto& args : { std::vector<std::string> { path ("in.wav"), "-o", path ("a.wav"), "-o", path ("b.wav") },
                              std::vector<std::string> { path ("in.wav"), "-o", "-", "-o", "-" },
                              std::vector<std::string> { path ("in.wav"), "-o", path ("a.wav"), "-o", "-" },
                              std::vector<std::string> { "-", "-o", path ("") },
                              std::vector<std::string> { path ("in.wav"), "-o", path ("a.wav"), "--format", "flac" } })
    {
        r = run (args, {}, path ("in.wav"));
        EXPECT_EQ (1, r.exitCode) << args[2] << " " << args.back();
        // Exactly one line on stderr, and no file is added or removed.
        EXPECT_EQ (1, std::count (r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_EQ (before, filesLeft());
    }
}
