// The plug-in's window inside the framework's VST3 hosting, for the window
// benchmark (bench/window-cpu.sh measures this process from outside): the
// built bundle loaded as a host loads it, its window open on the display,
// and a thread playing blocks of 512 frames at 48 kHz in real time, silent
// or pink noise. Runs until SIGINT or SIGTERM.
// With --floor, the window holds a still component of the editor's size with
// a timer at its tick rate instead of the editor: what this host and the
// loaded plug-in cost without the plug-in's window.
//   humbel_window_host BUNDLE [--noise] [--floor]
#include "PluginHost.h"
#include "PinkNoise.h"
#include "StillContent.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace
{
std::atomic<bool> quit { false };

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: humbel_window_host BUNDLE [--noise] [--floor]\n");
        return 2;
    }

    bool noise = false, floor = false;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        noise = noise || arg == "--noise";
        floor = floor || arg == "--floor";
    }
    std::signal (SIGINT, [] (int) { quit = true; });
    std::signal (SIGTERM, [] (int) { quit = true; });

    PluginHost::ScopedConsoleHost host;
    juce::String error;
    auto plugin = PluginHost::load (juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])),
                                    sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "humbel_window_host: %s\n", error.toRawUTF8());
        return 1;
    }

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::fprintf (stderr, "humbel_window_host: the plug-in opened no window\n");
        return 1;
    }

    // The floor: the editor's size (at the user's zoom), without the editor.
    StillContent still;
    if (floor)
    {
        still.setSize (editor->getWidth(), editor->getHeight());
        editor.reset();
    }
    juce::Component& content = floor ? static_cast<juce::Component&> (still) : *editor;

    // Inside a window of the host's, as a VST3 host's view holds it.
    juce::Component window;
    window.addAndMakeVisible (content);
    window.setBounds (content.getBoundsInParent().withZeroOrigin());
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);

    // Real-time blocks on a thread of their own, as a host's audio thread.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        Pink pink[2] = { { 1u }, { 2u } };
        const auto period = std::chrono::nanoseconds ((int64_t) (1e9 * blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();

        while (! quit)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, noise ? pink[c].next() : 0.0f);
            plugin->processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    std::printf ("humbel_window_host: %s open, %s\n", floor ? "still window" : "window", noise ? "pink noise" : "silence");
    std::fflush (stdout);

    // The framework's own loop, which waits on its file descriptors as a
    // host's event loop does (its timed variant polls every millisecond).
    struct QuitWatch : juce::Timer
    {
        void timerCallback() override
        {
            if (quit)
                juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    } quitWatch;
    quitWatch.startTimer (100);
    juce::MessageManager::getInstance()->runDispatchLoop();
    quitWatch.stopTimer();

    audio.join();
    window.removeChildComponent (&content);
    editor.reset();
    plugin->releaseResources();
    return 0;
}
