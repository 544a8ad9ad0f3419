#!/bin/sh
# Installs the Debian packages a make target needs, and only those that are
# missing. Safe to run again and again.
# usage: install-deps.sh [build|deb|test|windows]   (default: build)
set -eu

# Building and running both programs (make build, make run).
build="cmake ninja-build g++ make pkg-config
qt6-base-dev libgl-dev libfontconfig-dev libcli11-dev qt6-qpa-plugins qt6-translations-l10n"
# The Debian package (make deb): the SVG icon, and dpkg's tools for the
# package's dependencies.
deb="$build qt6-svg-dev dpkg-dev file fakeroot"
case "${1:-build}" in
build) packages=$build ;;
deb) packages=$deb ;;
# Every test and benchmark (make test): GoogleTest, the report's browser test,
# the package test's checkers, Google Benchmark and libcsv, Xvfb, Python for
# the run of the README's examples.
test)
    packages="$deb libgtest-dev libgmock-dev libbenchmark-dev libcsv-dev
lintian appstream desktop-file-utils xvfb xauth chromium python3"
    ;;
# The Windows build (make windows, make test-windows): MinGW-w64, Debian's Qt
# host tools, Wine with its fonts, NSIS, Python (it writes the zip) and unzip
# (the setup check reads the zip), X tools (the setup check and the start-up benchmark watch the
# windows); GoogleTest and CLI11 are compiled from Debian's source and headers.
windows)
    packages="cmake ninja-build make xz-utils g++-mingw-w64-x86-64-posix qt6-base-dev-tools
qt6-translations-l10n libgtest-dev libcli11-dev wine64 fonts-wine nsis python3 unzip xvfb xauth x11-utils x11-apps"
    ;;
*)
    echo "usage: $0 [build|deb|test|windows]" >&2
    exit 2
    ;;
esac

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO="sudo"
    else
        echo "Missing packages:$missing; run this as root to install them." >&2
        exit 1
    fi
else
    SUDO=""
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing </dev/null
