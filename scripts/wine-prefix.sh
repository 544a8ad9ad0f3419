#!/bin/sh
# Makes a Wine prefix ready for the programs, once: Wine's own fonts (Debian's
# fonts-wine) copied into its Windows fonts folder, where Wine looks for them,
# so that the windows show Tahoma as on Windows rather than a host font; and
# windows that no window manager manages, since the Xvfb of the tests has
# none: Wine then waits two seconds at every window it hides for a window
# manager to take note.
# Usage: scripts/wine-prefix.sh <prefix folder>
set -eu
. "$(dirname "$0")/wine-bin.sh"
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fonts=$WINEPREFIX/drive_c/windows/Fonts
ready() { [ -f "$fonts/tahoma.ttf" ] && grep -qs '^"Managed"="N"' "$WINEPREFIX/user.reg"; }
ready && exit 0
# Programs started side by side (a parallel build renders two pictures) would
# each make the prefix at once, and one of them fails: one makes it, the
# others wait and find it made.
mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX/.making"
flock 9
ready && exit 0
if [ ! -f "$fonts/tahoma.ttf" ]; then
    env -u DISPLAY "$wine" wineboot --init >/dev/null 2>&1 </dev/null
    "$wineserver" -w
    cp /usr/share/wine/fonts/*.ttf "$fonts/"
fi
env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ \
    /d N /f >/dev/null 2>&1 </dev/null
"$wineserver" -w
