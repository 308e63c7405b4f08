#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Several inputs rendered in parallel. Plug-in instances are made, and
// deleted, on the calling (message) thread, as the framework requires; each
// renders on a worker thread of its own, at most options.jobs at once.
namespace Batch
{
using PluginLoader = std::function<std::unique_ptr<juce::AudioPluginInstance> (double rate, int channels, juce::String& error)>;

// The inputs the options name: files as given, folders as the audio files in
// them (sorted; not hidden files). Earlier outputs ("*-humbel.*"), named or
// found, are left out unless includeOutputs; those named are counted.
std::vector<juce::File> expandInputs (const std::vector<juce::File>& named, bool includeOutputs, int& skippedOutputs);

// Renders them all; returns the exit status (0, 1 if any failed, 2 if some
// were truncated and none failed). Inputs skipped by -n count as done.
int run (const RenderOptions& options, const PluginLoader& load);
}
