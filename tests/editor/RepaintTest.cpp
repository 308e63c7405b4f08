// The window draws only what changed since the last tick: nothing while
// nothing drawn changes, and region by region the same pixels as a full
// composition, in a real X window at scales 1, 1.5 and 2.
#include "../support/MessagePump.h"
#include "editor/PluginEditor.h"
#include "../support/ScreenComparison.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

namespace
{
bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

// A settings folder of the test's own, so no saved zoom scales the window.
struct RepaintFixture : ::testing::Test
{
    RepaintFixture()
    {
        configHome.createDirectory();
        setenv ("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    }

    ~RepaintFixture() override
    {
        close();
        reference.reset();
        unsetenv ("XDG_CONFIG_HOME");
        configHome.deleteRecursively();
    }

    // The window at a host's scale, shown at the screen's top left inside a
    // window of the "host" as plug-in windows are (the framework scales the
    // repaint areas of a scaled window that is on the desktop itself twice);
    // its timer runs while messages are pumped.
    void open (float scale)
    {
        editor = std::make_unique<HumbelAudioProcessorEditor> (processor);
        editor->setScaleFactor (scale);
        hostWindow = std::make_unique<juce::Component>();
        hostWindow->addAndMakeVisible (*editor);
        hostWindow->setBounds (editor->getBoundsInParent().withZeroOrigin());
        hostWindow->addToDesktop (0);
        hostWindow->setTopLeftPosition (0, 0);
        hostWindow->setVisible (true);
        pumpMessages (400);
    }

    void close()
    {
        editor.reset();
        hostWindow.reset();
        pumpMessages (50);
    }

    // A tick right away (the window's own timer ticks too), then messages
    // until its composition is done and the paints have stopped coming, so
    // that a loaded machine does not leave the screen a step behind.
    void settle()
    {
        editor->timerCallback();
        pumpMessages (120);
        auto paints = editor->counters.paints;
        for (int quiet = 0, i = 0; quiet < 2 && i < 50; ++i)
        {
            pumpMessages (60);
            quiet = editor->counters.paints == paints && ! editor->isUpdatePending() ? quiet + 1 : 0;
            paints = editor->counters.paints;
        }
    }

    void setMeters (double left, double right, double fats, double rings)
    {
        processor.numOfLEDsLeft = left;
        processor.numOfLEDsRight = right;
        processor.numOfFats = fats;
        processor.numOfRings = rings;
    }

    void setSwitch (juce::AudioParameterBool* p, bool on) { p->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    void setBassMode (int mode)   // 0 off, 1 on, 2 boost
    {
        setSwitch (processor.bassOffParam, mode == 0);
        setSwitch (processor.bassOnParam, mode == 1);
        setSwitch (processor.boostParam, mode == 2);
    }

    // What a full composition and a whole-window paint give for the state
    // now: a second window, never shown, painted the way the screen's
    // repaint manager paints the whole of the first one.
    juce::Image fullPicture (float scale, bool badge)
    {
        if (reference == nullptr)
            reference = std::make_unique<HumbelAudioProcessorEditor> (processor);
        reference->setScaleFactor (scale);
        reference->timerCallback();
        reference->notificationButton.setVisible (badge);
        reference->compositionScale = scale;
        reference->drawBG();

        const auto size = editor->getBoundsInParent();
        juce::Image out (juce::Image::RGB, size.getWidth(), size.getHeight(), true);
        juce::Graphics g (out);
        g.addTransform (reference->getTransform());
        reference->paintEntireComponent (g, true);
        return out;
    }

    juce::File configHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("humbel-repaint-config", "", false);
    HumbelAudioProcessor processor;
    std::unique_ptr<HumbelAudioProcessorEditor> editor, reference;
    std::unique_ptr<juce::Component> hostWindow;
};

// Rows of the window that differ between the shot and the picture (the
// first and last), or none.
juce::String differingRows (const juce::Image& shot, const juce::Image& picture, int rows)
{
    int first = -1, last = -1, count = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (shot.getPixelAt (x, y).withAlpha ((juce::uint8) 255) != picture.getPixelAt (x, y).withAlpha ((juce::uint8) 255))
            {
                first = first < 0 ? y : first;
                last = y;
                ++count;
            }
    return count == 0 ? juce::String() : juce::String (count) + " pixels in rows " + juce::String (first) + " to " + juce::String (last);
}
} // namespace

// Twenty ticks over still meters and controls: no composition and no paint
// at all, at each scale; a moving column then repaints only its own region.
TEST_F (RepaintFixture, StillTicksComposeAndRepaintNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        setSwitch (processor.enableParam, true);
        setMeters (6, 4, 3, 2);
        open (scale);
        EXPECT_TRUE (editor->isOpaque()) << "the framework paints nothing below the window";

        editor->counters = {};
        for (int i = 0; i < 20; ++i)
        {
            editor->timerCallback();
            pumpMessages (10);
        }
        pumpMessages (300);   // the window's own timer ticks as well
        EXPECT_EQ (0, editor->counters.compositions) << "at " << scale;
        EXPECT_EQ (0, editor->counters.paints) << "at " << scale;
        EXPECT_EQ (0, editor->counters.paintedPixels) << "at " << scale;

        // One LED more on the left: its column is composed and repainted,
        // not the window. (The painted area is not bounded here: after 3 s
        // without a paint the framework makes its window image anew, which
        // can bring one whole-window paint of its own.)
        setMeters (7, 4, 3, 2);
        editor->timerCallback();
        pumpMessages (100);
        const double window = 350.0 * 572.0 * scale * scale;
        EXPECT_EQ (1, editor->counters.compositions) << "at " << scale;
        EXPECT_GE (editor->counters.paints, 1) << "at " << scale;
        EXPECT_GT (editor->counters.paintedPixels, 0) << "at " << scale;
        EXPECT_LT ((double) editor->counters.composedPixels, 0.6 * window) << "at " << scale;

        close();
    }
}

// Readings that change inside one drawn step change nothing drawn.
TEST_F (RepaintFixture, ChangesDecidedOnWhatIsDrawn)
{
    editor = std::make_unique<HumbelAudioProcessorEditor> (processor);
    setSwitch (processor.enableParam, true);
    setMeters (6.0, 4.0, 3.0, 2.0);
    editor->takeChanges();

    // The same frames and column width from other readings.
    setMeters (6.2, 4.3, 3.0, 2.2);
    EXPECT_TRUE (editor->takeChanges().isEmpty());

    // Meters of a switched-off effect are not drawn.
    setSwitch (processor.enableParam, false);
    EXPECT_FALSE (editor->takeChanges().isEmpty());
    setMeters (10, 10, 9, 5);
    EXPECT_TRUE (editor->takeChanges().isEmpty());
}

// Region by region, over a run of states, the window on the screen holds
// exactly what a full composition and a whole-window paint give, at 1, 1.5
// and 2 (at 2 the rows the 1024-row screen shows).
TEST_F (RepaintFixture, RegionByRegionPicturesEqualTheFullComposition)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const auto folder = juce::File (HUMBEL_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto shotFile = folder.getChildFile ("repaint-check.png");

    struct Step { const char* name; std::function<void (RepaintFixture&)> apply; bool badge; };
    const Step steps[] = {
        { "silence", [] (RepaintFixture& f) { f.setMeters (0, 0, 0, 0); }, false },
        { "quiet", [] (RepaintFixture& f) { f.setMeters (3, 5, 2, 1); }, false },
        { "loud", [] (RepaintFixture& f) { f.setMeters (8, 10, 6, 5); }, false },
        { "full", [] (RepaintFixture& f) { f.setMeters (10, 10, 9, 5); }, false },
        { "falling", [] (RepaintFixture& f) { f.setMeters (1, 2, 0, 0); }, false },
        { "wide and low", [] (RepaintFixture& f) { f.setMeters (2, 7, 9, 3); }, false },
        { "one LED more", [] (RepaintFixture& f) { f.setMeters (3, 7, 9, 3); }, false },
        { "right falls", [] (RepaintFixture& f) { f.setMeters (3, 2, 9, 3); }, false },
        { "ring only", [] (RepaintFixture& f) { f.setMeters (3, 2, 9, 5); }, false },
        { "both rise", [] (RepaintFixture& f) { f.setMeters (10, 9, 9, 1); }, false },
        { "Enable off", [] (RepaintFixture& f) { f.setSwitch (f.processor.enableParam, false); }, false },
        { "moving while off", [] (RepaintFixture& f) { f.setMeters (9, 3, 4, 4); }, false },
        { "Enable on", [] (RepaintFixture& f) { f.setSwitch (f.processor.enableParam, true); }, false },
        { "bass off", [] (RepaintFixture& f) { f.setBassMode (0); }, false },
        { "boost", [] (RepaintFixture& f) { f.setBassMode (2); }, false },
        { "bass on", [] (RepaintFixture& f) { f.setBassMode (1); }, false },
        { "readout 30", [] (RepaintFixture& f) { f.processor.mainParam->setValueNotifyingHost (0.343f); }, false },
        { "readout 3", [] (RepaintFixture& f) { f.processor.mainParam->setValueNotifyingHost (0.9f); }, false },
        { "badge", [] (RepaintFixture& f) { f.editor->isUpdateAvailable->store (true); }, true },
        { "meters under the badge", [] (RepaintFixture& f) { f.setMeters (4, 6, 5, 2); }, true },
        { "badge gone", [] (RepaintFixture& f) { f.editor->isUpdateAvailable->store (false); }, false },
    };

    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        setSwitch (processor.enableParam, true);
        setBassMode (1);
        processor.mainParam->setValueNotifyingHost (0.5f);
        setMeters (5, 5, 5, 3);
        open (scale);
        const int width = juce::roundToInt (350 * scale), rows = std::min (juce::roundToInt (572 * scale), 1024);
        editor->counters = {};

        for (const auto& step : steps)
        {
            step.apply (*this);
            settle();
            const auto shot = screenshot (shotFile, width, rows);
            ASSERT_TRUE (shot.isValid());
            const auto expected = fullPicture (scale, step.badge);
            const auto differences = differingRows (shot, expected, rows);
            EXPECT_TRUE (differences.isEmpty()) << "at " << scale << ", " << step.name << ": " << differences;

            if (differences.isNotEmpty())   // both pictures kept for a look
            {
                const auto name = "repaint-" + juce::String (juce::roundToInt (scale * 100)) + "-" + juce::String (step.name).replaceCharacter (' ', '-');
                shotFile.copyFileTo (folder.getChildFile (name + "-screen.png"));
                juce::FileOutputStream out (folder.getChildFile (name + "-expected.png"));
                out.setPosition (0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream (expected, out);
            }
        }

        // Regions, not the whole window each time.
        const double window = 350.0 * 572.0 * scale * scale;
        EXPECT_LT ((double) editor->counters.paintedPixels, (double) editor->counters.paints * window) << "at " << scale;

        close();
    }
}

// The composition region by region equals the full one over the same
// states, at each scale, with nothing on the screen involved.
TEST_F (RepaintFixture, ComposedRegionsEqualTheFullComposition)
{
    editor = std::make_unique<HumbelAudioProcessorEditor> (processor);
    auto full = std::make_unique<HumbelAudioProcessorEditor> (processor);
    const double meters[][4] = { { 0, 0, 0, 0 }, { 3, 5, 2, 1 }, { 8, 10, 6, 5 }, { 10, 10, 9, 5 }, { 1, 2, 0, 0 },
                                 { 2, 7, 9, 3 }, { 9.5, 1, 1, 5 }, { 4, 4, 4, 4 },
                                 // one column or the ring alone, at the same width
                                 { 5, 4, 4, 4 }, { 5, 9, 4, 4 }, { 5, 9, 4, 1 }, { 10, 1, 4, 1 } };

    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        editor->compositionScale = full->compositionScale = scale;
        editor->drawBG();

        for (int i = 0; i < 3 * (int) std::size (meters); ++i)
        {
            const auto* m = meters[(size_t) i % std::size (meters)];
            setMeters (m[0], m[1], m[2], m[3]);
            setSwitch (processor.enableParam, i % 7 != 6);
            setBassMode (i % 3);
            for (auto* e : { editor.get(), full.get() })
                for (auto* b : { e->enableButton.get(), e->bassOffButton.get(), e->bassOnButton.get(), e->boostButton.get() })
                    b->setToggleState (e->getParameterForButton (b)->get(), juce::dontSendNotification);

            editor->takeChanges();
            editor->composePendingChanges();
            full->drawBG();

            const juce::Image::BitmapData a (editor->backBuffer, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (full->backBuffer, juce::Image::BitmapData::readOnly);
            bool same = editor->backBuffer.getBounds() == full->backBuffer.getBounds();
            for (int y = 0; same && y < a.height; ++y)
                same = std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) == 0;
            EXPECT_TRUE (same) << "at " << scale << ", step " << i << ": " << differingRows (editor->backBuffer, full->backBuffer, editor->backBuffer.getHeight());
        }

        // Opaque everywhere, as the window says it is.
        bool opaque = true;
        for (int y = 0; y < editor->backBuffer.getHeight(); ++y)
            for (int x = 0; x < editor->backBuffer.getWidth(); ++x)
                opaque = opaque && editor->backBuffer.getPixelAt (x, y).getAlpha() == 255;
        EXPECT_TRUE (opaque) << "at " << scale;
    }
}
