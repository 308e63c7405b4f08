#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
std::atomic<int> writeEnd { -1 };

void onSignal (int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = (char) signalNumber;

    if (const int fd = writeEnd.load(); fd >= 0)
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);

    errno = savedErrno;
}

constexpr int quitSignals[] = { SIGINT, SIGTERM };
}

QuitSignals::QuitSignals (std::function<void()> callback)
    : onQuit (std::move (callback))
{
    int fds[2];

    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;   // the framework's own SIGINT handling stays

    readEnd = fds[0];
    writeEnd.store (fds[1]);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        char drained[16];
        while (::read (fd, drained, sizeof (drained)) > 0) {}

        if (onQuit != nullptr)
            onQuit();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;

    for (const int s : quitSignals)
        ::sigaction (s, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    // Signals from here on end the program the default way.
    for (const int s : quitSignals)
        ::signal (s, SIG_DFL);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    const int fd = writeEnd.exchange (-1);
    ::close (fd);
    ::close (readEnd);
}
