#!/bin/sh
# Builds the Debian package, installs it with apt, checks that both installed
# programs start, and removes the package again. It changes the machine it
# runs on, so it runs only when asked (CI=true in the environment, or the
# build configured with -DSTROMARIX_PACKAGE_TEST=ON), as root with apt, and
# never where a stromarix of the user's own would be replaced or removed.
# Skipped (exit 77) otherwise, with the reason.
# usage: check-package.sh <build dir> <version> <ON|OFF: asked at configure time>
set -eu

build_dir=$1
asked=${3:-OFF}
skip=77

if [ "$asked" != ON ] && [ "${CI:-}" != true ]; then
    echo "skipped: installs and removes a Debian package; run it with CI=true" \
         "or configure with -DSTROMARIX_PACKAGE_TEST=ON"
    exit $skip
fi
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "skipped: needs root and apt-get"
    exit $skip
fi
# Any trace of the package (installed, half-installed, or its configuration
# left behind) belongs to the user.
status=$(dpkg-query -W -f='${db:Status-Abbrev}' stromarix 2>/dev/null || true)
case "$status" in
"" | un*) ;;
*)
    echo "skipped: a stromarix package is already on this machine ($status); not touching it"
    exit $skip
    ;;
esac
# Nor programs installed by hand where the package would put its own.
for f in /usr/bin/stromarix /usr/bin/stromarix-batch; do
    if [ -e "$f" ]; then
        echo "skipped: $f already exists; not touching it"
        exit $skip
    fi
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    if dpkg-query -W -f='${Status}' stromarix 2>/dev/null | grep -q "install ok installed"; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -q stromarix </dev/null >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
deb=$(ls "$work"/stromarix_*.deb)
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

# Debian's own checks: no lintian error, a valid desktop entry and metainfo.
lintian --fail-on error --allow-root "$deb" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log"
    echo "lintian found errors"
    exit 1
}
sed 's/^/lintian: /' "$work/lintian.log"

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" </dev/null >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log"
    exit 1
}

for f in /usr/bin/stromarix /usr/bin/stromarix-batch \
         /usr/share/applications/example.stromarix.Stromarix.desktop \
         /usr/share/metainfo/example.stromarix.Stromarix.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/example.stromarix.Stromarix.svg \
         /usr/share/icons/hicolor/256x256/apps/example.stromarix.Stromarix.png \
         /usr/share/man/man1/stromarix-batch.1.gz /usr/share/man/man1/stromarix.1.gz \
         /usr/share/doc/stromarix/copyright; do
    [ -e "$f" ] || { echo "missing after install: $f"; exit 1; }
done

# The package's copyright file is the source's, which states LICENSE's terms
# (the licence_stated_in_copyright test holds the two together).
here=$(cd "$(dirname "$0")" && pwd)
cmp /usr/share/doc/stromarix/copyright "$here/../../packaging/copyright" ||
    { echo "the installed copyright file is not packaging/copyright"; exit 1; }
grep -q "^License: Expat$" /usr/share/doc/stromarix/copyright ||
    { echo "the installed copyright file does not give the MIT (Expat) licence"; exit 1; }

desktop-file-validate /usr/share/applications/example.stromarix.Stromarix.desktop
appstreamcli validate --no-net /usr/share/metainfo/example.stromarix.Stromarix.metainfo.xml

version=$(/usr/bin/stromarix-batch --version)
echo "installed stromarix-batch --version: $version"
echo "$version" | grep -q "$2" || { echo "expected version $2"; exit 1; }

# The window program takes no command line: start it headless and see that it
# is still running two seconds later.
QT_QPA_PLATFORM=offscreen /usr/bin/stromarix </dev/null >"$work/app.log" 2>&1 &
app_pid=$!
sleep 2
if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "the installed stromarix did not stay up:"
    cat "$work/app.log"
    exit 1
fi
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
echo "installed stromarix started and stayed up"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -q stromarix </dev/null >/dev/null
[ ! -e /usr/bin/stromarix ] || { echo "package removal left /usr/bin/stromarix"; exit 1; }
echo "package removed"
