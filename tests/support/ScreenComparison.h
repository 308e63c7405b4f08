#pragma once

// Screenshots of the window compared with the artwork in resources/, for the
// tests that open a real window (the including target defines
// HUMBEL_RESOURCES_DIR).
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The top-left corner of the virtual screen, where the test's window sits,
// captured into the file (kept as a snapshot) and read back.
inline juce::Image screenshot (const juce::File& file, int width = 350, int height = 572)
{
    file.deleteFile();
    const auto command = "import -window root -crop " + juce::String (width) + "x" + juce::String (height)
                       + "+0+0 +repage '" + file.getFullPathName() + "'";
    EXPECT_EQ (0, std::system (command.toRawUTF8())) << command;
    return juce::ImageFileFormat::loadFrom (file);
}

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Share of the area's pixels that look like the reference picture there (a
// small tolerance for the X server's and the framework's rounding).
inline double likeness (const juce::Image& shot, const juce::Image& reference, juce::Rectangle<int> area)
{
    int alike = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (shot.getPixelAt (x, y), reference.getPixelAt (x, y)) < 24)
                ++alike;
    return (double) alike / (double) (area.getWidth() * area.getHeight());
}

// Mean absolute difference per colour channel, 0 to 255, between the shot
// (its pixels from offset on) and the reference over the area, every step-th
// pixel.
inline double meanDifference (const juce::Image& shot, juce::Point<int> offset, const juce::Image& reference,
                              juce::Rectangle<int> area, int step = 1)
{
    double sum = 0.0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); y += step)
        for (int x = area.getX(); x < area.getRight(); x += step, ++n)
            sum += colourDistance (shot.getPixelAt (x + offset.x, y + offset.y), reference.getPixelAt (x, y));
    return sum / (3.0 * n);
}

inline juce::Image artworkImage (const juce::String& fileName)
{
    return juce::ImageFileFormat::loadFrom (juce::File (HUMBEL_RESOURCES_DIR).getChildFile (fileName));
}

// The panel with the logo over it, from one set of images ("" or "_2x"), at
// that set's own size.
inline juce::Image logoOverPanel (const char* suffix = "")
{
    const auto background = artworkImage (juce::String ("background") + suffix + ".png");
    const int k = background.getWidth() / 350;
    juce::Image out (juce::Image::RGB, background.getWidth(), background.getHeight(), true);
    juce::Graphics g (out);
    g.drawImageAt (background, 0, 0);
    g.drawImageAt (artworkImage (juce::String ("logo") + suffix + ".png"), 185 * k, 11 * k);
    return out;
}

// The picture resampled smoothly to width x height.
inline juce::Image resampled (const juce::Image& source, int width, int height)
{
    juce::Image out (juce::Image::RGB, width, height, true);
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (source, 0, 0, width, height, 0, 0, source.getWidth(), source.getHeight());
    return out;
}
