// humbel-artwork: draws the editor's artwork and writes it as PNG files.
//
//   humbel-artwork [outputFolder]             write all images (default: resources/)
//   humbel-artwork --preview out.png [zoom]   one composed editor state
//   humbel-artwork --sheet out.png [zoom]     several states side by side
//   humbel-artwork --verify [folder]          check written images against the
//                                             layout the editor relies on
//
// Every image is written twice: name.png in editor pixels and name_2x.png
// with twice the pixels each way, the same picture for HiDPI screens.
//
// Everything is drawn with the framework's Graphics; the only external input
// is the system's DejaVu fonts. Drawing is deterministic (fixed random seeds),
// so re-running produces the same files.

#include "MeterMappings.h"
#include "PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

#ifndef HUMBEL_ARTWORK_DEFAULT_OUT
 #define HUMBEL_ARTWORK_DEFAULT_OUT "resources"
#endif

using namespace juce;

namespace
{
//==============================================================================
// Editor geometry the artwork has to fit (pixels in editor coordinates).
constexpr int editorW = 350, editorH = 572;
constexpr float centreX = 175.0f;                 // the two column halves meet here

// Glass window of the display; symmetric about the centre line so that the
// widest column band (175 +/- 100) fills it edge to edge.
const Rectangle<float> glass { 73.0f, 123.0f, 204.0f, 368.0f };
const Rectangle<float> bezel = glass.expanded (7.0f);

constexpr int columnBottom = 461;
constexpr std::array<int, 10> levelTops { 412, 387, 363, 338, 307, 276, 245, 213, 182, 150 };
constexpr int maxHalfWidth = 100;

// Ring frames grow linearly between the first (half-size 24 x 8) and the last
// (55 x 18); all share one centre at the foot of the columns.
constexpr float ringCentreY = 471.5f;
Point<float> ringRadii (int frame)   // frame 1..5
{
    auto t = (float) (frame - 1) / 4.0f;
    return { 23.5f + t * 31.0f, 7.5f + t * 10.0f };
}

// Slider handle: the look-and-feel draws the 350 x 130 image at x 0 and the
// digits at x 265.., 19 px below the image's top edge (trunc(p+10) vs trunc(p-9)).
constexpr int thumbW = 350, thumbH = 130;
constexpr int digitX0 = 265, digitW = 13, digitH = 20, digitTopInThumb = 19;
const Rectangle<float> capBounds { 259.0f, 11.0f, 87.0f, 37.0f };   // in thumb coordinates

// The handle's travel, from the slider layout: the slider is at (0, 65), 448 high,
// thumb radius 9, so the position runs 9..439 and maxSliderPos is 439.
constexpr float sliderTop = 65.0f, thumbRadius = 9.0f, maxSliderPos = 439.0f;
float handleP (double value)
{
    auto sliderPos = (float) (9.0 + (1.0 - value) * 430.0);
    float a = maxSliderPos - (float) (thumbH / 2);
    a = a - thumbRadius;
    float b = thumbRadius + maxSliderPos;
    return (a / b) * sliderPos;
}
int handleTop (double value)  { return (int) sliderTop + (int) (handleP (value) - thumbRadius); }
int digitsTop (double value)  { return (int) sliderTop + (int) (handleP (value) + 10.0f); }

// Editor y of the handle's centre line for a readout of q percent, for the scale.
float handleCentreForPercent (float q)
{
    return (float) handleTop (1.0 - q / 100.0) + capBounds.getCentreY();
}

const Point<float> enableCentre { 12.0f + 22.0f, 10.0f + 22.0f };

//==============================================================================
// Palette: dark anodised panel, warm amber light.
const Colour amberHot   { 0xffffe2a8 };
const Colour amber      { 0xffffb347 };
const Colour orange     { 0xffff7a1f };
const Colour redOrange  { 0xffff4a14 };
const Colour labelGrey  { 0xff9da1a8 };
const Colour labelDim   { 0xff6c7077 };

//==============================================================================
struct Fonts
{
    Fonts()
    {
        bold     = load ("DejaVuSans-Bold.ttf");
        cond     = load ("DejaVuSansCondensed-Bold.ttf");
        regular  = load ("DejaVuSans.ttf");
        logo     = load ("DejaVuSans-BoldOblique.ttf");
    }

    Font make (const Typeface::Ptr& tf, float height, float kerning = 0.0f) const
    {
        Font f = tf != nullptr ? Font (tf) : Font ("DejaVu Sans", height, Font::bold);
        f.setHeight (height);
        f.setExtraKerningFactor (kerning);
        return f;
    }

    Typeface::Ptr bold, cond, regular, logo;

private:
    Typeface::Ptr load (const char* name)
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
};

const Fonts& fonts()
{
    static Fonts f;
    return f;
}

//==============================================================================
// Pixel helpers.

Image newImage (int w, int h)
{
    return Image (Image::ARGB, w, h, true, SoftwareImageType());
}

// Every image is drawn at two densities: 1 (the editor's own pixels) and 2
// (twice as many pixels each way for HiDPI screens). The drawing code works in
// editor units; only pixel loops, blur radii and layer sizes see the density.
constexpr std::array<int, 2> densities { 1, 2 };

Image newImage (int w, int h, int density)
{
    return newImage (w * density, h * density);
}

// Lets g draw in editor units on an image of the given density.
void useEditorUnits (Graphics& g, int density)
{
    if (density != 1)
        g.addTransform (AffineTransform::scale ((float) density));
}

// Draws a layer of the same density as g's image, pixel for pixel, whatever
// transform g has for editor units.
void drawLayer (Graphics& g, const Image& layer, int density, bool alphaFromBrush = false)
{
    g.drawImageTransformed (layer, AffineTransform::scale (1.0f / (float) density), alphaFromBrush);
}

// Separable Gaussian blur on premultiplied ARGB (blurring premultiplied data
// keeps the colour of semi-transparent edges right).
Image blurred (const Image& src, float sigma)
{
    const int w = src.getWidth(), h = src.getHeight();
    const int radius = jmax (1, (int) std::ceil (sigma * 3.0f));
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[(size_t) (i + radius)] = std::exp (-(float) (i * i) / (2.0f * sigma * sigma));
    for (auto& k : kernel)
        k /= sum;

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
    pass (a, b, true);
    pass (b, a, false);

    Image dst = newImage (w, h);
    Image::BitmapData bd (dst, Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* s = &a[(size_t) ((y * w + x) * 4)];
            auto al = (uint8) jlimit (0, 255, roundToInt (s[0]));
            auto clampC = [al] (float v) { return (uint8) jlimit (0, (int) al, roundToInt (v)); };
            reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y))->setARGB (al, clampC (s[1]), clampC (s[2]), clampC (s[3]));
        }
    return dst;
}

