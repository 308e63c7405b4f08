#pragma once

#include "SafeOutputFile.h"

#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

// Progress on stderr, only when it is a terminal: one bar redrawn in place,
// as wide as the terminal. A signal that ends the process ends its line.
class Progress
{
public:
    explicit Progress (bool enabled, std::string label = "rendering")
        : enabled (enabled && ::isatty (2) != 0), label (std::move (label))
    {
        if (this->enabled)
            SafeOutputFile::installSignalHandlers();
    }

    ~Progress() { finishLine(); }

    void update (double fraction)
    {
        if (! enabled)
            return;

        const int percent = (int) (fraction * 100.0);
        const int columns = terminalColumns();
        if (percent == lastPercent && columns == lastColumns)
            return;

        // "label [###   ] 100%" in one column less than the terminal, so
        // that it never wraps.
        const int fixed = (int) label.size() + 8;
        const int width = std::min (60, columns - 1 - fixed);
        if (width >= 5)
        {
            const int filled = percent * width / 100;
            std::fprintf (stderr, "\r%s [%s%s] %3d%%", label.c_str(), std::string ((size_t) filled, '#').c_str(),
                          std::string ((size_t) (width - filled), ' ').c_str(), percent);
        }
        else
        {
            std::fprintf (stderr, "\r%3d%%", percent);
        }
        std::fflush (stderr);
        SafeOutputFile::setTerminalLineOpen (true);
        lastPercent = percent;
        lastColumns = columns;
    }

    // Clears the bar, so that a line can be printed in its place; the next
    // update draws it again.
    void clearLine()
    {
        if (enabled && lastPercent >= 0)
        {
            std::fputs ("\r\033[K", stderr);
            std::fflush (stderr);
            SafeOutputFile::setTerminalLineOpen (false);
            lastPercent = -1;
        }
    }

    // Ends the bar's line (before other output on stderr, and at the end).
    void finishLine()
    {
        if (enabled && lastPercent >= 0)
        {
            std::fputc ('\n', stderr);
            std::fflush (stderr);
            SafeOutputFile::setTerminalLineOpen (false);
            lastPercent = -1;
        }
    }

private:
    static int terminalColumns()
    {
        struct winsize size {};
        return ::ioctl (2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    }

    bool enabled;
    std::string label;
    int lastPercent = -1, lastColumns = -1;
};
