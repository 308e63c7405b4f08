// Three threads at once, as a busy session has them: the audio thread
// processing without pause, a host thread automating every parameter and
// saving and restoring state, and the message thread opening and closing the
// window, ticking it and clicking its controls while update queries pend
// against a slow loopback server. Bounded in time; meant for the sanitizers.
#include "../support/MessagePump.h"
#include "editor/PluginEditor.h"
#include "../update/UpdateServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsFromEnvironment (const char* name, double fallback)
{
    const char* v = std::getenv (name);
    return v != nullptr ? std::atof (v) : fallback;
}

void audioThread (HumbelAudioProcessor& p, std::atomic<bool>& stop, std::atomic<long>& blocks, std::atomic<bool>& finite)
{
    std::mt19937 rng (1);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int sizes[] = { 512, 1, 0, 64, 333, 128 };

    while (! stop)
    {
        const int n = sizes[(size_t) (rng() % 6)];
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, std::sin (0.01f * (float) i + (float) c) * (float) (rng() % 200) / 100.0f);

        // A bad sample now and then. A disabled block passes it on untouched
        // by design, so only blocks of good samples must come out finite.
        const bool bad = n > 0 && rng() % 50 == 0;
        if (bad)
            buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());

        p.processBlock (buffer, midi);

        for (int c = 0; c < 2 && ! bad; ++c)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    finite = false;
        ++blocks;

        // A real audio thread waits for its next period; short waits leave
        // the message thread its share of the two cores.
        if (blocks % 8 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

void hostThread (HumbelAudioProcessor& p, std::atomic<bool>& stop, std::atomic<long>& changes)
{
    std::mt19937 rng (2);
    juce::MemoryBlock saved;
    const auto& params = p.getParameters();

    while (! stop)
    {
        for (auto* param : params)
            param->setValueNotifyingHost ((float) (rng() % 1001) / 1000.0f);

        switch (rng() % 4)
        {
            case 0: p.getStateInformation (saved); break;
            case 1: p.setStateInformation (saved.getData(), (int) saved.getSize()); break;
            case 2:
            {
                juce::MemoryBlock garbage (rng() % 64);
                for (size_t i = 0; i < garbage.getSize(); ++i)
                    garbage[i] = (char) rng();
                p.setStateInformation (garbage.getData(), (int) garbage.getSize());
                break;
            }
            default: break;
        }
        ++changes;

        if (changes % 8 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

// One round of a user at the window: ticks, composition and painting,
// clicks, a drag, the logo. The window stays off screen: the sanitizers make
// pixel work very slow, and screen painting adds nothing to what is checked.
void useWindow (HumbelAudioProcessorEditor& e, std::mt19937& rng)
{
    e.timerCallback();
    e.drawBG();
    {
        juce::Image screen (juce::Image::ARGB, e.getWidth(), e.getHeight(), false);
        juce::Graphics g (screen);
        e.paintEntireComponent (g, false);
    }

    juce::ToggleButton* toggles[] = { e.enableButton.get(), e.bassOffButton.get(), e.bassOnButton.get(), e.boostButton.get() };
    auto* b = toggles[rng() % 4];
    b->setToggleState (! b->getToggleState(), juce::dontSendNotification);
    e.buttonClicked (b);

    e.sliderDragStarted (e.mainSlider.get());
    e.mainSlider->setValue ((double) (rng() % 1000) / 1000.0, juce::sendNotificationSync);
    e.sliderDragEnded (e.mainSlider.get());

    if (rng() % 8 == 0)
        e.showAboutDialog();
}
} // namespace

TEST (Stress, AudioHostAndWindowThreadsTogether)
{
    const double seconds = secondsFromEnvironment ("HUMBEL_STRESS_SECONDS", 4.0);

    // Every window's update query waits half a second for its answer.
    UpdateServer::setMode ("delay", 500);

    HumbelAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    std::atomic<bool> stopAudio { false }, stopHost { false }, finite { true };
    std::atomic<long> blocks { 0 }, changes { 0 };
    std::thread audio (audioThread, std::ref (processor), std::ref (stopAudio), std::ref (blocks), std::ref (finite));
    std::thread host (hostThread, std::ref (processor), std::ref (stopHost), std::ref (changes));

    // At least the given time and at least a few windows (a sanitizer's first
    // font scan alone can take seconds), within a hard cap.
    constexpr int minimumWindows = 5;
    std::mt19937 rng (3);
    int windows = 0;
    const auto start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double> (Clock::now() - start).count(); };

    while ((elapsed() < seconds || windows < minimumWindows) && elapsed() < seconds + 120.0)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* e = dynamic_cast<HumbelAudioProcessorEditor*> (editor.get());
        ASSERT_NE (nullptr, e);
        editor->setVisible (true);

        const int rounds = (int) (rng() % 6);
        for (int i = 0; i < rounds; ++i)
        {
            useWindow (*e, rng);
            pumpMessages (5);
        }

        editor.reset();   // also under an open dialog or a pending composition
        pumpMessages (1);
        ++windows;
    }

    // Stop the automation, then write the last values from the host thread's
    // place: the parameters must hold exactly those.
    stopHost = true;
    host.join();

    const float last[] = { 0.0f, 0.377f, 1.0f, 0.0f, 1.0f };
    for (int i = 0; i < 5; ++i)
        processor.getParameters()[i]->setValueNotifyingHost (last[i]);

    pumpMessages (50);
    stopAudio = true;
    audio.join();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (last[i], processor.getParameters()[i]->getValue()) << i;

    EXPECT_TRUE (finite.load()) << "non-finite output";
    EXPECT_GE (windows, minimumWindows);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (changes.load(), 100);
    std::printf ("%d windows, %ld blocks, %ld automation rounds in %.1f s\n", windows, blocks.load(), changes.load(), elapsed());

    // Pending queries end by themselves; none may outlive the test unseen.
    for (int i = 0; i < 1000 && UpdateCheck::runningWorkers() > 0; ++i)
        pumpMessages (10);
    EXPECT_EQ (0, UpdateCheck::runningWorkers());

    processor.releaseResources();
}
