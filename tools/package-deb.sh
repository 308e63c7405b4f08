#!/usr/bin/env bash
# Builds the Debian source and binary packages with dpkg-buildpackage, from a
# copy of the checkout in dist/humbel (dpkg-buildpackage writes its results
# next to the source folder: this keeps them in dist/, not in the checkout's
# parent folder).
#   tools/package-deb.sh [dpkg-buildpackage arguments...]
# e.g. -b for the binary package alone, -Ppkg.humbel.update-check for the
# maker's own package with the update check. The build's log goes to
# dist/build.log as well as to standard error. Compiles through ccache only
# when CMAKE_CXX_COMPILER_LAUNCHER=ccache is set (tools/test.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf dist
mkdir -p dist/humbel
# The files the source package would hold (its tar-ignore patterns).
tar -c --exclude-vcs --exclude=./build --exclude='./build-*' --exclude=./dist --exclude='./obj-*' . \
    | tar -x -C dist/humbel
# The whole log as a package build leaves it, for blhc.
(cd dist/humbel && dpkg-buildpackage -us -uc "$@") 2>&1 | tee dist/build.log >&2
ls dist/*.changes
