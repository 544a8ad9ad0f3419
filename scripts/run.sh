#!/bin/sh
# Starts the window program from a build folder.
set -eu
build="${1:-build}"
if [ -x "$build/app/stromarix" ]; then
    exec "$build/app/stromarix"
fi
echo "The window program is not part of this build yet." >&2
exit 1
