#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, runs the window and
# update tests once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the whole suite under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"

# The window asks this site for updates; the tests serve it on loopback.
site="http://127.0.0.1:47831/"

bash tools/setup-debian.sh
bash tools/build.sh --site "$site"

xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

echo "== sanitizer build (build-asan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUMBEL_SANITIZE=address,undefined \
      -DHUMBEL_UPDATE_SITE="$site" -DHUMBEL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j2 --target humbel_dsp_tests humbel_processor_tests humbel_editor_tests humbel_update_tests

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for t in humbel_dsp_tests humbel_processor_tests humbel_editor_tests humbel_update_tests; do
    echo "== $t under AddressSanitizer"
    "${xvfb[@]}" "build-asan/tests/$t" --gtest_brief=1
done
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== full suite"
cd build
"${xvfb[@]}" ctest --output-on-failure -j2 "$@"
