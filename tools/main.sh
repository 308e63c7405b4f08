#!/usr/bin/env bash
# The main job: install what is missing, build, install the bundles into
# ~/.vst3 and ~/.lv2 and render the demo clip through the VST3 with
# humbel-render, the way a DAW would load it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
bash tools/build.sh --target Humbel_VST3 Humbel_LV2 humbel-render

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Humbel.vst3"
cp -R build/Humbel_artefacts/Release/VST3/Humbel.vst3 "$HOME/.vst3/"
echo "installed $HOME/.vst3/Humbel.vst3"

mkdir -p "$HOME/.lv2"
rm -rf "$HOME/.lv2/Humbel.lv2"
cp -R build/Humbel_artefacts/Release/LV2/Humbel.lv2 "$HOME/.lv2/"
echo "installed $HOME/.lv2/Humbel.lv2"

mkdir -p build/demo
./build/tools/render/humbel-render --level 0.3 --force -o build/demo/humbel-demo.wav "$@"
