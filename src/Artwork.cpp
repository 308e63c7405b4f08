#include "Artwork.h"

#include "HumbelArtworkData.h"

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
}
