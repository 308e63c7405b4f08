// The window's picture: which regions a tick changes, and their composition
// from the layers kept per scale.
#include "PluginEditor.h"

#include "dsp/MeterMappings.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
const juce::Rectangle<int> wholeWindow (0, 0, HumbelAudioProcessorEditor::editorWidth,
                                        HumbelAudioProcessorEditor::editorHeight);

// Window-unit places of the four two-state strips (enable, bass off, bass
// on, boost).
constexpr int stripX[] = { 12, 67, 138, 210 };
constexpr int stripY[] = { 10, 541, 541, 541 };

bool isOn (const juce::AudioParameterBool* p) { return p != nullptr && p->get(); }

// Draws the part of an overlay (if any) inside area at its own place.
void drawOverlay (juce::Graphics& g, const Artwork::Overlay* overlay, juce::Rectangle<int> area)
{
    if (overlay != nullptr)
        overlay->draw (g, area);
}

// Draws the upper (off) or lower (on) half of a two-state strip.
void drawStrip (juce::Graphics& g, const juce::Image& strip, int x, int y, bool on)
{
    const int w = strip.getWidth(), h = strip.getHeight() / 2;
    g.drawImage (strip, x, y, w, h, 0, on ? h : 0, w, h);
}

const juce::Image& stripImage (const Artwork& art, size_t i)
{
    const juce::Image* strips[] = { &art.enableButtonImage, &art.bassOffButtonImage, &art.bassOnButtonImage, &art.boostButtonImage };
    return *strips[i];
}

// Each level column is drawn through a rectangle that ends at the band's
// outer edge, so the band's width follows the gain reduction (artwork pixels).
juce::Rectangle<int> columnClip (bool left, int halfWidth, int k)
{
    const int centre = HumbelAudioProcessorEditor::editorWidth / 2 * k;
    const int w = halfWidth * k, h = HumbelAudioProcessorEditor::editorHeight * k;
    return left ? juce::Rectangle<int> (centre - w, 0, centre + w, h) : juce::Rectangle<int> (0, 0, centre + w, h);
}

// Where a column is drawn (artwork pixels; empty for none).
juce::Rectangle<int> columnArea (const Artwork& art, bool left, int frame, int halfWidth)
{
    const auto* overlay = art.levelFrame (left, frame);
    return overlay != nullptr ? overlay->bounds().getIntersection (columnClip (left, halfWidth, art.density))
                              : juce::Rectangle<int>();
}

juce::Rectangle<int> ringArea (const Artwork& art, bool left, int frame)
{
    const auto* overlay = art.ringFrame (left, frame);
    return overlay != nullptr ? overlay->bounds() : juce::Rectangle<int>();
}
}

namespace
{
// The bounds of the pixels in which two overlays differ; outside its bounds
// an overlay is transparent.
juce::Rectangle<int> differingPixels (const Artwork::Overlay* a, const Artwork::Overlay* b)
{
    const auto boundsA = a != nullptr ? a->bounds() : juce::Rectangle<int>();
    const auto boundsB = b != nullptr ? b->bounds() : juce::Rectangle<int>();
    const auto all = boundsA.isEmpty() ? boundsB : (boundsB.isEmpty() ? boundsA : boundsA.getUnion (boundsB));

    if (all.isEmpty())
        return {};

    std::optional<juce::Image::BitmapData> dataA, dataB;
    if (! boundsA.isEmpty()) dataA.emplace (a->pixels, juce::Image::BitmapData::readOnly);
    if (! boundsB.isEmpty()) dataB.emplace (b->pixels, juce::Image::BitmapData::readOnly);

    auto pixelOf = [] (const std::optional<juce::Image::BitmapData>& d, juce::Rectangle<int> bounds, int x, int y)
    {
        if (! d.has_value() || ! bounds.contains (x, y))
            return (uint32_t) 0;
        uint32_t p;
        std::memcpy (&p, d->getPixelPointer (x - bounds.getX(), y - bounds.getY()), sizeof p);
        return d->pixelFormat == juce::Image::ARGB ? p : (p | 0xff000000u);
    };

    int left = all.getRight(), right = all.getX(), top = all.getBottom(), bottom = all.getY();
    for (int y = all.getY(); y < all.getBottom(); ++y)
        for (int x = all.getX(); x < all.getRight(); ++x)
            if (pixelOf (dataA, boundsA, x, y) != pixelOf (dataB, boundsB, x, y))
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = y + 1;
            }

    return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}
}

juce::Rectangle<int> HumbelAudioProcessorEditor::frameDifference (const Artwork::Overlay* a, const Artwork::Overlay* b) const
{
    const auto key = a < b ? std::make_pair (a, b) : std::make_pair (b, a);
    const auto found = frameDifferences.find (key);
    if (found != frameDifferences.end())
        return found->second;
    return frameDifferences[key] = differingPixels (a, b);
}

