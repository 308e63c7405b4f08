#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <type_traits>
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

constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

// Which of them the program was started with ignored, read before main():
// the framework installs its own SIGINT handler before the application is
// initialised, so by then the ignore can no longer be seen.
struct StartDispositions
{
    bool ignored[std::size (quitSignals)] {};

    StartDispositions()
    {
        for (size_t i = 0; i < std::size (quitSignals); ++i)
        {
            struct sigaction previous {};
            ignored[i] = ::sigaction (quitSignals[i], nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
        }
    }
};

const StartDispositions atStart;
}

QuitSignals::QuitSignals (std::function<void()> callback)
    : onQuit (std::move (callback))
{
    static_assert (std::size (quitSignals) == std::extent_v<decltype (handled)>);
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

    // A signal the program was started with ignored stays ignored, also
    // where the framework has put a handler of its own: that is how nohup
    // (SIGHUP) and a shell's background jobs (SIGINT) ask for it.
    for (size_t i = 0; i < std::size (quitSignals); ++i)
    {
        if (atStart.ignored[i])
        {
            ::signal (quitSignals[i], SIG_IGN);
            continue;
        }

        if (::sigaction (quitSignals[i], &action, nullptr) == 0)
            handled[i] = true;
    }
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    // Signals from here on end the program the default way.
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        if (handled[i])
            ::signal (quitSignals[i], SIG_DFL);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    const int fd = writeEnd.exchange (-1);
    ::close (fd);
    ::close (readEnd);
}
