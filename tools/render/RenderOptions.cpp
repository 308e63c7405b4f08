/*
 * Parses the humbel-render command line into a RenderOptions, checks that the options fit
 * together, and derives the output path and the settings line from the result. parse reads the
 * arguments in order and fills the fields, and keeps a few locals (the -o text, the --format text,
 * the first argument that is neither --bench nor --plugin, and the count of -o). Once every
 * argument has been read, it decides between a batch and a single render and resolves the format
 * and the bit depth. Both resolvedOutput and describe take a parsed RenderOptions. isOwnOutputName
 * matches the names that resolvedOutput derives.
 */
#include "RenderOptions.h"

#include <charconv>
#include <thread>

namespace
{
// Relative paths on the command line are resolved against the working directory at the time of the
// call.
const juce::File cwd() { return juce::File::getCurrentWorkingDirectory(); }

// The whole text must be one decimal number ("0.5", ".5", "5e-1"): not "-",
// "e", "0.5.5" or "5-3", which a lenient conversion reads as 0, 0.5 or 5.
bool parseNumber (const juce::String& text, double& out)
{
    // The text is copied to a std::string so that std::from_chars can read it, and so that a
    // leading '+' can be removed.
    auto t = text.toStdString();
    // A character outside digits, dot, sign and exponent letter rejects the text before any
    // conversion, so "0x10", "nan" and "inf" never reach from_chars.
    if (t.empty() || t.find_first_not_of ("0123456789.-+eE") != std::string::npos)
        return false;
    // std::from_chars does not accept a leading '+', so it is removed here; "+-5" is refused
    // because that would be two signs.
    if (t[0] == '+')
    {
        t.erase (0, 1);
        if (t.empty() || t[0] == '-')
            return false;
    }
    // from_chars must consume the whole text: for "5-3" it stops at '-' and next != end, so the
    // text is refused; an exponent too large (for example "1e999") gives a non-zero errc and is
    // refused too.
    const auto* end = t.data() + t.size();
    const auto [next, problem] = std::from_chars (t.data(), end, out);
    // A negative number such as "-0.5" is accepted here; the range checks of each caller refuse
    // it.
    return problem == std::errc() && next == end && std::isfinite (out);
}
}