bool HumbelAudioProcessorEditor::DrawnState::operator== (const DrawnState& o) const
{
    return enabled == o.enabled && leftFrame == o.leftFrame && rightFrame == o.rightFrame
        && halfWidth == o.halfWidth && ringFrame == o.ringFrame && strips == o.strips;
}

HumbelAudioProcessorEditor::DrawnState HumbelAudioProcessorEditor::currentDrawnState() const
{
    DrawnState s;
    s.enabled = isOn (processor.enableParam);

    if (s.enabled)
    {
        s.halfWidth = MeterMappings::columnHalfWidth (processor.numOfFats.load (std::memory_order_relaxed));
        s.leftFrame = MeterMappings::levelFrame (processor.numOfLEDsLeft.load (std::memory_order_relaxed));
        s.rightFrame = MeterMappings::levelFrame (processor.numOfLEDsRight.load (std::memory_order_relaxed));
        s.ringFrame = MeterMappings::ringFrame (processor.numOfRings.load (std::memory_order_relaxed));
    }

    auto toggled = [] (const std::unique_ptr<juce::ToggleButton>& b) { return b != nullptr && b->getToggleState(); };
    s.strips = { toggled (enableButton), toggled (bassOffButton), toggled (bassOnButton), toggled (boostButton) };
    return s;
}

bool HumbelAudioProcessorEditor::compositionResamples() const
{
    return compositionScale != (float) artwork->forScale (compositionScale).density;
}

juce::RectangleList<int> HumbelAudioProcessorEditor::changedRegions (const DrawnState& from, const DrawnState& to) const
{
    juce::RectangleList<int> regions;

    if (from.enabled != to.enabled)
    {
        // The display, every meter and the readout change: all of it.
        regions.add (wholeWindow);
        return regions;
    }

    const auto& art = artwork->forScale (compositionScale);
    const float k = (float) art.density;
    auto addBoth = [&] (juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        const auto both = a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b));
        if (! both.isEmpty())
            regions.add ((both.toFloat() / k).getSmallestIntegerContainer());
    };

    for (const bool left : { true, false })
    {
        const auto was = columnArea (art, left, left ? from.leftFrame : from.rightFrame, from.halfWidth);
        const auto now = columnArea (art, left, left ? to.leftFrame : to.rightFrame, to.halfWidth);
        const int frameWas = left ? from.leftFrame : from.rightFrame, frameNow = left ? to.leftFrame : to.rightFrame;
        if (from.halfWidth == to.halfWidth && frameWas != frameNow)
            addBoth (frameDifference (art.levelFrame (left, frameWas), art.levelFrame (left, frameNow))
                         .getIntersection (columnClip (left, to.halfWidth, art.density)), {});
        else if (frameWas != frameNow || was != now)
            addBoth (was, now);

        if (from.ringFrame != to.ringFrame)
            addBoth (frameDifference (art.ringFrame (left, from.ringFrame), art.ringFrame (left, to.ringFrame)), {});
    }

    for (size_t i = 0; i < from.strips.size(); ++i)
        if (from.strips[i] != to.strips[i])
        {
            const auto& strip = stripImage (*artwork, i);   // density 1: window units
            regions.add ({ stripX[i], stripY[i], strip.getWidth(), strip.getHeight() / 2 });
        }

    // Where the artwork is resampled, the renderer's sampling positions
    // along a line depend on where the line's span starts, so a region drawn
    // on its own is only identical to the full drawing when it spans whole
    // lines of the window.
    if (compositionResamples())
    {
        juce::RectangleList<int> lines;
        for (const auto& r : regions)
            lines.add (r.withX (0).withWidth (editorWidth));
        regions.swapWith (lines);
    }

    regions.consolidate();
    return regions;
}

juce::RectangleList<int> HumbelAudioProcessorEditor::takeChanges()
{
    const auto state = currentDrawnState();
    auto regions = changedRegions (takenState, state);
    takenState = state;
    pendingRegions.add (regions);
    return regions;
}

juce::Rectangle<int> HumbelAudioProcessorEditor::deviceAreaOf (juce::Rectangle<int> windowArea) const
{
    // A little more than the area, so that whatever the framework rounds to
    // when it repaints the same area is composed (the composition does not
    // depend on the clip, so the margin costs only its pixels).
    auto r = (windowArea.toFloat() * compositionScale).getSmallestIntegerContainer().expanded (2);

    if (compositionResamples())
        r = r.withX (0).withWidth (backBuffer.getWidth());

    return r.getIntersection (backBuffer.getBounds());
}

void HumbelAudioProcessorEditor::composePendingChanges()
{
    if (pendingRegions.isEmpty())
        return;

    juce::RectangleList<int> device;
    for (const auto& r : pendingRegions)
        device.add (deviceAreaOf (r));
    pendingRegions.clear();

    compose (takenState, device);
}

