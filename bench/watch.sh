#!/bin/sh
# bench/watch.sh [WORKDIR]: times zorvane-convert --watch from outside:
#   - from a small file's close to its output in place (target: 20 ms);
#   - the same for the 5,000,000-line file, beside a one-shot run started at
#     its close (target: the one-shot time plus at most 20 ms);
#   - 10,000 three-line files moved into the watched folder at once, whose
#     outputs are there already as in a daily folder, beside the one-shot run
#     over the same folder (target: at most 1.2 times).
# Builds first; WORKDIR defaults to a fresh temporary folder (about 1 GB is
# written there). ZORVANE_CONVERT times another build of the converter;
# ROUNDS sets the rounds of the large cases (default 5); PARTS picks some of
# "small big moved memory".
set -eu
cd "$(dirname "$0")/.."
if [ -z "${ZORVANE_CONVERT:-}" ]; then
  tools/setup bench >/dev/null
fi
convert=${ZORVANE_CONVERT:-$PWD/build/src/batch/zorvane-convert}
lines=${LINES_IN_FILE:-5000000}
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/zorvane-watch-bench.XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work/small" "$work/ABC.aqh"' EXIT

echo "Generating the quote files in $work ($(df --output=fstype "$work" | tail -1))..."
bench/make-quotes "$work/ABC.aqh" "$lines"
bench/make-small-quotes "$work/small" 10000
echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
build/bench/watch_bench "$convert" "$work" "$work/ABC.aqh" "$work/small"
