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
    if (! image.hasAlphaChannel())
        return image.getBounds();

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }

    return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

// A copy of the visible part (not a view into the full image, which would
// keep the whole of it alive).
Artwork::Overlay crop (const juce::Image& full)
{
    const auto r = visibleBounds (full);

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
      digitStripImage (HUMBEL_IMAGE (digits_png)),
      leftLevelFrames {
          HUMBEL_OVERLAY (level_left_01_png), HUMBEL_OVERLAY (level_left_02_png), HUMBEL_OVERLAY (level_left_03_png),
          HUMBEL_OVERLAY (level_left_04_png), HUMBEL_OVERLAY (level_left_05_png), HUMBEL_OVERLAY (level_left_06_png),
          HUMBEL_OVERLAY (level_left_07_png), HUMBEL_OVERLAY (level_left_08_png), HUMBEL_OVERLAY (level_left_09_png),
          HUMBEL_OVERLAY (level_left_10_png) },
      rightLevelFrames {
          HUMBEL_OVERLAY (level_right_01_png), HUMBEL_OVERLAY (level_right_02_png), HUMBEL_OVERLAY (level_right_03_png),
          HUMBEL_OVERLAY (level_right_04_png), HUMBEL_OVERLAY (level_right_05_png), HUMBEL_OVERLAY (level_right_06_png),
          HUMBEL_OVERLAY (level_right_07_png), HUMBEL_OVERLAY (level_right_08_png), HUMBEL_OVERLAY (level_right_09_png),
          HUMBEL_OVERLAY (level_right_10_png) },
      leftRingFrames {
          HUMBEL_OVERLAY (ring_left_1_png), HUMBEL_OVERLAY (ring_left_2_png), HUMBEL_OVERLAY (ring_left_3_png),
          HUMBEL_OVERLAY (ring_left_4_png), HUMBEL_OVERLAY (ring_left_5_png) },
      rightRingFrames {
          HUMBEL_OVERLAY (ring_right_1_png), HUMBEL_OVERLAY (ring_right_2_png), HUMBEL_OVERLAY (ring_right_3_png),
          HUMBEL_OVERLAY (ring_right_4_png), HUMBEL_OVERLAY (ring_right_5_png) }
{
}

#undef HUMBEL_OVERLAY
#undef HUMBEL_IMAGE

std::shared_ptr<const Artwork> Artwork::get()
{
    // Only a weak reference is static: the images go with the last user.
    static std::mutex mutex;
    static std::weak_ptr<const Artwork> shared;

    const std::lock_guard<std::mutex> lock (mutex);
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
    return frame >= 1 && frame <= 10 ? &(left ? leftLevelFrames : rightLevelFrames)[(size_t) frame - 1] : nullptr;
}

const Artwork::Overlay* Artwork::ringFrame (bool left, int frame) const
{
    return frame >= 1 && frame <= 5 ? &(left ? leftRingFrames : rightRingFrames)[(size_t) frame - 1] : nullptr;
}

size_t Artwork::pixelBytes() const
{
    size_t total = 0;

    for (const auto* image : { &backgroundImage, &displayLitImage.pixels, &enableButtonImage, &bassOffButtonImage,
                               &bassOnButtonImage, &boostButtonImage, &logoImage, &sliderThumbImage, &digitStripImage })
        total += bytesOf (*image);

    for (const auto* frames : { &leftLevelFrames, &rightLevelFrames })
        for (const auto& o : *frames)
            total += bytesOf (o.pixels);

    for (const auto* frames : { &leftRingFrames, &rightRingFrames })
        for (const auto& o : *frames)
            total += bytesOf (o.pixels);

    return total;
}
