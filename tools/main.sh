#!/usr/bin/env bash
# The main job: install what is missing, build, install the bundle into
# ~/.vst3 and load it from there as a host would.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
bash tools/build.sh --target Humbel_VST3 humbel-selfcheck

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Humbel.vst3"
cp -R build/Humbel_artefacts/Release/VST3/Humbel.vst3 "$HOME/.vst3/"
echo "installed $HOME/.vst3/Humbel.vst3"

./build/humbel-selfcheck
