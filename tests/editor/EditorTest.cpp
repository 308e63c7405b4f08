// The window in process: construction, bindings, the timer, the composition
// and the look-and-feel drawing. No display is needed except for the alert.
#include "editor/Artwork.h"
#include "HumbelArtworkData.h"
#include "dsp/MeterMappings.h"
#include "editor/PluginEditor.h"
#include "../support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Records what the window does to the parameters, in order.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    // Listens to every parameter the processor holds when the log is built, and the destructor
    // removes the same set. The processor must therefore outlive the log.
    explicit ParameterLog (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~ParameterLog() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override
    {
        // The index is looked up in ids, so the processor's parameters must come in this order and
        // number at most five. Values are written with three decimals, for example "bassOn=1.000".
        events.push_back (ids[(size_t) index] + "=" + juce::String (value, 3).toStdString());
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + ids[(size_t) index]);
    }

    juce::AudioProcessor& processor;
    std::vector<std::string> ids { "enable", "main", "bassOff", "bassOn", "boost" };
    std::vector<std::string> events;
};

// The processor is declared before the window, so it is built first and destroyed last. Because
// the window is held in a unique_ptr, a test can destroy it and rebuild it against the same
// processor.
struct EditorFixture : ::testing::Test
{
    HumbelAudioProcessor processor;
    std::unique_ptr<HumbelAudioProcessorEditor> editor = std::make_unique<HumbelAudioProcessorEditor> (processor);

    // The switches are written with setValueNotifyingHost, so every listener is told, including a
    // ParameterLog created earlier.
    void setSwitches (bool enable, bool bassOff, bool bassOn, bool boost)
    {
        processor.enableParam->setValueNotifyingHost (enable ? 1.0f : 0.0f);
        processor.bassOffParam->setValueNotifyingHost (bassOff ? 1.0f : 0.0f);
        processor.bassOnParam->setValueNotifyingHost (bassOn ? 1.0f : 0.0f);
        processor.boostParam->setValueNotifyingHost (boost ? 1.0f : 0.0f);
    }

    // Writes the meter readings straight into the processor. The window picks them up in
    // timerCallback, which compose calls first.
    void setMeters (double left, double right, double fats, double rings)
    {
        processor.numOfLEDsLeft = left;
        processor.numOfLEDsRight = right;
        processor.numOfFats = fats;
        processor.numOfRings = rings;
    }

    // One tick copies parameters and readings into the window, drawBG composes the back buffer,
    // and a copy is returned so that later compositions leave it unchanged.
    juce::Image compose()
    {
        editor->timerCallback();
        editor->drawBG();
        return editor->backBuffer.createCopy();
    }
};

bool samePixel (const juce::Image& a, const juce::Image& b, int x, int y)
{
    return a.getPixelAt (x, y) == b.getPixelAt (x, y);
}

// True if any pixel in the small square around (x, y) differs.
bool differsNear (const juce::Image& a, const juce::Image& b, int x, int y, int radius = 2)
{
    // Scans the (2 * radius + 1) squared pixels around the point, 25 for the default radius of 2.
    // This lets an edge check find a change within a couple of pixels of where it is expected.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (! samePixel (a, b, x + dx, y + dy))
                return true;
    return false;
}

bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
{
    // The rectangle is half-open: getRight and getBottom lie outside it.
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (! samePixel (a, b, x, y))
                return false;
    return true;
}

// The smallest rectangle inside area holding every pixel that differs.
juce::Rectangle<int> differences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    juce::Rectangle<int> found;
    // The first differing pixel seeds a 1x1 rectangle and every later one is joined by union. An
    // empty result means the two pictures agree over the whole area.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! samePixel (a, b, x, y))
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
    return found;
}

