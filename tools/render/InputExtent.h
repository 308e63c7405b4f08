#pragma once

#include <string>

// What a WAV, AIFF or FLAC file really holds. Their headers state the length of
// the sample data, and the framework believes them: a truncated file, or one
// whose header claims 4 GB, reads as silence past the real end. The real
// extent is what lies between the start of the sample data and the end of
// the file.
namespace InputExtent
{
// The byte offset where the sample data starts, from the file's own chunk
// list (RIFF, RF64, AIFF or AIFC; see InputHeader); -1 for other formats or
// when no data chunk is found.
long long sampleDataOffset (const std::string& path);

// Whole frames present in the file from the data offset on; -1 when the
// offset is unknown.
long long framesPresent (const std::string& path, int bytesPerFrame);

// For a FLAC file whose stream header claims `claimed` frames: how many can
// really be decoded (a cut file ends early; its decoder would only report
// silence). Found by seeking, so it costs a few frames of decoding, not a
// pass over the file. -1 when the file is not FLAC.
long long flacFramesDecodable (const std::string& path, long long claimed);
}
