#!/bin/sh
# Times the Windows stromarix-batch.exe under Wine against the Linux program
# on the same random crossroads with balanced totals as run.sh, with one
# worker and with two; wall-clock and CPU seconds of each, and the ratio.
#
#   bench/batch/wine.sh [LINUX_BUILD] [WINDOWS_BUILD] [ROWS]
#
# LINUX_BUILD (default build-batch) must hold stromarix-batch and
# stromarix_batch_generate, built there if missing; WINDOWS_BUILD (default
# build-windows) is a cross build as `make windows` makes it.
set -eu

linux=${1:-build-batch}
windows=${2:-build-windows}
rows=${3:-1000000}
# shellcheck source=bench/batch/common.sh
. "$(dirname "$0")/common.sh"

need_batch "$linux"
exe=$windows/stromarix-batch.exe
[ -f "$exe" ] || cmake --build "$windows" --target stromarix-batch >/dev/null
make_work
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

"$linux/bench/batch/stromarix_batch_generate" "$rows" 1 0 2000 >"$work/in.csv"
echo "input: $rows crossroads, entries 0..2000 per arm, $(du -h "$work/in.csv" | cut -f1)"
print_cores
# Wine's own start (the prefix, its session) is not the program's cost: the
# session stays up through all runs, so that none of them starts it again.
"$here/scripts/wine.sh" --server on
trap '"$here/scripts/wine.sh" --server off 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
"$here/scripts/wine.sh" "$exe" --version >/dev/null

# Prints wall-clock and CPU seconds of one run; sets wall_<name> and cpu_<name>.
measure() {
    name=$1
    shift
    # The last run's output is still being written back to disk; let that
    # not fall into this run's time.
    sync
    /usr/bin/time -f '%e %U %S' -o "$work/time-$name.txt" "$@" || true
    read -r wall user sys <"$work/time-$name.txt"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    printf '%-12s %8.2f s wall  %8.2f CPU s\n' "$name" "$wall" "$cpu"
    eval "wall_$name=$wall"
    eval "cpu_$name=$cpu"
}

for jobs in 1 2; do
    measure "linux_j$jobs" "$linux/batch/stromarix-batch" -q -j "$jobs" "$work/in.csv" \
        -o "$work/linux-j$jobs.csv"
    measure "wine_j$jobs" "$here/scripts/wine.sh" "$exe" -q -j "$jobs" "$(winpath "$work/in.csv")" \
        -o "$(winpath "$work/wine-j$jobs.csv")"
    cmp -s "$work/linux-j$jobs.csv" "$work/wine-j$jobs.csv" ||
        { echo "-j$jobs: the Windows output differs from the Linux output" >&2; exit 1; }
done

# shellcheck disable=SC2154
awk -v lw1="$wall_linux_j1" -v ww1="$wall_wine_j1" -v lw2="$wall_linux_j2" -v ww2="$wall_wine_j2" \
    -v lc1="$cpu_linux_j1" -v wc1="$cpu_wine_j1" -v lc2="$cpu_linux_j2" -v wc2="$cpu_wine_j2" 'BEGIN {
    printf "Wine / Linux, -j1: %.2fx wall, %.2fx CPU\n", ww1 / lw1, wc1 / lc1
    printf "Wine / Linux, -j2: %.2fx wall, %.2fx CPU\n", ww2 / lw2, wc2 / lc2
    printf "-j2 / -j1 wall: Linux %.2fx, Wine %.2fx faster\n", lw1 / lw2, ww1 / ww2
    ok = 1
    if (ww1 > 1.3 * lw1) { print "above target: -j1 under Wine over 1.3 times Linux"; ok = 0 }
    if (ww2 > 1.3 * lw2) { print "above target: -j2 under Wine over 1.3 times Linux"; ok = 0 }
    if (ok) print "all targets met"
}'
