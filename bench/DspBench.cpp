// Speed of the signal core and of the plug-in's audio entry, headless.
//
// Prints Google Benchmark's table, then a summary: ns per stereo frame of the
// core against a loop making only the libm calls the chain cannot avoid, and
// "1 s of audio in X s" through the processor for each block size.
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr int frames = 48000;   // one second

// Pink-ish noise with a strong low end at about -6 dBFS.
struct TestAudio
{
    std::vector<double> left, right;

    TestAudio()
    {
        std::mt19937 rng (1234);
        std::uniform_real_distribution<double> white (-1.0, 1.0);
        double l = 0.0, r = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            l = 0.995 * l + 0.05 * white (rng);
            r = 0.995 * r + 0.05 * white (rng);
            left.push_back (0.5 * std::tanh (l) + 0.05 * white (rng));
            right.push_back (0.5 * std::tanh (r) + 0.05 * white (rng));
        }
    }
};

const TestAudio& audio()
{
    static const TestAudio a;
    return a;
}

// One second through DoProcess the way the processor drives it: filters per
// 512-frame block, fixed threshold.
double runCore (CCompress& c)
{
    const auto& a = audio();
    double sink = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        if (i % 512 == 0)
        {
            c.dofilter (fs, false, 100.0, 0);
            c.dofilter (fs, false, 63.0, 1);
        }
        double l, r;
        c.DoProcess (a.left[(size_t) i], a.right[(size_t) i], &l, &r, fs, 1.7782794, 0.5, -3.0, true, false, false);
        sink += l + r;
    }
    return sink;
}

// The same second through ProcessBlock, 512 frames at a time, the way the
// processor drives it now.
double runCoreBlocks (CCompress& c)
{
    const auto& a = audio();
    static std::vector<double> l ((size_t) frames), r ((size_t) frames);
    double sink = 0.0;
    for (int i = 0; i < frames; i += 512)
    {
        const int n = std::min (512, frames - i);
        c.dofilter (fs, false, 100.0, 0);
        c.dofilter (fs, false, 63.0, 1);
        c.ProcessBlock (&a.left[(size_t) i], &a.right[(size_t) i], &l[(size_t) i], &r[(size_t) i], n,
                        fs, 1.7782794, 0.5, -3.0, true, false, false);
        sink += l[(size_t) i] + r[(size_t) i];
    }
    return sink;
}

// The floor: per stereo frame the chain converts six levels to dB (log10)
// and six reductions back to gains (exp), one pair per channel and stage.
double runLibmFloor()
{
    const auto& a = audio();
    double sink = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double l = std::abs (a.left[(size_t) i]) + 1e-9;
        const double r = std::abs (a.right[(size_t) i]) + 1e-9;
        for (int stage = 0; stage < 3; ++stage)
        {
            const double dl = 20.0 * std::log10 (l * (stage + 1));
            const double dr = 20.0 * std::log10 (r * (stage + 1));
            sink += std::exp (dl / -20.0 * 2.3025851249694824) + std::exp (dr / -20.0 * 2.3025851249694824);
        }
    }
    return sink;
}

// The serial floor: the same libm calls as the chain, in its dependency
// order. Per frame and channel, stage 0's level (log10) feeds its gain (exp),
// which scales the signal whose level stage 1 measures, and so on through
// the limiter; linked channels share each stage's gain, and each stage's
// smoothing carries over from frame to frame. Only the arithmetic between
// the calls is left out.
double runSerialFloor()
{
    const auto& a = audio();
    double sink = 0.0;
    double smoothed[3] = { 0.0, 0.0, 0.0 };
    for (int i = 0; i < frames; ++i)
    {
        double l = a.left[(size_t) i] + 1e-9;
        double r = a.right[(size_t) i] + 1e-9;
        for (int stage = 0; stage < 3; ++stage)
        {
            const double tl = 20.0 * std::log10 (std::abs (l));
            const double tr = 20.0 * std::log10 (std::abs (r));
            smoothed[stage] = 0.9 * smoothed[stage] + 0.001 * (tl > tr ? tl : tr);
            const double gain = std::exp (smoothed[stage] / -20.0 * 2.3025851249694824);
            l *= gain;
            r *= gain;
        }
        sink += l + r;
    }
    return sink;
}

