#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What stands in for the editor in the window benchmark's floors: opaque,
// painted once, and a tick at the editor's rate (20 Hz) that finds nothing
// changed, as the real one does in silence.
struct StillContent : juce::Component, juce::Timer
{
    explicit StillContent (std::function<void()> tick = {}) : onTick (std::move (tick))
    {
        setOpaque (true);
        startTimerHz (20);
    }

    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::darkslategrey); }
    void timerCallback() override            { if (onTick) onTick(); }

    std::function<void()> onTick;
};
