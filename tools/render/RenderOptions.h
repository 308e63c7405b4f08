#pragma once

#include "OutputFormat.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The command line of humbel-render.
struct RenderOptions
{
    enum class BassMode { off, on, boost };

    juce::File input;             // none: render the demo clip (or stdin)
    std::vector<juce::File> inputs;   // every input named: files and folders
    bool batch = false;           // several inputs, or a folder: see Batch.h
    int jobs = 0;                 // renders at once in a batch; 0: one per core
    juce::File output;            // none: derived from the input
    bool outputIsFolder = false;  // -o names a folder: derived names go there
    bool fromStdin = false;       // input "-"
    bool toStdout = false;        // "-o -": WAV on stdout, no picture
    juce::File bundle;            // none: the default bundle
    float level = 1.0f;           // dbMain, 0..1
    BassMode bass = BassMode::on;
    bool enable = true;
    int blockSize = 512;
    int bitDepth = 0;             // 32 = float; 0 until parsed: the format's default
    OutputFormat::Kind format = OutputFormat::Kind::wav;   // from the output's extension or --format
    bool dither = true;           // false: --dither none
    bool force = false;
    bool noClobber = false;       // -n: an existing output is skipped, not an error
    bool includeOutputs = false;  // a batch renders inputs named *-humbel.* too
    bool acceptTruncated = false; // a truncated input is not an error
    bool bench = false;
    bool help = false;
    bool version = false;
    bool picture = true;          // false: --no-picture
    bool quiet = false;

    // Parses argv; on failure returns nothing and sets error to one line.
    static std::optional<RenderOptions> parse (const juce::StringArray& args, juce::String& error);

    // The output path actually used: the given one, or "<input>-humbel.wav"
    // beside the input (or in the -o folder), or "humbel-demo.wav" in the
    // working directory (or the -o folder); the extension is the format's.
    juce::File resolvedOutput() const;

    // The settings as the picture's subtitle gives them, for single renders
    // and batches alike.
    juce::String describe (double sampleRate, int channels) const;

    // Whether a file is named as this tool names its outputs: "*-humbel.*".
    static bool isOwnOutputName (const juce::File& file);

    static const char* usage();
};
