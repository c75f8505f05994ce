#!/bin/sh
# Runs a command on the X server of xvfb-run with a window manager (twm) framing its windows; without
# twm the command runs on the bare server, except under CI=true, where a missing or failed twm fails
# the test (its checks would pass without any frame to test).
# twm places new windows itself (no placement by the mouse) with the settings beside this script;
# those name only the core font "fixed", so twm starts in any locale (its default fonts need a font
# set that UTF-8 locales such as C.UTF-8 lack, and plain twm ends at once there); it needs the X core
# fonts (xfonts-base).
if command -v twm >/dev/null 2>&1; then
    twm -f "$(dirname "$0")/twmrc" >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
    if ! kill -0 "$wm" 2>/dev/null; then
        echo "withWindowManager.sh: twm ended at once (X core fonts missing?)" >&2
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
