#!/usr/bin/env bash
# Times humbel-render's whole work on a 10-minute 48 kHz stereo file (pink
# noise made by sox, 24-bit): the tool's own timing line for 32-bit float and
# 24-bit output, the whole render against the plug-in's share of it, and the
# process's CPU time. A benchmark that prints figures, not a test.
#   tools/bench-render.sh [humbel-render [bundle]]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/tools/render/humbel-render}
bundle=${2:-build/Humbel_artefacts/Release/VST3/Humbel.vst3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 48000 -c 2 -b 24 "$work/in.wav" synth 600 pinknoise vol 0.5

TIMEFORMAT='process: %R s wall, %U s user, %S s system'
for bits in 32 24; do
    echo "== 600 s, 48 kHz stereo, Level 0.5, bass on, ${bits}-bit WAV output"
    { time "$tool" --plugin "$bundle" "$work/in.wav" -o "$work/out.wav" --force --level 0.5 --bits "$bits" \
          > "$work/summary.txt"; } 2>&1
    grep "real-time factor" "$work/summary.txt"
    # "real-time factor: F (A s of audio in W s, the whole render; the plug-in's share P s)"
    sed -n 's/.* in \([0-9.]*\) s, the whole render; the plug-in.s share \([0-9.]*\) s.*/\1 \2/p' "$work/summary.txt" |
        awk '{ printf "whole render / plug-in: %.2f\n", $1 / $2 }'
done
