#include "SafeOutputFile.h"
#include "WriteAll.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The signal handler may only use async-signal-safe calls, so the paths it
// removes live in buffers made before any output is open; a slot counts only
// while its flag is set. The table is replaced whole (one pointer), and only
// while no slot is in use, so the handler never sees one half made.
constexpr size_t pathBytes = 4096;
struct PendingTable
{
    explicit PendingTable (int n) : slots (n), paths (new char[(size_t) n * pathBytes]()), set (new volatile std::sig_atomic_t[(size_t) n]()) {}
    const int slots;
    std::unique_ptr<char[]> paths;
    std::unique_ptr<volatile std::sig_atomic_t[]> set;
    char* path (int i) const { return paths.get() + (size_t) i * pathBytes; }
};
std::atomic<PendingTable*> pendingTable { nullptr };
std::mutex tableLock;   // claims and releases happen on several threads in a batch

// SIGQUIT (Ctrl-\) and SIGXFSZ (a file size limit) end the process as
// SIGTERM does, and leave no more behind.
constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ };
volatile std::sig_atomic_t terminalLineOpen = 0;

extern "C" void removePendingAndDie (int signal)
{
    if (const auto* table = pendingTable.load())
        for (int i = 0; i < table->slots; ++i)
            if (table->set[i] != 0)
                ::unlink (table->path (i));

    // A progress bar being redrawn: end its line, so the shell's prompt
    // does not land in the middle of it.
    if (terminalLineOpen != 0)
    {
        const auto ignored = ::write (2, "\n", 1);
        (void) ignored;
    }

    // Die of the same signal, so the caller sees what happened.
    ::signal (signal, SIG_DFL);
    ::raise (signal);
}

PendingTable& table()
{
    if (pendingTable.load() == nullptr)
        pendingTable = new PendingTable (64);
    return *pendingTable.load();
}
}

namespace
{
// Which of them were ignored when the process started (see noteIgnoredSignals).
bool ignoredAtStart[std::size (handledSignals)] = {};
bool startNoted = false;

bool ignoredNow (int s)
{
    struct sigaction current {};
    return ::sigaction (s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
}

void SafeOutputFile::noteIgnoredSignals()
{
    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ignoredAtStart[i] = ignoredNow (handledSignals[i]);
    startNoted = true;
}

void SafeOutputFile::installSignalHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    table();

    struct sigaction action {};
    action.sa_handler = removePendingAndDie;
    sigemptyset (&action.sa_mask);
    for (int s : handledSignals)
        sigaddset (&action.sa_mask, s);   // one handler at a time

    // A signal ignored at start stays ignored: nohup and background jobs of
    // a shell rely on it (SIGHUP, SIGINT), and with SIGXFSZ or SIGPIPE
    // ignored a write fails instead, which the render reports. (The
    // framework's initialisation catches SIGINT even when it was ignored.)
    for (size_t i = 0; i < std::size (handledSignals); ++i)
    {
        const int s = handledSignals[i];
        if (startNoted ? ignoredAtStart[i] : ignoredNow (s))
            ::signal (s, SIG_IGN);
        else
            ::sigaction (s, &action, nullptr);
    }
}

void SafeOutputFile::reserveSlots (int files)
{
    const std::lock_guard<std::mutex> guard (tableLock);
    auto& current = table();
    if (files <= current.slots)
        return;

    for (int i = 0; i < current.slots; ++i)
        if (current.set[i] != 0)
        {
            jassertfalse;   // only before any output is open
            return;
        }

    // The old table is left allocated: a handler running now may still read it.
    pendingTable = new PendingTable (files);
}

namespace
{
int claimSlot (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.getNumBytesAsUTF8() >= pathBytes)
        return -1;

    const std::lock_guard<std::mutex> guard (tableLock);
    auto& t = table();
    for (int i = 0; i < t.slots; ++i)
        if (t.set[i] == 0)
        {
            std::strcpy (t.path (i), path.toRawUTF8());
            t.set[i] = 1;
            return i;
        }
    return -1;
}

void releaseSlot (int& slot)
{
    if (slot >= 0)
    {
        const std::lock_guard<std::mutex> guard (tableLock);
        table().set[slot] = 0;
    }
    slot = -1;
}

bool sameFile (int descriptor, const char* path)
{
    struct stat open {}, named {};
    return ::fstat (descriptor, &open) == 0 && ::lstat (path, &named) == 0
           && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
}

// A buffered, seekable stream over the temporary file's own descriptor, so
// the file written is the one that holds the lock (no second open by name).
class LockedFileStream : public juce::OutputStream
{
public:
    explicit LockedFileStream (SafeOutputFile& f) : owner (f) { buffer.reserve (capacity); }
    ~LockedFileStream() override { flush(); }