// Bit-identical pictures of the same size and format.
bool identical (const juce::Image& a, const juce::Image& b)
{
    // Pictures with different bounds or formats fail at once. Otherwise rows are compared as raw
    // bytes, width times pixelStride per line, so any padding past the last pixel of a line is
    // ignored.
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

// The artwork at full size, fetched through the framework's image cache as
// the window once did, decoded in an order given by a seed.
struct FullSizeArtwork
{
    // Lists every resource name, shuffles the list with the seed, and decodes the images in that
    // order through juce::ImageCache. Level frames are named with two digits from 01 to 10, and
    // ring frames with single digits from 1 to 5.
    explicit FullSizeArtwork (unsigned seed)
    {
        struct Job { juce::Image* target; juce::String name; };
        std::vector<Job> jobs = { { &background, "background_png" }, { &lit, "display_lit_png" }, { &logo, "logo_png" },
                                  { &strips[0], "button_enable_png" }, { &strips[1], "button_bass_off_png" },
                                  { &strips[2], "button_bass_on_png" }, { &strips[3], "button_boost_png" } };

        for (int f = 1; f <= 10; ++f)
        {
            const auto number = juce::String (f).paddedLeft ('0', 2);
            jobs.push_back ({ &left[f - 1], "level_left_" + number + "_png" });
            jobs.push_back ({ &right[f - 1], "level_right_" + number + "_png" });
        }

        for (int f = 1; f <= 5; ++f)
        {
            jobs.push_back ({ &leftRing[f - 1], "ring_left_" + juce::String (f) + "_png" });
            jobs.push_back ({ &rightRing[f - 1], "ring_right_" + juce::String (f) + "_png" });
        }

        std::shuffle (jobs.begin(), jobs.end(), std::mt19937 (seed));

        for (const auto& j : jobs)
        {
            int size = 0;
            const char* data = HumbelArtworkData::getNamedResource (j.name.toRawUTF8(), size);
            EXPECT_NE (nullptr, data) << j.name;
            *j.target = juce::ImageCache::getFromMemory (data, size);
        }
    }

    // The picture by the drawing rules, with plain drawImage calls of the
    // full-size images.
    juce::Image compose (bool enabled, double leftLeds, double rightLeds, double fats, double rings,
                         const std::array<bool, 4>& toggles) const
    {
        // A cleared ARGB canvas the size of the window, 350 by 572.
        juce::Image out (juce::Image::ARGB, 350, 572, true);
        juce::Graphics g (out);
        g.drawImage (background, 0, 0, 350, 572, 0, 0, 350, 572);

        if (enabled)
        {
            g.drawImage (lit, 0, 0, lit.getWidth(), lit.getHeight(), 0, 0, lit.getWidth(), lit.getHeight());
            // The left level frame is drawn from x = 175 - x to the right edge, and the right
            // frame from 0 to x = 175 + x. With a half-width of 12 (fats 0) the cut edges are at
            // 163 and 187.
            const int x = MeterMappings::columnHalfWidth (fats);
            // levelFrame returns 0 below a reading of 1, and 0 draws nothing. Frame f is the image
            // at index f - 1.
            if (const int f = MeterMappings::levelFrame (leftLeds))
                g.drawImage (left[f - 1], 175 - x, 0, 175 + x, 572, 175 - x, 0, 175 + x, 572);
            if (const int f = MeterMappings::levelFrame (rightLeds))
                g.drawImage (right[f - 1], 0, 0, 175 + x, 572, 0, 0, 175 + x, 572);
            if (const int f = MeterMappings::ringFrame (rings))
                for (const auto* ring : { &leftRing[f - 1], &rightRing[f - 1] })
                    g.drawImage (*ring, 0, 0, 350, 572, 0, 0, 350, 572);
        }

        // Top-left corners of the enable, bass off, bass on and boost strips. Each strip stacks
        // two states: the upper half is drawn when the toggle is off and the lower half when it is
        // on.
        const juce::Point<int> places[] = { { 12, 10 }, { 67, 541 }, { 138, 541 }, { 210, 541 } };
        for (size_t i = 0; i < 4; ++i)
        {
            const int w = strips[i].getWidth(), h = strips[i].getHeight() / 2;
            g.drawImage (strips[i], places[i].x, places[i].y, w, h, 0, toggles[i] ? h : 0, w, h);
        }

        // The logo is drawn last, on top of everything else.
        g.drawImageAt (logo, 185, 11);
        return out;
    }

    juce::Image background, lit, logo, strips[4], left[10], right[10], leftRing[5], rightRing[5];
};
} // namespace

