/*
 * Paints the editor's static faceplate into one image at the given density: a brushed anodised
 * panel, bevels, seams, the power-button well, the name plate, the display bezel with its unlit
 * LED rows and ring track, the level and percentage scales, the footer tray and the screws. Shapes
 * are placed in editor units after useEditorUnits, so every position is written once at 1x and
 * scales with the density. The brush grain is the exception: it is computed per editor pixel and
 * written straight into the bitmap. Display geometry such as levelTops, columnBottom, glass and
 * ringRadii is the same geometry Verify.cpp checks the other images against.
 */
#include "Drawing.h"
#include "Elements.h"

#include <cmath>
#include <vector>

namespace artwork
{
Image drawBackground (int density)
{
    auto img = newImage (editorW, editorH, density);
    Graphics g (img);
    // From here on g draws in editor pixels; the grain pass below bypasses g and addresses device
    // pixels itself.
    useEditorUnits (g, density);

    // Anodised panel with a fine horizontal brush. The grain is one field in
    // editor pixels at both densities, so the brush marks are the same marks.
    g.setGradientFill (ColourGradient (Colour (0xff2e3035), 0.0f, 0.0f, Colour (0xff1a1b1e), 0.0f, (float) editorH, false));
    g.fillAll();
    {
        // A fixed seed gives identical grain on every run and at every density.
        Random rng (0x48756d62);
        // One random offset per row produces the horizontal banding of the brush.
        std::vector<float> rowNoise ((size_t) editorH);
        for (auto& n : rowNoise)
            n = rng.nextFloat() - 0.5f;
        std::vector<float> grain ((size_t) (editorW * editorH));
        for (int y = 0; y < editorH; ++y)
        {
            // The streak restarts at zero on each row, so rows do not carry into one another.
            float streak = 0.0f;
            for (int x = 0; x < editorW; ++x)
            {
                // A one-pole low-pass over noise: each step keeps 96% of the last value and adds
                // 4% of new noise, so a streak fades over roughly 1 / 0.04 = 25 pixels along x.
                streak = streak * 0.96f + (rng.nextFloat() - 0.5f) * 0.04f;
                // Three terms in 0..255 colour units: the row offset (±2.5), the streak scaled by
                // 18, and ±1 of per-pixel noise.
                grain[(size_t) (y * editorW + x)] = rowNoise[(size_t) y] * 5.0f + streak * 18.0f + (rng.nextFloat() - 0.5f) * 2.0f;
            }
        }
        Image::BitmapData bd (img, Image::BitmapData::readWrite);
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
            {
                // Integer division maps each device pixel back to its editor pixel. At density 2,
                // device pixel (5, 3) reads editor grain (2, 1), so each grain value covers a 2x2
                // block.
                auto d = grain[(size_t) ((y / density) * editorW + x / density)];
                auto* p = reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y));
                // The same offset goes to each channel, rounded and clamped; for example 250 + 7.4
                // gives 255.
                auto adj = [d] (uint8 v) { return (uint8) jlimit (0, 255, roundToInt ((float) v + d)); };
                // Alpha is forced to 255 because the background must be fully opaque, which Verify
                // checks for every pixel.
                p->setARGB (255, adj (p->getRed()), adj (p->getGreen()), adj (p->getBlue()));
            }
    }
    // Soft light from above.
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.06f), centreX, -40.0f,
                                       Colours::transparentWhite, centreX, 360.0f, true));
    // A radial fill centred 40 px above the top edge that fades to transparent at a radius of 400
    // px.
    g.fillAll();

    // Outer bevel of the faceplate.
    g.setColour (Colours::white.withAlpha (0.14f));
    // Light top and left edges with dark bottom and right edges make the plate read as raised.
    g.fillRect (0, 0, editorW, 1);
    g.fillRect (0, 0, 1, editorH);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillRect (0, editorH - 1, editorW, 1);
    g.fillRect (editorW - 1, 0, 1, editorH);
    g.setColour (Colours::black.withAlpha (0.25f));
    g.drawRect (1, 1, editorW - 2, editorH - 2, 1);

    // Header and footer seams.
    auto seam = [&g] (int y)
    {
        // A dark line with a faint light line just below it reads as a groove. It is inset 6 px
        // from each side.
        g.setColour (Colours::black.withAlpha (0.55f));
        g.fillRect (6, y, editorW - 12, 1);
        g.setColour (Colours::white.withAlpha (0.07f));
        g.fillRect (6, y + 1, editorW - 12, 1);
    };
    // One seam closes the header and one opens the footer.
    seam (64);
    seam (516);

    // Header: a well for the power button and the maker's name plate.
    {
        // A lighter disc sits 1 px lower than a dark gradient disc that is 1 px smaller. Only a
        // thin light lip shows at the bottom, so the well looks sunk.
        auto c = enableCentre;
        g.setColour (Colours::white.withAlpha (0.07f));
        g.fillEllipse (Rectangle<float> (50.0f, 50.0f).withCentre (c.translated (0.0f, 1.0f)));
        g.setGradientFill (ColourGradient (Colour (0xff0c0c0e), c.x, c.y - 25.0f, Colour (0xff202125), c.x, c.y + 25.0f, false));
        g.fillEllipse (Rectangle<float> (49.0f, 49.0f).withCentre (c));
    }
    drawEngraved (g, "PEXIL-AUDIO", fonts().make (fonts().bold, 10.5f, 0.12f),
                  { 64.0f, 19.0f, 118.0f, 13.0f }, Justification::centredLeft, Colour (0xffc9ccd1));
    drawEngraved (g, "BASS ENHANCER", fonts().make (fonts().cond, 8.5f, 0.14f),
                  { 64.0f, 34.0f, 118.0f, 11.0f }, Justification::centredLeft, amber.withMultipliedBrightness (0.75f).withMultipliedSaturation (0.7f));

    // Display: bezel, dark glass and its unlit LED rows.
    {
        // cast shadow and bevel
        g.setColour (Colours::black.withAlpha (0.45f));
        // The shadow is offset 2 px down and grown by 1.5 px on every side.
        g.fillRoundedRectangle (bezel.translated (0.0f, 2.0f).expanded (1.5f), 7.0f);
        g.setGradientFill (ColourGradient (Colour (0xff46494f), 0.0f, bezel.getY(), Colour (0xff17181b), 0.0f, bezel.getBottom(), false));
        g.fillRoundedRectangle (bezel, 6.0f);
        g.setGradientFill (ColourGradient (Colour (0xff111214), 0.0f, bezel.getY(), Colour (0xff2c2e33), 0.0f, bezel.getBottom(), false));
        // The inner face, reduced by 2 px, uses the outer gradient reversed, which leaves a raised
        // rim around a recessed face.
        g.fillRoundedRectangle (bezel.reduced (2.0f), 5.0f);

        g.setGradientFill (ColourGradient (Colour (0xff0b0b0d), 0.0f, glass.getY(), Colour (0xff121214), 0.0f, glass.getBottom(), false));
        g.fillRect (glass);

        // unlit LED rows across the whole band the columns can cover
        for (int y = levelTops.back(); y < columnBottom; ++y)
            if (isLedRow (y))
            {
                g.setColour (Colour (0xff1c1714));
                // Each LED row spans the widest band, maxHalfWidth on both sides of the centre,
                // from the tallest column's top (levelTops.back()) down to columnBottom.
                g.fillRect (Rectangle<float> (centreX - (float) maxHalfWidth, (float) y, 2.0f * (float) maxHalfWidth, 1.0f));
            }
        g.setColour (Colour (0xff0b0b0d));
        // A 1 px dark line on the centre axis splits the rows into the left and right halves that
        // the level frames fill.
        g.fillRect (Rectangle<float> (centreX - 0.5f, (float) levelTops.back(), 1.0f, (float) (columnBottom - levelTops.back())));

        // the ring's etched track
        auto r5 = ringRadii (5);
        g.setColour (Colour (0xff221b17));
        // Only the track of ring 5 is etched.
        g.drawEllipse (Rectangle<float> (2 * r5.x, 2 * r5.y).withCentre ({ centreX, ringCentreY }), 1.0f);

        // inner shadow and glass sheen
        Graphics::ScopedSaveState s (g);
        // Clipping to the glass keeps the shadow and sheen off the bezel. The save state restores
        // the clip when the block ends.
        g.reduceClipRegion (glass.toNearestInt());
        // Darkens the top 10 px of the glass, fading down to nothing.
        g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.7f), 0.0f, glass.getY(), Colours::transparentBlack, 0.0f, glass.getY() + 10.0f, false));
        g.fillRect (glass);
        drawGlassSheen (g, 0.07f);
    }

    // Level scale left of the display, one tick per column step.
    {
        auto font = fonts().make (fonts().cond, 8.0f);
        for (int i = 0; i < (int) levelTops.size(); ++i)
        {
            auto y = (float) levelTops[(size_t) i];
            // Ticks 1, 5 and 10 are major: 10 px long from x 52, while the others are 6 px long
            // from x 56. Both kinds end at x 62.
            bool major = (i == 0 || i == 4 || i == 9);
            g.setColour (Colours::black.withAlpha (0.6f));
            // A dark line drawn above a light line makes each tick look engraved.
            g.fillRect (Rectangle<float> (major ? 52.0f : 56.0f, y - 0.5f, major ? 10.0f : 6.0f, 1.0f));
            g.setColour (labelDim);
            g.fillRect (Rectangle<float> (major ? 52.0f : 56.0f, y + 0.5f, major ? 10.0f : 6.0f, 1.0f));
            // Numbers 1..10 are right-aligned to end at x 49, just left of the ticks.
            drawEngraved (g, String (i + 1), font, { 30.0f, y - 5.0f, 19.0f, 11.0f }, Justification::centredRight,
                          major ? labelGrey : labelDim);
        }
        g.setColour (labelDim);
        // A vertical spine at x 59 joins the ticks from the top tick down to the column bottom.
        g.fillRect (Rectangle<float> (59.0f, (float) levelTops.back(), 1.0f, (float) (columnBottom - levelTops.back())));
        drawEngraved (g, "LEVEL", fonts().make (fonts().cond, 8.0f, 0.2f), { 10.0f, (float) columnBottom - 6.0f, 50.0f, 11.0f },
                      Justification::centredRight, labelDim);
    }

    // Handle groove and the percentage scale beside it.
    {
        // The groove covers the handle's travel from 0% to 100% with 12 px to spare at each end.
        auto top = handleCentreForPercent (0.0f), bottom = handleCentreForPercent (100.0f);
        auto groove = Rectangle<float> (317.0f, top - 12.0f, 7.0f, bottom - top + 24.0f);
        g.setColour (Colours::white.withAlpha (0.08f));
        g.fillRoundedRectangle (groove.translated (0.0f, 1.0f).expanded (1.0f), 4.0f);
        g.setGradientFill (ColourGradient (Colour (0xff060607), groove.getX(), 0.0f, Colour (0xff1d1e22), groove.getRight(), 0.0f, false));
        g.fillRoundedRectangle (groove, 3.5f);
        g.setColour (Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (groove, 3.5f, 0.8f);

        // Eleven ticks, one every 10%. Ticks at 0, 50 and 100 are major. Rounding the y value
        // keeps the 1 px rectangles on whole pixels.
        for (int q = 0; q <= 100; q += 10)
        {
            auto y = std::round (handleCentreForPercent ((float) q));
            bool major = (q % 50 == 0);
            auto len = major ? 9.0f : 5.0f;
            g.setColour (Colours::black.withAlpha (0.6f));
            g.fillRect (Rectangle<float> (332.0f, y - 1.0f, len, 1.0f));
            g.setColour (major ? labelGrey : labelDim);
            g.fillRect (Rectangle<float> (332.0f, y, len, 1.0f));
            // The left ticks all end at x 300, with minor ones starting 4 px later. The right
            // ticks all start at x 332, so both sets hug the groove, which spans x 317..324.
            g.fillRect (Rectangle<float> (291.0f + (major ? 0.0f : 4.0f), y, len, 1.0f));
        }
    }

    // Footer: one recessed tray for the three mode keys.
    drawEngraved (g, "BASS MODE", fonts().make (fonts().cond, 8.0f, 0.25f), { 64.0f, 522.0f, 219.0f, 11.0f },
                  Justification::centred, labelDim);
    // A single 218 px tray holds all three mode keys.
    drawRecess (g, { 64.0f, 538.0f, 218.0f, 25.0f }, 4.0f, Colour (0xff0d0d0f));

    drawScrew (g, { 18.0f, 550.0f }, 5.0f, 0.35f);
    drawScrew (g, { 332.0f, 550.0f }, 5.0f, 1.1f);

    return img;
}
} // namespace artwork
