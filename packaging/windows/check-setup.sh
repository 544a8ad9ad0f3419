#!/bin/sh
# Checks the Windows release in dist/ and installs its setup program in a
# fresh Wine prefix, as a user would:
# - the sums; the zip's entries dated as the release in UTC whatever the time
#   zone; the licences in it (Stromarix's is packaging/copyright, CLI11's
#   notice is there); the setup program installs the zip's very files;
# - a copy that fails, silent or shown, ends with status 3 and leaves nothing
#   behind: no file, no registry key, no Start-menu entry, the PATH as it was;
# - installed silently: the files, dated as the release, the Start-menu entry,
#   the uninstall key with its size, the folder on a user's PATH longer than
#   a setup string holds, beside what was there; the component descriptions
#   fit their box;
# - installed again into another folder, with a program that has stopped
#   answering: the first installation goes (files, PATH entry), one
#   installation and one PATH entry remain, and the hung program was not
#   waited for when the PATH changed;
# - with a batch run going, the setup program stops with status 2; with the
#   window program running, the setup program and the uninstaller both stop
#   with status 2 and change nothing; shown, the setup program asks to close
#   it, ends with status 2 when cancelled, and goes on when told to try again
#   once the program has ended;
# - the installed batch program runs; the quiet uninstaller returns once its
#   work is done and nothing it made is left: no file, no folder, nothing in
#   the temporary folder, no registry key, the user's PATH as it was;
# - a PATH that the entry would take past what Windows keeps stays as it was.
# Usage: check-setup.sh <stromarix-<version>-setup.exe> <stromarix-answer-box.exe>
#                       <stromarix-hung-window.exe>
set -eu
[ -f "$1" ] || { echo "no setup program at $1; run make windows" >&2; exit 1; }
for helper in "${2:-}" "${3:-}"; do
    [ -f "$helper" ] || { echo "no test helper at '$helper'; build the windows build" >&2; exit 1; }
done
setup=$(readlink -f "$1")
answer=$(readlink -f "$2")
hung=$(readlink -f "$3")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-bin.sh"
work=$(mktemp -d)
trap '"$wineserver" -k >/dev/null 2>&1 || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# Never with the batch run's input below open: a Wine session started then
# would keep it open, and the batch program would wait for its end for ever.
wine() { timeout 300 "$wine" "$@" </dev/null 3>&-; }
fail() { echo "check-setup: $*" >&2; exit 1; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Stromarix'
# The value of a registry entry as reg prints it: type and data.
value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *//p"; }
# Sets the user's PATH from a .reg file: a command line cannot hold the longest.
set_path() {
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Environment]\r\n"Path"=%s\r\n' \
        "$(printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g; s/^/"/; s/$/"/')" >"$work/path.reg"
    wine reg import "Z:$work/path.reg" >/dev/null 2>&1
}
crlf() { sed 's/\r$//; s/$/\r/' "$1"; }

