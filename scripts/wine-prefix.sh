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
[ -f "$fonts/tahoma.ttf" ] && grep -qs '^"Managed"="N"' "$WINEPREFIX/user.reg" && exit 0
mkdir -p "$WINEPREFIX"
if [ ! -f "$fonts/tahoma.ttf" ]; then
    env -u DISPLAY "$wine" wineboot --init >/dev/null 2>&1 </dev/null
    "$wineserver" -w
    cp /usr/share/wine/fonts/*.ttf "$fonts/"
fi
env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ \
    /d N /f >/dev/null 2>&1 </dev/null
"$wineserver" -w
