/*
 * Implements the shared drawing helpers. It loads fonts once from fixed folders, blurs with a
 * separable Gaussian on float buffers, and builds glows and masks on pixels. It also draws text as
 * paths, engraved labels, screws and recesses, and defines the column display's LED rows and
 * colours. blurred feeds drawWithGlow. keepColumns and applyMask edit a finished layer in pixel
 * coordinates, while the shape helpers draw through whatever transform the caller's Graphics
 * carries.
 */
#include "Drawing.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace artwork
{
namespace
{
// Tries each folder in turn and returns the first typeface that loads. On failure it warns and
// returns null, which Fonts::make replaces with a named fallback.
Typeface::Ptr loadFont (const char* name)
{
    for (auto* dir : { "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF", "/usr/share/fonts/dejavu" })
    {
        File f = File (dir).getChildFile (name);
        MemoryBlock data;
        if (f.existsAsFile() && f.loadFileAsData (data))
        {
            if (auto tf = Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
                return tf;
        }
    }
    std::cerr << "warning: font " << name << " not found, using the default sans-serif\n";
    return {};
}
} // namespace

// Any of the four faces may be null if its file is missing.
Fonts::Fonts()
{
    bold     = loadFont ("DejaVuSans-Bold.ttf");
    cond     = loadFont ("DejaVuSansCondensed-Bold.ttf");
    regular  = loadFont ("DejaVuSans.ttf");
    logo     = loadFont ("DejaVuSans-BoldOblique.ttf");
}

Font Fonts::make (const Typeface::Ptr& tf, float height, float kerning) const
{
    // With no loaded typeface a bold fallback is used; the height is set again below in either
    // case.
    Font f = tf != nullptr ? Font (tf) : Font ("DejaVu Sans", height, Font::bold);
    f.setHeight (height);
    f.setExtraKerningFactor (kerning);
    return f;
}

const Fonts& fonts()
{
    // A function-local static, built on the first call and shared afterwards.
    static Fonts f;
    return f;
}

//==============================================================================
Image blurred (const Image& src, float sigma)
{
    const int w = src.getWidth(), h = src.getHeight();
    // The kernel reaches 3 sigma, rounded up and at least 1. For sigma 2.2 the radius is ceil(6.6)
    // = 7, giving 15 taps.
    const int radius = jmax (1, (int) std::ceil (sigma * 3.0f));
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[(size_t) (i + radius)] = std::exp (-(float) (i * i) / (2.0f * sigma * sigma));
    for (auto& k : kernel)
        k /= sum;

    // Two float buffers of A, R, G, B per pixel, used in turn as source and target of the two
    // passes.
    std::vector<float> a ((size_t) (w * h * 4)), b (a.size());
    {
        Image::BitmapData bd (src, Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                auto* p = reinterpret_cast<const PixelARGB*> (bd.getPixelPointer (x, y));
                auto* o = &a[(size_t) ((y * w + x) * 4)];
                o[0] = p->getAlpha(); o[1] = p->getRed(); o[2] = p->getGreen(); o[3] = p->getBlue();
            }
    }

    auto pass = [&] (const std::vector<float>& in, std::vector<float>& out, bool horizontal)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                float acc[4] = {};
                for (int i = -radius; i <= radius; ++i)
                {
                    int sx = horizontal ? x + i : x, sy = horizontal ? y : y + i;
                    // Samples outside the image are skipped without renormalising the weights.
                    // Pixels near the border therefore receive less than full weight, as if
                    // transparent pixels lay beyond the edge.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    auto k = kernel[(size_t) (i + radius)];
                    auto* s = &in[(size_t) ((sy * w + sx) * 4)];
                    for (int c = 0; c < 4; ++c)
                        acc[c] += k * s[c];
                }
                std::copy (acc, acc + 4, &out[(size_t) ((y * w + x) * 4)]);
            }
    };
    // The horizontal pass writes into b, and the vertical pass writes back into a, which then
    // holds the result.
    pass (a, b, true);
    pass (b, a, false);

    Image dst = newImage (w, h);
    Image::BitmapData bd (dst, Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* s = &a[(size_t) ((y * w + x) * 4)];
            // Each colour channel is clamped to at most the alpha, so the premultiplied pixel
            // stays valid after rounding.
            auto al = (uint8) jlimit (0, 255, roundToInt (s[0]));
            auto clampC = [al] (float v) { return (uint8) jlimit (0, (int) al, roundToInt (v)); };
            reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y))->setARGB (al, clampC (s[1]), clampC (s[2]), clampC (s[3]));
        }
    return dst;
}

