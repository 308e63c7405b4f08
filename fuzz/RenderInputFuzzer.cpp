// humbel-render's input reading as the tool calls it: the header checks, the
// real extent of the sample data, and the WAV and AIFF decoding (the
// framework's readers and the tool's own 64-bit float reader), on a file in
// memory reached by path through /proc/self/fd, as stdin is.
// FLAC and Ogg Vorbis decode in the system's libFLAC and libvorbis, which are
// not instrumented: inputs that are neither WAV nor AIFF are left out.
//
// Every input is refused with one line, or read as its header describes it:
// never more frames than the header and the data allow, and every sample the
// one that lies at its place in the data.
#include "InputFile.h"
#include "InputHeader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
bool isWavOrAiff (const std::uint8_t* d, std::size_t size)
{
    auto is = [d] (std::size_t at, const char* tag) { return std::memcmp (d + at, tag, 4) == 0; };
    return size >= 12
           && (((is (0, "RIFF") || is (0, "RF64") || is (0, "BW64") || is (0, "RIFX")) && is (8, "WAVE"))
               || (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC"))));
}

// The sample the header describes at this place, decoded here by hand.
float expectedSample (const InputHeader::Header& h, const std::uint8_t* data, long long frame, int channel)
{
    const int width = h.bitsPerSample / 8;
    const auto* p = data + h.dataOffset + (frame * h.channels + channel) * width;
    std::uint64_t raw = 0;
    for (int b = 0; b < width; ++b)
        raw |= (std::uint64_t) p[h.bigEndian ? width - 1 - b : b] << (8 * b);

    if (h.isFloat && width == 8)
    {
        double value;
        std::memcpy (&value, &raw, 8);
        return (float) value;
    }
    if (h.isFloat)
    {
        float value;
        const auto bits = (std::uint32_t) raw;
        std::memcpy (&value, &bits, 4);
        return value;
    }
    // PCM: WAV's 8-bit samples are unsigned, AIFF's signed.
    auto value = (std::int64_t) raw;
    if (width == 1 && h.container == InputHeader::Container::wav)
        value -= 128;
    else if ((raw >> (8 * width - 1)) != 0)
        value -= (std::int64_t) 1 << (8 * width);
    return (float) std::ldexp ((double) value, 1 - h.bitsPerSample);
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "RenderInputFuzzer: %s\n", what);
    __builtin_trap();
}

bool same (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, 4) == 0;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! isWavOrAiff (data, size))
        return 0;

    static const int fd = ::memfd_create ("render-input", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate (fd, 0) != 0 || ::pwrite (fd, data, size, 0) != (ssize_t) size)
        fail ("cannot fill the memfd");
    const juce::File file ("/proc/self/fd/" + juce::String (fd));
    const auto path = file.getFullPathName().toStdString();

    // Both ways the tool opens files: named, and spooled from stdin.
    const bool fromPipe = (size & 1) != 0;
    juce::String problem;
    const auto source = InputFile::open (file, fromPipe, problem);
    const auto header = InputHeader::read (path);

    if (source == nullptr)
    {
        if (problem.isEmpty() || problem.containsAnyOf ("\r\n"))
            fail ("a refusal that is not one line");
        return 0;
    }

    // Accepted: only what the header check decided could be decoded.
    if (header.decoder == InputHeader::Decoder::refused || header.bytesPerFrame <= 0 || header.dataOffset < 0
        || source->numChannels() != header.channels || source->sampleRate() != header.sampleRate)
        fail ("accepted against the header check, or read as another layout");

    const long long room = std::max (0LL, ((long long) size - header.dataOffset) / header.bytesPerFrame);
    if (source->length() < 0 || source->length() > source->claimedLength() || source->length() > room)
        fail ("more frames than the header or the data allow");
    if (! (fromPipe && header.lengthUnknown) && source->claimedLength() != header.claimedFrames)
        fail ("a length other than the header's");

    juce::AudioBuffer<float> block (header.channels, 1024);
    for (long long done = 0; done < source->length();)
    {
        const int n = (int) std::min<long long> (1024, source->length() - done);
        if (! source->read (block, n))
            fail ("a read failed");
        for (int c = 0; c < header.channels; ++c)
            for (int i = 0; i < n; ++i)
                if (! same (block.getSample (c, i), expectedSample (header, data, done + i, c)))
                    fail ("a sample other than the one at its place in the data");
        done += n;
    }
    return 0;
}
