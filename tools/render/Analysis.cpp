#include "Analysis.h"

#include "dsp/MeterMappings.h"

#include <ebur128.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Analysis
{
namespace
{
constexpr double pi = 3.141592653589793;

double finite (float x)
{
    return std::isfinite (x) ? (double) x : 0.0;
}

// A frame kept in a ring whose oldest sample is at `start`, times the window,
// into the transform's buffer: no copying the ring along at every hop.
void windowed (const std::vector<std::complex<double>>& ring, int start, const std::vector<double>& window, std::complex<double>* out)
{
    const auto size = ring.size(), first = size - (size_t) start;
    for (size_t i = 0; i < first; ++i)
        out[i] = ring[(size_t) start + i] * window[i];
    for (size_t i = first; i < size; ++i)
        out[i] = ring[i - first] * window[i];
}
}

double toDb (double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10 (amplitude) : -INFINITY;
}

void Levels::add (const float* const* channels, int numChannels, int numSamples)
{
    // A channel's run at a time, in float where that is exact (magnitudes,
    // comparisons), squares summed in double.
    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = channels[c];
        float largest = (float) peak;
        double sum = 0.0;
        long long above = 0, bad = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = x[i];
            if (! std::isfinite (v))
            {
                ++bad;
                continue;
            }
            const float magnitude = std::fabs (v);
            largest = std::max (largest, magnitude);
            above += magnitude > 1.0f ? 1 : 0;
            sum += (double) v * (double) v;
        }
        peak = largest;
        sumOfSquares += sum;
        aboveFullScale += above;
        nonFinite += bad;
    }
    count += (long long) numChannels * numSamples;
}

double Levels::peakDb() const { return toDb (peak); }
double Levels::rmsDb() const { return count > 0 ? toDb (std::sqrt (sumOfSquares / (double) count)) : -INFINITY; }

namespace
{
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}
}

FftPlan::FftPlan (int size)
{
    const std::lock_guard<std::mutex> hold (plannerLock());
    auto* memory = fftw_alloc_complex ((size_t) size);
    buffer = reinterpret_cast<std::complex<double>*> (memory);
    std::fill (buffer, buffer + size, std::complex<double>());
    // Estimated, not measured: planning stays quick, and a given size is
    // always transformed the same way, so figures repeat exactly.
    plan = fftw_plan_dft_1d (size, memory, memory, FFTW_FORWARD, FFTW_ESTIMATE);
}

FftPlan::~FftPlan()
{
    const std::lock_guard<std::mutex> hold (plannerLock());
    fftw_destroy_plan (static_cast<fftw_plan> (plan));
    fftw_free (buffer);
}

void FftPlan::run()
{
    fftw_execute (static_cast<fftw_plan> (plan));
}

void fft (std::vector<std::complex<double>>& a)
{
    FftPlan plan ((int) a.size());
    std::copy (a.begin(), a.end(), plan.data());
    plan.run();
    std::copy (plan.data(), plan.data() + a.size(), a.begin());
}

int Spectrum::orderFor (double rate)
{
    int order = 10;
    while (order < 20 && rate / (double) (1 << order) > 3.0)
        ++order;
    return order;
}

Spectrum::Spectrum (double rate, int fftOrder)
    : sampleRate (rate), size (1 << (fftOrder > 0 ? fftOrder : orderFor (rate))), hop (size / 2),
      window ((size_t) size), power ((size_t) size / 2 + 1, 0.0), ring ((size_t) size), transform (std::make_unique<FftPlan> (size))
{
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / size);
}

void Spectrum::add (const float* const* input, int numChannels, int numSamples)
{
    // Two channels share one complex transform, as real and imaginary parts.
    channels = numChannels;
    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) ((start + filled++) & (size - 1))] = { finite (input[0][i]), numChannels > 1 ? finite (input[1][i]) : 0.0 };

        if (filled == size)
        {
            analyseFrame();
            start = (start + hop) & (size - 1);
            filled = size - hop;
        }
    }
}

void Spectrum::finish()
{
    if (frames == 0 && filled > 0)
    {
        std::fill (ring.begin() + filled, ring.end(), std::complex<double>());   // start is 0 before the first frame
        analyseFrame();
    }
}

