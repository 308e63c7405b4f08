#!/usr/bin/env bash
# Configures and builds in build/, Release, two jobs.
#   tools/build.sh [--site URL] [cmake --build arguments...]
# --site sets the web site the window asks for updates; tools/test.sh points
# it at a loopback server so tests never leave the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

# Paths relative to the checkout, so ccache hits across clones.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

site="https://www.pexil-audio.com/"
if [ "${1:-}" = "--site" ]; then
    site="$2"
    shift 2
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHUMBEL_UPDATE_SITE="$site" >/dev/null
cmake --build build -j2 "$@"