TEST_F (EditorFixture, ConstructionLaysOutTheControls)
{
    EXPECT_EQ (350, editor->getWidth());
    EXPECT_EQ (572, editor->getHeight());
    EXPECT_FALSE (editor->isResizable());

    // pointer records whether the control shows the pointing-hand cursor. In the table, only the
    // slider does not.
    struct Expected { juce::Component* control; const char* name; juce::Rectangle<int> bounds; bool pointer; };
    const Expected expected[] = {
        { editor->enableButton.get(), "Enable", { 12, 10, 44, 44 }, true },
        { editor->mainSlider.get(), "Level", { 0, 65, 350, 448 }, false },
        { editor->bassOffButton.get(), "Bass Off", { 67, 541, 69, 19 }, true },
        { editor->bassOnButton.get(), "Bass On", { 138, 541, 70, 19 }, true },
        { editor->boostButton.get(), "Bass Boost", { 210, 541, 69, 19 }, true },
        { &editor->logoButton, "", { 185, 11, 143, 47 }, true },
        { &editor->notificationButton, "", { 320, 6, 24, 24 }, true },
    };

    for (const auto& e : expected)
    {
        ASSERT_NE (nullptr, e.control);
        EXPECT_EQ (juce::String (e.name), e.control->getName());
        EXPECT_EQ (e.bounds, e.control->getBounds()) << e.name;
        EXPECT_EQ (editor.get(), e.control->getParentComponent());
        EXPECT_EQ (e.pointer, e.control->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << e.name;
    }

    // Until the first tick every toggle reads on, whatever the parameters hold.
    for (auto* b : { editor->enableButton.get(), editor->bassOffButton.get(), editor->bassOnButton.get(), editor->boostButton.get() })
        EXPECT_TRUE (b->getToggleState()) << b->getName();

    for (auto* b : { editor->enableButton.get(), editor->bassOffButton.get(), editor->bassOnButton.get(), editor->boostButton.get() })
        EXPECT_EQ (juce::String(), b->getButtonText()) << "labels are part of the artwork";

    EXPECT_FALSE (editor->notificationButton.isVisible());
    EXPECT_TRUE (editor->logoButton.isVisible());

    // The slider covers 0 to 1 in steps of 0.001 and reads 0 until the first tick.
    auto& slider = *editor->mainSlider;
    EXPECT_EQ (juce::Slider::LinearVertical, slider.getSliderStyle());
    EXPECT_EQ (0.0, slider.getMinimum());
    EXPECT_EQ (1.0, slider.getMaximum());
    EXPECT_EQ (0.001, slider.getInterval());
    EXPECT_EQ (juce::Slider::NoTextBox, slider.getTextBoxPosition());
    EXPECT_EQ (0.0, slider.getValue());
}

TEST_F (EditorFixture, EachControlHasItsOwnLook)
{
    // The slider uses customLookAndFeel itself. Each toggle has a look of its own class, and the
    // logo button's look is not a CustomLookAndFeel at all.
    EXPECT_EQ (editor->customLookAndFeel.get(), &editor->mainSlider->getLookAndFeel());
    EXPECT_NE (nullptr, dynamic_cast<CustomLookAndFeel_EnableBtn*> (&editor->enableButton->getLookAndFeel()));
    EXPECT_NE (nullptr, dynamic_cast<CustomLookAndFeel_BassOffBtn*> (&editor->bassOffButton->getLookAndFeel()));
    EXPECT_NE (nullptr, dynamic_cast<CustomLookAndFeel_BassOnBtn*> (&editor->bassOnButton->getLookAndFeel()));
    EXPECT_NE (nullptr, dynamic_cast<CustomLookAndFeel_BoostBtn*> (&editor->boostButton->getLookAndFeel()));
    EXPECT_NE (nullptr, dynamic_cast<CustomLookAndFeel_NoticationBtn*> (&editor->notificationButton.getLookAndFeel()));
    EXPECT_EQ (nullptr, dynamic_cast<CustomLookAndFeel*> (&editor->logoButton.getLookAndFeel()));

    // The slider's colours; the buttons' looks do not get them.
    auto& laf = *editor->customLookAndFeel;
    EXPECT_EQ (juce::Colours::red, laf.findColour (juce::Slider::rotarySliderFillColourId));
    EXPECT_EQ (juce::Colour (0xfff2f2f2), laf.findColour (juce::Slider::thumbColourId));
    EXPECT_EQ (juce::Colours::transparentWhite, laf.findColour (juce::Slider::textBoxOutlineColourId));
    EXPECT_EQ (juce::Colours::black, laf.findColour (juce::Slider::trackColourId));
    EXPECT_EQ (juce::Colours::white, laf.findColour (juce::TextButton::buttonColourId));
    EXPECT_EQ (juce::Colours::red, laf.findColour (juce::TextButton::textColourOffId));
    EXPECT_EQ (juce::Colours::red, laf.findColour (juce::TextButton::buttonOnColourId));
    EXPECT_EQ (juce::Colours::white, laf.findColour (juce::TextButton::textColourOnId));
    // The enable look does not share the red text colour set on the slider's look.
    EXPECT_NE (juce::Colours::red, editor->enableLook->findColour (juce::TextButton::textColourOffId));

    // Both effectEnabled flags start out false.
    EXPECT_FALSE (laf.effectEnabled);
    EXPECT_FALSE (editor->enableLook->effectEnabled);
}

TEST_F (EditorFixture, SliderWritesTheCubeInsideOneGesture)
{
    struct Case { double position; float stored; };
    // The parameter stores the cube of the slider position: 0.5 stores 0.125 and 0.8 stores 0.512.
    for (const auto& c : { Case { 0.5, 0.125f }, Case { 1.0, 1.0f }, Case { 0.0, 0.0f }, Case { 0.8, 0.512f } })
    {
        ParameterLog log (processor);
        auto* slider = editor->mainSlider.get();
        // The drag callbacks bracket the write, so the log must open with "begin main" and close
        // with "end main". Whatever lies between is not checked.
        editor->sliderDragStarted (slider);
        slider->setValue (c.position, juce::sendNotificationSync);
        editor->sliderDragEnded (slider);

        EXPECT_FLOAT_EQ (c.stored, processor.mainParam->get()) << c.position;
        ASSERT_FALSE (log.events.empty());
        EXPECT_EQ ("begin main", log.events.front());
        EXPECT_EQ ("end main", log.events.back());
    }

    // The same value again: the gesture still opens and closes, no change is sent.
    ParameterLog log (processor);
    // The slider still sits at 0.8 from the last case, and its cube is already stored, so only the
    // gesture reaches the log.
    editor->sliderDragStarted (editor->mainSlider.get());
    editor->sliderValueChanged (editor->mainSlider.get());
    editor->sliderDragEnded (editor->mainSlider.get());
    EXPECT_EQ ((std::vector<std::string> { "begin main", "end main" }), log.events);
}

TEST_F (EditorFixture, TimerFollowsTheParametersWithoutWritingBack)
{
    processor.mainParam->setValueNotifyingHost (0.125f);
    setSwitches (false, true, false, false);

    ParameterLog log (processor);
    editor->timerCallback();

    // A stored 0.125 puts the slider at its cube root, 0.5, to within the 0.001 interval.
    EXPECT_NEAR (0.5, editor->mainSlider->getValue(), 0.0005);
    EXPECT_FALSE (editor->enableButton->getToggleState());
    EXPECT_TRUE (editor->bassOffButton->getToggleState());
    EXPECT_FALSE (editor->bassOnButton->getToggleState());
    EXPECT_FALSE (editor->boostButton->getToggleState());
    EXPECT_FALSE (editor->customLookAndFeel->effectEnabled);
    // A tick only reads the parameters: no value or gesture may reach the log.
    EXPECT_TRUE (log.events.empty()) << log.events.front();

    // Enable switched on sets effectEnabled on the slider's look at the next tick.
    processor.enableParam->setValueNotifyingHost (1.0f);
    editor->timerCallback();
    EXPECT_TRUE (editor->customLookAndFeel->effectEnabled);
    EXPECT_FALSE (editor->enableLook->effectEnabled) << "only the slider's look changes";
}

TEST_F (EditorFixture, TogglesKeepTheBassModesExclusive)
{
    struct Case
    {
        const char* name;
        bool bassOff, bassOn, boost;               // parameters before the click
        int clicked;                               // 0 enable, 1 bass off, 2 bass on, 3 boost
        std::vector<std::string> events;           // what the click writes, in order
        bool afterOff, afterOn, afterBoost;
    };

    // A click first writes the clicked switch, then opens and closes a gesture on each of the
    // other two bass switches, writing a value only where it changes. Clicking bass off or bass on
    // when that mode is already on writes nothing at all. Clicking boost while it is on turns all
    // three bass switches off.
    const Case cases[] = {
        { "bass on while off", true, false, false, 2,
          { "begin bassOn", "bassOn=1.000", "end bassOn", "begin bassOff", "bassOff=0.000", "end bassOff", "begin boost", "end boost" },
          false, true, false },
        { "bass off while on: nothing", true, false, false, 1, {}, true, false, false },
        { "bass on while on: nothing", false, true, false, 2, {}, false, true, false },
        { "boost while off", false, true, false, 3,
          { "begin boost", "boost=1.000", "end boost", "begin bassOff", "end bassOff", "begin bassOn", "bassOn=0.000", "end bassOn" },
          false, false, true },
        { "boost while on: all off", false, false, true, 3,
          { "begin boost", "boost=0.000", "end boost", "begin bassOff", "end bassOff", "begin bassOn", "end bassOn" },
          false, false, false },
        { "bass off from all off", false, false, false, 1,
          { "begin bassOff", "bassOff=1.000", "end bassOff", "begin bassOn", "end bassOn", "begin boost", "end boost" },
          true, false, false },
    };

    for (const auto& c : cases)
    {
        setSwitches (true, c.bassOff, c.bassOn, c.boost);
        editor->timerCallback();

        juce::ToggleButton* buttons[] = { editor->enableButton.get(), editor->bassOffButton.get(),
                                          editor->bassOnButton.get(), editor->boostButton.get() };
        auto* button = buttons[c.clicked];

        ParameterLog log (processor);
        // buttonClicked is called directly, so the toggle is flipped first, as a real click would
        // do. The expected logs assume the button already shows its new state.
        button->setToggleState (! button->getToggleState(), juce::dontSendNotification);   // the click's own flip
        editor->buttonClicked (button);

        EXPECT_EQ (c.events, log.events) << c.name;
        EXPECT_EQ (c.afterOff, processor.bassOffParam->get()) << c.name;
        EXPECT_EQ (c.afterOn, processor.bassOnParam->get()) << c.name;
        EXPECT_EQ (c.afterBoost, processor.boostParam->get()) << c.name;
        // No bass click ever touches enable.
        EXPECT_TRUE (processor.enableParam->get()) << c.name;

        // The next tick shows the parameters again, e.g. a refused switch-off.
        editor->timerCallback();
        // The next tick sets the toggles from the parameters again, so a switch-off that was
        // refused shows as on once more.
        EXPECT_EQ (c.afterOff, editor->bassOffButton->getToggleState()) << c.name;
        EXPECT_EQ (c.afterOn, editor->bassOnButton->getToggleState()) << c.name;
    }

    ParameterLog log (processor);
    // Enable is not tied to the bass switches: switching it off writes only its own gesture and
    // value.
    editor->enableButton->setToggleState (false, juce::dontSendNotification);
    editor->buttonClicked (editor->enableButton.get());
    EXPECT_EQ ((std::vector<std::string> { "begin enable", "enable=0.000", "end enable" }), log.events);
}

TEST_F (EditorFixture, DisabledPictureShowsNoDisplay)
{
    setSwitches (false, false, true, false);
    // Even at full readings, with enable off nothing is drawn over the meter area between x 60 and
    // 290 and y 100 and 520.
    setMeters (10, 10, 9, 5);
    const auto picture = compose();
    const auto background = Artwork::get()->backgroundImage;

    EXPECT_TRUE (sameRegion (picture, background, { 60, 100, 230, 420 })) << "no lit display, columns or rings";
    EXPECT_FALSE (sameRegion (picture, background, { 185, 11, 143, 47 })) << "the logo is drawn";
}

TEST_F (EditorFixture, ColumnsFollowLevelsAndGainReduction)
{
    setSwitches (true, false, true, false);
    setMeters (0, 0, 0, 0);
    const auto dark = compose();

    // tops[k - 1] is the y position this test takes as the top edge of level frame k's column.
    const int tops[] = { 412, 387, 363, 338, 307, 276, 245, 213, 182, 150 };

    // Half-width by gain-reduction step: the band is 175 +- X.
    struct Width { double fats; int halfWidth; };
    for (const auto& w : { Width { 0, 12 }, Width { 1, 19 }, Width { 2.4, 28 }, Width { 3, 38 }, Width { 4, 54 },
                           Width { 5, 61 }, Width { 6, 72 }, Width { 7, 82 }, Width { 8, 100 }, Width { 9, 100 } })
    {
        setMeters (10, 10, w.fats, 0);
        const auto lit = compose();
        // y 440 lies below frame 1's top edge at 412, so any lit column covers it. The inside
        // checks sit 3 and 4 pixels in from the two edges of the band at 175 plus or minus
        // halfWidth.
        const int y = 440;
        EXPECT_TRUE (differsNear (lit, dark, 175 - w.halfWidth + 3, y)) << "inside, left, fats " << w.fats;
        EXPECT_TRUE (differsNear (lit, dark, 175 + w.halfWidth - 4, y)) << "inside, right, fats " << w.fats;
        EXPECT_TRUE (sameRegion (lit, dark, { 0, 130, 175 - w.halfWidth, 330 })) << "outside, left, fats " << w.fats;
        // The outside strips run from 0 to the band's left edge, and from its right edge to x 350.
        EXPECT_TRUE (sameRegion (lit, dark, { 175 + w.halfWidth, 130, 175 - w.halfWidth, 330 })) << "outside, right, fats " << w.fats;
    }

    // Height by level: frame k lights up to its top; the sides are independent.
    struct Level { double reading; int frame; };
    for (const auto& l : { Level { 1, 1 }, Level { 5, 5 }, Level { 9.5, 9 }, Level { 9.95, 10 }, Level { 0.9, 0 } })
    {
        // The right side is held at reading 1, which is frame 1. With fats 9 the band spans 75 to
        // 275, so the left column near x 140 is not cut off.
        setMeters (l.reading, 1, 9, 0);
        const auto lit = compose();
        if (l.frame == 0)
        {
            EXPECT_TRUE (sameRegion (lit, dark, { 75, 130, 100, 335 })) << "no left column at " << l.reading;
            continue;
        }
        const int top = tops[l.frame - 1];
        // The pixels just below the top edge must be lit, and everything from y 125 down to 8
        // pixels above the top must match the dark picture.
        EXPECT_TRUE (differsNear (lit, dark, 140, top + 6, 4)) << "lit just below the top, reading " << l.reading;
        EXPECT_TRUE (sameRegion (lit, dark, { 75, 125, 100, top - 125 - 8 })) << "dark above the top, reading " << l.reading;
        EXPECT_TRUE (sameRegion (lit, dark, { 176, 125, 100, tops[0] - 125 - 8 })) << "right side stays at frame 1";
    }
}

TEST_F (EditorFixture, RingsGrowWithTheirStep)
{
    setSwitches (true, false, true, false);
    setMeters (0, 0, 0, 0);
    const auto dark = compose();

    setMeters (0, 0, 0, 5);
    const auto big = compose();
    // Ring frame 5 changes pixels near x 125 and x 224 around y 471. Frame 1 only changes pixels
    // near the centre, and 0.4 maps to ring frame 0, which draws nothing.
    EXPECT_TRUE (differsNear (big, dark, 125, 471, 3)) << "frame 5 reaches x 120";
    EXPECT_TRUE (differsNear (big, dark, 224, 471, 3)) << "and x 229 on the right";

    setMeters (0, 0, 0, 1);
    const auto small = compose();
    EXPECT_TRUE (differsNear (small, dark, 168, 472, 3)) << "frame 1 near the centre";
    EXPECT_TRUE (sameRegion (small, dark, { 110, 440, 35, 60 })) << "frame 1 stays small";

    setMeters (0, 0, 0, 0.4);
    EXPECT_TRUE (sameRegion (compose(), dark, { 100, 440, 150, 60 })) << "below 0.5: no ring";
}

TEST_F (EditorFixture, CompositionEqualsTheFullSizeArtworkAlsoAfterTheImageCacheLetGo)
{
    // Every frame of every meter series, with the toggles in turn, and once off.
    struct State { bool enabled; double left, right, fats, rings; std::array<bool, 4> toggles; };
    std::vector<State> states;
    // Over i = 0 to 10, the left reading takes every value from 0 to 10. (i * 4) % 11 also visits
    // every value from 0 to 10, in the order 0, 4, 8, 1, and so on. i % 10 and i % 6 cover the
    // fats and ring steps, and the three bass toggles take turns.
    for (int i = 0; i <= 10; ++i)
        states.push_back ({ true, (double) i, (double) ((i * 4) % 11), (double) (i % 10), (double) (i % 6),
                            { true, i % 3 == 0, i % 3 == 1, i % 3 == 2 } });
    // Two extra states: a left reading of 9.95, which is frame 10, beside a right reading of 0.9,
    // which draws no column; and the disabled picture.
    states.push_back ({ true, 9.95, 0.9, 9, 5, { true, false, true, false } });
    states.push_back ({ false, 10, 10, 9, 5, { false, true, false, false } });

    // For each state, the window's picture and the reference picture must match byte for byte.
    auto check = [&] (const FullSizeArtwork& reference, const char* round)
    {
        for (size_t i = 0; i < states.size(); ++i)
        {
            const auto& st = states[i];
            setSwitches (st.enabled, st.toggles[1], st.toggles[2], st.toggles[3]);
            setMeters (st.left, st.right, st.fats, st.rings);
            const auto picture = compose();
            EXPECT_TRUE (identical (picture, reference.compose (st.enabled, st.left, st.right, st.fats, st.rings, st.toggles)))
                << round << ", state " << i;
        }
    };

    check (FullSizeArtwork (1), "first opening");

    // The window closes and the image cache lets its unused images go (as it
    // does after 5 s). Decoding the frames again in another order lands their
    // pixels at addresses other frames had before; a new window must draw
    // exactly the same.
    editor.reset();
    // With the window gone, its images are unused, so the cache can release them before the
    // reference decodes everything again in the seed-7 order.
    juce::ImageCache::releaseUnusedImages();
    const FullSizeArtwork decodedAgain (7);
    // The new window is built after that decoding, so it draws from freshly decoded images.
    editor = std::make_unique<HumbelAudioProcessorEditor> (processor);
    check (decodedAgain, "after the cache let go");
}

TEST (Artwork, OneSharedInstanceHeldOnlyByItsUsers)
{
    auto first = Artwork::get();
    EXPECT_EQ (first, Artwork::get()) << "one instance while in use";
    // The weak_ptr watches the instance without keeping it alive.
    std::weak_ptr<const Artwork> watch = first;

    {
        HumbelAudioProcessor processor;
        HumbelAudioProcessorEditor editor (processor);
        EXPECT_EQ (first, editor.artwork);
    }

    first.reset();
    // Once both the window and first are gone, nothing holds the artwork any more, and it must
    // have been freed.
    EXPECT_TRUE (watch.expired()) << "freed with its last user";

    // Overlays are held cropped: far less than the full-size pictures.
    const auto artwork = Artwork::get();
    // 350 * 572 * 4 = 800,800 bytes for one full-size ARGB picture, so the budget is 12 times
    // that, about 9.6 MB.
    const size_t fullSize = 350u * 572u * 4u;
    EXPECT_LT (artwork->pixelBytes(), 12 * fullSize) << "31 full-size overlays would be about " << 31 * fullSize;
    EXPECT_EQ (juce::Rectangle<int> (350, 572), artwork->backgroundImage.getBounds());
    // Level frames are numbered 1 to 10 and rings 1 to 5, so frame 0 and frame 6 give null.
    EXPECT_EQ (nullptr, artwork->levelFrame (true, 0));
    EXPECT_EQ (nullptr, artwork->ringFrame (false, 6));
    ASSERT_NE (nullptr, artwork->levelFrame (false, 10));
    EXPECT_TRUE (juce::Rectangle<int> (350, 572).contains (artwork->levelFrame (false, 10)->bounds()));
}

TEST_F (EditorFixture, StripsShowTheButtonStates)
{
    setSwitches (true, false, true, false);
    const auto onOffPicture = compose();
    setSwitches (false, true, false, true);
    const auto otherPicture = compose();

    for (auto area : { juce::Rectangle<int> (12, 10, 44, 44), juce::Rectangle<int> (67, 541, 69, 19),
                       juce::Rectangle<int> (138, 541, 70, 19), juce::Rectangle<int> (210, 541, 69, 19) })
        EXPECT_FALSE (sameRegion (onOffPicture, otherPicture, area)) << area.toString();

    // The lower half of a strip is what shows when on.
    const auto strip = Artwork::get()->bassOnButtonImage;
    // The bass on strip sits at (138, 541) and each state is 19 rows high. Pixel (35, 9) of the
    // picture must therefore come from row 19 + 9 of the strip, in its lower half.
    EXPECT_EQ (strip.getPixelAt (35, 19 + 9), onOffPicture.getPixelAt (138 + 35, 541 + 9));
}

TEST (LookAndFeel, SliderReadoutShowsThePercentageRightAligned)
{
    CustomLookAndFeel laf;
    juce::Slider slider;
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setBounds (0, 0, 350, 448);
    slider.setLookAndFeel (&laf);

    const auto digits = Artwork::get()->digitStripImage;
    const auto thumb = Artwork::get()->sliderThumbImage;
    const float r = (float) laf.getSliderThumbRadius (slider);

    struct Case { double value; const char* text; int firstX; };
    // The readout is the whole part of 100 - 100 * value: 0.999 shows 0 and 0.001 shows 99. Digits
    // are 13 pixels wide and right-aligned, so the last one always ends at x 304, for example 265
    // + 3 * 13.
    for (const auto& c : { Case { 0.0, "100", 265 }, Case { 1.0, "0", 291 }, Case { 0.5, "50", 278 },
                           Case { 0.999, "0", 291 }, Case { 0.001, "99", 278 } })
    {
        slider.setValue (c.value, juce::dontSendNotification);
        // sliderPos and maxPos are passed in fixed, so the handle and digit positions are the same
        // in every case and only the text changes.
        const float sliderPos = 300.0f, maxPos = 440.0f;

        for (bool enabled : { false, true })
        {
            laf.effectEnabled = enabled;
            juce::Image image (juce::Image::ARGB, 350, 600, true);
            {
                juce::Graphics g (image);
                laf.drawLinearSlider (g, 0, 0, 350, 448, sliderPos, 0.0f, maxPos, juce::Slider::LinearVertical, slider);
            }

            // This recomputes the look's placement: a is maxPos minus half the thumb height minus
            // r, and p is sliderPos scaled by a / (r + maxPos). The digits sit at trunc(p + 10).
            float a = maxPos - (float) (thumb.getHeight() / 2);
            a = a - r;
            const float p = (a / (r + maxPos)) * sliderPos;
            const int thumbY = (int) (p - r), digitY = (int) (p + 10.0f);

            // The handle image sits at trunc(p - r).
            EXPECT_EQ (thumb.getPixelAt (175, 65), image.getPixelAt (175, thumbY + 65)) << c.value;

            if (! enabled)
            {
                juce::Image handleOnly (juce::Image::ARGB, 350, 600, true);
                juce::Graphics (handleOnly).drawImageAt (thumb, 0, thumbY);
                // While disabled, the whole image holds nothing but the handle.
                EXPECT_TRUE (sameRegion (image, handleOnly, { 0, 0, 350, 600 })) << "no digits while disabled";
                continue;
            }

            const std::string text = c.text;
            for (size_t i = 0; i < text.size(); ++i)
            {
                // Digit d is the 13 by 20 cell at row d * 20 of the strip. Successive digits step
                // 13 pixels to the right.
                const int x = c.firstX + (int) i * 13, frame = text[i] - '0';
                juce::Image expected (juce::Image::ARGB, 350, 600, true);
                {
                    juce::Graphics g (expected);
                    g.drawImageAt (thumb, 0, thumbY);
                    g.drawImage (digits, x, digitY, 13, 20, 0, frame * 20, 13, 20);
                }
                EXPECT_TRUE (sameRegion (image, expected, { x, digitY, 13, 20 })) << c.value << " digit " << i;
            }
        }
    }

    slider.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, BadgeIsARedDiscWithAWhiteExclamationMark)
{
    CustomLookAndFeel_NoticationBtn laf;
    juce::ImageButton button;
    button.setBounds (0, 0, 40, 40);
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // The green colour passed in never shows: every check expects red, white or transparent.
        laf.drawImageButton (g, nullptr, 0, 0, 40, 40, juce::Colours::green, 0.5f, button);
    }

    EXPECT_EQ (juce::Colours::white, image.getPixelAt (12, 8)) << "bar";
    EXPECT_EQ (juce::Colours::white, image.getPixelAt (11, 19)) << "dot";
    EXPECT_EQ (juce::Colours::red, image.getPixelAt (12, 15)) << "gap between bar and dot";
    EXPECT_EQ (juce::Colours::red, image.getPixelAt (4, 12));
    EXPECT_EQ (juce::Colours::red, image.getPixelAt (20, 12));
    EXPECT_EQ (0, image.getPixelAt (1, 1).getAlpha()) << "outside the disc";
    // The disc fits within the top-left 24 by 24 of the 40 by 40 button, so (30, 30) stays
    // transparent.
    EXPECT_EQ (0, image.getPixelAt (30, 30).getAlpha()) << "nothing beyond 24 x 24";
}

