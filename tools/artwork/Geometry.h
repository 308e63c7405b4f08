// The editor geometry the artwork has to fit, and the palette.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace artwork
{
using namespace juce;

//==============================================================================
// Editor geometry the artwork has to fit (pixels in editor coordinates).
constexpr int editorW = 350, editorH = 572;
constexpr float centreX = 175.0f;                 // the two column halves meet here

// Glass window of the display; symmetric about the centre line so that the
// widest column band (175 +/- 100) fills it edge to edge.
inline const Rectangle<float> glass { 73.0f, 123.0f, 204.0f, 368.0f };
inline const Rectangle<float> bezel = glass.expanded (7.0f);

constexpr int columnBottom = 461;
constexpr std::array<int, 10> levelTops { 412, 387, 363, 338, 307, 276, 245, 213, 182, 150 };
constexpr int maxHalfWidth = 100;

// Ring frames grow linearly between the first (half-size 24 x 8) and the last
// (55 x 18); all share one centre at the foot of the columns.
constexpr float ringCentreY = 471.5f;
inline Point<float> ringRadii (int frame)   // frame 1..5
{
    auto t = (float) (frame - 1) / 4.0f;
    return { 23.5f + t * 31.0f, 7.5f + t * 10.0f };
}

// Slider handle: the look-and-feel draws the 350 x 130 image at x 0 and the
// digits at x 265.., 19 px below the image's top edge (trunc(p+10) vs trunc(p-9)).
constexpr int thumbW = 350, thumbH = 130;
constexpr int digitX0 = 265, digitW = 13, digitH = 20, digitTopInThumb = 19;
inline const Rectangle<float> capBounds { 259.0f, 11.0f, 87.0f, 37.0f };   // in thumb coordinates

// The handle's travel, from the slider layout: the slider is at (0, 65), 448 high,
// thumb radius 9, so the position runs 9..439 and maxSliderPos is 439.
constexpr float sliderTop = 65.0f, thumbRadius = 9.0f, maxSliderPos = 439.0f;
inline float handleP (double value)
{
    auto sliderPos = (float) (9.0 + (1.0 - value) * 430.0);
    float a = maxSliderPos - (float) (thumbH / 2);
    a = a - thumbRadius;
    float b = thumbRadius + maxSliderPos;
    return (a / b) * sliderPos;
}
inline int handleTop (double value)  { return (int) sliderTop + (int) (handleP (value) - thumbRadius); }
inline int digitsTop (double value)  { return (int) sliderTop + (int) (handleP (value) + 10.0f); }

// Editor y of the handle's centre line for a readout of q percent, for the scale.
inline float handleCentreForPercent (float q)
{
    return (float) handleTop (1.0 - q / 100.0) + capBounds.getCentreY();
}

inline const Point<float> enableCentre { 12.0f + 22.0f, 10.0f + 22.0f };

//==============================================================================
// Palette: dark anodised panel, warm amber light.
inline const Colour amberHot   { 0xffffe2a8 };
inline const Colour amber      { 0xffffb347 };
inline const Colour orange     { 0xffff7a1f };
inline const Colour redOrange  { 0xffff4a14 };
inline const Colour labelGrey  { 0xff9da1a8 };
inline const Colour labelDim   { 0xff6c7077 };
} // namespace artwork
