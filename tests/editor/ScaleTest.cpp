// The window on enlarged screens: compositions and controls drawn from the
// enlarged artwork, the user's zoom in its menu and its settings file.
#include "editor/Artwork.h"
#include "HumbelArtworkData.h"
#include "dsp/MeterMappings.h"
#include "../support/MessagePump.h"
#include "editor/PluginEditor.h"
#include "editor/UserSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Looks the image up under base, suffix and "_png" joined, so ("background", "_2x") asks for
// "background_2x_png". A missing resource is recorded as a test failure and gives a null image, so
// the test runs on and the picture comparisons that use it fail.
juce::Image embedded (const juce::String& base, const char* suffix)
{
    int size = 0;
    const char* data = HumbelArtworkData::getNamedResource ((base + suffix + "_png").toRawUTF8(), size);
    EXPECT_NE (nullptr, data) << base << suffix;
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

// One look of the window: setState puts it into the processor and editor, referencePicture draws
// it by hand from the images, and the tests compare the two.
struct State
{
    bool enabled;
    double left, right, fats, rings;
    // toggles follow the order of the strips in referencePicture: enable, bass off, bass on,
    // boost. setState reads only the last three and takes the enable parameter from enabled, so in
    // the states below toggles[0] matches enabled.
    std::array<bool, 4> toggles;
};

// The picture by the drawing rules, from the full embedded images of one set
// (suffix "" or "_2x"), each window unit k image pixels: plain drawImage calls.
juce::Image referencePicture (const char* suffix, int k, const State& st)
{
    // Cleared to transparent and k times the 350 by 572 window, so k = 2 gives 700 by 1144, the
    // size the tests expect from composeAt (2.0f).
    juce::Image out (juce::Image::ARGB, 350 * k, 572 * k, true);
    juce::Graphics g (out);
    const auto background = embedded ("background", suffix);
    g.drawImageAt (background, 0, 0);

    // Only an enabled state draws the lit display, the two level frames and the rings; a disabled
    // one keeps just the background, the strips and the logo.
    if (st.enabled)
    {
        g.drawImageAt (embedded ("display_lit", suffix), 0, 0);
        // x is the column half-width scaled to image pixels and c the window's middle, 175 units.
        // Source and destination rectangles are equal, so nothing is resized: the left frame is
        // copied from column c − x with width c + x, the right one from column 0 with width c + x.
        // With k = 2 and a half-width of 10 units, c = 350 and x = 20, so the left frame starts at
        // 330 and the right one ends at 370.
        const int x = MeterMappings::columnHalfWidth (st.fats) * k;
        const int c = 175 * k, h = 572 * k;
        // A frame number of 0 draws nothing. Level frames are padded to two digits (7 gives
        // "level_left_07"), ring frames are not ("ring_left_5").
        if (const int f = MeterMappings::levelFrame (st.left))
            g.drawImage (embedded ("level_left_" + juce::String (f).paddedLeft ('0', 2), suffix), c - x, 0, c + x, h, c - x, 0, c + x, h);
        if (const int f = MeterMappings::levelFrame (st.right))
            g.drawImage (embedded ("level_right_" + juce::String (f).paddedLeft ('0', 2), suffix), 0, 0, c + x, h, 0, 0, c + x, h);
        if (const int f = MeterMappings::ringFrame (st.rings))
            for (const char* side : { "ring_left_", "ring_right_" })
                g.drawImageAt (embedded (side + juce::String (f), suffix), 0, 0);
    }

    // Each strip holds both looks of one button stacked, off in the top half and on in the bottom.
    // Places are in window units and get scaled by k, while width and half-height come from the
    // strip itself, which in the "_2x" set is already twice as large.
    const char* strips[] = { "button_enable", "button_bass_off", "button_bass_on", "button_boost" };
    const juce::Point<int> places[] = { { 12, 10 }, { 67, 541 }, { 138, 541 }, { 210, 541 } };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto strip = embedded (strips[i], suffix);
        const int w = strip.getWidth(), hh = strip.getHeight() / 2;
        // The toggle picks the source half: off reads from row 0, on from row hh.
        g.drawImage (strip, places[i].x * k, places[i].y * k, w, hh, 0, st.toggles[i] ? hh : 0, w, hh);
    }

    // The logo sits at (185, 11) window units, so at (370, 22) when k = 2, the corner of the logo
    // area checked in the snapshot test.
    g.drawImageAt (embedded ("logo", suffix), 185 * k, 11 * k);
    return out;
}

