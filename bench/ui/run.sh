#!/bin/sh
# Start-up and peak memory of the real program against a bare Qt 6 window
# that shows one line of text (the yardstick; an empty window is shown for
# reference), side by side; then a calibration of 142,243 passes in the
# window against the same calibration in the library: both times, their
# ratio and the longest gap between two chances to handle events.
#
# Usage: bench/ui/run.sh [--calibration] [BUILD-FOLDER] [ROUNDS]
# --calibration runs only the calibration.
# Without a display it starts a private X server (Xvfb) so that both
# programs make real windows; without Xvfb it falls back to Qt's offscreen
# platform, where a window costs next to nothing and the ratios say little.
set -eu
only_calibration=
if [ "${1:-}" = "--calibration" ]; then
    only_calibration=--calibration
    shift
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build}"
rounds="${2:-21}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] &&
    command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" $only_calibration "$build" "$rounds"
fi

# A folder of its own is configured as make build configures build/: a
# build without the preset's optimisation would time something else.
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" >/dev/null
else
    (cd "$root" && cmake --preset default -B "$build" >/dev/null)
fi
cmake --build "$build" --target stromarix stromarix-bare-window stromarix_first_paint_probe \
    stromarix-calibration-speed >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
if [ -n "$only_calibration" ]; then
    exec "$build/bench/ui/stromarix-calibration-speed"
fi
probe="$build/bench/ui/libstromarix_first_paint_probe.so"
program="$build/app/stromarix"
bare="$build/bench/ui/stromarix-bare-window"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# One start: prints microseconds to the first painted window and peak KiB.
one_start() {
    rm -f "$work/probe"
    start=$(date +%s%N)
    STROMARIX_PROBE_OUT="$work/probe" LD_PRELOAD="$probe" timeout 30 "$@" >/dev/null 2>&1 || true
    if [ ! -s "$work/probe" ]; then
        echo "no first paint from $1" >&2
        exit 1
    fi
    read -r painted peak <"$work/probe"
    echo "$(( (painted - start) / 1000 )) $peak"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Warm the file cache for both, then alternate so that both see the same machine.
one_start "$bare" >/dev/null
one_start "$program" >/dev/null
: >"$work/bare"
: >"$work/text"
: >"$work/program"
i=0
while [ "$i" -lt "$rounds" ]; do
    one_start "$bare" >>"$work/bare"
    one_start "$program" >>"$work/program"
    one_start "$bare" --text >>"$work/text"
    i=$((i + 1))
done

column() { cut -d' ' -f"$2" "$work/$1" | median; }
# The third argument is what to say after each figure: the limit, or not.
compare() {
    awk -v name="$1" -v b="$(column "$2" 1)" -v p="$(column program 1)" \
        -v bk="$(column "$2" 2)" -v pk="$(column program 2)" -v limits="$3" 'BEGIN {
        printf "against %s:\n", name
        printf "  start to first paint: %.1f ms, stromarix %.1f ms, ratio %.3f%s\n",
            b / 1000, p / 1000, p / b, limits ? " (limit 1.2)" : ""
        printf "  peak resident memory: %d KiB, stromarix %d KiB, %+.1f %%%s\n",
            bk, pk, (pk / bk - 1) * 100, limits ? " (limit +15 %)" : "" }'
}

if [ -n "${DISPLAY:-}" ]; then where="X server $DISPLAY"; else where="${QT_QPA_PLATFORM:-default}"; fi
echo "platform: $where, $rounds rounds alternating, medians"
compare "the yardstick, a bare Qt 6 window with one line of text" text 1
compare "an empty Qt 6 window, for reference" bare ""

"$build/bench/ui/stromarix-calibration-speed"