    void flush() override
    {
        if (! buffer.empty() && ! writeAll (owner.descriptor, buffer.data(), buffer.size()))
            owner.writeFailed = true;
        buffer.clear();
    }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        flush();
        if (::lseek (owner.descriptor, (off_t) newPosition, SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t size) override
    {
        if (owner.writeFailed)
            return false;

        const auto* bytes = static_cast<const char*> (data);
        if (buffer.size() + size > capacity)
        {
            flush();
            if (size >= capacity)
            {
                if (! writeAll (owner.descriptor, bytes, size))
                    owner.writeFailed = true;
                position += (juce::int64) size;
                return ! owner.writeFailed;
            }
        }
        buffer.insert (buffer.end(), bytes, bytes + size);
        position += (juce::int64) size;
        return ! owner.writeFailed;
    }

private:
    static constexpr size_t capacity = 1 << 16;
    SafeOutputFile& owner;
    std::vector<char> buffer;
    juce::int64 position = 0;
};

void SafeOutputFile::setTerminalLineOpen (bool open)
{
    terminalLineOpen = open ? 1 : 0;
}

namespace
{
// The hidden name's stem, ".NAME.partial-". A long NAME is cut at a
// character boundary and followed by a hash of the whole name, so that the
// partial name fits in the 255 bytes a file name may have, whatever the
// output's name, and still differs from other long names' partial names.
juce::String partialStem (const juce::File& target)
{
    const auto name = target.getFileName().toStdString();
    constexpr size_t longest = 200;
    if (name.size() <= longest)
        return "." + target.getFileName() + SafeOutputFile::partialMarker;

    uint32_t hash = 2166136261u;   // FNV-1a
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;

    size_t cut = longest - 10;
    while (cut > 0 && (static_cast<unsigned char> (name[cut]) & 0xc0) == 0x80)
        --cut;
    char suffix[16];
    std::snprintf (suffix, sizeof (suffix), "~%08x", hash);
    return "." + juce::String::fromUTF8 (name.data(), (int) cut) + juce::String (suffix) + SafeOutputFile::partialMarker;
}
}

SafeOutputFile::SafeOutputFile (const juce::File& t) : target (t)
{
    installSignalHandlers();
    const auto prefix = partialStem (t) + juce::String ((int) ::getpid());

    // A fresh name each time, created exclusively, then locked. A cleaner in
    // another process may lock and remove the new file before this lock is
    // taken; the file named then differs from the one open, so try again.
    // The handlers know the name before the file exists; without a slot for
    // it there is no file.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        temporary = t.getSiblingFile (attempt == 0 ? prefix : prefix + "-" + juce::String (attempt));
        const auto path = temporary.getFullPathName();
        slot = claimSlot (temporary);
        if (slot < 0)
            return;

        const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
        {
            const int error = errno;
            releaseSlot (slot);
            if (error == EEXIST)
                continue;
            return;
        }

        if (::flock (fd, LOCK_EX | LOCK_NB) == 0 && sameFile (fd, path.toRawUTF8()))
        {
            descriptor = fd;
            return;
        }
        releaseSlot (slot);
        ::close (fd);
    }
}

SafeOutputFile::~SafeOutputFile()
{
    if (! committed && descriptor >= 0)
        ::unlink (temporary.getFullPathName().toRawUTF8());
    releaseSlot (slot);
    if (descriptor >= 0)
        ::close (descriptor);
}

std::unique_ptr<juce::OutputStream> SafeOutputFile::createStream()
{
    jassert (isOpen());
    return std::make_unique<LockedFileStream> (*this);
}

bool SafeOutputFile::finish()
{
    finished = descriptor >= 0 && ! writeFailed && ::fsync (descriptor) == 0;
    return finished;
}

bool SafeOutputFile::commit (bool replace)
{
    if (descriptor < 0)
        return false;

    const auto from = temporary.getFullPathName(), to = target.getFullPathName();
    bool ok = finished || finish();
    bool linked = false;

    if (ok)
    {
        // rename(2) itself refuses to put a file in place of a directory; an
        // existing target is replaced only when asked to.
        if (replace)
            ok = ::rename (from.toRawUTF8(), to.toRawUTF8()) == 0;
        else
        {
            ok = ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0;

            // File systems without that flag: a hard link never replaces either.
            if (! ok && (errno == EINVAL || errno == ENOSYS))
                ok = linked = ::link (from.toRawUTF8(), to.toRawUTF8()) == 0;
        }
    }

    if (! ok || linked)
        ::unlink (from.toRawUTF8());

    struct stat info {};
    if (ok && ::fstat (descriptor, &info) == 0)
    {
        committedDevice = info.st_dev;
        committedInode = info.st_ino;
    }
    committed = ok;
    releaseSlot (slot);
    ::close (descriptor);
    descriptor = -1;
    return ok;
}

bool SafeOutputFile::withdraw()
{
    if (! committed)
        return false;
    committed = false;

    // Only the file this object wrote: another may have taken the name since.
    const auto path = target.getFullPathName();
    struct stat named {};
    return ::lstat (path.toRawUTF8(), &named) == 0 && named.st_dev == committedDevice && named.st_ino == committedInode
           && ::unlink (path.toRawUTF8()) == 0;
}

int SafeOutputFile::removeLeftovers (const juce::File& t)
{
    const auto folder = t.getParentDirectory().getFullPathName();
    const auto prefix = partialStem (t).toStdString();

    DIR* dir = ::opendir (folder.toRawUTF8());
    if (dir == nullptr)
        return 0;

    int removed = 0;
    while (auto* entry = ::readdir (dir))
    {
        const std::string name = entry->d_name;
        if (name.compare (0, prefix.size(), prefix) != 0)
            continue;

        const auto path = (folder + "/" + juce::String::fromUTF8 (name.c_str())).toStdString();
        const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;

        struct stat info {};
        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::getuid()
            && ::flock (fd, LOCK_EX | LOCK_NB) == 0 && sameFile (fd, path.c_str())
            && ::unlink (path.c_str()) == 0)
            ++removed;

        ::close (fd);
    }
    ::closedir (dir);
    return removed;
}
