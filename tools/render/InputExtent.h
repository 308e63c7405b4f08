#pragma once

#include <string>

// What a WAV or AIFF file really holds. Their headers state the length of
// the sample data, and the framework believes them: a truncated file, or one
// whose header claims 4 GB, reads as silence past the real end. The real
// extent is what lies between the start of the sample data and the end of
// the file.
namespace InputExtent
{
// The byte offset where the sample data starts, from the file's own chunk
// list (RIFF, RF64, BW64, AIFF or AIFC); -1 for other formats or when no data
// chunk is found.
long long sampleDataOffset (const std::string& path);

// Whole frames present in the file from the data offset on; -1 when the
// offset is unknown.
long long framesPresent (const std::string& path, int bytesPerFrame);
}
