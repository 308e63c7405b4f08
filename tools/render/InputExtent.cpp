/*
 * Measures how much sample data a file really holds. For WAV and AIFF it uses the data offset from
 * InputHeader's chunk walk and the file size. For FLAC it makes probing seeks on a libFLAC decoder
 * whose callbacks discard every decoded frame and ignore errors.
 */
#include "InputExtent.h"

#include "InputHeader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace InputExtent
{
namespace
{
FLAC__StreamDecoderWriteStatus discardFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
}

long long sampleDataOffset (const std::string& path)
{
    return InputHeader::read (path).dataOffset;
}

long long framesPresent (const std::string& path, int bytesPerFrame)
{
    const auto offset = sampleDataOffset (path);
    struct stat info {};
    if (offset < 0 || bytesPerFrame <= 0 || ::stat (path.c_str(), &info) != 0)
        return -1;
    // A 1044-byte file with data at 44 and 4-byte frames holds 250 frames; an offset past the end
    // gives 0.
    return std::max (0LL, ((long long) info.st_size - offset) / bytesPerFrame);
}

long long flacFramesDecodable (const std::string& path, long long claimed)
{
    std::ifstream in (path, std::ios::binary);
    char magic[4] = {};
    if (claimed <= 0 || ! in.read (magic, 4) || std::memcmp (magic, "fLaC", 4) != 0)
        return -1;

    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return -1;
    if (FLAC__stream_decoder_init_file (decoder, path.c_str(), discardFrame, nullptr, ignoreError, nullptr)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        FLAC__stream_decoder_delete (decoder);
        return -1;
    }

    // Seeking to a frame decodes it; it fails past the last whole frame.
    auto decodable = [decoder] (long long frame)
    {
        if (FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) frame))
            return true;
        if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
            FLAC__stream_decoder_flush (decoder);
        return false;
    };

    long long result = claimed;
    // If the last claimed frame decodes, the claim holds and no search is needed.
    if (! decodable (claimed - 1))
    {
        // good is always decodable (or -1) and bad never is; with a claim of 1000 and frames 0 to
        // 599 decodable, the search ends at good 599, giving 600.
        long long good = -1, bad = claimed - 1;
        while (bad - good > 1)
        {
            const auto middle = good + (bad - good) / 2;
            (decodable (middle) ? good : bad) = middle;
        }
        result = good + 1;
    }

    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
    return result;
}
}
