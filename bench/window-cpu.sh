#!/usr/bin/env bash
# What the open window costs, as a user meets it: the standalone program
# `humbel` under a JACK server of its own (dummy driver, 48 kHz, period 512,
# no real-time scheduling) and the plug-in's window in the framework's VST3
# hosting (humbel_window_host), each in an Xvfb of its own, in silence and
# with pink noise, at zooms of 100, 150 and 200 % (or those given). First, at
# each zoom, the floors: a still window of the framework's alone, of the same
# size, with a timer at the editor's tick rate (humbel_window_floor), and the
# VST3 host with the plug-in loaded and playing silence but such a still
# window in place of the plug-in's (humbel_window_host --floor).
#
# Prints, per case, CPU time as a share of one core over the measured span:
# the message thread (its /proc/PID/task/TID/schedstat), the whole process
# (every thread's schedstat) and the X server. On-CPU time, not wall time, so
# other work on the machine changes the figures less; they still move a
# little with it.
#   bench/window-cpu.sh [--build DIR] [--seconds N] [--only standalone|host|floor] [--zooms "100 200"]
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
seconds=20
only=
zooms="100 150 200"
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --only) only="$2"; shift 2 ;;
        --zooms) zooms="$2"; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--seconds N] [--only standalone|host|floor] [--zooms \"100 200\"]" >&2; exit 2 ;;
    esac
done

humbel="$build/Humbel_artefacts/Release/Standalone/humbel"
bundle="$build/Humbel_artefacts/Release/VST3/Humbel.vst3"
host="$build/bench/humbel_window_host"
noise="$build/bench/humbel_jack_noise"
floor="$build/bench/humbel_window_floor"
for f in "$humbel" "$host" "$noise" "$floor"; do
    [ -x "$f" ] || { echo "window-cpu: $f is missing (build Humbel_Standalone, humbel_window_host, humbel_jack_noise and humbel_window_floor)" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup () {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xserver=$!
pids+=("$xserver")
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

export JACK_DEFAULT_SERVER="humbel-bench-$$" JACK_NO_START_SERVER=1
jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

# CPU time in ns: every thread of a process, or one thread.
process_ns () { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
thread_ns () { awk '{ printf "%.0f", $1 }' /proc/"$1"/task/"$2"/schedstat; }

# Settles for 4 s, then measures for the given span; the message thread is
# the main thread in both programs.
measure () {   # label, pid
    sleep 4
    kill -0 "$2" 2>/dev/null || { echo "window-cpu: the program for \"$1\" ended (its log is in $work)" >&2; exit 1; }
    local p0 t0 x0 p1 t1 x1 s0 s1
    s0=$(date +%s%N); p0=$(process_ns "$2"); t0=$(thread_ns "$2" "$2"); x0=$(process_ns "$xserver")
    sleep "$seconds"
    s1=$(date +%s%N); p1=$(process_ns "$2"); t1=$(thread_ns "$2" "$2"); x1=$(process_ns "$xserver")
    awk -v l="$1" -v t=$((t1 - t0)) -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v s=$((s1 - s0)) 'BEGIN {
        printf "%-34s message thread %6.2f %%   process %6.2f %%   X server %5.2f %%\n", l, 100 * t / s, 100 * p / s, 100 * x / s }'
}

configure () {   # folder, zoom
    mkdir -p "$1/Humbel" "$1/home"
    echo "zoom=$2" >"$1/Humbel/window.settings"
    # The standalone program: JACK, inputs not muted (it mutes them by default).
    cat >"$1/Humbel.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
}

echo "window-cpu: ${seconds} s per case after 4 s to settle; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

for zoom in $zooms; do
    if [ -z "$only" ] || [ "$only" = floor ]; then
        "$floor" "$zoom" >"$work/floor.log" 2>&1 &
        program=$!
        pids+=("$program")
        measure "floor       zoom $zoom %  still" "$program"
        kill "$program"; wait "$program" 2>/dev/null || true
        if [ "$only" != standalone ]; then
            config="$work/config-$zoom-floor"
            configure "$config" "$zoom"
            XDG_CONFIG_HOME="$config" HOME="$config/home" "$host" "$bundle" --floor >"$work/host.log" 2>&1 &
            program=$!
            pids+=("$program")
            measure "host floor  zoom $zoom %  still" "$program"
            kill "$program"; wait "$program" 2>/dev/null || true
        fi
    fi
    [ "$only" = floor ] && continue
    for signal in silence noise; do
        config="$work/config-$zoom-$signal"
        configure "$config" "$zoom"

        if [ "$only" != host ]; then
            XDG_CONFIG_HOME="$config" HOME="$config/home" "$humbel" >"$work/humbel.log" 2>&1 &
            program=$!
            pids+=("$program")
            client=
            for _ in $(seq 100); do
                client=$(jack_lsp 2>/dev/null | grep -v -e '^system:' -e '^humbel-bench-noise:' | head -n1 | cut -d: -f1 || true)
                [ -n "$client" ] && break
                sleep 0.1
            done
            [ -n "$client" ] || { echo "window-cpu: humbel did not reach the JACK server" >&2; cat "$work/humbel.log" >&2; exit 1; }
            feeder=
            if [ "$signal" = noise ]; then
                "$noise" "$client" >"$work/noise.log" 2>&1 &
                feeder=$!
                pids+=("$feeder")
                sleep 0.5
                kill -0 "$feeder" 2>/dev/null || { cat "$work/noise.log" >&2; exit 1; }
            fi
            measure "standalone  zoom $zoom %  $signal" "$program"
            [ -z "$feeder" ] || { kill "$feeder"; wait "$feeder" 2>/dev/null || true; }
            kill "$program"; wait "$program" 2>/dev/null || true
        fi

        if [ "$only" != standalone ]; then
            args=("$bundle"); [ "$signal" = noise ] && args+=(--noise)
            XDG_CONFIG_HOME="$config" HOME="$config/home" "$host" "${args[@]}" >"$work/host.log" 2>&1 &
            program=$!
            pids+=("$program")
            measure "VST3 host   zoom $zoom %  $signal" "$program"
            kill "$program"; wait "$program" 2>/dev/null || true
        fi
    done
done
