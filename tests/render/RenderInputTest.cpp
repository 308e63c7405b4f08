// What humbel-render reads: every sample decoded as the file means it, or the
// file refused with one line that says why, and nothing written.
#include "RenderToolFixture.h"

#include <sys/stat.h>

using namespace RenderToolFixture;

namespace
{
std::string le (uint32_t v, int bytes)
{
    std::string s;
    for (int b = 0; b < bytes; ++b)
        s += (char) (v >> (8 * b));
    return s;
}

std::string chunk (const std::string& id, const std::string& body)
{
    return id + le ((uint32_t) body.size(), 4) + body + (body.size() % 2 != 0 ? std::string (1, '\0') : std::string());
}

std::string fmt (int tag, int channels, int rate, int bits, int blockAlign)
{
    return chunk ("fmt ", le ((uint32_t) tag, 2) + le ((uint32_t) channels, 2) + le ((uint32_t) rate, 4)
                              + le ((uint32_t) (rate * blockAlign), 4) + le ((uint32_t) blockAlign, 2) + le ((uint32_t) bits, 2));
}

std::string riff (const std::vector<std::string>& chunks)
{
    std::string body = "WAVE";
    for (const auto& c : chunks)
        body += c;
    return "RIFF" + le ((uint32_t) body.size(), 4) + body;
}

void save (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// 64-bit float WAV, written here: the tool's reader of them is under test.
std::string doubleWav (const std::vector<std::vector<double>>& channels, int rate)
{
    std::string data;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& c : channels)
        {
            uint64_t bits;
            std::memcpy (&bits, &c[i], 8);
            data += le ((uint32_t) bits, 4) + le ((uint32_t) (bits >> 32), 4);
        }
    const int n = (int) channels.size();
    return riff ({ fmt (3, n, rate, 64, 8 * n), chunk ("data", data) });
}

// sox fails some files with a message but exit status 0.
bool soxReads (const std::string& file)
{
    return std::system (("sox '" + file + "' -n 2>&1 | grep -q FAIL").c_str()) != 0;
}
} // namespace

TEST_F (RenderTool, EncodingsThatCannotBeDecodedExactlyAreRefusedByName)
{
    const std::string pcm16 (4 * 400, '\x11');
    struct Case { const char* name; std::string bytes; const char* sox; const char* message; };
    const Case cases[] = {
        // The framework's reader took these and rendered noise or silence; sox refuses them.
        { "12bit.wav", riff ({ fmt (1, 2, 44100, 12, 4), chunk ("data", pcm16) }), nullptr, "12-bit PCM WAV is not supported" },
        { "7bit.wav", riff ({ fmt (1, 2, 44100, 7, 2), chunk ("data", pcm16) }), nullptr, "7-bit PCM WAV is not supported" },
        { "half.wav", riff ({ fmt (3, 2, 44100, 16, 4), chunk ("data", pcm16) }), nullptr, "16-bit float WAV is not supported" },
        { "datafirst.wav", riff ({ chunk ("data", pcm16), fmt (1, 2, 44100, 16, 4) }), nullptr,
          "16-bit PCM WAV: its data chunk comes before its fmt chunk" },
        { "empty.wav", riff ({ fmt (1, 2, 44100, 16, 4), chunk (std::string (4, '\0'), {}), chunk ("data", pcm16) }), nullptr,
          "no data chunk before an empty" },   // the framework's reader stops there
        // Called "not a supported audio file" without a reason; sox writes them.
        { "alaw.wav", {}, "-e a-law", "A-law WAV is not supported" },
        { "ulaw.wav", {}, "-e u-law", "\xc2\xb5-law WAV is not supported" },
        { "ima.wav", {}, "-e ima-adpcm", "IMA ADPCM WAV is not supported" },
    };

    writeIntWav (dir.getChildFile ("good.wav"), std::vector<int32_t> (2000, 1000), 2, 16, 44100);
    for (const auto& c : cases)
    {
        if (c.sox != nullptr)
            ASSERT_EQ (0, std::system (("sox '" + path ("good.wav") + "' " + c.sox + " '" + path (c.name) + "'").c_str()));
        else
        {
            save (dir.getChildFile (c.name), c.bytes);
            EXPECT_FALSE (soxReads (path (c.name))) << c.name << ": sox refuses it too";
        }
    }

    const auto before = filesLeft();
    for (const auto& c : cases)
    {
        const auto r = run ({ path (c.name), "-o", path ("out.wav") });
        EXPECT_EQ (1, r.exitCode) << c.name;
        EXPECT_NE (std::string::npos, r.err.find (c.message)) << c.name << ": " << r.err;
        EXPECT_EQ (1, std::count (r.err.begin(), r.err.end(), '\n')) << "one line: " << r.err;
        EXPECT_EQ (before, filesLeft()) << c.name;
    }

    // A batch refuses them the same way, and renders the rest.
    const auto r = run ({ path ("12bit.wav"), path ("good.wav"), "-q" });
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, (r.out + r.err).find ("12-bit PCM WAV is not supported")) << r.out << r.err;
    EXPECT_TRUE (dir.getChildFile ("good-humbel.wav").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("12bit-humbel.wav").exists());
}

