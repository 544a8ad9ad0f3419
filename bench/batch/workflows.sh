#!/bin/sh
# Times the ways stromarix-batch can start, on the same random crossroads
# (movements mostly straight on, totals their sums), against totals alone:
# shares in the file, --split, --turn-weights, count columns (GEH), and count
# columns with --report (its size and the time it adds).
#
#   [CPU=1] [OLD=...] bench/batch/workflows.sh [BUILD_DIR] [ROWS] [JOBS]
#
# BUILD_DIR (default build-batch) must hold stromarix-batch and
# stromarix_batch_generate; they are built there if missing. With OLD set to
# the program as it was before the workflows came (commit 34be0e4, built with
# -DSTROMARIX_BUILD_UI=OFF), its totals alone are timed too, and the targets
# are taken against its rows per second, as they were set; each line then also
# gives the time against OLD.
set -eu

build=${1:-build-batch}
rows=${2:-1000000}
jobs=${3:-2}
# shellcheck source=bench/batch/common.sh
. "$(dirname "$0")/common.sh"

need_batch "$build"
batch=$build/batch/stromarix-batch
make_work

for kind in totals shares counts; do
    "$build/bench/batch/stromarix_batch_generate" "$rows" 1 0 2000 "$kind" >"$work/$kind.csv"
done
echo "input: $rows crossroads, -j $jobs, $(du -h "$work/counts.csv" | cut -f1) with counts;" \
    "$([ "${CPU:-0}" = 1 ] && echo "processor" || echo "wall-clock") seconds"

# Best of two runs: PROGRAM INPUT [OPTIONS...]. With CPU=1 the processor
# seconds (user and system) count instead of the wall clock, which holds up
# better on a machine that others share.
best() {
    program=$1
    input=$2
    shift 2
    b=""
    for _ in 1 2; do
        # Rows that end in error (a few random ones do) still count.
        /usr/bin/time -f "%e %U %S" -o "$work/time.txt" \
            "$program" -q -j "$jobs" "$@" "$work/$input.csv" -o "$work/out.csv" || [ $? -eq 1 ]
        b=$(awk -v b="$b" -v cpu="${CPU:-0}" '{ t = cpu == 1 ? $2 + $3 : $1 }
            END { print (b == "" || t < b) ? t : b }' "$work/time.txt")
    done
    echo "$b"
}

report() { # NAME SECONDS [BASE SECONDS]
    awk -v n="$1" -v s="$2" -v r="$rows" -v base="${3:-${base:-$2}}" -v old="${old:-}" \
        'BEGIN { printf "%-26s %7.2f s  %8.0f rows/s  %5.2fx the time of totals alone", n, s, r / s, s / base
                 if (old != "") printf ", %5.2fx OLD", s / old
                 printf "\n" }'
}

if [ -n "${OLD:-}" ]; then
    old=$(best "$OLD" totals)
    report "totals alone, OLD" "$old" "$old"
fi
base=$(best "$batch" totals)
report "totals alone" "$base"
shares=$(best "$batch" shares)
report "shares in the file" "$shares"
split=$(best "$batch" totals --split 15,70,15)
report "--split 15,70,15" "$split"
weights=$(best "$batch" totals --turn-weights 1,3,1)
report "--turn-weights 1,3,1" "$weights"
counts=$(best "$batch" counts)
report "count columns (GEH)" "$counts"
withReport=$(best "$batch" counts --report "$work/geh.html")
report "counts and --report" "$withReport"
bytes=$(wc -c <"$work/geh.html")
awk -v b="$bytes" -v a="$withReport" -v c="$counts" \
    'BEGIN { printf "report: %.2f MB, %.2f s more than counts alone\n", b / 1048576, a - c }'
"$batch" -j "$jobs" "$work/counts.csv" -o "$work/out.csv" 2>&1 | tail -1 || true

# The first estimate alone (no calibration), where only the new code differs.
echo "first estimate only (--distribute-only):"
oldTotals=${old:-}
old=""
dBase=$(best "$batch" totals --distribute-only)
report "  totals alone" "$dBase" "$dBase"
report "  shares in the file" "$(best "$batch" shares --distribute-only)" "$dBase"
report "  --split 15,70,15" "$(best "$batch" totals --distribute-only --split 15,70,15)" "$dBase"
report "  --turn-weights 1,3,1" \
    "$(best "$batch" totals --distribute-only --turn-weights 1,3,1)" "$dBase"
old=$oldTotals
# The calibration's passes differ with the start.
for run in "totals" "shares" "totals --split 15,70,15" "totals --turn-weights 1,3,1"; do
    # shellcheck disable=SC2086
    set -- $run
    input=$1
    shift
    "$batch" -q -j "$jobs" "$@" "$work/$input.csv" -o "$work/out.csv" || [ $? -eq 1 ]
    awk -F, -v name="$run" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "passes") c = i; next }
        { s += $c; n++ } END { printf "mean passes, %-28s %.2f\n", name ":", s / n }' "$work/out.csv"
done

# The targets hold against the rows per second of the program before the
# workflows (OLD) when it is given, else against totals alone now.
awk -v base="${old:-$base}" -v sh="$shares" -v sp="$split" -v w="$weights" -v c="$counts" \
    -v r="$withReport" -v b="$bytes" -v old="${old:-}" -v now="$base" 'BEGIN {
    ok = 1
    if (sh > 1.2 * base) { print "above target: shares over 1.2x"; ok = 0 }
    if (sp > 1.2 * base) { print "above target: --split over 1.2x"; ok = 0 }
    if (w > 1.2 * base) { print "above target: --turn-weights over 1.2x"; ok = 0 }
    if (c > 1.1 * base) { print "above target: count columns over 1.1x"; ok = 0 }
    if (b >= 5 * 1048576) { print "above target: report of 5 MB or more"; ok = 0 }
    if (r - c >= 2) { print "above target: report takes 2 s or more"; ok = 0 }
    if (old != "" && now > 1.1 * old) { print "above target: totals alone over 1.1x OLD"; ok = 0 }
    if (ok) print "all targets met"
}'