void Spectrum::analyseFrame()
{
    windowed (ring, start, window, transform->data());
    transform->run();
    auto* work = transform->data();

    // |L_k|^2 + |R_k|^2 = (|Z_k|^2 + |Z_(N-k)|^2) / 2 for Z = L + iR; the
    // mean over the channels halves it again for stereo. For mono Z_(N-k)
    // is the conjugate of Z_k, and the same sum is 2 |L_k|^2.
    for (size_t k = 0; k < power.size(); ++k)
        power[k] += (std::norm (work[k]) + std::norm (work[(size_t) (size - (int) k) % (size_t) size])) / (2.0 * channels);

    ++frames;
}

double Spectrum::powerDbAt (double frequency) const
{
    // Interpolated between the two nearest bins, so curves drawn on a log
    // axis do not step at low frequencies.
    const double position = std::clamp (frequency * size / sampleRate, 0.0, (double) power.size() - 1.0);
    const auto lower = (size_t) position;
    const auto upper = std::min (lower + 1, power.size() - 1);
    const double fraction = position - (double) lower;
    const double p = frames > 0 ? ((1.0 - fraction) * power[lower] + fraction * power[upper]) / (double) frames : 0.0;
    return p > 0.0 ? 10.0 * std::log10 (p) : -300.0;
}

double Spectrum::lobePower (long long bin) const
{
    double sum = 0.0;
    for (long long k = std::max (0LL, bin - 2); k <= std::min ((long long) power.size() - 1, bin + 2); ++k)
        sum += power[(size_t) k];
    return sum;
}

double Spectrum::peakLevelDb (double low, double high) const
{
    if (frames == 0)
        return -300.0;

    const long long last = (long long) power.size() - 1;
    auto binAt = [this, last] (double f) { return std::clamp ((long long) std::ceil (f * size / sampleRate), 0LL, last + 1); };
    long long from = binAt (low), to = binAt (high) - 1;   // bins whose centre is in [low, high)
    if (from > to)
        from = to = std::clamp ((long long) std::llround (0.5 * (low + high) * size / sampleRate), 0LL, last);

    double peak = 0.0;
    for (long long k = from; k <= to; ++k)
        peak = std::max (peak, lobePower (k));

    // A full-scale sine under a periodic Hann window of N points: N/4 in its
    // bin and N/8 in each neighbour, so 3 N^2 / 32 over the lobe.
    const double fullScaleSine = 3.0 * (double) size * (double) size / 32.0;
    const double p = peak / (double) frames / fullScaleSine;
    return p > 0.0 ? std::max (-300.0, 10.0 * std::log10 (p)) : -300.0;
}

double Spectrum::energyBelow (double frequency) const
{
    double sum = 0.0;
    for (size_t k = 1; k < power.size() && (double) k * sampleRate / size < frequency; ++k)
        sum += power[k];
    return frames > 0 ? sum / (double) frames : 0.0;
}

BandEnergy::BandEnergy (double sampleRate, double edgeFrequency)
{
    // Under 1 Hz per bin at any rate, so the band edge is sharp.
    size = 1024;
    while (size < sampleRate)
        size *= 2;
    hop = size / 4;
    bins = 0;
    while ((double) (bins + 1) * sampleRate / size < edgeFrequency && bins < size / 2)
        ++bins;

    window.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / size);

    ring.assign ((size_t) size, {});
    transform = std::make_unique<FftPlan> (size);
    filled = size - hop;   // the zeros before the first sample
}

void BandEnergy::add (const float* const* channels, int numChannels, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) ((start + filled++) & (size - 1))] = { finite (channels[0][i]), numChannels > 1 ? finite (channels[1][i]) : 0.0 };
        if (filled == size)
            analyseFrame();
    }
    samples += numSamples;
}

void BandEnergy::finish()
{
    // Frames start every hop from 3 hops before the first sample; go on
    // until one starts past the last sample.
    while (samples > 0 && (framesDone - 3) * hop <= samples - 1)
    {
        while (filled < size)
            ring[(size_t) ((start + filled++) & (size - 1))] = {};
        analyseFrame();
    }
}

