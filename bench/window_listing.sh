#!/bin/sh
# bench/window_listing.sh [WORKDIR]: Show files on folders of 100,000 and
# 1,000,000 empty quote files, on the real window of an X server (Xvfb).
# zorvane-listing-bench clicks Show files from the window's event loop and
# reports, per click, how long until the list was complete and the longest
# the event loop went unanswered (a 10 ms timer's longest gap, less 10 ms),
# with the process's peak memory. The first click lists into an empty
# window; the second (CLICKS, default 2) replaces that list.
# Target: the event loop is never held for more than 0.1 s.
#
# BEFORE=COMMIT measures that commit's window too, side by side: the commit
# is exported into WORKDIR and built there with this benchmark program.
# Listing in the window's own thread can take minutes at a million files,
# so the earlier window gets BEFORE_RUNS runs (default 1) of BEFORE_CLICKS
# clicks (default 1); this tree's gets RUNS (default 3).
#
# WORKDIR defaults to a fresh temporary directory; the folders made there
# are kept for the next run (SIZES="100000 1000000" sets their file counts).
# Needs Xvfb (tools/setup bench installs it). Builds only the benchmark.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-3}
clicks=${CLICKS:-2}
sizes=${SIZES:-"100000 1000000"}
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/zorvane-listing-bench.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The window keeps the folders it worked on: here, not in the user's settings.
export XDG_CONFIG_HOME="$work/config"

build_bench() { # source_dir build_dir
    if [ ! -f "$2/build.ninja" ]; then
        cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    fi
    cmake --build "$2" -j2 --target zorvane-listing-bench > "$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; exit 1; }
}

echo "Building the benchmark..."
build_bench "$root" "$root/build"
if [ -n "${BEFORE:-}" ]; then
    before_tree=$work/before-$BEFORE
    if [ ! -d "$before_tree" ]; then
        mkdir -p "$before_tree"
        git archive "$BEFORE" | tar -x -C "$before_tree"
    fi
    cp "$root/bench/window_listing_bench.cpp" "$root/bench/CMakeLists.txt" "$before_tree/bench/"
    echo "Building the benchmark on $BEFORE..."
    build_bench "$before_tree" "$before_tree/build"
fi

for size in $sizes; do
    folder=$work/files$size
    if [ ! -f "$folder.done" ]; then
        echo "Making $size empty quote files in $folder..."
        rm -rf "$folder"
        mkdir -p "$folder"
        (cd "$folder" && seq -f "q%07g.aqh" 1 "$size" | xargs touch)
        : > "$folder.done"
    fi
done

# An X server of our own, on a free display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display.txt" 2> "$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display.txt")
export DISPLAY
unset QT_QPA_PLATFORM
echo "X display $DISPLAY; machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

measure() { # label bench runs clicks
    for size in $sizes; do
        for run in $(seq "$3"); do
            (cd "$work/files$size" && "$2" "$4" 2> /dev/null) |
                sed "s/^/version=$1 folder=$size run=$run /"
        done
    done
}

: > "$work/results.txt"
if [ -n "${BEFORE:-}" ]; then
    measure "$BEFORE" "$before_tree/build/bench/zorvane-listing-bench" \
        "${BEFORE_RUNS:-1}" "${BEFORE_CLICKS:-1}" >> "$work/results.txt"
fi
measure "this" "$root/build/bench/zorvane-listing-bench" "$runs" "$clicks" >> "$work/results.txt"

awk '
    { delete v; for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    {
        printf "%-8s %8d files, run %d, click %d: list complete after %7.3f s, event loop held up to %7.3f s, peak %4.0f MiB\n", \
            v["version"], v["files"], v["run"], v["click"], v["filled_s"], v["longest_hold_s"], v["peak_rss_kib"] / 1024
        if (v["version"] == "this" && v["longest_hold_s"] > 0.1) missed = 1
    }
    END { if (missed) { print "TARGET MISSED: the event loop was held for more than 0.1 s"; exit 1 } print "target met" }
' "$work/results.txt"
