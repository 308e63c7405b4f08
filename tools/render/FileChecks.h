#pragma once

#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

// Checks made on the names given, before any work: the tool must never
// replace its own input (whatever path or link names it), a directory, or
// anything but a regular file it is allowed to replace.
namespace FileChecks
{
// The file a path names after following every link.
struct Identity
{
    dev_t device;
    ino_t inode;
    bool operator== (const Identity& other) const { return device == other.device && inode == other.inode; }
};

std::optional<Identity> identityOf (const std::string& path);

// Empty when the input can be read as an audio file: it exists, is a
// regular file (a directory, a named pipe or a device cannot be: they get
// one line saying which) and opens for reading (else the system's reason).
std::string checkInput (const std::string& path);

// Empty when a render may write to `outputs` (each must either not exist or
// be a regular file, and with `force` only). Refuses an output that is the
// input under any name, one that is a link, a directory or another kind of
// file, two outputs that are one file, and outputs whose folder is missing.
std::string checkOutputs (const std::vector<std::string>& outputs, const std::optional<Identity>& input, bool force);

// The same for a batch: no output may be any of its inputs, since one job
// would replace another's input before that job reads it.
std::string checkOutputs (const std::vector<std::string>& outputs, const std::vector<Identity>& inputs, bool force);

// Whether names in this existing folder are compared without case (vfat,
// ext4 with casefold, ...): found by creating a hidden file and looking it up
// with its letters' case swapped. False when the folder cannot be written.
bool foldsCase (const std::string& folder);
}
