#pragma once

#include <array>
#include <complex>
#include <vector>

// Measurements taken while audio streams through: levels, an averaged
// spectrum, a waveform envelope and the LED-step spread of output blocks.
// Plain C++ so it can be tested without a plug-in.
namespace Analysis
{
// Peak and RMS over everything fed in, all channels together.
struct Levels
{
    void add (const float* const* channels, int numChannels, int numSamples);
    double peakDb() const;
    double rmsDb() const;

    double peak = 0.0;
    double sumOfSquares = 0.0;
    long long count = 0;
};

// Averaged power spectrum (Welch: Hann window, half overlap) of the channel
// mean, fed block by block.
class Spectrum
{
public:
    explicit Spectrum (double sampleRate, int fftOrder = 13);

    void add (const float* const* channels, int numChannels, int numSamples);

    // Mean power in the bin nearest to the frequency, in dB (relative).
    double powerDbAt (double frequency) const;

    // Sum of the averaged power of every bin strictly below the frequency.
    double energyBelow (double frequency) const;

    double getSampleRate() const { return sampleRate; }
    int getSize() const { return size; }
    bool hasData() const { return frames > 0; }

private:
    void analyseFrame();

    double sampleRate;
    int size;
    int hop;
    std::vector<double> window, ring, power;
    std::vector<std::complex<double>> work;
    int filled = 0;
    long long frames = 0;
};

// Min/max of the channel mean in a fixed number of columns over a known length.
struct Envelope
{
    Envelope (long long totalSamples, int columns);
    void add (const float* const* channels, int numChannels, int numSamples);

    long long totalSamples;
    long long position = 0;
    std::vector<float> minimum, maximum;
};

// How many output blocks lit 0..10 LED steps, by the window's peak mapping.
struct LedSpread
{
    void add (const float* const* channels, int numChannels, int numSamples);

    std::array<long long, 11> blocks {};
    long long total = 0;
};

// In-place radix-2 FFT; the size must be a power of two.
void fft (std::vector<std::complex<double>>& data);

double toDb (double amplitude);
}
