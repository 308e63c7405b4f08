#include "Analysis.h"

#include "MeterMappings.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace Analysis
{
namespace
{
constexpr double pi = 3.141592653589793;

float channelMean (const float* const* channels, int numChannels, int i)
{
    float sum = 0.0f;
    for (int c = 0; c < numChannels; ++c)
        sum += channels[c][i];
    return sum / (float) numChannels;
}
}

double toDb (double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10 (amplitude) : -INFINITY;
}

void Levels::add (const float* const* channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = channels[c][i];
            if (! std::isfinite (x))
            {
                ++nonFinite;
                continue;
            }
            peak = std::max (peak, std::abs (x));
            aboveFullScale += std::abs (x) > 1.0 ? 1 : 0;
            sumOfSquares += x * x;
        }
    count += (long long) numChannels * numSamples;
}

double Levels::peakDb() const { return toDb (peak); }
double Levels::rmsDb() const { return count > 0 ? toDb (std::sqrt (sumOfSquares / (double) count)) : -INFINITY; }

void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * pi / (double) len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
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
      window ((size_t) size), ring ((size_t) size, 0.0), power ((size_t) size / 2 + 1, 0.0), work ((size_t) size)
{
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / size);
}

void Spectrum::add (const float* const* channels, int numChannels, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) filled++] = channelMean (channels, numChannels, i);

        if (filled == size)
        {
            analyseFrame();
            std::copy (ring.begin() + hop, ring.end(), ring.begin());
            filled = size - hop;
        }
    }
}

void Spectrum::finish()
{
    if (frames == 0 && filled > 0)
    {
        std::fill (ring.begin() + filled, ring.end(), 0.0);
        analyseFrame();
    }
}

void Spectrum::analyseFrame()
{
    for (int i = 0; i < size; ++i)
        work[(size_t) i] = ring[(size_t) i] * window[(size_t) i];

    fft (work);

    for (size_t k = 0; k < power.size(); ++k)
        power[k] += std::norm (work[k]);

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
    work.resize ((size_t) size);
    filled = size - hop;   // the zeros before the first sample
}

void BandEnergy::add (const float* const* channels, int numChannels, int numSamples)
{
    auto finite = [] (float x) { return std::isfinite (x) ? (double) x : 0.0; };

    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) filled++] = { finite (channels[0][i]), numChannels > 1 ? finite (channels[1][i]) : 0.0 };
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
        std::fill (ring.begin() + filled, ring.end(), std::complex<double>());
        filled = size;
        analyseFrame();
    }
}

void BandEnergy::analyseFrame()
{
    for (int i = 0; i < size; ++i)
        work[(size_t) i] = ring[(size_t) i] * window[(size_t) i];

    fft (work);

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

    std::copy (ring.begin() + hop, ring.end(), ring.begin());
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

Envelope::Envelope (long long total, int columns)
    : totalSamples (std::max (1LL, total)), minimum ((size_t) columns, 0.0f), maximum ((size_t) columns, 0.0f) {}

void Envelope::add (const float* const* channels, int numChannels, int numSamples)
{
    const auto columns = (long long) minimum.size();
    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const auto column = (size_t) std::min (columns - 1, position * columns / totalSamples);
        const float x = channelMean (channels, numChannels, i);
        minimum[column] = std::min (minimum[column], x);
        maximum[column] = std::max (maximum[column], x);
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
