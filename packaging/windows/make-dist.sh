#!/bin/sh
# Makes dist/stromarix-<version>-windows-x64.zip, a portable folder, and
# dist/stromarix-<version>-setup.exe, a per-user installer, from the cross-
# built programs.
# Usage: make-dist.sh <version> <qt prefix> <stage dir> <dist dir> <icon> <program.exe>...
set -eu
version=$1 qt=$2 stage=$3 dist=$4 icon=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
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

# Licence texts, in Windows line ends so that every editor shows them.
licence() { sed 's/$/\r/' "$1" >"$folder/licenses/$2.txt"; }
licence "$here/../copyright" Stromarix
licence /usr/share/doc/qt6-base-dev-tools/copyright Qt
licence /usr/share/common-licenses/LGPL-3 LGPL-3
licence /usr/share/common-licenses/GPL-3 GPL-3
licence /usr/share/doc/qt6-translations-l10n/copyright Qt-translations
licence /usr/share/doc/gcc-mingw-w64-base/copyright GCC-runtime
licence /usr/share/doc/mingw-w64-x86-64-dev/copyright MinGW-w64

# Same bytes for the same input: fixed dates, sorted names.
find "$folder" -exec touch -h -d @"${SOURCE_DATE_EPOCH:-0}" {} +
zip=$dist/$name-windows-x64.zip
rm -f "$zip"
(cd "$stage" && find "$name" | LC_ALL=C sort | zip -X -9 -q "$zip" -@)

# The uninstaller removes exactly what the setup program put there.
uninstall=$stage/uninstall-files.nsh
(cd "$folder" && find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|') >"$uninstall"
(cd "$folder" && find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|') >>"$uninstall"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFOLDER="$folder" \
    -DUNINSTALL_LIST="$uninstall" -DOUTFILE="$dist/$name-setup.exe" -DICON="$icon" \
    "$here/stromarix.nsi"
ls -l "$zip" "$dist/$name-setup.exe"
