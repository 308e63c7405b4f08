/*
 * Checks the paths a render is given before any work. Inputs must be readable regular files.
 * Outputs must sit in an existing folder and be either new or a replaceable regular file that is
 * neither an input nor another output. Files are told apart by device and inode from stat, which
 * follows links, while lstat shows what an output name itself is. foldsCase probes a folder by
 * creating a hidden file and then removing it.
 */
#include "FileChecks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileChecks
{
namespace
{
// Gives the folder to stat for an output: "a/b.wav" gives "a", "/b.wav" gives "/", and a bare
// "b.wav" gives ".".
std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr (0, slash);
}

std::string lowerCase (std::string s)
{
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return s;
}

// Only shapes the wording of refusals; stat never reports a link, and the lstat caller tests
// S_ISLNK before calling this.
const char* kindOf (mode_t mode)
{
    if (S_ISDIR (mode))  return "is a directory";
    if (S_ISFIFO (mode)) return "is a named pipe (FIFO), not a regular file";
    if (S_ISSOCK (mode)) return "is a socket, not a regular file";
    if (S_ISCHR (mode) || S_ISBLK (mode)) return "is a device, not a regular file";
    return "is not a regular file";
}
}

// An empty path or any stat failure, such as a missing file or a dangling link, gives no identity.
std::optional<Identity> identityOf (const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat (path.c_str(), &info) != 0)
        return std::nullopt;
    return Identity { info.st_dev, info.st_ino };
}

std::string checkInput (const std::string& path)
{
    if (path.empty())
        return "the input file name is empty";

    struct stat info {};
    if (::stat (path.c_str(), &info) != 0)
        return "no such file: " + path;
    // Tested before the general case so that the refusal says why a pipe cannot be used.
    if (S_ISFIFO (info.st_mode))
        return path + " " + kindOf (info.st_mode) + "; humbel-render reads regular files only, as it needs to seek";
    if (! S_ISREG (info.st_mode))
        return path + " " + kindOf (info.st_mode);

    // The system's reason, as sox gives it ("Permission denied"), rather
    // than the readers' "not an audio file".
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The descriptor is closed at once; opening it only lets a refusal carry errno's text, such as
    // a permission denial.
    if (fd < 0)
        return "cannot read " + path + ": " + std::strerror (errno);
    ::close (fd);
    return {};
}

std::string checkOutputs (const std::vector<std::string>& outputs, const std::optional<Identity>& input, bool force)
{
    // Without a known input identity the list stays empty, so only the output checks apply.
    std::vector<Identity> inputs;
    if (input)
        inputs.push_back (*input);
    return checkOutputs (outputs, inputs, force);
}

std::string checkOutputs (const std::vector<std::string>& outputs, const std::vector<Identity>& inputs, bool force)
{
    // The outputs by name: case is ignored, as some file systems do.
    if (outputs.size() == 2 && lowerCase (outputs[0]) == lowerCase (outputs[1]))
        return "the output " + outputs[0] + " would be overwritten by its own picture; choose a name that does not end in .png";

    std::optional<Identity> seen;
    for (const auto& path : outputs)
    {
        if (path.empty())
            return "the output file name is empty";

        struct stat folder {};
        if (::stat (folderOf (path).c_str(), &folder) != 0 || ! S_ISDIR (folder.st_mode))
            return "no such folder for the output: " + folderOf (path);

        struct stat link {};
        if (::lstat (path.c_str(), &link) != 0)
            continue;   // a new file

        // Following links here catches a link pointing at an input before the link itself is
        // refused below.
        const auto identity = identityOf (path);
        for (const auto& input : inputs)
            if (identity && *identity == input)
                return "the output " + path + " would overwrite " + (inputs.size() == 1 ? "the input" : "an input of this batch");
        // seen holds only the previous output's identity, so this compares each output with the
        // one before it.
        if (seen && identity && *identity == *seen)
            return "the outputs " + outputs[0] + " and " + path + " are the same file";
        seen = identity;

        // A dangling link also ends here, since lstat succeeded but identityOf found nothing.
        if (S_ISLNK (link.st_mode))
            return path + " is a symbolic link; name the file itself (a link is never replaced)";
        if (! S_ISREG (link.st_mode))
            return path + " " + kindOf (link.st_mode) + "; only a regular file can be replaced";
        if (! force)
            return path + " exists; use --force to replace it";
    }
    return {};
}

bool foldsCase (const std::string& folder)
{
    // A new name with both cases, then the same name with each letter's case
    // swapped: on a folding file system both name one file. (Only whether the
    // swapped name exists tells: FUSE file systems such as fusefat give the
    // two names different inode numbers.)
    const auto suffix = std::to_string ((long) ::getpid());
    const auto probe = folder + "/.Humbel-Case-Probe-" + suffix, swapped = folder + "/.hUMBEL-cASE-pROBE-" + suffix;
    // O_EXCL makes the probe a new file, so an existing name or a folder that cannot be written
    // gives false; O_NOFOLLOW keeps the open from going through a link.
    const int fd = ::open (probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    struct stat other {};
    // Any entry under the swapped name, even a link, counts as folding; the probe is then closed
    // and removed either way.
    const bool folds = ::lstat (swapped.c_str(), &other) == 0;
    ::close (fd);
    ::unlink (probe.c_str());
    return folds;
}
}
