#!/bin/sh
# Times stromarix-batch with one worker against the plain x87 program in
# ../shared/bench (naive_x87.c, the calculation written as the rules read)
# on the same balanced sheets, the two in turn, and prints the median of the
# pair-by-pair ratios of CPU time (user + system). Pairs cancel most of the
# drift of a shared machine; the goal is a ratio of at most 0.083.
#
#   bench/batch/yardstick.sh [BUILD_DIR] [SHEETS] [PAIRS]
#
# BUILD_DIR (default build-release) must hold stromarix-batch; where it does
# not, it is configured with the release preset and the program built there.
# SHEETS (default 200000) come from gen_sheets.py with seed 7; PAIRS default 5.
# NAIVE_DIR overrides the folder of naive_x87.c and gen_sheets.py.
set -eu

build=${1:-build-release}
sheets=${2:-200000}
pairs=${3:-5}
# shellcheck source=bench/batch/common.sh
. "$(dirname "$0")/common.sh"
ref=${NAIVE_DIR:-$here/../shared/bench}

if [ ! -x "$build/batch/stromarix-batch" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        (cd "$here" && cmake --preset release -B "$build" >/dev/null)
    fi
    cmake --build "$build" --target stromarix-batch >/dev/null
fi
batch=$build/batch/stromarix-batch
make_work

cc -O2 -o "$work/naive_x87" "$ref/naive_x87.c" -lm
python3 "$ref/gen_sheets.py" 7 "$sheets" bal >"$work/bal.txt"
{
    echo EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut
    tr ' ' ',' <"$work/bal.txt"
} >"$work/bal.csv"
echo "input: $sheets balanced sheets; $pairs pairs, one warm-up each"
print_cores

# User + system seconds of one run, its output thrown away.
cpu() { # OUT COMMAND...
    out=$1
    shift
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null
    awk '{ printf "%.2f\n", $1 + $2 }' "$work/time" >"$out"
}
# Both must agree before their times mean anything: the first rows of each,
# movements and passes, side by side.
"$batch" -q -j1 "$work/bal.csv" -o "$work/out.csv"
head -n 1000 "$work/bal.txt" | "$work/naive_x87" |
    awk '{ print $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $24 }' \
    >"$work/naive-head.txt"
awk -F, 'NR > 1 && NR <= 1001 { print $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $29 }' \
    "$work/out.csv" >"$work/batch-head.txt"
cmp -s "$work/naive-head.txt" "$work/batch-head.txt" ||
    { echo "stromarix-batch and naive_x87 disagree on the first 1000 sheets" >&2; exit 1; }

cpu "$work/a" "$batch" -q -j1 "$work/bal.csv" -o /dev/null
cpu "$work/b" "$work/naive_x87" <"$work/bal.txt"
: >"$work/ratios"
i=1
while [ "$i" -le "$pairs" ]; do
    cpu "$work/a" "$batch" -q -j1 "$work/bal.csv" -o /dev/null
    cpu "$work/b" "$work/naive_x87" <"$work/bal.txt"
    a=$(cat "$work/a")
    b=$(cat "$work/b")
    printf 'pair %d: stromarix-batch %6.2f s, naive_x87 %6.2f s, ratio %.4f\n' "$i" "$a" "$b" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')"
    awk -v a="$a" -v b="$b" 'BEGIN { print a / b }' >>"$work/ratios"
    i=$((i + 1))
done
sort -g "$work/ratios" | awk '{ r[NR] = $1 }
    END {
        m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
        printf "median ratio of CPU time: %.4f (goal: at most 0.083)\n", m
    }'
