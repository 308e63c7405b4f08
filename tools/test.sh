#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then runs the suite
# under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
bash tools/build.sh --site "http://127.0.0.1:47831/"

cd build
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 "$@"
