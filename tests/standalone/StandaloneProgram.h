#pragma once

// The standalone program run as a separate process in a real X window, with
// a home and configuration folder of its own: starting it, its window's
// notice strip found on the screen, real clicks, and its settings file.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// A real click (button 1, or 3 for the right one), through the X server's
// test extension.
void click (juce::Point<int> where, unsigned int button = 1)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (nullptr, display);
    XTestFakeMotionEvent (display, -1, where.x, where.y, CurrentTime);
    XSync (display, False);
    ::usleep (100 * 1000);
    XTestFakeButtonEvent (display, button, True, CurrentTime);
    XSync (display, False);
    ::usleep (100 * 1000);
    XTestFakeButtonEvent (display, button, False, CurrentTime);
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
// to find (unless jackServer names the test's own) and an ALSA configuration
// of the test's: empty, so it sees no audio device even on a machine that has
// one, or with devices that play nowhere.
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
            "JACK_DEFAULT_SERVER=" + (jackServer.isNotEmpty() ? jackServer : juce::String ("humbel-test-no-server")),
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
    juce::String jackServer;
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

} // namespace
