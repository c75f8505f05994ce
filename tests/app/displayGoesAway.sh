#!/usr/bin/env bash
# The display going away under the running program: the program runs on an X server of its own
# (Xvfb on a display number the server picks free), a user switches the tooltips off and the
# language to German through the menu, and opens the language dialog once more; then the X server
# ends. The program must end by itself with exit status 1 (no signal, no abort) and the settings
# file must hold both changes. Every step waits for what the program shows, never for a time: the keys
# of one step reach the program only after it has handled the keys before them, so a dialog that
# opens after a change shows that the change is done.
# Usage: displayGoesAway.sh <program>
set -uo pipefail
program=$1

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (scripts/setup-deps test installs it)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

scratch=$(mktemp -d)
server=
run=
cleanup() {
  [ -n "$run" ] && kill "$run" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  if [ -f "$scratch/out" ]; then
    echo "--- the program's output:"
    cat "$scratch/out"
  fi
  exit 1
}

# Waits (at most a minute) until xdotool finds a window whose name matches; prints its id. (A search
# is asked again rather than left waiting: one that meets a window being destroyed while it walks
# the windows ends with an X error.)
window() {
  local found deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(xdotool search --limit 1 --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The X server, on the first free display number, which it writes into the pipe once it accepts
# clients.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!
read -r -t 60 number <"$scratch/display" || fail "the X server did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$number"

# A user folder of its own; a protocol file from a "previous run", which the tools window deletes
# when it is made: once it is gone the start pause is over and the program takes input.
appdata=$scratch/appdata
ini=$appdata/morvaskel/morvaskel.ini
protocol=$appdata/morvaskel/UserData/protocol_mvk.log
mkdir -p "$appdata/morvaskel/UserData"
: >"$protocol"

env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 QT_QPA_PLATFORM=xcb APPDATA="$appdata" \
  XDG_CONFIG_HOME="$scratch/config" "$program" >"$scratch/out" 2>&1 &
run=$!

shell=$(window '^Morvaskel [0-9]') || fail "the main window did not appear"
while [ -e "$protocol" ]; do
  kill -0 "$run" 2>/dev/null || fail "the program ended during its start"
  sleep 0.05
done

# Tooltips off (Program > Tooltips), then the language dialog (the first item of Program): it
# opens only after the switch is done.
xdotool windowfocus --sync "$shell" key alt+p t || fail "xdotool could not type into the main window"
xdotool key alt+p Return
dialog=$(window '^Morvaskel -- Language$') || fail "the language dialog did not open"
# German (the second language of the list), then the dialog's third button, Apply; typed once the
# dialog has the keyboard.
xdotool windowfocus --sync "$dialog" key Down Tab Tab Tab space
# The language dialog again: its German caption shows that the switch is done. It stays open.
xdotool windowfocus --sync "$shell" key alt+p Return
window '^Morvaskel -- Sprache$' >/dev/null || fail "the language dialog did not open in German"

# The display goes away.
kill "$server"
wait "$server" 2>/dev/null
server=
wait "$run"
status=$?
run=

[ "$status" -eq 1 ] || fail "exit status $status (1 expected; above 128 is a signal)"
if grep -qiE 'double free|corruption|segmentation|aborted|terminate called|sanitizer' "$scratch/out"; then
  fail "the program's end was not clean"
fi
[ -f "$ini" ] || fail "no settings file"
for expected in "Sprache=ger" "Tooltip=F"; do
  if ! sed -n '/^\[Config\]/,/^\[/p' "$ini" | grep -qxF "$expected"; then
    echo "--- the settings file:"
    cat "$ini"
    fail "section Config lacks $expected"
  fi
done
echo "display gone: exit status 1, the language and the tooltip switch kept"
