/*
 * Drives a plug-in instance block by block over a sample source, optionally encodes and writes
 * each processed block, and gathers the measurements of input and output into a RenderReport. A
 * SampleSource is either a file reader or an in-memory buffer. The reader limits the length to the
 * frames the file really holds. applySettings sets the plug-in's parameters first. render then
 * reads a block, sends it to the input measure thread, processes it, encodes it, sends the encoded
 * result to the LED count and the output measure thread, and writes it. The output figures
 * therefore come from the samples as they are stored in the file.
 */
#include "Renderer.h"

#include "InputExtent.h"
#include "MeasureThread.h"
#include "SampleConversion.h"

#include <chrono>
#include <cmath>

namespace
{
// Reads the samples as the file's own integers (or floats) and converts
// them exactly, and never past the data the file really holds.
struct ReaderSource : SampleSource
{
    // claimed is the length the header states, and available is the length actually present. The
    // frames in the file are counted first; if that returns a negative value, the FLAC frames that
    // can be decoded are counted instead; if both are negative, the header is trusted. For
    // example, a header claiming 100000 frames over data for 60000 frames gives length() 60000 and
    // claimedLength() 100000.
    ReaderSource (std::unique_ptr<juce::AudioFormatReader> r, const juce::File& file) : reader (std::move (r))
    {
        claimed = reader->lengthInSamples;
        // This is the bytes per frame: for example stereo 24-bit gives 2 * 24 / 8 = 6, and a
        // 32-bit float mono file gives 4.
        const int bytesPerFrame = (int) (reader->numChannels * reader->bitsPerSample / 8);
        const auto path = file.getFullPathName().toStdString();
        auto present = InputExtent::framesPresent (path, bytesPerFrame);
        if (present < 0)
            present = InputExtent::flacFramesDecodable (path, claimed);
        available = present >= 0 ? std::min (claimed, present) : claimed;
    }

    int numChannels() const override { return (int) reader->numChannels; }
    double sampleRate() const override { return reader->sampleRate; }
    long long length() const override { return available; }
    long long claimedLength() const override { return claimed; }
    int bitsPerSample() const override { return reader->usesFloatingPointData ? 32 : (int) reader->bitsPerSample; }

    // Reads n frames at the current position as the reader's raw integers. Channel c uses the
    // slice raw[c*n .. c*n+n), and at most two channels are handled. Integer data is converted
    // from left-justified integers; float data already holds the float bit patterns and is copied
    // unchanged. The position advances even when the read fails, and the caller stops at the first
    // failure.
    bool read (juce::AudioBuffer<float>& buffer, int n) override
    {
        const int channels = numChannels();
        if ((int) raw.size() < channels * n)
            raw.resize ((size_t) (channels * n));

        int* destinations[2] = { raw.data(), raw.data() + n };
        const bool ok = reader->read (destinations, channels, position, n, false);

        for (int c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            if (reader->usesFloatingPointData)
                std::memcpy (out, destinations[c], sizeof (float) * (size_t) n);
            else
                SampleConversion::fromLeftJustified (destinations[c], out, n);
        }

        position += n;
        return ok;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::vector<int> raw;
    juce::int64 position = 0;
    long long claimed = 0, available = 0;
};

// Hands the writer left-justified integers it only narrows (dithered, if
// asked), or the float bits as they are; counts what did not fit. The
// samples as the file holds them, converted back from those integers, are
// what every output figure is taken from.
struct SampleEncoder
{
    // When null, the integer conversion has no dither; render passes the caller's pointer
    // unchanged.
    TpdfDither* dither = nullptr;

    // For each channel it fills raw with what the writer will get and points written[c] at the
    // samples the file will hold. For float output that is the processed block itself; for integer
    // output it is raw converted back, so the measurements see the rounded, dithered and clipped
    // values. The clip count is added to the caller's total. Both buffers grow only, to channels *
    // n.
    void encode (const juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& block, int n, long long& clipped)
    {
        const int channels = block.getNumChannels();
        if ((int) raw.size() < channels * n)
        {
            raw.resize ((size_t) (channels * n));
            decoded.resize ((size_t) (channels * n));
        }

        for (int c = 0; c < channels; ++c)
        {
            auto* destination = raw.data() + c * n;
            written[c] = block.getReadPointer (c);
            if (writer.isFloatingPoint())
            {
                std::memcpy (destination, block.getReadPointer (c), sizeof (float) * (size_t) n);
                continue;
            }
            clipped += SampleConversion::toLeftJustified (block.getReadPointer (c), destination, n, writer.getBitsPerSample(),
                                                          dither, c);
            SampleConversion::fromLeftJustified (destination, decoded.data() + c * n, n);
            written[c] = decoded.data() + c * n;
        }
    }

