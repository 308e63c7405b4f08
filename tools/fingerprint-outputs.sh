#!/usr/bin/env bash
# Prints SHA-256 sums of what a build makes, for a change that must not alter
# behaviour (a move, a rename, a flag): humbel-render's audio and picture for
# a few settings and block sizes, and every image the artwork tool draws and
# its preview sheet. Run it on the build before and after; the lists must be
# equal.
#   tools/fingerprint-outputs.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
render="$build/tools/render/humbel-render"
artwork="$build/tools/artwork/humbel-artwork"
bundle="$build/Humbel_artefacts/Release/VST3/Humbel.vst3"
for f in "$render" "$artwork"; do
    [ -x "$f" ] || { echo "fingerprint-outputs: $f is missing (build humbel-render and humbel-artwork)" >&2; exit 1; }
done
[ -d "$bundle" ] || { echo "fingerprint-outputs: $bundle is missing (build Humbel_VST3)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The built-in demo clip, through the chain in each of its modes; sums are of
# the files as written, so a change of any figure on the picture shows too.
n=0
while read -r block args; do
    n=$((n + 1))
    out="$work/render-$n.wav"
    # shellcheck disable=SC2086
    "$render" -q --plugin "$bundle" --block "$block" $args -o "$out"
    printf '%s  render --block %s %s\n' "$(sha256sum < "$out" | cut -c1-64)" "$block" "$args"
    printf '%s  render --block %s %s (picture)\n' "$(sha256sum < "${out%.wav}.png" | cut -c1-64)" "$block" "$args"
done <<'CASES'
512  --level 1
512  --level 0.4
64   --level 0.4 --bass boost
1000 --level 0.2 --bass off
37   --level 0.7
4096 --level 0.4 --bits 16
512  --level 0.4 --enable off
CASES

"$artwork" "$work/artwork" >/dev/null
(cd "$work/artwork" && sha256sum -- *.png | sed 's/  /  artwork /')
"$artwork" --sheet "$work/sheet.png" >/dev/null
printf '%s  artwork sheet\n' "$(sha256sum < "$work/sheet.png" | cut -c1-64)"
