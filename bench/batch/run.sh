#!/bin/sh
# Times stromarix-batch on random crossroads with balanced totals, with one
# worker and with two, and reports rows per second and peak memory; then the
# peak memory when a slow chunk holds up the rest.
#
#   bench/batch/run.sh [BUILD_DIR] [ROWS] [MIN MAX]
#
# BUILD_DIR (default build-batch) must hold stromarix-batch and
# stromarix_batch_generate; they are built there if missing. MIN and MAX bound
# each arm's entry (default 0 2000: busy hourly volumes).
set -eu

build=${1:-build-batch}
rows=${2:-1000000}
lo=${3:-0}
hi=${4:-2000}
# shellcheck source=bench/batch/common.sh
. "$(dirname "$0")/common.sh"

need_batch "$build"
make_work

"$build/bench/batch/stromarix_batch_generate" "$rows" 1 "$lo" "$hi" >"$work/in.csv"
echo "input: $rows crossroads, entries $lo..$hi per arm, $(du -h "$work/in.csv" | cut -f1)"
# Rows per second only mean something on idle cores: CPU seconds show the
# cost of the second worker even on a busy machine.
print_cores

# Prints rows/s and peak resident memory of one run; keeps its output.
measure() {
    jobs=$1
    /usr/bin/time -v "$build/batch/stromarix-batch" -q -j "$jobs" "$work/in.csv" \
        -o "$work/out-j$jobs.csv" 2>"$work/time-j$jobs.txt" || true
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
        n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' \
        "$work/time-j$jobs.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time-j$jobs.txt")
    cpu=$(awk -F': ' '/(User|System) time \(seconds\)/ { s += $2 } END { print s }' \
        "$work/time-j$jobs.txt")
    rate=$(awk -v r="$rows" -v s="$seconds" 'BEGIN { printf "%.0f", r / s }')
    printf -- '-j%s: %8s s  %8s rows/s  %6.2f CPU s  peak %6.1f MB\n' "$jobs" "$seconds" \
        "$rate" "$cpu" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
    eval "rate_j$jobs=$rate"
    eval "peak_j$jobs=$peak"
}

measure 1
measure 2
cmp -s "$work/out-j1.csv" "$work/out-j2.csv" || { echo "the outputs of -j1 and -j2 differ" >&2; exit 1; }
# shellcheck disable=SC2154
awk -v a="$rate_j1" -v b="$rate_j2" 'BEGIN { printf "-j2 / -j1: %.2fx\n", b / a }'
# How the rows ended (the generated rows hold no quoted fields).
awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "ended") c = i; next }
         { n[$c]++ } END { for (k in n) printf "ended %s: %d\n", k, n[k] }' \
    "$work/out-j2.csv" | sort

# A slow first chunk (256 rows that fall into a cycle) followed by rows with
# large carried fields: what waits behind it must stay bounded, whatever -j.
awk 'BEGIN {
    print "id,note,EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut"
    for (i = 0; i < 256; i++) print "c" i ",,27367,29258,9941,10702,23984,6756,38562,35743"
    note = "x"
    while (length(note) < 100000) note = note note
    note = substr(note, 1, 100000)
    for (i = 0; i < 1000; i++) print "w" i "," note ",100,100,100,100,100,100,100,100"
}' >"$work/slow.csv"
echo "slow first chunk, then 1000 rows of 100 kB: $(du -h "$work/slow.csv" | cut -f1)"
slow_peak=0
for jobs in 2 1024; do
    /usr/bin/time -v "$build/batch/stromarix-batch" -q -j "$jobs" "$work/slow.csv" \
        -o "$work/slow-out.csv" 2>"$work/time-slow.txt" || true
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time-slow.txt")
    printf -- '-j%s: peak %6.1f MB\n' "$jobs" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
    [ "$peak" -gt "$slow_peak" ] && slow_peak=$peak
done

# shellcheck disable=SC2154
awk -v r="$rate_j2" -v a="$rate_j1" -v p1="$peak_j1" -v p2="$peak_j2" -v ps="$slow_peak" 'BEGIN {
    ok = 1
    if (r < 150000) { print "below target: -j2 under 150000 rows/s"; ok = 0 }
    if (r < 1.8 * a) { print "below target: -j2 under 1.8 times -j1"; ok = 0 }
    if (p1 >= 65536 || p2 >= 65536 || ps >= 65536) {
        print "above target: peak memory 64 MB or more"; ok = 0
    }
    if (ok) print "all targets met"
}'