TEST_F (RenderTool, SixtyFourBitFloatIsReadRoundedToTheBus)
{
    // Values a float cannot hold, values past full scale, and tiny ones.
    std::vector<std::vector<double>> samples (2);
    juce::Random random (64);
    for (int i = 0; i < 9001; ++i)
        for (auto& c : samples)
            c.push_back ((random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt (8) - 6));
    samples[0][0] = 0.1;
    samples[1][0] = -1.0 / 3.0;
    samples[0][1] = 1.75;
    samples[1][1] = 1e-300;
    save (dir.getChildFile ("double.wav"), doubleWav (samples, 96000));

    auto r = run ({ path ("double.wav"), "-o", path ("out.wav"), "--enable", "off", "--quiet" });
    ASSERT_EQ (0, r.exitCode) << r.err;
    const auto out = readWav (dir.getChildFile ("out.wav"));
    ASSERT_EQ (3, out.format);
    ASSERT_EQ (96000, out.rate);
    ASSERT_EQ (9001, out.frames());
    int off = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 9001; ++i)
        {
            // The plug-in's bus reads subnormal floats as zero.
            const auto expected = (float) samples[(size_t) c][(size_t) i];
            const auto bus = std::fpclassify (expected) == FP_SUBNORMAL ? 0.0f : expected;
            off += (float) out.samples[(size_t) c][(size_t) i] == bus ? 0 : 1;
        }
    EXPECT_EQ (0, off) << "samples not rounded to the nearest float";

    // Written by sox (from 16-bit data, which its 32-bit integers carry
    // exactly): WAV and AIFF-C give back those values.
    std::vector<int32_t> ints;
    for (int i = 0; i < 2 * 7001; ++i)
        ints.push_back ((int32_t) ((i * 7919) % 65536) - 32768);
    writeIntWav (dir.getChildFile ("ints.wav"), ints, 2, 16, 44100);
    for (const char* name : { "sox64.wav", "sox64.aifc" })
    {
        ASSERT_EQ (0, std::system (("sox '" + path ("ints.wav") + "' -e floating-point -b 64 '" + path (name) + "'").c_str()));
        r = run ({ path (name), "-o", path ("out.wav"), "--force", "--enable", "off", "--quiet" });
        ASSERT_EQ (0, r.exitCode) << name << ": " << r.err;
        EXPECT_TRUE (readWav (dir.getChildFile ("ints.wav")).samples == readWav (dir.getChildFile ("out.wav")).samples) << name;
    }

    // Cut short: the whole frames that are there, and the warning.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (dir.getChildFile ("double.wav").loadFileAsData (bytes));
    ASSERT_TRUE (dir.getChildFile ("cut.wav").replaceWithData (bytes.getData(), 44 + 16 * 1000 + 9));
    r = run ({ path ("cut.wav"), "-o", path ("out.wav"), "--force", "--enable", "off", "--quiet" });
    EXPECT_EQ (2, r.exitCode) << r.err;
    EXPECT_NE (std::string::npos, r.err.find ("holds 1000")) << r.err;
    EXPECT_EQ (1000, readWav (dir.getChildFile ("out.wav")).frames());

    // The help says why --enable off cannot give such input back exactly.
    r = run ({ "--help" });
    EXPECT_NE (std::string::npos, r.out.find ("64-bit float")) << r.out;
}