TEST (LookAndFeel, TickBoxesDrawNothing)
{
    CustomLookAndFeel_EnableBtn enable;
    CustomLookAndFeel_BassOffBtn off;
    CustomLookAndFeel_BassOnBtn on;
    CustomLookAndFeel_BoostBtn boost;
    juce::ToggleButton button;

    // All 16 combinations of the four flags, for each of the four toggle looks, must leave the
    // cleared image untouched. The toggles' states show through the strips in the back buffer
    // instead.
    for (juce::LookAndFeel* laf : std::initializer_list<juce::LookAndFeel*> { &enable, &off, &on, &boost })
        for (int state = 0; state < 16; ++state)
        {
            juce::Image image (juce::Image::ARGB, 30, 30, true);
            {
                juce::Graphics g (image);
                laf->drawTickBox (g, button, 2, 2, 26, 26, state & 1, state & 2, state & 4, state & 8);
            }
            EXPECT_TRUE (sameRegion (image, juce::Image (juce::Image::ARGB, 30, 30, true), { 0, 0, 30, 30 }));
        }
}

namespace
{
struct ProcessorWithStrayParameter : HumbelAudioProcessor
{
    ProcessorWithStrayParameter()
    {
        // A sixth parameter whose ID the window has no control for.
        addParameter (new juce::AudioParameterBool (juce::ParameterID { "dbStray", 0 }, "Stray", false));
    }
};
}

