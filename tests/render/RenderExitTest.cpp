// humbel-render's exit status and signals: a write that failed is never
// reported as success, a signal that ends a render leaves nothing behind,
// and a signal the caller chose to ignore does not end it.
#include "RenderToolFixture.h"

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace RenderToolFixture;

namespace
{
// Starts the tool in the background through sh (shellSetup first, then
// exec, so the pid is the tool's); its output streams go to `log`.
pid_t startInShell (const std::string& shellSetup, const std::vector<std::string>& args, const std::string& log)
{
    std::string command = shellSetup + "; exec '" HUMBEL_RENDER_PATH "' --plugin '" HUMBEL_BUILD_TREE_VST3 "'";
    for (const auto& a : args)
        command += " '" + a + "'";
    command += " > '" + log + "' 2>&1";

    const pid_t pid = fork();
    if (pid == 0)
    {
        const rlimit noCore { 0, 0 };   // SIGQUIT dumps core
        ::setrlimit (RLIMIT_CORE, &noCore);
        execl ("/bin/sh", "sh", "-c", command.c_str(), (char*) nullptr);
        _exit (127);
    }
    return pid;
}

int partialFiles (const juce::File& folder)
{
    int n = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        n += f.getFileName().contains (".partial-") ? 1 : 0;
    return n;
}

// Waits until the folder holds at least `count` partial files (the renders
// are writing); false after three minutes (sanitizer builds are slow).
bool waitForPartialFiles (const juce::File& folder, int count)
{
    for (int i = 0; i < 18000; ++i)
    {
        if (partialFiles (folder) >= count)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}
} // namespace

TEST_F (RenderTool, AWriteThatFailsOnStdoutEndsWithStatusOne)
{
    // 0.1 s: all of its audio fits in the tool's buffer until the end.
    writeFloatWav (dir.getChildFile ("short.wav"), music (2, 4410, 44100), 44100);
    const auto err = path ("stderr.txt");

    struct Case { const char* what; std::string command; const char* reason; };
    const auto tool = "'" HUMBEL_RENDER_PATH "' --plugin '" HUMBEL_BUILD_TREE_VST3 "' '" + path ("short.wav") + "'";
    const Case cases[] = {
        { "audio to a full disk", tool + " -q -o - > /dev/full", "No space left on device" },
        { "audio past a file size limit", "trap '' XFSZ; ulimit -f 8; " + tool + " -q -o - > '" + path ("cut.wav") + "'", "File too large" },
        { "the summary to a full disk", tool + " -o '" + path ("out.wav") + "' --force > /dev/full", "No space left on device" },
    };

    for (const auto& c : cases)
    {
        const int status = std::system (("(" + c.command + ") 2> '" + err + "'").c_str());
        const auto text = readText (juce::File (err));
        EXPECT_EQ (1, WIFEXITED (status) ? WEXITSTATUS (status) : -1) << c.what << ": " << text;
        EXPECT_NE (std::string::npos, text.find ("stdout failed: " + std::string (c.reason))) << c.what << ": " << text;
    }
}

TEST_F (RenderTool, AFileSizeLimitEndsARenderLikeSigtermAndLeavesNoPartialFile)
{
    // SIGXFSZ at its default: the process ends, and its partial files go.
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 48000 * 4, 48000), 48000);
    const auto r = run ({ path ("in.wav"), "-o", path ("out.wav"), "--quiet" }, "ulimit -f 200");
    EXPECT_NE (0, r.exitCode);
    EXPECT_EQ (juce::StringArray ({ "in.wav" }), filesLeft());
}

