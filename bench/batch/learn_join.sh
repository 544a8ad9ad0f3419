#!/bin/sh
# Times what learning from counts costs: --prior-counts against the same rows
# given as share columns (1,000,000 rows joined to a 1,000,000-row older
# count by id, with the peak memory of each), and --turn-weights learn on
# 10,000 and 100,000 counted rows.
#
#   bench/batch/learn_join.sh [BUILD_DIR] [ROWS] [JOBS]
#
# BUILD_DIR (default build-batch) must hold stromarix-batch and
# stromarix_batch_generate; they are built there if missing.
set -eu

build=${1:-build-batch}
rows=${2:-1000000}
jobs=${3:-2}
# shellcheck source=bench/batch/common.sh
. "$(dirname "$0")/common.sh"

need_batch "$build"
batch=$build/batch/stromarix-batch
make_work
print_cores

# Seconds (wall, processor) and peak MB of one run.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%7.2f s wall %7.2f s cpu %7.1f MB peak\n", $1, $2 + $3, $4 / 1024 }' \
        "$work/time.txt"
}

gen=$build/bench/batch/stromarix_batch_generate
"$gen" "$rows" 1 0 2000 totals >"$work/totals.csv"
"$gen" "$rows" 1 0 2000 shares >"$work/shares.csv"
# The counts of the same crossroads serve as the older count, joined by id.
"$gen" "$rows" 1 0 2000 counts >"$work/older.csv"
echo "$rows rows, -j $jobs"
printf 'share columns:        '
measure "$batch" -q -j "$jobs" "$work/shares.csv" -o "$work/out.csv"
printf -- '--prior-counts by id: '
measure "$batch" -q -j "$jobs" --prior-counts "$work/older.csv" --key id "$work/totals.csv" \
    -o "$work/out.csv"

for counted in 10000 100000; do
    "$gen" "$counted" 2 0 2000 counts >"$work/counted.csv"
    printf -- '--turn-weights learn, %s counted rows: ' "$counted"
    measure "$batch" -q -j "$jobs" --turn-weights learn "$work/counted.csv" -o "$work/out.csv"
done