// Records the alerts the framework builds through the default look.
struct AlertRecorder : juce::LookAndFeel_V4
{
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType icon,
                                          int numButtons, juce::Component* associated) override
    {
        titles.add (title);
        messages.add (message);
        // Records the title and message, then builds the usual window, so the alert goes modal as
        // it normally would.
        return LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, icon, numButtons, associated);
    }

    juce::StringArray titles, messages;
};

TEST (EditorErrors, UnknownParameterShowsTheParamErrorAlert)
{
    ProcessorWithStrayParameter processor;
    AlertRecorder recorder;
    // Set as the default before the window exists, so the alert raised inside the constructor goes
    // through the recorder.
    juce::LookAndFeel::setDefaultLookAndFeel (&recorder);
    auto* modal = juce::ModalComponentManager::getInstance();
    const int before = modal->getNumModalComponents();
    {
        HumbelAudioProcessorEditor editor (processor);
        // Constructing the window opens exactly one modal alert.
        ASSERT_EQ (before + 1, modal->getNumModalComponents());
        auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0));
        ASSERT_NE (nullptr, alert);
        EXPECT_EQ (juce::StringArray ({ "ParamError" }), recorder.titles);
        EXPECT_EQ (juce::StringArray ({ "paramID : dbStray" }), recorder.messages);
        EXPECT_EQ (juce::MessageBoxIconType::WarningIcon, alert->getAlertType());

        // The five known parameters still got their controls.
        EXPECT_NE (nullptr, editor.boostButton);
        EXPECT_NE (nullptr, editor.mainSlider);
        // The alert is closed before the window leaves scope. The message pump below lets any
        // pending work run while the recorder still exists, and only then is the default look
        // cleared.
        alert->exitModalState (0);
    }
    pumpMessages (50);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Pictures of the window in a few states, for people to look at; the test