// Draws a soft glow of the image's own shapes under it.
// sigma is in editor units.
void drawWithGlow (Graphics& g, const Image& shapes, int density, float sigma, float glowOpacity, int passes = 1)
{
    auto glow = blurred (shapes, sigma * (float) density);
    g.setOpacity (jmin (1.0f, glowOpacity));
    for (int i = 0; i < passes; ++i)
        drawLayer (g, glow, density);
    g.setOpacity (1.0f);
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
            auto m = jlimit (0.0f, 1.0f, mask (x, y));
            if (m < 1.0f)
                reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y))->multiplyAlpha (m);
        }
}

void drawTextPath (Graphics& g, const String& text, const Font& font, Rectangle<float> area,
                   Justification just, const FillType& fill,
                   const AffineTransform& extra = {})
{
    GlyphArrangement ga;
    ga.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), just, 1, 1.0f);
    Path p;
    ga.createPath (p);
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
    drawLabel (g, text, font, area.translated (0.0f, -1.0f), just, Colours::black.withAlpha (0.55f));
    drawLabel (g, text, font, area.translated (0.0f, 1.0f), just, Colours::white.withAlpha (0.08f));
    drawLabel (g, text, font, area, just, colour);
}

// Button-head screw with a hex socket.
void drawScrew (Graphics& g, Point<float> c, float r, float socketAngle)
{
    auto head = Rectangle<float> (2 * r, 2 * r).withCentre (c);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillEllipse (head.expanded (1.0f).translated (0.3f, 0.8f));
    g.setGradientFill (ColourGradient (Colour (0xffa4a8ae), c.x - r * 0.4f, c.y - r * 0.7f,
                                       Colour (0xff2c2e32), c.x + r * 0.6f, c.y + r, true));
    g.fillEllipse (head);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.drawEllipse (head, 0.7f);

    Path hex;
    hex.addPolygon (c, 6, r * 0.45f, socketAngle);
    g.setColour (Colours::white.withAlpha (0.2f));
    g.fillPath (hex, AffineTransform::translation (0.0f, 0.6f));
    g.setColour (Colour (0xff111214));
    g.fillPath (hex);
}

// Recess: a dark cavity with a shadowed upper edge and a catch light below.
void drawRecess (Graphics& g, Rectangle<float> r, float corner, Colour inside)
{
    g.setColour (Colours::white.withAlpha (0.07f));
    g.fillRoundedRectangle (r.translated (0.0f, 1.0f).expanded (0.5f), corner + 0.5f);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (r.expanded (0.5f), corner + 0.5f);
    g.setColour (inside);
    g.fillRoundedRectangle (r, corner);

    // inner shadow along the top edge
    Graphics::ScopedSaveState s (g);
    Path clip;
    clip.addRoundedRectangle (r, corner);
    g.reduceClipRegion (clip);
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.55f), 0.0f, r.getY(),
                                       Colours::transparentBlack, 0.0f, r.getY() + jmin (8.0f, r.getHeight() * 0.5f), false));
    g.fillRect (r);
}

//==============================================================================
// LED stripes of the column display: 3 lit rows and 1 dark row, counted from
// the bottom edge so that every frame ends on the same pattern.
bool isLedRow (int y)
{
    return y < columnBottom && ((columnBottom - 1 - y) % 4) != 3;
}

// Colour of the lit column at height y: amber at the foot to red-orange at
// the top of the scale.
Colour columnColour (int y)
{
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
    sheen.startNewSubPath (glass.getX(), glass.getY());
    sheen.lineTo (glass.getX() + 150.0f, glass.getY());
    sheen.lineTo (glass.getX(), glass.getY() + 210.0f);
    sheen.closeSubPath();
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (alpha), glass.getX(), glass.getY(),
                                       Colours::transparentWhite, glass.getX() + 60.0f, glass.getY() + 90.0f, false));
    g.fillPath (sheen);
}

