#pragma once
// Shared by the tests that run humbel-render as a user does: a separate
// process that loads the built bundle, on files in a fresh folder.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace RenderToolFixture
{
// Minimal WAV readers and writers, so these tests need no codec code of
// their own: the tool's reading and writing are under test.
inline void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate)
{
    const int channels = audio.getNumChannels(), frames = audio.getNumSamples();
    juce::MemoryOutputStream out;
    const auto dataBytes = (uint32_t) (channels * frames * 4);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3);   // IEEE float
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.writeFloat (audio.getSample (c, i));
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

inline juce::AudioBuffer<float> readFloatWav (const juce::File& file, int& channelsOut)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data));
    const auto* bytes = static_cast<const char*> (data.getData());
    int channels = 0, bits = 0;
    size_t pos = 12;

    while (pos + 8 <= data.getSize())
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + pos + 4);
        if (std::memcmp (bytes + pos, "fmt ", 4) == 0)
        {
            channels = juce::ByteOrder::littleEndianShort (bytes + pos + 10);
            bits = juce::ByteOrder::littleEndianShort (bytes + pos + 22);
        }
        else if (std::memcmp (bytes + pos, "data", 4) == 0 && channels > 0 && bits == 32)
        {
            const int frames = (int) (size / (size_t) (4 * channels));
            juce::AudioBuffer<float> audio (channels, frames);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    uint32_t raw = juce::ByteOrder::littleEndianInt (bytes + pos + 8 + (size_t) (4 * (i * channels + c)));
                    float x;
                    std::memcpy (&x, &raw, 4);
                    audio.setSample (c, i, x);
                }
            channelsOut = channels;
            return audio;
        }
        pos += 8 + size + (size & 1);
    }

    ADD_FAILURE() << "no 32-bit float data in " << file.getFullPathName();
    return {};
}

inline juce::AudioBuffer<float> music (int channels, int frames, double rate)
{
    juce::AudioBuffer<float> a (channels, frames);
    juce::Random random (7);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            a.setSample (c, i, (float) (0.6 * std::sin (2 * 3.141592653589793 * 55.0 * t + c) * std::exp (-std::fmod (t, 0.5) * 4.0)
                                        + 0.1 * (random.nextFloat() - 0.5f)));
        }
    return a;
}

// PCM of 16 or 24 bits from right-justified integers, interleaved.
inline void writeIntWav (const juce::File& file, const std::vector<int32_t>& interleaved, int channels, int bits, int sampleRate)
{
    juce::MemoryOutputStream out;
    const int bytes = bits / 8;
    const auto dataBytes = (uint32_t) (interleaved.size() * (size_t) bytes);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);   // PCM
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * channels * bytes);
    out.writeShort ((short) (channels * bytes));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (auto v : interleaved)
        for (int b = 0; b < bytes; ++b)
            out.writeByte ((char) ((uint32_t) v >> (8 * b)));
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Any WAV these tests meet: its format and the samples as doubles in -1..1.
struct Wav
{
    int channels = 0, rate = 0, bits = 0, format = 0;   // format 1 PCM, 3 float
    std::string data;                                   // the data chunk's bytes, as far as the file goes
    std::vector<std::vector<double>> samples;
    int frames() const { return samples.empty() ? 0 : (int) samples[0].size(); }
};

