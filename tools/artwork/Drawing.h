// Drawing helpers shared by the elements: fonts, blur and glow, masks,
// engraved text, screws, recesses and the display's LED rows.
#pragma once

#include "Density.h"
#include "Geometry.h"

#include <functional>

namespace artwork
{
struct Fonts
{
    Fonts();
    Font make (const Typeface::Ptr& tf, float height, float kerning = 0.0f) const;

    Typeface::Ptr bold, cond, regular, logo;
};

// The DejaVu faces, loaded once.
const Fonts& fonts();

// Separable Gaussian blur on premultiplied ARGB (blurring premultiplied data
// keeps the colour of semi-transparent edges right). sigma is in pixels.
Image blurred (const Image& src, float sigma);

// Draws a soft glow of the image's own shapes under it; sigma is in editor units.
void drawWithGlow (Graphics& g, const Image& shapes, int density, float sigma, float glowOpacity, int passes = 1);

// Makes every pixel whose column lies outside [x0, x1) fully transparent.
void keepColumns (Image& img, int x0, int x1);

// Multiplies alpha (and the premultiplied colour) by a mask function of the pixel.
void applyMask (Image& img, const std::function<float (int, int)>& mask);

void drawTextPath (Graphics& g, const String& text, const Font& font, Rectangle<float> area,
                   Justification just, const FillType& fill, const AffineTransform& extra = {});
void drawLabel (Graphics& g, const String& text, const Font& font, Rectangle<float> area,
                Justification just, Colour colour);
// Engraved text: a dark line above and a light line below the letters make
// them read as cut into the metal.
void drawEngraved (Graphics& g, const String& text, const Font& font, Rectangle<float> area,
                   Justification just, Colour colour);

// Button-head screw with a hex socket.
void drawScrew (Graphics& g, Point<float> c, float r, float socketAngle);

// Recess: a dark cavity with a shadowed upper edge and a catch light below.
void drawRecess (Graphics& g, Rectangle<float> r, float corner, Colour inside);

// LED stripes of the column display: 3 lit rows and 1 dark row, counted from
// the bottom edge so that every frame ends on the same pattern (editor rows).
bool isLedRow (int y);

// Colour of the lit column at editor row y: amber at the foot to red-orange
// at the top of the scale.
Colour columnColour (int y);

// The diagonal sheen across the top-left of the display glass.
void drawGlassSheen (Graphics& g, float alpha);
} // namespace artwork
