#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's artwork, embedded as PNG data and decoded once by the
// framework's image cache; each call after the first is a cache lookup.
namespace Artwork
{
juce::Image background();        // 350 x 572, opaque: the unlit panel
juce::Image displayLit();        // 283 x 505: the lit face of the display
juce::Image levelFrame (bool left, int frame);   // frame 1..10, 350 x 572
juce::Image ringFrame (bool left, int frame);    // frame 1..5, 350 x 572
juce::Image enableButton();      // 44 x 88: off above, on below
juce::Image bassOffButton();     // 69 x 38
juce::Image bassOnButton();      // 70 x 38
juce::Image boostButton();       // 69 x 38
juce::Image logo();              // 143 x 47
juce::Image sliderThumb();       // 350 x 130
juce::Image digitStrip();        // 13 x 200: digits 0..9 top to bottom

// The part of an image that is not fully transparent, measured once per
// decoded image: drawing only that part of a full-size overlay gives the same
// picture at a fraction of the cost.
juce::Rectangle<int> visibleBounds (const juce::Image& image);
}
