/*
 * Draws the logo plate and a strip of ten seven-segment digits, each at a given density. drawLogo
 * turns the word into a path fitted to the plate and builds a wave path below it. Those shapes go
 * onto a separate lit layer that drawWithGlow blurs under itself, between a dark outline and a
 * highlight clipped to the letters. drawDigits fills each digit's segments from segmentPath into
 * its own image, puts an orange halo made from a blur of it underneath, and stacks the ten results
 * top to bottom.
 */
#include "Drawing.h"
#include "Elements.h"

#include <array>
#include <cmath>
#include <vector>

namespace artwork
{
//==============================================================================
Image drawLogo (int density)
{
    auto img = newImage (143, 47, density);
    Graphics g (img);
    // From here on every coordinate is in editor units, so the 143 x 47 plate covers 286 x 94
    // pixels at density 2.
    useEditorUnits (g, density);

    auto font = fonts().make (fonts().logo, 33.0f, -0.02f);
    GlyphArrangement ga;
    ga.addLineOfText (font, "Humbel", 0.0f, 0.0f);
    Path text;
    ga.createPath (text);
    // fit the word into the plate, leaving room below for the wave underline
    auto target = Rectangle<float> (4.0f, 3.0f, 135.0f, 31.0f);
    // The fit keeps proportions and centres the word, so the 0, 0 origin passed to addLineOfText
    // does not decide where the text ends up.
    text.applyTransform (text.getTransformToScaleToFit (target, true, Justification::centred));

    // A single bass wave under the word.
    Path wave;
    {
        const float y0 = 40.5f, x0 = 10.0f, x1 = 133.0f;
        wave.startNewSubPath (x0, y0);
        for (float x = x0; x <= x1; x += 0.5f)
        {
            auto t = (x - x0) / (x1 - x0);
            // A half-sine envelope that is 0 at both ends, so the wave leaves and rejoins the
            // baseline y0.
            auto env = std::sin (t * MathConstants<float>::pi);
            // 2.5 cycles across the width. At t = 0.5 the envelope is 1 and sin(2.5 pi) is 1, so
            // the middle crest sits at 40.5 - 3.5 = 37.
            wave.lineTo (x, y0 - 3.5f * env * std::sin (t * MathConstants<float>::twoPi * 2.5f));
        }
    }

    // The lit shapes get their own layer so that only they are blurred into the glow, not the dark
    // outline.
    auto lit = newImage (143, 47, density);
    {
        Graphics lg (lit);
        useEditorUnits (lg, density);
        auto b = text.getBounds();
        lg.setGradientFill (ColourGradient (amberHot, 0.0f, b.getY(), orange, 0.0f, b.getBottom(), false));
        lg.fillPath (text);
        lg.setColour (amber.withAlpha (0.9f));
        lg.strokePath (wave, PathStrokeType (1.4f, PathStrokeType::curved, PathStrokeType::rounded));
    }
    // dark outline for contrast on the brushed panel, then a faint warm glow
    g.setColour (Colours::black.withAlpha (0.7f));
    // A 2-unit stroke moved 1 unit down. It is drawn before the glow and the lit letters, which
    // cover its upper part, so it mostly shows below the letters.
    g.strokePath (text, PathStrokeType (2.0f), AffineTransform::translation (0.0f, 1.0f));
    drawWithGlow (g, lit, density, 2.0f, 0.45f);
    {
        Graphics::ScopedSaveState s (g);
        // The highlight is clipped to the letters, and the saved state restores the clip when the
        // block ends.
        g.reduceClipRegion (text);
        // White fades out between the top of the text and its vertical centre, so only the upper
        // half of each letter is brightened.
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.35f), 0.0f, text.getBounds().getY(),
                                           Colours::transparentWhite, 0.0f, text.getBounds().getCentreY(), false));
        g.fillPath (text);
    }
    return img;
}

//==============================================================================
// Seven-segment digits. Segment order a b c d e f g.
namespace
{
// In entry d, bit s set means segment s (a is bit 0) is lit, as drawDigits tests it.
constexpr std::array<uint8, 10> segmentMask { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };
} // namespace

// Each bar is t thick and centred on its edge line, so it reaches t/2 outside the cell. With
// digitCell the bars span x 1.5 to 11.5 inside the 13-wide frame. The 0.5 gap keeps neighbouring
// bars from touching at the corners.
Path segmentPath (int segment, Rectangle<float> cell)
{
    const float t = 2.2f, gap = 0.5f;
    auto l = cell.getX(), r = cell.getRight(), top = cell.getY(), bot = cell.getBottom(), mid = cell.getCentreY();
    auto horiz = [&] (float y)
    {
        Path p;
        p.startNewSubPath (l + gap, y);
        p.lineTo (l + gap + t * 0.5f, y - t * 0.5f);
        p.lineTo (r - gap - t * 0.5f, y - t * 0.5f);
        p.lineTo (r - gap, y);
        p.lineTo (r - gap - t * 0.5f, y + t * 0.5f);
        p.lineTo (l + gap + t * 0.5f, y + t * 0.5f);
        p.closeSubPath();
        return p;
    };
    auto vert = [&] (float x, float y0, float y1)
    {
        Path p;
        p.startNewSubPath (x, y0 + gap);
        p.lineTo (x + t * 0.5f, y0 + gap + t * 0.5f);
        p.lineTo (x + t * 0.5f, y1 - gap - t * 0.5f);
        p.lineTo (x, y1 - gap);
        p.lineTo (x - t * 0.5f, y1 - gap - t * 0.5f);
        p.lineTo (x - t * 0.5f, y0 + gap + t * 0.5f);
        p.closeSubPath();
        return p;
    };
    switch (segment)
    {
        case 0:  return horiz (top);
        case 1:  return vert (r, top, mid);
        case 2:  return vert (r, mid, bot);
        case 3:  return horiz (bot);
        case 4:  return vert (l, mid, bot);
        case 5:  return vert (l, top, mid);
        // Segment 6 (g) and any other value give the middle bar.
        default: return horiz (mid);
    }
}

const Rectangle<float> digitCell { 2.6f, 3.0f, 7.8f, 14.0f };

Image drawDigits (int density)
{
    // A column of ten digit frames, with digit d starting d * digitH editor units down.
    auto img = newImage (digitW, digitH * 10, density);
    for (int d = 0; d < 10; ++d)
    {
        auto lit = newImage (digitW, digitH, density);
        {
            Graphics g (lit);
            useEditorUnits (g, density);
            g.setColour (Colour (0xfffff1dc));
            for (int s = 0; s < 7; ++s)
                if (segmentMask[(size_t) d] & (1 << s))
                    g.fillPath (segmentPath (s, digitCell));
        }
        // white-hot segments over an orange halo, so they read as lit on the
        // dark readout window
        auto warm = newImage (digitW, digitH, density);
        {
            Graphics g (warm);
            // A sigma of 1.1 editor units, converted to pixels for blurred.
            auto halo = blurred (lit, 1.1f * (float) density);
            g.setColour (orange);
            // Drawing the halo twice makes it denser than a single pass.
            g.drawImageAt (halo, 0, 0, true);   // alpha from the halo, colour from the brush
            g.drawImageAt (halo, 0, 0, true);
            g.drawImageAt (lit, 0, 0);
        }
        // This Graphics has no editor-unit transform, so the offset is in pixels: digit 3 at
        // density 2 starts at 3 * 20 * 2 = 120.
        Graphics (img).drawImageAt (warm, 0, d * digitH * density);
    }
    return img;
}
} // namespace artwork
