#!/bin/sh
# Runs a Windows program of the cross build under Wine: a private prefix made
# on first use, no debug chatter, no offer to install Mono or Gecko, and the
# Qt and MinGW runtime DLLs and Qt's plugins found where they lie.
# Usage: scripts/wine.sh [--qt QT-FOLDER] program.exe [argument...]
#        scripts/wine.sh --wait   (until the prefix's Wine session has ended)
#        scripts/wine.sh --server on|off   (keep the prefix's Wine session up
#                                           between programs, for timings)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${STROMARIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stromarix}
. "$root/scripts/wine-bin.sh"
# The tests name the Qt their build was made against (the windows preset's
# emulator), so that no test ever starts making one.
if [ "${1:-}" = --qt ]; then
    qt=$2
    shift 2
    [ -d "$qt/bin" ] || { echo "no Qt for Windows in $qt (make windows makes it)" >&2; exit 1; }
else
    qt=${STROMARIX_WINDOWS_QT:-$("$root/scripts/windows-qt.sh")}
fi

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")

# Wine spells Windows file names in the host's character set: without a
# UTF-8 locale (a bare CI shell) names such as "map ü€" cannot be made.
case $(locale charmap 2>/dev/null) in
UTF-8) ;;
*) export LC_ALL=C.UTF-8 ;;
esac
export WINEPREFIX="${WINEPREFIX:-$cache/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="$(winpath "$qt/bin");$(winpath "$runtime");$(winpath "$pthread")"
export QT_PLUGIN_PATH="$(winpath "$qt/plugins")"
# Wine keeps the host's QT_ variables from Windows programs but hands on
# WINEQT_x as QT_x.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$name=\"\$$name\""
done
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
if [ "${1:-}" = --server ]; then
    # Wine ends its session a few seconds after the last program; the next
    # program then pays for starting it again.
    [ "${2:-}" = on ] && exec "$wineserver" -p
    exec "$wineserver" -k
fi
if [ "${1:-}" = --wait ]; then
    # A session started without a display gives later windows no screen.
    exec "$wineserver" -w
fi
exec "$wine" "$@"
