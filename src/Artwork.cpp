/*
 * Decodes the window's embedded PNG artwork and crops overlay images to the part that is not fully
 * transparent, keeping each crop's position in the full picture. The constructor decodes the fixed
 * images at once, but for the level and ring frames it only records where their PNG data is. Each
 * Frame decodes and crops on its first get() and keeps the result, so later calls reuse it.
 * Artwork::get hands one shared instance to all callers, and pixelBytes reports how much decoded
 * pixel memory exists so far.
 */
#include "Artwork.h"

#include "HumbelArtworkData.h"

#include <cstring>
#include <mutex>

namespace
{
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// The smallest rectangle outside which every pixel is fully transparent.
juce::Rectangle<int> visibleBounds (const juce::Image& image)
{
    // Other formats carry no alpha channel to scan, so the whole image counts as visible.
    if (image.getFormat() != juce::Image::ARGB)
        return image.getBounds();

    // Reads the alpha bytes directly: converting every pixel to a colour
    // costs most of the decoding time again.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The bounds start inverted so the first visible pixel sets them; with none found, right stays
    // 0 and the result is empty. Example: width 4 with only x = 2 opaque gives left 2, right 3,
    // width 1.
    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* line = data.getLinePointer (y);

        for (int x = 0; x < image.getWidth(); ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (line + x * data.pixelStride)->getAlpha() != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                // Rows are visited top to bottom, so the latest visible row is always the lowest.
                bottom = y + 1;
            }
    }

    return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

// A copy of the visible part (not a view into the full image, which would
// keep the whole of it alive).
Artwork::Overlay crop (const juce::Image& full)
{
    const auto r = visibleBounds (full);

    // A fully transparent image yields an Overlay with invalid pixels, whose bounds() is empty, so
    // draw() paints nothing.
    if (r.isEmpty())
        return {};

    juce::Image part (full.getFormat(), r.getWidth(), r.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData from (full, r.getX(), r.getY(), r.getWidth(), r.getHeight());
    const juce::Image::BitmapData to (part, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < r.getHeight(); ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (r.getWidth() * from.pixelStride));

    return { part, r.getPosition() };
}

#define HUMBEL_IMAGE(name) decode (HumbelArtworkData::name, HumbelArtworkData::name##Size)
#define HUMBEL_OVERLAY(name) crop (HUMBEL_IMAGE (name))

size_t bytesOf (const juce::Image& image)
{
    if (! image.isValid())
        return 0;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return (size_t) (data.lineStride * data.height);
}
}

juce::Rectangle<int> Artwork::Overlay::bounds() const
{
    return pixels.isValid() ? juce::Rectangle<int> (origin.x, origin.y, pixels.getWidth(), pixels.getHeight())
                            : juce::Rectangle<int>();
}

void Artwork::Overlay::draw (juce::Graphics& g, juce::Rectangle<int> area) const
{
    // Only the part of the requested area the crop covers is drawn.
    const auto r = area.getIntersection (bounds());

    if (! r.isEmpty())
        g.drawImage (pixels, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                     r.getX() - origin.x, r.getY() - origin.y, r.getWidth(), r.getHeight());
}

Artwork::Artwork()
    : backgroundImage (HUMBEL_IMAGE (background_png)),
      displayLitImage (HUMBEL_OVERLAY (display_lit_png)),
      enableButtonImage (HUMBEL_IMAGE (button_enable_png)),
      bassOffButtonImage (HUMBEL_IMAGE (button_bass_off_png)),
      bassOnButtonImage (HUMBEL_IMAGE (button_bass_on_png)),
      boostButtonImage (HUMBEL_IMAGE (button_boost_png)),
      logoImage (HUMBEL_IMAGE (logo_png)),
      sliderThumbImage (HUMBEL_IMAGE (slider_thumb_png)),
      digitStripImage (HUMBEL_IMAGE (digits_png))
{
    auto frames = [] (auto& slots, const char* prefix, int digits)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            // Builds names such as level_left_01_png (two digits) or ring_left_1_png (one digit),
            // numbering from 1.
            const auto name = prefix + juce::String ((int) i + 1).paddedLeft ('0', digits) + "_png";
            // Only the data pointer and size are stored here; decoding waits for Frame::get.
            slots[i].data = HumbelArtworkData::getNamedResource (name.toRawUTF8(), slots[i].size);
            jassert (slots[i].data != nullptr);
        }
    };

    frames (leftLevelFrames, "level_left_", 2);
    frames (rightLevelFrames, "level_right_", 2);
    frames (leftRingFrames, "ring_left_", 1);
    frames (rightRingFrames, "ring_right_", 1);
}

const Artwork::Overlay& Artwork::Frame::get() const
{
    if (! overlay.has_value())
        overlay = data != nullptr ? crop (decode (data, size)) : Overlay();

    return *overlay;
}

#undef HUMBEL_OVERLAY
#undef HUMBEL_IMAGE

std::shared_ptr<const Artwork> Artwork::get()
{
    // Only a weak reference is static: the images go with the last user.
    static std::mutex mutex;
    static std::weak_ptr<const Artwork> shared;

    const std::lock_guard<std::mutex> lock (mutex);
    // lock() is null once every earlier holder has released the artwork, and a fresh instance is
    // then built.
    auto artwork = shared.lock();

    if (artwork == nullptr)
    {
        artwork = std::shared_ptr<const Artwork> (new Artwork());
        shared = artwork;
    }

    return artwork;
}

const Artwork::Overlay* Artwork::levelFrame (bool left, int frame) const
{
    // Frames 1 to 10 map to slots 0 to 9, and any other number gives nullptr; asking for a frame
    // decodes it if needed.
    return frame >= 1 && frame <= 10 ? &(left ? leftLevelFrames : rightLevelFrames)[(size_t) frame - 1].get() : nullptr;
}

const Artwork::Overlay* Artwork::ringFrame (bool left, int frame) const
{
    return frame >= 1 && frame <= 5 ? &(left ? leftRingFrames : rightRingFrames)[(size_t) frame - 1].get() : nullptr;
}

size_t Artwork::pixelBytes() const
{
    size_t total = 0;

    for (const auto* image : { &backgroundImage, &displayLitImage.pixels, &enableButtonImage, &bassOffButtonImage,
                               &bassOnButtonImage, &boostButtonImage, &logoImage, &sliderThumbImage, &digitStripImage })
        total += bytesOf (*image);

    auto add = [&total] (const auto& frames)
    {
        // Frames not yet requested hold no pixels and add nothing.
        for (const auto& f : frames)
            if (f.overlay.has_value())
                total += bytesOf (f.overlay->pixels);
    };

    add (leftLevelFrames);
    add (rightLevelFrames);
    add (leftRingFrames);
    add (rightRingFrames);

    return total;
}
