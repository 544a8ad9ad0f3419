#!/bin/sh
# Installs the Debian packages the build and the tests need, and only those
# that are missing. Safe to run again and again.
set -eu

packages="cmake ninja-build g++ make pkg-config
qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev libfontconfig-dev
libgtest-dev libgmock-dev libbenchmark-dev
libcli11-dev libcsv-dev
dpkg-dev file fakeroot lintian appstream desktop-file-utils qt6-qpa-plugins
xvfb xauth chromium"
# The Windows build (make windows, make test-windows): MinGW-w64, Debian's Qt
# host tools, Wine with its fonts, NSIS, X tools (the setup check and the start-up
# benchmark watch the windows); GoogleTest and CLI11 are compiled from
# Debian's source and headers.
if [ "${1:-}" = windows ]; then
    packages="cmake ninja-build make xz-utils g++-mingw-w64-x86-64-posix qt6-base-dev-tools
qt6-translations-l10n libgtest-dev libcli11-dev wine64 fonts-wine nsis zip xvfb xauth x11-utils x11-apps"
fi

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