Image drawBackground (int density)
{
    auto img = newImage (editorW, editorH, density);
    Graphics g (img);
    useEditorUnits (g, density);

    // Anodised panel with a fine horizontal brush. The grain is one field in
    // editor pixels at both densities, so the brush marks are the same marks.
    g.setGradientFill (ColourGradient (Colour (0xff2e3035), 0.0f, 0.0f, Colour (0xff1a1b1e), 0.0f, (float) editorH, false));
    g.fillAll();
    {
        Random rng (0x48756d62);
        std::vector<float> rowNoise ((size_t) editorH);
        for (auto& n : rowNoise)
            n = rng.nextFloat() - 0.5f;
        std::vector<float> grain ((size_t) (editorW * editorH));
        for (int y = 0; y < editorH; ++y)
        {
            float streak = 0.0f;
            for (int x = 0; x < editorW; ++x)
            {
                streak = streak * 0.96f + (rng.nextFloat() - 0.5f) * 0.04f;
                grain[(size_t) (y * editorW + x)] = rowNoise[(size_t) y] * 5.0f + streak * 18.0f + (rng.nextFloat() - 0.5f) * 2.0f;
            }
        }
        Image::BitmapData bd (img, Image::BitmapData::readWrite);
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
            {
                auto d = grain[(size_t) ((y / density) * editorW + x / density)];
                auto* p = reinterpret_cast<PixelARGB*> (bd.getPixelPointer (x, y));
                auto adj = [d] (uint8 v) { return (uint8) jlimit (0, 255, roundToInt ((float) v + d)); };
                p->setARGB (255, adj (p->getRed()), adj (p->getGreen()), adj (p->getBlue()));
            }
    }
    // Soft light from above.
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.06f), centreX, -40.0f,
                                       Colours::transparentWhite, centreX, 360.0f, true));
    g.fillAll();

    // Outer bevel of the faceplate.
    g.setColour (Colours::white.withAlpha (0.14f));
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
        g.setColour (Colours::black.withAlpha (0.55f));
        g.fillRect (6, y, editorW - 12, 1);
        g.setColour (Colours::white.withAlpha (0.07f));
        g.fillRect (6, y + 1, editorW - 12, 1);
    };
    seam (64);
    seam (516);

    // Header: a well for the power button and the maker's name plate.
    {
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
        g.fillRoundedRectangle (bezel.translated (0.0f, 2.0f).expanded (1.5f), 7.0f);
        g.setGradientFill (ColourGradient (Colour (0xff46494f), 0.0f, bezel.getY(), Colour (0xff17181b), 0.0f, bezel.getBottom(), false));
        g.fillRoundedRectangle (bezel, 6.0f);
        g.setGradientFill (ColourGradient (Colour (0xff111214), 0.0f, bezel.getY(), Colour (0xff2c2e33), 0.0f, bezel.getBottom(), false));
        g.fillRoundedRectangle (bezel.reduced (2.0f), 5.0f);

        g.setGradientFill (ColourGradient (Colour (0xff0b0b0d), 0.0f, glass.getY(), Colour (0xff121214), 0.0f, glass.getBottom(), false));
        g.fillRect (glass);

        // unlit LED rows across the whole band the columns can cover
        for (int y = levelTops.back(); y < columnBottom; ++y)
            if (isLedRow (y))
            {
                g.setColour (Colour (0xff1c1714));
                g.fillRect (Rectangle<float> (centreX - (float) maxHalfWidth, (float) y, 2.0f * (float) maxHalfWidth, 1.0f));
            }
        g.setColour (Colour (0xff0b0b0d));
        g.fillRect (Rectangle<float> (centreX - 0.5f, (float) levelTops.back(), 1.0f, (float) (columnBottom - levelTops.back())));

        // the ring's etched track
        auto r5 = ringRadii (5);
        g.setColour (Colour (0xff221b17));
        g.drawEllipse (Rectangle<float> (2 * r5.x, 2 * r5.y).withCentre ({ centreX, ringCentreY }), 1.0f);

        // inner shadow and glass sheen
        Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (glass.toNearestInt());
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
            bool major = (i == 0 || i == 4 || i == 9);
            g.setColour (Colours::black.withAlpha (0.6f));
            g.fillRect (Rectangle<float> (major ? 52.0f : 56.0f, y - 0.5f, major ? 10.0f : 6.0f, 1.0f));
            g.setColour (labelDim);
            g.fillRect (Rectangle<float> (major ? 52.0f : 56.0f, y + 0.5f, major ? 10.0f : 6.0f, 1.0f));
            drawEngraved (g, String (i + 1), font, { 30.0f, y - 5.0f, 19.0f, 11.0f }, Justification::centredRight,
                          major ? labelGrey : labelDim);
        }
        g.setColour (labelDim);
        g.fillRect (Rectangle<float> (59.0f, (float) levelTops.back(), 1.0f, (float) (columnBottom - levelTops.back())));
        drawEngraved (g, "LEVEL", fonts().make (fonts().cond, 8.0f, 0.2f), { 10.0f, (float) columnBottom - 6.0f, 50.0f, 11.0f },
                      Justification::centredRight, labelDim);
    }

    // Handle groove and the percentage scale beside it.
    {
        auto top = handleCentreForPercent (0.0f), bottom = handleCentreForPercent (100.0f);
        auto groove = Rectangle<float> (317.0f, top - 12.0f, 7.0f, bottom - top + 24.0f);
        g.setColour (Colours::white.withAlpha (0.08f));
        g.fillRoundedRectangle (groove.translated (0.0f, 1.0f).expanded (1.0f), 4.0f);
        g.setGradientFill (ColourGradient (Colour (0xff060607), groove.getX(), 0.0f, Colour (0xff1d1e22), groove.getRight(), 0.0f, false));
        g.fillRoundedRectangle (groove, 3.5f);
        g.setColour (Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (groove, 3.5f, 0.8f);

        for (int q = 0; q <= 100; q += 10)
        {
            auto y = std::round (handleCentreForPercent ((float) q));
            bool major = (q % 50 == 0);
            auto len = major ? 9.0f : 5.0f;
            g.setColour (Colours::black.withAlpha (0.6f));
            g.fillRect (Rectangle<float> (332.0f, y - 1.0f, len, 1.0f));
            g.setColour (major ? labelGrey : labelDim);
            g.fillRect (Rectangle<float> (332.0f, y, len, 1.0f));
            g.fillRect (Rectangle<float> (291.0f + (major ? 0.0f : 4.0f), y, len, 1.0f));
        }
    }

    // Footer: one recessed tray for the three mode keys.
    drawEngraved (g, "BASS MODE", fonts().make (fonts().cond, 8.0f, 0.25f), { 64.0f, 522.0f, 219.0f, 11.0f },
                  Justification::centred, labelDim);
    drawRecess (g, { 64.0f, 538.0f, 218.0f, 25.0f }, 4.0f, Colour (0xff0d0d0f));

    drawScrew (g, { 18.0f, 550.0f }, 5.0f, 0.35f);
    drawScrew (g, { 332.0f, 550.0f }, 5.0f, 1.1f);

    return img;
}

//==============================================================================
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

//==============================================================================
// Two-state strips: upper half off, lower half on.

Path powerSymbol (Point<float> c, float radius)
{
    Path p;
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f,
                     MathConstants<float>::pi * 0.22f, MathConstants<float>::twoPi - MathConstants<float>::pi * 0.22f, true);
    p.startNewSubPath (c.x, c.y - radius - 2.0f);
    p.lineTo (c.x, c.y - 1.0f);
    return p;
}