TEST_F (RenderTool, SignalsIgnoredAtStartStayIgnored)
{
    // As nohup and a shell's background jobs leave them: the render goes on.
    writeFloatWav (dir.getChildFile ("in.wav"), music (2, 48000 * 5, 48000), 48000);
    struct Case { const char* trap; int signal; };
    for (const auto& c : { Case { "HUP", SIGHUP }, Case { "INT", SIGINT } })
    {
        dir.getChildFile ("out.wav").deleteFile();
        const pid_t pid = startInShell (std::string ("trap '' ") + c.trap, { path ("in.wav"), "-o", path ("out.wav"), "--force", "--block", "16" },
                                        path ("std.txt"));
        ASSERT_GT (pid, 0);
        ASSERT_TRUE (waitForPartialFiles (dir, 1)) << "the render never started writing: " << readText (dir.getChildFile ("std.txt"));
        ::kill (pid, c.signal);

        int status = 0;
        ::waitpid (pid, &status, 0);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << c.trap << ": status " << status;
        EXPECT_EQ (48000 * 5, readWav (dir.getChildFile ("out.wav")).frames()) << c.trap;
        EXPECT_EQ (0, partialFiles (dir));
    }
}

TEST_F (RenderTool, AnInterruptedBatchOfManyJobsLeavesNoPartialFile)
{
    // More renders at once than the 64 partial files the tool once had room
    // for; blocks of one sample keep them all running until the signal.
    writeIntWav (dir.getChildFile ("source.wav"), std::vector<int32_t> (8000 * 30, 1000), 1, 16, 8000);
    ASSERT_TRUE (dir.getChildFile ("in").createDirectory());
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ (0, ::symlink (path ("source.wav").c_str(), path ("in/take" + std::to_string (i) + ".wav").c_str()));
    ASSERT_TRUE (dir.getChildFile ("out").createDirectory());

    const pid_t pid = startInShell (":", { path ("in"), "-o", path ("out"), "--jobs", "70", "--block", "1", "--quiet" }, "/dev/null");
    ASSERT_GT (pid, 0);
    const bool started = waitForPartialFiles (dir.getChildFile ("out"), 70);
    ::kill (pid, SIGINT);
    int status = 0;
    ::waitpid (pid, &status, 0);
    ASSERT_TRUE (started) << "not all 70 renders started";
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGINT) << status;
    EXPECT_EQ (0, dir.getChildFile ("out").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"));
}

TEST_F (RenderTool, AnyLegalOutputNameWorks)
{
    // The hidden partial names once added 16 bytes or more to the output's.
    writeFloatWav (dir.getChildFile ("in.wav"), music (1, 4800, 48000), 48000);
    std::string accented;
    for (int i = 0; i < 120; ++i)
        accented += "\xc3\xa9";   // é: two bytes each
    for (const auto& base : { std::string (251, 'x'), std::string (235, 'y'), accented + "zzzzzzzzzzz" })
    {
        const auto r = run ({ path ("in.wav"), "-o", path (base + ".wav"), "--quiet" });
        EXPECT_EQ (0, r.exitCode) << base.size() << " bytes: " << r.err;
        EXPECT_TRUE (dir.getChildFile (juce::String::fromUTF8 ((base + ".wav").c_str())).existsAsFile()) << base.size();
        EXPECT_TRUE (dir.getChildFile (juce::String::fromUTF8 ((base + ".png").c_str())).existsAsFile()) << base.size();
        EXPECT_EQ (0, partialFiles (dir));
    }

    // The shortened partial name of a killed render is still found and
    // removed by the next render to that name.
    writeFloatWav (dir.getChildFile ("long.wav"), music (2, 48000 * 20, 48000), 48000);
    const auto name = path (std::string (251, 'k') + ".wav");
    const pid_t pid = startInShell (":", { path ("long.wav"), "-o", name, "--block", "1" }, "/dev/null");
    ASSERT_GT (pid, 0);
    ASSERT_TRUE (waitForPartialFiles (dir, 1));
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    ASSERT_EQ (1, partialFiles (dir));
    const auto r = run ({ path ("in.wav"), "-o", name });
    EXPECT_EQ (0, r.exitCode) << r.err;
    EXPECT_NE (std::string::npos, r.err.find ("removed 1 partial file")) << r.err;
    EXPECT_EQ (0, partialFiles (dir));
}
