#include "InputHeader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace InputHeader
{
namespace
{
uint16_t le16 (const unsigned char* p) { return (uint16_t) (p[0] | p[1] << 8); }
uint32_t le32 (const unsigned char* p) { return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24; }
uint64_t le64 (const unsigned char* p) { return (uint64_t) le32 (p) | (uint64_t) le32 (p + 4) << 32; }
uint16_t be16 (const unsigned char* p) { return (uint16_t) (p[0] << 8 | p[1]); }
uint32_t be32 (const unsigned char* p) { return (uint32_t) p[3] | (uint32_t) p[2] << 8 | (uint32_t) p[1] << 16 | (uint32_t) p[0] << 24; }
bool is (const unsigned char* p, const char* tag) { return std::memcmp (p, tag, 4) == 0; }

std::string format (const char* pattern, long long a, long long b = 0, long long c = 0)
{
    char text[160];
    std::snprintf (text, sizeof (text), pattern, a, b, c);
    return text;
}

struct File
{
    explicit File (const std::string& path) : in (path, std::ios::binary)
    {
        in.seekg (0, std::ios::end);
        size = in ? (long long) in.tellg() : -1;
    }

    bool readAt (long long position, unsigned char* into, int n)
    {
        if (position < 0 || position + n > size)
            return false;
        in.clear();
        in.seekg (position);
        return (bool) in.read (reinterpret_cast<char*> (into), n);
    }

    std::ifstream in;
    long long size = -1;
};

std::string chunkName (const unsigned char* id)
{
    std::string name;
    for (int i = 0; i < 4; ++i)
        name += id[i] >= 0x20 && id[i] < 0x7f ? (char) id[i] : '?';
    while (! name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string wavCodingName (int tag, int bits)
{
    switch (tag)
    {
        case 0x0001: return format ("%lld-bit PCM", bits);
        case 0x0002: return "Microsoft ADPCM";
        case 0x0003: return format ("%lld-bit float", bits);
        case 0x0006: return "A-law";
        case 0x0007: return "\xc2\xb5-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0050: return "MPEG audio";
        case 0x0055: return "MP3";
        case 0x2000: return "AC-3";
        case 0xf1ac: return "FLAC";
        default: break;
    }
    if (tag >= 0x674f && tag <= 0x6771)
        return "Ogg Vorbis";
    return format ("format tag 0x%04llX", tag);
}

Header refused (Header h, const std::string& problem)
{
    h.decoder = Decoder::refused;
    h.problem = problem;
    return h;
}

// Chunks the framework's WAV reader parses; past any other of size 0 it
// stops looking, so the walk here stops there too.
bool parsedByTheFramework (const unsigned char* id)
{
    for (const char* tag : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
        if (is (id, tag))
            return true;
    return false;
}

// Chunks the framework's readers copy into a buffer of the size their header
// gives: one that runs past the end of the file is refused (a cut or broken
// file). Past any other the walk ends, as theirs does; only the sample data
// may be cut (that is a truncation, handled as such).
bool sizedByItsHeader (const unsigned char* id)
{
    for (const char* tag : { "fmt ", "COMM", "bext", "smpl", "inst", "INST", "cue " })
        if (is (id, tag))
            return true;
    return false;
}

// Chunks whose entries the framework's AIFF reader reads one by one, as many
// as the chunk's count says, past the chunk's end if need be, keeping three
// or four metadata values for each: a count of 65535 in a few bytes costs it
// a second and 200,000 values. The count must fit the chunk.
bool countedByItsHeader (const unsigned char* id)
{
    return is (id, "MARK") || is (id, "COMT");
}

// A walk gives up after this many chunks (minimal ones take 8 bytes each:
// no real file comes near it).
constexpr int maxChunks = 100000;

// Reads the header of the chunk at position. The framework's readers still
// read one cut by the end of the file: its name, and the size they cannot
// read whole as 0. Only the sound data chunk changes what they decode, so a
// cut header is returned only for that one, with a size of 0.
bool readChunkHeader (File& file, long long position, unsigned char* chunk, const char* soundChunk, bool& cut)
{
    cut = false;
    if (file.readAt (position, chunk, 8))
        return true;
    if (! file.readAt (position, chunk, 4) || ! is (chunk, soundChunk))
        return false;
    std::memset (chunk + 4, 0, 4);
    cut = true;
    return true;
}

Header readWav (File& file, const unsigned char* head)
{
    Header h;
    h.container = Container::wav;

    if (is (head, "RIFX"))
        return refused (h, "big-endian WAV (RIFX) is not supported");
    if (is (head, "BW64"))
        return refused (h, "BW64 WAV is not supported; RF64 and RIFF WAV are");

    const bool rf64 = is (head, "RF64");
    long long position = 12;
    long long end = 8 + (long long) le32 (head + 4);   // the framework's reader stops here
    uint64_t ds64Data = 0;

    unsigned char chunk[40];
    if (rf64)
    {
        if (! file.readAt (12, chunk, 8) || ! is (chunk, "ds64") || le32 (chunk + 4) < 28 || ! file.readAt (20, chunk + 8, 16))
            return refused (h, "malformed RF64 WAV: it does not begin with a ds64 chunk");
        end = 8 + (long long) std::min<uint64_t> (le64 (chunk + 8), (uint64_t) 1 << 60);
        ds64Data = le64 (chunk + 16);
        const uint32_t size = le32 (chunk + 4);
        position = 20 + (long long) size + (size & 1);
    }

    bool haveFormat = false, dataBeforeFormat = false;
    std::string emptyChunk;   // the walk ended there
    int tag = 0, blockAlign = 0;
    uint32_t dataSize = 0;

    int chunks = 0;
    for (; chunks < maxChunks && position < end; ++chunks)
    {
        bool cut;
        if (! readChunkHeader (file, position, chunk, "data", cut))
            break;
        const uint32_t size = le32 (chunk + 4);
        const long long contents = cut ? file.size : position + 8;
        long long next = contents + size + (size & 1);
        // Even one that runs past the end: the framework reads what is there.
        if ((is (chunk, "axml") || is (chunk, "iXML")) && size > 0)
            h.xmlChunkNames.push_back (position);
        // RF64's data chunk ends where ds64 says, as the framework's reader reads it.
        if (rf64 && is (chunk, "data") && (int64_t) ds64Data > 0)
            next = contents + (long long) std::min<uint64_t> (ds64Data + (ds64Data & 1), (uint64_t) 1 << 60);

        if (size == 0 && ! parsedByTheFramework (chunk))
        {
            emptyChunk = chunkName (chunk);
            break;
        }
        if (is (chunk, "data"))
        {
            if (h.dataOffset >= 0)
                return refused (h, "malformed WAV: it has two data chunks");
            dataBeforeFormat = ! haveFormat;
            h.dataOffset = contents;
            dataSize = size;
            if (next > file.size)
                break;   // the data runs to the end of the file (or past it: cut)
        }
        else if (contents + size > file.size)
        {
            if (sizedByItsHeader (chunk))
                return refused (h, "malformed or cut WAV: its " + chunkName (chunk) + " chunk runs past the end of the file");
            break;
        }
        else if (is (chunk, "fmt "))
        {
            if (haveFormat)
                return refused (h, "malformed WAV: it has two fmt chunks");
            if (size < 16 || ! file.readAt (contents, chunk, size >= 40 ? 40 : 16))
                return refused (h, format ("malformed WAV: a fmt chunk of %lld bytes", size));
            haveFormat = true;
            tag = le16 (chunk);
            h.channels = le16 (chunk + 2);
            h.sampleRate = (double) (int32_t) le32 (chunk + 4);
            blockAlign = le16 (chunk + 12);
            h.bitsPerSample = le16 (chunk + 14);

            if (tag == 0xfffe)
            {
                // The sub-format GUID's first two bytes are a format tag when
                // the rest is the standard tail.
                static const unsigned char tail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
                if (size < 40)
                    return refused (h, format ("malformed WAV: an extensible fmt chunk of %lld bytes", size));
                if (std::memcmp (chunk + 26, tail, sizeof (tail)) != 0)
                    return refused (h, "WAV of an unknown extensible sub-format is not supported");
                tag = le16 (chunk + 24);
            }
        }

        position = next;
    }

    // The framework's reader walks on; the hidden chunks must be all it meets.
    if (chunks == maxChunks && position < end && position + 8 <= file.size)
        return refused (h, format ("malformed WAV: more than %lld chunks", (long long) maxChunks));

    if (! haveFormat)
        return refused (h, h.dataOffset >= 0 ? "malformed WAV: its data chunk comes before its fmt chunk" : "malformed WAV: it has no fmt chunk");

    h.encoding = wavCodingName (tag, h.bitsPerSample);
    h.isFloat = tag == 3;

    if (dataBeforeFormat)
        return refused (h, "malformed " + h.encoding + " WAV: its data chunk comes before its fmt chunk");
    if (h.dataOffset < 0)
        return refused (h, "malformed " + h.encoding + " WAV: it has no data chunk"
                               + (emptyChunk.empty() ? std::string() : " before an empty '" + emptyChunk + "' chunk"));

    const int bits = h.bitsPerSample;
    if (tag == 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refused (h, h.encoding + " WAV is not supported (PCM WAV has 8, 16, 24 or 32 bits per sample)");
    if (tag == 3 && bits != 32 && bits != 64)
        return refused (h, h.encoding + " WAV is not supported (float WAV has 32 or 64 bits per sample)");
    if (tag != 1 && tag != 3)
        return refused (h, h.encoding + " WAV is not supported; decode it to PCM first (sox can)");
    if (h.channels == 0)
        return refused (h, "malformed " + h.encoding + " WAV: it has no channels");

    h.bytesPerFrame = h.channels * bits / 8;
    if (blockAlign != h.bytesPerFrame)
        return refused (h, "malformed " + h.encoding + format (" WAV: a block align of %lld bytes for %lld channels, not %lld",
                                                              blockAlign, h.channels, h.bytesPerFrame));

    // RF64 keeps the length in ds64, as the framework's reader reads it.
    const uint64_t bytes = rf64 ? ds64Data : dataSize;
    h.claimedFrames = (long long) std::min<uint64_t> (bytes / (uint64_t) h.bytesPerFrame, (uint64_t) 1 << 60);
    h.frameworkFrames = rf64 ? (long long) ds64Data / h.bytesPerFrame : (long long) dataSize / h.bytesPerFrame;
    h.lengthUnknown = rf64 ? (ds64Data == 0 || ds64Data == ~(uint64_t) 0)
                           : (dataSize == 0 || dataSize == 0xffffffffu || dataSize == 0x7fffffffu || dataSize == 0x7ffff000u);
    h.decoder = bits == 64 ? Decoder::float64 : Decoder::framework;
    return h;
}

// The 80-bit extended float of AIFF's sample rate.
double extendedToDouble (const unsigned char* p)
{
    const int exponent = ((p[0] & 0x7f) << 8 | p[1]) - 16383;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | p[2 + i];
    const double value = std::ldexp ((double) mantissa, exponent - 63);
    return (p[0] & 0x80) != 0 ? -value : value;
}

std::string aiffCodingName (const unsigned char* type, int bits)
{
    if (is (type, "NONE") || is (type, "twos") || is (type, "sowt"))
        return format ("%lld-bit PCM", bits);
    if (is (type, "fl32") || is (type, "FL32"))
        return "32-bit float";
    if (is (type, "fl64") || is (type, "FL64"))
        return "64-bit float";
    if (is (type, "ulaw") || is (type, "ULAW"))
        return "\xc2\xb5-law";
    if (is (type, "alaw") || is (type, "ALAW"))
        return "A-law";
    if (is (type, "ima4"))
        return "IMA ADPCM";
    return "compression '" + chunkName (type) + "'";
}

Header readAiff (File& file, const unsigned char* head)
{
    Header h;
    h.container = Container::aiff;
    h.bigEndian = true;
    const bool aifc = is (head + 8, "AIFC");

    // The framework's reader reads the FORM size as signed and stops there.
    const long long end = 8 + (long long) (int32_t) be32 (head + 4);
    long long position = 12;
    bool haveCommon = false, soundBeforeCommon = false;
    unsigned char type[4] = { 'N', 'O', 'N', 'E' };
    uint32_t frames = 0, soundSize = 0, soundOffset = 0;
    unsigned char chunk[40];

    for (int chunks = 0; chunks < maxChunks && position < end; ++chunks)
    {
        bool cut;
        if (! readChunkHeader (file, position, chunk, "SSND", cut))
            break;
        const uint32_t size = be32 (chunk + 4);
        const long long contents = cut ? file.size : position + 8;
        const long long next = contents + size + (size & 1);

        if (is (chunk, "SSND"))
        {
            if (h.dataOffset >= 0)
                return refused (h, "malformed AIFF: it has two SSND chunks");
            if (size < 8 || ! file.readAt (contents, chunk, 8))
                return refused (h, format ("malformed AIFF: an SSND chunk of %lld bytes", size));
            soundBeforeCommon = ! haveCommon;
            soundOffset = be32 (chunk);
            soundSize = size;
            if (soundOffset > size - 8)
                return refused (h, format ("malformed AIFF: a sample data offset of %lld in an SSND chunk of %lld bytes", soundOffset, size));
            h.dataOffset = contents + 8 + soundOffset;
            if (next > file.size)
                break;
        }
        else if (contents + size > file.size)
        {
            if (sizedByItsHeader (chunk) || countedByItsHeader (chunk))
                return refused (h, "malformed or cut AIFF: its " + chunkName (chunk) + " chunk runs past the end of the file");
            break;
        }
        else if (countedByItsHeader (chunk))
        {
            // Every marker and every comment takes at least 8 bytes.
            if (size < 2 || ! file.readAt (contents, chunk + 8, 2) || 2 + 8 * (long long) be16 (chunk + 8) > (long long) size)
                return refused (h, "malformed AIFF: its " + chunkName (chunk)
                                       + format (" chunk counts %lld entries in %lld bytes", size < 2 ? 0 : be16 (chunk + 8), size));
        }
        else if (is (chunk, "FVER"))
        {
            if (size < 4 || ! file.readAt (contents, chunk, 4) || (be32 (chunk) != 0 && be32 (chunk) != 0xa2805140u))
                return refused (h, "AIFF-C of an unknown version is not supported");
        }
        else if (is (chunk, "COMM"))
        {
            if (haveCommon)
                return refused (h, "malformed AIFF: it has two COMM chunks");
            if (size < 18 || ! file.readAt (contents, chunk, size >= 22 ? 22 : 18))
                return refused (h, format ("malformed AIFF: a COMM chunk of %lld bytes", size));
            haveCommon = true;
            h.channels = be16 (chunk);
            frames = be32 (chunk + 2);
            h.bitsPerSample = be16 (chunk + 6);
            h.sampleRate = extendedToDouble (chunk + 8);
            // Shorter COMM chunks have no compression type, even in AIFF-C
            // (as the framework's reader reads them).
            if (size > 18)
            {
                if (size < 22)
                    return refused (h, format ("malformed AIFF: a COMM chunk of %lld bytes", size));
                std::memcpy (type, chunk + 18, 4);
            }
        }

        position = next;
    }

    if (! haveCommon)
        return refused (h, h.dataOffset >= 0 ? "malformed AIFF: its SSND chunk comes before its COMM chunk" : "malformed AIFF: it has no COMM chunk");

    h.encoding = aiffCodingName (type, h.bitsPerSample);
    const bool pcm = is (type, "NONE") || is (type, "twos") || is (type, "sowt");
    const bool float32 = is (type, "fl32") || is (type, "FL32");
    const bool float64 = is (type, "fl64") || is (type, "FL64");
    h.isFloat = float32 || float64;
    h.bigEndian = ! is (type, "sowt");
    const char* kind = aifc ? "AIFF-C" : "AIFF";

    if (soundBeforeCommon)
        return refused (h, "malformed " + h.encoding + " " + kind + ": its SSND chunk comes before its COMM chunk");
    if (h.dataOffset < 0)
        return refused (h, "malformed " + h.encoding + " " + kind + ": it has no SSND chunk");

    const int bits = h.bitsPerSample;
    if (pcm && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refused (h, h.encoding + " " + kind + " is not supported (8, 16, 24 or 32 bits per sample are)");
    if ((float32 && bits != 32) || (float64 && bits != 64))
        return refused (h, "malformed AIFF-C: " + h.encoding + format (" samples declared as %lld bits", bits));
    if (! pcm && ! float32 && ! float64)
        return refused (h, h.encoding + " " + kind + " is not supported; decode it to PCM first (sox can)");
    if (h.channels == 0)
        return refused (h, "malformed " + h.encoding + " " + kind + ": it has no channels");
    if (! (h.sampleRate >= 1.0 && h.sampleRate < 1.0e9) || h.sampleRate != std::floor (h.sampleRate))
        return refused (h, h.encoding + " " + kind + " at a sample rate that is not a whole number of Hz is not supported");

    h.bytesPerFrame = h.channels * bits / 8;
    // The data is what both the frame count and the SSND chunk allow.
    h.claimedFrames = std::min<long long> (frames, (long long) (soundSize - 8 - soundOffset) / h.bytesPerFrame);
    h.frameworkFrames = std::min<long long> ((int32_t) frames, (long long) soundSize / h.bytesPerFrame);
    // sox writes 0x7f000000 bytes' worth of frames when it cannot seek back.
    h.lengthUnknown = frames == 0 || frames == 0xffffffffu || frames == 0x7fffffffu
                      || (uint64_t) frames == 0x7f000000u / (uint64_t) h.bytesPerFrame;
    h.decoder = float64 ? Decoder::float64 : Decoder::framework;
    return h;
}
}

Header read (const std::string& path)
{
    File file (path);
    unsigned char head[12];
    if (! file.readAt (0, head, 12))
        return {};

    if ((is (head, "RIFF") || is (head, "RF64") || is (head, "BW64") || is (head, "RIFX")) && is (head + 8, "WAVE"))
        return readWav (file, head);
    if (is (head, "FORM") && (is (head + 8, "AIFF") || is (head + 8, "AIFC")))
        return readAiff (file, head);
    return {};
}
}