Image drawEnableButton (int density)
{
    auto img = newImage (44, 88, density);
    for (int state = 0; state < 2; ++state)
    {
        bool on = state == 1;
        auto half = newImage (44, 44, density);
        Graphics g (half);
        useEditorUnits (g, density);
        Point<float> c { 22.0f, 22.0f };

        // knob body with a machined face
        g.setColour (Colours::black.withAlpha (0.6f));
        g.fillEllipse (Rectangle<float> (41.0f, 41.0f).withCentre (c.translated (0.0f, 1.0f)));
        g.setGradientFill (ColourGradient (Colour (0xff5d6168), 0.0f, 2.0f, Colour (0xff1b1c1f), 0.0f, 42.0f, false));
        g.fillEllipse (Rectangle<float> (39.0f, 39.0f).withCentre (c));
        g.setGradientFill (ColourGradient (on ? Colour (0xff2d2a27) : Colour (0xff2a2c30), 0.0f, 6.0f,
                                           on ? Colour (0xff3a342e) : Colour (0xff35383d), 0.0f, 38.0f, false));
        g.fillEllipse (Rectangle<float> (33.0f, 33.0f).withCentre (c));
        g.setColour (Colours::white.withAlpha (0.1f));
        g.drawEllipse (Rectangle<float> (33.0f, 33.0f).withCentre (c), 0.8f);

        auto symbol = powerSymbol (c, 8.5f);
        PathStrokeType stroke (2.6f, PathStrokeType::curved, PathStrokeType::rounded);
        if (on)
        {
            auto lit = newImage (44, 44, density);
            {
                Graphics lg (lit);
                useEditorUnits (lg, density);
                lg.setColour (amber);
                lg.strokePath (symbol, stroke);
                lg.setColour (amberHot);
                lg.strokePath (symbol, PathStrokeType (1.0f, PathStrokeType::curved, PathStrokeType::rounded));
                // a lit ring in the bevel
                lg.setColour (orange.withAlpha (0.8f));
                lg.drawEllipse (Rectangle<float> (35.5f, 35.5f).withCentre (c), 1.2f);
            }
            drawWithGlow (g, lit, density, 2.0f, 1.0f, 2);
        }
        else
        {
            g.setColour (Colours::black.withAlpha (0.5f));
            g.strokePath (symbol, stroke, AffineTransform::translation (0.0f, -0.8f));
            g.setColour (Colour (0xff7b7f86));
            g.strokePath (symbol, stroke);
        }
        Graphics (img).drawImageAt (half, 0, state * 44 * density);
    }
    return img;
}

Image drawModeButton (int w, const String& label, int density)
{
    constexpr int h = 19;
    auto img = newImage (w, 2 * h, density);
    for (int state = 0; state < 2; ++state)
    {
        bool on = state == 1;
        auto half = newImage (w, h, density);
        Graphics g (half);
        useEditorUnits (g, density);
        auto key = Rectangle<float> ((float) w, (float) h).reduced (1.0f, 1.0f);

        g.setColour (Colours::black.withAlpha (0.8f));
        g.fillRoundedRectangle (key.expanded (0.8f), 3.0f);
        g.setGradientFill (on ? ColourGradient (Colour (0xff3b3632), 0.0f, key.getY(), Colour (0xff2a2623), 0.0f, key.getBottom(), false)
                              : ColourGradient (Colour (0xff43464c), 0.0f, key.getY(), Colour (0xff26282c), 0.0f, key.getBottom(), false));
        g.fillRoundedRectangle (key, 2.5f);
        g.setColour (Colours::white.withAlpha (on ? 0.07f : 0.16f));
        g.fillRect (key.withHeight (1.0f).reduced (2.0f, 0.0f));

        // indicator LED at the left end
        Point<float> led { key.getX() + 6.5f, key.getCentreY() };
        auto font = fonts().make (fonts().cond, 9.0f, 0.04f);
        auto textArea = Rectangle<float> (key.getX() + 11.0f, key.getY(), key.getWidth() - 12.0f, key.getHeight());
        if (on)
        {
            auto lit = newImage (w, h, density);
            {
                Graphics lg (lit);
                useEditorUnits (lg, density);
                lg.setColour (amber);
                lg.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (led));
                lg.setColour (amberHot);
                lg.fillEllipse (Rectangle<float> (2.0f, 2.0f).withCentre (led.translated (-0.4f, -0.4f)));
                drawLabel (lg, label, font, textArea, Justification::centred, Colour (0xffffd9a0));
            }
            drawWithGlow (g, lit, density, 1.6f, 0.9f);
        }
        else
        {
            g.setColour (Colour (0xff3a2418));
            g.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (led));
            g.setColour (Colours::black.withAlpha (0.6f));
            g.drawEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (led), 0.6f);
            drawLabel (g, label, font, textArea.translated (0.0f, -0.7f), Justification::centred, Colours::black.withAlpha (0.5f));
            drawLabel (g, label, font, textArea, Justification::centred, labelGrey);
        }
        Graphics (img).drawImageAt (half, 0, state * h * density);
    }
    return img;
}

//==============================================================================
Image drawLogo (int density)
{
    auto img = newImage (143, 47, density);
    Graphics g (img);
    useEditorUnits (g, density);

    auto font = fonts().make (fonts().logo, 33.0f, -0.02f);
    GlyphArrangement ga;
    ga.addLineOfText (font, "Humbel", 0.0f, 0.0f);
    Path text;
    ga.createPath (text);
    // fit the word into the plate, leaving room below for the wave underline
    auto target = Rectangle<float> (4.0f, 3.0f, 135.0f, 31.0f);
    text.applyTransform (text.getTransformToScaleToFit (target, true, Justification::centred));

    // A single bass wave under the word.
    Path wave;
    {
        const float y0 = 40.5f, x0 = 10.0f, x1 = 133.0f;
        wave.startNewSubPath (x0, y0);
        for (float x = x0; x <= x1; x += 0.5f)
        {
            auto t = (x - x0) / (x1 - x0);
            auto env = std::sin (t * MathConstants<float>::pi);
            wave.lineTo (x, y0 - 3.5f * env * std::sin (t * MathConstants<float>::twoPi * 2.5f));
        }
    }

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
    g.strokePath (text, PathStrokeType (2.0f), AffineTransform::translation (0.0f, 1.0f));
    drawWithGlow (g, lit, density, 2.0f, 0.45f);
    {
        Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (text);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.35f), 0.0f, text.getBounds().getY(),
                                           Colours::transparentWhite, 0.0f, text.getBounds().getCentreY(), false));
        g.fillPath (text);
    }
    return img;
}