inline Wav readWav (const juce::File& file)
{
    Wav w;
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    size_t pos = 12;

    while (pos + 8 <= block.getSize())
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + pos + 4);
        if (std::memcmp (bytes + pos, "fmt ", 4) == 0)
        {
            w.format = juce::ByteOrder::littleEndianShort (bytes + pos + 8);
            w.channels = juce::ByteOrder::littleEndianShort (bytes + pos + 10);
            w.rate = (int) juce::ByteOrder::littleEndianInt (bytes + pos + 12);
            w.bits = juce::ByteOrder::littleEndianShort (bytes + pos + 22);
            if (w.format == 0xfffe)   // extensible: the sub-format's first two bytes
                w.format = juce::ByteOrder::littleEndianShort (bytes + pos + 32);
        }
        else if (std::memcmp (bytes + pos, "data", 4) == 0 && w.channels > 0)
        {
            const auto available = std::min (size, block.getSize() - pos - 8);
            w.data.assign (reinterpret_cast<const char*> (bytes + pos + 8), available);
            const int width = w.bits / 8;
            const auto frames = available / (size_t) (width * w.channels);
            w.samples.assign ((size_t) w.channels, std::vector<double> (frames));
            for (size_t i = 0; i < frames; ++i)
                for (int c = 0; c < w.channels; ++c)
                {
                    const auto* p = bytes + pos + 8 + (i * (size_t) w.channels + (size_t) c) * (size_t) width;
                    double x = 0.0;
                    if (w.format == 3)
                    {
                        float f;
                        std::memcpy (&f, p, 4);
                        x = f;
                    }
                    else
                    {
                        uint32_t raw = 0;
                        for (int b = 0; b < width; ++b)
                            raw |= (uint32_t) p[b] << (8 * (b + 4 - width));   // left-justified
                        x = (double) (int32_t) raw / 2147483648.0;
                    }
                    w.samples[(size_t) c][i] = x;
                }
            return w;
        }
        pos += 8 + size + (size & 1);
    }

    ADD_FAILURE() << "no data chunk in " << file.getFullPathName();
    return w;
}

struct Result { int exitCode; std::string out, err; };

inline std::string readText (const juce::File& f) { return f.loadFileAsString().toStdString(); }

struct RenderTool : ::testing::Test
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("humbel-render-test-" + juce::String ((int) ::getpid()));

    void SetUp() override { dir.deleteRecursively(); ASSERT_TRUE (dir.createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }

    // shellSetup runs first in the same shell (a cd, a ulimit); stdinFrom,
    // if given, is the file the tool reads as its stdin.
    Result run (const std::vector<std::string>& args, const std::string& shellSetup = {}, const std::string& stdinFrom = {})
    {
        std::string cmd = (shellSetup.empty() ? std::string() : shellSetup + "; ")
                          + "exec '" HUMBEL_RENDER_PATH "' --plugin '" HUMBEL_BUILD_TREE_VST3 "'";
        for (const auto& a : args)
            cmd += " '" + a + "'";
        const auto out = dir.getChildFile ("stdout.txt"), err = dir.getChildFile ("stderr.txt");
        cmd += " > '" + out.getFullPathName().toStdString() + "' 2> '" + err.getFullPathName().toStdString() + "'";
        if (! stdinFrom.empty())
            cmd += " < '" + stdinFrom + "'";
        const int status = std::system (cmd.c_str());
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, readText (out), readText (err) };
    }

    std::string path (const std::string& name) { return dir.getChildFile (name).getFullPathName().toStdString(); }

    // Everything in the folder except the captured output streams.
    juce::StringArray filesLeft()
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            if (! f.getFileName().startsWith ("std"))
                names.add (f.getFileName());
        for (const auto& f : dir.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName() + "/");
        names.sort (false);
        return names;
    }
};

// A number printed after a label on a line of the tool's summary, such as
// the second figure of "true peak (dBTP)   -3.0   0.1"; NaN if absent.
inline double figure (const std::string& text, const std::string& label, int index = 0)
{
    const auto at = text.find (label);
    if (at == std::string::npos)
        return NAN;
    const auto end = text.find ('\n', at);
    auto line = juce::String (text.substr (at + label.size(), end - at - label.size()));
    juce::StringArray words;
    words.addTokens (line.replace (":", " "), " ", "");
    words.removeEmptyStrings();
    int found = 0;
    for (auto w : words)
    {
        w = w.trimCharactersAtStart ("(").trimCharactersAtEnd ("%)");
        const bool infinite = w == "-inf" || w == "+inf";
        if (infinite || (w.containsAnyOf ("0123456789") && w.containsOnly ("+-.0123456789")))
            if (found++ == index)
                return infinite ? (w[0] == '-' ? -INFINITY : INFINITY) : w.getDoubleValue();
    }
    return NAN;
}
} // namespace RenderToolFixture
