#!/bin/sh
# Makes <dist>/stromarix-<version>-windows-x64.zip, a portable folder, and
# <dist>/stromarix-<version>-setup.exe, a per-user installer, from the cross-
# built programs, in the release folder (dist/ at the top of the checkout,
# beside the Debian package), whose SHA256SUMS then lists them too.
# Usage: make-dist.sh <version> <copyright year> <qt prefix> <stage dir> <dist dir> <icon>
#                     <side picture> <program.exe>...
# Every file is dated from SOURCE_DATE_EPOCH, or else from the checkout's last commit.
set -eu
version=$1 year=$2 qt=$3 stage=$4 dist=$5 icon=$6 panel=$7
shift 7
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || {
        echo "make-dist: no SOURCE_DATE_EPOCH and no git history to date the files from" >&2
        exit 1
    }
fi
# Zip files and the setup program keep times to two seconds: an even second
# keeps every copy of a file on the same date.
SOURCE_DATE_EPOCH=$((SOURCE_DATE_EPOCH / 2 * 2))
export SOURCE_DATE_EPOCH
name=stromarix-$version
folder=$stage/$name
mingw_file() { x86_64-w64-mingw32-g++-posix -print-file-name="$1"; }

rm -rf "$stage"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/translations" "$folder/licenses" "$dist"
cp "$@" "$folder/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$folder/"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$(mingw_file $dll)" "$folder/"
done
# Qt's own texts (buttons of the boxes, the edit fields' menu) in Dutch.
cp /usr/share/qt6/translations/qtbase_nl.qm "$folder/translations/"
find "$folder" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# Texts in Windows line ends, so that every editor shows them: a short Dutch
# guide (UTF-8 with a byte-order mark, which every Notepad reads as such), the
# full README and the licences.
crlf() { sed 's/\r$//; s/$/\r/' "$1"; }
{ printf '\357\273\277' && crlf "$here/LEESMIJ.txt" | sed "s/@VERSION@/$version/g"; } \
    >"$folder/LEESMIJ.txt"
crlf "$root/README.md" >"$folder/README.md"
licence() { crlf "$1" >"$folder/licenses/$2.txt"; }
licence "$here/../copyright" Stromarix
licence /usr/share/doc/qt6-base-dev-tools/copyright Qt
licence /usr/share/common-licenses/LGPL-3 LGPL-3
licence /usr/share/common-licenses/GPL-3 GPL-3
licence /usr/share/doc/qt6-translations-l10n/copyright Qt-translations
licence /usr/share/doc/gcc-mingw-w64-base/copyright GCC-runtime
licence /usr/share/doc/mingw-w64-x86-64-dev/copyright MinGW-w64
# Compiled into the batch program; its licence asks for its notice.
licence /usr/share/doc/libcli11-dev/copyright CLI11

# Same bytes for the same input: the release's date on every file (the setup
# program keeps them too), sorted names, the time in UTC (make-zip.py).
find "$folder" -exec touch -h -d @"$SOURCE_DATE_EPOCH" {} +
# An older release's Windows files leave the folder.
rm -f "$dist"/stromarix-*-windows-x64.zip "$dist"/stromarix-*-setup.exe
zip=$dist/$name-windows-x64.zip
python3 "$here/make-zip.py" "$zip" "$stage" "$name"

# The uninstaller removes exactly what the setup program put there.
uninstall=$stage/uninstall-files.nsh
(cd "$folder" && find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|') >"$uninstall"
(cd "$folder" && find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|') >>"$uninstall"
# The programs and libraries that a running program holds open, the
# programs first: a message about the first one in use names the program.
programs=$stage/program-files.nsh
(cd "$folder" && { find . -type f -name '*.exe' | LC_ALL=C sort &&
    find . -type f -name '*.dll' | LC_ALL=C sort; } |
    sed 's|^\./||; s|/|\\|g; s|.*|!insertmacro STROMARIX_PROGRAM_FILE "&"|') >"$programs"
nsis() { makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DYEAR="$year" -DICON="$icon" \
    -DPANEL="$panel" -DPROGRAM_LIST="$programs" "$@"; }
nsis -DUNINSTALL_LIST="$uninstall" -DOUTFILE="$stage/uninstall.exe" "$here/uninstall.nsi"
touch -d @"$SOURCE_DATE_EPOCH" "$stage/uninstall.exe"
nsis -DFOLDER="$folder" -DUNINSTALL_LIST="$uninstall" -DUNINSTALLER="$stage/uninstall.exe" \
    -DOUTFILE="$dist/$name-setup.exe" \
    "$here/stromarix.nsi"
touch -d @"$SOURCE_DATE_EPOCH" "$zip" "$dist/$name-setup.exe"

# Nothing is signed: the sums let a user check a download (README, "Windows").
"$root/scripts/dist-sums.sh" "$dist" >/dev/null
ls -l "$dist"