//==============================================================================
// Seven-segment digits. Segment order a b c d e f g.
constexpr std::array<uint8, 10> segmentMask { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };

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
        default: return horiz (mid);
    }
}

// The segment cell inside a 13 x 20 digit frame.
const Rectangle<float> digitCell { 2.6f, 3.0f, 7.8f, 14.0f };

Image drawDigits (int density)
{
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
            auto halo = blurred (lit, 1.1f * (float) density);
            g.setColour (orange);
            g.drawImageAt (halo, 0, 0, true);   // alpha from the halo, colour from the brush
            g.drawImageAt (halo, 0, 0, true);
            g.drawImageAt (lit, 0, 0);
        }
        Graphics (img).drawImageAt (warm, 0, d * digitH * density);
    }
    return img;
}

//==============================================================================
Image drawSliderThumb (int density)
{
    auto img = newImage (thumbW, thumbH, density);
    Graphics g (img);
    useEditorUnits (g, density);
    auto cap = capBounds;

    // cast shadow onto the panel
    {
        auto shadow = newImage (thumbW, thumbH, density);
        Graphics sg (shadow);
        useEditorUnits (sg, density);
        sg.setColour (Colours::black.withAlpha (0.8f));
        sg.fillRoundedRectangle (cap.translated (1.0f, 3.0f), 5.0f);
        drawLayer (g, blurred (shadow, 2.5f * (float) density), density);
    }

    // pointer towards the display
    Path pointer;
    pointer.addTriangle (cap.getX() - 6.0f, cap.getCentreY(), cap.getX() + 1.0f, cap.getCentreY() - 5.0f,
                         cap.getX() + 1.0f, cap.getCentreY() + 5.0f);
    g.setColour (Colour (0xffb5b9bf));
    g.fillPath (pointer);

    // machined body
    g.setGradientFill (ColourGradient (Colour (0xffc3c7cd), 0.0f, cap.getY(), Colour (0xff5b5f66), 0.0f, cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 5.0f);
    g.setGradientFill (ColourGradient (Colour (0xff9a9ea5), 0.0f, cap.getY() + 2.0f, Colour (0xff6c7077), 0.0f, cap.getBottom() - 2.0f, false));
    g.fillRoundedRectangle (cap.reduced (1.5f), 4.0f);
    g.setColour (Colours::white.withAlpha (0.5f));
    g.fillRect (cap.reduced (4.0f, 0.0f).withHeight (1.0f).translated (0.0f, 0.5f));
    g.setColour (Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (cap, 5.0f, 1.0f);

    // grip ridges right of the readout, over the groove
    for (float x = 314.0f; x <= 338.0f; x += 3.0f)
    {
        g.setColour (Colours::black.withAlpha (0.45f));
        g.fillRect (Rectangle<float> (x, cap.getY() + 6.0f, 1.0f, cap.getHeight() - 12.0f));
        g.setColour (Colours::white.withAlpha (0.35f));
        g.fillRect (Rectangle<float> (x + 1.0f, cap.getY() + 6.0f, 1.0f, cap.getHeight() - 12.0f));
    }
    // amber index line across the grip marks the handle's exact position
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillRect (Rectangle<float> (312.0f, cap.getCentreY() - 1.0f, 30.0f, 3.0f));
    g.setColour (orange);
    g.fillRect (Rectangle<float> (312.0f, cap.getCentreY() - 0.5f, 30.0f, 1.5f));

    // readout window: the digits land at x 265.. 304, y 19.. 38
    auto window = Rectangle<float> ((float) digitX0 - 3.0f, (float) digitTopInThumb - 3.0f, 3.0f * digitW + 6.0f, (float) digitH + 6.0f);
    g.setColour (Colours::white.withAlpha (0.35f));
    g.fillRoundedRectangle (window.translated (0.0f, 1.0f), 2.5f);
    g.setColour (Colour (0xff0a0908));
    g.fillRoundedRectangle (window, 2.5f);
    g.setGradientFill (ColourGradient (Colours::black, 0.0f, window.getY(), Colour (0xff1a1310), 0.0f, window.getBottom(), false));
    g.fillRoundedRectangle (window.reduced (1.0f), 2.0f);
    // ghost segments of an unlit readout
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 7; ++s)
        {
            g.setColour (Colour (0xff1f1612));
            g.fillPath (segmentPath (s, digitCell), AffineTransform::translation ((float) (digitX0 + i * digitW), (float) digitTopInThumb));
        }
    return img;
}

//==============================================================================
struct Artwork
{
    std::map<String, Image> images;     // file name -> image

    void generate()
    {
        for (auto density : densities)
            generate (density);
    }

    void generate (int density)
    {
        auto set = [&] (const String& name, Image img) { images[fileName (name, density)] = std::move (img); };
        set ("background.png",  drawBackground (density));
        set ("display_lit.png", drawDisplayLit (density));
        for (int k = 1; k <= 10; ++k)
        {
            set (String::formatted ("level_left_%02d.png", k),  drawLevelFrame (k, true, density));
            set (String::formatted ("level_right_%02d.png", k), drawLevelFrame (k, false, density));
        }
        for (int k = 1; k <= 5; ++k)
        {
            set (String::formatted ("ring_left_%d.png", k),  drawRingFrame (k, true, density));
            set (String::formatted ("ring_right_%d.png", k), drawRingFrame (k, false, density));
        }
        set ("button_enable.png",   drawEnableButton (density));
        set ("button_bass_off.png", drawModeButton (69, "BASS OFF", density));
        set ("button_bass_on.png",  drawModeButton (70, "BASS ON", density));
        set ("button_boost.png",    drawModeButton (69, "BOOST", density));
        set ("logo.png",            drawLogo (density));
        set ("slider_thumb.png",    drawSliderThumb (density));
        set ("digits.png",          drawDigits (density));
    }

    // "background.png" at density 2 is "background_2x.png".
    static String fileName (const String& name, int density)
    {
        return density == 1 ? name : name.dropLastCharacters (4) + "_" + String (density) + "x.png";
    }

    bool load (const File& dir)
    {
        for (auto name : allFileNames())
        {
            auto img = ImageFileFormat::loadFrom (dir.getChildFile (name));
            if (! img.isValid())
            {
                std::cerr << "cannot read " << dir.getChildFile (name).getFullPathName() << "\n";
                return false;
            }
            images[name] = img.convertedToFormat (Image::ARGB);
        }
        return true;
    }

    bool write (const File& dir) const
    {
        if (! dir.createDirectory())
            return false;
        for (auto& [name, img] : images)
        {
            auto file = dir.getChildFile (name);
            file.deleteFile();
            FileOutputStream out (file);
            PNGImageFormat png;
            if (! out.openedOk() || ! png.writeImageToStream (img, out))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return false;
            }
        }
        return true;
    }

    static StringArray fileNames()
    {
        StringArray names { "background.png", "display_lit.png", "button_enable.png", "button_bass_off.png",
                            "button_bass_on.png", "button_boost.png", "logo.png", "slider_thumb.png", "digits.png" };
        for (int k = 1; k <= 10; ++k)
            names.add (String::formatted ("level_left_%02d.png", k)), names.add (String::formatted ("level_right_%02d.png", k));
        for (int k = 1; k <= 5; ++k)
            names.add (String::formatted ("ring_left_%d.png", k)), names.add (String::formatted ("ring_right_%d.png", k));
        return names;
    }

    static StringArray allFileNames()
    {
        StringArray all;
        for (auto density : densities)
            for (auto& name : fileNames())
                all.add (fileName (name, density));
        return all;
    }

    const Image& operator[] (const String& name) const { return images.at (name); }
};

