/*
 * Paints the app icon into one square image, layer by layer. A blurred drop shadow goes down
 * first, then a gradient plate with brush noise from a fixed-seed Random, so every run gives the
 * same pixels. Bevel strokes, a bezel and dark glass follow. Lit columns and a ring are drawn into
 * a separate layer and glowed inside the glass clip, and an inner shadow and a sheen finish it.
 * All coordinates are fixed pixel values on the icon canvas.
 */
#include "Drawing.h"
#include "Elements.h"

#include <cmath>
#include <vector>

namespace artwork
{
//==============================================================================
// The standalone program's icon: the panel's lit display on a plate of the
// anodised panel. Shapes are bold and few so it still reads at 48 px.
Image drawAppIcon()
{
    auto img = newImage (iconSize, iconSize);
    Graphics g (img);

    const auto plate = Rectangle<float> (10.0f, 8.0f, 236.0f, 236.0f);
    const float plateCorner = 44.0f;
    Path platePath;
    platePath.addRoundedRectangle (plate, plateCorner);

    // soft drop shadow under the plate
    {
        // The shadow gets its own layer so that only the shadow is blurred; it is the plate
        // shifted 3 px down, blurred with radius 3.
        auto shadow = newImage (iconSize, iconSize);
        Graphics sg (shadow);
        sg.setColour (Colours::black.withAlpha (0.6f));
        sg.fillPath (platePath, AffineTransform::translation (0.0f, 3.0f));
        g.drawImageAt (blurred (shadow, 3.0f), 0, 0);
    }

    // the panel's anodised metal with its horizontal brush
    {
        auto metal = newImage (iconSize, iconSize);
        {
            Graphics mg (metal);
            mg.setGradientFill (ColourGradient (Colour (0xff3a3d43), 0.0f, plate.getY(), Colour (0xff1a1b1e), 0.0f, plate.getBottom(), false));
            mg.fillPath (platePath);
        }
        // The fixed seed makes the grain identical on every run.
        Random rng (0x49636f6e);
        Image::BitmapData bd (metal, Image::BitmapData::readWrite);
        for (int y = 0; y < iconSize; ++y)
        {
            // Each row gets one offset within ±2.5 levels. The streak is a decaying random walk
            // along x, scaled by 18, which draws the horizontal brush lines.
            auto row = (rng.nextFloat() - 0.5f) * 5.0f;
            float streak = 0.0f;
            for (int x = 0; x < iconSize; ++x)
            {
                // The random number is drawn before the alpha test, so the grain sequence does not
                // depend on the plate's shape.
                streak = streak * 0.96f + (rng.nextFloat() - 0.5f) * 0.04f;
                auto* p = reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y));
                // Only fully opaque pixels change, which keeps the grain off the transparent
                // surround and the anti-aliased rim.
                if (p->getAlpha() != 255)
                    continue;
                auto d = row + streak * 18.0f;
                auto adj = [d] (uint8 v) { return (uint8) jlimit (0, 255, roundToInt ((float) v + d)); };
                p->setARGB (255, adj (p->getRed()), adj (p->getGreen()), adj (p->getBlue()));
            }
        }
        g.drawImageAt (metal, 0, 0);
    }
    // bevel: light along the top edge, dark rim all round
    {
        Graphics::ScopedSaveState s (g);
        // The bevel gradients are clipped to the plate. Because of that, only the inner half of
        // the 3 px top stroke shows.
        g.reduceClipRegion (platePath);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.1f), 128.0f, -30.0f,
                                           Colours::transparentWhite, 128.0f, 180.0f, true));
        g.fillPath (platePath);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.3f), 0.0f, plate.getY(),
                                           Colours::transparentWhite, 0.0f, plate.getY() + 40.0f, false));
        g.strokePath (platePath, PathStrokeType (3.0f));
    }
    // This runs after the saved state is restored, so the dark rim is unclipped and straddles the
    // plate edge.
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (platePath, PathStrokeType (1.2f));

    // display bezel and dark glass, as on the panel
    const auto iconGlass = Rectangle<float> (50.0f, 44.0f, 156.0f, 164.0f);
    // The bezel extends 9 px past the glass: 41..215 across and 35..217 down.
    const auto iconBezel = iconGlass.expanded (9.0f);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (iconBezel.translated (0.0f, 3.0f).expanded (2.0f), 16.0f);
    g.setGradientFill (ColourGradient (Colour (0xff55585f), 0.0f, iconBezel.getY(), Colour (0xff17181b), 0.0f, iconBezel.getBottom(), false));
    g.fillRoundedRectangle (iconBezel, 14.0f);
    g.setGradientFill (ColourGradient (Colour (0xff111214), 0.0f, iconBezel.getY(), Colour (0xff2c2e33), 0.0f, iconBezel.getBottom(), false));
    g.fillRoundedRectangle (iconBezel.reduced (3.0f), 12.0f);
    g.setGradientFill (ColourGradient (Colour (0xff0b0b0d), 0.0f, iconGlass.getY(), Colour (0xff151517), 0.0f, iconGlass.getBottom(), false));
    g.fillRoundedRectangle (iconGlass, 8.0f);

    // lit columns (the left lower than the right) over the ring at their foot,
    // in LED rows counted from the foot like the panel's
    const float cx = 128.0f, foot = 178.0f, halfWidth = 46.0f, ringY = 186.0f;
    const float leftTop = 100.0f, rightTop = 68.0f;
    auto lit = newImage (iconSize, iconSize);
    {
        Graphics lg (lit);
        // Rows are 7 px tall every 10 px, starting at y 171 and going up to 71, which leaves 3 px
        // dark gaps. The right column gets 11 rows.
        for (float y = foot - 7.0f; y >= rightTop - 1.0f; y -= 10.0f)
        {
            // The colour runs from near amber at the foot (y 171 gives t ≈ 0.06) to near
            // red-orange at the top (y 71 gives t ≈ 0.97).
            auto t = jlimit (0.0f, 1.0f, (foot - y) / (foot - rightTop));
            auto c = t < 0.55f ? amber.interpolatedWith (orange, t / 0.55f) : orange.interpolatedWith (redOrange, (t - 0.55f) / 0.45f);
            for (bool left : { true, false })
            {
                auto top = left ? leftTop : rightTop;
                // The left column stops below y 99, so it gets 8 rows (171..101).
                if (y < top - 1.0f)
                    continue;
                // The left half spans x 82..126 and the right half 130..174, leaving a 4 px gap at
                // the centre.
                auto row = Rectangle<float> (left ? cx - halfWidth : cx + 2.0f, y, halfWidth - 2.0f, 7.0f);
                // Only each column's top row (101 on the left, 71 on the right) falls within 9 px
                // of its top and is blended towards amberHot.
                lg.setColour (y < top + 9.0f ? c.interpolatedWith (amberHot, 0.55f) : c);
                lg.fillRect (row);
            }
        }
        auto ring = Rectangle<float> (120.0f, 24.0f).withCentre ({ cx, ringY });
        lg.setColour (orange);
        lg.drawEllipse (ring, 6.0f);
        lg.setColour (amberHot.withAlpha (0.9f));
        lg.drawEllipse (ring, 2.5f);
    }
    {
        Graphics::ScopedSaveState s (g);
        Path glassPath;
        glassPath.addRoundedRectangle (iconGlass, 8.0f);
        // The backlight, the glow and the sheen are all clipped to the glass, so none of them
        // spill onto the bezel.
        g.reduceClipRegion (glassPath);
        g.setGradientFill (ColourGradient (orange.withAlpha (0.25f), cx, foot + 10.0f, Colours::transparentBlack, cx, 60.0f, true));
        g.fillRect (iconGlass);
        drawWithGlow (g, lit, 1, 6.0f, 1.0f);

        // inner shadow at the top and the diagonal sheen
        g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.7f), 0.0f, iconGlass.getY(), Colours::transparentBlack, 0.0f, iconGlass.getY() + 14.0f, false));
        g.fillRect (iconGlass);
        Path sheen;
        // The sheen is a triangle from the glass's top-left corner, 120 px across and 150 px down.
        sheen.startNewSubPath (iconGlass.getX(), iconGlass.getY());
        sheen.lineTo (iconGlass.getX() + 120.0f, iconGlass.getY());
        sheen.lineTo (iconGlass.getX(), iconGlass.getY() + 150.0f);
        sheen.closeSubPath();
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.1f), iconGlass.getX(), iconGlass.getY(),
                                           Colours::transparentWhite, iconGlass.getX() + 50.0f, iconGlass.getY() + 70.0f, false));
        g.fillPath (sheen);
    }
    return img;
}
} // namespace artwork
