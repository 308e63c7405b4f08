/*
 * Decodes the embedded PNG artwork into shared Artwork sets. The constructor decodes the fixed
 * images at once and crops the lit display. The meter frames only record their data pointer and
 * size; Frame::get decodes and crops each one the first time it is asked for. get() hands out one
 * instance per process through a static weak pointer, and forScale adds a density-2 set only when
 * every "_2x" image is embedded.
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
    // An image without an alpha channel counts as fully visible.
    if (image.getFormat() != juce::Image::ARGB)
        return image.getBounds();

    // Reads the alpha bytes directly: converting every pixel to a colour
    // costs most of the decoding time again.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The extremes start inverted, so with no visible pixel right stays at or below left and an
    // empty rectangle comes back. Rows are scanned downwards, so bottom is just the last visible
    // row plus one. Example: visible pixels at x 3..5 in rows 2 and 4 give (3, 2, 3, 3).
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

    // Nothing visible gives an overlay with invalid pixels, whose bounds are empty, so draw()
    // paints nothing.
    if (r.isEmpty())
        return {};

    juce::Image part (full.getFormat(), r.getWidth(), r.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData from (full, r.getX(), r.getY(), r.getWidth(), r.getHeight());
    const juce::Image::BitmapData to (part, juce::Image::BitmapData::writeOnly);

    // Copies row by row because the two images' line strides can differ; each row is width times
    // pixelStride bytes, for example 400 bytes for 100 ARGB pixels.
    for (int y = 0; y < r.getHeight(); ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (r.getWidth() * from.pixelStride));

    return { part, r.getPosition() };
}

// The embedded PNG data of an image by its file's base name; nullptr when
// the plug-in carries no such image.
const char* dataNamed (const juce::String& base, const char* suffix, int& size)
{
    size = 0;
    // The resource name is base, suffix and "_png": "logo" with "_2x" looks up "logo_2x_png".
    return HumbelArtworkData::getNamedResource ((base + suffix + "_png").toRawUTF8(), size);
}

juce::Image decodeNamed (const juce::String& base, const char* suffix)
{
    int size = 0;
    const char* data = dataNamed (base, suffix, size);
    // Absent data gives an invalid image instead of decoding a null pointer.
    return data != nullptr ? decode (data, size) : juce::Image();
}

// Whether every image of the set with this suffix is embedded.
bool setIsEmbedded (const char* suffix)
{
    // The full list has 39 names: the nine fixed images, 20 level frames and 10 ring frames. Level
    // numbers are padded to two digits ("level_left_01") and ring numbers are not, matching the
    // digits the constructor passes.
    juce::StringArray names { "background", "display_lit", "button_enable", "button_bass_off", "button_bass_on",
                              "button_boost", "logo", "slider_thumb", "digits" };
    for (int f = 1; f <= 10; ++f)
        names.addArray ({ "level_left_" + juce::String (f).paddedLeft ('0', 2), "level_right_" + juce::String (f).paddedLeft ('0', 2) });
    for (int f = 1; f <= 5; ++f)
        names.addArray ({ "ring_left_" + juce::String (f), "ring_right_" + juce::String (f) });

    int size = 0;
    for (const auto& n : names)
        if (dataNamed (n, suffix, size) == nullptr)
            return false;
    return true;
}

size_t bytesOf (const juce::Image& image)
{
    if (! image.isValid())
        return 0;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Counts whole lines by their stride, so row padding is included.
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
    // Clipping to the part's bounds and shifting the source by origin turns window coordinates
    // into part coordinates. Example: with origin (30, 40), an area starting at (50, 60) reads
    // from (20, 20) of the part.
    const auto r = area.getIntersection (bounds());

    if (! r.isEmpty())
        g.drawImage (pixels, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                     r.getX() - origin.x, r.getY() - origin.y, r.getWidth(), r.getHeight());
}

Artwork::Artwork (int d, const char* suffix)
    : density (d),
      backgroundImage (decodeNamed ("background", suffix)),
      displayLitImage (crop (decodeNamed ("display_lit", suffix))),
      enableButtonImage (decodeNamed ("button_enable", suffix)),
      bassOffButtonImage (decodeNamed ("button_bass_off", suffix)),
      bassOnButtonImage (decodeNamed ("button_bass_on", suffix)),
      boostButtonImage (decodeNamed ("button_boost", suffix)),
      logoImage (decodeNamed ("logo", suffix)),
      sliderThumbImage (decodeNamed ("slider_thumb", suffix)),
      digitStripImage (decodeNamed ("digits", suffix))
{
    auto frames = [suffix] (auto& slots, const char* prefix, int digits)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            // Slot i holds the frame numbered i + 1. A missing frame leaves a null pointer, and
            // get() then yields an empty overlay.
            slots[i].data = dataNamed (prefix + juce::String ((int) i + 1).paddedLeft ('0', digits), suffix, slots[i].size);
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
    // The result is cached even when it is empty, so a missing frame is not looked up again.
    // overlay is mutable so this const accessor can fill it.
    if (! overlay.has_value())
        overlay = data != nullptr ? crop (decode (data, size)) : Overlay();

    return *overlay;
}

std::shared_ptr<const Artwork> Artwork::get()
{
    // Only a weak reference is static: the images go with the last user.
    static std::mutex mutex;
    static std::weak_ptr<const Artwork> shared;

    // One lock covers both the check and the creation, so two first callers never decode two sets.
    // After the last shared_ptr is released, the next call decodes everything again.
    const std::lock_guard<std::mutex> lock (mutex);
    auto artwork = shared.lock();

    if (artwork == nullptr)
    {
        // Built with new because the constructor is private to std::make_shared.
        artwork = std::shared_ptr<const Artwork> (new Artwork (1, ""));
        shared = artwork;
    }

    return artwork;
}

const Artwork& Artwork::forScale (float scale) const
{
    // A set that is already density 2, a scale of 1 or less, or an earlier failed check all return
    // this set.
    if (scale <= 1.0f || density != 1 || enlargedMissing)
        return *this;

    if (enlarged == nullptr)
    {
        // A plug-in built without the enlarged images draws from these.
        enlargedMissing = ! setIsEmbedded ("_2x");
        if (enlargedMissing)
            return *this;

        enlarged.reset (new Artwork (2, "_2x"));
    }

    return *enlarged;
}

const Artwork::Overlay* Artwork::levelFrame (bool left, int frame) const
{
    // Frame 0, meaning no lit frame, and any number out of range give nullptr, so the caller draws
    // nothing.
    return frame >= 1 && frame <= 10 ? &(left ? leftLevelFrames : rightLevelFrames)[(size_t) frame - 1].get() : nullptr;
}

const Artwork::Overlay* Artwork::ringFrame (bool left, int frame) const
{
    return frame >= 1 && frame <= 5 ? &(left ? leftRingFrames : rightRingFrames)[(size_t) frame - 1].get() : nullptr;
}

size_t Artwork::pixelBytes() const
{
    size_t total = 0;

    // Only this set is counted: the enlarged set's images are not added, and meter frames count
    // only once decoded.
    for (const auto* image : { &backgroundImage, &displayLitImage.pixels, &enableButtonImage, &bassOffButtonImage,
                               &bassOnButtonImage, &boostButtonImage, &logoImage, &sliderThumbImage, &digitStripImage })
        total += bytesOf (*image);

    auto add = [&total] (const auto& frames)
    {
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
