#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <optional>

// The window's artwork, decoded from the PNG data embedded in the plug-in.
//
// One instance serves every open window of the process: it is made when the
// first window (or look) asks for it and freed with the last user, so no
// static object holds images. The meter overlays are window-size pictures
// that are transparent almost everywhere; each is kept cropped to its visible
// part, with that part's place in the window, which draws the same pixels at
// a fraction of the memory and time. The 30 meter frames are decoded when
// first drawn (once each), which keeps the window's opening quick.
//
// Every image also exists at twice the size for screens that show the window
// enlarged. That second set is a second Artwork of density 2, made when a
// scale above 1 is first asked for: at scale 1 it costs nothing.
//
// Message thread only.
class Artwork
{
public:
    // A window-size overlay, cropped.
    struct Overlay
    {
        juce::Image pixels;          // the visible part; invalid when nothing is visible
        juce::Point<int> origin;     // where that part sits in the window

        juce::Rectangle<int> bounds() const;

        // Draws the part inside area (window coordinates) at its own place:
        // the same pixels as drawing the window-size image with area as both
        // source and destination rectangle.
        void draw (juce::Graphics&, juce::Rectangle<int> area) const;
    };

    // The shared instance, decoded on first use. Message thread.
    static std::shared_ptr<const Artwork> get();

    // The set to draw from at a device scale (device pixels per window unit):
    // this one up to 1, the set of density 2 above (made on first use; this
    // one again if the plug-in carries no such set).
    const Artwork& forScale (float scale) const;

    // Image pixels per window unit: 1, or 2 for the enlarged set. Positions
    // and sizes in this set's images are window units times the density.
    const int density;

    // Whether the enlarged set has been made.
    bool hasEnlargedSet() const { return enlarged != nullptr; }

    // Frames 1..10 (level) and 1..5 (ring), decoded on first use; nullptr for
    // any other number.
    const Overlay* levelFrame (bool left, int frame) const;
    const Overlay* ringFrame (bool left, int frame) const;

    // Decoded pixels held so far by this set, in bytes.
    size_t pixelBytes() const;

    juce::Image backgroundImage;        // 350 x 572, opaque: the unlit panel
    Overlay displayLitImage;            // from 283 x 505: the lit face of the display
    juce::Image enableButtonImage;      // 44 x 88: off above, on below
    juce::Image bassOffButtonImage;     // 69 x 38
    juce::Image bassOnButtonImage;      // 70 x 38
    juce::Image boostButtonImage;       // 69 x 38
    juce::Image logoImage;              // 143 x 47
    juce::Image sliderThumbImage;       // 350 x 130
    juce::Image digitStripImage;        // 13 x 200: digits 0..9 top to bottom

    Artwork (const Artwork&) = delete;
    Artwork& operator= (const Artwork&) = delete;

private:
    // suffix follows the image's name in the embedded data ("" or "_2x").
    Artwork (int density, const char* suffix);

    // A meter frame: its PNG data, and the cropped overlay once decoded.
    struct Frame
    {
        const char* data = nullptr;
        int size = 0;
        mutable std::optional<Overlay> overlay;

        const Overlay& get() const;
    };

    std::array<Frame, 10> leftLevelFrames, rightLevelFrames;   // from 350 x 572
    std::array<Frame, 5> leftRingFrames, rightRingFrames;      // from 350 x 572

    mutable std::unique_ptr<const Artwork> enlarged;
    mutable bool enlargedMissing = false;
};