//==============================================================================
// Composes one editor picture the way the editor does (background, lit
// display, clipped column halves, rings, button strips, logo), then the
// slider handle and its readout as the slider's look-and-feel draws them.
struct EditorState
{
    bool enabled = true;
    double levelLeft = 7.0, levelRight = 9.0, fats = 5.0, rings = 3.0;
    bool bassOff = false, bassOn = true, boost = false;
    double slider = 0.5;
};

Image compose (const Artwork& art, const EditorState& s)
{
    Image out (Image::ARGB, editorW, editorH, true, SoftwareImageType());
    Graphics g (out);
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);
    g.drawImageAt (art["background.png"], 0, 0);
    if (s.enabled)
    {
        g.drawImageAt (art["display_lit.png"], 0, 0);
        const int x = MeterMappings::columnHalfWidth (s.fats);
        if (auto k = MeterMappings::levelFrame (s.levelLeft))
            g.drawImage (art[String::formatted ("level_left_%02d.png", k)], 175 - x, 0, 175 + x, 572, 175 - x, 0, 175 + x, 572);
        if (auto k = MeterMappings::levelFrame (s.levelRight))
            g.drawImage (art[String::formatted ("level_right_%02d.png", k)], 0, 0, 175 + x, 572, 0, 0, 175 + x, 572);
        if (auto k = MeterMappings::ringFrame (s.rings))
        {
            g.drawImageAt (art[String::formatted ("ring_left_%d.png", k)], 0, 0);
            g.drawImageAt (art[String::formatted ("ring_right_%d.png", k)], 0, 0);
        }
    }
    auto strip = [&] (const char* name, int x, int y, bool on)
    {
        auto& img = art[name];
        auto h = img.getHeight() / 2;
        g.drawImage (img, x, y, img.getWidth(), h, 0, on ? h : 0, img.getWidth(), h);
    };
    strip ("button_enable.png", 12, 10, s.enabled);
    strip ("button_bass_off.png", 67, 541, s.bassOff);
    strip ("button_bass_on.png", 138, 541, s.bassOn);
    strip ("button_boost.png", 210, 541, s.boost);
    g.drawImageAt (art["logo.png"], 185, 11);

    g.drawImageAt (art["slider_thumb.png"], 0, handleTop (s.slider));
    if (s.enabled)
    {
        auto text = String ((int) ((1.0 - s.slider) * 100.0)).substring (0, 3);
        auto& digits = art["digits.png"];
        int x = digitX0 + (3 - text.length()) * digitW;
        for (auto ch : text)
        {
            int frame = (ch >= '1' && ch <= '9') ? (int) (ch - '0') : 0;
            g.drawImage (digits, x, digitsTop (s.slider), digitW, digitH, 0, frame * digitH, digitW, digitH);
            x += digitW;
        }
    }
    return out;
}

Image composeSheet (const Artwork& art)
{
    std::vector<EditorState> states (5);
    states[1] = { true, 10.0, 1.0, 9.0, 5.0, false, false, true, 0.0 };
    states[2] = { true, 2.0, 4.5, 0.0, 1.0, true, false, false, 1.0 };
    states[3] = { true, 5.0, 5.0, 3.0, 0.0, false, true, false, 0.83 };
    states[4] = { false, 7.0, 9.0, 5.0, 3.0, false, false, false, 0.3 };
    const int gap = 10;
    Image sheet (Image::RGB, (int) states.size() * (editorW + gap) - gap, editorH, true, SoftwareImageType());
    Graphics g (sheet);
    g.fillAll (Colour (0xff808080));
    for (size_t i = 0; i < states.size(); ++i)
        g.drawImageAt (compose (art, states[i]), (int) i * (editorW + gap), 0);
    return sheet;
}

