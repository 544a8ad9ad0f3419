#!/bin/sh
# Opens the GEH report of the real counts in headless Chromium: the page's
# text as the browser reads it, and a screenshot of the size asked for.
#
#   report_browser_test.sh STROMARIX_BATCH DATA_DIR
set -eu

batch=$1
data=$2
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
    echo "chromium is not installed; scripts/install-deps.sh test installs it" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$batch" -q "$data/toronto_counts.csv" --report "$work/geh.html" >"$work/out.csv"

# A fresh profile each time, nothing fetched; the timeouts keep a browser that
# hangs from holding up the run.
browse() {
    profile=$(mktemp -d "$work/profile.XXXXXX")
    timeout -k 10 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$profile" "$@" "file://$work/geh.html" 2>"$work/browser.log"
}

browse --dump-dom >"$work/dom.html" || fail "chromium could not read the page: $(tail -3 "$work/browser.log")"
for text in \
    "GEH under 5 for 16 of 28 counted movements (57.1 %): below the 85 % aim." \
    "<td>straight</td><td>7</td><td>12</td><td>58.3 %</td>" \
    "<tr><td>under 50 %</td><td>2</td><td>50.0 %</td></tr>" \
    "28 of 28 counted movements drawn."; do
    grep -qF "$text" "$work/dom.html" || fail "the page does not say: $text"
done
circles=$(grep -o '<circle' "$work/dom.html" | wc -l)
[ "$circles" -eq 28 ] || fail "$circles points drawn, not 28"

browse --window-size=1000,1800 --screenshot="$work/geh.png" >/dev/null ||
    fail "chromium took no screenshot: $(tail -3 "$work/browser.log")"
[ -s "$work/geh.png" ] || fail "no screenshot"
# The PNG header holds width and height as big-endian numbers at bytes 16-23.
size=$(od -An -tu1 -j16 -N8 "$work/geh.png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
[ "$size" = "1000x1800" ] || fail "screenshot is $size, not 1000x1800"
# A blank page compresses to a few kilobytes; tables and the plot do not.
bytes=$(wc -c <"$work/geh.png")
[ "$bytes" -gt 40000 ] || fail "screenshot of $bytes bytes looks empty"
echo "report read by chromium: text, 28 points, screenshot $size of $bytes bytes"
