/*
 * Renders many input files at once, each through its own plug-in instance. run expands the inputs
 * into one Job per file and names each Job's audio output and picture. It refuses clashing output
 * names, then marks per-file problems and no-clobber skips, all before any work. Its loop then
 * starts up to o.jobs renders: each is prepared on the calling thread, rendered on a worker
 * thread, and joined and completed back on the calling thread, while progress is polled every 20
 * ms. The worker shares only the Job's rendered, error, framesDone and done fields with the
 * calling thread, and done is set last. A results table and the exit status follow.
 */
#include "Batch.h"

#include "FileChecks.h"
#include "InputFile.h"
#include "Progress.h"
#include "Renderer.h"
#include "ReportImage.h"
#include "SafeOutputFile.h"

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace Batch
{
namespace
{
// All of one input's state, from the checks through prepare, the worker and complete. Only the
// calling thread changes state, which goes from waiting to running to finished; skipped inputs go
// from waiting straight to finished.
struct Job
{
    juce::File input, output, png;
    juce::String problem;                  // refused before any work
    bool skip = false;                     // -n and the output exists: left alone

    // Made by prepare. The worker resets writer when it ends, and complete releases and deletes
    // plugin.
    std::unique_ptr<SampleSource> source;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::optional<SafeOutputFile> audioFile;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<RenderReport> report;
    std::optional<TpdfDither> dither;

    // Written by the worker; read by the message thread after `done`.
    std::atomic<long long> framesDone { 0 };
    std::atomic<bool> done { false };
    // Plain fields written by the worker; the calling thread reads them only after joining it,
    // which orders the writes before the reads.
    bool rendered = false;
    juce::String error;
    std::thread worker;

    enum class State { waiting, running, finished } state = State::waiting;
    // Set by run's report lambda; printTable reads them.
    bool ok = false, truncated = false, skipped = false;
};

// One decimal place; infinite values, such as loudness when the gates leave nothing, print as +inf
// or -inf.
juce::String figure (double x)
{
    return std::isfinite (x) ? juce::String (ReportImage::noNegativeZero (x, 1), 1) : juce::String (x > 0 ? "+inf" : "-inf");
}

// The extension is lowercased first, so ".WAV" matches too. Only folder scans use this; files
// named directly are taken whatever they are called.
bool isAudioName (const juce::File& f)
{
    const auto extension = f.getFileExtension().toLowerCase();
    return extension == ".wav" || extension == ".flac" || extension == ".aiff" || extension == ".aif" || extension == ".ogg";
}

// Everything up to the render itself, on the message thread. Empty when ready.
juce::String prepare (Job& job, const RenderOptions& o, const PluginLoader& load)
{
    // Filled by whichever step fails, and returned as the job's problem; the caller resets the
    // members already made.
    juce::String error;
    job.source = InputFile::open (job.input, false, error);
    if (job.source == nullptr)
        return error;

    // The source is opened first because the loader needs its rate and channel count.
    job.plugin = load (job.source->sampleRate(), job.source->numChannels(), error);
    if (job.plugin == nullptr || ! applySettings (*job.plugin, o, error))
        return error;

    SafeOutputFile::removeLeftovers (job.output);
    if (o.picture)
        SafeOutputFile::removeLeftovers (job.png);

    // The output file is opened before the writer, which is given a stream from it.
    job.audioFile.emplace (job.output);
    if (! job.audioFile->isOpen())
        return "cannot write in " + job.output.getParentDirectory().getFullPathName();

    auto stream = job.audioFile->createStream();
    job.writer = OutputFormat::createWriter (o.format, stream, job.source->sampleRate(), job.source->numChannels(),
                                             o.bitDepth, job.source->length());
    if (job.writer == nullptr)
        return "cannot write a " + juce::String (o.bitDepth) + "-bit " + OutputFormat::name (o.format) + " at "
               + juce::String (job.source->sampleRate()) + " Hz";

    // A float writer counts as 32 bits, so wanted returns false for it. For example, a 24-bit
    // input rendered to a 16-bit integer output dithers even with the effect off, because 16 is
    // below 24.
    if (TpdfDither::wanted (o.dither, o.enable, job.source->bitsPerSample(), job.writer->isFloatingPoint() ? 32 : o.bitDepth))
        job.dither.emplace (TpdfDither::seedFor (job.input.getFileName()), job.source->numChannels());

    job.report = std::make_unique<RenderReport> (job.source->sampleRate(), job.source->numChannels(), job.source->length(),
                                                 ReportImage::waveformColumns);
    return {};
}

// After the worker is done, on the message thread: the picture, then both
// files take their names, the picture first: the audio's name is taken last,
// so a file reported as failed never has its audio in place.
juce::String complete (Job& job, const RenderOptions& o)
{
    // The instance is released and deleted here on the calling thread, before the result is looked
    // at, so a failed render loses it too.
    job.plugin->releaseResources();
    job.plugin.reset();

    // On failure the audio file is never committed, and the worker's message is reported.
    if (! job.rendered)
        return job.error;

    std::optional<SafeOutputFile> pngFile;
    if (o.picture)
    {
        pngFile.emplace (job.png);
        if (! pngFile->isOpen())
            return "cannot write in " + job.png.getParentDirectory().getFullPathName();
        const auto settings = o.describe (job.source->sampleRate(), job.source->numChannels());
        auto stream = pngFile->createStream();
        if (! ReportImage::writePng (ReportImage::draw (*job.report, "Humbel: " + job.input.getFileName(), settings), *stream))
            return "cannot write " + job.png.getFullPathName();
    }

    // Both files are finished before either is committed, so a write error shows up before any
    // name is taken.
    if (! job.audioFile->finish() || (pngFile && ! pngFile->finish()))
        return "cannot write " + job.output.getFullPathName() + " (disk full?)";
    if (pngFile && ! pngFile->commit (o.force))
        return "cannot write " + job.png.getFullPathName() + " (disk full, or the name was taken meanwhile)";
    if (! job.audioFile->commit (o.force))
    {
        // Without the audio, the picture is withdrawn again, so no picture is left in place for a
        // file reported as failed.
        if (pngFile)
            pngFile->withdraw();
        return "cannot write " + job.output.getFullPathName() + " (disk full, or the name was taken meanwhile)";
    }
    return {};
}

// Terminal columns a name takes: wide characters two, combining marks none.
int columnsOf (const juce::String& text, locale_t utf8)
{
    int columns = 0;
    // uselocale switches this thread only, so wcwidth measures with UTF-8 widths, and the earlier
    // locale is restored afterwards. Without the locale, each character counts as one column.
    const auto previous = utf8 != (locale_t) 0 ? ::uselocale (utf8) : (locale_t) 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        columns += utf8 != (locale_t) 0 ? std::max (0, ::wcwidth ((wchar_t) *p)) : 1;
    if (previous != (locale_t) 0)
        ::uselocale (previous);
    return columns;
}

// The name cut (with "...") and padded to exactly `width` columns.
std::string fitted (const juce::String& name, int width, locale_t utf8)
{
    auto text = name;
    // Example, width 32 and a name of 40 columns: characters are dropped until at most 29 columns
    // remain, "..." brings it to at most 32, and spaces fill the rest. An empty name becomes 32
    // spaces.
    if (columnsOf (text, utf8) > width)
    {
        while (text.isNotEmpty() && columnsOf (text, utf8) > width - 3)
            text = text.dropLastCharacters (1);
        text += "...";
    }
    return text.toStdString() + std::string ((size_t) std::max (0, width - columnsOf (text, utf8)), ' ');
}

void printTable (const std::vector<std::unique_ptr<Job>>& jobs)
{
    // Columns count characters as the terminal shows them, not bytes.
    const auto utf8 = ::newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) 0);

    std::printf ("\n%-32s %9s %9s %10s %9s %9s  %s\n", "file", "LUFS in", "LUFS out", "dBTP out", "<150 Hz", "clipped", "result");
    for (const auto& job : jobs)
    {
        // The name comes already padded to 32 columns, so the rows print it with plain %s, because
        // printf would pad by bytes.
        const auto fittedName = fitted (job->input.getFileName(), 32, utf8);
        const auto* name = fittedName.c_str();

        if (! job->ok)
        {
            std::printf ("%s %9s %9s %10s %9s %9s  %s\n", name, "", "", "", "", "", job->skipped ? "skipped (exists)" : "failed");
            continue;
        }
        const auto& r = *job->report;
        // NaN when there is no bass gain to report; it prints as "n/a".
        const auto gain = r.bassGainDb();
        std::printf ("%s %9s %9s %10s %9s %9lld  %s\n", name, figure (r.inLoudness.integratedLufs()).toRawUTF8(),
                     figure (r.outLoudness.integratedLufs()).toRawUTF8(), figure (r.outLoudness.truePeakDb()).toRawUTF8(),
                     std::isnan (gain) ? "n/a" : ReportImage::formatGain (gain).toRawUTF8(),
                     r.clippedInOutput,   // in the file: float output keeps values above full scale
                     job->truncated ? "truncated" : "ok");
    }

    if (utf8 != (locale_t) 0)
        ::freelocale (utf8);
}
}

