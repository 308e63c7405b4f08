/*
 * Checks a generated artwork set against what the editor relies on, and returns the number of
 * failures. Each failed check prints one line to stderr and adds one to a shared count. At each
 * density, the checks cover image sizes, the opaque background, bounding boxes of the display,
 * level and ring images against the display geometry, two-state strips, digit frames, the handle
 * and the logo. The app icon is checked once. Reduced 2x images are compared with the 1x ones only
 * when everything else has passed.
 */
#include "Verify.h"
#include "Elements.h"
#include "Geometry.h"

#include <iostream>
#include <vector>

namespace artwork
{
namespace
{
// Checks the properties the editor's drawing relies on, on the images of one
// density (every position scales with it); returns the number of problems found.
int verify (const Artwork& art, int density)
{
    const int s = density;
    int problems = 0;
    // Every failure is tagged with the density, so a 2x-only fault shows as "2x".
    auto fail = [&problems, s] (const String& what) { ++problems; std::cerr << "FAIL (" << s << "x): " << what << "\n"; };
    // Looks the image up under its density-specific file name.
    auto image = [&art, s] (const String& name) -> const Image& { return art[fileName (name, s)]; };

    auto alphaAt = [] (const Image& img, int x, int y) { return img.getPixelAt (x, y).getAlpha(); };
    // bounding box of pixels with alpha above a threshold
    auto opaqueBounds = [] (const Image& img, int threshold)
    {
        // If no pixel passes, the result stays an empty rectangle at 0,0.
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

    // Expected sizes at 1x. Any file not listed must have the full editor size, so a level frame
    // at density 2 must be 700 x 1144.
    const std::map<String, Point<int>> sizes {
        { "background.png", { 350, 572 } }, { "display_lit.png", { 283, 505 } }, { "button_enable.png", { 44, 88 } },
        { "button_bass_off.png", { 69, 38 } }, { "button_bass_on.png", { 70, 38 } }, { "button_boost.png", { 69, 38 } },
        { "logo.png", { 143, 47 } }, { "slider_thumb.png", { 350, 130 } }, { "digits.png", { 13, 200 } } };
    for (auto& name : Artwork::fileNames())
    {
        auto& img = image (name);
        auto expected = (sizes.count (name) ? sizes.at (name) : Point<int> (350, 572)) * s;
        if (img.getWidth() != expected.x || img.getHeight() != expected.y)
            fail (fileName (name, s) + " has size " + String (img.getWidth()) + "x" + String (img.getHeight()));
    }
    // Stops early because the later checks read pixels at positions derived from these sizes.
    if (problems > 0)
        return problems;

    {
        auto& bg = image ("background.png");
        for (int y = 0; y < bg.getHeight(); ++y)
            for (int x = 0; x < bg.getWidth(); ++x)
                if (alphaAt (bg, x, y) != 255)
                {
                    fail ("background is not opaque at " + String (x) + "," + String (y));
                    // Reports only the first non-opaque pixel. Setting y ends the outer loop and
                    // break ends the inner one.
                    y = bg.getHeight();
                    break;
                }
    }
    {
        auto b = opaqueBounds (image ("display_lit.png"), 0);
        // Every visible pixel must lie within x 70..279 and y 120..494 at 1x, scaled by the
        // density.
        if (b.getX() < 70 * s || b.getRight() > 279 * s || b.getY() < 120 * s || b.getBottom() > 494 * s)
            fail ("display_lit draws outside the glass: " + b.toString());
    }

    for (int k = 1; k <= 10; ++k)
    {
        // Level k's column starts at levelTops[k - 1] and runs down to columnBottom.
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
            // Even the faintest pixel must stay within x 75..275.
            if (left ? b.getX() < 75 * s : b.getRight() > 275 * s)
                fail (name + " is wider than the widest band: " + b.toString());
            // Alpha above 200 marks the lit body. It must start and end within 2 px per density of
            // the expected column top and bottom.
            auto lit = opaqueBounds (img, 200);
            if (! near (lit.getY(), top * s, 2 * s) || ! near (lit.getBottom(), columnBottom * s, 2 * s))
                fail (name + " is lit over " + lit.toString() + ", expected y " + String (top * s) + ".." + String (columnBottom * s));
            // the band must be lit right at the centre and out to 100 px, so any
            // clip width 12..100 shows a lit bar
            for (int dx : { 1, 12, 61, 100 })
            {
                // With dx = 1 the left frame is sampled at x 174 and the right at x 175, the
                // pixels on either side of the centre line. Every sample is taken 2 px above the
                // column bottom.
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
            // Threshold 30 ignores faint glow, so the box follows the drawn ring.
            auto b = opaqueBounds (image (name), 30);
            // The two halves must touch exactly at x 175, with no gap and no overlap.
            if (left ? b.getRight() != 175 * s : b.getX() != 175 * s)
                fail (name + " does not meet the centre line: " + b.toString());
            auto outer = left ? b.getX() : b.getRight();
            auto expectedOuter = roundToInt ((left ? centreX - r.x : centreX + r.x) * (float) s);
            // The outer edge, top and bottom must lie within 5 px per density of the ellipse's
            // extremes around (centreX, ringCentreY).
            if (! near (outer, expectedOuter, 5 * s) || ! near (b.getY(), roundToInt ((ringCentreY - r.y) * (float) s), 5 * s)
                || ! near (b.getBottom(), roundToInt ((ringCentreY + r.y) * (float) s), 5 * s))
                fail (name + " spans " + b.toString());
            // Threshold 0 here, so even faint glow must stay above the glass bottom.
            if (opaqueBounds (image (name), 0).getBottom() > (int) glass.getBottom() * s)
                fail (name + " reaches below the display");
        }
    }

    // Two-state strips: the two halves must differ (otherwise a state change
    // would not show), and both must carry content.
    for (auto name : { "button_enable.png", "button_bass_off.png", "button_bass_on.png", "button_boost.png" })
    {
        auto& img = image (name);
        // Each strip stacks its two states vertically. Every pixel of the top half is compared
        // with the pixel h rows below it; for the 44 x 88 enable strip that is 44 x 44 pairs.
        auto h = img.getHeight() / 2;
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (img.getPixelAt (x, y) != img.getPixelAt (x, y + h))
                    ++differing;
        // The bar scales with area: 20 differing pixels at 1x, 80 at 2x.
        if (differing < 20 * s * s)
            fail (String (name) + ": off and on halves look the same");
    }

    // Digits: ten distinct frames, each confined to its own 13 x 20 slot.
    {
        auto& d = image ("digits.png");
        // The ten frames are stacked vertically, each one digitH tall.
        const int w = digitW * s, h = digitH * s;
        std::vector<uint64> hashes;
        for (int k = 0; k < 10; ++k)
        {
            // A running xor-and-multiply hash over which pixels exceed alpha 128, so identical
            // shapes give equal hashes.
            uint64 hash = 1469598103934665603ull;
            int lit = 0;
            for (int y = k * h; y < (k + 1) * h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    auto a = alphaAt (d, x, y);
                    // Pixels above alpha 200 count as lit. At least 10 per frame are needed at 1x,
                    // scaled by area.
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
        // Samples every second device pixel along the middle row of the readout, across three
        // digit widths.
        for (int x = digitX0 * s; x < (digitX0 + 3 * digitW) * s; x += 2)
            if (alphaAt (t, x, (digitTopInThumb + digitH / 2) * s) != 255)
                fail ("slider_thumb is not opaque under the readout at x " + String (x));
        // These three points lie over the display area and must be fully transparent.
        if (alphaAt (t, 175 * s, 29 * s) != 0 || alphaAt (t, 100 * s, 29 * s) != 0 || alphaAt (t, 300 * s, 100 * s) != 0)
            fail ("slider_thumb covers the display");
    }

    {
        auto b = opaqueBounds (image ("logo.png"), 0);
        // The logo must be non-empty and at least 100 of its 143 px wide at 1x.
        if (b.isEmpty() || b.getWidth() < 100 * s)
            fail ("logo is empty or too small: " + b.toString());
    }
    return problems;
}


//==============================================================================
// Each 2x image reduced to 1x against its 1x picture (tolerances in Density.h).
// The figures are printed so drifts are visible before they fail.
int verifyReductions (const Artwork& art, int density)
{
    // compareReduced reduces the density image to 1x and compares it with the 1x image. Only the
    // mean difference and the fraction of pixels beyond farLevels can fail; the maximum difference
    // is printed for information.
    int problems = 0;
    for (auto& name : Artwork::fileNames())
    {
        auto r = compareReduced (art[fileName (name, density)], art[name], density);
        std::cout << fileName (name, density) << " reduced: mean " << String (r.meanDifference, 3)
                  << ", over " << farLevels << ": " << String (r.farFraction * 100.0, 3) << " %, max " << r.maxDifference << "\n";
        if (r.meanDifference > maxMeanDifference || r.farFraction > maxFarFraction)
        {
            ++problems;
            std::cerr << "FAIL: " << fileName (name, density) << " reduced is not the 1x picture\n";
        }
    }
    return problems;
}

// The icon: a rounded plate, and a lit display that still stands out when the
// desktop shows the icon at 48 px.
int verifyAppIcon (const Image& icon)
{
    int problems = 0;
    auto fail = [&problems] (const String& what) { ++problems; std::cerr << "FAIL: " << Artwork::appIconName << " " << what << "\n"; };
    // A wrong size ends the check at once, because the fixed sample points below assume iconSize.
    if (icon.getWidth() != iconSize || icon.getHeight() != iconSize)
        return fail ("has size " + String (icon.getWidth()) + "x" + String (icon.getHeight())), problems;
    // The top corners must be transparent, which shows the plate is rounded.
    for (auto corner : { Point<int> (1, 1), Point<int> (iconSize - 2, 1) })
        if (icon.getPixelAt (corner.x, corner.y).getAlpha() != 0)
            fail ("is not transparent outside the plate's corner at " + corner.toString());
    for (auto inside : { Point<int> (128, 20), Point<int> (20, 128), Point<int> (235, 128), Point<int> (128, 230) })
        if (icon.getPixelAt (inside.x, inside.y).getAlpha() != 255)
            fail ("is not opaque on the plate at " + inside.toString());

    // Downscaling to 48 x 48 gives 2304 pixels.
    auto small = icon.rescaled (48, 48, Graphics::highResamplingQuality);
    int lit = 0, dark = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            auto c = small.getPixelAt (x, y);
            // Partly transparent edge pixels are left out of both counts.
            if (c.getAlpha() < 250)
                continue;
            // Lit means strongly red with little blue; dark means perceived brightness below 0.2.
            lit += (c.getRed() > 200 && c.getBlue() < 120) ? 1 : 0;
            dark += c.getPerceivedBrightness() < 0.2f ? 1 : 0;
        }
    std::cout << Artwork::appIconName << " at 48 px: " << lit << " lit and " << dark << " dark pixels of 2304\n";
    // Lit pixels must cover 150..900 of the 2304, about 6.5% to 39%, and at least 500 must be
    // dark.
    if (lit < 150 || lit > 900 || dark < 500)
        fail ("at 48 px does not show a lit display on the dark panel");
    return problems;
}

} // namespace

int verify (const Artwork& art)
{
    // The icon has one size, so it is checked once rather than per density.
    int problems = verifyAppIcon (art[Artwork::appIconName]);
    for (auto density : densities)
        problems += verify (art, density);
    // The reduction comparisons run only when every layout check has passed, and not for density
    // 1, which is the reference.
    if (problems == 0)
        for (auto density : densities)
            if (density != 1)
                problems += verifyReductions (art, density);
    return problems;
}
} // namespace artwork
