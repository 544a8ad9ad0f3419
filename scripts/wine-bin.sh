# Sourced by every script that runs Wine: where Wine's programs are. Debian's
# wine64 package keeps them in /usr/lib/wine, off PATH; STROMARIX_WINE_DIR
# names another folder that holds wine64 and wineserver.
if [ -n "${STROMARIX_WINE_DIR:-}" ]; then
    wine_dir=$STROMARIX_WINE_DIR
elif [ -x /usr/lib/wine/wine64 ]; then
    wine_dir=/usr/lib/wine
elif command -v wine64 >/dev/null 2>&1; then
    wine_dir=$(dirname "$(command -v wine64)")
else
    echo "Wine is not installed (make deps-windows installs it)" >&2
    exit 1
fi
wine=$wine_dir/wine64
wineserver=$wine_dir/wineserver
