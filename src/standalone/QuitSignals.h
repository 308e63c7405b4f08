#pragma once

#include <functional>

// Turns SIGINT, SIGTERM and SIGHUP (the terminal that started the program
// closing) into an ordinary quit on the message thread, so the program saves
// its settings as when its window is closed. (The framework handles SIGINT
// alone, and leaves without saving the plug-in's state.) Signals that were
// ignored when the program started, as under nohup, stay ignored.
//
// The handlers only write to a pipe that the framework's event loop watches.
// Each signal's handler is reset once it has fired: a second Ctrl-C ends a
// program that does not manage to quit.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> onQuit;
    int readEnd = -1;
    bool handled[3] {};   // for each of the quit signals, in their order
};