// also checks that the states look different where they should.
TEST_F (EditorFixture, WritesSnapshotsOfTypicalStates)
{
    const auto folder = juce::File (HUMBEL_SNAPSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());

    auto snapshot = [&] (const char* name)
    {
        editor->timerCallback();
        editor->drawBG();
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        juce::FileOutputStream out (folder.getChildFile (juce::String (name) + ".png"));
        // Writing starts at offset 0 and any old tail is cut off, so a snapshot left from an
        // earlier run is replaced rather than appended to.
        out.setPosition (0);
        out.truncate();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        return image;
    };

    setMeters (0, 0, 0, 0);
    const auto defaults = snapshot ("editor-default");

    setSwitches (false, false, true, false);
    setMeters (10, 10, 9, 5);
    const auto disabled = snapshot ("editor-enable-off");

    setSwitches (true, false, true, false);
    // 0.343 is 0.7 cubed, so the slider sits at 0.7 and the readout shows 30.
    processor.mainParam->setValueNotifyingHost (0.343f);
    const auto full = snapshot ("editor-full-meters");

    // The same handle position with the effect off: no readout.
    setSwitches (false, false, true, false);
    // The same handle position with enable off, composed but not written to a file.
    editor->timerCallback();
    editor->drawBG();
    const auto fullOff = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    setSwitches (true, false, false, true);
    setMeters (6, 4, 3, 2);
    const auto boost = snapshot ("editor-boost-on");

    const juce::Rectangle<int> display (80, 150, 190, 300), boostStrip (210, 541, 69, 19);
    EXPECT_TRUE (sameRegion (disabled, Artwork::get()->backgroundImage, display)) << "off: the dark panel only";
    EXPECT_FALSE (sameRegion (defaults, disabled, display)) << "on: the display is lit even in silence";
    EXPECT_FALSE (sameRegion (defaults, full, display));
    EXPECT_FALSE (sameRegion (full, boost, display));
    EXPECT_FALSE (sameRegion (full, boost, boostStrip));

    // The readout ("30", its digits at x 278 to 303) lies right of the lit
    // display, whose visible part ends at x 276: there, on and off differ by
    // the two digits and nothing else.
    const int displayEnd = Artwork::get()->displayLitImage.bounds().getRight();
    // The lit display must end left of x 278, so the area compared below holds only the readout's
    // digits.
    ASSERT_LE (displayEnd, 278);
    // Compares only the columns right of the lit display, across rows 65 to 512 where the slider
    // lies.
    const auto readout = differences (full, fullOff, { displayEnd, 65, 350 - displayEnd, 448 });
    EXPECT_FALSE (readout.isEmpty()) << "the readout shows while on";
    EXPECT_GE (readout.getX(), 278) << readout.toString();
    // Two digits at 13 pixels each, starting at x 278.
    EXPECT_LE (readout.getRight(), 278 + 2 * 13) << readout.toString();
    EXPECT_LE (readout.getHeight(), 20) << readout.toString();
}