# The release folder: the zip and the setup program, with the sums of every
# file there (the Debian package's too, when make deb put one there).
dist=$(dirname "$setup")
zip=${setup%-setup.exe}-windows-x64.zip
name=$(basename "${setup%-setup.exe}")
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files beside it"
for file in "$dist"/*; do
    [ "$(basename "$file")" = SHA256SUMS ] && continue
    grep -q "  $(basename "$file")\$" "$dist/SHA256SUMS" || fail "SHA256SUMS lacks $(basename "$file")"
done
# Each entry carries the release's time in UTC: a zip tool shows it in the
# zone it runs in, and unpacking dates the files as the release.
release=$(stat -c %Y "$setup")
for zone in UTC Europe/Amsterdam America/New_York; do
    stamp=$(TZ=$zone date -d "@$release" +%Y%m%d.%H%M%S)
    TZ=$zone unzip -Z -T "$zip" | awk -v stamp="$stamp" '/^[-d][-r]/ && $(NF-1) != stamp { bad = 1; print }
        END { exit bad }' >"$work/undated" ||
        fail "zip entries not dated $stamp in $zone: $(head -3 "$work/undated")"
done
TZ=Europe/Amsterdam unzip -q "$zip" -d "$work/unzipped"
undated=$(find "$work/unzipped" -type f \( ! -newermt "@$((release - 1))" -o -newermt "@$release" \))
[ -z "$undated" ] || fail "files unpacked in Amsterdam not dated $(date -u -d "@$release"): $undated"
unpacked=$work/unzipped/$name
[ -f "$unpacked/LEESMIJ.txt" ] || fail "no LEESMIJ.txt in the zip"
crlf "$here/../copyright" | cmp -s - "$unpacked/licenses/Stromarix.txt" ||
    fail "licenses/Stromarix.txt is not packaging/copyright"
grep -q "^License: Expat" "$unpacked/licenses/Stromarix.txt" || fail "licenses/Stromarix.txt gives no MIT licence"
grep -q "Upstream-Name: CLI11" "$unpacked/licenses/CLI11.txt" &&
    grep -q "Redistributions in binary form must reproduce" "$unpacked/licenses/CLI11.txt" ||
    fail "licenses/CLI11.txt lacks CLI11's notice"

"$here/../../scripts/wine-prefix.sh" "$WINEPREFIX"
c=$WINEPREFIX/drive_c
# A PATH of the user's own, unexpanded and longer than a setup string holds
# (1024 characters), which must come back byte for byte.
user_path='C:\tools;%USERPROFILE%\bin'
for i in $(seq 40); do user_path="$user_path;C:\\Program Files\\Gereedschap $i\\bin"; done
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null 2>&1
"$wineserver" -w
listing() { (cd "$c" && find . | LC_ALL=C sort); }
# A folder the files cannot all be copied into: where the uninstaller, the
# last file, should go stands a folder.
mkdir -p "$c/Geblokkeerd/uninstall.exe"
# The user's own folder that the second installation goes into.
mkdir -p "$c/Programmas"
listing >"$work/before"

status=0
blocked='C:\Geblokkeerd'
wine "$setup" /S "/D=$blocked" || status=$?
[ $status = 3 ] || fail "setup.exe /S ended with status $status when a file could not be copied"
"$wineserver" -w
listing | diff "$work/before" - >&2 || fail "a setup that could not copy its files left these changes"
if wine reg query "$key" >/dev/null 2>&1; then
    fail "a setup that could not copy its files registered an installation"
fi
[ "$(value 'HKCU\Environment' Path)" = "REG_EXPAND_SZ    $user_path" ] ||
    fail "a setup that could not copy its files changed the user's PATH"

wine "$setup" /S || fail "setup.exe /S ended with status $?"
"$wineserver" -w
folder=$(echo "$c"/users/*/AppData/Local/Programs/Stromarix)
[ -f "$folder/stromarix.exe" ] || fail "stromarix.exe not installed"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
shortcut=$(echo "$c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs)/Stromarix.lnk
[ -f "$shortcut" ] || fail "no Start-menu entry"
wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry in the registry"
# The zip's very files, the licences among them, and the uninstaller.
sums() { (cd "$1" && find . -type f ! -path ./uninstall.exe -exec md5sum {} + | LC_ALL=C sort); }
sums "$unpacked" >"$work/zipped"
sums "$folder" | diff "$work/zipped" - >&2 || fail "the setup program does not install the zip's files"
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

# On a screen: the shown setup program's component descriptions fit their
# box; a shown copy that fails and is cancelled leaves nothing behind; and
# installed again into another folder, while a program hangs, the first
# installation goes.
listing >"$work/installed-listing"
wine reg query "$key" >"$work/key" 2>&1
# The Wine session started without a display must end first: programs of a
# session that is still running get no display, and so no window.
"$wineserver" -w
# Without a space: Wine quotes such an argument, and the setup program takes
# /D= only unquoted, as the last argument.
other='C:\Programmas\Stromarix'
xvfb-run -a -s '-screen 0 1024x768x24' sh -c '
    wine=$1 wineserver=$2 setup=$3 answer=$4 hung=$5 work=$6 other=$7 blocked=$8
    "$wine" "$setup" </dev/null & shown=$!
    "$wine" "$answer" "Kies de onderdelen" descriptions 120 >"$work/descriptions" </dev/null ||
        { cat "$work/descriptions" >&2; echo "a component description does not fit its box" >&2; exit 1; }
    "$wine" "$answer" "Kies de onderdelen" cancel 10 >/dev/null </dev/null
    wait $shown || true

    "$wine" "$setup" "/D=$blocked" </dev/null & shown=$!
    for page in "Kies de onderdelen" "Installatielocatie kiezen"; do
        "$wine" "$answer" "$page" next 120 >/dev/null </dev/null ||
            { echo "the shown setup program did not show \"$page\"" >&2; exit 1; }
    done
    "$wine" "$answer" "Fout bij het schrijven" cancel 120 >/dev/null </dev/null ||
        { echo "the shown setup program did not say that a file could not be written" >&2; exit 1; }
    "$wine" "$answer" "Installatie afgebroken" cancel 120 >/dev/null </dev/null ||
        { echo "the shown setup program did not say that it stopped" >&2; exit 1; }
    status=0
    wait $shown || status=$?
    [ $status = 3 ] || { echo "the shown setup program ended with status $status after a failed copy" >&2; exit 1; }

    # Windows counts a window as hung after five seconds without a look at its messages.
    "$wine" "$hung" "Z:$work/hanging" "Z:$work/wake" >"$work/hung" </dev/null & hung_pid=$!
    for i in $(seq 120); do [ -f "$work/hanging" ] && break; sleep 1; done
    sleep 6
    status=0
    "$wine" "$setup" /S "/D=$other" </dev/null || status=$?
    touch "$work/wake"
    wait $hung_pid
    [ $status = 0 ] || { echo "setup.exe /S into another folder ended with status $status" >&2; exit 1; }
    # The first installation'"'"'s uninstaller removes its own file once it has ended.
    "$wineserver" -w' sh "$wine" "$wineserver" "$setup" "$answer" "$hung" "$work" "$other" "$blocked" ||
    fail "the shown setup program or the setup into another folder went wrong"
"$wineserver" -w
[ "$(tr -d '\r' <"$work/hung")" = "not waited for" ] ||
    fail "telling the programs about the new PATH waited for a hung program"
sed -n 's/^\([0-9]*\/[0-9]* lines: \)/check-setup: description in \1/p' "$work/descriptions"
# The failed shown copy left nothing.
listing | diff "$work/installed-listing" - | grep '^>' | grep -i geblokkeerd >&2 &&
    fail "the shown setup program left files after a failed copy"
old=$folder
folder=$c/$(printf '%s' "${other#C:\\}" | tr '\\' /)
[ ! -e "$old" ] || fail "the first installation's folder is still there: $(find "$old")"
[ -f "$folder/stromarix.exe" ] || fail "stromarix.exe not installed in $other"
[ "$(value "$key" InstallLocation)" = "REG_SZ    $other" ] ||
    fail "the uninstall key gives '$(value "$key" InstallLocation)', not $other"
[ "$(value 'HKCU\Environment' Path)" = "REG_EXPAND_SZ    $user_path;$other" ] ||
    fail "the user's PATH is '$(value 'HKCU\Environment' Path)', not the old one and only $other"
[ -f "$shortcut" ] || fail "no Start-menu entry after installing into $other"
sums "$folder" | diff "$work/zipped" - >&2 || fail "the setup program does not install the zip's files in $other"

sums "$folder" >"$work/installed"
wine reg query "$key" >"$work/key" 2>&1
# A batch run, here one waiting for its input, holds its program open too.
mkfifo "$work/input"
"$wine" "$folder/stromarix-batch.exe" - <"$work/input" >/dev/null 2>&1 &
batch=$!
exec 3>"$work/input"
# Until the batch program has started, the setup program may install again.
for i in $(seq 30); do
    status=0
    wine "$setup" /S "/D=$other" || status=$?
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
    wine=$1 wineserver=$2 program=$3 setup=$4 answer=$5 box=$6 other=$7
    "$wine" "$program" </dev/null & pid=$!
    for i in $(seq 120); do
        sleep 1
        kill -0 $pid 2>/dev/null || { echo "stromarix.exe ended early" >&2; exit 1; }
        xwininfo -root -tree | grep -q "\"Stromarix\"" && break
    done
    xwininfo -root -tree | grep -q "\"Stromarix\"" || { echo "no Stromarix window" >&2; exit 1; }
    status=0
    "$wine" "$setup" /S "/D=$other" </dev/null || status=$?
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
    "$wineserver" -k' sh "$wine" "$wineserver" "$folder/stromarix.exe" "$setup" "$answer" "$work/box" "$other" ||
    fail "stromarix.exe did not start, or the setup program or the uninstaller went on while it ran"
tr -d '\r' <"$work/box" | grep -q "^Stromarix is nog geopend: stromarix.exe is in gebruik" ||
    fail "the setup program's question does not name stromarix.exe: $(cat "$work/box")"
"$wineserver" -w
sums "$folder" | cmp -s - "$work/installed" || fail "a setup or uninstall stopped for the running program changed files"
wine reg query "$key" 2>&1 | cmp -s - "$work/key" || fail "a stopped setup or uninstall changed the uninstall key"

if [ -f "$folder/stromarix-batch.exe" ]; then
    printf 'EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut\r\n%s\r\n' \
        100,200,300,400,400,300,200,100 >"$work/in.csv"
    wine "$folder/stromarix-batch.exe" --quiet "Z:$work/in.csv" >"$work/out.csv" 2>"$work/err" ||
        fail "stromarix-batch.exe failed: $(cat "$work/err")"
    grep -q EastRight "$work/out.csv" || fail "stromarix-batch.exe wrote no movements"
fi

# The quiet uninstall returns when its work is done. Windows lets it move
# its own file out of the way; Wine refuses to move a running program, so
# here that file, and the folder it keeps, may still be there for a moment.
wine "$folder/uninstall.exe" /S || fail "uninstall.exe /S ended with status $?"
left=$(cd "$folder" 2>/dev/null && find . -type f ! -name uninstall.exe || true)
[ -z "$left" ] || fail "uninstall.exe /S returned before removing: $left"
if wine reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall entry is still in the registry"
fi
[ "$(value 'HKCU\Environment' Path)" = "REG_EXPAND_SZ    $user_path" ] ||
    fail "the user's PATH is '$(value 'HKCU\Environment' Path)' after uninstalling, not '$user_path'"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
"$wineserver" -w
listing >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "the uninstaller left files behind"
fi

# A PATH so long that the entry would take it past the 32767 characters
# Windows keeps: installed, the setup program leaves it as it was.
full_path=$(seq -f 'C:\Lang\Map%05g' 3000 | tr '\n' ';' | cut -c 1-32760)
set_path "$full_path"
wine "$setup" /S || fail "setup.exe /S ended with status $? with a full PATH"
[ "$(value 'HKCU\Environment' Path)" = "REG_SZ    $full_path" ] || fail "the setup program changed a full PATH"
[ -z "$(value "$key" PathEntry)" ] || fail "the uninstall key claims a PATH entry that was not added"
folder=$(echo "$c"/users/*/AppData/Local/Programs/Stromarix)
wine "$folder/uninstall.exe" /S || fail "uninstall.exe /S ended with status $? with a full PATH"
[ "$(value 'HKCU\Environment' Path)" = "REG_SZ    $full_path" ] || fail "the uninstaller changed a full PATH"

echo "setup: zip and licences checked; failed copies left nothing; installed, installed again elsewhere" \
    "without waiting for a hung program, stopped for the running program, both programs started," \
    "uninstalled without leftovers; a full PATH left alone"
