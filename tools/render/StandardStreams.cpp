/*
 * Connects the tool to pipes. Stdin is copied into an unnamed temporary file that can be opened
 * again through /proc, and stdout is wrapped in a buffered, forward-only stream. The stream stores
 * the errno of its first failed write in a variable shared by the whole file, so stdoutWriteError
 * can report it after the stream is deleted.
 */
#include "StandardStreams.h"
#include "WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace StandardStreams
{
namespace
{
int stdoutError = 0;   // errno of the first write to stdout that failed

class StdoutStream : public juce::OutputStream
{
public:
    // Flushing here writes the last buffered bytes, and a failure on them still sets stdoutError.
    ~StdoutStream() override { flush(); }

    void flush() override
    {
        // The buffer is cleared even after a failure, so it does not grow. Once failed is set,
        // write returns false from then on, and EIO stands in when errno is 0.
        if (! buffer.empty() && ! writeAll (1, buffer.data(), buffer.size()))
        {
            failed = true;
            if (stdoutError == 0)
                stdoutError = errno != 0 ? errno : EIO;
        }
        buffer.clear();
    }

    juce::int64 getPosition() override { return position; }
    // Only a "seek" to the current position succeeds, which keeps callers from rewriting earlier
    // bytes.
    bool setPosition (juce::int64 p) override { return p == position; }

    bool write (const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const char*> (data);
        buffer.insert (buffer.end(), bytes, bytes + size);
        position += (juce::int64) size;
        // Bytes are sent once 64 KiB have gathered, or when flush is called.
        if (buffer.size() >= (1 << 16))
            flush();
        return ! failed;
    }

private:
    std::vector<char> buffer;
    juce::int64 position = 0;
    bool failed = false;
};
}

int spoolStdin (std::string& error)
{
    if (::isatty (0))
    {
        error = "the input '-' is stdin, which is a terminal; pipe audio into it";
        return -1;
    }

    const char* tmp = std::getenv ("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";

    // O_TMPFILE makes a file with no name in the folder, readable only by this user (0600).
    int fd = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        // File systems without unnamed files: a named one, unlinked at once.
        auto name = folder + "/.humbel-render-stdin-XXXXXX";
        fd = ::mkostemp (name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink (name.c_str());
    }
    if (fd < 0)
    {
        error = "cannot make a temporary file in " + folder + " for stdin";
        return -1;
    }

    std::vector<char> chunk (1 << 16);
    for (;;)
    {
        const auto n = ::read (0, chunk.data(), chunk.size());
        // A read interrupted by a signal is retried rather than treated as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = "reading stdin failed";
            ::close (fd);
            return -1;
        }
        if (n == 0)
            break;
        if (! writeAll (fd, chunk.data(), (size_t) n))
        {
            error = "cannot keep stdin in " + folder + " (disk full?)";
            ::close (fd);
            return -1;
        }
    }
    return fd;
}

juce::File pathOf (int descriptor)
{
    return juce::File ("/proc/self/fd/" + juce::String (descriptor));
}

std::unique_ptr<juce::OutputStream> stdoutStream()
{
    return std::make_unique<StdoutStream>();
}

int stdoutWriteError()
{
    return stdoutError;
}
}
