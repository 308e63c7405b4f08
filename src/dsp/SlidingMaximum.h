#pragma once

#include <cstdint>
#include <memory>

// The largest of the last `window` values pushed, at a constant amortised
// cost per push (a monotonic queue), instead of a scan of the whole window.
// Storage is reserved by reset(), so push() never allocates: it runs on the
// audio thread once per block.
class SlidingMaximum
{
public:
    // Forgets everything and reserves room for a window of at least one value.
    void reset (int window);

    // Adds a value and returns the largest of the last `window` values
    // (including this one). Values must not be NaN.
    double push (double value);

    int window() const { return capacity; }

private:
    struct Entry
    {
        double value;
        std::int64_t sequence;
    };

    // Ring of candidates: values in decreasing order from front to back,
    // each newer than the one before it.
    std::unique_ptr<Entry[]> entries;
    int capacity = 0;
    int front = 0;
    int count = 0;
    std::int64_t pushed = 0;
};
