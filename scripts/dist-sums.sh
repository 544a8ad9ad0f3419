#!/bin/sh
# Writes <dist>/SHA256SUMS for every release file in the folder: the Debian
# package and the Windows zip and setup program share one folder and one list.
# Usage: scripts/dist-sums.sh <dist folder>
set -eu
cd "$1"
find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name '.*' | sed 's|^\./||' | LC_ALL=C sort >.sums-files
if [ -s .sums-files ]; then
    tr '\n' '\0' <.sums-files | xargs -0 sha256sum >SHA256SUMS.new
    mv SHA256SUMS.new SHA256SUMS
else
    rm -f SHA256SUMS
fi
rm -f .sums-files
cat SHA256SUMS 2>/dev/null || true
