// The built bundle's window at a host's content scale, through the
// framework's VST3 hosting, in a real X window: its size, its pixels on the
// screen against the enlarged artwork, and the user's zoom on top.
#include "PluginHost.h"
#include "../support/ScreenComparison.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A settings folder of the test's own, so the user's zoom stays out.
struct HostScaleFixture : ::testing::Test
{
    // The constructor creates the settings subfolder and points XDG_CONFIG_HOME at the temporary
    // folder before any test body runs, so every path the plugin resolves under that variable
    // lands here; setZoom writes into the subfolder, so it has to exist first.
    HostScaleFixture()
    {
        configHome.getChildFile ("Humbel").createDirectory();
        setenv ("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    }

    // The variable is cleared before the folder is deleted, so nothing after the test can resolve
    // a path into the removed directory.
    ~HostScaleFixture() override
    {
        unsetenv ("XDG_CONFIG_HOME");
        configHome.deleteRecursively();
    }

    // Replaces the whole settings file with one zoom line; the zoom test writes 150 before it
    // loads the plugin.
    void setZoom (int percent)
    {
        configHome.getChildFile ("Humbel/window.settings").replaceWithText ("zoom=" + juce::String (percent) + "\n");
    }

    // Opens the window at the content scale, shown at the screen's top left.
    std::unique_ptr<juce::AudioProcessorEditor> openAt (juce::AudioPluginInstance& plugin, float contentScale)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        // A non-fatal check, because gtest's fatal assertions only work in functions returning
        // void; the null editor goes back to the caller, which asserts on it.
        EXPECT_NE (nullptr, editor);
        if (editor == nullptr)
            return editor;
        // The scale is set before the window goes on the desktop, and the tests expect
        // getLocalBounds to come back multiplied by it.
        editor->setScaleFactor (contentScale);
        editor->addToDesktop (0);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        // 400 ms of message loop lets the window map and paint before the caller reads its bounds
        // or takes a screenshot.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        return editor;
    }

    // A name not yet taken in the temporary folder, so one fixture never reuses another's
    // settings.
    juce::File configHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("humbel-host-config", "", false);
};
} // namespace

TEST_F (HostScaleFixture, ContentScaleDrawsTheWindowFromTheEnlargedArtwork)
{
    // Both scales need a real window on screen, so the test is skipped without a display.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    juce::String error;
    // 48 kHz and 256-sample blocks; on failure the error text is printed by the assertion below.
    auto plugin = PluginHost::load (juce::File (HUMBEL_BUILD_TREE_VST3), 48000.0, 256, error);
    ASSERT_NE (nullptr, plugin) << error;

    const auto folder = juce::File (HUMBEL_SNAPSHOT_DIR);
    folder.createDirectory();
    // The "_2x" artwork and the plain one, each with the logo composed over the panel, are the two
    // candidates the screenshot is measured against.
    const auto sharp = logoOverPanel ("_2x"), small = logoOverPanel ("");

    for (const float scale : { 2.0f, 1.5f })
    {
        auto editor = openAt (*plugin, scale);
        ASSERT_NE (nullptr, editor);
        // Base size 350x572: at 2 it is 700x1144, and at 1.5 it is 525x858.
        const int width = juce::roundToInt (350 * scale), height = juce::roundToInt (572 * scale);
        EXPECT_EQ (juce::Rectangle<int> (width, height), editor->getLocalBounds()) << "the host's window holds the scaled window";

        // The screen may be lower than the window: the top part is enough.
        const auto shot = screenshot (folder.getChildFile ("host-editor-scale-" + juce::String (juce::roundToInt (scale * 100)) + ".png"),
                                      width, std::min (height, 1000));
        ASSERT_TRUE (shot.isValid());

        // Both references are stretched to the window's size, so the only thing that separates
        // them is the resolution of the source artwork.
        const auto expected = resampled (sharp, width, height), blurred = resampled (small, width, height);
        // The logo box in base coordinates, scaled and rounded outwards: at 1.5 the box (277.5,
        // 16.5, 195, 70.5) becomes (277, 16, 196, 71); at 2 it is (370, 22, 260, 94).
        const auto logo = juce::Rectangle<int> (185, 11, 130, 47).toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
        const double toSharp = meanDifference (shot, {}, expected, logo), toSmall = meanDifference (shot, {}, blurred, logo);
        // The screen must be at least four times closer to the enlarged sharp artwork than to the
        // plain one.
        EXPECT_LT (toSharp, 0.25 * toSmall) << "at " << scale << ": " << toSharp << " from the enlarged artwork, "
                                             << toSmall << " from the plain one enlarged";
        if (scale == 2.0f)
            EXPECT_LT (toSharp, 0.5) << "at 2 the artwork reaches the screen pixel for pixel";

        // The window is destroyed and the loop pumped, so it is gone before the next scale opens
        // another one on the same spot.
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
}

TEST_F (HostScaleFixture, UserZoomMultipliesTheContentScale)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    // The zoom is written before the plugin is loaded.
    setZoom (150);
    juce::String error;
    auto plugin = PluginHost::load (juce::File (HUMBEL_BUILD_TREE_VST3), 48000.0, 256, error);
    ASSERT_NE (nullptr, plugin) << error;

    // The session state is taken before any window opens and compared after both have closed.
    juce::MemoryBlock before;
    plugin->getStateInformation (before);

    // The expected sizes are base × zoom × content scale: 350x572 × 1.5 = 525x858 at 1, and twice
    // that at 2.
    for (const auto& [contentScale, width, height] : { std::tuple { 1.0f, 525, 858 }, std::tuple { 2.0f, 1050, 1716 } })
    {
        auto editor = openAt (*plugin, contentScale);
        ASSERT_NE (nullptr, editor);
        EXPECT_EQ (juce::Rectangle<int> (width, height), editor->getLocalBounds()) << "content scale " << contentScale;
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_EQ (before, after) << "the zoom is not part of the session";
}
