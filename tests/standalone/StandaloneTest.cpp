// The standalone program run as a separate process in a real X window, on a
// machine without audio devices: what its window says, and that it quits with
// status 0 and its settings saved on SIGTERM, SIGINT and its close button,
// restoring them on the next start.
#include "StandaloneProgram.h"

namespace
{
struct QuitCase { const char* name; int signal; };
void PrintTo (const QuitCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class StandaloneQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P (StandaloneQuit, SaysNoDeviceQuitsWithStatusZeroAndKeepsItsSettings)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const auto& c = GetParam();
    const auto root = juce::File::createTempFile ("humbel-standalone");
    ASSERT_TRUE (root.createDirectory());
    Program program (root);   // removes the folder when done

    // Settings from an earlier run: a level the program would not choose.
    {
        auto settings = openSettings (program.settings());
        settings->setValue ("filterState", stateBlock (0.25).toBase64Encoding());
        ASSERT_TRUE (settings->save());
    }

    ASSERT_TRUE (program.start());
    juce::Image shot;
    snapshotDir.createDirectory();
    const auto shotFile = snapshotDir.getChildFile (juce::String ("standalone-") + c.name + ".png");
    const auto strip = program.waitForWindow (shotFile, shot);
    ASSERT_TRUE (strip.has_value()) << "no window with its notice strip on the screen (see " << shotFile.getFullPathName()
                                    << "); the program said:\n" << program.log();

    // The strip's text, compared with what it looks like when it is right.
    EXPECT_LE (differingShare (shot, *strip, "standalone-no-device"), 0.002) << "the strip does not say that no audio device is available; "
                             << "it is in " << shotFile.getFullPathName();

    // A change made in the window while it runs: Bass Boost, below the strip.
    click (strip->getBottomLeft() + juce::Point<int> (245, 550));
    ::usleep (500 * 1000);

    if (c.signal != 0)
    {
        ASSERT_EQ (0, ::kill (program.pid, c.signal));
    }
    else
    {
        // The close button at the right end of the title bar above the strip.
        click (strip->getTopRight() + juce::Point<int> (-14, -13));
    }

    const auto status = program.waitForExit();
    ASSERT_TRUE (status.has_value()) << "still running 20 s after " << c.name;
    EXPECT_EQ (0, *status) << c.name;

    ASSERT_TRUE (program.settings().existsAsFile());
    auto settings = openSettings (program.settings());
    EXPECT_TRUE (settings->containsKey ("windowX")) << "the window's position is saved";
    EXPECT_TRUE (settings->containsKey ("shouldMuteInput")) << "the audio settings are saved";
    EXPECT_TRUE (settings->getBoolValue ("shouldMuteInput", false)) << "the input stays muted";

    const auto state = savedState (*settings);
    ASSERT_NE (nullptr, state) << "the plug-in's state is saved";
    EXPECT_DOUBLE_EQ (0.25, state->getDoubleAttribute ("dbMain", -1.0)) << "the saved level was restored";
    EXPECT_EQ (1, state->getIntAttribute ("dbBoost", -1)) << "the change made in the window is kept";
    EXPECT_EQ (0, state->getIntAttribute ("dbBassOn", -1));

    // The next start takes up what this one saved, and keeps it again.
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow (shotFile, shot).has_value());
    ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
    EXPECT_EQ (std::optional<int> (0), program.waitForExit());
    const auto again = savedState (*openSettings (program.settings()));
    ASSERT_NE (nullptr, again);
    EXPECT_DOUBLE_EQ (0.25, again->getDoubleAttribute ("dbMain", -1.0));
    EXPECT_EQ (1, again->getIntAttribute ("dbBoost", -1));
}

