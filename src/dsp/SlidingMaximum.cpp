#include "SlidingMaximum.h"

#include <algorithm>

void SlidingMaximum::reset (int window)
{
    capacity = std::max (1, window);
    entries.reset (new Entry[(size_t) capacity]);
    front = 0;
    count = 0;
    pushed = 0;
}

double SlidingMaximum::push (double value)
{
    const auto slot = [this] (int i) -> Entry& { return entries[(size_t) ((front + i) % capacity)]; };

    // A newer value at least as large makes older, smaller ones irrelevant
    // for every window that still holds it.
    while (count > 0 && slot (count - 1).value <= value)
        --count;

    // Candidates that left the window (at most one per push).
    const std::int64_t oldestInWindow = pushed - capacity + 1;
    while (count > 0 && slot (0).sequence < oldestInWindow)
    {
        front = (front + 1) % capacity;
        --count;
    }

    slot (count) = Entry { value, pushed };
    ++count;
    ++pushed;

    return slot (0).value;
}
