#!/bin/sh
# Installs the setup program silently in a fresh Wine prefix, checks that both
# programs start from where it put them, uninstalls, and checks that nothing
# it made is left: no file, no folder, no Start-menu entry, no registry key.
# Usage: check-setup.sh <stromarix-<version>-setup.exe>
set -eu
[ -f "$1" ] || { echo "no setup program at $1; run make windows" >&2; exit 1; }
setup=$(readlink -f "$1")
work=$(mktemp -d)
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wine() { timeout 300 /usr/lib/wine/wine64 "$@" </dev/null; }
fail() { echo "check-setup: $*" >&2; exit 1; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Stromarix'

"$(dirname "$0")/../../scripts/wine-prefix.sh" "$WINEPREFIX"
listing() { (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort); }
listing >"$work/before"

wine "$setup" /S
/usr/lib/wine/wineserver -w
folder=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Local/Programs/Stromarix)
[ -f "$folder/stromarix.exe" ] || fail "stromarix.exe not installed"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Stromarix.lnk \
    >/dev/null || fail "no Start-menu entry"
wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry in the registry"

# The Wine session started without a display must end first, or the window
# program joins it and gets no screen.
/usr/lib/wine/wineserver -w
# The window program on a virtual screen: it must still be running, its
# window shown (the first start in a new prefix builds its font cache).
xvfb-run -a -s '-screen 0 1024x768x24' sh -c '
    /usr/lib/wine/wine64 "$1" </dev/null & pid=$!
    for i in $(seq 120); do
        sleep 1
        kill -0 $pid 2>/dev/null || { echo "stromarix.exe ended early" >&2; exit 1; }
        xwininfo -root -tree | grep -q "\"Stromarix\"" && break
    done
    xwininfo -root -tree | grep -q "\"Stromarix\"" || { echo "no Stromarix window" >&2; exit 1; }
    /usr/lib/wine/wineserver -k' sh "$folder/stromarix.exe" || fail "stromarix.exe did not start"
/usr/lib/wine/wineserver -w
if [ -f "$folder/stromarix-batch.exe" ]; then
    printf 'EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut\r\n%s\r\n' \
        100,200,300,400,400,300,200,100 >"$work/in.csv"
    wine "$folder/stromarix-batch.exe" --quiet "Z:$work/in.csv" >"$work/out.csv" 2>"$work/err" ||
        fail "stromarix-batch.exe failed: $(cat "$work/err")"
    grep -q EastRight "$work/out.csv" || fail "stromarix-batch.exe wrote no movements"
fi

wine "$folder/uninstall.exe" /S
/usr/lib/wine/wineserver -w
# The uninstaller copies itself to the temporary folder and runs from there.
sleep 2
/usr/lib/wine/wineserver -w
listing | grep -v -E '^\./users/[^/]+/(AppData/Local/)?Temp(/|$)' >"$work/after"
grep -v -E '^\./users/[^/]+/(AppData/Local/)?Temp(/|$)' "$work/before" >"$work/before.kept"
if ! diff "$work/before.kept" "$work/after" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "the uninstaller left files behind"
fi
if wine reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall entry is still in the registry"
fi
echo "setup: installed, both programs started, uninstalled without leftovers"
