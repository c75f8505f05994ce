#!/bin/sh
# Runs a command on the X server of xvfb-run with a window manager (twm) framing its windows; without
# twm the command runs on the bare server, except under CI=true, where a missing or failed twm fails
# the test (its checks would pass without any frame to test).
# The command starts once twm frames windows: the program named by MVK_WM_READY (set by
# morvaskel_xvfb_test) shows a window and waits until twm has put it into a frame, however long
# twm takes to start on a busy machine.
# twm places new windows itself (no placement by the mouse) with the settings beside this script;
# those name only the core font "fixed", so twm starts in any locale (its default fonts need a font
# set that UTF-8 locales such as C.UTF-8 lack, and plain twm ends at once there); it needs the X core
# fonts (xfonts-base).
if [ ! -x "${MVK_WM_READY:-}" ]; then
    echo "withWindowManager.sh: MVK_WM_READY does not name the program that waits for twm's frames" >&2
    exit 2
fi
wm=
if command -v twm >/dev/null 2>&1; then
    twm -f "$(dirname "$0")/twmrc" >/dev/null 2>&1 &
    wm=$!
    if "$MVK_WM_READY"; then
        # Tests that only wait for frames where a window manager gives them see it here.
        export MVK_WINDOW_MANAGER=twm
    else
        echo "withWindowManager.sh: twm frames no window (ended at once: X core fonts missing?)" >&2
        kill "$wm" 2>/dev/null
        wm=
        [ "$CI" = "true" ] && exit 1
    fi
elif [ "$CI" = "true" ]; then
    echo "withWindowManager.sh: twm is not installed (scripts/setup-deps installs it)" >&2
    exit 1
fi
"$@"
rc=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
exit $rc
