# Sourced by the batch benchmark scripts (POSIX sh): the project's root, the
# Linux programs they time and a work folder that goes when they end.

# The scripts live in bench/batch.
here=$(cd "$(dirname "$0")/../.." && pwd)

# Builds stromarix-batch and stromarix_batch_generate in BUILD_DIR unless both
# are there, configuring it first (without the windows) where it is new.
need_batch() { # BUILD_DIR
    if [ ! -x "$1/batch/stromarix-batch" ] || [ ! -x "$1/bench/batch/stromarix_batch_generate" ]; then
        if [ ! -f "$1/CMakeCache.txt" ]; then
            cmake -S "$here" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                -DSTROMARIX_BUILD_UI=OFF >/dev/null
        fi
        cmake --build "$1" --target stromarix-batch stromarix_batch_generate >/dev/null
    fi
}

# Sets work to a new folder, removed when the script ends.
make_work() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT INT TERM
}

# The cores and how busy they are, for figures that depend on both.
print_cores() {
    echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
}
