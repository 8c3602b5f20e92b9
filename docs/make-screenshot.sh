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

for scale in 1 1.5 2; do
    rm -rf "$folder/quotes" && mkdir "$folder/quotes"
    cp examples/quotes/* "$folder/quotes"
    case $scale in
        1) out=$docs/screenshot.png ;;
        *) out=$docs/screenshot-scale-$scale.png ;;
    esac
    (
        cd "$folder/quotes"
        # shellcheck disable=SC2016
        QT_SCALE_FACTOR=$scale QT_LOAD_TESTABILITY=1 ZORVANE_DRIVE=convert-wide \
            LD_LIBRARY_PATH="$driver" xvfb-run -a -s "-screen 0 1600x900x24 -dpi 96" sh -c '
                "$1" & program=$!
                # Every converted file is followed by a pause of 1.5 s.
                sleep "$2"
                import -window root "$3"
                kill "$program"' shot "$build/src/shell/zorvane" 10 "$folder/root.png"
    )
    # The desktop around the window is black and bare: keep the window alone.
    convert "$folder/root.png" -trim +repage "$out"
    echo "$out"
done

# The chart alone: the driver hides the main window once the chart is open.
rm -rf "$folder/quotes" && mkdir "$folder/quotes"
cp examples/quotes/* "$folder/quotes"
(
    cd "$folder/quotes"
    # shellcheck disable=SC2016
    QT_LOAD_TESTABILITY=1 ZORVANE_DRIVE=chart \
        LD_LIBRARY_PATH="$driver" xvfb-run -a -s "-screen 0 1600x900x24 -dpi 96" sh -c '
            "$1" & program=$!
            # Three files written, each followed by a pause of 1.5 s.
            sleep "$2"
            import -window root "$3"
            kill "$program"' shot "$build/src/shell/zorvane" 12 "$folder/root.png"
)
convert "$folder/root.png" -trim +repage "$docs/chart.png"
echo "$docs/chart.png"
