#!/bin/sh
# bench/chart_build.sh [WORKDIR]: how fast the chart's data layer takes in a
# converted output file, and what it costs, on the 5,000,000-line output
# (230 MB) and the 60,000,000-line one (2.7 GB). zorvane-chart-data-bench builds
# BarFile on each, hot cache, RUNS times (default 3), and prints beside the
# build the time of `cat FILE > /dev/null` in the same run, the peak memory
# the build added, and summarize() of 2,000 columns.
# Targets: build at most 0.5 s (5 M) and 3 s (60 M) wall clock; peak added
# at most 64 MB at 60 M. The processor time is printed as well: on a
# machine that others share, the wall clock says more about them.
#
# Builds first; WORKDIR defaults to a fresh temporary directory (about 6 GB
# is written there). LINES_SMALL and LINES_LARGE set the files' lines;
# BENCH names another build of zorvane-chart-data-bench.
set -eu
cd "$(dirname "$0")/.."
if [ -z "${BENCH:-}" ]; then
  tools/setup bench >/dev/null
fi
root=$PWD
bench=${BENCH:-$root/build/bench/zorvane-chart-data-bench}
convert=$root/build/src/batch/zorvane-convert
runs=${RUNS:-3}
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/zorvane-chart-data-bench.XXXXXX")}
mkdir -p "$work"
echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); work in $work"

output() { # folder lines
  mkdir -p "$work/$1"
  if [ ! -f "$work/$1/ABC.txt" ]; then
    echo "Generating and converting $work/$1/ABC.aqh with $2 lines..."
    bench/make-quotes "$work/$1/ABC.aqh" "$2"
    "$convert" "$work/$1" >/dev/null
    rm -f "$work/$1/ABC.aqh"
  fi
}
output lines5m "${LINES_SMALL:-5000000}"
output lines60m "${LINES_LARGE:-60000000}"

: >"$work/runs.txt"
for folder in lines5m lines60m; do
  cat "$work/$folder/ABC.txt" >/dev/null
  "$bench" "$work/$folder/ABC.txt" "$runs" | tee -a "$work/runs.txt"
done

awk '
  {
    delete v
    for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    large = v["bars"] > 10000000
    limit = large ? 3 : 0.5
    printf "%d lines: build %.3f s (processor %.3f s), with an index %.3f s, cat %.3f s; peak added %.1f MB; summarize of 2,000 columns: first %.1f ms, panned by whole columns %.2f ms, by part of one %.1f ms (processor)\n", \
      v["bars"], v["build_s"], v["build_cpu_s"], v["indexed_s"], v["cat_s"], v["peak_added_kib"] / 1024, \
      v["summarize_first_us"] / 1000, v["summarize_pan_cpu_us"] / 1000, v["summarize_shift_cpu_us"] / 1000
    if (v["build_s"] > limit) missed = missed " build-" (large ? "60M" : "5M")
    if (large && v["peak_added_kib"] > 64 * 1024) missed = missed " peak"
  }
  END { if (missed != "") { print "TARGET MISSED:" missed; exit 1 } else print "targets met" }' "$work/runs.txt"
