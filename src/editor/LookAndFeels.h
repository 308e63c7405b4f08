#pragma once

#include "Artwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Colours of the slider's look: red fills, light thumb, black track, and the
// text-button pair read back after being set.
void setupSquareLookAndFeelColours (juce::LookAndFeel& laf);

// Draws the main slider as its handle image with a three-digit percentage
// readout; everything else comes from the V3 look.
class CustomLookAndFeel : public juce::LookAndFeel_V3
{
public:
    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;

    // Set by the editor's timer: the readout shows only while the effect is on.
    bool effectEnabled;

protected:
    // The handle and the digits; shared with the windows.
    std::shared_ptr<const Artwork> artwork;
};

// The toggle buttons' states are part of the composed artwork, so their tick
// boxes draw nothing. One class per button keeps each control's look its own.
#define HUMBEL_TOGGLE_LOOK(ClassName)                                                       \
    class ClassName : public CustomLookAndFeel                                              \
    {                                                                                       \
    public:                                                                                 \
        ~ClassName() override;                                                              \
        void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w,     \
                          float h, bool ticked, bool isEnabled,                             \
                          bool shouldDrawButtonAsHighlighted,                               \
                          bool shouldDrawButtonAsDown) override;                            \
    };

HUMBEL_TOGGLE_LOOK (CustomLookAndFeel_EnableBtn)
HUMBEL_TOGGLE_LOOK (CustomLookAndFeel_BassOffBtn)
HUMBEL_TOGGLE_LOOK (CustomLookAndFeel_BassOnBtn)
HUMBEL_TOGGLE_LOOK (CustomLookAndFeel_BoostBtn)

#undef HUMBEL_TOGGLE_LOOK

// The update badge: a red disc with a white exclamation mark, the same in
// every button state; the button's image is never drawn.
class CustomLookAndFeel_NoticationBtn : public CustomLookAndFeel
{
public:
    ~CustomLookAndFeel_NoticationBtn() override;

    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
};
