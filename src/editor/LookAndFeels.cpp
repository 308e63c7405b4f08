/*
 * Implements the slider and button looks. CustomLookAndFeel draws the vertical slider as its
 * handle image plus a digit-strip percentage, taking sizes and places from the density-1 images
 * and pixels from the set forScale picks for the device scale. The four toggle looks only reset
 * the resampling quality and draw no tick box. The notification look paints a fixed badge. Every
 * look holds the shared Artwork through the pointer from Artwork::get, which keeps the images
 * alive while any look exists.
 */
#include "LookAndFeels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The artwork for the device scale g draws at. Where that scale is not the
// set's own density, the images are resampled smoothly rather than by
// dropping or doubling pixels.
const Artwork& artworkFor (juce::Graphics& g, const Artwork& oneToOne)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& art = oneToOne.forScale (scale);

    // Smooth resampling is used only when the set does not match the screen, for example a scale
    // of 1.5 with the density-2 set, or a scale of 2 when no enlarged set is embedded. Otherwise
    // the quality set by the caller stays.
    if (std::abs (scale - (float) art.density) > 0.01f)
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    return art;
}
}

void setupSquareLookAndFeelColours (juce::LookAndFeel& laf)
{
    laf.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    laf.setColour (juce::Slider::thumbColourId, juce::Colour (0xfff2f2f2));
    laf.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);
    laf.setColour (juce::Slider::trackColourId, juce::Colours::black);
    laf.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    laf.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    // findColour reads back the values set just above, so the on state is a red button with white
    // text.
    laf.setColour (juce::TextButton::buttonOnColourId, laf.findColour (juce::TextButton::textColourOffId));
    laf.setColour (juce::TextButton::textColourOnId, laf.findColour (juce::TextButton::buttonColourId));
}

CustomLookAndFeel::CustomLookAndFeel() : effectEnabled (false), artwork (Artwork::get()) {}
CustomLookAndFeel::~CustomLookAndFeel() = default;

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Quality starts low on every paint; artworkFor may raise it again for the thumb.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId, false));
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void CustomLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const auto r = (float) getSliderThumbRadius (slider);

    // Styles other than vertical use the V2 thumb.
    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // Sizes and places are in window units, from the images of density 1;
    // the pixels come from the set made for the device scale.
    const auto& art = artworkFor (g, *artwork);
    const int k = art.density;
    // The thumb of the density-1 set gives sizes in window units; art supplies the pixels, so the
    // source rectangle is scaled by k.
    const auto& thumb = artwork->sliderThumbImage;
    const auto half = (float) (thumb.getHeight() / 2);

    // The handle travels less than the full track so the whole image stays
    // inside the slider.
    float a = maxSliderPos - half;
    // The position is scaled, not offset. Example: with maxSliderPos 400, a 130-pixel-high thumb
    // (half 65) and r 10, a is 325, b is 410, and p is about 0.79 times sliderPos.
    a = a - r;
    const float b = r + maxSliderPos;
    const float p = (a / b) * sliderPos;

    g.drawImage (art.sliderThumbImage, 0, (int) (p - r), thumb.getWidth(), thumb.getHeight(),
                 0, 0, thumb.getWidth() * k, thumb.getHeight() * k);

    if (! effectEnabled)
        return;

    // The value is truncated, so a value of 0.25 reads 75. The four-byte buffer holds up to three
    // digits and the terminator; snprintf cuts longer text.
    const int percent = (int) ((1.0 - slider.getValue()) * 100.0);
    char text[4] = {};
    std::snprintf (text, sizeof text, "%d", percent);
    const int n = (int) std::strlen (text);

    if (n == 0)
        return;

    const int w = artwork->digitStripImage.getWidth();
    const int digitY = (int) (p + 10.0f);
    // Digits are right-aligned in a three-digit field from x 265. Example: "75" with digits 13
    // wide starts at 278.
    int digitX = 265 + (3 - n) * w;

    for (int i = 0; i < n; ++i, digitX += w)
    {
        const auto& strip = artwork->digitStripImage;
        // The strip stacks ten equal frames, so a 200-pixel strip gives frames 20 high.
        const int fh = strip.getHeight() / 10;
        const char ch = text[i];
        // Digits '1'..'9' select their own frame; '0' and any other character select frame 0.
        const int frame = (ch >= '1' && ch <= '9') ? ch - '0' : 0;
        g.drawImage (art.digitStripImage, digitX, digitY, w, fh, 0, frame * fh * k, w * k, fh * k);
    }
}

// Each toggle look gets its destructor and a drawTickBox that only sets low resampling quality and
// paints nothing.
#define HUMBEL_TOGGLE_LOOK_IMPL(ClassName)                                                          \
    ClassName::~ClassName() = default;                                                              \
    void ClassName::drawTickBox (juce::Graphics& g, juce::Component&, float, float, float, float,   \
                                 bool, bool, bool, bool)                                            \
    {                                                                                               \
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);                         \
    }

HUMBEL_TOGGLE_LOOK_IMPL (CustomLookAndFeel_EnableBtn)
HUMBEL_TOGGLE_LOOK_IMPL (CustomLookAndFeel_BassOffBtn)
HUMBEL_TOGGLE_LOOK_IMPL (CustomLookAndFeel_BassOnBtn)
HUMBEL_TOGGLE_LOOK_IMPL (CustomLookAndFeel_BoostBtn)

#undef HUMBEL_TOGGLE_LOOK_IMPL

CustomLookAndFeel_NoticationBtn::~CustomLookAndFeel_NoticationBtn() = default;

// The image and the size arguments are ignored. A 24-unit disc is painted at the component's
// origin, then a bar from y 4 to 14 and a dot from y 17 to 21, both spanning x 10 to 14.
void CustomLookAndFeel_NoticationBtn::drawImageButton (juce::Graphics& g, juce::Image*, int, int, int, int,
                                                       const juce::Colour&, float, juce::ImageButton&)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    juce::Path path;
    path.addEllipse (0.0f, 0.0f, 24.0f, 24.0f);
    g.setColour (juce::Colours::red);
    g.fillPath (path);

    path.clear();
    path.addRectangle (10.0f, 4.0f, 4.0f, 10.0f);
    path.addRectangle (10.0f, 17.0f, 4.0f, 4.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (path);
}
