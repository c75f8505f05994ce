#!/bin/sh
# Runs a command on the X server of xvfb-run with a window manager (twm) framing its windows; without
# twm the command runs on the bare server.
# twm places new windows itself (no placement by the mouse) with the settings beside this script;
# it needs the X core fonts (xfonts-base) and ends at once without them.
if command -v twm >/dev/null 2>&1; then
    twm -f "$(dirname "$0")/twmrc" >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
fi
"$@"
rc=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
exit $rc