// Draws a soft glow of the image's own shapes under it.
// sigma is in editor units.
void drawWithGlow (Graphics& g, const Image& shapes, int density, float sigma, float glowOpacity, int passes)
{
    // Sigma is scaled to pixels, so a 2-unit glow uses 4 pixels at density 2 and looks the same
    // size at both densities.
    auto glow = blurred (shapes, sigma * (float) density);
    // Opacity above 1 is capped. Extra passes draw the same glow again to make it denser.
    g.setOpacity (jmin (1.0f, glowOpacity));
    for (int i = 0; i < passes; ++i)
        drawLayer (g, glow, density);
    g.setOpacity (1.0f);
    // The sharp shapes go on top of the glow at full opacity.
    drawLayer (g, shapes, density);
}

// Makes every pixel whose column lies outside [x0, x1) fully transparent.
void keepColumns (Image& img, int x0, int x1)
{
    Image::BitmapData bd (img, Image::BitmapData::readWrite);
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (x < x0 || x >= x1)
                reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y))->setARGB (0, 0, 0, 0);
}

// Multiplies alpha (and the premultiplied colour) by a mask function.
void applyMask (Image& img, const std::function<float (int, int)>& mask)
{
    Image::BitmapData bd (img, Image::BitmapData::readWrite);
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            // The mask gets pixel coordinates, not editor units. Values are clamped to 0..1, and
            // pixels at 1 are left unchanged.
            auto m = jlimit (0.0f, 1.0f, mask (x, y));
            if (m < 1.0f)
                reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y))->multiplyAlpha (m);
        }
}

void drawTextPath (Graphics& g, const String& text, const Font& font, Rectangle<float> area,
                   Justification just, const FillType& fill,
                   const AffineTransform& extra)
{
    GlyphArrangement ga;
    // Laid out on one line within the area with the given justification.
    ga.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), just, 1, 1.0f);
    Path p;
    ga.createPath (p);
    // The extra transform moves the laid-out path before it is filled through g's own transform.
    p.applyTransform (extra);
    g.setFillType (fill);
    g.fillPath (p);
}

void drawLabel (Graphics& g, const String& text, const Font& font, Rectangle<float> area,
                Justification just, Colour colour)
{
    drawTextPath (g, text, font, area, just, FillType (colour));
}

// Engraved text: a dark line above and a light line below the letters make
// them read as cut into the metal.
void drawEngraved (Graphics& g, const String& text, const Font& font, Rectangle<float> area,
                   Justification just, Colour colour)
{
    // The order matters: the dark copy 1 unit up and the faint light copy 1 unit down go
    // underneath, then the letters in their own colour cover all but the thin offset edges.
    drawLabel (g, text, font, area.translated (0.0f, -1.0f), just, Colours::black.withAlpha (0.55f));
    drawLabel (g, text, font, area.translated (0.0f, 1.0f), just, Colours::white.withAlpha (0.08f));
    drawLabel (g, text, font, area, just, colour);
}

