/*
 * Copies pushed audio into a pool of four chunks of 16384 frames each, and a worker thread runs
 * the measure callback on each chunk in push order. Chunk indices move between two queues under
 * one mutex. push takes an index from unused, fills that chunk and queues it on ready. The worker
 * takes from ready, measures, resets the frame count and returns the index to unused. One
 * condition variable wakes both sides. current is used without the lock, so push and finish belong
 * to one thread.
 */
#include "MeasureThread.h"

#include <algorithm>

MeasureThread::MeasureThread (int numChannels, Measure m)
    : channels (std::clamp (numChannels, 1, 2)), measure (std::move (m)), chunks ((size_t) chunkCount)
{
    for (int i = 0; i < chunkCount; ++i)
    {
        for (int c = 0; c < channels; ++c)
            chunks[(size_t) i].samples[c].resize ((size_t) chunkFrames);
        unused.push_back (i);
    }
    // Started last, once every chunk is sized and queued as unused.
    worker = std::thread ([this] { loop(); });
}

MeasureThread::~MeasureThread()
{
    finish();
}

void MeasureThread::push (const float* const* input, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        if (current < 0)
        {
            std::unique_lock<std::mutex> hold (lock);
            // Blocks while all four chunks are either queued or being measured.
            changed.wait (hold, [this] { return ! unused.empty(); });
            current = unused.front();
            unused.pop_front();
        }

        auto& chunk = chunks[(size_t) current];
        // For example, with 10000 frames already in the chunk and 8192 pushed, n is 6384. The full
        // chunk is handed over, and the remaining 1808 frames go into the next chunk.
        const int n = std::min (numSamples - done, chunkFrames - chunk.frames);
        for (int c = 0; c < channels; ++c)
            std::copy (input[c] + done, input[c] + done + n, chunk.samples[c].begin() + chunk.frames);
        chunk.frames += n;
        done += n;

        if (chunk.frames == chunkFrames)
            handOver();
    }
}

void MeasureThread::handOver()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        ready.push_back (current);
    }
    current = -1;
    changed.notify_all();
}

void MeasureThread::finish()
{
    // A second call, such as the destructor's after an explicit finish, stops here.
    if (! worker.joinable())
        return;
    if (current >= 0 && chunks[(size_t) current].frames > 0)
        handOver();
    {
        const std::lock_guard<std::mutex> hold (lock);
        finishing = true;
    }
    changed.notify_all();
    worker.join();
}

void MeasureThread::loop()
{
    for (;;)
    {
        int index = -1;
        {
            std::unique_lock<std::mutex> hold (lock);
            changed.wait (hold, [this] { return ! ready.empty() || finishing; });
            // The loop ends only once ready is empty, so every chunk handed over before finishing
            // is measured.
            if (ready.empty())
                return;
            index = ready.front();
            ready.pop_front();
        }

        auto& chunk = chunks[(size_t) index];
        const float* pointers[2] = { chunk.samples[0].data(), channels > 1 ? chunk.samples[1].data() : nullptr };
        measure (pointers, channels, chunk.frames);
        chunk.frames = 0;

        {
            const std::lock_guard<std::mutex> hold (lock);
            unused.push_back (index);
        }
        changed.notify_all();
    }
}
