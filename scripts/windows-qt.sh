#!/bin/sh
# Prints the folder of a Qt 6 for 64-bit Windows (MinGW-w64), made once and
# kept in a cache outside the checkout. A ready build beside the project
# (../shared/windows) is unpacked; otherwise the same Qt is built from
# Debian's own qt6-base source, whose version matches the host tools (moc,
# rcc, uic) the cross build borrows. Needs root for apt when building.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${STROMARIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stromarix}
qt=$cache/qt6-mingw
ready=$root/../shared/windows/qt6-6.4.2-mingw-x64.tar.xz

if [ ! -f "$qt/.complete" ]; then
    rm -rf "$qt"
    mkdir -p "$cache"

    if [ -f "$ready" ]; then
        echo "Unpacking $ready into $cache" >&2
        tar -C "$cache" -xJf "$ready"
    else
        echo "Building Qt for Windows from Debian's source into $cache (30-45 minutes)" >&2
        "$root/scripts/build-qt6-mingw.sh" "$cache/qt-build" >&2
        tar -C "$cache" -xJf "$cache"/qt-build/qt6-*-mingw-x64.tar.xz
        rm -rf "$cache/qt-build"
    fi
    touch "$qt/.complete"
fi
# Qt's own translations are the same files on every system: Debian's, where
# this Qt looks for them.
if [ ! -f "$qt/translations/qtbase_nl.qm" ] && [ -d /usr/share/qt6/translations ]; then
    mkdir -p "$qt/translations"
    cp /usr/share/qt6/translations/qt*.qm "$qt/translations/"
fi
echo "$qt"
