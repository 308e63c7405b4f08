// humbel-render: renders audio files through the Humbel VST3 bundle, loaded
// the way a DAW loads it, and shows what it did.
#include "PluginHost.h"
#include "Progress.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "ReportImage.h"
#include "SafeOutputFile.h"
#include "TestSignals.h"

#include <cstdio>

namespace
{
constexpr double demoSampleRate = 48000.0;

int fail (const juce::String& message)
{
    std::fprintf (stderr, "humbel-render: %s\n", message.toRawUTF8());
    return 1;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const RenderOptions& o, double rate, int channels, juce::String& error)
{
    const auto bundle = o.bundle != juce::File() ? o.bundle : PluginHost::defaultBundle();
    auto plugin = PluginHost::load (bundle, rate, o.blockSize, error);

    if (plugin == nullptr)
    {
        error = "cannot load the plug-in: " + error;
        return nullptr;
    }

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin->setBusesLayout (layout))
    {
        error = "the plug-in refused a " + set.getDescription() + " layout";
        return nullptr;
    }

    return plugin;
}

juce::String bassName (RenderOptions::BassMode m)
{
    return m == RenderOptions::BassMode::off ? "off" : m == RenderOptions::BassMode::on ? "on" : "boost";
}

void printSummary (const RenderReport& r, const juce::File& wav, const juce::File& png)
{
    auto db = [] (double x) { return std::isfinite (x) ? juce::String (x, 1) : juce::String ("-inf"); };

    std::printf ("                 input     output\n");
    std::printf ("peak (dBFS)   %8s   %8s\n", db (r.inLevels.peakDb()).toRawUTF8(), db (r.outLevels.peakDb()).toRawUTF8());
    std::printf ("RMS (dBFS)    %8s   %8s\n", db (r.inLevels.rmsDb()).toRawUTF8(), db (r.outLevels.rmsDb()).toRawUTF8());
    std::printf ("bass energy below 150 Hz: %+.1f dB\n", ReportImage::bassGainDb (r));

    std::printf ("output blocks by LED steps lit (of %lld):\n", r.leds.total);
    for (int step = 0; step <= 10; ++step)
    {
        const double share = r.leds.total > 0 ? (double) r.leds.blocks[(size_t) step] / (double) r.leds.total : 0.0;
        if (r.leds.blocks[(size_t) step] == 0 && step == 0)
            continue;
        std::printf ("  %2d  %5.1f%%  %s\n", step, 100.0 * share, std::string ((size_t) std::lround (share * 40.0), '#').c_str());
    }

    std::printf ("real-time factor: %.0f (%.3f s of audio in %.4f s)\n",
                 r.seconds > 0.0 ? r.audioSeconds / r.seconds : 0.0, r.audioSeconds, r.seconds);
    std::printf ("wrote %s\n", wav.getFullPathName().toRawUTF8());
    std::printf ("wrote %s\n", png.getFullPathName().toRawUTF8());
}

int runBench (const RenderOptions& o)
{
    std::printf ("pink noise through the bundle, 10 s per run, stereo\n");

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto noise = TestSignals::pinkNoise (rate, 10.0);

        for (int block : { 64, 128, 256, 512, 1024 })
        {
            RenderOptions run = o;
            run.blockSize = block;
            juce::String error;
            auto plugin = loadPlugin (run, rate, 2, error);
            if (plugin == nullptr || ! applySettings (*plugin, run, error))
                return fail (error);

            auto source = SampleSource::fromBuffer (noise, rate);
            RenderReport report (rate, source->length(), 16);
            if (! render (*plugin, *source, block, nullptr, report, {}, error))
                return fail (error);

            const double frames = (double) source->length();
            std::printf ("%5.1f kHz  block %4d  %7.1f ns per stereo frame  real-time factor %5.0f\n",
                         rate / 1000.0, block, report.seconds / frames * 1e9, report.audioSeconds / report.seconds);
            std::fflush (stdout);
        }
    }
    return 0;
}
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto parsed = RenderOptions::parse (args, error);
    if (! parsed)
        return fail (error);

    const auto& o = *parsed;
    if (o.help)
    {
        std::fputs (RenderOptions::usage(), stdout);
        return 0;
    }

    PluginHost::ScopedConsoleHost host;

    if (o.bench)
        return runBench (o);

    // The source: the input file, or the demo clip.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<SampleSource> source;

    if (o.input != juce::File())
    {
        if (! o.input.existsAsFile())
            return fail ("no such file: " + o.input.getFullPathName());

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (o.input));
        if (reader == nullptr)
            return fail ("cannot read " + o.input.getFullPathName() + ": not a supported audio file (WAV, AIFF, FLAC, Ogg)");
        if (reader->numChannels < 1 || reader->numChannels > 2)
            return fail (o.input.getFileName() + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported");
        if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
            return fail (o.input.getFileName() + " has a sample rate of " + juce::String (reader->sampleRate) + " Hz; 8000 to 384000 Hz are supported");

        source = SampleSource::fromReader (std::move (reader));
    }
    else
    {
        source = SampleSource::fromBuffer (TestSignals::demoClip (demoSampleRate), demoSampleRate);
    }

    const auto wav = o.resolvedOutput();
    const auto png = wav.withFileExtension ("png");

    if (o.input != juce::File() && (wav == o.input || png == o.input))
        return fail ("the output would overwrite the input " + o.input.getFullPathName());
    if (! wav.getParentDirectory().isDirectory())
        return fail ("no such folder for the output: " + wav.getParentDirectory().getFullPathName());
    for (const auto& f : { wav, png })
        if (f.exists() && ! o.force)
            return fail (f.getFullPathName() + " exists; use --force to replace it");

    auto plugin = loadPlugin (o, source->sampleRate(), source->numChannels(), error);
    if (plugin == nullptr || ! applySettings (*plugin, o, error))
        return fail (error);

    SafeOutputFile output (wav);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (output.getTemporary());
        if (! stream->openedOk())
            return fail ("cannot write in " + wav.getParentDirectory().getFullPathName());

        juce::WavAudioFormat wavFormat;
        writer.reset (wavFormat.createWriterFor (stream.get(), source->sampleRate(), (unsigned int) source->numChannels(),
                                                 o.bitDepth, {}, 0));
        if (writer == nullptr)
            return fail ("cannot write a " + juce::String (o.bitDepth) + "-bit WAV at " + juce::String (source->sampleRate()) + " Hz");
        stream.release();   // the writer owns it now
    }

    RenderReport report (source->sampleRate(), source->length(), ReportImage::waveformColumns);
    Progress progress (! o.quiet);

    if (! render (*plugin, *source, o.blockSize, writer.get(), report,
                  [&progress] (double f) { progress.update (f); }, error))
        return fail (error);

    writer.reset();   // flushes and closes the file
    if (! output.commit())
        return fail ("cannot move the finished file to " + wav.getFullPathName());

    const auto title = "Humbel: " + (o.input != juce::File() ? o.input.getFileName() : juce::String ("demo clip (kick and bass line)"));
    const auto settings = "Level " + juce::String (o.level, 3) + ", bass " + bassName (o.bass) + ", effect "
                          + (o.enable ? "on" : "off") + ", " + juce::String (source->sampleRate(), 0) + " Hz, "
                          + (source->numChannels() == 1 ? "mono" : "stereo") + ", block " + juce::String (o.blockSize);

    if (! ReportImage::writePng (ReportImage::draw (report, title, settings), png))
        return fail ("cannot write " + png.getFullPathName());

    if (! o.quiet)
        printSummary (report, wav, png);

    return 0;
}
