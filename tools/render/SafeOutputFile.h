#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <sys/types.h>

// Writing to a hidden temporary file beside the target and renaming it over
// the target at the end, so a failure or an interruption never leaves a
// truncated file under the requested name.
//
// The temporary file is created new (never an existing name) and holds an
// exclusive flock while this object lives. SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE and SIGXFSZ remove it; after a SIGKILL or a crash it stays behind,
// still named ".<target>.partial-…" (a long target name shortened), and the
// next render to the same target removes it: a partial file whose lock can be
// taken belongs to no running render.
class SafeOutputFile
{
public:
    explicit SafeOutputFile (const juce::File& target);
    ~SafeOutputFile();   // removes the temporary file unless committed

    bool isOpen() const { return descriptor >= 0; }
    const juce::File& getTemporary() const { return temporary; }

    // A stream writing into the temporary file (seekable, buffered). It must
    // be deleted before commit(); write errors are remembered here.
    std::unique_ptr<juce::OutputStream> createStream();

    // Whether every write succeeded and the data reached the disk (fsync).
    // Call for every output before committing any, so that none takes its
    // name when another failed.
    bool finish();

    // Renames the finished temporary file to the target; with replace false
    // an existing target is left alone. False with the temporary file
    // removed if that or finish() failed.
    bool commit (bool replace);

    // Removes the committed file again, if its name still holds this very
    // file: for the first of two outputs when the second could not take
    // its name. (A file it replaced is gone either way.)
    bool withdraw();

    // Removes the partial files that earlier renders to this target left
    // behind: regular files of this user whose lock is free. Returns how many.
    static int removeLeftovers (const juce::File& target);

    static constexpr const char* partialMarker = ".partial-";

    // The handlers of those signals; installed by the first instance, or here.
    // Signals ignored at start are left ignored.
    static void installSignalHandlers();

    // Notes which of them are ignored; call first in main, before the
    // framework is initialised (it catches SIGINT, ignored or not).
    static void noteIgnoredSignals();

    // Room for this many partial files open at once (64 without a call);
    // call before any is open. Without room an instance does not open.
    static void reserveSlots (int files);

    // Whether a line on the terminal (stderr) is unfinished: the handlers
    // then end it before the process dies.
    static void setTerminalLineOpen (bool open);

private:
    juce::File target, temporary;
    int descriptor = -1;
    int slot = -1;
    bool committed = false;
    bool writeFailed = false;
    bool finished = false;
    dev_t committedDevice = 0;
    ino_t committedInode = 0;

    friend class LockedFileStream;
    JUCE_DECLARE_NON_COPYABLE (SafeOutputFile)
};
