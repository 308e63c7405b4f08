// The floor under the window benchmark (bench/window-cpu.sh): what any
// window of this framework costs on this machine with nothing to draw. A
// window of the plug-in's size, painted once, and a timer at the editor's
// tick rate that does nothing. The framework's own work per window (its
// vblank timer, its event loop) runs as it does under the real window.
// Runs until SIGINT or SIGTERM.
//   humbel_window_floor [zoom percent]
#include "PluginHost.h"
#include "StillContent.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<bool> quit { false };

// The editor's size at 100 %.
constexpr int editorWidth = 350;
constexpr int editorHeight = 572;
}

int main (int argc, char** argv)
{
    const int percent = argc > 1 ? std::atoi (argv[1]) : 100;
    if (percent < 50 || percent > 400)
    {
        std::fprintf (stderr, "usage: humbel_window_floor [zoom percent, 50..400]\n");
        return 2;
    }
    std::signal (SIGINT, [] (int) { quit = true; });
    std::signal (SIGTERM, [] (int) { quit = true; });

    PluginHost::ScopedConsoleHost gui;   // the framework as a program without an application object
    StillContent content ([]
    {
        if (quit)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    content.setSize (editorWidth * percent / 100, editorHeight * percent / 100);
    juce::DocumentWindow window ("Humbel floor", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (&content, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);

    std::printf ("humbel_window_floor: window open at %d %%\n", percent);
    std::fflush (stdout);
    juce::MessageManager::getInstance()->runDispatchLoop();
    window.clearContentComponent();
    return 0;
}
