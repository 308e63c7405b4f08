/*
 * Passes every call straight to the source; read additionally overwrites the four name bytes of
 * each listed chunk that fall within the bytes just read.
 */
#include "HiddenChunksStream.h"

#include <algorithm>

HiddenChunksStream::HiddenChunksStream (std::unique_ptr<juce::InputStream> s, std::vector<long long> chunkNames)
    : source (std::move (s)), names (std::move (chunkNames))
{
}

int HiddenChunksStream::read (void* destination, int bytes)
{
    const long long start = source->getPosition();
    const int got = source->read (destination, bytes);
    auto* out = static_cast<char*> (destination);
    static const char junk[] = { 'J', 'U', 'N', 'K' };

    for (const long long name : names)
        for (long long i = std::max (name, start); i < std::min (name + 4, start + got); ++i)
            out[i - start] = junk[i - name];

    return got;
}
