#!/bin/sh
# Makes a Wine prefix ready for the programs, once: Wine's own fonts (Debian's
# fonts-wine) copied into its Windows fonts folder, where Wine looks for them,
# so that the windows show Tahoma as on Windows rather than a host font.
# Usage: scripts/wine-prefix.sh <prefix folder>
set -eu
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/drive_c/windows/Fonts/tahoma.ttf" ] && exit 0
mkdir -p "$WINEPREFIX"
env -u DISPLAY /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 </dev/null
/usr/lib/wine/wineserver -w
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