void HumbelAudioProcessorEditor::drawBG()
{
    takenState = currentDrawnState();
    pendingRegions.clear();
    compose (takenState, {});
}

void HumbelAudioProcessorEditor::compose (const DrawnState& state, juce::RectangleList<int> deviceArea)
{
    const auto start = juce::Time::getHighResolutionTicks();

    // The picture is composed in the chosen artwork's pixels (k per window
    // unit); at a scale other than k the context maps them to the device.
    const auto& art = artwork->forScale (compositionScale);
    const int k = art.density;
    const int width = (int) std::ceil ((float) editorWidth * compositionScale - 0.01f);
    const int height = (int) std::ceil ((float) editorHeight * compositionScale - 0.01f);

    if (backBuffer.getWidth() != width || backBuffer.getHeight() != height)
    {
        backBuffer = juce::Image (juce::Image::ARGB, width, height, true);
        deviceArea.clear();
    }

    // An empty area means all of it.
    if (deviceArea.isEmpty())
        deviceArea.add (backBuffer.getBounds());

    const bool enabled = state.enabled;
    const juce::Rectangle<int> window (0, 0, editorWidth * k, editorHeight * k);

    // The layers over the first ones, each drawn inside area (the part of
    // the picture being composed, or the whole window).
    auto drawUpperLayers = [&] (juce::Graphics& target, juce::Rectangle<int> area)
    {
        if (enabled)
        {
            drawOverlay (target, art.levelFrame (true, state.leftFrame), columnClip (true, state.halfWidth, k).getIntersection (area));
            drawOverlay (target, art.levelFrame (false, state.rightFrame), columnClip (false, state.halfWidth, k).getIntersection (area));

            for (bool leftHalf : { true, false })
                drawOverlay (target, art.ringFrame (leftHalf, state.ringFrame), area);
        }

        for (size_t i = 0; i < state.strips.size(); ++i)
            drawStrip (target, stripImage (art, i), stripX[i] * k, stripY[i] * k, state.strips[i]);

        target.drawImageAt (art.logoImage, 185 * k, 11 * k);
    };

    const auto& background = art.backgroundImage;

    if (compositionScale == (float) k && background.getBounds() == window)
    {
        // One picture pixel per artwork pixel: every layer is a plain copy
        // or blend, so each rectangle is composed on its own from the pieces
        // of the layers under it. A whole layer drawn under a small clip
        // would cost clip work over its whole height.
        for (const auto& r : deviceArea)
        {
            juce::Graphics g (backBuffer);
            g.reduceClipRegion (r);
            g.drawImage (background, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                         r.getX(), r.getY(), r.getWidth(), r.getHeight());

            if (enabled)
                art.displayLitImage.draw (g, r);

            drawUpperLayers (g, r);
        }
    }
    else
    {
        juce::Graphics g (backBuffer);
        g.reduceClipRegion (deviceArea);

        // The first layers: the panel, and the lit display while on.
        auto drawBase = [&] (juce::Graphics& target, bool lit)
        {
            target.drawImage (background, 0, 0, editorWidth * k, editorHeight * k, 0, 0, background.getWidth(), background.getHeight());

            if (lit)
                art.displayLitImage.draw (target, window);
        };

        const auto toDevice = juce::AffineTransform::scale (compositionScale / (float) k);

        if (compositionScale != (float) k)
        {
            // Resampling costs most of a composition at such a scale; the
            // first layers never change, so they are resampled once per
            // scale, whole (the same operations on the same empty picture
            // give the same pixels), and copied from there, piece by piece.
            if (resampledBaseScale != compositionScale)
                resampledBase[0] = resampledBase[1] = {};
            resampledBaseScale = compositionScale;
            auto& base = resampledBase[enabled ? 1 : 0];

            if (! base.isValid())
            {
                // Over black: the resampled panel's edge pixels are not
                // quite opaque, and the window is (the colours stay the same).
                base = juce::Image (juce::Image::ARGB, width, height, false);
                base.clear (base.getBounds(), juce::Colours::black);
                juce::Graphics r (base);
                r.addTransform (toDevice);
                r.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                drawBase (r, enabled);
            }

            for (const auto& r : deviceArea)
                g.drawImage (base, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                             r.getX(), r.getY(), r.getWidth(), r.getHeight());
            g.addTransform (toDevice);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        }
        else
        {
            drawBase (g, enabled);
        }

        // Resampled layers are drawn whole and clipped by the context, never
        // from cropped pieces: a resampler reads the neighbours of a piece's
        // edge.
        drawUpperLayers (g, window);
    }

    if (compositionScale == (float) k)
        resampledBase[0] = resampledBase[1] = {};

    ++counters.compositions;
    for (const auto& r : deviceArea)
        counters.composedPixels += (int64_t) r.getWidth() * r.getHeight();
    counters.composeSeconds += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}
