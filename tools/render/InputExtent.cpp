#include "InputExtent.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace InputExtent
{
namespace
{
uint32_t littleEndian (const unsigned char* p) { return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24; }
uint32_t bigEndian (const unsigned char* p) { return (uint32_t) p[3] | (uint32_t) p[2] << 8 | (uint32_t) p[1] << 16 | (uint32_t) p[0] << 24; }
}

long long sampleDataOffset (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    unsigned char head[12];
    if (! in.read (reinterpret_cast<char*> (head), sizeof (head)))
        return -1;

    const bool riff = (std::memcmp (head, "RIFF", 4) == 0 || std::memcmp (head, "RF64", 4) == 0 || std::memcmp (head, "BW64", 4) == 0)
                      && std::memcmp (head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp (head, "FORM", 4) == 0
                      && (std::memcmp (head + 8, "AIFF", 4) == 0 || std::memcmp (head + 8, "AIFC", 4) == 0);
    if (! riff && ! aiff)
        return -1;

    // Walk the chunks; every chunk before the data one has a true size.
    long long position = 12;
    for (int chunks = 0; chunks < 10000; ++chunks)
    {
        unsigned char chunk[16];
        in.clear();
        in.seekg (position);
        if (! in.read (reinterpret_cast<char*> (chunk), 8))
            return -1;

        const long long size = riff ? littleEndian (chunk + 4) : bigEndian (chunk + 4);

        if (riff && std::memcmp (chunk, "data", 4) == 0)
            return position + 8;

        if (aiff && std::memcmp (chunk, "SSND", 4) == 0)
        {
            if (! in.read (reinterpret_cast<char*> (chunk + 8), 8))
                return -1;
            return position + 16 + bigEndian (chunk + 8);
        }

        position += 8 + size + (size & 1);
    }
    return -1;
}

long long framesPresent (const std::string& path, int bytesPerFrame)
{
    const auto offset = sampleDataOffset (path);
    struct stat info {};
    if (offset < 0 || bytesPerFrame <= 0 || ::stat (path.c_str(), &info) != 0)
        return -1;
    return std::max (0LL, ((long long) info.st_size - offset) / bytesPerFrame);
}
}
