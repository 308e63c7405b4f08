#!/usr/bin/env bash
# Installs the Debian packages the build, the tools and the tests need, if any
# is missing. Safe to run again: it does nothing when all are present.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git python3 patch
    # The framework declares no JACK headers, which its audio devices module
    # includes when the standalone program is built with JACK.
    juce-modules-source juce-tools libjack-jackd2-dev
    # The window benchmark runs the standalone program under a JACK server.
    jackd2
    libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    libebur128-dev libfftw3-dev sox
    # A FAT image mounted through FUSE: a file system that ignores case.
    dosfstools fusefat
    xvfb xauth imagemagick fonts-ipafont-gothic fonts-droid-fallback fonts-dejavu-core fonts-dejavu-extra libx11-dev libxtst-dev x11-utils
    util-linux iproute2
    # The standalone program's test runs a JACK server of its own (dummy driver).
    jackd2
    dpkg-dev lintian man-db lilv-utils
    # The package build and its checks; diffoscope for tools/check-reproducible.sh.
    debhelper blhc appstream desktop-file-utils diffoscope-minimal
    liblilv-dev lv2-dev sordi
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
    as_root=(sudo)
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
