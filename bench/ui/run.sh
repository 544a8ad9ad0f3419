#!/bin/sh
# Start-up and peak memory of the real program against a bare Qt 6 window,
# side by side, and the longest gap between two chances to handle events
# during a calibration of thousands of passes.
#
# Usage: bench/ui/run.sh [BUILD-FOLDER] [ROUNDS]
# Without a display it starts a private X server (Xvfb) so that both
# programs make real windows; without Xvfb it falls back to Qt's offscreen
# platform, where a window costs next to nothing and the ratios say little.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build}"
rounds="${2:-21}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] &&
    command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$rounds"
fi

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target stromarix stromarix-bare-window stromarix_first_paint_probe \
    stromarix-yield-gaps >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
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
compare() {
    awk -v name="$1" -v b="$(column "$2" 1)" -v p="$(column program 1)" \
        -v bk="$(column "$2" 2)" -v pk="$(column program 2)" 'BEGIN {
        printf "against %s:\n", name
        printf "  start to first paint: %.1f ms, stromarix %.1f ms, ratio %.3f (limit 1.2)\n",
            b / 1000, p / 1000, p / b
        printf "  peak resident memory: %d KiB, stromarix %d KiB, %+.1f %% (limit +15 %%)\n",
            bk, pk, (pk / bk - 1) * 100 }'
}

if [ -n "${DISPLAY:-}" ]; then where="X server $DISPLAY"; else where="${QT_QPA_PLATFORM:-default}"; fi
echo "platform: $where, $rounds rounds alternating, medians"
compare "a bare Qt 6 window" bare
compare "a bare Qt 6 window with one line of text" text

"$build/bench/ui/stromarix-yield-gaps"
