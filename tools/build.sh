#!/usr/bin/env bash
# Configures and builds in build/, Release, two jobs, through ccache, with the
# Debian package's compiler and linker flags (dpkg-buildflags with
# hardening=+all, as debian/rules): the suite tests what the package ships,
# and the package build finds the objects the two share in the cache.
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

# As debhelper hands them to CMake, which takes no CPPFLAGS.
flags () { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cflags="$(flags CFLAGS) $(flags CPPFLAGS)"
cxxflags="$(flags CXXFLAGS) $(flags CPPFLAGS)"
ldflags="$(flags LDFLAGS)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHUMBEL_UPDATE_SITE="$site" \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
      -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build -j2 "$@"
