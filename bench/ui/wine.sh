#!/bin/sh
# Start-up of the Windows program stromarix.exe under Wine against the
# yardstick, the bare Qt window with one line of text (bare_window.cpp
# --text), cross-built the same way. No probe can be loaded into a Windows
# program, so this watches the X server: the time runs from just before the
# program is started (through scripts/wine.sh, the same for both) until its
# top-level window is viewable and its bottom row holds painted pixels (Wine
# maps the window black and Qt then fills it in one go). Both programs are
# closed after each start. Rounds alternate after one warm-up start of each;
# prints both medians and their ratio.
#
# Usage: bench/ui/wine.sh [--calibration] [BUILD-FOLDER] [ROUNDS]
# --calibration runs the long calibration of bench/ui/run.sh instead, the
# window against the library, both as Windows programs under Wine.
# STROMARIX_BENCH_RAW=1 also prints every round's two times (microseconds).
# Runs in a private Xvfb and a Wine prefix of its own (the cache's
# wine-startbench, or $WINEPREFIX), so that other Wine runs are left alone.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
only_calibration=
if [ "${1:-}" = "--calibration" ]; then
    only_calibration=--calibration
    shift
fi
build="${1:-$root/build-windows-bench}"
rounds="${2:-11}"

if [ -z "${STROMARIX_BENCH_XVFB:-}" ]; then
    STROMARIX_BENCH_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" $only_calibration \
        "$build" "$rounds"
fi

qt=$("$root/scripts/windows-qt.sh")
STROMARIX_WINDOWS_QT=$qt cmake --preset windows -S "$root" -B "$build" \
    -DSTROMARIX_BUILD_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
if [ -n "$only_calibration" ]; then
    cmake --build "$build" --target stromarix-calibration-speed >/dev/null
    exec "$root/scripts/wine.sh" --qt "$qt" "$build/stromarix-calibration-speed.exe"
fi
cmake --build "$build" --target stromarix stromarix-bare-window >/dev/null

cache=${STROMARIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stromarix}
. "$root/scripts/wine-bin.sh"
export WINEPREFIX="${WINEPREFIX:-$cache/wine-startbench}"
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
# One Wine session for the whole run, as on a machine where Windows is up.
"$wineserver" -p
work=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

# The top-level window called $1, once it is viewable.
viewable() {
    id=$(xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" '$2 == name { print $1; exit }')
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id"
}

# One start: prints milliseconds to the first painted window. $1 is the
# window's title, the rest the program and its arguments.
one_start() {
    title=$1
    shift
    waited=0
    while [ -n "$(viewable "$title" || true)" ]; do
        waited=$((waited + 1))
        if [ "$waited" -gt 200 ]; then
            echo "the last window called $title does not close" >&2
            exit 1
        fi
        sleep 0.05
    done
    start=$(date +%s%N)
    "$root/scripts/wine.sh" "$@" >/dev/null 2>&1 &
    pid=$!
    painted=
    while [ -z "$painted" ]; do
        if [ $(( ($(date +%s%N) - start) / 1000000000 )) -ge 60 ]; then
            kill "$pid" 2>/dev/null || true
            echo "no painted window from $1 within 60 s" >&2
            exit 1
        fi
        if id=$(viewable "$title") &&
            xwd -silent -id "$id" 2>/dev/null >"$work/dump" &&
            [ "$(tail -c 1920 "$work/dump" | tr -d '\000' | wc -c)" -gt 0 ]; then
            painted=$(date +%s%N)
        else
            # Leave the starting program most of the processor.
            sleep 0.005
        fi
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$(( (painted - start) / 1000 ))"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

program="$build/stromarix.exe"
bare="$build/stromarix-bare-window.exe"
one_start Stromarix "$program" >/dev/null
one_start stromarix-bare-window "$bare" --text >/dev/null
: >"$work/program"
: >"$work/text"
i=0
while [ "$i" -lt "$rounds" ]; do
    one_start stromarix-bare-window "$bare" --text >>"$work/text"
    one_start Stromarix "$program" >>"$work/program"
    i=$((i + 1))
done

[ -z "${STROMARIX_BENCH_RAW:-}" ] || paste "$work/text" "$work/program" >&2
awk -v b="$(median <"$work/text")" -v p="$(median <"$work/program")" -v n="$rounds" 'BEGIN {
    printf "Wine, X server %s, %d rounds alternating, medians\n", ENVIRON["DISPLAY"], n
    printf "start to first paint: bare Qt window with one line of text %.1f ms, stromarix.exe %.1f ms, ratio %.3f (limit 1.2)\n",
        b / 1000, p / 1000, p / b }'