    // JUCE's integer write takes a null-terminated array of channel pointers; mono puts nullptr
    // second, so only one channel is written.
    bool write (juce::AudioFormatWriter& writer, int channels, int n)
    {
        const int* sources[3] = { raw.data(), channels > 1 ? raw.data() + n : nullptr, nullptr };
        return writer.write (sources, n);
    }

    std::vector<int32_t> raw;
    std::vector<float> decoded;
    const float* written[2] = {};
};

// Plays an in-memory buffer from the start; each read copies n frames at the current position. The
// caller must not ask for more than length() frames in all, because copyFrom does not clamp.
struct BufferSource : SampleSource
{
    BufferSource (juce::AudioBuffer<float> a, double rate) : audio (std::move (a)), rate (rate) {}

    int numChannels() const override { return audio.getNumChannels(); }
    double sampleRate() const override { return rate; }
    long long length() const override { return audio.getNumSamples(); }

    bool read (juce::AudioBuffer<float>& buffer, int n) override
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, audio, c, position, n);
        position += n;
        return true;
    }

    juce::AudioBuffer<float> audio;
    double rate;
    int position = 0;
};

// Returns the first parameter whose name, truncated to 100 characters, matches exactly, or nullptr
// if none does.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
}

std::unique_ptr<SampleSource> SampleSource::fromReader (std::unique_ptr<juce::AudioFormatReader> r, const juce::File& file)
{
    return std::make_unique<ReaderSource> (std::move (r), file);
}

std::unique_ptr<SampleSource> SampleSource::fromBuffer (juce::AudioBuffer<float> audio, double sampleRate)
{
    return std::make_unique<BufferSource> (std::move (audio), sampleRate);
}

RenderReport::RenderReport (double sampleRate, int numChannels, long long length, int columns)
    : inBass (sampleRate, bassEdge), outBass (sampleRate, bassEdge),
      inLoudness (numChannels, sampleRate), outLoudness (numChannels, sampleRate),
      inSpectrum (sampleRate), outSpectrum (sampleRate),
      inEnvelope (length, columns), outEnvelope (length, columns)
{
}

// Compares the share of energy below bassEdge in the output with the share in the input. For
// example, shares of 0.2 and 0.4 give 10 log10 2 ≈ +3.01 dB. It returns NaN when the input has no
// bass or the output is silent (the negated tests also catch 0/0), and -inf when only the output's
// bass is zero.
double RenderReport::bassShareChangeDb() const
{
    const double inShare = inBass.energy() / inLevels.sumOfSquares, outShare = outBass.energy() / outLevels.sumOfSquares;
    if (! (inShare > 0.0) || ! (outLevels.sumOfSquares > 0.0))
        return NAN;
    return outShare > 0.0 ? 10.0 * std::log10 (outShare / inShare) : -INFINITY;
}

// This is the absolute change of energy below bassEdge, whatever the total does: an output with 4
// times the input's bass energy gives +6.02 dB. NaN and -inf follow the same cases as above.
double RenderReport::bassGainDb() const
{
    const double in = inBass.energy(), out = outBass.energy();
    if (! (in > 0.0))
        return NAN;
    return out > 0.0 ? 10.0 * std::log10 (out / in) : -INFINITY;
}

bool applySettings (juce::AudioPluginInstance& plugin, const RenderOptions& o, juce::String& error)
{
    using Mode = RenderOptions::BassMode;
    // The bass mode is set as three switch parameters, exactly one of them 1. Level is passed as
    // the normalised value 0..1 unchanged.
    const std::pair<const char*, float> values[] = {
        { "Enable", o.enable ? 1.0f : 0.0f },
        { "Level", o.level },
        { "Bass Off", o.bass == Mode::off ? 1.0f : 0.0f },
        { "Bass On", o.bass == Mode::on ? 1.0f : 0.0f },
        { "Bass Boost", o.bass == Mode::boost ? 1.0f : 0.0f },
    };

    for (const auto& [name, value] : values)
    {
        auto* p = findParameter (plugin, name);
        // It stops at the first missing name; the parameters earlier in the list have already been
        // set at that point.
        if (p == nullptr)
        {
            error = juce::String ("the bundle has no parameter '") + name + "'";
            return false;
        }
        p->setValueNotifyingHost (value);
    }

    return true;
}