INSTANTIATE_TEST_SUITE_P (Quit, StandaloneQuit,
                          ::testing::Values (QuitCase { "SIGTERM", SIGTERM }, QuitCase { "SIGINT", SIGINT },
                                             QuitCase { "SIGHUP", SIGHUP }, QuitCase { "close", 0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Standalone, WithADeviceTheInputStartsMutedUnmutesFromTheStripAndTheDeviceIsKept)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    // Two ALSA devices that take and give silence, played by no hardware.
    const juce::String alsa = R"(
        pcm.humbeltesta { type null hint { show on description "Humbel test device A" } }
        pcm.humbeltestb { type null hint { show on description "Humbel test device B" } }
    )";
    const auto root = juce::File::createTempFile ("humbel-standalone");
    ASSERT_TRUE (root.createDirectory());
    Program program (root, alsa);

    // The device chosen in an earlier run: the second one.
    {
        auto settings = openSettings (program.settings());
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "Humbel test device B");
        setup.setAttribute ("audioInputDeviceName", "Humbel test device B");
        settings->setValue ("audioSetup", &setup);
        ASSERT_TRUE (settings->save());
    }

    ASSERT_TRUE (program.start());
    juce::Image shot;
    snapshotDir.createDirectory();
    const auto shotFile = snapshotDir.getChildFile ("standalone-muted.png");
    const auto strip = program.waitForWindow (shotFile, shot);
    ASSERT_TRUE (strip.has_value()) << "no window with its notice strip on the screen (see " << shotFile.getFullPathName()
                                    << "); the program said:\n" << program.log();
    EXPECT_LE (differingShare (shot, *strip, "standalone-muted"), 0.002)
        << "the strip does not say that the input is muted and how to unmute it; see " << shotFile.getFullPathName();

    // Its button, at the right end.
    click ({ strip->getRight() - 5 - 38, strip->getCentreY() });
    ::usleep (700 * 1000);
    shot = screenshot (snapshotDir.getChildFile ("standalone-unmuted.png"));
    EXPECT_FALSE (findStrip (shot).has_value()) << "the strip goes once the input is unmuted";

    ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
    EXPECT_EQ (std::optional<int> (0), program.waitForExit());

    auto settings = openSettings (program.settings());
    EXPECT_FALSE (settings->getBoolValue ("shouldMuteInput", true)) << "unmuted stays unmuted";
    const auto setup = settings->getXmlValue ("audioSetup");
    ASSERT_NE (nullptr, setup) << "the device set-up is saved";
    EXPECT_EQ (juce::String ("Humbel test device B"), setup->getStringAttribute ("audioOutputDeviceName"));
    EXPECT_EQ (juce::String ("Humbel test device B"), setup->getStringAttribute ("audioInputDeviceName"));
}

TEST (Standalone, ADamagedSavedStateIsDroppedAndTheProgramStartsWithTheDefaults)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    // Sizes the framework's decoder would allocate as written: a negative one
    // throws at start-up, a huge one takes gigabytes.
    for (const char* damaged : { "-1.AB", "2000000000.AB" })
    {
        SCOPED_TRACE (damaged);
        const auto root = juce::File::createTempFile ("humbel-standalone");
        ASSERT_TRUE (root.createDirectory());
        Program program (root);
        {
            auto settings = openSettings (program.settings());
            settings->setValue ("filterState", damaged);
            ASSERT_TRUE (settings->save());
        }

        ASSERT_TRUE (program.start());
        juce::Image shot;
        snapshotDir.createDirectory();
        ASSERT_TRUE (program.waitForWindow (snapshotDir.getChildFile ("standalone-damaged-state.png"), shot).has_value())
            << "no window; the program said:\n" << program.log();
        ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
        EXPECT_EQ (std::optional<int> (0), program.waitForExit());

        const auto state = savedState (*openSettings (program.settings()));
        ASSERT_NE (nullptr, state) << "a fresh state replaces the damaged one";
        EXPECT_DOUBLE_EQ (1.0, state->getDoubleAttribute ("dbMain", -1.0)) << "the default level";
    }
}

class StandaloneIgnoredSignal : public ::testing::TestWithParam<QuitCase> {};

// nohup ignores SIGHUP; a shell starting a background job ignores SIGINT.
// The framework puts a SIGINT handler of its own in place before the program
// is initialised, so the ignore must be seen before the framework starts.
TEST_P (StandaloneIgnoredSignal, ASignalIgnoredAtStartDoesNotEndIt)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const auto& c = GetParam();
    const auto root = juce::File::createTempFile ("humbel-standalone");
    ASSERT_TRUE (root.createDirectory());
    Program program (root);

    ASSERT_TRUE (program.start (c.signal));
    juce::Image shot;
    snapshotDir.createDirectory();
    ASSERT_TRUE (program.waitForWindow (snapshotDir.getChildFile (juce::String ("standalone-ignored-") + c.name + ".png"), shot).has_value())
        << "no window; the program said:\n" << program.log();

    // Twice: a first signal that only reset a handler would let the second end it.
    ASSERT_EQ (0, ::kill (program.pid, c.signal));
    ::usleep (300 * 1000);
    if (program.pid > 0)
        ::kill (program.pid, c.signal);
    EXPECT_EQ (std::nullopt, program.waitForExit (2000)) << "ended by " << c.name << ", which it was started to ignore";

    if (program.pid > 0)
    {
        ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
        EXPECT_EQ (std::optional<int> (0), program.waitForExit());
    }
}