//==============================================================================
// Checks the properties the editor's drawing relies on, on the images of one
// density (every position scales with it); returns the number of problems found.
int verify (const Artwork& art, int density)
{
    const int s = density;
    int problems = 0;
    auto fail = [&problems, s] (const String& what) { ++problems; std::cerr << "FAIL (" << s << "x): " << what << "\n"; };
    auto image = [&art, s] (const String& name) -> const Image& { return art[Artwork::fileName (name, s)]; };

    auto alphaAt = [] (const Image& img, int x, int y) { return img.getPixelAt (x, y).getAlpha(); };
    // bounding box of pixels with alpha above a threshold
    auto opaqueBounds = [] (const Image& img, int threshold)
    {
        Rectangle<int> r;
        bool any = false;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (img.getPixelAt (x, y).getAlpha() > threshold)
                {
                    auto p = Rectangle<int> (x, y, 1, 1);
                    r = any ? r.getUnion (p) : p;
                    any = true;
                }
        return r;
    };
    auto near = [] (int a, int b, int tol) { return std::abs (a - b) <= tol; };

    const std::map<String, Point<int>> sizes {
        { "background.png", { 350, 572 } }, { "display_lit.png", { 283, 505 } }, { "button_enable.png", { 44, 88 } },
        { "button_bass_off.png", { 69, 38 } }, { "button_bass_on.png", { 70, 38 } }, { "button_boost.png", { 69, 38 } },
        { "logo.png", { 143, 47 } }, { "slider_thumb.png", { 350, 130 } }, { "digits.png", { 13, 200 } } };
    for (auto& name : Artwork::fileNames())
    {
        auto& img = image (name);
        auto expected = (sizes.count (name) ? sizes.at (name) : Point<int> (350, 572)) * s;
        if (img.getWidth() != expected.x || img.getHeight() != expected.y)
            fail (Artwork::fileName (name, s) + " has size " + String (img.getWidth()) + "x" + String (img.getHeight()));
    }
    if (problems > 0)
        return problems;

    {
        auto& bg = image ("background.png");
        for (int y = 0; y < bg.getHeight(); ++y)
            for (int x = 0; x < bg.getWidth(); ++x)
                if (alphaAt (bg, x, y) != 255)
                {
                    fail ("background is not opaque at " + String (x) + "," + String (y));
                    y = bg.getHeight();
                    break;
                }
    }
    {
        auto b = opaqueBounds (image ("display_lit.png"), 0);
        if (b.getX() < 70 * s || b.getRight() > 279 * s || b.getY() < 120 * s || b.getBottom() > 494 * s)
            fail ("display_lit draws outside the glass: " + b.toString());
    }

    for (int k = 1; k <= 10; ++k)
    {
        const int top = levelTops[(size_t) k - 1];
        for (bool left : { true, false })
        {
            auto name = String::formatted (left ? "level_left_%02d.png" : "level_right_%02d.png", k);
            auto& img = image (name);
            auto b = opaqueBounds (img, 0);
            // The editor clips the left frame to x >= 175 - X and the right one to
            // x < 175 + X; content across the centre line would always show.
            if (left ? b.getRight() > 175 * s : b.getX() < 175 * s)
                fail (name + " crosses the centre line: " + b.toString());
            if (left ? b.getX() < 75 * s : b.getRight() > 275 * s)
                fail (name + " is wider than the widest band: " + b.toString());
            auto lit = opaqueBounds (img, 200);
            if (! near (lit.getY(), top * s, 2 * s) || ! near (lit.getBottom(), columnBottom * s, 2 * s))
                fail (name + " is lit over " + lit.toString() + ", expected y " + String (top * s) + ".." + String (columnBottom * s));
            // the band must be lit right at the centre and out to 100 px, so any
            // clip width 12..100 shows a lit bar
            for (int dx : { 1, 12, 61, 100 })
            {
                int x = left ? 175 - dx : 174 + dx;
                if (alphaAt (img, x * s, (columnBottom - 2) * s) < 200)
                    fail (name + " is not lit at x " + String (x));
            }
        }
    }

    for (int k = 1; k <= 5; ++k)
    {
        auto r = ringRadii (k);
        for (bool left : { true, false })
        {
            auto name = String::formatted (left ? "ring_left_%d.png" : "ring_right_%d.png", k);
            auto b = opaqueBounds (image (name), 30);
            if (left ? b.getRight() != 175 * s : b.getX() != 175 * s)
                fail (name + " does not meet the centre line: " + b.toString());
            auto outer = left ? b.getX() : b.getRight();
            auto expectedOuter = roundToInt ((left ? centreX - r.x : centreX + r.x) * (float) s);
            if (! near (outer, expectedOuter, 5 * s) || ! near (b.getY(), roundToInt ((ringCentreY - r.y) * (float) s), 5 * s)
                || ! near (b.getBottom(), roundToInt ((ringCentreY + r.y) * (float) s), 5 * s))
                fail (name + " spans " + b.toString());
            if (opaqueBounds (image (name), 0).getBottom() > (int) glass.getBottom() * s)
                fail (name + " reaches below the display");
        }
    }

    // Two-state strips: the two halves must differ (otherwise a state change
    // would not show), and both must carry content.
    for (auto name : { "button_enable.png", "button_bass_off.png", "button_bass_on.png", "button_boost.png" })
    {
        auto& img = image (name);
        auto h = img.getHeight() / 2;
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (img.getPixelAt (x, y) != img.getPixelAt (x, y + h))
                    ++differing;
        if (differing < 20 * s * s)
            fail (String (name) + ": off and on halves look the same");
    }

    // Digits: ten distinct frames, each confined to its own 13 x 20 slot.
    {
        auto& d = image ("digits.png");
        const int w = digitW * s, h = digitH * s;
        std::vector<uint64> hashes;
        for (int k = 0; k < 10; ++k)
        {
            uint64 hash = 1469598103934665603ull;
            int lit = 0;
            for (int y = k * h; y < (k + 1) * h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    auto a = alphaAt (d, x, y);
                    lit += a > 200 ? 1 : 0;
                    hash = (hash ^ (uint64) (a > 128)) * 1099511628211ull;
                }
            if (lit < 10 * s * s)
                fail ("digit frame " + String (k) + " is nearly empty");
            // the outer rows stay clear so neighbouring frames never bleed in
            for (int x = 0; x < w; ++x)
                if (alphaAt (d, x, k * h) > 50 || alphaAt (d, x, (k + 1) * h - 1) > 50)
                {
                    fail ("digit frame " + String (k) + " touches its slot's edge");
                    break;
                }
            if (std::find (hashes.begin(), hashes.end(), hash) != hashes.end())
                fail ("digit frame " + String (k) + " duplicates another");
            hashes.push_back (hash);
        }
    }

    // Handle: mostly transparent, opaque behind the readout so the digits sit on it.
    {
        auto& t = image ("slider_thumb.png");
        for (int x = digitX0 * s; x < (digitX0 + 3 * digitW) * s; x += 2)
            if (alphaAt (t, x, (digitTopInThumb + digitH / 2) * s) != 255)
                fail ("slider_thumb is not opaque under the readout at x " + String (x));
        if (alphaAt (t, 175 * s, 29 * s) != 0 || alphaAt (t, 100 * s, 29 * s) != 0 || alphaAt (t, 300 * s, 100 * s) != 0)
            fail ("slider_thumb covers the display");
    }

    {
        auto b = opaqueBounds (image ("logo.png"), 0);
        if (b.isEmpty() || b.getWidth() < 100 * s)
            fail ("logo is empty or too small: " + b.toString());
    }
    return problems;
}

