// humbel-render: renders audio files through the Humbel VST3 bundle, loaded
// the way a DAW loads it, and shows what it did.
#include "Batch.h"
#include "FileChecks.h"
#include "InputFile.h"
#include "PluginHost.h"
#include "Progress.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "ReportImage.h"
#include "SafeOutputFile.h"
#include "StandardStreams.h"
#include "TestSignals.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace
{
// Rate of the demo clip rendered when neither a file nor stdin is given; the source built from it
// reports this rate, which then sets the plug-in's, the writer's and the report's.
constexpr double demoSampleRate = 48000.0;

// Prints the message on stderr with the tool's prefix and returns exit status 1, so every refusal
// below can be written as return fail (...).
int fail (const juce::String& message)
{
    std::fprintf (stderr, "humbel-render: %s\n", message.toRawUTF8());
    return 1;
}

// Loads the bundle given by option, or else the default one, at the source's rate and the chosen
// block size. It then asks for one input and one output bus of the source's width: 1 channel gives
// mono, and any other count gives stereo. On either failure it returns null, with error set to a
// full sentence that the caller prints as is.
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

juce::String db (double x, int places = 1)
{
    // Non-finite values print as text rather than a number: NaN is not above 0, so it prints as
    // -inf. Finite values pass through ReportImage::noNegativeZero and are rounded to the given
    // number of places.
    return std::isfinite (x) ? juce::String (ReportImage::noNegativeZero (x, places), places) : juce::String (x > 0 ? "+inf" : "-inf");
}

// Prints the table in fixed columns, a 20-character label then two values 8 wide, followed by the
// derived figures.
void printSummary (std::FILE* out, const RenderReport& r, const juce::File& wav, const juce::File& png)
{
    auto row = [out] (const char* name, double before, double after)
    {
        std::fprintf (out, "%-20s %8s   %8s\n", name, db (before).toRawUTF8(), db (after).toRawUTF8());
    };

    std::fprintf (out, "%-20s %8s   %8s\n", "", "input", "output");
    row ("sample peak (dBFS)", r.inLevels.peakDb(), r.outLevels.peakDb());
    row ("true peak (dBTP)", r.inLoudness.truePeakDb(), r.outLoudness.truePeakDb());
    row ("RMS (dBFS)", r.inLevels.rmsDb(), r.outLevels.rmsDb());
    row ("loudness (LUFS)", r.inLoudness.integratedLufs(), r.outLoudness.integratedLufs());
    std::fprintf (out, "energy below 150 Hz, output over input: %s\n", ReportImage::formatGain (r.bassGainDb()).toRawUTF8());
    std::fprintf (out, "its share of the whole signal, output over input: %s (what the bass synthesis changed)\n",
                  ReportImage::formatGain (r.bassShareChangeDb()).toRawUTF8());

    // A 32-bit output is float, so it keeps values above full scale and counts them. Integer
    // depths clip those values, so the clipped count is shown instead.
    if (r.outputBits == 32)
        std::fprintf (out, "samples above full scale: %lld (kept by the 32-bit float output)\n", r.outLevels.aboveFullScale);
    else
        std::fprintf (out, "samples clipped at full scale in the %d-bit output: %lld\n", r.outputBits, r.clippedInOutput);

    // LED histogram over steps 0 to 10, one bar per step of up to 40 marks scaled by its share.
    // For example, 25 of 100 blocks prints 25.0% and 10 marks. An empty step 0 is skipped, and
    // with no blocks only the heading prints, without its colon.
    std::fprintf (out, "output blocks by LED steps lit (of %lld)%s\n", r.leds.total, r.leds.total > 0 ? ":" : "");
    for (int step = 0; step <= 10 && r.leds.total > 0; ++step)
    {
        const double share = r.leds.total > 0 ? (double) r.leds.blocks[(size_t) step] / (double) r.leds.total : 0.0;
        if (r.leds.blocks[(size_t) step] == 0 && step == 0)
            continue;
        std::fprintf (out, "  %2d  %5.1f%%  %s\n", step, 100.0 * share, std::string ((size_t) std::lround (share * 40.0), '#').c_str());
    }

    // The real-time factor is audio seconds over the whole run's wall time, or 0 when that time is
    // zero. For example, 60 s of audio in 0.5 s gives 120.
    std::fprintf (out, "real-time factor: %.0f (%.3f s of audio in %.3f s, the whole render; the plug-in's share %.3f s)\n",
                  r.wholeSeconds > 0.0 ? r.audioSeconds / r.wholeSeconds : 0.0, r.audioSeconds, r.wholeSeconds, r.seconds);
    // An empty wav means the audio went to stdout; in that case no picture is written either.
    if (wav == juce::File())
    {
        std::fprintf (out, "wrote WAV to stdout\n");
        return;
    }
    std::fprintf (out, "wrote %s\n", wav.getFullPathName().toRawUTF8());
    if (png != juce::File())
        std::fprintf (out, "wrote %s\n", png.getFullPathName().toRawUTF8());
}

void warn (const juce::String& message)
{
    std::fprintf (stderr, "humbel-render: warning: %s\n", message.toRawUTF8());
}

// For each of three rates and five block sizes, this loads a fresh plug-in and renders 10 s of
// pink noise, made once per rate, without writing it. For example, 0.05 s over 441000 frames
// prints about 113.4 ns per frame. Any failure ends the whole bench with status 1.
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
            RenderReport report (rate, 2, source->length(), 16);
            report.measured = false;   // nothing beside the plug-in on the cores it is timed on
            // There is no writer and no progress callback here, so the timing covers only the
            // plug-in's processing.
            if (! render (*plugin, *source, block, nullptr, report, {}, error))
                return fail (error);

            const double frames = (double) source->length();
            std::printf ("%5.1f kHz  block %4d  %7.1f ns per stereo frame  real-time factor %5.0f\n",
                         rate / 1000.0, block, report.seconds / frames * 1e9, report.audioSeconds / report.seconds);
            // Flushed after each line so every result appears as soon as it is measured, even when
            // stdout is a pipe.
            std::fflush (stdout);
        }
    }
    return 0;
}
}

