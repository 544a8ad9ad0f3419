#!/bin/sh
# Builds the screenshot tool and grabs the real windows, headless, into
# docs/images/. Usage: tools/screenshots/make-screenshots.sh [BUILD-FOLDER]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target stromarix-screenshots
mkdir -p "$root/docs/images"
QT_QPA_PLATFORM=offscreen "$build/tools/screenshots/stromarix-screenshots" "$root/docs/images"
