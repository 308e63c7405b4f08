// Every image is drawn at two densities: 1 (the editor's own pixels) and 2
// (twice as many pixels each way, for HiDPI screens). The drawing code works
// in editor units through a transform; only pixel loops, blur radii and layer
// sizes see the density.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace artwork
{
using namespace juce;

constexpr std::array<int, 2> densities { 1, 2 };

// "background.png" at density 2 is "background_2x.png".
String fileName (const String& name, int density);

// A transparent image of w x h pixels, or of w x h editor units at a density.
Image newImage (int w, int h);
Image newImage (int w, int h, int density);

// Lets g draw in editor units on an image of the given density.
void useEditorUnits (Graphics& g, int density);

// Draws a layer of the same density as g's image, pixel for pixel, whatever
// transform g has for editor units.
void drawLayer (Graphics& g, const Image& layer, int density, bool alphaFromBrush = false);

//==============================================================================
// A 2x image is the 1x picture drawn with twice the pixels each way, so its
// 2 x 2 blocks averaged must give back the 1x image. Two things keep them from
// matching exactly: where two shapes share an edge, the 1x drawing blends
// their partial coverages as if they were independent while the 2x one
// resolves the edge (single pixels up to about 40 levels off, under 1 % of
// them), and the 8-bit rounding of blurred glows (a mean up to about 1.3
// levels in the small digit halos). The limits are about 1.5 times those;
// a glow drawn with its 1x radius at 2x already breaks them.
// The figures are taken over the pixels that carry something in either
// picture, so a small lit shape on a large transparent frame counts as much
// as a full panel.
struct Reduction
{
    double meanDifference = 0.0;    // per channel, 0..255
    double farFraction = 0.0;       // fraction of pixels with a channel off by more than farLevels
    int maxDifference = 0;
};

inline constexpr int farLevels = 24;
inline constexpr double maxMeanDifference = 2.0, maxFarFraction = 0.015;

// Averages each density x density block of big and compares it with small.
Reduction compareReduced (const Image& big, const Image& small, int density);
} // namespace artwork
