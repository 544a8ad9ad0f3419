#!/bin/sh
# Runs a Windows test program under Wine in a prefix of its own that has only
# the fonts a fresh prefix has (the host's, through fontconfig), not the ones
# scripts/wine-prefix.sh copies into the test prefix: the windows must show
# their texts whatever fonts the system has.
# Usage: tests/ui/wine-without-fonts.sh QT-FOLDER PREFIX-FOLDER program.exe [argument...]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/wine-bin.sh"
qt=$1 prefix=$2
shift 2

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
case $(locale charmap 2>/dev/null) in
UTF-8) ;;
*) export LC_ALL=C.UTF-8 ;;
esac
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="$(winpath "$qt/bin");$(winpath "$runtime");$(winpath "$pthread")"
export QT_PLUGIN_PATH="$(winpath "$qt/plugins")"
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$name=\"\$$name\""
done

if [ ! -f "$prefix/.made" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    env -u DISPLAY "$wine" wineboot --init >/dev/null 2>&1 </dev/null
    # Unmanaged windows, as in the test prefix: no two-second wait for a
    # window manager at every hidden window.
    env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ \
        /d N /f >/dev/null 2>&1 </dev/null
    "$wineserver" -w
    if [ -e "$prefix/drive_c/windows/Fonts/tahoma.ttf" ]; then
        echo "the new prefix has Tahoma already: Wine finds its own fonts here" >&2
    fi
    touch "$prefix/.made"
fi
status=0
"$wine" "$@" || status=$?
"$wineserver" -w
exit $status