// Returns the exit status. 0 means done or skipped, 1 means any refusal or failure, and 2 means a
// truncated input that was not accepted. Checks come first, then the source and plug-in, then the
// render, then the outputs taking their names, and last the summary and warnings.
static int runTool (int argc, char** argv)
{
    SafeOutputFile::noteIgnoredSignals();

    // Taken before parsing, so the whole time covers everything, including plug-in loading and
    // writing.
    const auto started = std::chrono::steady_clock::now();
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    // An empty result means the arguments were refused, with the reason in error.
    const auto parsed = RenderOptions::parse (args, error);
    if (! parsed)
        return fail (error);

    const auto& o = *parsed;
    if (o.help)
    {
        std::fputs (RenderOptions::usage(), stdout);
        return 0;
    }
    if (o.version)
    {
        std::printf ("humbel-render " HUMBEL_VERSION "\n");
        return 0;
    }

    // Lives until runTool returns, so the bench and batch modes also run inside it.
    PluginHost::ScopedConsoleHost host;

    if (o.bench)
        return runBench (o);

    // Batch gets a loader bound to these options, so each file's plug-in is loaded at that file's
    // own rate and channel count.
    if (o.batch)
        return Batch::run (o, [&o] (double rate, int channels, juce::String& error) { return loadPlugin (o, rate, channels, error); });

    // stdin is kept in an unnamed temporary file: the readers seek.
    juce::File inputFile = o.input;
    // This name is used in messages, in the picture's title and for the dither seed; it becomes
    // "stdin" for spooled input.
    juce::String inputName = o.input.getFileName();
    if (o.fromStdin)
    {
        std::string problem;
        // A negative result means failure, with the reason in problem; otherwise pathOf turns the
        // value into a path the readers open like any file.
        const int spooled = StandardStreams::spoolStdin (problem);
        if (spooled < 0)
            return fail (problem);
        inputFile = StandardStreams::pathOf (spooled);
        inputName = "stdin";
    }

    // Everything that could refuse the job is checked before any work.
    const auto wav = o.toStdout ? juce::File() : o.resolvedOutput();
    // The picture's name is the audio's with its extension replaced by png. With -o - the audio
    // name is empty and no picture is written.
    const auto png = wav.withFileExtension ("png");
    std::optional<FileChecks::Identity> inputIdentity;

    // The input's identity is kept so that checkOutputs can compare each output against it.
    if (inputFile != juce::File())
    {
        const auto problem = FileChecks::checkInput (inputFile.getFullPathName().toStdString());
        if (! problem.empty())
            return fail (problem);
        inputIdentity = FileChecks::identityOf (inputFile.getFullPathName().toStdString());
    }

    if (o.toStdout)
    {
        // Audio bytes sent to a terminal are useless, so -o - requires stdout to be redirected.
        if (::isatty (1))
            return fail ("-o - writes audio to stdout, which is a terminal; redirect it or pipe it on");
    }
    else
    {
        // -n: an output already there is kept, and the input skipped, as cp -n does.
        struct stat existing {};
        // Uses lstat rather than stat, so that even a dangling symlink under the name counts as
        // existing and is left alone.
        if (o.noClobber && ::lstat (wav.getFullPathName().toRawUTF8(), &existing) == 0)
        {
            if (! o.quiet)
                std::printf ("skipped %s: %s exists (--no-clobber)\n", inputName.toRawUTF8(), wav.getFullPathName().toRawUTF8());
            return 0;
        }

        std::vector<std::string> outputs { wav.getFullPathName().toStdString() };
        if (o.picture)
            outputs.push_back (png.getFullPathName().toStdString());
        const auto problem = FileChecks::checkOutputs (outputs, inputIdentity, o.force);
        if (! problem.empty())
            return fail (problem);
    }

    // The source: the input file, or the demo clip.
    std::unique_ptr<SampleSource> source;

    // An empty input file means no path and no stdin were given, so the built-in demo clip is
    // rendered.
    if (inputFile != juce::File())
    {
        juce::String problem;
        source = InputFile::open (inputFile, o.fromStdin, problem);
        if (source == nullptr)
            return fail ("cannot read " + (o.fromStdin ? juce::String ("stdin") : inputFile.getFullPathName()) + ": " + problem);
    }
    else
    {
        source = SampleSource::fromBuffer (TestSignals::demoClip (demoSampleRate), demoSampleRate);
    }

    // Loaded only now, at the source's own rate and channel count, after every check has passed.
    auto plugin = loadPlugin (o, source->sampleRate(), source->numChannels(), error);
    if (plugin == nullptr || ! applySettings (*plugin, o, error))
        return fail (error);

    std::optional<SafeOutputFile> wavOutput;
    std::unique_ptr<juce::OutputStream> stream;

    if (o.toStdout)
    {
        stream = StandardStreams::stdoutStream();
    }
    else
    {
        // Partial files of earlier renders to these names that no render holds.
        const int leftovers = SafeOutputFile::removeLeftovers (wav) + (o.picture ? SafeOutputFile::removeLeftovers (png) : 0);
        if (leftovers > 0 && ! o.quiet)
            std::fprintf (stderr, "humbel-render: removed %d partial file%s left by an interrupted render\n",
                          leftovers, leftovers == 1 ? "" : "s");

        // Opening fails when the directory cannot be written, so the message names the directory
        // rather than the file.
        wavOutput.emplace (wav);
        if (! wavOutput->isOpen())
            return fail ("cannot write in " + wav.getParentDirectory().getFullPathName());
        stream = wavOutput->createStream();
    }

    // The length is given up front so a WAV header can go first and the output can be a pipe. A
    // null writer means this format refuses the depth or rate.
    std::unique_ptr<juce::AudioFormatWriter> writer = OutputFormat::createWriter (o.format, stream, source->sampleRate(),
                                                                                  source->numChannels(), o.bitDepth, source->length());
    if (writer == nullptr)
        return fail ("cannot write a " + juce::String (o.bitDepth) + "-bit " + OutputFormat::name (o.format) + " at "
                     + juce::String (source->sampleRate()) + " Hz");

    RenderReport report (source->sampleRate(), source->numChannels(), source->length(), ReportImage::waveformColumns);
    Progress progress (! o.quiet);

    std::optional<TpdfDither> dither;
    // Float output counts as 32 bits. Whether to dither depends on the source's depth and the
    // written depth; the seed comes from the input's name, or "demo" for the clip.
    const int writtenBits = writer->isFloatingPoint() ? 32 : (int) writer->getBitsPerSample();
    if (TpdfDither::wanted (o.dither, o.enable, source->bitsPerSample(), writtenBits))
        dither.emplace (TpdfDither::seedFor (inputFile != juce::File() ? inputName : juce::String ("demo")), source->numChannels());

    // The progress line is ended before any error is printed, so the message starts on a line of
    // its own.
    const bool rendered = render (*plugin, *source, o.blockSize, writer.get(), report,
                                  [&progress] (double f) { progress.update (f); }, error, false, dither ? &*dither : nullptr);
    progress.finishLine();
    if (! rendered)
        return fail (error);

    writer.reset();   // writes the header (or the pad byte) and flushes

    std::FILE* summary = stdout;
    if (o.toStdout)
    {
        summary = stderr;   // stdout carries the audio
        // A nonzero value is an errno from the stdout stream, checked only after the writer has
        // flushed everything.
        if (const int error = StandardStreams::stdoutWriteError())
            return fail (juce::String ("writing the audio to stdout failed: ") + juce::String::fromUTF8 (std::strerror (error)));
    }
    else
    {
        const auto title = "Humbel: " + (inputFile != juce::File() ? inputName : juce::String ("demo clip (kick and bass line)"));
        const auto settings = o.describe (source->sampleRate(), source->numChannels());

        std::optional<SafeOutputFile> pngOutput;
        if (o.picture)
        {
            pngOutput.emplace (png);
            if (! pngOutput->isOpen())
                return fail ("cannot write in " + png.getParentDirectory().getFullPathName());
            auto pngStream = pngOutput->createStream();
            // The picture is drawn from the finished report. A failure here returns before either
            // file has taken its requested name.
            if (! ReportImage::writePng (ReportImage::draw (report, title, settings), *pngStream))
                return fail ("cannot write " + png.getFullPathName());
        }

        // Both are complete: only now do they take the requested names. Two
        // renames cannot be one, so the picture goes first and the audio
        // last: the audio's name is never taken by a render that failed.
        if (! wavOutput->finish())
            return fail ("cannot write " + wav.getFullPathName() + " (disk full?)");
        if (pngOutput && ! pngOutput->finish())
            return fail ("cannot write " + png.getFullPathName() + " (disk full?)");
        if (pngOutput && ! pngOutput->commit (o.force))
            return fail ("cannot write " + png.getFullPathName() + " (disk full, or the name was taken meanwhile)");
        if (! wavOutput->commit (o.force))
        {
            // If the audio cannot take its name after the picture has already done so, the picture
            // is withdrawn.
            if (pngOutput)
                pngOutput->withdraw();
            return fail ("cannot write " + wav.getFullPathName() + " (disk full, or the name was taken meanwhile)");
        }
    }

    // Measured after the outputs are committed, so the real-time factor also counts writing and
    // renaming.
    report.wholeSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    if (! o.quiet)
    {
        printSummary (summary, report, wav, o.picture ? png : juce::File());
        if (dither)
            std::fprintf (summary, "dithered to %d bits (TPDF; --dither none rounds instead)\n", writtenBits);
        // With the effect enabled, Level 1 makes the bass amount 0, so the summary points that
        // out.
        if (o.enable && o.level >= 1.0f)
            std::fprintf (summary, "Level 1 adds no bass (the bass amount is 1 - Level); ask for some with --level 0.5, say\n");
    }

    // As sox does: a file that clipped says so, even with -q.
    if (report.clippedInOutput > 0)
        warn ((o.toStdout ? juce::String ("the output") : wav.getFileName()) + ": " + juce::String (report.clippedInOutput)
              + " sample" + (report.clippedInOutput == 1 ? "" : "s") + " clipped at full scale in the "
              + juce::String (report.outputBits) + "-bit output; a higher --level drives the chain less");

    // Both levels are checked; the pointer comparison decides whether the warning names the input
    // or "the output".
    for (const auto* levels : { &report.inLevels, &report.outLevels })
        if (levels->nonFinite > 0)
            warn ((levels == &report.inLevels ? inputName : juce::String ("the output")) + " has "
                  + juce::String (levels->nonFinite) + " non-finite sample" + (levels->nonFinite == 1 ? "" : "s")
                  + " (NaN or infinity); the figures count them as silence");

    // A header promising more frames than the file holds is rendered as far as the data goes. This
    // check comes after the commit, so the outputs stay, yet the status is 2 unless
    // --accept-truncated is given.
    if (source->claimedLength() > source->length())
    {
        warn (inputName + " is truncated: its header promises " + juce::String (source->claimedLength())
              + " frames, the file holds " + juce::String (source->length()) + "; rendered those"
              + (o.acceptTruncated ? juce::String() : juce::String (" (exit status 2; --accept-truncated makes it 0)")));
        if (! o.acceptTruncated)
            return 2;
    }

    return 0;
}

int main (int argc, char** argv)
{
    // runTool's status stands unless stdout fails below.
    const int status = runTool (argc, argv);

    // Whatever went to stdout (the summary, a table, the help) must have
    // arrived: a summary lost to a full disk is a failure too.
    errno = 0;
    // fflush pushes out what is still buffered, and ferror catches earlier failed writes. errno
    // was cleared first so a stale value is not printed. A failure turns a success into 1 but
    // keeps any other status.
    if (std::fflush (stdout) != 0 || std::ferror (stdout))
    {
        const int error = errno;
        std::fprintf (stderr, "humbel-render: writing to stdout failed%s%s\n", error != 0 ? ": " : "", error != 0 ? std::strerror (error) : "");
        return status == 0 ? 1 : status;
    }
    return status;
}
