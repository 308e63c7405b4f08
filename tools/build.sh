#!/usr/bin/env bash
# Configures (once) and builds everything in build/, Release, two jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 "$@"
