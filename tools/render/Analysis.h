#pragma once

#include <array>
#include <complex>
#include <memory>
#include <vector>

// Measurements taken while audio streams through: levels, an averaged
// spectrum, a waveform envelope and the LED-step spread of output blocks.
// Plain C++ so it can be tested without a plug-in.
namespace Analysis
{
// Peak and RMS over everything fed in, all channels together. Samples that
// are not finite (NaN, infinities) are counted apart and left out.
struct Levels
{
    void add (const float* const* channels, int numChannels, int numSamples);
    double peakDb() const;
    double rmsDb() const;

    double peak = 0.0;
    double sumOfSquares = 0.0;
    long long count = 0;
    long long nonFinite = 0;
    long long aboveFullScale = 0;   // magnitude above 1.0
};

// A forward complex FFT of one size, in place on its own buffer, by libfftw3.
// Plans are made under a lock (the planner is not thread-safe); running one
// is safe on any thread.
class FftPlan
{
public:
    explicit FftPlan (int size);
    ~FftPlan();
    FftPlan (const FftPlan&) = delete;
    FftPlan& operator= (const FftPlan&) = delete;

    std::complex<double>* data() { return buffer; }
    void run();

private:
    std::complex<double>* buffer = nullptr;
    void* plan = nullptr;
};

// The energy (sum of squares, all channels) of the part of the signal below
// a frequency. Short-time spectra with a periodic Hann window at 75 %
// overlap: the squared windows add up to a constant, and the signal is
// padded with zeros at both ends, so every sample counts equally and the
// energy below the Nyquist frequency is exactly the sum of squares. Bins are
// under 1 Hz wide at any rate; the window keeps louder content above the
// edge from leaking in. Non-finite samples count as zero.
class BandEnergy
{
public:
    BandEnergy (double sampleRate, double edgeFrequency);

    // Up to two channels: they share one complex transform.
    void add (const float* const* channels, int numChannels, int numSamples);

    // Analyses the frames that still cover the last samples; call once at the end.
    void finish();

    double energy() const { return total; }
    int getSize() const { return size; }

private:
    void analyseFrame();

    int size, hop, bins;
    std::vector<double> window;
    std::vector<std::complex<double>> ring;
    std::unique_ptr<FftPlan> transform;
    int filled, start = 0;   // samples in the ring, from its oldest at start
    long long samples = 0, framesDone = 0;
    double total = 0.0;
};

// Integrated loudness (LUFS) and true peak as libebur128 measures them
// (ITU-R BS.1770 / EBU R128; a mono signal counts as one loudspeaker).
// Non-finite samples are measured as zero.
class Loudness
{
public:
    Loudness (int numChannels, double sampleRate);
    ~Loudness();
    Loudness (const Loudness&) = delete;
    Loudness& operator= (const Loudness&) = delete;

    void add (const float* const* channels, int numChannels, int numSamples);

    double integratedLufs() const;   // -inf when the gates leave nothing
    double truePeakDb() const;       // dBTP, largest of all channels

private:
    struct State;
    std::unique_ptr<State> state;
    std::vector<float> interleaved;
};

// Averaged power spectrum (Welch: Hann window, half overlap) of every
// channel, the channels' powers averaged (so that side content, which the
// channels' mean would cancel, shows), fed block by block.
class Spectrum
{
public:
    // fftOrder 0: sized from the rate, for bins of 3 Hz or less at any rate
    // (so that tones 20 Hz apart, such as 50 and 70 Hz, stay apart).
    explicit Spectrum (double sampleRate, int fftOrder = 0);

    static int orderFor (double sampleRate);

    void add (const float* const* channels, int numChannels, int numSamples);

    // A signal shorter than one frame is analysed once, zero-padded.
    void finish();

    // Mean power in the bin nearest to the frequency, in dB (relative).
    double powerDbAt (double frequency) const;

    // What a drawn point from low to high Hz stands for: the largest
    // main-lobe power (a bin and two on either side, which hold a tone's
    // whole power wherever it falls between bins) among the bins in that
    // range, or at the bin nearest its middle if none lies in it. In dB
    // relative to a full-scale sine in every channel; -300 for none.
    double peakLevelDb (double low, double high) const;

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
    double lobePower (long long bin) const;

    std::vector<double> window, power;
    std::vector<std::complex<double>> ring;
    std::unique_ptr<FftPlan> transform;
    int filled = 0, start = 0, channels = 1;   // samples in the ring, from its oldest at start
    long long frames = 0;
};

// Min/max over every channel in a fixed number of columns over a known
// length, and which columns reach full scale: at or past -1, or at or past
// `positiveTop` (the largest value the output format holds: 1 - 2^(1-bits)
// for integers, 1 for float).
struct Envelope
{
    Envelope (long long totalSamples, int columns, float positiveTop = 1.0f);
    void add (const float* const* channels, int numChannels, int numSamples);

    long long totalSamples;
    float positiveTop;
    long long position = 0;
    std::vector<float> minimum, maximum;
    std::vector<bool> fullScale;
};

// How many output blocks lit 0..10 LED steps, by the window's peak mapping.
struct LedSpread
{
    void add (const float* const* channels, int numChannels, int numSamples);

    std::array<long long, 11> blocks {};
    long long total = 0;
};

// In-place forward FFT of any size (by an FftPlan made for the call).
void fft (std::vector<std::complex<double>>& data);

double toDb (double amplitude);
}