TEST_F (RenderTool, AnUnreadableInputGetsTheSystemsReason)
{
    writeFloatWav (dir.getChildFile ("locked.wav"), music (2, 4800, 48000), 48000);
    ASSERT_EQ (0, ::chmod (path ("locked.wav").c_str(), 0));

    // CI runs as root, which reads any file: the tool runs as nobody there.
    const std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    ASSERT_NE (0, std::system ((as + "cat '" + path ("locked.wav") + "' > /dev/null 2>&1").c_str())) << "the file must be unreadable";

    const auto err = path ("stderr.txt");
    const auto before = filesLeft();
    const int status = std::system ((as + "'" HUMBEL_RENDER_PATH "' --plugin '" HUMBEL_BUILD_TREE_VST3 "' '" + path ("locked.wav")
                                     + "' -o '" + path ("out.wav") + "' 2> '" + err + "'").c_str());
    const auto text = readText (juce::File (err));
    EXPECT_EQ (1, WIFEXITED (status) ? WEXITSTATUS (status) : -1) << text;
    EXPECT_NE (std::string::npos, text.find (path ("locked.wav") + ": Permission denied")) << text;
    EXPECT_EQ (1, std::count (text.begin(), text.end(), '\n')) << text;
    EXPECT_EQ (before, filesLeft());
}

TEST_F (RenderTool, WavAndAiffOfUnknownLengthOnAPipeAreWhole)
{
    // Writers to a pipe cannot seek back to fill in the length: sox puts a
    // placeholder there (and does so for AIFF even when it knows the length).
    std::vector<int32_t> ints;
    for (int i = 0; i < 2 * 30000; ++i)
        ints.push_back ((int32_t) ((i * 7919) % 65536) - 32768);
    writeIntWav (dir.getChildFile ("in.wav"), ints, 2, 16, 44100);
    const auto sox = "sox '" + path ("in.wav") + "' ";
    ASSERT_EQ (0, std::system ((sox + "-t aiff - | cat > '" + path ("piped.aiff") + "'").c_str()));
    ASSERT_EQ (0, std::system ((sox + "-t raw - | sox -t raw -r 44100 -c 2 -b 16 -e signed - -t wav - 2>/dev/null | cat > '"
                                + path ("piped.wav") + "'").c_str()));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (dir.getChildFile ("in.wav").loadFileAsData (bytes));
    std::string unknown (static_cast<const char*> (bytes.getData()), bytes.getSize());
    unknown.replace (40, 4, le (0xffffffffu, 4));   // as other programs write it
    save (dir.getChildFile ("unknown.wav"), unknown);
    // A header that states a length, cut short, is still a truncation.
    ASSERT_EQ (0, std::system ((sox + "'" + path ("whole.aiff") + "'").c_str()));
    juce::MemoryBlock aiff;
    ASSERT_TRUE (dir.getChildFile ("whole.aiff").loadFileAsData (aiff));
    ASSERT_TRUE (dir.getChildFile ("cut.aiff").replaceWithData (aiff.getData(), aiff.getSize() - 4000));

    struct Case { const char* name; int status; int frames; };
    for (const auto& c : { Case { "piped.aiff", 0, 30000 }, Case { "piped.wav", 0, 30000 }, Case { "unknown.wav", 0, 30000 },
                           Case { "cut.aiff", 2, 29000 } })
    {
        const auto r = run ({ "-", "-o", path ("out.wav"), "--force", "--enable", "off", "--bits", "16", "--quiet" }, {}, path (c.name));
        EXPECT_EQ (c.status, r.exitCode) << c.name << ": " << r.err;
        EXPECT_EQ (c.status == 2, r.err.find ("truncated") != std::string::npos) << c.name << ": " << r.err;
        const auto out = readWav (dir.getChildFile ("out.wav"));
        EXPECT_EQ (c.frames, out.frames()) << c.name;
        EXPECT_EQ (readWav (dir.getChildFile ("in.wav")).data.substr (0, out.data.size()), out.data) << c.name;
    }
}

