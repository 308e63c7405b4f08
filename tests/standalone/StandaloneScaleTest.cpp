// The standalone program on a desktop scaled to 200 %, in an X server of the
// test's own (see tests/CMakeLists.txt): the framework finds the desktop's
// scale where a GNOME desktop keeps it (the scaling factor read through
// gsettings, here from a keyfile) or, without gsettings, from the screen's
// DPI (192), and only once a window manager has published the work area. The
// window must then be twice the size and drawn from the enlarged artwork.
#include <juce_gui_basics/juce_gui_basics.h>

#include "../support/ScreenComparison.h"

#include <gtest/gtest.h>

#include <cstdlib>

// WorkArea.cpp: what a window manager does, publishing the work area.
bool publishWorkArea();

namespace
{
juce::String run (const juce::String& command)
{
    juce::ChildProcess p;
    return p.start (command) ? p.readAllProcessOutput() : juce::String();
}

// The top-level window titled "Humbel": its X id and size, if shown.
std::optional<std::pair<juce::String, juce::Rectangle<int>>> findWindow()
{
    for (const auto& line : juce::StringArray::fromLines (run ("xwininfo -root -tree")))
        if (line.contains ("\"Humbel\": (") )
        {
            auto tokens = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (")", false, false).trim(), " ", "");
            tokens.removeEmptyStrings();
            const auto size = tokens[0].upToFirstOccurrenceOf ("+", false, false);
            const int w = size.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            const int h = size.fromFirstOccurrenceOf ("x", false, false).getIntValue();
            return std::make_pair (line.trim().upToFirstOccurrenceOf (" ", false, false), juce::Rectangle<int> (w, h));
        }
    return {};
}
} // namespace

TEST (Standalone, DesktopAtTwoHundredPercentDrawsTheWindowFromTheEnlargedArtwork)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("humbel-desktop", "", false);
    const auto keyfile = home.getChildFile (".config/glib-2.0/settings/keyfile");
    ASSERT_TRUE (keyfile.getParentDirectory().createDirectory());
    ASSERT_TRUE (keyfile.replaceWithText ("[org/gnome/desktop/interface]\nscaling-factor=uint32 2\n"));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("GSETTINGS_BACKEND", "keyfile", 1);
    ASSERT_TRUE (publishWorkArea());

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { HUMBEL_STANDALONE_PATH }, 0));

    std::optional<std::pair<juce::String, juce::Rectangle<int>>> window;
    for (int i = 0; i < 200 && ! (window = findWindow()).has_value(); ++i)
        juce::Thread::sleep (50);
    juce::Thread::sleep (1500);   // the first paints
    window = findWindow();

    juce::Image shot;
    if (window.has_value())
    {
        const auto file = juce::File (HUMBEL_SNAPSHOT_DIR).getChildFile ("standalone-desktop-200.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        const auto said = run ("import -window " + window->first + " " + file.getFullPathName());
        EXPECT_TRUE (said.isEmpty()) << said;
        shot = juce::ImageFileFormat::loadFrom (file);
    }

    program.kill();
    home.deleteRecursively();

    ASSERT_TRUE (window.has_value()) << "the program shows its window";
    EXPECT_GE (window->second.getWidth(), 700) << "the desktop's scale doubles the window";
    ASSERT_TRUE (shot.isValid());
    ASSERT_GE (shot.getWidth(), 700);
    ASSERT_GE (shot.getHeight(), 1144);

    // The window's frame (title bar, notices) sits above the editor; find the
    // editor by its logo, then compare.
    const auto sharp = resampled (logoOverPanel ("_2x"), 700, 1144), small = resampled (logoOverPanel (""), 700, 1144);
    const juce::Rectangle<int> logo (370, 22, 260, 94);
    juce::Point<int> best;
    double bestDifference = 1e9;
    for (int oy = 0; oy <= shot.getHeight() - 1144; ++oy)
        for (int ox = 0; ox <= shot.getWidth() - 700; ++ox)
            if (const double d = meanDifference (shot, { ox, oy }, sharp, logo, 3); d < bestDifference)
                bestDifference = d, best = { ox, oy };

    const double toSharp = meanDifference (shot, best, sharp, logo, 1);
    const double toSmall = meanDifference (shot, best, small, logo, 1);
    EXPECT_LT (toSharp, 0.5) << "the enlarged artwork reaches the screen pixel for pixel (editor at " << best.toString() << ")";
    EXPECT_LT (toSharp, 0.25 * toSmall) << toSharp << " from the enlarged artwork, " << toSmall << " from the plain one enlarged";
}
