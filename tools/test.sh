#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then
#   1. the whole suite built with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/),
#   2. the threading tests built with ThreadSanitizer (build-tsan/),
#   3. the four libFuzzer targets, two at a time, for a bounded time (build-fuzz/, clang),
#   4. the Debian package, built by dpkg-buildpackage without the update check
#      (dist/humbel/build-deb/): checked by blhc and lintian, installed, used and
#      removed;
#   5. that package's VST3 bundle against the update test: no libcurl, no query,
#   6. the whole suite of the release build (build/), under a virtual X display
#      (last, so its summary ends the output).
# Set HUMBEL_FUZZ_SECONDS (default 300: the fuzzing's share of the run) and
# HUMBEL_STRESS_SECONDS (default 4) to run longer.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
ccache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The window asks this site for updates; the tests serve it on loopback.
site="http://127.0.0.1:47831/"
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
start=$SECONDS

bash tools/setup-debian.sh
bash tools/build.sh --site "$site"

# The sanitizer and fuzz trees build only the VST3, the format their tests
# load; the release tree (tools/build.sh) builds every format.
configure () {   # folder, extra cmake arguments...
    local dir="$1"; shift
    cmake -S . -B "$dir" "${ccache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUMBEL_UPDATE_SITE="$site" \
          -DHUMBEL_BUILD_BENCHMARKS=OFF -DHUMBEL_FORMATS=VST3 "$@" >/dev/null
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole suite (build-asan)"
configure build-asan -DHUMBEL_SANITIZE=address,undefined
cmake --build build-asan -j2
(
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    cd build-asan && "${xvfb[@]}" ctest --output-on-failure -j2 --timeout 600
)

echo "== ThreadSanitizer: threading tests (build-tsan)"
configure build-tsan -DHUMBEL_SANITIZE=thread
cmake --build build-tsan -j2 --target humbel_stress_tests humbel_update_tests humbel_processor_tests
(
    export TSAN_OPTIONS="halt_on_error=1:die_after_fork=0:suppressions=$PWD/tests/support/tsan.supp"
    export HUMBEL_STRESS_SECONDS="${HUMBEL_STRESS_SECONDS:-12}"   # everything runs several times slower
    # The threads: audio, host and window together; the update worker; the
    # processor under automation. (The dialog tests are single-threaded and
    # their pixel work is very slow under this sanitizer.)
    "${xvfb[@]}" build-tsan/tests/humbel_stress_tests --gtest_brief=1
    "${xvfb[@]}" build-tsan/tests/humbel_update_tests --gtest_brief=1 --gtest_filter='UpdateQuery.*:UpdateWorker.*'
    "${xvfb[@]}" build-tsan/tests/humbel_processor_tests --gtest_brief=1
)

echo "== libFuzzer targets (build-fuzz, clang)"
CC=clang CXX=clang++ configure build-fuzz -DHUMBEL_FUZZ=ON -DHUMBEL_SANITIZE=address,undefined -DHUMBEL_BUILD_TESTS=OFF
fuzzers=(StateRestoreFuzzer:state AudioPathFuzzer:audio SettingsFileFuzzer:settings RenderInputFuzzer:render-input)
cmake --build build-fuzz -j2 --target "${fuzzers[@]%%:*}"
(
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
    # Two at a time, one per core, in waves, each from its own copy of the
    # seeds for HUMBEL_FUZZ_SECONDS/2: with four fuzzers, two waves take
    # HUMBEL_FUZZ_SECONDS in all. An input that runs longer than -timeout
    # (a hang) is a finding.
    seconds=$(( ${HUMBEL_FUZZ_SECONDS:-300} / 2 ))
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
    failed=0
    for ((first = 0; first < ${#fuzzers[@]}; first += 2)); do
        wave=("${fuzzers[@]:first:2}")
        pids=()
        for f in "${wave[@]}"; do
            name="${f%%:*}"; corpus="${f##*:}"
            work="build-fuzz/corpus-$corpus"
            mkdir -p "$work" && cp -n fuzz/corpus/"$corpus"/* "$work"/
            dict=(); [ -f "fuzz/$corpus.dict" ] && dict=(-dict="fuzz/$corpus.dict")
            "build-fuzz/fuzz/$name" "$work" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -max_len=65536 \
                -rss_limit_mb=4096 -print_final_stats=1 >"build-fuzz/$name.log" 2>&1 &
            pids+=("$!")
        done
        for i in "${!wave[@]}"; do
            name="${wave[$i]%%:*}"; log="build-fuzz/$name.log"
            rc=0
            wait "${pids[$i]}" || rc=$?
            echo "-- $name"
            grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
            if [ "$rc" -ne 0 ]; then tail -n 60 "$log"; failed="$rc"; fi
        done
    done
    pids=()
    exit "$failed"
)

echo "== Debian package (tools/test-package.sh, dist/humbel/build-deb), after $((SECONDS - start)) s"
# Through the compiler cache: built with build/'s flags and definitions, the
# host side's framework objects are the same as build/'s; the plug-in's shared
# code, without the update check, is compiled anew (as build-nocheck/ was).
CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache bash tools/test-package.sh

echo "== without the update check: the package's VST3 bundle (dist/humbel/build-deb)"
# The package's tree, now with the update test and the loopback site (only
# files that include the site are compiled again).
deb_tree=dist/humbel/build-deb
cmake -S dist/humbel -B "$deb_tree" -DHUMBEL_UPDATE_SITE="$site" -DHUMBEL_BUILD_TESTS=ON >/dev/null
cmake --build "$deb_tree" -j2 --target Humbel_VST3 humbel_update_switch_tests
links_curl () { readelf -d "$1"/Humbel_artefacts/Release/VST3/Humbel.vst3/Contents/x86_64-linux/Humbel.so | grep -i 'NEEDED.*curl' >/dev/null; }
links_curl build || { echo "the release bundle should link libcurl: the check below would prove nothing" >&2; exit 1; }
! links_curl "$deb_tree" || { echo "the bundle built without the update check links libcurl" >&2; exit 1; }
"${xvfb[@]}" "$deb_tree"/tests/humbel_update_switch_tests --gtest_brief=1

echo "== release build: whole suite (build), after $((SECONDS - start)) s"
(cd build && "${xvfb[@]}" ctest --output-on-failure -j2 "$@")
