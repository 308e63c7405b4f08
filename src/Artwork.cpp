#include "Artwork.h"

#include "HumbelArtworkData.h"

#include <map>

namespace Artwork
{
namespace
{
struct Resource { const char* data; int size; };

juce::Image get (const Resource& r) { return juce::ImageCache::getFromMemory (r.data, r.size); }

#define HUMBEL_RESOURCE(name) Resource { HumbelArtworkData::name, HumbelArtworkData::name##Size }

const Resource leftLevels[] = {
    HUMBEL_RESOURCE (level_left_01_png), HUMBEL_RESOURCE (level_left_02_png), HUMBEL_RESOURCE (level_left_03_png),
    HUMBEL_RESOURCE (level_left_04_png), HUMBEL_RESOURCE (level_left_05_png), HUMBEL_RESOURCE (level_left_06_png),
    HUMBEL_RESOURCE (level_left_07_png), HUMBEL_RESOURCE (level_left_08_png), HUMBEL_RESOURCE (level_left_09_png),
    HUMBEL_RESOURCE (level_left_10_png),
};

const Resource rightLevels[] = {
    HUMBEL_RESOURCE (level_right_01_png), HUMBEL_RESOURCE (level_right_02_png), HUMBEL_RESOURCE (level_right_03_png),
    HUMBEL_RESOURCE (level_right_04_png), HUMBEL_RESOURCE (level_right_05_png), HUMBEL_RESOURCE (level_right_06_png),
    HUMBEL_RESOURCE (level_right_07_png), HUMBEL_RESOURCE (level_right_08_png), HUMBEL_RESOURCE (level_right_09_png),
    HUMBEL_RESOURCE (level_right_10_png),
};

const Resource leftRings[] = {
    HUMBEL_RESOURCE (ring_left_1_png), HUMBEL_RESOURCE (ring_left_2_png), HUMBEL_RESOURCE (ring_left_3_png),
    HUMBEL_RESOURCE (ring_left_4_png), HUMBEL_RESOURCE (ring_left_5_png),
};

const Resource rightRings[] = {
    HUMBEL_RESOURCE (ring_right_1_png), HUMBEL_RESOURCE (ring_right_2_png), HUMBEL_RESOURCE (ring_right_3_png),
    HUMBEL_RESOURCE (ring_right_4_png), HUMBEL_RESOURCE (ring_right_5_png),
};
}

juce::Image background()    { return get (HUMBEL_RESOURCE (background_png)); }
juce::Image displayLit()    { return get (HUMBEL_RESOURCE (display_lit_png)); }
juce::Image enableButton()  { return get (HUMBEL_RESOURCE (button_enable_png)); }
juce::Image bassOffButton() { return get (HUMBEL_RESOURCE (button_bass_off_png)); }
juce::Image bassOnButton()  { return get (HUMBEL_RESOURCE (button_bass_on_png)); }
juce::Image boostButton()   { return get (HUMBEL_RESOURCE (button_boost_png)); }
juce::Image logo()          { return get (HUMBEL_RESOURCE (logo_png)); }
juce::Image sliderThumb()   { return get (HUMBEL_RESOURCE (slider_thumb_png)); }
juce::Image digitStrip()    { return get (HUMBEL_RESOURCE (digits_png)); }

juce::Image levelFrame (bool left, int frame)
{
    return juce::isPositiveAndNotGreaterThan (frame, 10) && frame > 0
               ? get ((left ? leftLevels : rightLevels)[frame - 1]) : juce::Image();
}

juce::Image ringFrame (bool left, int frame)
{
    return juce::isPositiveAndNotGreaterThan (frame, 5) && frame > 0
               ? get ((left ? leftRings : rightRings)[frame - 1]) : juce::Image();
}

#undef HUMBEL_RESOURCE

juce::Rectangle<int> visibleBounds (const juce::Image& image)
{
    // Keyed by the decoded pixels, which the image cache keeps alive; used on
    // the message thread only.
    static std::map<const juce::ImagePixelData*, juce::Rectangle<int>> known;

    const auto* pixels = image.getPixelData();
    if (pixels == nullptr)
        return {};

    if (const auto found = known.find (pixels); found != known.end())
        return found->second;

    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }

    const auto bounds = right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
    known.emplace (pixels, bounds);
    return bounds;
}
}