namespace
{
std::string be (uint32_t v, int bytes)
{
    std::string s;
    for (int b = bytes - 1; b >= 0; --b)
        s += (char) (v >> (8 * b));
    return s;
}

std::string aiffChunk (const std::string& id, const std::string& body)
{
    return id + be ((uint32_t) body.size(), 4) + body + (body.size() % 2 != 0 ? std::string (1, '\0') : std::string());
}

// 16-bit stereo AIFF at 44.1 kHz of the given frames, with extra chunks
// between COMM and SSND.
std::string aiff (const std::vector<std::string>& extra, int frames)
{
    const std::string rate44100 ("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    std::string samples;
    for (int i = 0; i < frames * 2; ++i)
        samples += be ((uint32_t) (i * 37 % 2000), 2);
    std::string body = "AIFF" + aiffChunk ("COMM", be (2, 2) + be ((uint32_t) frames, 4) + be (16, 2) + rate44100);
    for (const auto& c : extra)
        body += c;
    body += aiffChunk ("SSND", be (0, 4) + be (0, 4) + samples);
    return "FORM" + be ((uint32_t) body.size(), 4) + body;
}
} // namespace

// The framework's AIFF reader reads as many markers or comments as the
// chunk's count says, past the chunk's end: a count of 65535 in a few bytes
// cost it a second (much more under a sanitizer). Such a count is refused
// before the reader sees the file; counts that fit are read as before.
TEST_F (RenderTool, AiffMarkerAndCommentCountsMustFitTheirChunks)
{
    const std::string comment = be (0, 4) + be (0, 2) + be (5, 2) + "hello" + std::string (1, '\0');
    const std::string marker = be (1, 2) + be (0, 4) + std::string (1, '\4') + "mark" + std::string (1, '\0');
    struct Case { const char* name; std::string chunk; const char* refusal; };
    const Case cases[] = {
        { "comments-overcounted.aiff", aiffChunk ("COMT", be (65535, 2) + comment), "its COMT chunk counts 65535 entries in 16 bytes" },
        { "markers-overcounted.aiff", aiffChunk ("MARK", be (40000, 2) + marker), "its MARK chunk counts 40000 entries in 14 bytes" },
        { "comment-without-count.aiff", aiffChunk ("COMT", ""), "its COMT chunk counts 0 entries in 0 bytes" },
        { "one-comment.aiff", aiffChunk ("COMT", be (1, 2) + comment), nullptr },
        { "one-marker.aiff", aiffChunk ("MARK", be (1, 2) + marker), nullptr },
    };

    for (const auto& c : cases)
    {
        save (dir.getChildFile (c.name), aiff ({ c.chunk }, 4410));
        const auto before = filesLeft();
        const auto r = run ({ "-q", "--no-picture", path (c.name), "-o", path ("out.wav") });

        if (c.refusal != nullptr)
        {
            EXPECT_EQ (1, r.exitCode) << c.name << ": " << r.err;
            EXPECT_NE (std::string::npos, r.err.find (std::string ("malformed AIFF: ") + c.refusal)) << c.name << ": " << r.err;
            EXPECT_EQ (1, std::count (r.err.begin(), r.err.end(), '\n')) << c.name << ": " << r.err;
            EXPECT_EQ (before, filesLeft()) << c.name;
        }
        else
        {
            EXPECT_EQ (0, r.exitCode) << c.name << ": " << r.err;
            EXPECT_TRUE (dir.getChildFile ("out.wav").deleteFile()) << c.name;
        }
    }
}

namespace
{
// 4410 frames of 16-bit stereo PCM at 44.1 kHz (the samples aiff() holds).
std::string testPcm()
{
    std::string pcm;
    for (int i = 0; i < 2 * 4410; ++i)
        pcm += le ((uint32_t) (i * 37 % 2000), 2);
    return pcm;
}

// Each file renders to exactly the samples that plain (the same audio
// without their extra chunks) renders to.
void expectRendersAsPlain (RenderTool& t, const std::string& plain, const std::vector<std::pair<std::string, std::string>>& files)
{
    save (t.dir.getChildFile ("plain.wav"), plain);
    ASSERT_EQ (0, t.run ({ "-q", "--no-picture", t.path ("plain.wav"), "-o", t.path ("plain-out.wav") }).exitCode);
    const auto expected = readWav (t.dir.getChildFile ("plain-out.wav")).data;
    ASSERT_FALSE (expected.empty());

    for (const auto& [name, bytes] : files)
    {
        save (t.dir.getChildFile (name), bytes);
        const auto r = t.run ({ "-q", "--no-picture", t.path (name), "-o", t.path ("out.wav") });
        EXPECT_EQ (0, r.exitCode) << name << ": " << r.err;
        EXPECT_EQ (expected, readWav (t.dir.getChildFile ("out.wav")).data) << name;
        t.dir.getChildFile ("out.wav").deleteFile();
    }
}
} // namespace

// Metadata texts that end inside a multi-byte character: stepping through
// such a text runs past its end (the fuzzer found it through the XML parser,
// a sanitizer build of the tool aborts on it). Whatever chunk carries one, the
// file renders as it would without it.
TEST_F (RenderTool, MetadataTextsCutInsideACharacterAreReadWithinTheirChunks)
{
    const auto pcm = testPcm();
    const auto wav = [&] (const std::string& extra) { return riff ({ fmt (1, 2, 44100, 16, 4), extra, chunk ("data", pcm) }); };
    const std::string cutEuro ("\xE2\x82", 2), cutNote ("\xF0\x9F\x8E", 3);
    const auto pastTheEnd = [] (std::string bytes) { return bytes.replace (4, 4, le (0x7ffff024u, 4)); };

    expectRendersAsPlain (*this, wav ({}), {
        { "axml.wav", wav (chunk ("axml", "<ebuCore>" + cutEuro)) },
        { "ixml.wav", wav (chunk ("iXML", "<BWFXML>" + cutNote)) },
        { "list-info.wav", wav (chunk ("LIST", "INFO" + chunk ("ICMT", "take " + cutEuro))) },
        { "list-label.wav", wav (chunk ("LIST", "adtl" + chunk ("labl", le (1, 4) + "cue" + cutNote))) },
        { "comment.aiff", aiff ({ aiffChunk ("COMT", be (1, 2) + be (0, 4) + be (0, 2) + be (2, 2) + cutEuro) }, 4410) },
        // as the fuzzer found it: the text runs past the end of the file
        { "axml-past-the-end.wav", pastTheEnd (wav ({}) + "axml" + le (0xbf00005bu, 4) + "<5OOOOOOOOOOOOOOOO" + std::string ("\xED\x17", 2)) },
    });
}

// The framework's readers read a chunk header cut by the end of the file as a
// chunk of size 0; a sound data chunk there moved the samples they read to
// the end of the file, and the file rendered as silence. Named or piped, it
// is refused as a second data chunk.
TEST_F (RenderTool, ASoundChunkHeaderCutByTheEndIsASecondDataChunk)
{
    const auto wav = riff ({ fmt (1, 2, 44100, 16, 4), chunk ("data", testPcm()), std::string ("data\0\0", 6) });
    auto aiffCut = aiff ({}, 4410) + std::string ("SSND\0", 5);
    aiffCut.replace (4, 4, be ((uint32_t) aiffCut.size() - 8, 4));
    save (dir.getChildFile ("cut-header.wav"), wav);
    save (dir.getChildFile ("cut-header.aiff"), aiffCut);

    struct Case { const char* name; const char* refusal; };
    for (const auto& c : { Case { "cut-header.wav", "malformed WAV: it has two data chunks" },
                           Case { "cut-header.aiff", "malformed AIFF: it has two SSND chunks" } })
        for (const bool piped : { false, true })
        {
            const auto r = piped ? run ({ "-", "-o", path ("out.wav"), "--quiet" }, {}, path (c.name))
                                 : run ({ path (c.name), "-o", path ("out.wav"), "--quiet" });
            EXPECT_EQ (1, r.exitCode) << c.name << (piped ? " piped: " : ": ") << r.err;
            EXPECT_NE (std::string::npos, r.err.find (c.refusal)) << c.name << ": " << r.err;
            EXPECT_FALSE (dir.getChildFile ("out.wav").exists()) << c.name;
        }
}

// The tool has no use for a WAV's XML metadata, and the framework's reader
// hands any file's axml and iXML chunks to its XML parser, which an entity
// defined through itself sends into endless recursion (the tool crashed).
// The reader no longer sees them; the file renders as it would without them.
TEST_F (RenderTool, XmlMetadataChunksAreNotParsed)
{
    const auto pcm = testPcm();
    const auto wav = [&] (const std::vector<std::string>& before, const std::vector<std::string>& after)
    {
        std::vector<std::string> chunks { fmt (1, 2, 44100, 16, 4) };
        chunks.insert (chunks.end(), before.begin(), before.end());
        chunks.push_back (chunk ("data", pcm));
        chunks.insert (chunks.end(), after.begin(), after.end());
        return riff (chunks);
    };
    const std::string recursive = "<!DOCTYPE x [<!ENTITY a \"&xa;\">]><x>&a;</x>";

    expectRendersAsPlain (*this, wav ({}, {}), {
        { "axml-recursive.wav", wav ({ chunk ("axml", recursive) }, {}) },
        { "ixml-recursive-after-the-data.wav", wav ({}, { chunk ("iXML", recursive) }) },
        { "both.wav", wav ({ chunk ("iXML", "<BWFXML><NOTE>take 3</NOTE></BWFXML>"), chunk ("axml", recursive) }, {}) },
        { "empty-axml.wav", wav ({ chunk ("axml", "") }, {}) },
    });

    // The framework's reader would walk past where the check stops.
    std::vector<std::string> many (100001, chunk ("JUNK", "ab"));
    save (dir.getChildFile ("many.wav"), wav (many, {}));
    const auto r = run ({ "-q", path ("many.wav"), "-o", path ("out.wav") });
    EXPECT_EQ (1, r.exitCode);
    EXPECT_NE (std::string::npos, r.err.find ("malformed WAV: more than 100000 chunks")) << r.err;
}