// Scales a whole picture to width by height with high-quality resampling onto a transparent image;
// the tests use it to see what either artwork set would look like drawn at 1.5.
juce::Image resampled (const juce::Image& source, int width, int height)
{
    juce::Image out (juce::Image::ARGB, width, height, true);
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (source, 0, 0, width, height, 0, 0, source.getWidth(), source.getHeight());
    return out;
}

// Mean absolute difference per colour channel, 0 to 255.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // A size mismatch is recorded as a failure and the sum then walks a's size. Alpha is left out,
    // so only the colours count.
    EXPECT_EQ (a.getBounds(), b.getBounds());
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    // Three channels per pixel: two images differing by 6 in one channel of every pixel give 2.0.
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

// Edge energy: mean absolute difference between horizontal neighbours. A
// picture enlarged from smaller artwork has softer or stepped edges, so less
// of it than one drawn from artwork of its own size.
double edgeEnergy (const juce::Image& a, juce::Rectangle<int> r)
{
    // Each row gives width − 1 neighbour pairs, but the sum is divided by the full width times
    // height; every comparison measures its images over the same rectangle, so they are divided
    // alike.
    double sum = 0.0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX() + 1; x < r.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = a.getPixelAt (x - 1, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (r.getWidth() * r.getHeight());
}

bool identical (const juce::Image& a, const juce::Image& b)
{
    // Exact comparison, alpha included; different sizes count as unequal and the first differing
    // pixel ends the walk.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

juce::Image crop (const juce::Image& image, juce::Rectangle<int> r)
{
    // getClippedImage gives an image over the source's own pixels; createCopy gives the crop
    // pixels of its own.
    return image.getClippedImage (r).createCopy();
}

// Only checks that DISPLAY is set and non-empty; no connection to the display is tried.
bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

// Every test gets a settings folder of its own (XDG_CONFIG_HOME), so the
// user's own zoom never leaks in and the tests never touch it.
struct ScaleFixture : ::testing::Test
{
    ScaleFixture()
    {
        configHome.createDirectory();
        previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        // getenv is used because getEnvironmentVariable returns the same empty default for an
        // unset variable and for one set to nothing; the destructor needs the difference to
        // restore either.
        hadPrevious = std::getenv ("XDG_CONFIG_HOME") != nullptr;
        // Overwrites any current value (the last argument 1), so every UserSettings call in the
        // test reads the fixture's folder.
        setenv ("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    }

    ~ScaleFixture() override
    {
        // The editor is destroyed and queued messages are pumped while XDG_CONFIG_HOME still
        // points at the fixture's folder; only after that are the variable restored and the folder
        // removed.
        editor.reset();
        pumpMessages (20);
        if (hadPrevious)
            setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        configHome.deleteRecursively();
    }

    HumbelAudioProcessorEditor& open()
    {
        // make_unique builds the new editor before the assignment destroys the old one, so calling
        // open after a zoom change shows what a second window reads from the settings file.
        editor = std::make_unique<HumbelAudioProcessorEditor> (processor);
        return *editor;
    }

    void setState (const State& st)
    {
        // Parameters go through the host-notifying setter, while meter values are written straight
        // into the processor's fields; calling timerCallback directly lets the editor take both in
        // without a running timer. toggles[0] is not read here.
        processor.enableParam->setValueNotifyingHost (st.enabled ? 1.0f : 0.0f);
        processor.bassOffParam->setValueNotifyingHost (st.toggles[1] ? 1.0f : 0.0f);
        processor.bassOnParam->setValueNotifyingHost (st.toggles[2] ? 1.0f : 0.0f);
        processor.boostParam->setValueNotifyingHost (st.toggles[3] ? 1.0f : 0.0f);
        processor.numOfLEDsLeft = st.left;
        processor.numOfLEDsRight = st.right;
        processor.numOfFats = st.fats;
        processor.numOfRings = st.rings;
        editor->timerCallback();
    }

    juce::Image composeAt (float scale)
    {
        // compositionScale is set before drawBG so the back buffer is composed at that scale; the
        // copy keeps the result when a later composeAt redraws the same buffer.
        editor->compositionScale = scale;
        editor->drawBG();
        return editor->backBuffer.createCopy();
    }

    // Picks the zoom through the window's own menu item.
    void chooseZoom (int percent)
    {
        // Menu item IDs are the percentages, and every matching item with an action runs it.
        bool found = false;
        const auto menu = editor->createZoomMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == percent && it.getItem().action != nullptr)
            {
                found = true;
                it.getItem().action();
            }
        // ASSERT_TRUE inside this void helper returns from the helper only, so the calling test
        // carries on after a missing item and fails on its own checks.
        ASSERT_TRUE (found) << percent;
    }

    int tickedZoom()
    {
        // 0 when nothing is ticked, the item's ID when one is, and −1 once a second tick is found:
        // ticks on 100 and 150 give 100, then −1, and −1 stays since it is not 0.
        int ticked = 0;
        const auto menu = editor->createZoomMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ticked = ticked == 0 ? it.getItem().itemID : -1;
        return ticked;
    }

    float windowTransformScale() const
    {
        // A uniform scale s has determinant s squared, so the square root gives it back: 1.5 gives
        // 2.25 and back 1.5. It also reads the host scale and the zoom together, as in
        // HostScaleAndZoomMultiplyOnce.
        return std::sqrt (std::abs (editor->getTransform().getDeterminant()));
    }

    // A fresh name under the temp folder that does not exist yet; the constructor creates it and
    // the destructor removes it with everything inside.
    juce::File configHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("humbel-config", "", false);
    juce::String previous;
    bool hadPrevious = false;
    HumbelAudioProcessor processor;
    std::unique_ptr<HumbelAudioProcessorEditor> editor;
};

// Five looks: meters at rest, meters full and in-between values, each enabled, then one disabled
// with full meters so the unlit path is compared too.
const State states[] = {
    { true, 0, 0, 0, 0, { true, false, true, false } },
    { true, 10, 1, 9, 5, { true, true, false, false } },
    { true, 5, 9.5, 3, 2, { true, false, false, true } },
    { true, 9.95, 7, 6, 4, { true, false, true, false } },
    { false, 10, 10, 9, 5, { false, false, true, false } },
};
} // namespace

TEST_F (ScaleFixture, AtTwoTheCompositionIsTheEnlargedArtworkPixelForPixel)
{
    open();
    // Asserted first so a plug-in without the doubled set fails with this message rather than as
    // pixel mismatches.
    ASSERT_EQ (2, editor->artwork->forScale (2.0f).density) << "the plug-in carries the enlarged artwork";

    for (size_t i = 0; i < std::size (states); ++i)
    {
        setState (states[i]);
        const auto picture = composeAt (2.0f);
        // 350 by 572 times 2.
        ASSERT_EQ (juce::Rectangle<int> (700, 1144), picture.getBounds());
        EXPECT_TRUE (identical (picture, referencePicture ("_2x", 2, states[i]))) << "state " << i;

        // Back at 1 the picture is today's again.
        EXPECT_TRUE (identical (composeAt (1.0f), referencePicture ("", 1, states[i]))) << "state " << i;
    }
}

TEST_F (ScaleFixture, AtOneAndAHalfTheCompositionIsTheEnlargedArtworkReduced)
{
    open();

    for (const auto& st : { states[1], states[4], states[2] })   // on, off, on again: the cached first layers follow
    {
        setState (st);
        const auto picture = composeAt (1.5f);
        // 350 × 1.5 = 525 and 572 × 1.5 = 858.
        ASSERT_EQ (juce::Rectangle<int> (525, 858), picture.getBounds());

        // Both sets are drawn at their own density and resampled to the same 525 by 858; the
        // composition must be less than half as far, per channel, from the one built from the
        // enlarged set as from the one built from the plain set.
        const auto fromEnlarged = resampled (referencePicture ("_2x", 2, st), 525, 858);
        const auto fromSmall = resampled (referencePicture ("", 1, st), 525, 858);
        const double toEnlarged = meanDifference (picture, fromEnlarged), toSmall = meanDifference (picture, fromSmall);
        EXPECT_LT (toEnlarged, 0.5 * toSmall) << toEnlarged << " against " << toSmall;

        // The logo and the lettering of the enable button have the finest edges.
        for (const auto area : { juce::Rectangle<int> (277, 16, 215, 71), juce::Rectangle<int> (18, 15, 66, 66) })
        {
            // The areas are in 1.5-scale pixels: the logo's place (185, 11) gives (277, 16) and
            // the enable strip's (12, 10) gives (18, 15). The composition's edge energy must pass
            // the midpoint of soft and sharp: with soft 4 and sharp 10 it must exceed 7.
            const double sharp = edgeEnergy (fromEnlarged, area), soft = edgeEnergy (fromSmall, area);
            EXPECT_GT (edgeEnergy (picture, area), soft + 0.5 * (sharp - soft)) << area.toString();
        }
    }
}

TEST_F (ScaleFixture, TheEnlargedArtworkIsDecodedOnlyWhenAScaleAboveOneIsUsed)
{
    open();
    // Taken once, so the same artwork object is asked about after both snapshots.
    const auto artwork = editor->artwork;
    setState (states[1]);
    composeAt (1.0f);
    // A snapshot at 1 runs the window's paint as well as the composition, and neither may decode
    // the enlarged set.
    editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_FALSE (artwork->hasEnlargedSet()) << "a window at scale 1 holds the plain set only";

    editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (artwork->hasEnlargedSet());
    // Equal addresses mean scales 2 and 1.5 share one enlarged set rather than getting one each.
    EXPECT_EQ (&artwork->forScale (2.0f), &artwork->forScale (1.5f)) << "made once";
}

// Whole-window pictures at 1.5 and 2 (composition, handle, readout, badge),
// for people to look at; the logo and the strips come through the paint pixel
// for pixel at 2.
TEST_F (ScaleFixture, WritesSnapshotsAtOneAndAHalfAndTwo)
{
    // HUMBEL_SNAPSHOT_DIR comes from the build; createDirectory also succeeds when the folder is
    // already there.
    const auto folder = juce::File (HUMBEL_SNAPSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());

    open();
    setState (states[3]);
    // Moves the handle and readout to a value of their own, then ticks the timer so the editor
    // shows it along with states[3].
    processor.mainParam->setValueNotifyingHost (0.343f);
    editor->timerCallback();
    // The badge is made visible by hand so it appears in the pictures.
    editor->notificationButton.setVisible (true);

    for (const float scale : { 1.5f, 2.0f })
    {
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        // roundToInt keeps 350 × 1.5 = 525 and 572 × 1.5 = 858; at 2 the size is 700 by 1144.
        EXPECT_EQ (juce::Rectangle<int> (juce::roundToInt (350 * scale), juce::roundToInt (572 * scale)), shot.getBounds());
        juce::FileOutputStream out (folder.getChildFile ("editor-scale-" + juce::String (juce::roundToInt (scale * 100)) + ".png"));
        // FileOutputStream opens an existing file at its end, so rewinding and truncating makes
        // each run replace the earlier picture instead of appending to it.
        out.setPosition (0);
        out.truncate();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

        if (scale == 2.0f)
        {
            const auto reference = referencePicture ("_2x", 2, states[3]);
            // At 2 the logo's place (185, 11) becomes (370, 22) and the bass-off strip's (67, 541)
            // becomes (134, 1082); the second area runs 420 pixels across from there, over the
            // lower row of strips.
            for (const auto area : { juce::Rectangle<int> (370, 22, 266, 94), juce::Rectangle<int> (134, 1082, 420, 38) })
                EXPECT_TRUE (identical (crop (shot, area), crop (reference, area))) << area.toString();
        }
    }
}

TEST (ScaledLookAndFeel, HandleAndReadoutComeFromTheEnlargedImages)
{
    // The look and feel is drawn on its own, without an editor; the expected picture below holds
    // only the handle and the two digits.
    CustomLookAndFeel laf;
    laf.effectEnabled = true;
    juce::Slider slider;
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setBounds (0, 0, 350, 448);
    slider.setValue (0.5, juce::dontSendNotification);   // "50"
    slider.setLookAndFeel (&laf);

    // thumb1 is the plain-set handle and only sets the position below; thumb2 and digits2 are what
    // must appear in the picture.
    const auto thumb1 = Artwork::get()->sliderThumbImage;
    const auto thumb2 = embedded ("slider_thumb", "_2x");
    const auto digits2 = embedded ("digits", "_2x");
    // The enlarged handle must be exactly twice as wide, else the doubled positions below would
    // not line up with it.
    ASSERT_EQ (thumb1.getWidth() * 2, thumb2.getWidth());

    const float r = (float) laf.getSliderThumbRadius (slider);
    const float sliderPos = 300.0f, maxPos = 440.0f;
    // The position arithmetic drawLinearSlider is held to: a = maxPos − half the plain handle's
    // height − r, then p = a ÷ (r + maxPos) × sliderPos. The handle is drawn from p − r and the
    // digits from p + 10, both truncated to whole window units.
    float a = maxPos - (float) (thumb1.getHeight() / 2);
    a = a - r;
    const float p = (a / (r + maxPos)) * sliderPos;
    const int thumbY = (int) (p - r), digitY = (int) (p + 10.0f);

    juce::Image image (juce::Image::ARGB, 700, 1200, true);
    {
        juce::Graphics g (image);
        // With a scale of 2 each window unit is two device pixels, as at 200 % zoom.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        laf.drawLinearSlider (g, 0, 0, 350, 448, sliderPos, 0.0f, maxPos, juce::Slider::LinearVertical, slider);
    }

    juce::Image expected (juce::Image::ARGB, 700, 1200, true);
    {
        juce::Graphics g (expected);
        // The expected picture doubles every window position and draws the enlarged images
        // unscaled, one image pixel to each device pixel.
        g.drawImageAt (thumb2, 0, thumbY * 2);
        // Digit cells are 26 by 40 image pixels stacked down the strip; source row 5 × 40 gives
        // the sixth cell for the first digit and row 0 the first cell for the second, placed at
        // 278 and 291 window units, so 556 and 582 here.
        g.drawImage (digits2, 278 * 2, digitY * 2, 26, 40, 0, 5 * 40, 26, 40);
        g.drawImage (digits2, 291 * 2, digitY * 2, 26, 40, 0, 0, 26, 40);
    }

    EXPECT_TRUE (identical (image, expected)) << "handle and both digits, one image pixel per device pixel";
    // The look and feel is detached from the slider before the locals are destroyed.
    slider.setLookAndFeel (nullptr);
}

TEST_F (ScaleFixture, ZoomChosenInTheMenuOutlivesTheWindow)
{
    open();
    // A new fixture's settings folder is empty, so the window starts at 100 %.
    EXPECT_EQ (100, editor->getZoomPercent());
    EXPECT_EQ (100, tickedZoom());

    juce::StringArray texts;
    const auto menu = editor->createZoomMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader)
            texts.add (it.getItem().text);
    // Section headers are skipped; only the three choices remain, in this order.
    EXPECT_EQ (juce::StringArray ({ "100 %", "150 %", "200 %" }), texts);

    chooseZoom (150);
    EXPECT_EQ (150, editor->getZoomPercent());
    // The zoom is carried by the transform, while the window's own bounds stay 350 by 572.
    EXPECT_FLOAT_EQ (1.5f, windowTransformScale()) << "the window grows by the zoom";
    EXPECT_EQ (juce::Rectangle<int> (350, 572), editor->getLocalBounds()) << "in its own coordinates it keeps its size";
    EXPECT_EQ (150, tickedZoom());
    // The settings file lies under the fixture's XDG_CONFIG_HOME, and the choice is written as a
    // "zoom=150" line.
    EXPECT_TRUE (UserSettings::file().isAChildOf (configHome));
    EXPECT_TRUE (UserSettings::file().loadFileAsString().contains ("zoom=150"));

    open();   // the window closes and opens again
    EXPECT_EQ (150, editor->getZoomPercent());
    EXPECT_FLOAT_EQ (1.5f, windowTransformScale());
    EXPECT_EQ (150, tickedZoom());

    // Going back to 100 is saved too, so the next window starts unscaled.
    chooseZoom (100);
    open();
    EXPECT_EQ (100, editor->getZoomPercent());
    EXPECT_FLOAT_EQ (1.0f, windowTransformScale());
}

TEST_F (ScaleFixture, HostScaleAndZoomMultiplyOnce)
{
    // A parent stands in for the wrapper that holds the window in a host.
    juce::Component parent;
    open();
    // Added to a parent so getBoundsInParent reports the size the wrapper would see.
    parent.addAndMakeVisible (*editor);

    editor->setScaleFactor (2.0f);   // the host's content scale
    EXPECT_FLOAT_EQ (2.0f, windowTransformScale());
    // 350 × 2 by 572 × 2.
    EXPECT_EQ (juce::Rectangle<int> (700, 1144), editor->getBoundsInParent());

    chooseZoom (150);
    // The host's 2 and the zoom's 1.5 multiply once to 3: 350 × 3 = 1050 and 572 × 3 = 1716.
    EXPECT_FLOAT_EQ (3.0f, editor->getWindowScale());
    EXPECT_FLOAT_EQ (3.0f, windowTransformScale());
    EXPECT_EQ (juce::Rectangle<int> (1050, 1716), editor->getBoundsInParent());

    editor->setScaleFactor (1.0f);   // the host goes back to 1: the zoom stays
    EXPECT_FLOAT_EQ (1.5f, windowTransformScale());
    // The editor belongs to the fixture and outlives parent, so it is taken out here.
    parent.removeChildComponent (editor.get());
}

TEST_F (ScaleFixture, OnlyAnAbsoluteConfigHomeIsTaken)
{
    // The fixture's folder is an absolute path, so it is taken as it stands.
    EXPECT_EQ (configHome, UserSettings::configFolder());

    // Anything else means ~/.config, as XDG says; "~/..." too, which the
    // framework's own path rules would call absolute.
    const auto fallback = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    for (const char* notAbsolute : { "", "relative/folder", "~/folder" })
    {
        // Each value overwrites the variable; the fixture's destructor puts the earlier one back.
        setenv ("XDG_CONFIG_HOME", notAbsolute, 1);
        EXPECT_EQ (fallback, UserSettings::configFolder()) << "XDG_CONFIG_HOME=" << notAbsolute;
    }
}

TEST_F (ScaleFixture, DamagedOrMissingSettingsGiveOneHundredPercent)
{
    // The file under the fixture's folder; its parent is created so every case can write into it.
    const auto file = UserSettings::file();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // 4096 copies of an 11-byte record, 45 056 bytes in all, in which a readable "zoom=150" sits
    // among bytes that are not text.
    juce::MemoryBlock binary;
    for (int i = 0; i < 4096; ++i)
        binary.append ("\xff\x00zoom=150\xfe", 11);

    // Each case builds one damaged or missing file, and both the loader and a newly opened window
    // must fall back to 100: 175 is readable but not one of the menu's choices, 1500 and −150 are
    // out of range, and "150abc" has trailing letters.
    struct Case { const char* name; std::function<void()> make; };
    const Case cases[] = {
        { "missing", [&] { file.deleteRecursively(); } },
        { "empty", [&] { file.replaceWithText ({}); } },
        { "no value", [&] { file.replaceWithText ("zoom=\n"); } },
        { "not a choice", [&] { file.replaceWithText ("zoom=175\n"); } },
        { "too large", [&] { file.replaceWithText ("zoom=1500\n"); } },
        { "negative", [&] { file.replaceWithText ("zoom=-150\n"); } },
        { "not a number", [&] { file.replaceWithText ("zoom=150abc\n"); } },
        { "binary", [&] { file.replaceWithData (binary.getData(), binary.getSize()); } },
        { "invalid text", [&] { file.replaceWithData ("zoom=150\n\xc3\x28\n", 11); } },
        { "a folder", [&] { file.deleteRecursively(); file.createDirectory(); } },
    };

    for (const auto& c : cases)
    {
        c.make();
        EXPECT_EQ (100, UserSettings::loadZoomPercent()) << c.name;
        open();
        EXPECT_EQ (100, editor->getZoomPercent()) << c.name;
        EXPECT_FLOAT_EQ (1.0f, windowTransformScale()) << c.name;
        // Removed after every case so none carries into the next.
        file.deleteRecursively();
    }

    // A folder in the file's place cannot be saved over: the choice still
    // applies to the open window, nothing breaks.
    file.createDirectory();
    open();
    chooseZoom (200);
    EXPECT_EQ (200, editor->getZoomPercent());
    // Still a folder afterwards: the save that could not happen leaves it as it was.
    EXPECT_TRUE (file.isDirectory());
    file.deleteRecursively();

    // Other lines in the file are kept when the zoom is saved.
    file.replaceWithText ("colour=blue\nzoom=200\n");
    EXPECT_EQ (200, UserSettings::loadZoomPercent());
    EXPECT_TRUE (UserSettings::saveZoomPercent (150));
    // fromLines gives a final empty entry for the closing newline; the colour line stays first and
    // the zoom line is rewritten in its place.
    EXPECT_EQ (juce::StringArray ({ "colour=blue", "zoom=150", "" }), juce::StringArray::fromLines (file.loadFileAsString()));
    // 175 is not one of the choices, so saving it fails and the file keeps 150.
    EXPECT_FALSE (UserSettings::saveZoomPercent (175));
    EXPECT_EQ (150, UserSettings::loadZoomPercent());
}

TEST_F (ScaleFixture, SavedStateDoesNotChangeWithZoom)
{
    // Three copies of the processor's saved state, compared byte for byte: before any window,
    // after choosing 200 and after reopening; the zoom must not reach the plug-in's saved state.
    juce::MemoryBlock before, after, reopened;
    processor.getStateInformation (before);

    open();
    chooseZoom (200);
    processor.getStateInformation (after);
    open();
    // Asserted so the reopened window really is at 200 before the states are compared.
    ASSERT_EQ (200, editor->getZoomPercent());
    processor.getStateInformation (reopened);

    EXPECT_EQ (before, after);
    EXPECT_EQ (before, reopened);
}

TEST_F (ScaleFixture, RightClickOpensTheZoomMenuAndLeavesTheSliderAlone)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    open();
    // The editor is put on the desktop so a popup menu can open from it.
    editor->addToDesktop (0);
    editor->setVisible (true);
    // A value of its own, so any movement of the handle would show.
    processor.mainParam->setValueNotifyingHost (0.125f);
    editor->timerCallback();
    const double sliderBefore = editor->mainSlider->getValue();

    auto rightClick = [&] (juce::Component& target, juce::Point<float> at)
    {
        // The event is built by hand with the right-button modifier, the target as both event and
        // original component and the given local position, and is sent straight to the target's
        // handlers.
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (source, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &target, &target, now, at, now, 1, false);
        // The menu window opens at once; left alone here it would close again,
        // since no real button is held on the display.
        target.mouseDown (e);
        // dismissAllActiveMenus reports whether a menu was open, which becomes the lambda's
        // result, and closes it before the drag.
        const bool menuShown = juce::PopupMenu::dismissAllActiveMenus();
        // A right drag 120 units upward and a release there; the slider's value and the parameter
        // must stay where they were.
        target.mouseDrag (e.withNewPosition (at.translated (0.0f, -120.0f)));
        target.mouseUp (e.withNewPosition (at.translated (0.0f, -120.0f)));
        pumpMessages (20);
        return menuShown;
    };

    EXPECT_TRUE (rightClick (*editor, { 340.0f, 560.0f })) << "on the panel";
    EXPECT_TRUE (rightClick (*editor->mainSlider, { 100.0f, 300.0f })) << "on the slider";
    EXPECT_EQ (sliderBefore, editor->mainSlider->getValue()) << "a right drag does not move the handle";
    EXPECT_FLOAT_EQ (0.125f, processor.mainParam->get());
}

TEST_F (ScaleFixture, DialogsTakeTheWindowScale)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    open();
    chooseZoom (200);
    editor->showAboutDialog();
    ASSERT_NE (nullptr, editor->aboutWindow);
    // At 200 % zoom each dialog must report the same scale factor of 2 as the window.
    EXPECT_FLOAT_EQ (2.0f, juce::Component::getApproximateScaleFactorForComponent (editor->aboutWindow.get()));
    // Each dialog is closed through its modal state before the next is shown, and the pumping at
    // the end runs what the closing queued.
    editor->aboutWindow->exitModalState (0);

    editor->showUpdateAlert (false, "About", "Text");
    ASSERT_NE (nullptr, editor->updateAlert);
    EXPECT_FLOAT_EQ (2.0f, juce::Component::getApproximateScaleFactorForComponent (editor->updateAlert.get()));
    editor->updateAlert->exitModalState (0);
    pumpMessages (50);
}
