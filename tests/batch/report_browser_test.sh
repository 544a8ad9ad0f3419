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
# GEH 6.70 is sqrt(2 * 41^2 / 75) and 9.07 sqrt(2 * 43^2 / 45), worked by hand.
for text in \
    "GEH under 5 for 16 of 28 counted movements (57.1 %): below the 85 % aim." \
    "<td>straight</td><td>7</td><td>12</td><td>58.3 %</td>" \
    "<tr><td>under 50 %</td><td>2</td><td>50.0 %</td></tr>" \
    "28 of 28 counted movements drawn." \
    "Made by stromarix-batch " \
    "<title>A (line 4): West right, estimate 58, count 17, GEH 6.70</title>" \
    "<td>9.07 (North left)</td>" \
    "<title>North left: estimate 44, count 1, GEH 9.07</title>"; do
    grep -qF "$text" "$work/dom.html" || fail "the page does not say: $text"
done
circles=$(grep -o '<circle' "$work/dom.html" | wc -l)
[ "$circles" -eq 28 ] || fail "$circles points drawn, not 28"
# The 12 movements of 28 over GEH 5 are ringed; each worst row has its picture.
ringed=$(grep -o '<circle[^>]*class="fails"' "$work/dom.html" | wc -l)
[ "$ringed" -eq 12 ] || fail "$ringed points ringed, not 12"
pictures=$(grep -o 'class="junction"><path' "$work/dom.html" | wc -l)
[ "$pictures" -eq 4 ] || fail "$pictures crossroads pictures, not 4"

# Where the browser lays things out: a copy of the page with a script that
# writes what it measures into the page. The summary's numbers stand near
# their labels, and every point lies wholly inside the plot's frame.
sed 's|</body>|<script>\
const f = document.querySelector("table.figures").getBoundingClientRect();\
const frame = document.querySelector("svg[aria-label] > rect").getBoundingClientRect();\
let outside = 0;\
for (const c of document.querySelectorAll("circle")) {\
  const b = c.getBoundingClientRect();\
  if (b.left < frame.left \|\| b.right > frame.right \|\| b.top < frame.top \|\| b.bottom > frame.bottom) ++outside;\
}\
const probe = document.createElement("p");\
probe.id = "probe";\
probe.textContent = "figures " + Math.round(f.width) + " outside " + outside;\
document.body.append(probe);\
</script></body>|' "$work/geh.html" >"$work/probe.html"
profile=$(mktemp -d "$work/profile.XXXXXX")
timeout -k 10 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --dump-dom "file://$work/probe.html" >"$work/probe-dom.html" 2>"$work/browser.log" ||
    fail "chromium could not read the probe: $(tail -3 "$work/browser.log")"
probe=$(sed -n 's|.*<p id="probe">\([^<]*\)</p>.*|\1|p' "$work/probe-dom.html")
[ -n "$probe" ] || fail "the probe measured nothing"
set -- $probe
[ "$2" -le 360 ] || fail "the summary's figures table is $2 px wide: numbers stand far from their labels"
[ "$4" -eq 0 ] || fail "$4 points reach over the plot's frame"

browse --window-size=1000,1800 --screenshot="$work/geh.png" >/dev/null ||
    fail "chromium took no screenshot: $(tail -3 "$work/browser.log")"
[ -s "$work/geh.png" ] || fail "no screenshot"
# The PNG header holds width and height as big-endian numbers at bytes 16-23.
size=$(od -An -tu1 -j16 -N8 "$work/geh.png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
[ "$size" = "1000x1800" ] || fail "screenshot is $size, not 1000x1800"
# A blank page compresses to a few kilobytes; tables and the plot do not.
bytes=$(wc -c <"$work/geh.png")
[ "$bytes" -gt 40000 ] || fail "screenshot of $bytes bytes looks empty"
echo "report read by chromium: text, 28 points, 12 ringed, 4 pictures, figures $2 px wide, screenshot $size of $bytes bytes"