TEST_F (EditorFixture, HiddenWindowNeitherComposesNorChangesTheBadge)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (editor->isShowing());
    setSwitches (true, false, true, false);

    // timerCallback may request an asynchronous update. The lambda returns whether it did, then
    // runs the update at once so the back buffer reflects it.
    auto tick = [&]
    {
        editor->timerCallback();
        const bool requested = editor->isUpdatePending();
        editor->handleUpdateNowIfNeeded();   // the composition, if one was asked for
        return requested;
    };

    // Showing: the badge follows the flag and a tick with new readings
    // composes.
    editor->isUpdateAvailable->store (true);
    setMeters (3, 3, 3, 3);
    EXPECT_TRUE (tick());
    EXPECT_TRUE (editor->notificationButton.isVisible());
    const auto quiet = editor->backBuffer.createCopy();

    // Hidden: neither a composition nor a badge change, whatever happens.
    editor->setVisible (false);
    ASSERT_FALSE (editor->isShowing());
    // Clearing the flag while hidden must not hide the badge.
    editor->isUpdateAvailable->store (false);
    setMeters (10, 10, 9, 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (tick()) << "no composition while hidden";
    EXPECT_TRUE (editor->notificationButton.isVisible()) << "the badge is left alone while hidden";
    EXPECT_TRUE (identical (quiet, editor->backBuffer));

    // Shown again: the first tick catches up with both.
    editor->setVisible (true);
    EXPECT_TRUE (tick());
    EXPECT_FALSE (editor->notificationButton.isVisible());
    EXPECT_FALSE (identical (quiet, editor->backBuffer)) << "the loud meters are composed";

    // And the badge comes back at the first tick after showing again.
    editor->setVisible (false);
    editor->isUpdateAvailable->store (true);
    // A tick while hidden leaves the badge off even though the flag is set again. The first tick
    // after showing the window turns it on.
    tick();
    EXPECT_FALSE (editor->notificationButton.isVisible());
    editor->setVisible (true);
    tick();
    EXPECT_TRUE (editor->notificationButton.isVisible());
}
