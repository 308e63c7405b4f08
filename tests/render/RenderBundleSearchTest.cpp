// Where humbel-render finds the bundle when no --plugin is given: the user's
// ~/.vst3 first, and the build tree only for the program run from it.
#include "RenderToolFixture.h"

using namespace RenderToolFixture;

namespace
{
// Runs the tool without --plugin, with HOME pointing at the given folder.
Result runWithHome (const juce::File& program, const juce::File& home, const juce::File& dir, const std::string& output)
{
    // Both output streams go to files in the test folder so they can be read back after the run.
    const auto out = dir.getChildFile ("stdout.txt"), err = dir.getChildFile ("stderr.txt");
    // HOME is set for this command alone, exec makes the shell's status the tool's, and no input
    // path is passed.
    const auto cmd = "HOME='" + home.getFullPathName().toStdString() + "' exec '" + program.getFullPathName().toStdString()
                     + "' -q -o '" + output + "' > '" + out.getFullPathName().toStdString() + "' 2> '"
                     + err.getFullPathName().toStdString() + "'";
    const int status = std::system (cmd.c_str());
    // The status is -1 when the tool did not exit normally, for example when a signal killed it.
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, readText (out), readText (err) };
}

bool installedSystemWide()
{
    // A copy run outside the build tree would find either of these bundles and succeed, hiding the
    // failure that test expects.
    return juce::File ("/usr/lib/vst3/Humbel.vst3").exists() || juce::File ("/usr/local/lib/vst3/Humbel.vst3").exists();
}
}

TEST_F (RenderTool, TheUsersVst3FolderComesFirst)
{
    // A broken bundle there is taken, and refused, before any other.
    const auto home = dir.getChildFile ("home");
    const auto bundle = home.getChildFile (".vst3/Humbel.vst3");
    // A bundle laid out as for 64-bit Linux whose library is only text, so loading it must fail.
    ASSERT_TRUE (bundle.getChildFile ("Contents/x86_64-linux").createDirectory());
    ASSERT_TRUE (bundle.getChildFile ("Contents/x86_64-linux/Humbel.so").replaceWithText ("not a library"));

    // Failing with this bundle's path shows that ~/.vst3 was tried before the build tree's bundle.
    const auto r = runWithHome (juce::File (HUMBEL_RENDER_PATH), home, dir, path ("a.wav"));
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, r.err.find ("cannot load the plug-in")) << r.err;
    EXPECT_NE (std::string::npos, r.err.find (bundle.getFullPathName().toStdString())) << r.err;
    // Nothing is written when the plug-in cannot load.
    EXPECT_FALSE (dir.getChildFile ("a.wav").exists());
}

TEST_F (RenderTool, TheProgramInItsBuildTreeFallsBackToTheBuildTreesBundle)
{
    const auto home = dir.getChildFile ("empty-home");
    // An empty home has no ~/.vst3 bundle to find.
    ASSERT_TRUE (home.createDirectory());

    const auto r = runWithHome (juce::File (HUMBEL_RENDER_PATH), home, dir, path ("a.wav"));
    EXPECT_EQ (0, r.exitCode) << r.err;
    EXPECT_TRUE (dir.getChildFile ("a.wav").existsAsFile());
}

TEST_F (RenderTool, ACopyOutsideTheBuildTreeNeverReachesIntoIt)
{
    if (installedSystemWide())
        GTEST_SKIP() << "a bundle is installed in /usr/lib/vst3 or /usr/local/lib/vst3";

    const auto home = dir.getChildFile ("empty-home");
    ASSERT_TRUE (home.createDirectory());
    const auto copy = dir.getChildFile ("humbel-render");
    // Copied out of the build tree, the program must not use the build tree's bundle.
    ASSERT_TRUE (juce::File (HUMBEL_RENDER_PATH).copyFileTo (copy));
    ASSERT_TRUE (copy.setExecutePermission (true));

    const auto r = runWithHome (copy, home, dir, path ("a.wav"));
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, r.err.find ("no Humbel.vst3 in ~/.vst3, /usr/lib/vst3 or /usr/local/lib/vst3")) << r.err;
    // The failed search is reported on a single line.
    EXPECT_EQ (1, std::count (r.err.begin(), r.err.end(), '\n')) << "one line: " << r.err;
    EXPECT_FALSE (dir.getChildFile ("a.wav").exists());
}
