// The standalone program at the user's zoom of 200 % (the editor's menu,
// kept in the user's window.settings), run as a separate process in a real X
// window: the window's own parts around the plug-in (the title bar with its
// Options button, the strip and its button) grow with the plug-in, so that
// the window is the one at 100 % drawn at twice the size.
#include "StandaloneProgram.h"
#include "../support/ScreenComparison.h"

#include <X11/keysym.h>

namespace
{
// The parts drawn on the area's background, left to right: runs of columns
// with something on them, closer than `gap` merged (the letters of a line,
// the words of a notice), each with the rows it reaches.
std::vector<juce::Rectangle<int>> partsOn (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour background, int gap)
{
    std::vector<juce::Rectangle<int>> parts;
    int lastColumn = -1000;
    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        int top = -1, bottom = -1;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (! near (shot.getPixelAt (x, y), background))
            {
                if (top < 0) top = y;
                bottom = y + 1;
            }
        if (top < 0)
            continue;

        const juce::Rectangle<int> column (x, top, 1, bottom - top);
        if (x - lastColumn > gap || parts.empty())
            parts.push_back (column);
        else
            parts.back() = parts.back().getUnion (column);
        lastColumn = x;
    }
    return parts;
}

// Each pixel the mean of a 2 x 2 block of the area.
juce::Image halved (const juce::Image& shot, juce::Rectangle<int> area)
{
    juce::Image out (juce::Image::RGB, area.getWidth() / 2, area.getHeight() / 2, false);
    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x)
        {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const auto c = shot.getPixelAt (area.getX() + 2 * x + dx, area.getY() + 2 * y + dy);
                    r += c.getRed(), g += c.getGreen(), b += c.getBlue();
                }
            out.setPixelAt (x, y, juce::Colour ((juce::uint8) ((r + 2) / 4), (juce::uint8) ((g + 2) / 4), (juce::uint8) ((b + 2) / 4)));
        }
    return out;
}

// A real right-click, then keys, through the X server's test extension.
void rightClickThenKeys (juce::Point<int> where, const std::vector<KeySym>& keys)
{
    click (where, 3);
    ::usleep (700 * 1000);   // the menu opens
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (nullptr, display);
    for (const auto key : keys)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
        ::usleep (200 * 1000);
    }
    XCloseDisplay (display);
}

// The window's own parts above the plug-in, as drawn at one zoom: the title
// bar and the strip, from the inner corner of the window's frame.
struct Decorations
{
    juce::Image shot;
    juce::Point<int> corner;             // inside the frame, where the title bar starts
    juce::Rectangle<int> titleBar, strip;
    std::vector<juce::Rectangle<int>> parts;   // on the title bar, then on the strip
};

struct ZoomCase { const char* name; const char* alsa; };
void PrintTo (const ZoomCase& c, std::ostream* os) { *os << c.name; }

// The program started at the zoom `percent`; with `chosen`, that zoom is
// then chosen in the editor's menu (its items in order: 100, 150, 200 %).
std::optional<Decorations> decorationsAtZoom (const ZoomCase& c, int percent, int chosen = 0)
{
    const auto root = juce::File::createTempFile ("humbel-standalone");
    if (! root.createDirectory())
        return std::nullopt;
    Program program (root, c.alsa);

    // The zoom as the editor's menu saves it, and the window at the screen's
    // top-left (its saved position), where the enlarged one fits from its top.
    program.configHome().getChildFile ("Humbel").createDirectory();
    program.configHome().getChildFile ("Humbel/window.settings").replaceWithText ("zoom=" + juce::String (percent) + "\n");
    {
        auto settings = openSettings (program.settings());
        settings->setValue ("windowX", 0);
        settings->setValue ("windowY", 0);
        // The second of the test's ALSA devices, where it has any.
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "Humbel test device B");
        setup.setAttribute ("audioInputDeviceName", "Humbel test device B");
        settings->setValue ("audioSetup", &setup);
        settings->save();
    }

    if (! program.start())
        return std::nullopt;

    Decorations d;
    snapshotDir.createDirectory();
    const auto shotFile = snapshotDir.getChildFile (juce::String ("standalone-zoom-") + c.name + "-" + juce::String (percent)
                                                    + (chosen != 0 ? "-to-" + juce::String (chosen) : juce::String()) + ".png");
    auto strip = program.waitForWindow (shotFile, d.shot);

    if (strip.has_value() && chosen != 0)
    {
        // On the panel below the strip, clear of its buttons.
        std::vector<KeySym> keys (chosen == 100 ? 1 : chosen == 150 ? 2 : 3, XK_Down);
        keys.push_back (XK_Return);
        rightClickThenKeys (strip->getBottomLeft() + juce::Point<int> (150, 60), keys);
        ::usleep (1000 * 1000);   // the window resized and painted
        d.shot = screenshot (shotFile);
        strip = findStrip (d.shot);
    }
    ::kill (program.pid, SIGTERM);
    program.waitForExit();
    if (! strip.has_value())
        return std::nullopt;

    // The frame is as thick on every side; the strip starts inside it.
    const int frame = strip->getX();
    d.corner = { frame, frame };
    d.titleBar = juce::Rectangle<int> (d.corner, strip->getTopRight());
    d.strip = strip->withTrimmedBottom (1);   // less its bottom line

    const int scale = (chosen != 0 ? chosen : percent) / 100;
    d.parts = partsOn (d.shot, d.titleBar, d.shot.getPixelAt (d.corner.x, d.corner.y), 8 * scale);
    for (const auto& p : partsOn (d.shot, d.strip, stripColour, 8 * scale))
        d.parts.push_back (p);
    return d;
}