// The help text printed for -h and --help; it describes the same rules that parse and
// resolvedOutput enforce.
const char* RenderOptions::usage()
{
    return "usage: humbel-render [options] [input-file | -]\n"
           "       humbel-render [options] input-file-or-folder... [-o FOLDER]\n"
           "\n"
           "Renders an audio file (WAV, AIFF, FLAC, Ogg; mono or stereo) through the Humbel\n"
           "VST3 bundle and writes the result (WAV, FLAC or AIFF) plus a PNG picture of\n"
           "what it did.\n"
           "Without an input file it renders a built-in demo clip (kick and bass line).\n"
           "The input - reads the file from stdin (it needs -o).\n"
           "\n"
           "Several inputs, or a folder (its audio files, not those in subfolders or\n"
           "hidden ones), make a batch: rendered in parallel, one per core (--jobs N),\n"
           "each output beside its input, or in the existing folder -o names, as\n"
           "<input>-humbel.wav (or .flac, .aiff: --format). Inputs named *-humbel.*, this\n"
           "tool's outputs, are left out of a batch unless --include-outputs. One progress\n"
           "bar for all; a line per file as it finishes (\"failed\" lines on stderr), and\n"
           "a table at the end. A file that fails is reported and the others go on (exit\n"
           "status 1); names that would collide refuse the whole batch before any work\n"
           "(names differing in case only collide where the file system ignores case).\n"
           "\n"
           "  -o, --output FILE   the output; .wav, .flac, .aiff or .aif chooses the format\n"
           "                      (default: <input>-humbel.wav, or humbel-demo.wav);\n"
           "                      -o - writes WAV to stdout (no picture; the summary\n"
           "                      goes to stderr); -o FOLDER puts the default name\n"
           "                      there. At most one -o.\n"
           "      --format F      wav, flac or aiff: the format of derived names (a\n"
           "                      batch's outputs, or one without -o FILE)\n"
           "      --level X       Level, 0..1 (default 1; lower drives harder and adds more\n"
           "                      bass: the bass amount is 1 - Level, so at Level 1 the\n"
           "                      bass synthesis adds nothing and --bass changes nothing)\n"
           "      --bass MODE     off, on or boost (default on)\n"
           "      --enable on|off effect on, or passed through untouched (default on)\n"
           "      --block N       block size in samples, 1..65536 (default 512); it changes\n"
           "                      the result (see Threshold below)\n"
           "      --bits N        bit depth: WAV 16, 24 or 32 (float, default); FLAC 16 or\n"
           "                      24 (default); AIFF 8, 16 or 24 (default)\n"
           "      --dither MODE   auto (default): TPDF dither, as sox adds it, for 8- and\n"
           "                      16-bit output when the effect is on or the depth is\n"
           "                      reduced, seeded by the input's name (repeatable);\n"
           "                      none: round\n"
           "      --plugin PATH   the Humbel.vst3 bundle; without it, the first found in\n"
           "                      ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3, then (for\n"
           "                      the program in its build tree) the build tree's\n"
           "  -f, --force         replace an existing output file (a regular file only)\n"
           "  -n, --no-clobber    skip an input whose output exists, as cp -n does (a\n"
           "                      re-run finishes what an interrupted batch left)\n"
           "      --include-outputs  render inputs named *-humbel.* in a batch too\n"
           "      --accept-truncated  render the part of a truncated input that is there\n"
           "                      and exit with 0 (the warning stays)\n"
           "      --jobs N        renders at once in a batch (default: one per core)\n"
           "      --no-picture    write no PNG\n"
           "  -q, --quiet         no progress and no summary\n"
           "      --bench         time generated pink noise at 44.1, 48 and 96 kHz, blocks\n"
           "                      64..1024 (takes no other arguments but --plugin)\n"
           "      --version       the version\n"
           "  -h, --help          this text\n"
           "Options with a value also take it as --name=value. -- ends the options: every\n"
           "argument after it is an input file, even one starting with -.\n"
           "\n"
           "Outputs: the audio file and a PNG of the same name. Neither may be the input\n"
           "(under any name or link), a directory, a link or another non-regular file. Both\n"
           "are written to hidden \".NAME.partial-PID\" files and renamed when complete,\n"
           "the picture first: if the audio then cannot take its name, the picture is\n"
           "removed; those left by a killed render are removed by the next render to the\n"
           "same name. 16-bit WAV has the plain PCM header, 24-bit WAV the extensible one.\n"
           "\n"
           "Summary: sample peak, true peak (dBTP) and integrated loudness (LUFS, both by\n"
           "libebur128), RMS, the energy below 150 Hz (output over input), and the samples\n"
           "clipped at full scale in integer output (32-bit float output keeps values\n"
           "above full scale, and says how many).\n"
           "\n"
           "Threshold: the plug-in's threshold follows the loudest block peak of about the\n"
           "last 30 ms; with blocks of 30 ms or more, the current block's peak alone. So the\n"
           "same audio in other block sizes renders differently, as in hosts.\n"
           "\n"
           "LED steps: for each output block, the louder channel's peak lights 1 to 10\n"
           "steps, as the window's columns do: 1 below -48 dBFS (and silence), 2 from -48,\n"
           "3 from -36, 4 from -24, 5 from -18, 6 from -12, 7 from -9, 8 from -6, 9 from\n"
           "-3, 10 from -0.1 dBFS. The table gives the share of blocks at each step.\n"
           "\n"
           "Level 1, the default, adds no bass: the summary says so.\n"
           "\n"
           "Exactness: with --enable off and --bits equal to the input's (so no dither),\n"
           "the output is the input bit for bit for integer files of up to 24 bits and for\n"
           "float files of normal numbers. 32-bit integer files cannot pass the plug-in's\n"
           "single-precision bus exactly (24 significant bits), and the plug-in reads\n"
           "subnormal floats (magnitude below 2^-126) as zero. 64-bit float input (WAV,\n"
           "AIFF-C) is rounded to single precision for that bus, so --enable off cannot\n"
           "give it back exactly.\n"
           "\n"
           "Input: WAV and AIFF headers are checked first: encodings that cannot be\n"
           "decoded exactly (A-law, \xc2\xb5-law, ADPCM, 12-bit PCM, 16-bit float...) and\n"
           "malformed headers are refused, naming them. On stdin, a length field that says\n"
           "\"unknown\" (left by a program writing to a pipe) means \"to the end\".\n"
           "\n"
           "Exit status: 0 done; 1 error, nothing written (or a write to stdout failed);\n"
           "2 the input is truncated (its header promises more than the file holds): the\n"
           "part that is there was rendered and written; --accept-truncated makes this 0.\n"
           "SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and SIGXFSZ (a file size limit) end\n"
           "a render with its partial files removed; those ignored at start (nohup, a\n"
           "shell's background job) stay ignored.\n";
}

