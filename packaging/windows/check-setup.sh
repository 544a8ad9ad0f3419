#!/bin/sh
# Installs the setup program silently in a fresh Wine prefix and checks what
# it made: the files, dated as the release, the Start-menu entry, the
# uninstall key with its size, the folder on the user's PATH beside what was
# there. With a batch run going, the setup program must stop with status 2;
# with the window program running, the setup program and the
# uninstaller must both stop with status 2 and change nothing; shown, the
# setup program asks to close it, ends with status 2 when cancelled, and goes
# on when told to try again once the program has ended. Then both
# programs run from where they were put, the uninstaller runs, and nothing it
# made is left: no file, no folder, nothing in the temporary folder, no
# registry key, the user's PATH as it was.
# Usage: check-setup.sh <stromarix-<version>-setup.exe> <stromarix-answer-box.exe>
set -eu
[ -f "$1" ] || { echo "no setup program at $1; run make windows" >&2; exit 1; }
[ -f "${2:-}" ] || { echo "no message-box helper at ${2:-}; build the windows build" >&2; exit 1; }
setup=$(readlink -f "$1")
answer=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-bin.sh"
work=$(mktemp -d)
trap '"$wineserver" -k >/dev/null 2>&1 || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wine() { timeout 300 "$wine" "$@" </dev/null; }
fail() { echo "check-setup: $*" >&2; exit 1; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Stromarix'
# The value of a registry entry as reg prints it: type and data.
value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *//p"; }

# Beside the setup program: the zip, dated as the release too and with its
# Dutch guide, and the sums of both.
dist=$(dirname "$setup")
zip=${setup%-setup.exe}-windows-x64.zip
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files beside it"
grep -q "  $(basename "$setup")\$" "$dist/SHA256SUMS" && grep -q "  $(basename "$zip")\$" "$dist/SHA256SUMS" ||
    fail "SHA256SUMS lacks the setup program or the zip"
release=$(stat -c %Y "$setup")
stamp=$(TZ=UTC date -d "@$release" +%Y%m%d.%H%M%S)
unzip -Z -T "$zip" | awk -v stamp="$stamp" '/^[-d][-r]/ && $(NF-1) != stamp { bad = 1; print }
    END { exit bad }' >"$work/undated" || fail "zip entries not dated $stamp: $(head -3 "$work/undated")"
unzip -l "$zip" | grep -q '/LEESMIJ.txt$' || fail "no LEESMIJ.txt in the zip"

"$here/../../scripts/wine-prefix.sh" "$WINEPREFIX"
# A PATH of the user's own, unexpanded, which must come back byte for byte.
user_path='C:\tools;%USERPROFILE%\bin'
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null 2>&1
"$wineserver" -w
listing() { (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort); }
listing >"$work/before"

wine "$setup" /S || fail "setup.exe /S ended with status $?"
"$wineserver" -w
folder=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Local/Programs/Stromarix)
[ -f "$folder/stromarix.exe" ] || fail "stromarix.exe not installed"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
[ -f "$folder/LEESMIJ.txt" ] || fail "no LEESMIJ.txt"
ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Stromarix.lnk \
    >/dev/null || fail "no Start-menu entry"
wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry in the registry"
# The installed files' size in kilobytes, as the setup program should have counted it.
size=$(value "$key" EstimatedSize)
kb=$(($(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }') / 1024))
[ "$size" = "REG_DWORD    $(printf '0x%x' "$kb")" ] || fail "EstimatedSize is '$size', not $kb kB"
# Every file dated as the release, as make-dist.sh dated the setup program.
undated=$(find "$folder" -type f \( ! -newermt "@$((release - 1))" -o -newermt "@$release" \))
[ -z "$undated" ] || fail "files not dated $(date -u -d "@$release"): $undated"
winfolder=$(value "$key" InstallLocation | sed 's/^REG_SZ *//')
[ "$(value 'HKCU\Environment' Path)" = "REG_EXPAND_SZ    $user_path;$winfolder" ] ||
    fail "the user's PATH is '$(value 'HKCU\Environment' Path)', not the old one and $winfolder"

sums() { (cd "$folder" && find . -type f -exec md5sum {} + | LC_ALL=C sort); }
sums >"$work/installed"
wine reg query "$key" >"$work/key" 2>&1
# A batch run, here one waiting for its input, holds its program open too.
mkfifo "$work/input"
"$wine" "$folder/stromarix-batch.exe" - <"$work/input" >/dev/null 2>&1 &
batch=$!
exec 3>"$work/input"
# Until the batch program has started, the setup program may install again.
for i in $(seq 30); do
    status=0
    wine "$setup" /S || status=$?
    [ $status = 0 ] || break
    sleep 1
done
exec 3>&-
wait $batch || true
[ $status = 2 ] || fail "setup.exe /S ended with status $status while stromarix-batch.exe ran"
# The Wine session started without a display must end first, or the window
# program joins it and gets no screen.
"$wineserver" -w
# The window program on a virtual screen: it must still be running, its
# window shown (the first start in a new prefix builds its font cache).
# Meanwhile the setup program and the uninstaller must stop, changing nothing.
xvfb-run -a -s '-screen 0 1024x768x24' sh -c '
    wine=$1 wineserver=$2 program=$3 setup=$4 answer=$5 box=$6
    "$wine" "$program" </dev/null & pid=$!
    for i in $(seq 120); do
        sleep 1
        kill -0 $pid 2>/dev/null || { echo "stromarix.exe ended early" >&2; exit 1; }
        xwininfo -root -tree | grep -q "\"Stromarix\"" && break
    done
    xwininfo -root -tree | grep -q "\"Stromarix\"" || { echo "no Stromarix window" >&2; exit 1; }
    status=0
    "$wine" "$setup" /S </dev/null || status=$?
    [ $status = 2 ] || { echo "setup.exe /S ended with status $status while Stromarix ran" >&2; exit 1; }
    status=0
    "$wine" "${program%stromarix.exe}uninstall.exe" /S </dev/null || status=$?
    [ $status = 2 ] || { echo "uninstall.exe /S ended with status $status while Stromarix ran" >&2; exit 1; }
    # Shown, the setup program asks at once; cancelled, it ends with status 2.
    "$wine" "$setup" </dev/null & shown=$!
    "$wine" "$answer" "is nog geopend" cancel 120 >"$box" </dev/null ||
        { echo "setup.exe did not ask to close Stromarix" >&2; exit 1; }
    status=0
    wait $shown || status=$?
    [ $status = 2 ] || { echo "setup.exe ended with status $status when cancelled" >&2; exit 1; }
    # Asked again, with Stromarix closed in the meantime: it goes on.
    "$wine" "$setup" </dev/null & shown=$!
    "$wine" "$answer" "is nog geopend" none 120 >/dev/null </dev/null ||
        { echo "setup.exe did not ask again" >&2; exit 1; }
    kill $pid
    wait $pid || true
    "$wine" "$answer" "is nog geopend" retry 10 >/dev/null </dev/null
    "$wine" "$answer" "Kies de onderdelen" cancel 120 >/dev/null </dev/null ||
        { echo "setup.exe did not go on once Stromarix was closed" >&2; exit 1; }
    wait $shown || true
    "$wineserver" -k' sh "$wine" "$wineserver" "$folder/stromarix.exe" "$setup" "$answer" "$work/box" ||
    fail "stromarix.exe did not start, or the setup program or the uninstaller went on while it ran"
tr -d '\r' <"$work/box" | grep -q "^Stromarix is nog geopend: stromarix.exe is in gebruik" ||
    fail "the setup program's question does not name stromarix.exe: $(cat "$work/box")"
"$wineserver" -w
sums | cmp -s - "$work/installed" || fail "a setup or uninstall stopped for the running program changed files"
wine reg query "$key" 2>&1 | cmp -s - "$work/key" || fail "a stopped setup or uninstall changed the uninstall key"

if [ -f "$folder/stromarix-batch.exe" ]; then
    printf 'EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut\r\n%s\r\n' \
        100,200,300,400,400,300,200,100 >"$work/in.csv"
    wine "$folder/stromarix-batch.exe" --quiet "Z:$work/in.csv" >"$work/out.csv" 2>"$work/err" ||
        fail "stromarix-batch.exe failed: $(cat "$work/err")"
    grep -q EastRight "$work/out.csv" || fail "stromarix-batch.exe wrote no movements"
fi

# The quiet uninstall returns when its work is done: only its own file, which
# Windows keeps while it runs, may still be there.
wine "$folder/uninstall.exe" /S || fail "uninstall.exe /S ended with status $?"
left=$(cd "$folder" && find . -type f ! -name uninstall.exe)
[ -z "$left" ] || fail "uninstall.exe /S returned before removing: $left"
if wine reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall entry is still in the registry"
fi
[ "$(value 'HKCU\Environment' Path)" = "REG_EXPAND_SZ    $user_path" ] ||
    fail "the user's PATH is '$(value 'HKCU\Environment' Path)' after uninstalling, not '$user_path'"
"$wineserver" -w
listing >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "the uninstaller left files behind"
fi
echo "setup: installed, stopped for the running program, both programs started, uninstalled without leftovers"
