#include "Drawing.h"
#include "Elements.h"

#include <cmath>
#include <vector>

namespace artwork
{
Image drawDisplayLit (int density)
{
    auto img = newImage (283, 505, density);
    Graphics g (img);
    useEditorUnits (g, density);
    g.reduceClipRegion (glass.toNearestInt());

    // Warm backlight, strongest at the foot where the columns start.
    g.setColour (Colour (0xff1e120a).withAlpha (0.85f));
    g.fillRect (glass);
    g.setGradientFill (ColourGradient (orange.withAlpha (0.22f), centreX, 478.0f,
                                       Colours::transparentBlack, centreX, 190.0f, true));
    g.fillRect (glass);

    // The LED rows glow faintly when the unit is on.
    for (int y = levelTops.back(); y < columnBottom; ++y)
        if (isLedRow (y))
        {
            g.setColour (columnColour (y).withAlpha (0.085f));
            g.fillRect (Rectangle<float> (centreX - (float) maxHalfWidth, (float) y, 2.0f * (float) maxHalfWidth, 1.0f));
        }
    g.setColour (Colour (0xff0e0906));
    g.fillRect (Rectangle<float> (centreX - 0.5f, (float) levelTops.back(), 1.0f, (float) (columnBottom - levelTops.back())));

    // Graticule at the ten column steps.
    for (auto y : levelTops)
    {
        for (float x = glass.getX() + 3.0f; x < glass.getRight() - 3.0f; x += 4.0f)
        {
            g.setColour (amber.withAlpha (0.16f));
            g.fillRect (Rectangle<float> (x, (float) y - 1.0f, 2.0f, 1.0f));
        }
    }

    // Channel legends and the ring track, lit.
    auto legend = fonts().make (fonts().bold, 10.0f, 0.1f);
    auto legendImg = newImage (283, 505, density);
    {
        Graphics lg (legendImg);
        useEditorUnits (lg, density);
        drawLabel (lg, "L", legend, { 80.0f, 128.0f, 20.0f, 14.0f }, Justification::centredLeft, amber.withAlpha (0.85f));
        drawLabel (lg, "R", legend, { 250.0f, 128.0f, 20.0f, 14.0f }, Justification::centredRight, amber.withAlpha (0.85f));
        auto r5 = ringRadii (5);
        lg.setColour (orange.withAlpha (0.3f));
        lg.drawEllipse (Rectangle<float> (2 * r5.x, 2 * r5.y).withCentre ({ centreX, ringCentreY }), 1.0f);
    }
    drawWithGlow (g, legendImg, density, 2.0f, 0.8f);

    // Glass sheen on top of the light.
    drawGlassSheen (g, 0.06f);
    return img;
}

//==============================================================================
// One half of the column display lit up to the given top. The band is drawn
// full width (to 175 +/- 100) so any clip around the centre line shows a
// clean, evenly lit bar; the cores are brighter near the centre so a narrow
// band looks hot and a wide one spreads out.
Image drawLevelFrame (int frame, bool leftHalf, int density)
{
    const int top = levelTops[(size_t) (frame - 1)];
    auto shapes = newImage (editorW, editorH, density);
    {
        // y and x are image pixels; rows and colours follow the editor row
        // they lie in, the brightness falls off with the pixel centre's
        // distance from the centre line.
        Image::BitmapData bd (shapes, Image::BitmapData::writeOnly);
        for (int y = top * density; y < columnBottom * density; ++y)
        {
            const int row = y / density;
            if (! isLedRow (row))
                continue;
            auto c = columnColour (row);
            // the top row of a column is the hottest, like a peak segment
            bool peak = row < top + 3;
            for (int x = ((int) centreX - maxHalfWidth) * density; x < ((int) centreX + maxHalfWidth) * density; ++x)
            {
                auto d = std::abs (((float) x + 0.5f) / (float) density - centreX) / (float) maxHalfWidth;
                auto intensity = 1.0f - 0.35f * d * d;
                auto col = c.withMultipliedBrightness (intensity);
                if (peak)
                    col = col.interpolatedWith (amberHot, 0.55f);
                else if (d < 0.12f)
                    col = col.interpolatedWith (amberHot, 0.25f * (1.0f - d / 0.12f));
                bd.setPixelColour (x, y, col);
            }
        }
    }

    auto img = newImage (editorW, editorH, density);
    {
        Graphics g (img);
        // The glow fills the dark row gaps and rises a little above the top.
        auto glow = blurred (shapes, 2.5f * (float) density);
        g.setOpacity (0.9f);
        g.drawImageAt (glow, 0, 0);
        g.setOpacity (1.0f);
        g.drawImageAt (shapes, 0, 0);
    }

    // A glow spilling past the band's outer edge would show as a hard step when
    // the editor clips it, so everything outside 175 +/- 100 and across the
    // centre line is removed; the foot is cut flat at the display's edge.
    if (leftHalf)
        keepColumns (img, ((int) centreX - maxHalfWidth) * density, (int) centreX * density);
    else
        keepColumns (img, (int) centreX * density, ((int) centreX + maxHalfWidth) * density);
    applyMask (img, [density] (int, int y) { return y < columnBottom * density ? 1.0f : 0.0f; });
    return img;
}

//==============================================================================
Image drawRingFrame (int frame, bool leftHalf, int density)
{
    auto r = ringRadii (frame);
    auto area = Rectangle<float> (2 * r.x, 2 * r.y).withCentre ({ centreX, ringCentreY });

    auto shapes = newImage (editorW, editorH, density);
    {
        Graphics g (shapes);
        useEditorUnits (g, density);
        // faint filled pool of light, then a bright rim
        g.setGradientFill (ColourGradient (orange.withAlpha (0.05f), centreX, ringCentreY,
                                           amber.withAlpha (0.35f), centreX + r.x, ringCentreY, true));
        g.fillEllipse (area);
        g.setColour (orange);
        g.drawEllipse (area.reduced (1.0f), 2.4f);
        g.setColour (amberHot.withAlpha (0.9f));
        g.drawEllipse (area.reduced (1.0f), 1.0f);
    }
    auto img = newImage (editorW, editorH, density);
    {
        Graphics g (img);
        useEditorUnits (g, density);
        drawWithGlow (g, shapes, density, 2.2f, 0.9f, 2);
    }
    if (leftHalf)
        keepColumns (img, 0, (int) centreX * density);
    else
        keepColumns (img, (int) centreX * density, editorW * density);
    // the glow stays on the glass, off the bezel below it
    applyMask (img, [density] (int, int y) { return (float) y < glass.getBottom() * (float) density ? 1.0f : 0.0f; });
    return img;
}
} // namespace artwork