void BM_DoProcess (benchmark::State& state)
{
    CCompress c;
    for (auto _ : state)
        benchmark::DoNotOptimize (runCore (c));
    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (BM_DoProcess)->Unit (benchmark::kMillisecond);

void BM_ProcessBlock (benchmark::State& state)
{
    CCompress c;
    for (auto _ : state)
        benchmark::DoNotOptimize (runCoreBlocks (c));
    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (BM_ProcessBlock)->Unit (benchmark::kMillisecond);

void BM_LibmFloor (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (runLibmFloor());
    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (BM_LibmFloor)->Unit (benchmark::kMillisecond);

struct PreparedProcessor
{
    explicit PreparedProcessor (int blockSize) : block (2, blockSize)
    {
        processor.setPlayConfigDetails (2, 2, fs, blockSize);
        processor.prepareToPlay (fs, blockSize);
        processor.mainParam->setValueNotifyingHost (0.5f);
    }

    // Renders one second in blocks of the prepared size.
    void renderSecond()
    {
        const auto& a = audio();
        const int n = block.getNumSamples();
        for (int start = 0; start + n <= frames; start += n)
        {
            for (int i = 0; i < n; ++i)
            {
                block.setSample (0, i, (float) a.left[(size_t) (start + i)]);
                block.setSample (1, i, (float) a.right[(size_t) (start + i)]);
            }
            processor.processBlock (block, midi);
        }
    }

    void renderSilentSecond()
    {
        const int n = block.getNumSamples();
        for (int start = 0; start + n <= frames; start += n)
        {
            // Zeros written as a host writes them (not the buffer's
            // "cleared" flag, which would take a shorter path).
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                std::fill_n (block.getWritePointer (ch), n, 0.0f);
            processor.processBlock (block, midi);
        }
    }

    HumbelAudioProcessor processor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};

void BM_FloatEntry (benchmark::State& state)
{
    PreparedProcessor p ((int) state.range (0));
    for (auto _ : state)
        p.renderSecond();
    state.SetItemsProcessed (state.iterations() * (frames / state.range (0)) * state.range (0));
}
BENCHMARK (BM_FloatEntry)->Arg (64)->Arg (512)->Arg (1024)->Unit (benchmark::kMillisecond);

template <typename Fn>
double bestSeconds (Fn&& fn, int runs = 7)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// What a silent track costs: pink noise, then digital silence right after
// it (the bass filters ring down for about 2.5 s, the detectors decay for
// about a minute), then silence two minutes later.
void printSilenceCosts()
{
    PreparedProcessor p (512);
    const auto ns = [] (double seconds) { return seconds / frames * 1e9; };

    const double noise = bestSeconds ([&] { p.renderSecond(); }, 5);

    const auto silentSecond = [&]
    {
        const auto t0 = std::chrono::steady_clock::now();
        p.renderSilentSecond();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    };

    p.renderSecond();
    double ringDown[3];
    for (auto& s : ringDown)
        s = silentSecond();

    for (int i = 3; i < 9; ++i)
        p.renderSilentSecond();
    const double decaying = silentSecond();

    for (int i = 10; i < 120; ++i)
        p.renderSilentSecond();
    const double rest = bestSeconds (silentSecond, 5);

    std::printf ("pink noise                      %7.2f ns per stereo frame (48 kHz, blocks of 512)\n", ns (noise));
    std::printf ("silence, 1st second after it    %7.2f ns per stereo frame (filters ringing)\n", ns (ringDown[0]));
    std::printf ("silence, 2nd second             %7.2f ns per stereo frame\n", ns (ringDown[1]));
    std::printf ("silence, 3rd second             %7.2f ns per stereo frame\n", ns (ringDown[2]));
    std::printf ("silence, 10th second            %7.2f ns per stereo frame (filters rung down: %.1f %% of pink noise)\n",
                 ns (decaying), 100.0 * decaying / noise);
    std::printf ("silence after two minutes       %7.2f ns per stereo frame (%.1f %% of pink noise)\n\n",
                 ns (rest), 100.0 * rest / noise);
}

void printSummary()
{
    CCompress c;
    volatile double sink = 0.0;
    const double core = bestSeconds ([&] { sink = sink + runCore (c); });
    CCompress cb;
    const double blocks = bestSeconds ([&] { sink = sink + runCoreBlocks (cb); });
    const double floor = bestSeconds ([&] { sink = sink + runLibmFloor(); });

    const double serial = bestSeconds ([&] { sink = sink + runSerialFloor(); });

    std::printf ("\nDoProcess        %6.1f ns per stereo frame (frame by frame)\n", core / frames * 1e9);
    std::printf ("ProcessBlock     %6.1f ns per stereo frame (blocks of 512, stage by stage)\n", blocks / frames * 1e9);
    std::printf ("libm floor       %6.1f ns per stereo frame (6 log10 + 6 exp, independent)\n", floor / frames * 1e9);
    std::printf ("serial floor     %6.1f ns per stereo frame (6 log10 + 3 exp in the chain's order)\n", serial / frames * 1e9);
    std::printf ("ratio            DoProcess %.2f x the libm floor, %.2f x the serial floor\n", core / floor, core / serial);
    std::printf ("                 ProcessBlock %.2f x the libm floor, %.2f x the serial floor\n\n", blocks / floor, blocks / serial);

    printSilenceCosts();

    for (int blockSize : { 1, 16, 32, 64, 128, 256, 512, 1024 })
    {
        PreparedProcessor p (blockSize);
        const double seconds = bestSeconds ([&] { p.renderSecond(); }, 5);
        std::printf ("block %4d: 1 s of audio in %.4f s (%.1f ns per sample, real-time factor %.0f)\n",
                     blockSize, seconds, seconds / frames * 1e9, 1.0 / seconds);
    }
}
} // namespace

// The window's message-thread costs: one composition and one tick.
void printEditorCosts()
{
    UpdateCheck::suppressForThisProcess();
    juce::ScopedJuceInitialiser_GUI framework;
    juce::ImageCache::releaseUnusedImages();

    HumbelAudioProcessor processor;
    const auto t0 = std::chrono::steady_clock::now();
    auto editor = std::make_unique<HumbelAudioProcessorEditor> (processor);
    const double construction = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();

    processor.numOfLEDsLeft = 8.0;
    processor.numOfLEDsRight = 10.0;
    processor.numOfFats = 6.0;
    processor.numOfRings = 5.0;

    constexpr int runs = 300;
    const double compose = bestSeconds ([&] { for (int i = 0; i < runs; ++i) editor->drawBG(); }, 5) / runs;
    const double tick = bestSeconds ([&] { for (int i = 0; i < runs; ++i) editor->timerCallback(); }, 5) / runs;

    std::printf ("\neditor construction (decodes the artwork once): %8.1f us\n", construction * 1e6);
    std::printf ("composition (drawBG), artwork cached:          %8.1f us\n", compose * 1e6);
    std::printf ("tick (controls in line with the parameters):     %8.2f us\n", tick * 1e6);
    // Every meter frame drawn once: all the artwork a window can hold.
    for (int f = 1; f <= 10; ++f)
        for (bool left : { true, false })
            editor->artwork->levelFrame (left, f), editor->artwork->ringFrame (left, (f + 1) / 2);
    std::printf ("artwork held by the open windows, all decoded:    %8.1f MB\n",
                 (double) editor->artwork->pixelBytes() / (1024.0 * 1024.0));

    // The same composition on enlarged screens: at 2 from the enlarged
    // artwork pixel for pixel, at 1.5 from it resampled.
    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        editor->compositionScale = scale;
        editor->drawBG();   // the first at a scale decodes what it needs
        const double t = bestSeconds ([&] { for (int i = 0; i < runs; ++i) editor->drawBG(); }, 5) / runs;
        std::printf ("composition at scale %.1f (%4d x %4d):          %8.1f us\n", (double) scale,
                     editor->backBuffer.getWidth(), editor->backBuffer.getHeight(), t * 1e6);
    }

    // Ticks of a window whose meters follow the test audio (20 per second,
    // 2560 frames between them), then of one in silence: what each tick
    // composes, region by region, against the whole picture every tick.
    processor.setPlayConfigDetails (2, 2, fs, 512);
    processor.prepareToPlay (fs, 512);
    processor.enableParam->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    std::printf ("\nwindow ticks, 20 per second for 10 s (areas in device pixels per second):\n");

    for (const bool silent : { false, true })
        for (const float scale : { 1.0f, 1.5f, 2.0f })
        {
            editor->compositionScale = scale;
            editor->drawBG();
            constexpr int ticks = 200;
            size_t position = 0;

            // The first run decodes the meter frames it meets (once per
            // process); the second is measured.
            for (int t = 0; t < 2 * ticks; ++t)
            {
                if (t == ticks)
                {
                    editor->counters = {};
                    position = 0;
                }

                for (int b = 0; b < 5; ++b)
                {
                    for (int i = 0; i < 512; ++i, position = (position + 1) % (size_t) frames)
                    {
                        block.setSample (0, i, silent ? 0.0f : (float) audio().left[position]);
                        block.setSample (1, i, silent ? 0.0f : (float) audio().right[position]);
                    }
                    processor.processBlock (block, midi);
                }
                editor->takeChanges();
                editor->composePendingChanges();
            }

            const auto& c = editor->counters;
            const double whole = (double) editor->backBuffer.getWidth() * editor->backBuffer.getHeight() * 20.0;
            std::printf ("  %s, scale %.1f: %3d of %d ticks composed, %7.1f us per tick, %6.2f Mpx/s (%5.1f %% of the whole window every tick)\n",
                         silent ? "silence   " : "pink noise", (double) scale, (int) c.compositions, ticks,
                         c.composeSeconds / ticks * 1e6, (double) c.composedPixels / (ticks / 20.0) / 1e6,
                         100.0 * (double) c.composedPixels / (ticks / 20.0) / whole);
        }

    const auto& enlarged = editor->artwork->forScale (2.0f);
    for (int f = 1; f <= 10; ++f)
        for (bool left : { true, false })
            enlarged.levelFrame (left, f), enlarged.ringFrame (left, (f + 1) / 2);
    std::printf ("enlarged artwork (density %d), all decoded:        %8.1f MB\n", enlarged.density,
                 (double) enlarged.pixelBytes() / (1024.0 * 1024.0));
    editor.reset();
}

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    printEditorCosts();
    return 0;
}