std::vector<juce::File> expandInputs (const std::vector<juce::File>& named, bool includeOutputs, int& skippedOutputs)
{
    std::vector<juce::File> files;
    for (const auto& f : named)
    {
        // Files named directly are taken as given, audio extension or not. Folders are scanned one
        // level deep without following symbolic links, and sorted so the order is the same on
        // every run.
        if (! f.isDirectory())
        {
            // Named (as *.wav names them): skipped, and counted to say so.
            if (! includeOutputs && RenderOptions::isOwnOutputName (f))
                ++skippedOutputs;
            else
                files.push_back (f);
            continue;
        }
        auto children = f.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        children.sort();
        for (const auto& child : children)
            if (isAudioName (child) && ! child.getFileName().startsWith (".")
                && (includeOutputs || ! RenderOptions::isOwnOutputName (child)))
                files.push_back (child);
    }
    return files;
}

int run (const RenderOptions& o, const PluginLoader& load)
{
    std::vector<std::unique_ptr<Job>> jobs;
    int skippedOutputs = 0;
    for (const auto& input : expandInputs (o.inputs, o.includeOutputs, skippedOutputs))
    {
        auto job = std::make_unique<Job>();
        job->input = input;
        // For example, with a ".wav" format extension, "take.flac" becomes "take-humbel.wav", next
        // to the input or in the -o folder; the picture gets the same name ending in ".png".
        const auto name = input.getFileNameWithoutExtension() + "-humbel" + OutputFormat::extension (o.format);
        job->output = o.output != juce::File() ? o.output.getChildFile (name) : input.getSiblingFile (name);
        job->png = job->output.withFileExtension ("png");
        jobs.push_back (std::move (job));
    }

    if (jobs.empty())
    {
        if (skippedOutputs > 0)
            std::fprintf (stderr, "humbel-render: every input is an earlier output (*-humbel.*); --include-outputs renders them\n");
        else
            std::fprintf (stderr, "humbel-render: no audio files (.wav, .flac, .aiff, .aif, .ogg) in the inputs given\n");
        return 1;
    }
    if (skippedOutputs > 0 && ! o.quiet)
        std::printf ("skipped %d earlier output%s (*-humbel.*); --include-outputs renders them\n", skippedOutputs,
                     skippedOutputs == 1 ? "" : "s");

    // Two inputs must never write one output (a.wav and a.flac, or two
    // folders' a.wav into one -o folder): refused before any work. Names
    // differing in case only are one name where the folder's file system
    // folds case, and two names elsewhere.
    std::map<std::string, bool> folding;
    // Whether a folder folds case is asked once per folder and cached in folding. On a folding
    // file system "A-humbel.wav" and "a-humbel.wav" give one key, so the two inputs clash.
    auto key = [&folding] (const juce::File& f)
    {
        const auto folder = f.getParentDirectory().getFullPathName().toStdString();
        auto known = folding.find (folder);
        if (known == folding.end())
            known = folding.emplace (folder, FileChecks::foldsCase (folder)).first;
        return folder + "/" + (known->second ? f.getFileName().toLowerCase() : f.getFileName()).toStdString();
    };

    std::set<std::string> names;
    // Picture names are checked too, even when no picture is asked for.
    for (const auto& job : jobs)
        for (const auto& f : { job->output, job->png })
            if (! names.insert (key (f)).second)
            {
                std::fprintf (stderr, "humbel-render: two inputs would both write %s; render them separately or with -o\n",
                              f.getFullPathName().toRawUTF8());
                return 1;
            }

    // Every input, by identity: no job may write over another's input.
    std::vector<FileChecks::Identity> inputs;
    for (const auto& job : jobs)
        if (const auto identity = FileChecks::identityOf (job->input.getFullPathName().toStdString()))
            inputs.push_back (*identity);

    // The per-file checks, before any work too; a file refused here is
    // reported with the rest, and the others go on.
    for (auto& job : jobs)
    {
        const auto path = job->input.getFullPathName().toStdString();
        auto problem = FileChecks::checkInput (path);
        struct stat existing {};
        // lstat also finds a symbolic link or a dangling name at the output path, so -n skips
        // those as well. A skipped job bypasses the output checks.
        if (problem.empty() && o.noClobber && ::lstat (job->output.getFullPathName().toRawUTF8(), &existing) == 0)
        {
            job->skip = true;
            continue;
        }
        if (problem.empty())
        {
            std::vector<std::string> outputs { job->output.getFullPathName().toStdString() };
            if (o.picture)
                outputs.push_back (job->png.getFullPathName().toStdString());
            problem = FileChecks::checkOutputs (outputs, inputs, o.force);
        }
        job->problem = problem;
    }

    // Each render may hold its audio's and its picture's partial files.
    SafeOutputFile::reserveSlots (2 * o.jobs);
    Progress progress (! o.quiet, "rendering " + std::to_string (jobs.size()) + " files");

    size_t next = 0;
    int running = 0, failed = 0, truncated = 0;
    // Records the outcome on the calling thread and prints it. Skipped jobs count neither as
    // failed nor as truncated; failures and truncations are counted for the exit status.
    auto report = [&] (Job& job, const juce::String& problem)
    {
        job.state = Job::State::finished;
        if (job.skip)
        {
            job.skipped = true;
            if (! o.quiet)
            {
                progress.clearLine();
                std::printf ("skipped %s: %s exists (--no-clobber)\n", job.input.getFullPathName().toRawUTF8(),
                             job.output.getFullPathName().toRawUTF8());
                std::fflush (stdout);
            }
            return;
        }
        job.ok = problem.isEmpty();
        failed += job.ok ? 0 : 1;
        // The header promised more samples than the file holds; what it holds was rendered.
        if (job.ok && job.source->claimedLength() > job.source->length())
        {
            job.truncated = true;
            ++truncated;
        }
        // As sox does: a file that clipped says so, even with -q.
        if (job.ok && job.report->clippedInOutput > 0)
        {
            progress.clearLine();
            std::fprintf (stderr, "humbel-render: warning: %s: %lld sample%s clipped at full scale in the %d-bit output\n",
                          job.output.getFileName().toRawUTF8(), job.report->clippedInOutput,
                          job.report->clippedInOutput == 1 ? "" : "s", job.report->outputBits);
        }
        if (o.quiet && job.ok)
            return;
        progress.clearLine();
        if (job.ok)
            std::printf ("done    %s -> %s%s\n", job.input.getFullPathName().toRawUTF8(), job.output.getFullPathName().toRawUTF8(),
                         job.truncated ? " (the input is truncated: rendered what it holds)" : "");
        else
        {
            std::fflush (stdout);   // in order with the lines before it, where both go to one place
            std::fprintf (stderr, "failed  %s: %s\n", job.input.getFullPathName().toRawUTF8(), problem.toRawUTF8());
        }
        std::fflush (stdout);
    };

    for (;;)
    {
        // Start renders while there is room; instances are made here.
        while (running < o.jobs && next < jobs.size())
        {
            auto& job = *jobs[next++];
            if (job.skip)
            {
                report (job, {});
                continue;
            }
            // A problem found by the checks takes priority, so prepare never runs for that job.
            auto problem = job.problem.isNotEmpty() ? job.problem : prepare (job, o, load);
            if (problem.isNotEmpty())
            {
                // Made on this thread, so deleted here too. The writer goes before the file whose
                // stream it was given.
                job.plugin.reset();
                job.writer.reset();
                job.audioFile.reset();
                report (job, problem);
                continue;
            }

            // Called before the worker starts, on the calling thread.
            job.plugin->prepareToPlay (job.source->sampleRate(), o.blockSize);
            job.state = Job::State::running;
            ++running;
            // The Job lives behind a unique_ptr and o outlives the loop, so both references stay
            // valid until the join.
            job.worker = std::thread ([&job, &o]
            {
                const double total = (double) job.source->length();
                // The callback turns the fraction done into frames, e.g. 0.25 of 48000 gives
                // 12000, stored atomically for the progress poll.
                job.rendered = render (*job.plugin, *job.source, o.blockSize, job.writer.get(), *job.report,
                                       [&job, total] (double f) { job.framesDone = (long long) (f * total); }, job.error, true,
                                       job.dither ? &*job.dither : nullptr);
                job.writer.reset();   // the framework's writers finish their files here
                // Set last, so a done job has already finished its writes and released its writer.
                job.done = true;
            });
        }

        // Ends only when every job has been started and none is still running.
        if (running == 0 && next >= jobs.size())
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));

        // Each file counts the same: finished ones whole, running ones by
        // the share of their frames done.
        double filesDone = 0.0;
        for (auto& job : jobs)
        {
            if (job->state == Job::State::running && job->done)
            {
                // Joined before complete reads rendered and error, and before the plugin is
                // deleted.
                job->worker.join();
                --running;
                report (*job, complete (*job, o));
            }
            if (job->state == Job::State::finished)
                filesDone += 1.0;
            else if (job->state == Job::State::running && job->source->length() > 0)
                filesDone += (double) job->framesDone.load() / (double) job->source->length();
        }
        progress.update (filesDone / (double) jobs.size());
    }

    progress.update (1.0);
    progress.finishLine();

    if (! o.quiet)
    {
        printTable (jobs);
        if (o.enable && o.level >= 1.0f)
            std::printf ("Level 1 adds no bass (the bass amount is 1 - Level); ask for some with --level 0.5, say\n");
    }

    // Any failure gives status 1, even when inputs were also truncated; skipped inputs affect
    // neither status.
    if (failed > 0)
        return 1;
    if (truncated > 0 && ! o.acceptTruncated)
    {
        std::fprintf (stderr, "humbel-render: warning: %d input%s truncated (exit status 2; --accept-truncated makes it 0)\n",
                      truncated, truncated == 1 ? " is" : "s are");
        return 2;
    }
    return 0;
}
}
