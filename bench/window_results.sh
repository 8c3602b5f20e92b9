#!/bin/sh
# bench/window_results.sh [WORKDIR]: how the main window copes with large
# files, on the real window of an X server (Xvfb) with a window manager
# (openbox), as a user has it. zorvane-results-bench drives the window:
#  - results: Show results, Show files, Convert of a 5,000,000-line file and
#    of a 60,000,000-line (2 GB) file: how long after the output file is
#    written its results show, the longest the window went unanswered during
#    the run, the peak memory of the process, End / Page Up / a thumb drag,
#    and (5,000,000 lines) Select all + Copy;
#  - Exit and close 1.5 s into the conversion of the 60,000,000-line file:
#    how long the process takes to end, its exit status, and that the old
#    output stays and no temporary is left.
# Targets: results shown within 0.3 s (5 M) and 2 s (60 M); peak at most
# 150 MB; copy within 1 s and at most the output's size + 100 MB; Exit and
# close end the process within 0.2 s with status 1 and 0.
#
# Builds first; WORKDIR defaults to a fresh temporary directory (about 5 GB
# is written there). RUNS (default 3) sets the runs per file; PARTS="results"
# or "endings" runs one part only; BENCH names another build of
# zorvane-results-bench, to measure an earlier version.
set -eu
cd "$(dirname "$0")/.."
tools/setup bench >/dev/null

root=$PWD
bench=${BENCH:-$root/build/bench/zorvane-results-bench}
runs=${RUNS:-3}
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/zorvane-window-bench.XXXXXX")}
mkdir -p "$work"
cd "$work"

# An X server of our own, on a free display, with a window manager on it.
. "$root/bench/x-desktop.sh"
start_desktop 1280x1024x24
echo "X display $DISPLAY with openbox; bench $bench; work in $work"

make_folder() { # folder lines
    mkdir -p "$1"
    if [ ! -f "$1/ABC.aqh" ]; then
        echo "Generating $1/ABC.aqh with $2 lines..."
        "$root/bench/make-quotes" "$1/ABC.aqh" "$2"
    fi
    echo "$1/ABC.aqh: $(wc -c < "$1/ABC.aqh") bytes"
}
make_folder lines5m "${LINES_SMALL:-5000000}"
make_folder lines60m "${LINES_LARGE:-60000000}"

results() { # folder mode
    (
        cd "$1"
        for run in $(seq "$runs"); do
            rm -f ABC.txt
            /usr/bin/time -f "time_peak_rss_kib=%M" "$bench" "$2" > out.txt 2> time.txt ||
                { cat time.txt >&2; exit 1; }
            printf '%s %s\n' "$(cat out.txt)" "$(tail -n 1 time.txt)"
        done
    )
}

ending() { # folder exit|close
    (
        cd "$1"
        for run in $(seq "$runs"); do
            printf 'from an earlier run\r\n' > ABC.txt
            # Gigabytes written by the runs before are still going to disk;
            # the program's own end is what is timed.
            sync
            before=$(stat -c %s:%Y ABC.txt)
            status=0
            "$bench" "$2" 1500 > out.txt 2> err.txt || status=$?
            ended=$(date +%s.%N)
            clicked=$(sed -n 's/^clicked_at=\([0-9.]*\).*/\1/p' out.txt)
            left=$(ls -A | grep -v -x -e ABC.aqh -e ABC.txt -e out.txt -e err.txt -e time.txt | tr '\n' ' ')
            kept=no
            [ "$(stat -c %s:%Y ABC.txt)" = "$before" ] && kept=yes
            echo "$2 status=$status ended_after_click_s=$(awk -v a="$ended" -v b="$clicked" 'BEGIN { printf "%.3f", a - b }') old_output_kept=$kept left_behind=[$left]"
        done
        rm -f ABC.txt
    )
}

parts=${PARTS:-results endings}
: > runs.txt
: > endings.txt
case " $parts " in *" results "*)
    results lines5m results >> runs.txt
    results lines60m results-nocopy >> runs.txt
esac
case " $parts " in *" endings "*)
    ending lines60m exit >> endings.txt
    ending lines60m close >> endings.txt
    cat endings.txt
esac

verdict=0
awk -v limit_small=0.3 -v limit_large=2 '
    /^output=/ {
        delete v
        for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        large = v["lines"] > 10000000
        printf "%d lines, %.0f MB written: conversion %.2f s, shown %.3f s after written, window unanswered up to %.3f s, peak %.1f MB (GNU time %.1f MB); End %.3f s, Page Up %.3f s, thumb drag %.3f s", \
            v["lines"], v["output_bytes"] / 1e6, v["run_s"], v["shown_after_written_s"], v["longest_unanswered_s"], \
            v["peak_rss_kib"] * 1024 / 1e6, v["time_peak_rss_kib"] * 1024 / 1e6, v["end_key_s"], v["page_up_s"], v["thumb_drag_s"]
        if (v["shown_after_written_s"] > (large ? limit_large : limit_small)) missed = missed " shown"
        if (v["peak_rss_kib"] * 1024 > 150e6) missed = missed " peak"
        if (!large) {
            printf "; copy of %.0f MB %.3f s, peak after copy %.1f MB", v["copied_bytes"] / 1e6, v["copy_s"], v["peak_after_copy_kib"] * 1024 / 1e6
            if (v["copy_s"] > 1) missed = missed " copy-time"
            if (v["peak_after_copy_kib"] * 1024 > v["output_bytes"] + 100e6) missed = missed " copy-peak"
        }
        printf "\n"
    }
    END { if (missed != "") { print "TARGET MISSED:" missed; exit 1 } }' runs.txt || verdict=1
awk '
    { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    $1 == "exit" && (v["status"] != 1) { missed = missed " exit-status" }
    $1 == "close" && (v["status"] != 0) { missed = missed " close-status" }
    v["ended_after_click_s"] > 0.2 { missed = missed " " $1 "-time" }
    v["old_output_kept"] != "yes" || v["left_behind"] != "[]" { missed = missed " " $1 "-files" }
    END { if (missed != "") { print "TARGET MISSED:" missed; exit 1 } }' endings.txt || verdict=1
[ "$verdict" = 0 ] && echo "targets met"
exit "$verdict"

