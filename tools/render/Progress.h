#pragma once

#include <cstdio>
#include <unistd.h>

// Progress on stderr: a redrawn bar on a terminal, a line every 10 % otherwise.
class Progress
{
public:
    explicit Progress (bool enabled) : enabled (enabled), terminal (::isatty (2) != 0) {}

    void update (double fraction)
    {
        if (! enabled)
            return;

        const int percent = (int) (fraction * 100.0);
        if (terminal)
        {
            if (percent == lastPercent)
                return;
            constexpr int width = 40;
            const int filled = percent * width / 100;
            std::fprintf (stderr, "\rrendering [%.*s%*s] %3d%%", filled, "########################################",
                          width - filled, "", percent);
            if (percent >= 100)
                std::fputc ('\n', stderr);
        }
        else if (percent / 10 != lastPercent / 10 || lastPercent < 0)
        {
            std::fprintf (stderr, "rendering %d%%\n", percent / 10 * 10);
        }
        std::fflush (stderr);
        lastPercent = percent;
    }

private:
    bool enabled, terminal;
    int lastPercent = -1;
};
