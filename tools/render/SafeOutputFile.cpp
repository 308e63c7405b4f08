#include "SafeOutputFile.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
// The signal handler may only use async-signal-safe calls, so the path it
// removes lives in a fixed buffer.
char pendingPath[4096] = {};

extern "C" void removePendingAndExit (int signal)
{
    if (pendingPath[0] != 0)
        ::unlink (pendingPath);
    ::_exit (128 + signal);
}

void setPending (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.getNumBytesAsUTF8() < sizeof (pendingPath))
        std::strcpy (pendingPath, path.toRawUTF8());

    std::signal (SIGINT, removePendingAndExit);
    std::signal (SIGTERM, removePendingAndExit);
}

void clearPending()
{
    std::signal (SIGINT, SIG_DFL);
    std::signal (SIGTERM, SIG_DFL);
    pendingPath[0] = 0;
}
}

SafeOutputFile::SafeOutputFile (const juce::File& t)
    : target (t),
      temporary (t.getSiblingFile ("." + t.getFileName() + ".partial-" + juce::String ((int) ::getpid())))
{
    setPending (temporary);
}

SafeOutputFile::~SafeOutputFile()
{
    if (! committed)
        temporary.deleteFile();
    clearPending();
}

bool SafeOutputFile::commit()
{
    committed = temporary.moveFileTo (target);
    if (! committed)
        temporary.deleteFile();
    return committed;
}
