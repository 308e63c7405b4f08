/*
 * Writes a WAV or RF64 header in the constructor, sized from the promised frame count. Each later
 * block of left-justified integers or float bits is packed into little-endian bytes and passed
 * straight to the stream. write refuses any block that would go past the promised length, and the
 * destructor adds the RIFF pad byte only when the data is complete.
 */
#include "WavWriter.h"

namespace
{
void put16 (juce::OutputStream& out, int v) { out.writeShort ((short) v); }
void put32 (juce::OutputStream& out, uint32_t v) { out.writeInt ((int) v); }
void putTag (juce::OutputStream& out, const char* tag) { out.write (tag, 4); }
}

WavWriter::WavWriter (juce::OutputStream* stream, double rate, int channels, int bits, long long length)
    : juce::AudioFormatWriter (stream, "WAV file", rate, (unsigned int) channels, (unsigned int) bits), frames (length)
{
    usesFloatingPointData = bits == 32;
    // 16-bit stereo or mono keeps the plain PCM tag, while 24-bit integer data or more than two
    // channels takes the extensible form.
    const bool extensible = ! usesFloatingPointData && (bits > 16 || channels > 2);

    const int blockAlign = channels * bits / 8;
    const auto dataBytes = (uint64_t) frames * (uint64_t) blockAlign;
    // RIFF pads odd-sized data to an even length: one mono 24-bit frame gives blockAlign 3,
    // dataBytes 3 and padded 4.
    const auto padded = dataBytes + (dataBytes & 1);
    // Float counts fmt (8+18) and fact (8+4) together as 38 bytes; extensible is 48 and plain is
    // 24.
    const uint64_t formatChunk = usesFloatingPointData ? 8 + 18 + 8 + 4   // with its fact chunk
                                 : extensible ? 8 + 40 : 8 + 16;
    // This counts "WAVE", the format (and fact) chunks, the data header and the padded data, which
    // is everything after the first 8 bytes.
    const uint64_t riffBytes = 4 + formatChunk + 8 + padded;
    // The 36 is the ds64 chunk (8-byte header plus 28) that RF64 adds, so the switch happens when
    // the total including it would not fit in 32 bits.
    const bool rf64 = riffBytes + 36 > 0xffffffffull;

    auto& out = *output;
    if (rf64)
    {
        putTag (out, "RF64");
        put32 (out, 0xffffffffu);
        putTag (out, "WAVE");
        putTag (out, "ds64");
        put32 (out, 28);
        out.writeInt64 ((juce::int64) (riffBytes + 36));
        out.writeInt64 ((juce::int64) dataBytes);
        out.writeInt64 ((juce::int64) frames);
        put32 (out, 0);   // no table
    }
    else
    {
        putTag (out, "RIFF");
        put32 (out, (uint32_t) riffBytes);
        putTag (out, "WAVE");
    }

    putTag (out, "fmt ");
    // The size excludes the chunk's own 8-byte header and, for float, the 12-byte fact chunk: 38 -
    // 20 = 18.
    put32 (out, (uint32_t) formatChunk - (usesFloatingPointData ? 20 : 8));
    put16 (out, usesFloatingPointData ? 3 : extensible ? 0xfffe : 1);
    put16 (out, channels);
    put32 (out, (uint32_t) rate);
    // This is the byte rate: for example, 48000 × 6 = 288000 for 24-bit stereo.
    put32 (out, (uint32_t) rate * (uint32_t) blockAlign);
    put16 (out, blockAlign);
    put16 (out, bits);

    if (usesFloatingPointData)
    {
        put16 (out, 0);   // no extension
        putTag (out, "fact");
        put32 (out, 4);
        // In RF64 the real frame count is in ds64, so fact holds the all-ones placeholder.
        put32 (out, rf64 ? 0xffffffffu : (uint32_t) frames);
    }
    else if (extensible)
    {
        // The cbSize field is 22, the bytes of extension that follow.
        put16 (out, 22);
        put16 (out, bits);                        // valid bits
        put32 (out, channels == 1 ? 0x4 : 0x3);   // front centre; front left and right
        put32 (out, 1);                           // the PCM sub-format GUID: the tag, then the fixed tail
        const unsigned char guidTail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.write (guidTail, sizeof (guidTail));
    }

    putTag (out, "data");
    // As in fact, RF64 puts the real size in ds64.
    put32 (out, rf64 ? 0xffffffffu : (uint32_t) dataBytes);
}

WavWriter::~WavWriter()
{
    // The pad byte goes out only after a complete write, matching the padded size promised in the
    // header.
    const auto dataBytes = (uint64_t) written * numChannels * bitsPerSample / 8;
    if (isComplete() && (dataBytes & 1) != 0)
        output->writeByte (0);
}

bool WavWriter::write (const int** samples, int n)
{
    // A block that would pass the promised length writes nothing and marks the writer failed for
    // good.
    if (failed || written + n > frames)
    {
        failed = true;
        return false;
    }

    const int width = (int) bitsPerSample / 8;
    const int shift = 32 - (int) bitsPerSample;
    bytes.resize ((size_t) n * numChannels * (size_t) width);

    auto* p = bytes.data();
    for (int i = 0; i < n; ++i)
        for (unsigned int c = 0; c < numChannels; ++c)
        {
            // Float bits or the top bytes of a left-justified integer, little-endian.
            const auto v = (uint32_t) samples[c][i] >> shift;
            for (int b = 0; b < width; ++b)
                *p++ = (char) (v >> (8 * b));
        }

    // written advances even when the stream refuses the bytes, and failed then keeps isComplete
    // false.
    written += n;
    if (! output->write (bytes.data(), bytes.size()))
        failed = true;
    return ! failed;
}