INSTANTIATE_TEST_SUITE_P (Ignored, StandaloneIgnoredSignal,
                          ::testing::Values (QuitCase { "SIGHUP", SIGHUP }, QuitCase { "SIGINT", SIGINT }),
                          [] (const auto& info) { return std::string (info.param.name); });

struct DamagedCase { const char* name; const char* text; };
void PrintTo (const DamagedCase& c, std::ostream* os) { *os << c.name; }

class StandaloneDamagedSettings : public ::testing::TestWithParam<DamagedCase> {};

TEST_P (StandaloneDamagedSettings, AreKeptAsideNotOverwrittenAndTheProgramStarts)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const auto root = juce::File::createTempFile ("humbel-standalone");
    ASSERT_TRUE (root.createDirectory());
    Program program (root);

    const juce::String edited (GetParam().text);
    ASSERT_TRUE (program.settings().replaceWithText (edited, false, false, "\n"));

    ASSERT_TRUE (program.start());
    juce::Image shot;
    snapshotDir.createDirectory();
    ASSERT_TRUE (program.waitForWindow (snapshotDir.getChildFile ("standalone-damaged-settings.png"), shot).has_value())
        << "no window; the program said:\n" << program.log();
    ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
    EXPECT_EQ (std::optional<int> (0), program.waitForExit());

    const auto kept = program.configHome().getChildFile ("Humbel.settings.damaged");
    ASSERT_TRUE (kept.existsAsFile()) << "the program said:\n" << program.log();
    EXPECT_EQ (edited, kept.loadFileAsString()) << "the unreadable file is kept as it was";
    EXPECT_TRUE (program.log().contains (kept.getFullPathName())) << "the program says where it is";

    auto settings = openSettings (program.settings());
    EXPECT_TRUE (settings->isValidFile());
    EXPECT_TRUE (settings->containsKey ("windowX")) << "a fresh settings file is written";

    // A second start reads the fresh file and moves nothing.
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow (snapshotDir.getChildFile ("standalone-damaged-settings.png"), shot).has_value());
    ASSERT_EQ (0, ::kill (program.pid, SIGTERM));
    EXPECT_EQ (std::optional<int> (0), program.waitForExit());
    EXPECT_EQ (1, program.configHome().getNumberOfChildFiles (juce::File::findFiles, "Humbel.settings.damaged*"));
    EXPECT_EQ (edited, kept.loadFileAsString());
}

// The framework's XML parser loops for ever on a processing instruction inside
// an element, whether in the file or in a value parsed later; the file must
// be refused before it gets there.
INSTANTIATE_TEST_SUITE_P (Settings, StandaloneDamagedSettings, ::testing::Values (
    // A hand edit that broke the XML: the device set-up in it is the user's.
    DamagedCase { "BrokenByHand", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
                                  "    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Studio\"\n</PROPERTIES>\n" },
    DamagedCase { "InstructionInTheFile", "<PROPERTIES><?pi?>text</PROPERTIES>" },
    DamagedCase { "InstructionInTheDeviceSetup", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                  "  <VALUE name=\"audioSetup\" val=\"&lt;PROPERTIES&gt;&lt;?pi?&gt;text&lt;/PROPERTIES&gt;\"/>\n</PROPERTIES>\n" },
    DamagedCase { "InstructionInAnotherValue", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                  "  <VALUE name=\"windowX\" val=\"&lt;A&gt;&lt;?pi?&gt;text&lt;/A&gt;\"/>\n</PROPERTIES>\n" },
    DamagedCase { "NegativeStateSize", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                  "  <VALUE name=\"filterState\" val=\"-1.AB\"/>\n</PROPERTIES>\n" }),
    [] (const auto& info) { return std::string (info.param.name); });