// The larger window's title bar, strip and every part on them at twice the
// size of the smaller one's, and its picture reduced 2:1 the smaller one's.
void expectTwiceTheSize (const Decorations& small, const Decorations& large, const juce::String& name)
{
    // Every part's bounds, from the frame's inner corner, doubled (within a
    // pixel or two: text is laid out anew at its size).
    const auto doubled = [] (juce::Rectangle<int> r, juce::Point<int> from, juce::Point<int> to)
    {
        return juce::Rectangle<int> (to.x + 2 * (r.getX() - from.x), to.y + 2 * (r.getY() - from.y), 2 * r.getWidth(), 2 * r.getHeight());
    };
    const auto within = [] (juce::Rectangle<int> a, juce::Rectangle<int> b, int tolerance)
    {
        return std::abs (a.getX() - b.getX()) <= tolerance && std::abs (a.getY() - b.getY()) <= tolerance
            && std::abs (a.getRight() - b.getRight()) <= tolerance && std::abs (a.getBottom() - b.getBottom()) <= tolerance;
    };

    EXPECT_EQ (doubled (small.titleBar, small.corner, large.corner).toString(), large.titleBar.toString()) << "the title bar";
    EXPECT_EQ (doubled (small.strip, small.corner, large.corner).toString(), large.strip.toString()) << "the strip";

    ASSERT_GE (small.parts.size(), 5u) << "Options, the title, the window's buttons, the notice and its button";
    ASSERT_EQ (small.parts.size(), large.parts.size()) << "the same parts at both zooms";
    for (size_t i = 0; i < small.parts.size(); ++i)
    {
        const auto expected = doubled (small.parts[i], small.corner, large.corner);
        EXPECT_TRUE (within (large.parts[i], expected, 2))
            << "part " << i << " at 100 %: " << small.parts[i].toString() << ", at 200 %: " << large.parts[i].toString()
            << ", not " << expected.toString();
    }

    // The picture at 200 % reduced 2:1 is the one at 100 %, pixel for pixel
    // within the tolerance of the other screenshot comparisons. Text is laid
    // out anew at each size (its glyphs on whole device pixels), so the edges
    // of letters differ a little; a part left unscaled differs in most pixels.
    const auto area = small.titleBar.getUnion (small.strip);
    const auto reduced = halved (large.shot, doubled (area, small.corner, large.corner));
    ASSERT_EQ (area.getWidth(), reduced.getWidth());
    ASSERT_EQ (area.getHeight(), reduced.getHeight());

    const double alike = likeness (reduced, small.shot.getClippedImage (area), reduced.getBounds());
    if (alike < 0.95)
    {
        const auto file = snapshotDir.getChildFile ("standalone-zoom-" + name + "-reduced.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (reduced, out);
    }
    EXPECT_GE (alike, 0.95) << "the window at 200 % reduced 2:1 is not the one at 100 %; see "
                            << snapshotDir.getFullPathName() << "/standalone-zoom-" << name << "*.png";
}
} // namespace

class StandaloneZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P (StandaloneZoom, AtTwoHundredPercentTheTitleBarAndTheStripAreTwiceTheSize)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const auto small = decorationsAtZoom (GetParam(), 100);
    ASSERT_TRUE (small.has_value()) << "no window at 100 %";

    // Opened at 200 %, and at 100 % with 200 % then chosen in the menu (the
    // title bar's height then changes while the window holds its content).
    for (const bool chosenInTheMenu : { false, true })
    {
        SCOPED_TRACE (chosenInTheMenu ? "200 % chosen in the menu" : "opened at 200 %");
        const auto large = chosenInTheMenu ? decorationsAtZoom (GetParam(), 100, 200) : decorationsAtZoom (GetParam(), 200);
        ASSERT_TRUE (large.has_value()) << "no window at 200 %";
        expectTwiceTheSize (*small, *large, juce::String (GetParam().name) + (chosenInTheMenu ? "-100-to-200" : "-200"));
    }
}

INSTANTIATE_TEST_SUITE_P (Zoom, StandaloneZoom, ::testing::Values (
    // No audio device: the strip's button opens the settings.
    ZoomCase { "NoDevice", "" },
    // A device: the input starts muted, and the strip's button unmutes it.
    ZoomCase { "Muted", R"(
        pcm.humbeltesta { type null hint { show on description "Humbel test device A" } }
        pcm.humbeltestb { type null hint { show on description "Humbel test device B" } }
    )" }),
    [] (const auto& info) { return std::string (info.param.name); });
