#!/usr/bin/env bash
# The Debian package from end to end: built by tools/package-deb.sh
# (dpkg-buildpackage, source and binary), its build log checked by blhc and
# its .changes, .dsc and .deb by lintian (errors and warnings fail), installed
# with dpkg, used (a render through /usr/lib/vst3, the LV2 bundle found by
# lilv, the manuals, the desktop entry and the AppStream metainfo), removed,
# and nothing it installed left behind. Also `cmake --install` into a prefix
# of its own, from the package's tree and (when present) from the VST3-only
# sanitizer tree.
#   tools/test-package.sh [--with-update-check]
# Without an argument: the package as a distribution builds it, without the
# update check (no libcurl). --with-update-check: the maker's own package
# (build profile pkg.humbel.update-check), which links libcurl.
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

update_check=0
build_args=()
case "${1:-}" in
    --with-update-check) update_check=1; build_args=(-Ppkg.humbel.update-check) ;;
    "") ;;
    *) echo "test-package: unknown argument $1" >&2; exit 2 ;;
esac

bash tools/package-deb.sh "${build_args[@]}" >/dev/null 2>&1 || { tail -n 80 dist/build.log >&2; echo "test-package: the package build failed (dist/build.log)" >&2; exit 1; }
version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg --print-architecture)"
deb="dist/humbel_${version}_${arch}.deb"
changes="dist/humbel_${version}_${arch}.changes"
tree=dist/humbel/build-deb

tmp="$(mktemp -d)"
we_installed=0
cleanup () {
    if [ "$we_installed" = 1 ] && present; then "${as_root[@]}" dpkg -r humbel >/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

echo "-- blhc"
# As Debian's build daemons run it: every hardening flag (--all), except PIE,
# which the compiler applies by itself on this architecture (--debian).
check "blhc finds every compiler and linker call of the build hardened" \
    blhc --debian --all --arch "$(dpkg --print-architecture)" dist/build.log

echo "-- lintian"
# The .changes names the .dsc, the source tarball and the binary packages.
lintian_rc=0
lintian --fail-on error,warning --display-info "$changes" | tee "$tmp/lintian.txt" || lintian_rc=$?
check "lintian reports no errors or warnings on the .changes, .dsc and .deb" test "$lintian_rc" -eq 0
check "lintian reports no hardening tags" eval '! grep -q hardening- "$tmp/lintian.txt"'
check "lintian read the source package too" grep -qx "humbel_${version}.dsc" <(sed -n '/^Files:/,$p' "$changes" | awk '{print $NF}')

# The binaries as built: hardened, and free of the build folder's path (the
# package must come out the same wherever it is built).
dpkg-deb -x "$deb" "$tmp/unpacked"
elves=()
while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && elves+=("$f")
done < <(find "$tmp/unpacked" -type f -print0)
check "the package holds four binaries" test "${#elves[@]}" -eq 4
for f in "${elves[@]}"; do
    name="${f#"$tmp/unpacked"}"
    check "$name binds at load time (BIND_NOW)" eval 'readelf -d "$f" | grep -E "\(BIND_NOW\)|\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b" >/dev/null'
    check "$name has a read-only relocation segment (RELRO)" eval 'readelf -lW "$f" | grep GNU_RELRO >/dev/null'
    check "$name calls fortified functions" eval 'readelf -sW --dyn-syms "$f" | grep "__[a-z]*_chk@" >/dev/null'
    check "$name names no build folder" eval '! grep -qF "$PWD/dist" "$f"'
done
links_curl () { readelf -d "$tmp/unpacked/usr/lib/vst3/Humbel.vst3/Contents/x86_64-linux/Humbel.so" | grep -i 'NEEDED.*curl' >/dev/null; }

# What the package holds, and which of its folders exist before it comes.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' > "$tmp/paths"
: > "$tmp/new-dirs"
while IFS= read -r p; do
    if ! [ -e "$p" ]; then echo "$p" >> "$tmp/new-dirs"; fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$1 ~ /^d/ { print $NF }' | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$')

for p in /usr/lib/vst3/Humbel.vst3/Contents/x86_64-linux/Humbel.so /usr/lib/lv2/Humbel.lv2/manifest.ttl \
         /usr/bin/humbel /usr/bin/humbel-render /usr/share/applications/humbel.desktop \
         /usr/share/metainfo/com.pexil_audio.Humbel.metainfo.xml /usr/share/doc/humbel/changelog.gz \
         /usr/share/icons/hicolor/256x256/apps/humbel.png /usr/share/man/man1/humbel.1.gz \
         /usr/share/man/man1/humbel-render.1.gz /usr/share/doc/humbel/copyright /usr/share/doc/humbel/README.md.gz; do
    check "the package holds $p" grep -qxF "$p" "$tmp/paths"
done

# Its control fields: Depends as dpkg-shlibdeps found them, the formats it
# provides, and JACK suggested for the program that opens it at run time.
field () { dpkg-deb -f "$deb" "$1"; }
check "Depends names the C library" grep -q 'libc6 (>=' <<<"$(field Depends)"
if [ "$update_check" = 1 ]; then
    check "Depends names the network library of the update check" grep -q 'libcurl' <<<"$(field Depends)"
    check "the VST3 bundle links the network library" links_curl
else
    check "Depends names no network library: built without the update check" eval '! grep -q curl <<<"$(field Depends)"'
    check "the VST3 bundle links no network library" eval '! links_curl'
fi
check "Built-Using names the framework's source package" grep -Eq '^juce \(= [^)]+\)$' <<<"$(field Built-Using)"
check "Provides names both plug-in formats" test "$(field Provides)" = "lv2-plugin, vst3-plugin"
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
check "the installed desktop entry validates" desktop-file-validate /usr/share/applications/humbel.desktop
check "the installed AppStream metainfo validates" appstreamcli validate --no-net /usr/share/metainfo/com.pexil_audio.Humbel.metainfo.xml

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
cmake --install "$tree" --prefix "$prefix" >/dev/null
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
