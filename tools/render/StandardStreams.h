#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// Audio through pipes: stdin as input, stdout as the output.
namespace StandardStreams
{
// Copies all of stdin into an anonymous temporary file (the framework's
// readers seek) and returns its descriptor, or -1 with an error line. The
// file has no name, so nothing is left behind however the process ends;
// it is read through "/proc/self/fd/N" (see pathOf).
int spoolStdin (std::string& error);

// The path under which an open descriptor can be opened again.
juce::File pathOf (int descriptor);

// A forward-only stream to stdout. getPosition counts bytes; it cannot seek.
// It writes when its buffer fills and when it is deleted (the last bytes).
std::unique_ptr<juce::OutputStream> stdoutStream();

// The errno of the first write of that stream that failed, even one made
// while it was deleted; 0 when every byte was written.
int stdoutWriteError();
}
