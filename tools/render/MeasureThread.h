#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs measurements over a stream of audio on a thread of its own, in the
// order the audio was pushed, so that a render's analysis (loudness and true
// peak above all) runs beside the plug-in instead of after it. The samples
// are copied into a few chunks that are handed over and reused; pushing
// waits while all are in use.
class MeasureThread
{
public:
    using Measure = std::function<void (const float* const* channels, int numChannels, int numSamples)>;

    // Up to two channels.
    MeasureThread (int numChannels, Measure measure);
    ~MeasureThread();
    MeasureThread (const MeasureThread&) = delete;
    MeasureThread& operator= (const MeasureThread&) = delete;

    void push (const float* const* channels, int numSamples);

    // Measures what is left and ends the thread; the measurements are
    // complete, and may be read, once it returns.
    void finish();

private:
    struct Chunk
    {
        std::vector<float> samples[2];
        int frames = 0;
    };

    void loop();
    void handOver();   // the current chunk, to the thread

    static constexpr int chunkFrames = 16384, chunkCount = 4;

    const int channels;
    const Measure measure;
    std::vector<Chunk> chunks;
    std::deque<int> ready, unused;
    int current = -1;
    bool finishing = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread worker;
};