// Processes source.length() frames in blocks of blockSize, and the last block may be shorter. When
// prepared is true, the caller owns prepareToPlay and releaseResources; otherwise every return
// path here releases the plug-in. writer may be null, which means measure only; progress may be
// empty. It returns false with error set at the first read or write failure, and the report is
// then left unfinished.
bool render (juce::AudioPluginInstance& plugin, SampleSource& source, int blockSize,
             juce::AudioFormatWriter* writer, RenderReport& report,
             const std::function<void (double)>& progress, juce::String& error, bool prepared, TpdfDither* dither)
{
    const int channels = source.numChannels();
    const double rate = source.sampleRate();
    const auto total = source.length();

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    if (! prepared)
        plugin.prepareToPlay (rate, blockSize);
    auto release = [&] { if (! prepared) plugin.releaseResources(); };

    SampleEncoder encoder;
    encoder.dither = dither;
    // outputBits is 0 without a writer and 32 for float. The envelope's positive top is set only
    // for integer output.
    report.outputBits = writer == nullptr ? 0 : writer->isFloatingPoint() ? 32 : writer->getBitsPerSample();
    if (report.outputBits > 0 && report.outputBits < 32)
        report.outEnvelope.positiveTop = (float) (1.0 - std::ldexp (1.0, 1 - report.outputBits));

    // The input's and the output's measurements each run on a thread of
    // their own, beside the plug-in: the same five of each.
    const auto measuring = [] (auto& levels, auto& bass, auto& loudness, auto& spectrum, auto& envelope)
    {
        return [&] (const float* const* x, int c, int n)
        {
            levels.add (x, c, n);
            bass.add (x, c, n);
            loudness.add (x, c, n);
            spectrum.add (x, c, n);
            envelope.add (x, c, n);
        };
    };
    MeasureThread inputMeasures (channels, measuring (report.inLevels, report.inBass, report.inLoudness,
                                                      report.inSpectrum, report.inEnvelope));
    MeasureThread outputMeasures (channels, measuring (report.outLevels, report.outBass, report.outLoudness,
                                                       report.outSpectrum, report.outEnvelope));

    double busy = 0.0;
    // With blockSize 512 and 1000 frames, the blocks are 512 and 488 frames. An empty source skips
    // the loop, calls no progress and still returns true.
    for (long long done = 0; done < total;)
    {
        const int n = (int) std::min<long long> (blockSize, total - done);
        // avoidReallocating keeps the buffer's memory when the last, shorter block shrinks it.
        block.setSize (channels, n, false, false, true);

        if (! source.read (block, n))
        {
            error = "reading the input failed at sample " + juce::String (done);
            release();
            return false;
        }

        // Input samples are measured before processBlock, which overwrites the block in place.
        if (report.measured)
            inputMeasures.push (block.getArrayOfReadPointers(), n);

        // Only the plug-in's own processing is timed, so seconds compared with audioSeconds gives
        // its speed relative to real time.
        const auto t0 = std::chrono::steady_clock::now();
        plugin.processBlock (block, midi);
        busy += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();

        // Measured as written: after the conversion to the file's samples.
        const float* const* written = block.getArrayOfReadPointers();
        if (writer != nullptr)
        {
            encoder.encode (*writer, block, n, report.clippedInOutput);
            written = encoder.written;
        }
        if (report.measured)
        {
            report.leds.add (written, channels, n);
            outputMeasures.push (written, n);
        }

        // Writing comes after measuring, so the figures of a block that fails to write have
        // already been taken.
        if (writer != nullptr && ! encoder.write (*writer, channels, n))
        {
            error = "writing the output failed (disk full?)";
            release();
            return false;
        }

        done += n;
        if (progress)
            progress ((double) done / (double) total);
    }

    // The measure threads are finished before the bass filters and spectra they feed are
    // finalised; the plug-in is released in between.
    inputMeasures.finish();
    outputMeasures.finish();
    release();
    report.inBass.finish();
    report.outBass.finish();
    report.inSpectrum.finish();
    report.outSpectrum.finish();
    report.seconds = busy;
    report.audioSeconds = (double) total / rate;
    return true;
}
