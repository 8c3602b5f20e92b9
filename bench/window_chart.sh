#!/bin/sh
# bench/window_chart.sh [WORKDIR]: how the chart window copes with large
# files, on the real window of an X server (Xvfb) with a window manager
# (openbox), as a user has it. For a 5,000,000-line file and, where the
# disk has room (LARGE=auto, the default; LARGE=0 or 1 decides), a
# 60,000,000-line one, zorvane-chart-window-bench converts the file in the main
# window and charts it:
#  - from the request until every bar is painted, with the converter's line
#    index (Chart… on the results view's file) and without it, side by side
#    with `cat` of the same output file;
#  - the longest paint of a scripted pan and zoom of 200 steps;
#  - the memory the chart adds at its peak.
# Beside it, the results view's figures for the same file
# (zorvane-results-bench, as bench/window_results.sh runs it).
# Targets: every bar painted within 0.5 s (5 M) and 3 s (60 M); no paint
# over 16 ms; at most 64 MB added.
#
# Builds first; WORKDIR defaults to a fresh temporary directory. RUNS
# (default 3) sets the runs per file; BENCH and RESULTS_BENCH name other
# builds of the two programs.
set -eu
cd "$(dirname "$0")/.."
tools/setup bench >/dev/null

root=$PWD
bench=${BENCH:-$root/build/bench/zorvane-chart-window-bench}
results_bench=${RESULTS_BENCH:-$root/build/bench/zorvane-results-bench}
runs=${RUNS:-3}
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/zorvane-chart-window-bench.XXXXXX")}
mkdir -p "$work"
cd "$work"

. "$root/bench/x-desktop.sh"
start_desktop 1600x1000x24
echo "X display $DISPLAY with openbox; bench $bench; work in $work"
echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

large=${LARGE:-auto}
if [ "$large" = auto ]; then
    # The quotes and their output take some 5.5 GB.
    free_kib=$(df --output=avail -k . | tail -n 1)
    large=0
    [ "$free_kib" -gt 8000000 ] && large=1
fi
sizes="lines5m:${LINES_SMALL:-5000000}"
[ "$large" = 1 ] && sizes="$sizes lines60m:${LINES_LARGE:-60000000}"

: > runs.txt
for size in $sizes; do
    folder=${size%%:*}
    lines=${size#*:}
    mkdir -p "$folder"
    if [ ! -f "$folder/ABC.aqh" ]; then
        echo "Generating $folder/ABC.aqh with $lines lines..."
        "$root/bench/make-quotes" "$folder/ABC.aqh" "$lines"
    fi
    (
        cd "$folder"
        for _ in $(seq "$runs"); do
            rm -f ABC.txt
            "$bench" > chart.txt 2> chart.err || { cat chart.err >&2; exit 1; }
            # The output as the chart read it, from the page cache.
            start=$(date +%s%N)
            cat ABC.txt > /dev/null
            end=$(date +%s%N)
            rm -f ABC.txt
            /usr/bin/time -f "time_peak_rss_kib=%M" "$results_bench" results-nocopy \
                > results.txt 2> time.txt || { cat time.txt >&2; exit 1; }
            printf '%s cat_s=%s %s\n' "$(cat chart.txt)" \
                "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')" \
                "$(sed 's/^output=[^ ]* //' results.txt)"
        done
    ) >> runs.txt
done

awk '
    /^output=/ {
        delete v
        for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        large = v["lines"] > 10000000
        limit = large ? 3 : 0.5
        printf "%d lines, %.0f MB: chart painted in full %.3f s with the index, %.3f s without (target %.1f s), cat %.3f s; longest paint %.1f ms (median %.1f ms, %d steps of candles; target 16); chart adds %.1f MB at its peak (%.1f MB without the index; target 64)", \
            v["lines"], v["output_bytes"] / 1e6, v["bars_painted_with_index_s"], v["bars_painted_without_index_s"], limit, v["cat_s"], \
            v["longest_paint_ms"], v["median_paint_ms"], v["candle_steps"], v["chart_peak_added_kib"] * 1024 / 1e6, v["unindexed_peak_added_kib"] * 1024 / 1e6
        printf " | results view: shown %.3f s after written, peak %.1f MB, End %.3f s\n", \
            v["shown_after_written_s"], v["peak_rss_kib"] * 1024 / 1e6, v["end_key_s"]
        if (v["bars_painted_with_index_s"] > limit || v["bars_painted_without_index_s"] > limit) missed = missed " painted"
        if (v["longest_paint_ms"] > 16) missed = missed " paint"
        if (v["chart_peak_added_kib"] * 1024 > 64e6 || v["unindexed_peak_added_kib"] * 1024 > 64e6) missed = missed " memory"
        if (v["peak_reset"] != 1) missed = missed " peak-not-reset"
    }
    END { if (missed != "") { print "TARGET MISSED:" missed; exit 1 } else print "targets met" }' runs.txt
