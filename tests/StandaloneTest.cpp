// The standalone program run as a separate process in a real X window, on a
// machine without audio devices: what its window says, and that it quits with
// status 0 and its settings saved on SIGTERM, SIGINT and its close button,
// restoring them on the next start.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const auto referenceDir = juce::File (HUMBEL_TEST_REFERENCES);
const auto snapshotDir = juce::File (HUMBEL_SNAPSHOT_DIR);

// The strip above the plug-in: its background, and its 1-pixel bottom line.
const juce::Colour stripColour = juce::Colours::lightgoldenrodyellow;
const juce::Colour stripLineColour = juce::Colours::darkgoldenrod;

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue()) < 12;
}

juce::Image screenshot (const juce::File& file)
{
    file.deleteFile();
    const auto command = "import -window root '" + file.getFullPathName() + "' 2>/dev/null";
    if (std::system (command.toRawUTF8()) != 0)
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}

// The strip's bounds: the widest run of its colour on the first row that has
// one, down to its bottom line.
std::optional<juce::Rectangle<int>> findStrip (const juce::Image& shot)
{
    for (int y = 0; y < shot.getHeight(); ++y)
    {
        int start = -1, bestStart = -1, bestLength = 0;
        for (int x = 0; x <= shot.getWidth(); ++x)
        {
            const bool in = x < shot.getWidth() && shot.getPixelAt (x, y) == stripColour;
            if (in && start < 0) start = x;
            if (! in && start >= 0)
            {
                if (x - start > bestLength) { bestLength = x - start; bestStart = start; }
                start = -1;
            }
        }

        if (bestLength < 300)
            continue;

        for (int bottom = y; bottom < shot.getHeight(); ++bottom)
            if (near (shot.getPixelAt (bestStart + 1, bottom), stripLineColour))
                return juce::Rectangle<int> (bestStart, y, bestLength, bottom + 1 - y);

        return std::nullopt;
    }
    return std::nullopt;
}

// Share of pixels of the area that differ from the reference image in
// tests/references. On a mismatch the area as shown is written to the
// snapshots folder as <name>-actual.png.
double differingShare (const juce::Image& shot, juce::Rectangle<int> area, const juce::String& name)
{
    const auto reference = juce::ImageFileFormat::loadFrom (referenceDir.getChildFile (name + ".png"));
    double share = 1.0;

    if (reference.getWidth() == area.getWidth() && reference.getHeight() == area.getHeight())
    {
        int differing = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (! near (shot.getPixelAt (area.getX() + x, area.getY() + y), reference.getPixelAt (x, y)))
                    ++differing;
        share = (double) differing / (double) (area.getWidth() * area.getHeight());
    }

    if (share > 0.002)
    {
        const auto actual = snapshotDir.getChildFile (name + "-actual.png");
        actual.deleteFile();
        juce::FileOutputStream out (actual);
        juce::PNGImageFormat().writeImageToStream (shot.getClippedImage (area), out);
    }
    return share;
}

// A real click, through the X server's test extension.
void click (juce::Point<int> where)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (nullptr, display);
    XTestFakeMotionEvent (display, -1, where.x, where.y, CurrentTime);
    XSync (display, False);
    ::usleep (100 * 1000);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    ::usleep (100 * 1000);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
}

juce::MemoryBlock stateBlock (double level)
{
    juce::XmlElement xml ("MYPLUGINSETTINGS");
    xml.setAttribute ("dbEnable", 1);
    xml.setAttribute ("dbMain", level);
    xml.setAttribute ("dbBassOff", 0);
    xml.setAttribute ("dbBassOn", 1);
    xml.setAttribute ("dbBoost", 0);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// The program with a home and configuration folder of its own, no JACK server
// to find and an ALSA configuration of the test's: empty, so it sees no audio
// device even on a machine that has one, or with devices that play nowhere.
struct Program
{
    explicit Program (const juce::File& root, const juce::String& alsaConfiguration = {}) : root (root)
    {
        home().createDirectory();
        configHome().createDirectory();
        root.getChildFile ("alsa.conf").replaceWithText (alsaConfiguration);
    }

    juce::File home() const       { return root.getChildFile ("home"); }
    juce::File configHome() const { return root.getChildFile ("config"); }
    juce::File settings() const   { return configHome().getChildFile ("Humbel.settings"); }

    // ignoredSignal: started with that signal ignored, as nohup (SIGHUP) or a
    // shell's background job (SIGINT) starts a program.
    bool start (int ignoredSignal = 0)
    {
        const auto log = root.getChildFile ("program.log").getFullPathName();
        const juce::StringArray environment {
            "HOME=" + home().getFullPathName(),
            "XDG_CONFIG_HOME=" + configHome().getFullPathName(),
            "DISPLAY=" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}),
            "XAUTHORITY=" + juce::SystemStats::getEnvironmentVariable ("XAUTHORITY", {}),
            "PATH=/usr/bin:/bin",
            "ALSA_CONFIG_PATH=" + root.getChildFile ("alsa.conf").getFullPathName(),
            "JACK_NO_START_SERVER=1",
            "JACK_DEFAULT_SERVER=humbel-test-no-server",
        };

        pid = ::fork();
        if (pid < 0)
            return false;

        if (pid == 0)
        {
            std::vector<std::string> env;
            for (auto& e : environment) env.push_back (e.toStdString());
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back (e.data());
            envp.push_back (nullptr);

            if (FILE* f = std::freopen (log.toRawUTF8(), "w", stdout)) { (void) f; ::dup2 (1, 2); }
            if (ignoredSignal != 0)
                ::signal (ignoredSignal, SIG_IGN);
            char* argv[] = { const_cast<char*> (HUMBEL_STANDALONE_PATH), nullptr };
            ::execve (HUMBEL_STANDALONE_PATH, argv, envp.data());
            ::_exit (127);
        }
        return true;
    }

    // The exit status, or nothing if the program has not ended in time (then
    // it is killed).
    std::optional<int> waitForExit (int timeoutMs = 20000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            ::usleep (50 * 1000);
        }
        return std::nullopt;
    }

    ~Program()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        root.deleteRecursively();
    }

    juce::String log() const { return root.getChildFile ("program.log").loadFileAsString(); }

    // The window once it shows its strip, with the strip's bounds.
    std::optional<juce::Rectangle<int>> waitForWindow (const juce::File& shotFile, juce::Image& shot)
    {
        for (int attempt = 0; attempt < 120; ++attempt)
        {
            shot = screenshot (shotFile);
            if (shot.isValid())
                if (auto strip = findStrip (shot))
                {
                    ::usleep (500 * 1000);   // the rest of the first paint
                    shot = screenshot (shotFile);
                    return findStrip (shot);
                }
            ::usleep (250 * 1000);
        }
        return std::nullopt;
    }

    juce::File root;
    pid_t pid = -1;
};

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile> (file, options);
}

std::unique_ptr<juce::XmlElement> savedState (const juce::PropertiesFile& settings)
{
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (settings.getValue ("filterState")) || block.getSize() == 0)
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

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
