#!/bin/sh
# bench/window_results.sh [WORKDIR]: how fast and how lean the main window
# shows the results of a 5,000,000-line quote file. Runs the real window
# (zorvane-results-bench presses Show results, Show files and Convert) three
# times on the offscreen platform and checks the targets: results shown
# within 1 s after the output file is written, and peak memory of the whole
# process below the output file's size plus 150 MB. Builds first; WORKDIR
# defaults to a fresh temporary directory (about 450 MB is written there).
set -eu
cd "$(dirname "$0")/.."
tools/setup bench >/dev/null

bench=$PWD/build/src/shell/zorvane-results-bench
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/zorvane-window-bench.XXXXXX")}
lines=${LINES_IN_FILE:-5000000}
mkdir -p "$work"
cd "$work"
if [ ! -f ABC.aqh ]; then
    echo "Generating ABC.aqh with $lines lines..."
    "$OLDPWD/bench/make-quotes" ABC.aqh "$lines"
fi
echo "Input: $(wc -c < ABC.aqh) bytes in $work"

: > runs.txt
for run in 1 2 3; do
    rm -f ABC.txt
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f "time_peak_rss_kib=%M" "$bench" \
        >> runs.txt 2> time.txt
    # GNU time's own view of the peak, as a check on the program's.
    tail -n 1 time.txt >> runs.txt
done

awk '
    /^output=/ {
        for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        n++
        printf "run %d: %d lines, %.1f MB written, conversion %.3f s, results shown %.3f s after the output was written, peak %.1f MB", \
            n, v["lines"], v["output_bytes"] / 1e6, v["run_s"], v["shown_after_written_s"], v["peak_rss_kib"] * 1024 / 1e6
        if (v["shown_after_written_s"] > worst_shown) worst_shown = v["shown_after_written_s"]
        if (v["peak_rss_kib"] > worst_peak) worst_peak = v["peak_rss_kib"]
        bytes = v["output_bytes"]
    }
    /^time_peak_rss_kib=/ { split($0, kv, "="); printf " (GNU time: %.1f MB)\n", kv[2] * 1024 / 1e6 }
    END {
        limit = bytes + 150e6
        printf "\nworst: shown after %.3f s (target under 1 s), peak %.1f MB (target under %.1f MB = output + 150 MB)\n", \
            worst_shown, worst_peak * 1024 / 1e6, limit / 1e6
        if (n != 3 || worst_shown >= 1 || worst_peak * 1024 >= limit) { print "TARGET MISSED"; exit 1 }
        print "targets met"
    }' runs.txt
