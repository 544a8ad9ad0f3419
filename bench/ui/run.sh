#!/bin/sh
# Start-up and peak memory of the real program against a bare Qt 6 window,
# side by side, and the longest gap between two chances to handle events
# during a calibration of thousands of passes.
#
# Usage: bench/ui/run.sh [BUILD-FOLDER] [ROUNDS]
# Headless unless a display is set: QT_QPA_PLATFORM=offscreen by default.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build}"
rounds="${2:-21}"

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

# One start: prints milliseconds to the first painted window and peak KiB.
one_start() {
    rm -f "$work/probe"
    start=$(date +%s%N)
    STROMARIX_PROBE_OUT="$work/probe" LD_PRELOAD="$probe" timeout 30 "$1" >/dev/null 2>&1 || true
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
: >"$work/program"
i=0
while [ "$i" -lt "$rounds" ]; do
    one_start "$bare" >>"$work/bare"
    one_start "$program" >>"$work/program"
    i=$((i + 1))
done

bare_us=$(cut -d' ' -f1 "$work/bare" | median)
program_us=$(cut -d' ' -f1 "$work/program" | median)
bare_kib=$(cut -d' ' -f2 "$work/bare" | median)
program_kib=$(cut -d' ' -f2 "$work/program" | median)

echo "platform: ${QT_QPA_PLATFORM:-default}, $rounds rounds, medians"
awk -v b="$bare_us" -v p="$program_us" 'BEGIN {
    printf "start to first paint: bare window %.1f ms, stromarix %.1f ms, ratio %.3f (limit 1.2)\n",
        b / 1000, p / 1000, p / b }'
awk -v b="$bare_kib" -v p="$program_kib" 'BEGIN {
    printf "peak resident memory: bare window %d KiB, stromarix %d KiB, %+.1f %% (limit +15 %%)\n",
        b, p, (p / b - 1) * 100 }'

"$build/bench/ui/stromarix-yield-gaps"