// It works in two passes. The loop reads each argument and fails at the first bad one. The checks
// after the loop then combine the options: help or version, bench, batch or single, stdin and
// stdout, force and no-clobber, then format and bit depth. On any failure it sets error to one
// line and returns nothing. Apart from the -o count and --bench, a repeated option simply
// overwrites the earlier value.
std::optional<RenderOptions> RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    // Starts from the defaults of RenderOptions: level 1, bass on, block 512, wav, bitDepth 0
    // (resolved at the end) and jobs 0 (resolved for a batch).
    RenderOptions o;
    bool optionsEnded = false;   // after "--" every argument is an input
    // The -o text, set only when it ends in '/', so that a missing folder can be reported as the
    // user wrote it.
    juce::String outputFolderText;
    // Checked for --bench only: with "--bench --plugin P" it stays empty, because value() moves i
    // past P before the next iteration.
    juce::String firstOther;
    juce::String formatText;   // --format's value, if given
    // Counts -o and --output together, including "-o -", so that a second one is refused in the
    // loop.
    int outputsGiven = 0;

    for (int i = 0; i < args.size(); ++i)
    {
        // A copy, because "--name=value" rewrites it to "--name" below.
        auto a = args[i];

        // "--name=value" is "--name value".
        std::optional<juce::String> inlineValue;
        // Only an argument starting with "--" is split, so "-o=x" is an unknown option, and after
        // "--" an input named "--a=b" stays whole.
        if (! optionsEnded && a.startsWith ("--") && a.containsChar ('='))
        {
            inlineValue = a.fromFirstOccurrenceOf ("=", false, false);
            a = a.upToFirstOccurrenceOf ("=", false, false);
        }

        // Takes the inline value if there is one, and otherwise the next argument, moving i past
        // it. Because it clears inlineValue, the check at the end of the loop can tell whether an
        // option without a value was given "=value".
        auto value = [&] () -> std::optional<juce::String>
        {
            if (inlineValue)
                return *std::exchange (inlineValue, std::nullopt);
            if (i + 1 >= args.size())
            {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };

        // Records the argument as it was typed (args[i], with any "=value"), so the --bench error
        // quotes it whole.
        if (a != "--bench" && a != "--plugin" && firstOther.isEmpty())
            firstOther = args[i];

        if (optionsEnded)
        {
            // An empty argument can name no file: getChildFile("") would be the working directory
            // itself.
            if (a.isEmpty())
            {
                error = "the input file name is empty";
                return std::nullopt;
            }
            o.inputs.push_back (cwd().getChildFile (a));
            continue;
        }

        // The option branches below fall through to the inlineValue check at the end of the loop;
        // "-o -" and "--" skip that check with continue.
        if (a == "--") { optionsEnded = true; continue; }
        else if (a == "-h" || a == "--help") { o.help = true; }
        else if (a == "--version") { o.version = true; }
        else if (a == "-f" || a == "--force") { o.force = true; }
        else if (a == "--accept-truncated") { o.acceptTruncated = true; }
        else if (a == "-n" || a == "--no-clobber") { o.noClobber = true; }
        else if (a == "--include-outputs") { o.includeOutputs = true; }
        else if (a == "-q" || a == "--quiet") { o.quiet = true; }
        else if (a == "--no-picture") { o.picture = false; }
        else if (a == "--bench") { o.bench = true; }
        else if (a == "-o" || a == "--output")
        {
            // Every option with a value returns at once when value() fails; value() has already
            // set error.
            const auto v = value();
            if (! v) return std::nullopt;
            if (++outputsGiven > 1)
            {
                error = "-o given twice";
                return std::nullopt;
            }
            // "-" means stdout: o.output stays empty, so a later -o FILE would be counted twice
            // and refused.
            if (*v == "-")
            {
                o.toStdout = true;
                continue;
            }
            if (v->isEmpty())
            {
                error = a + " needs a file name, not an empty one";
                return std::nullopt;
            }
            // A trailing '/' says the user meant a folder; the single-render branch later refuses
            // it if no such folder exists.
            if (v->endsWith ("/"))
                outputFolderText = *v;
            o.output = cwd().getChildFile (*v);
        }
        else if (a == "--plugin")
        {
            const auto v = value();
            if (! v) return std::nullopt;
            if (v->isEmpty())
            {
                error = "--plugin needs a bundle path, not an empty one";
                return std::nullopt;
            }
            o.bundle = cwd().getChildFile (*v);
        }
        else if (a == "--level")
        {
            // Level must be in 0..1: "1.5" and "-0.1" are refused, and so is "0.5x", which
            // parseNumber rejects.
            const auto v = value();
            double x = 0.0;
            if (! v) return std::nullopt;
            if (! parseNumber (*v, x) || x < 0.0 || x > 1.0)
            {
                error = "--level must be a number from 0 to 1, not '" + *v + "'";
                return std::nullopt;
            }
            o.level = (float) x;
        }
        else if (a == "--bass")
        {
            // The names must match exactly: "On" or "ON" are refused.
            const auto v = value();
            if (! v) return std::nullopt;
            if (*v == "off") o.bass = BassMode::off;
            else if (*v == "on") o.bass = BassMode::on;
            else if (*v == "boost") o.bass = BassMode::boost;
            else { error = "--bass must be off, on or boost, not '" + *v + "'"; return std::nullopt; }
        }
        else if (a == "--enable")
        {
            const auto v = value();
            if (! v) return std::nullopt;
            if (*v == "on") o.enable = true;
            else if (*v == "off") o.enable = false;
            else { error = "--enable must be on or off, not '" + *v + "'"; return std::nullopt; }
        }
        else if (a == "--block")
        {
            const auto v = value();
            double x = 0.0;
            if (! v) return std::nullopt;
            // The number must be whole and in range: "512" and "5.12e2" both give 512, while
            // "512.5" and "0" are refused.
            if (! parseNumber (*v, x) || x != std::floor (x) || x < 1 || x > 65536)
            {
                error = "--block must be a whole number from 1 to 65536, not '" + *v + "'";
                return std::nullopt;
            }
            o.blockSize = (int) x;
        }
        else if (a == "--jobs")
        {
            const auto v = value();
            double x = 0.0;
            if (! v) return std::nullopt;
            // Same rules as --block, from 1 to 256. The default 0 is replaced only in the batch
            // branch below.
            if (! parseNumber (*v, x) || x != std::floor (x) || x < 1 || x > 256)
            {
                error = "--jobs must be a whole number from 1 to 256, not '" + *v + "'";
                return std::nullopt;
            }
            o.jobs = (int) x;
        }
        else if (a == "--dither")
        {
            const auto v = value();
            if (! v) return std::nullopt;
            if (*v == "auto") o.dither = true;
            else if (*v == "none") o.dither = false;
            else { error = "--dither must be auto or none, not '" + *v + "'"; return std::nullopt; }
        }
        else if (a == "--format")
        {
            const auto v = value();
            if (! v) return std::nullopt;
            // Only the text is kept here; it is turned into a format after the loop, once it is
            // known whether the output goes to stdout or names a file.
            if (! OutputFormat::fromName (*v))
            {
                error = "--format must be wav, flac or aiff, not '" + *v + "'";
                return std::nullopt;
            }
            formatText = *v;
        }
        else if (a == "--bits")
        {
            const auto v = value();
            if (! v) return std::nullopt;
            // Exact strings only, so "016" and "24.0" are refused. Whether the depth suits the
            // format is checked after the loop, once the format is known.
            if (*v != "8" && *v != "16" && *v != "24" && *v != "32")
            {
                error = "--bits must be 8, 16, 24 or 32, not '" + *v + "'";
                return std::nullopt;
            }
            o.bitDepth = v->getIntValue();
        }
        else if (a == "-" && ! o.fromStdin)
        {
            o.fromStdin = true;
        }
        else if (a.startsWith ("-") && a.length() > 1)
        {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
        else if (a.isEmpty())
        {
            error = "the input file name is empty";
            return std::nullopt;
        }
        else
        {
            o.inputs.push_back (cwd().getChildFile (a));
        }

        // This is reached only by options that take no value: -f, --quiet and the like, given as
        // "--force=1".
        if (inlineValue)
        {
            error = a + " takes no value";
            return std::nullopt;
        }
    }

    // Help and version skip every consistency check below, so "--help -o x.mp3" still prints the
    // help.
    if (o.help || o.version)
        return o;

    if (o.bench && firstOther.isNotEmpty())
    {
        error = "--bench takes no other arguments but --plugin, not '" + firstOther + "'";
        return std::nullopt;
    }

    // One input is a batch only if it is an existing directory, so "-o out/ song.wav" is a single
    // render.
    o.batch = o.inputs.size() > 1 || (o.inputs.size() == 1 && o.inputs[0].isDirectory());

    // Stdin together with named inputs also enters this branch, only so that it is refused with
    // the batch messages.
    if (o.batch || (o.fromStdin && ! o.inputs.empty()))
    {
        if (o.fromStdin)
        {
            error = "the input '-' (stdin) cannot be one of several inputs";
            return std::nullopt;
        }
        if (o.toStdout)
        {
            error = "-o - (stdout) takes one input, not several";
            return std::nullopt;
        }
        // In a batch, -o must be an existing directory: "a.wav b.wav -o out.wav" is refused.
        if (o.output != juce::File() && ! o.output.isDirectory())
        {
            error = "with several inputs (or a folder), -o names an existing folder for the outputs, not '"
                    + o.output.getFullPathName() + "'";
            return std::nullopt;
        }
        o.outputIsFolder = o.output != juce::File();
        // std::thread::hardware_concurrency may return 0, so jmax keeps at least one job.
        if (o.jobs == 0)
            o.jobs = juce::jmax (1, (int) std::thread::hardware_concurrency());
    }
    else
    {
        // o.input stays empty with no input at all, which selects the demo clip (or stdin).
        if (o.inputs.size() == 1)
            o.input = o.inputs[0];
        // -o DIR: the output gets its usual name, in that folder.
        if (outputFolderText.isNotEmpty() && ! o.output.isDirectory())
        {
            error = "no such folder for the output: " + outputFolderText;
            return std::nullopt;
        }
        // An existing directory counts as a folder even without a trailing '/': "-o out" with out/
        // present puts song-humbel.wav there.
        o.outputIsFolder = o.output != juce::File() && o.output.isDirectory();
        if (o.outputIsFolder && o.fromStdin)
        {
            error = "the input '-' (stdin) has no name to derive the output's from; give -o FILE, or -o - for stdout";
            return std::nullopt;
        }
    }

    // Checked after the batch branch, so it applies to single renders and batches alike.
    if (o.noClobber && o.force)
    {
        error = "--force replaces existing outputs and --no-clobber keeps them: give one";
        return std::nullopt;
    }

    // Stdin has no file name to derive an output name from, so only -o FILE or -o - will do.
    if (o.fromStdin && o.output == juce::File() && ! o.toStdout)
    {
        error = "the input '-' (stdin) has no name to derive the output's from; give -o FILE, or -o - for stdout";
        return std::nullopt;
    }
    if (o.toStdout && o.output != juce::File())
    {
        error = "-o given twice";
        return std::nullopt;
    }

    if (formatText.isNotEmpty())
    {
        // Stdout always carries WAV, so "--format flac -o -" is refused, while "--format wav -o -"
        // is accepted.
        if (o.toStdout && *OutputFormat::fromName (formatText) != OutputFormat::Kind::wav)
        {
            error = "-o - (stdout) writes WAV, not " + formatText;
            return std::nullopt;
        }
        o.format = *OutputFormat::fromName (formatText);
    }

    // With a single named output file, its extension decides the format; --format may only repeat
    // it. For example "-o x.flac --format wav" is refused and "-o x.aif" gives AIFF.
    if (! o.batch && o.output != juce::File() && ! o.outputIsFolder)
    {
        const auto kind = OutputFormat::fromFile (o.output);
        if (! kind)
        {
            error = "cannot write '" + o.output.getFileName() + "': the output must end in .wav, .flac, .aiff or .aif";
            return std::nullopt;
        }
        if (formatText.isNotEmpty() && *kind != o.format)
        {
            error = "--format " + formatText + " and the output's name '" + o.output.getFileName() + "' disagree";
            return std::nullopt;
        }
        o.format = *kind;
    }

    // The depth is resolved last because it depends on the final format: no --bits takes that
    // format's default, and a given depth must be one that OutputFormat allows for it.
    if (o.bitDepth == 0)
        o.bitDepth = OutputFormat::defaultBits (o.format);
    else if (! OutputFormat::allowsBits (o.format, o.bitDepth))
    {
        error = juce::String ("--bits ") + juce::String (o.bitDepth) + " is not possible in " + OutputFormat::name (o.format)
                + ": " + OutputFormat::allowedBits (o.format);
        return std::nullopt;
    }

    return o;
}

// Derived names use the resolved format's extension: input /a/song.flac with the default wav gives
// /a/song-humbel.wav; with -o out/ it gives out/song-humbel.wav; with no input it gives
// humbel-demo.wav in the working directory.
juce::File RenderOptions::resolvedOutput() const
{
    // A named output file is returned as given; its extension has already been matched against the
    // format in parse.
    if (output != juce::File() && ! outputIsFolder)
        return output;

    const auto folder = outputIsFolder ? output : input == juce::File() ? cwd() : input.getParentDirectory();
    const auto name = input == juce::File() ? juce::String ("humbel-demo") : input.getFileNameWithoutExtension() + "-humbel";
    return folder.getChildFile (name + OutputFormat::extension (format));
}

// Produces one line such as "Level 0.500, bass on, effect on, ..., stereo, block 512"; any channel
// count other than 1 is called stereo.
juce::String RenderOptions::describe (double sampleRate, int channels) const
{
    const char* bassName = bass == BassMode::off ? "off" : bass == BassMode::on ? "on" : "boost";
    return "Level " + juce::String (level, 3) + ", bass " + bassName + ", effect " + (enable ? "on" : "off") + ", "
           + juce::String (sampleRate, 0) + " Hz, " + (channels == 1 ? "mono" : "stereo") + ", block " + juce::String (blockSize);
}

// Only the name without its extension is tested: "song-humbel.wav" and "song-humbel" match, while
// "humbel-demo.wav" and "song-humbel.wav.bak" do not.
bool RenderOptions::isOwnOutputName (const juce::File& file)
{
    return file.getFileNameWithoutExtension().endsWith ("-humbel");
}