void BandEnergy::analyseFrame()
{
    windowed (ring, start, window, transform->data());
    transform->run();
    const auto* work = transform->data();

    // With two real channels packed as real and imaginary parts, the sum
    // of their energies over a band symmetric around 0 is the energy of the
    // packed transform over that band.
    double sum = std::norm (work[0]);
    for (int k = 1; k <= std::min (bins, size / 2 - 1); ++k)
        sum += std::norm (work[(size_t) k]) + std::norm (work[(size_t) (size - k)]);
    if (bins == size / 2)
        sum += std::norm (work[(size_t) bins]);   // the Nyquist bin is its own mirror

    // Squared Hann windows at a quarter-size hop add up to 1.5.
    total += sum / (1.5 * size);

    start = (start + hop) & (size - 1);
    filled = size - hop;
    ++framesDone;
}

struct Loudness::State
{
    ebur128_state* meter = nullptr;
    int channels = 0;
};

Loudness::Loudness (int numChannels, double sampleRate) : state (std::make_unique<State>())
{
    state->channels = numChannels;
    state->meter = ebur128_init ((unsigned int) numChannels, (unsigned long) std::lround (sampleRate),
                                 EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
}

Loudness::~Loudness()
{
    if (state->meter != nullptr)
        ebur128_destroy (&state->meter);
}

void Loudness::add (const float* const* channels, int numChannels, int numSamples)
{
    if (state->meter == nullptr)
        return;
    interleaved.resize ((size_t) numChannels * (size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < numChannels; ++c)
        {
            const float x = channels[c][i];
            interleaved[(size_t) (i * numChannels + c)] = std::isfinite (x) ? x : 0.0f;
        }
    ebur128_add_frames_float (state->meter, interleaved.data(), (size_t) numSamples);
}

double Loudness::integratedLufs() const
{
    double lufs = 0.0;
    if (state->meter == nullptr || ebur128_loudness_global (state->meter, &lufs) != EBUR128_SUCCESS)
        return -INFINITY;
    return lufs;
}

double Loudness::truePeakDb() const
{
    double peak = 0.0;
    for (int c = 0; state->meter != nullptr && c < state->channels; ++c)
    {
        double p = 0.0;
        if (ebur128_true_peak (state->meter, (unsigned int) c, &p) == EBUR128_SUCCESS)
            peak = std::max (peak, p);
    }
    return toDb (peak);
}

Envelope::Envelope (long long total, int columns, float top)
    : totalSamples (std::max (1LL, total)), positiveTop (top), minimum ((size_t) columns, 0.0f), maximum ((size_t) columns, 0.0f),
      fullScale ((size_t) columns, false) {}

void Envelope::add (const float* const* channels, int numChannels, int numSamples)
{
    const auto columns = (long long) minimum.size();
    for (int i = 0; i < numSamples;)
    {
        // A run of samples within one column: column c holds the positions p
        // with p * columns / totalSamples == c.
        const auto column = std::min (columns - 1, position * columns / totalSamples);
        const auto nextStart = column + 1 >= columns ? position + (numSamples - i)
                                                     : ((column + 1) * totalSamples + columns - 1) / columns;
        const int run = (int) std::min<long long> (numSamples - i, std::max (1LL, nextStart - position));

        float low = minimum[(size_t) column], high = maximum[(size_t) column];
        bool full = false;
        for (int c = 0; c < numChannels; ++c)
            for (int j = i; j < i + run; ++j)
            {
                const float x = channels[c][j];
                if (! std::isfinite (x))
                    continue;
                low = std::min (low, x);
                high = std::max (high, x);
                full = full || x >= positiveTop || x <= -1.0f;
            }
        minimum[(size_t) column] = low;
        maximum[(size_t) column] = high;
        if (full)
            fullScale[(size_t) column] = true;

        i += run;
        position += run;
    }
}

void LedSpread::add (const float* const* channels, int numChannels, int numSamples)
{
    float peak = 0.0f;
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (channels[c][i]));

    const auto leds = (int) MeterMappings::ledsForPeak (peak);
    ++blocks[(size_t) std::clamp (leds, 0, 10)];
    ++total;
}
}
