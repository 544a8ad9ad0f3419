#!/bin/sh
# Prints the folder of a Qt 6 for 64-bit Windows (MinGW-w64), made once per
# Qt version and kept in a cache outside the checkout. A ready build beside
# the project (../shared/windows) is unpacked; otherwise the same Qt is built from
# Debian's own qt6-base source, whose version matches the host tools (moc,
# rcc, uic) the cross build borrows. Needs root for apt when building.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${STROMARIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stromarix}
# The cache holds one folder per Qt version: the version of Debian's host
# tools, which a Qt for Windows of another version cannot serve.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null | cut -d+ -f1) || true
[ -n "$version" ] || { echo "qt6-base-dev-tools is not installed (make deps-windows)" >&2; exit 1; }
qt=$cache/qt6-$version-mingw
ready=$root/../shared/windows/qt6-$version-mingw-x64.tar.xz

if [ ! -f "$qt/.complete" ]; then
    rm -rf "$qt"
    mkdir -p "$cache"
    # Unpacked aside and moved into place whole, so that a second build
    # asking at the same time never sees half a Qt.
    unpack=$(mktemp -d "$cache/unpack.XXXXXX")
    if [ -f "$ready" ]; then
        echo "Unpacking $ready into $qt" >&2
        tar -C "$unpack" -xJf "$ready"
    else
        echo "Building Qt $version for Windows from Debian's source into $qt (30-45 minutes)" >&2
        "$root/scripts/build-qt6-mingw.sh" "$cache/qt-build" >&2
        tar -C "$unpack" -xJf "$cache/qt-build/qt6-$version-mingw-x64.tar.xz"
        rm -rf "$cache/qt-build"
    fi
    touch "$unpack/qt6-mingw/.complete"
    mv -T "$unpack/qt6-mingw" "$qt" 2>/dev/null || [ -f "$qt/.complete" ]
    rm -rf "$unpack"
fi
# Qt's own translations are the same files on every system: Debian's, where
# this Qt looks for them.
if [ ! -f "$qt/translations/qtbase_nl.qm" ] && [ -d /usr/share/qt6/translations ]; then
    mkdir -p "$qt/translations"
    cp /usr/share/qt6/translations/qt*.qm "$qt/translations/"
fi
echo "$qt"