// Button-head screw with a hex socket.
void drawScrew (Graphics& g, Point<float> c, float r, float socketAngle)
{
    auto head = Rectangle<float> (2 * r, 2 * r).withCentre (c);
    g.setColour (Colours::black.withAlpha (0.55f));
    // A shadow slightly larger than the head, shifted right and down.
    g.fillEllipse (head.expanded (1.0f).translated (0.3f, 0.8f));
    g.setGradientFill (ColourGradient (Colour (0xffa4a8ae), c.x - r * 0.4f, c.y - r * 0.7f,
                                       Colour (0xff2c2e32), c.x + r * 0.6f, c.y + r, true));
    g.fillEllipse (head);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.drawEllipse (head, 0.7f);

    Path hex;
    // A hexagon of 0.45 r around the centre, turned by socketAngle.
    hex.addPolygon (c, 6, r * 0.45f, socketAngle);
    g.setColour (Colours::white.withAlpha (0.2f));
    // A light copy 0.6 units lower shows as a lip beneath the dark socket drawn next.
    g.fillPath (hex, AffineTransform::translation (0.0f, 0.6f));
    g.setColour (Colour (0xff111214));
    g.fillPath (hex);
}

// Recess: a dark cavity with a shadowed upper edge and a catch light below.
void drawRecess (Graphics& g, Rectangle<float> r, float corner, Colour inside)
{
    g.setColour (Colours::white.withAlpha (0.07f));
    // The catch light is the lighter rim 1 unit below, left visible where the dark edge drawn next
    // does not cover it.
    g.fillRoundedRectangle (r.translated (0.0f, 1.0f).expanded (0.5f), corner + 0.5f);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (r.expanded (0.5f), corner + 0.5f);
    g.setColour (inside);
    g.fillRoundedRectangle (r, corner);

    // inner shadow along the top edge
    Graphics::ScopedSaveState s (g);
    // The shadow is clipped to the recess; the saved state restores the clip when the function
    // returns.
    Path clip;
    clip.addRoundedRectangle (r, corner);
    g.reduceClipRegion (clip);
    // The shadow depth is 8 units or half the recess height, whichever is smaller: a 10-unit
    // recess gets 5.
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.55f), 0.0f, r.getY(),
                                       Colours::transparentBlack, 0.0f, r.getY() + jmin (8.0f, r.getHeight() * 0.5f), false));
    g.fillRect (r);
}

//==============================================================================
// LED stripes of the column display: 3 lit rows and 1 dark row, counted from
// the bottom edge so that every frame ends on the same pattern.
bool isLedRow (int y)
{
    // With columnBottom 461, rows 460, 459 and 458 are lit, 457 is dark, 456 is lit again, and so
    // on. Rows at or below 461 are never lit, which also keeps the modulo operand non-negative.
    return y < columnBottom && ((columnBottom - 1 - y) % 4) != 3;
}

// Colour of the lit column at height y: amber at the foot to red-orange at
// the top of the scale.
Colour columnColour (int y)
{
    // t runs from 0 at columnBottom to 1 at the highest level top (150). For row 300, t = 161 /
    // 311, about 0.52, which falls in the amber-to-orange half at about 0.94 of the way.
    auto t = jlimit (0.0f, 1.0f, (float) (columnBottom - y) / (float) (columnBottom - levelTops.back()));
    if (t < 0.55f)
        return amber.interpolatedWith (orange, t / 0.55f);
    return orange.interpolatedWith (redOrange, (t - 0.55f) / 0.45f);
}

//==============================================================================
// The diagonal sheen across the top-left of the display glass.
void drawGlassSheen (Graphics& g, float alpha)
{
    Path sheen;
    // A triangle from the glass's top-left corner, 150 units along the top edge and 210 down the
    // left edge.
    sheen.startNewSubPath (glass.getX(), glass.getY());
    sheen.lineTo (glass.getX() + 150.0f, glass.getY());
    sheen.lineTo (glass.getX(), glass.getY() + 210.0f);
    sheen.closeSubPath();
    // The white fades to nothing along the line to 60, 90 units from the corner, so the far part
    // of the triangle stays clear.
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (alpha), glass.getX(), glass.getY(),
                                       Colours::transparentWhite, glass.getX() + 60.0f, glass.getY() + 90.0f, false));
    g.fillPath (sheen);
}
} // namespace artwork
