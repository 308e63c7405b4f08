// The built bundle's window, opened through the framework's VST3 hosting,
// against an update site on loopback that always reports a newer version:
// built with the update check it asks once and shows the badge; built with
// HUMBEL_UPDATE_CHECK=OFF it asks nothing and shows no badge.
#include "PluginHost.h"
#include "../support/ScreenComparison.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr bool builtToAsk = HUMBEL_UPDATE_CHECK_BUILT != 0;

struct LoopbackSite
{
    LoopbackSite()
    {
        const juce::String site = HUMBEL_TEST_SITE;
        port = site.fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("/", false, false);
        started = site.startsWith ("http://127.0.0.1:")
               && process.start (juce::StringArray { "python3", HUMBEL_UPDATE_SERVER, "--port", port, "--lifetime", "120" });

        char ready[5] = {};
        started = started && process.readProcessOutput (ready, 5) == 5 && juce::String (ready, 5) == "ready";
    }

    ~LoopbackSite() { process.kill(); }

    juce::String control (const juce::String& pathAndQuery) const
    {
        return juce::URL (juce::String (HUMBEL_TEST_SITE) + pathAndQuery).readEntireTextStream();
    }

    juce::String port;
    juce::ChildProcess process;
    bool started = false;
};
} // namespace

TEST (UpdateSwitch, TheWindowAsksAndShowsTheBadgeOnlyWhenBuiltTo)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    LoopbackSite site;
    ASSERT_TRUE (site.started) << "the update stand-in did not start on " << HUMBEL_TEST_SITE;
    site.control ("__mode?mode=202&delay=0");
    site.control ("__reset");

    juce::String error;
    auto plugin = PluginHost::load (juce::File (HUMBEL_BUILD_TREE_VST3), 48000.0, 512, error);
    ASSERT_NE (nullptr, plugin) << error;

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (nullptr, editor);
    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);

    // Loopback answers at once; the window shows an answer on its next tick.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

    const auto folder = juce::File (HUMBEL_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto shot = screenshot (folder.getChildFile (builtToAsk ? "update-switch-on.png" : "update-switch-off.png"));
    ASSERT_TRUE (shot.isValid());
    // The panel as composed where the badge would be: the background and the
    // logo, which reaches under the badge's corner.
    const auto background = artworkImage ("background.png");
    const auto panel = logoOverPanel();

    const auto requests = juce::JSON::parse (site.control ("__log"));
    const auto badgeArea = juce::Rectangle<int> (320, 6, 24, 24);

    EXPECT_GT (likeness (shot, background, { 0, 60, 60, 450 }), 0.9) << "the window is drawn";

    if (builtToAsk)
    {
        EXPECT_EQ (1, requests.size()) << "one query per opening";
        EXPECT_LT (likeness (shot, panel, badgeArea), 0.5) << "the badge shows";
    }
    else
    {
        EXPECT_EQ (0, requests.size()) << "nothing is asked: " << juce::JSON::toString (requests);
        EXPECT_GT (likeness (shot, panel, badgeArea), 0.98) << "no badge";
    }

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
