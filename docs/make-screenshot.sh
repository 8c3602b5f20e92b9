#!/bin/sh
# Takes the screenshots in docs/: the real program under Xvfb in a scratch
# copy of the sample quotes, after Show files, Show results and Convert, at
# the scales users run it at: screenshot.png at 1, screenshot-scale-1.5.png
# and screenshot-scale-2.png (QT_SCALE_FACTOR); then chart.png, the chart of
# ACME.txt opened from the output files view. A user's clicks are played by
# the test driver library that Qt loads on request. Installs xvfb, xauth and
# imagemagick where they are missing and builds, with the tests (BUILD, by
# default build/).
set -eu
cd "$(dirname "$0")/.."
tools/setup screenshot >/dev/null
build=$(realpath "${BUILD:-build}")
driver=$(dirname "$(find "$build" -name libqttestability.so | head -n 1)")
folder=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-shot.XXXXXX")
trap 'rm -rf "$folder"' EXIT
# The window keeps the folders it worked on: here, not in the user's settings.
export XDG_CONFIG_HOME="$folder/config"
docs=$(pwd)/docs

# shoot DRIVE SCALE SECONDS OUT: the program on a fresh copy of the sample
# quotes, its clicks played as DRIVE says, the screen taken SECONDS later
# and trimmed to the window into OUT.
shoot() {
    rm -rf "$folder/quotes" && mkdir "$folder/quotes"
    cp examples/quotes/* "$folder/quotes"
    (
        cd "$folder/quotes"
        # shellcheck disable=SC2016
        QT_SCALE_FACTOR=$2 QT_LOAD_TESTABILITY=1 ZORVANE_DRIVE=$1 \
            LD_LIBRARY_PATH="$driver" xvfb-run -a -s "-screen 0 1600x900x24 -dpi 96" sh -c '
                "$1" & program=$!
                sleep "$2"
                import -window root "$3"
                kill "$program"' shot "$build/src/shell/zorvane" "$3" "$folder/root.png"
    )
    # The desktop around the window is black and bare: keep the window alone.
    convert "$folder/root.png" -trim +repage "$4"
    echo "$4"
}

# Every converted file is followed by a pause of 1.5 s.
shoot convert-wide 1 10 "$docs/screenshot.png"
shoot convert-wide 1.5 10 "$docs/screenshot-scale-1.5.png"
shoot convert-wide 2 10 "$docs/screenshot-scale-2.png"
# The chart alone, once three files are written: the driver hides the main
# window once the chart is open.
shoot chart 1 12 "$docs/chart.png"
