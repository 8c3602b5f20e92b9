# Sourced by the window benchmarks, which time the windows on a real X
# server with a window manager, as a user has them rather than offscreen.
# start_desktop SIZE starts Xvfb with a screen of SIZE (1280x1024x24) and
# openbox in the current folder, where their logs go, exports DISPLAY, and
# stops both when the script ends. The window keeps its settings (the
# folders it worked on) in the current folder too, not in the user's.

stop_desktop() {
    if [ -n "${openbox_pid:-}" ]; then kill "$openbox_pid" 2>/dev/null || true; fi
    if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}

start_desktop() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3> display.txt 2> xvfb.log &
    xvfb_pid=$!
    openbox_pid=""
    trap stop_desktop EXIT INT TERM
    for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
    DISPLAY=:$(cat display.txt)
    export DISPLAY
    openbox --sm-disable > openbox.log 2>&1 &
    openbox_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
        sleep 0.1
    done
    unset QT_QPA_PLATFORM
    XDG_CONFIG_HOME=$PWD/config
    export XDG_CONFIG_HOME
}
