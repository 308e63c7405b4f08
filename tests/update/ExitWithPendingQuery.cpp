// Opens a window, which starts an update query on its own thread, and leaves
// the program at once, the way a host may quit right after opening it (exit
// handlers run, nothing else is torn down). Run many times by the test suite:
// the process must end cleanly every time, the query's network set-up never
// racing the program's exit.
#include "editor/PluginEditor.h"

#include <cstdlib>
#include <thread>

// Optional argument: microseconds to wait before leaving, to land the exit at
// different points of the query's start.
int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    auto* framework = new juce::ScopedJuceInitialiser_GUI();
    auto* processor = new HumbelAudioProcessor();
    auto* editor = new HumbelAudioProcessorEditor (*processor);
    juce::ignoreUnused (framework, editor);

    if (argc > 1)
        std::this_thread::sleep_for (std::chrono::microseconds (std::atoi (argv[1])));

    std::exit (0);
}
