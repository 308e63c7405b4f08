#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Writes every byte to a file descriptor, retrying short writes and
// interrupted calls; false when the descriptor refuses (disk full, pipe
// closed).
inline bool writeAll (int descriptor, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto n = ::write (descriptor, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (std::size_t) n;
    }
    return true;
}
