// A host in miniature: loads the built bundle through the framework's VST3
// hosting, opens its window (which starts an update query), waits, closes the
// window and the instance and shuts the framework down, which unloads the
// module. Prints how long each step took and what is left afterwards, then
// lives on for a while: a thread still running the plug-in's code would take
// the process down with it.
//
//   humbel_unload_probe BUNDLE WAIT_MS LINGER_MS
// Output, one line: close_ms=… unload_ms=… mapped=0|1 threads=N threads_later=N
#include "PluginHost.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace
{
double msSince (std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();
}

bool moduleMapped()
{
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (line.find ("/Humbel.so") != std::string::npos)
            return true;
    return false;
}

int threadCount() { return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories); }
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: humbel_unload_probe BUNDLE WAIT_MS LINGER_MS\n");
        return 2;
    }

    const juce::File bundle (juce::String::fromUTF8 (argv[1]));
    const int waitMs = std::atoi (argv[2]), lingerMs = std::atoi (argv[3]);

    auto host = std::make_unique<PluginHost::ScopedConsoleHost>();
    juce::String error;
    auto plugin = PluginHost::load (bundle, 48000.0, 256, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 3;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

    if (editor == nullptr)
        return 4;

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (waitMs);

    auto t0 = std::chrono::steady_clock::now();
    editor.reset();
    plugin.reset();
    const double closeMs = msSince (t0);

    // The framework's shutdown deletes its module cache: ModuleExit, then the
    // library is closed.
    t0 = std::chrono::steady_clock::now();
    host.reset();
    const double unloadMs = msSince (t0);

    const bool mapped = moduleMapped();
    const int threads = threadCount();
    std::this_thread::sleep_for (std::chrono::milliseconds (lingerMs));

    std::printf ("close_ms=%.1f unload_ms=%.1f mapped=%d threads=%d threads_later=%d\n",
                 closeMs, unloadMs, mapped ? 1 : 0, threads, threadCount());
    return 0;
}