//==============================================================================
// A 2x image is the 1x picture drawn with twice the pixels each way, so its
// 2 x 2 blocks averaged must give back the 1x image. Two things keep them from
// matching exactly: where two shapes share an edge, the 1x drawing blends
// their partial coverages as if they were independent while the 2x one
// resolves the edge (single pixels up to about 40 levels off, under 1 % of
// them), and the 8-bit rounding of blurred glows (a mean up to about 1.3
// levels in the small digit halos). The limits are about 1.5 times those;
// a glow drawn with its 1x radius at 2x already breaks them. Prints the
// figures of each image so drifts are visible before they fail.
// The figures are taken over the pixels that carry something in either
// picture, so a small lit shape on a large transparent frame counts as much
// as a full panel.
struct Reduction
{
    double meanDifference = 0.0;    // per channel, 0..255
    double farFraction = 0.0;       // fraction of pixels with a channel off by more than farLevels
    int maxDifference = 0;
};

constexpr int farLevels = 24;
constexpr double maxMeanDifference = 2.0, maxFarFraction = 0.015;

Reduction compareReduced (const Image& big, const Image& small, int density)
{
    Reduction r;
    const Image::BitmapData b (big, Image::BitmapData::readOnly), sm (small, Image::BitmapData::readOnly);
    const int n = density * density;
    std::int64_t sum = 0, far = 0, content = 0;
    for (int y = 0; y < small.getHeight(); ++y)
        for (int x = 0; x < small.getWidth(); ++x)
        {
            int acc[4] = {};
            for (int dy = 0; dy < density; ++dy)
                for (int dx = 0; dx < density; ++dx)
                {
                    auto* p = reinterpret_cast<const PixelARGB*> (b.getPixelPointer (x * density + dx, y * density + dy));
                    acc[0] += p->getAlpha(); acc[1] += p->getRed(); acc[2] += p->getGreen(); acc[3] += p->getBlue();
                }
            auto* q = reinterpret_cast<const PixelARGB*> (sm.getPixelPointer (x, y));
            const int ref[4] = { q->getAlpha(), q->getRed(), q->getGreen(), q->getBlue() };
            if (acc[0] == 0 && ref[0] == 0)
                continue;
            ++content;
            int worst = 0;
            for (int c = 0; c < 4; ++c)
            {
                auto d = std::abs ((acc[c] + n / 2) / n - ref[c]);
                sum += d;
                worst = jmax (worst, d);
            }
            far += worst > farLevels ? 1 : 0;
            r.maxDifference = jmax (r.maxDifference, worst);
        }
    const auto pixels = (double) jmax ((std::int64_t) 1, content);
    r.meanDifference = (double) sum / (4.0 * pixels);
    r.farFraction = (double) far / pixels;
    return r;
}

int verifyReductions (const Artwork& art, int density)
{
    int problems = 0;
    for (auto& name : Artwork::fileNames())
    {
        auto r = compareReduced (art[Artwork::fileName (name, density)], art[name], density);
        std::cout << Artwork::fileName (name, density) << " reduced: mean " << String (r.meanDifference, 3)
                  << ", over " << farLevels << ": " << String (r.farFraction * 100.0, 3) << " %, max " << r.maxDifference << "\n";
        if (r.meanDifference > maxMeanDifference || r.farFraction > maxFarFraction)
        {
            ++problems;
            std::cerr << "FAIL: " << Artwork::fileName (name, density) << " reduced is not the 1x picture\n";
        }
    }
    return problems;
}

int verify (const Artwork& art)
{
    int problems = 0;
    for (auto density : densities)
        problems += verify (art, density);
    if (problems == 0)
        for (auto density : densities)
            if (density != 1)
                problems += verifyReductions (art, density);
    return problems;
}
} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    PluginHost::ScopedConsoleHost framework;

    StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    auto usage = []
    {
        std::cerr << "usage: humbel-artwork [outputFolder]\n"
                     "       humbel-artwork --preview out.png [zoom]\n"
                     "       humbel-artwork --sheet out.png [zoom]\n"
                     "       humbel-artwork --verify [folder]\n";
        return 2;
    };

    auto absolute = [] (const String& path) { return File::getCurrentWorkingDirectory().getChildFile (path); };
    const File defaultOut (HUMBEL_ARTWORK_DEFAULT_OUT);

    if (args.size() >= 1 && (args[0] == "--preview" || args[0] == "--sheet"))
    {
        if (args.size() != 2 && args.size() != 3)
            return usage();
        Artwork art;
        art.generate (1);
        auto picture = args[0] == "--preview" ? compose (art, EditorState()) : composeSheet (art);
        // optional pixel zoom, for judging details
        if (auto zoom = args[2].getIntValue(); zoom > 1)
            picture = picture.rescaled (picture.getWidth() * zoom, picture.getHeight() * zoom, Graphics::lowResamplingQuality);
        auto file = absolute (args[1]);
        file.deleteFile();
        FileOutputStream out (file);
        PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (picture, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "wrote " << file.getFullPathName() << "\n";
        return 0;
    }

    if (args.size() >= 1 && args[0] == "--verify")
    {
        if (args.size() > 2)
            return usage();
        Artwork art;
        if (! art.load (args.size() == 2 ? absolute (args[1]) : defaultOut))
            return 1;
        auto problems = verify (art);
        std::cout << (problems == 0 ? "artwork OK\n" : "artwork has problems\n");
        return problems == 0 ? 0 : 1;
    }

    if (args.size() > 1 || (args.size() == 1 && args[0].startsWith ("-")))
        return usage();

    auto dir = args.size() == 1 ? absolute (args[0]) : defaultOut;
    Artwork art;
    art.generate();
    if (! art.write (dir))
        return 1;
    auto problems = verify (art);
    std::cout << "wrote " << art.images.size() << " images to " << dir.getFullPathName() << std::endl;
    return problems == 0 ? 0 : 1;
}
