#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

// Share of the area's pixels that look like the reference picture there (a
// small tolerance for the X server's and the framework's rounding).
inline double likeness (const juce::Image& shot, const juce::Image& reference, juce::Rectangle<int> area)
{
    int alike = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = shot.getPixelAt (x, y), b = reference.getPixelAt (x, y);
            if (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 24)
                ++alike;
        }
    return (double) alike / (double) (area.getWidth() * area.getHeight());
}
