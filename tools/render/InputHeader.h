#pragma once

#include <string>
#include <vector>

// What a WAV (RIFF, RF64) or AIFF/AIFF-C file's own header says, read by
// walking its chunks before any of the framework's readers sees the file, and
// whether its samples can be decoded exactly. The framework's readers accept
// headers they then decode wrongly: 12-bit PCM or 16-bit float as noise or
// silence, a data chunk before the fmt chunk as no audio at all.
namespace InputHeader
{
enum class Container { other, wav, aiff };

// Who decodes the samples: the framework's reader, the tool's own reader of
// 64-bit floats (the framework's refuses samples wider than 32 bits), or
// nobody.
enum class Decoder { framework, float64, refused };

struct Header
{
    Container container = Container::other;
    Decoder decoder = Decoder::refused;
    std::string encoding;          // "16-bit PCM", "64-bit float", "A-law"...; empty when unknown
    std::string problem;           // why it is refused, one clause; empty when decodable
    int channels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;         // the bits each sample takes in the file
    bool isFloat = false;
    bool bigEndian = false;
    int bytesPerFrame = 0;
    long long dataOffset = -1;     // where the sample data starts; -1 when no data chunk was found
    long long claimedFrames = 0;   // what the length fields promise
    long long frameworkFrames = 0; // the length the framework's reader reports when it found the same data
    // The length fields hold a value writers put there when they cannot
    // seek back to fill it in (writing to a pipe): 0, 0xFFFFFFFF, or sox's.
    bool lengthUnknown = false;
    // Where the names of a WAV's XML chunks (axml, iXML) with contents are.
    // The tool has no use for their metadata, and the framework's reader
    // would hand any file's to its XML parser, which a crafted document
    // sends into endless recursion; the tool's stream hides them from it.
    std::vector<long long> xmlChunkNames;
};

// Reads the header of the file at path. A file that is neither WAV nor AIFF
// (FLAC, Ogg, anything else) gets Container::other and is left to the
// framework's readers.
Header read (const std::string& path);
}
