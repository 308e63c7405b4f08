#!/usr/bin/env bash
# The Debian package from end to end: built by tools/package-deb.sh, checked
# by lintian (errors fail), installed with dpkg, used (a render through
# /usr/lib/vst3, the LV2 bundle found by lilv, the manuals), removed, and
# nothing it installed left behind. Also `cmake --install` into a prefix of
# its own, from the release tree and (when present) from the VST3-only
# sanitizer tree.
#   tools/test-package.sh [--site URL]
# Installs as root (or through sudo). It refuses to run where a package named
# humbel is known to dpkg, or where any of the package's files already exists
# (installed by hand, say): it would replace and then remove them.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "test-package: run as root or install sudo" >&2; exit 1; }
    as_root=(sudo)
fi

uri="https://www.pexil-audio.com/plugins/humbel"
passed=0 failed=0
check () {   # description, command...
    local what="$1"; shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what" >&2
    fi
}
# Known to dpkg in any state: installed, or left unpacked by a failed install.
present () { local s; s="$(dpkg-query -W -f='${Status}' humbel 2>/dev/null)" || return 1; [ -n "$s" ] && [[ "$s" != *not-installed* ]]; }
# grep reads to the end (no -q), so the lister never dies of a closed pipe.
lv2_listed () { LV2_PATH=/usr/lib/lv2 lv2ls | grep -xF "$uri" >/dev/null; }
man_clean () { [ -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>&1 >/dev/null)" ]; }

if present; then
    echo "test-package: a package named humbel is installed (or half-installed) here; remove it first (dpkg -r humbel)" >&2
    exit 1
fi

bash tools/package-deb.sh "$@"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/CMakeCache.txt)"
deb="build/humbel_${version}_$(dpkg --print-architecture).deb"

tmp="$(mktemp -d)"
we_installed=0
cleanup () {
    if [ "$we_installed" = 1 ] && present; then "${as_root[@]}" dpkg -r humbel >/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

echo "-- lintian"
lintian_rc=0
lintian --fail-on error --display-info "$deb" | tee "$tmp/lintian.txt" || lintian_rc=$?
check "lintian reports no errors" test "$lintian_rc" -eq 0

# What the package holds, and which of its folders exist before it comes.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' > "$tmp/paths"
: > "$tmp/new-dirs"
while IFS= read -r p; do
    if ! [ -e "$p" ]; then echo "$p" >> "$tmp/new-dirs"; fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$1 ~ /^d/ { print $NF }' | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$')

for p in /usr/lib/vst3/Humbel.vst3/Contents/x86_64-linux/Humbel.so /usr/lib/lv2/Humbel.lv2/manifest.ttl \
         /usr/bin/humbel /usr/bin/humbel-render /usr/share/applications/humbel.desktop \
         /usr/share/icons/hicolor/256x256/apps/humbel.png /usr/share/man/man1/humbel.1.gz \
         /usr/share/man/man1/humbel-render.1.gz /usr/share/doc/humbel/copyright /usr/share/doc/humbel/README.md.gz; do
    check "the package holds $p" grep -qxF "$p" "$tmp/paths"
done

# Its control fields: Depends as dpkg-shlibdeps found them, the formats it
# provides, and JACK suggested for the program that opens it at run time.
field () { dpkg-deb -f "$deb" "$1"; }
check "Depends names the C library" grep -q 'libc6 (>=' <<<"$(field Depends)"
check "Depends names the network library of the update check" grep -q 'libcurl' <<<"$(field Depends)"
check "Provides names both plug-in formats" test "$(field Provides)" = "vst3-plugin, lv2-plugin"
check "Suggests a JACK library" test "$(field Suggests)" = "libjack-jackd2-0 | pipewire-jack"

check "no LV2 bundle with the plug-in's URI in /usr/lib/lv2 before the package" eval '! lv2_listed'

# dpkg -i would replace files that no package owns, and dpkg -r delete them.
while IFS= read -r p; do
    if { [ -e "$p" ] || [ -L "$p" ]; } && ! [ -d "$p" ]; then
        echo "test-package: $p already exists (installed by hand?); remove it first" >&2
        exit 1
    fi
done < "$tmp/paths"

echo "-- dpkg -i $deb"
we_installed=1   # before: a failed install can leave the package unpacked
"${as_root[@]}" dpkg -i "$deb" >/dev/null

mkdir -p "$tmp/home"
check "/usr/bin/humbel-render renders through /usr/lib/vst3/Humbel.vst3" \
    /usr/bin/humbel-render --plugin /usr/lib/vst3/Humbel.vst3 --level 0.5 -q -o "$tmp/demo.wav"
check "the render wrote a WAV file sox reads" eval 'sox "$tmp/demo.wav" -n stat 2>/dev/null'
if ! [ -e /usr/local/lib/vst3/Humbel.vst3 ]; then
    # The installed program knows no build tree: only the system folder can
    # have given it the bundle.
    check "without --plugin the installed program finds /usr/lib/vst3/Humbel.vst3" \
        env HOME="$tmp/home" /usr/bin/humbel-render -q --no-picture -o "$tmp/found.wav"
fi
check "lilv lists $uri from /usr/lib/lv2" lv2_listed
check "lilv reads the installed bundle's plug-in" eval 'LV2_PATH=/usr/lib/lv2 lv2info "$uri" | grep -F "Binary: file:///usr/lib/lv2/Humbel.lv2/" >/dev/null'
for page in /usr/share/man/man1/humbel.1.gz /usr/share/man/man1/humbel-render.1.gz; do
    check "$page formats without warnings" man_clean "$page"
done

echo "-- dpkg -r humbel"
"${as_root[@]}" dpkg -r humbel >/dev/null
we_installed=0
left=0
while IFS= read -r p; do
    if [ -e "$p" ] || [ -L "$p" ]; then
        if ! [ -d "$p" ] || grep -qxF "$p" "$tmp/new-dirs"; then echo "left behind: $p" >&2; left=1; fi
    fi
done < "$tmp/paths"
check "removing the package leaves nothing it installed" test "$left" -eq 0
check "no LV2 bundle with the plug-in's URI in /usr/lib/lv2 after removal" eval '! lv2_listed'

echo "-- cmake --install into a prefix"
prefix="$tmp/prefix"
cmake --install build --prefix "$prefix" >/dev/null
for p in lib/vst3/Humbel.vst3/Contents/x86_64-linux/Humbel.so lib/lv2/Humbel.lv2/manifest.ttl bin/humbel \
         bin/humbel-render share/applications/humbel.desktop share/icons/hicolor/256x256/apps/humbel.png \
         share/man/man1/humbel.1 share/man/man1/humbel-render.1 share/doc/humbel/README.md share/doc/humbel/copyright; do
    check "cmake --install puts $p under the prefix" test -e "$prefix/$p"
done
check "the installed humbel-render renders through the prefix's bundle" \
    "$prefix/bin/humbel-render" --plugin "$prefix/lib/vst3/Humbel.vst3" -q --no-picture -o "$tmp/prefix.wav"

if [ -f build-asan/CMakeCache.txt ] && grep -qx 'HUMBEL_FORMATS:STRING=VST3' build-asan/CMakeCache.txt; then
    vst3only="$tmp/vst3-only"
    cmake --install build-asan --prefix "$vst3only" >/dev/null
    check "a VST3-only tree installs the VST3 bundle" test -d "$vst3only/lib/vst3/Humbel.vst3"
    for p in lib/lv2 bin/humbel share/applications share/man/man1/humbel.1; do
        check "a VST3-only tree installs no $p" test ! -e "$vst3only/$p"
    done
fi

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
