/*
 * Helpers for density: naming files with a density suffix, making blank transparent images sized
 * in editor units times density, and scaling a Graphics into editor units. drawLayer draws a
 * density-sized layer back without extra scaling. compareReduced box-averages a high-density image
 * down and measures how far it lies from a 1x image.
 */
#include "Density.h"

namespace artwork
{
String fileName (const String& name, int density)
{
    // Drops the last four characters and adds the suffix, so "logo.png" at density 2 becomes
    // "logo_2x.png"; names must therefore end in ".png".
    return density == 1 ? name : name.dropLastCharacters (4) + "_" + String (density) + "x.png";
}

Image newImage (int w, int h)
{
    // The true argument clears the new image to fully transparent.
    return Image (Image::ARGB, w, h, true, SoftwareImageType());
}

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
void drawLayer (Graphics& g, const Image& layer, int density, bool alphaFromBrush)
{
    // Scaling by 1 / density undoes useEditorUnits, so a layer w * density pixels wide covers w
    // editor units, which is exactly its own pixels.
    g.drawImageTransformed (layer, AffineTransform::scale (1.0f / (float) density), alphaFromBrush);
}

Reduction compareReduced (const Image& big, const Image& small, int density)
{
    Reduction r;
    // The loops read big at small's size times density, so big must be at least that large, and
    // both images must be ARGB for the PixelARGB casts.
    const Image::BitmapData b (big, Image::BitmapData::readOnly), sm (small, Image::BitmapData::readOnly);
    // n is the number of big pixels averaged into each small pixel, for example 4 at density 2.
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
            // Pixels transparent in both images are skipped and not counted, so empty margins do
            // not lower the mean.
            if (acc[0] == 0 && ref[0] == 0)
                continue;
            ++content;
            int worst = 0;
            for (int c = 0; c < 4; ++c)
            {
                // The block average is rounded: channel sums of 510 over 4 pixels give (510 + 2) /
                // 4 = 128.
                auto d = std::abs ((acc[c] + n / 2) / n - ref[c]);
                sum += d;
                worst = jmax (worst, d);
            }
            // A pixel counts as far when its worst channel differs by more than farLevels.
            far += worst > farLevels ? 1 : 0;
            r.maxDifference = jmax (r.maxDifference, worst);
        }
    // Clamping to at least one avoids dividing by zero when both images are fully transparent;
    // then both results are 0.
    const auto pixels = (double) jmax ((std::int64_t) 1, content);
    r.meanDifference = (double) sum / (4.0 * pixels);
    r.farFraction = (double) far / pixels;
    return r;
}
} // namespace artwork
