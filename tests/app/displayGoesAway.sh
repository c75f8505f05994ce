#!/usr/bin/env bash
# The display going away under the running program: the program runs on an X server of its own
# (Xvfb on a display number the server picks free), then the X server ends. The program must end by
# itself with exit status 1 (no signal, no abort), with the session saved. Every step waits for what
# the program shows or does, never for a time: keys are typed only into a window that shows and has
# the keyboard, a menu's item only once its list shows, and the next step only once the list has
# gone again; the keys of one step reach the program only after it has handled the keys (and the
# window moves) before them, so a dialog that opens after a change shows that the change is done.
# A busy machine may take long for each; only the guard (ten minutes, far beyond any load; the
# test's time limit lies above it) ends a wait for something that never comes. The X server repeats
# no key: one that xdotool holds down while a busy machine keeps it from letting go comes once.
#
#   menu <program>            a user opens the shift map, switches the tooltips off and
#                             the language to German through the menu, and opens the language dialog
#                             once more; then the X server ends. The settings file holds both changes
#                             and the map's place.
#   menu-quiet <program>      the same under QT_LOGGING_RULES='*.warning=false', which quiets the
#                             toolkit's word on the broken connection; none of its warnings is shown.
#   menu-quiet-ini <program>  the same with that rule in the toolkit's qtlogging.ini.
#   converting-awake <program_run>
#   converting-timer-quiet <program_run>
#                             a conversion writes into a file with a second name (so in place); once
#                             it is seen writing, the X server ends (programRun.cpp says where the
#                             program is held meanwhile: "awake" finds the connection's hang-up
#                             first, and no warning of the toolkit comes; "timer", with the plain
#                             Unix dispatcher and the quieting rule, leaves it to the toolkit's
#                             warning). Both names then show the old content whole, no temporary
#                             and no copy is left beside the file or in the state folder, and the
#                             settings hold the conversion window's place.
#   saving-waits <program_run>
#                             the program's writers wait up to the guard time (--lock-wait), which no
#                             load reaches; another program holds a read lock on the settings file;
#                             the user switches the tooltips off and applies the file tools (a
#                             settings save, which waits for the lock), the X server ends while it
#                             waits, and then the other program lets go. The program was still there
#                             when it let go and ends then, long before its wait could run out (the
#                             given-up save keeps nothing of its wait), with the session saved.
#   saving-waits-quiet <program_run>
#                             the same under QT_LOGGING_RULES='*.warning=false'.
#   saving-held-past-the-wait <program_run>
#                             the program's writers wait 1 s (programRun.cpp, --lock-wait); another
#                             program holds a read lock on the settings file from before the user
#                             switches the tooltips off until the program has ended. The X server
#                             ends: the program ends while the other program still holds the file,
#                             its session's save having waited once, not once per key (the waits'
#                             ends it says are counted), with exit status 1, the settings file as it
#                             was (none of the session's keys, also after the other program lets
#                             go), and one line on standard error that says the session was not
#                             saved in the file and why (the handler runs once).
#   saving-held-forever <program_run>
#                             the same with the program's own wait (10 s) and a reader that never
#                             lets go: the program does not linger.
#   exit-saving-waits <program_run>
#                             the user ends the program with a tool window open (its place goes into
#                             Exit's save as it closes) while another program holds a read lock on
#                             the settings file; the X server ends while Exit's save waits, and the
#                             other program lets go once the program has given that save up
#                             (programRun.cpp, --display-lost-during-exit). The program's own
#                             handler takes over what Exit's save had: the settings hold the
#                             tooltips off and the closed window's place.
#   x-error <program_run>     an ordinary X error on the program's connection is no loss of the
#                             display, nor is a write into a closed connection (no SIGPIPE ends the
#                             program): it goes on and ends normally (exit status 0).
#   x-error-debug <program_run>
#                             the same with the toolkit's X logging on to its debug messages.
# Usage: displayGoesAway.sh <case> <program>
set -uo pipefail
case=$1
program=$2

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
reader=
cleanup() {
  [ -n "$run" ] && kill "$run" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ -n "$reader" ] && kill "$reader" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAILED ($case): $*"
  if [ -f "$scratch/out" ]; then
    echo "--- the program's output:"
    cat "$scratch/out"
  fi
  exit 1
}

# How long a wait may last before it counts as a hang (seconds).
guard=600

# Waits until xdotool finds a shown window whose name matches; prints its id. (A search is asked
# again rather than left waiting: one that meets a window being destroyed while it walks the windows
# ends with an X error.)
window() {
  local found deadline=$((SECONDS + guard))
  while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(xdotool search --onlyvisible --limit 1 --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The top-level windows the program shows that bear the name of its file alone (a menu's list among
# them), one id a line. Only the screen's own children count: a window inside the program's windows
# (one the toolkit makes for a part of the main window, as it may while the language switches) is
# no menu's list.
namelessWindows() {
  local w name
  name=$(basename "$program")
  for w in $(xdotool search --maxdepth 1 --onlyvisible --pid "$run" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$name" ] && echo "$w"
  done
}

# A menu of the main window: the menu's key typed into the main window once it has the keyboard,
# then, once the menu's list shows, the keys that choose the item; returns once the list has gone.
# menu <menu key> <item keys...>
menu() {
  local before list= deadline=$((SECONDS + guard))
  before=$(namelessWindows)
  xdotool windowfocus --sync "$shell" key "$1" || return 1
  shift
  while [ -z "$list" ]; do
    [ "$SECONDS" -lt "$deadline" ] && kill -0 "$run" 2>/dev/null || return 1
    list=$(namelessWindows | grep -vxF -e "$before" | head -n 1)
    [ -n "$list" ] || sleep 0.05
  done
  xdotool key "$@" || return 1
  while xdotool search --onlyvisible --pid "$run" 2>/dev/null | grep -qxF "$list"; do
    [ "$SECONDS" -lt "$deadline" ] && kill -0 "$run" 2>/dev/null || return 1
    sleep 0.05
  done
}

# The value of a key in a section of the settings file.
setting() {
  sed -n "/^\[$1\]/,/^\[/p" "$ini" | sed -n "s/^$2=//p" | head -n 1
}

# The program's end: exit status 1 (above 128 is a signal), no crash on the way.
expectDisplayLostEnd() {
  [ "$1" -eq 1 ] || fail "exit status $1 (1 expected; above 128 is a signal)"
  if grep -qiE 'double free|corruption|segmentation|aborted|terminate called|sanitizer' "$scratch/out"; then
    fail "the program's end was not clean"
  fi
  [ -f "$ini" ] || fail "no settings file"
}

# The X server, on the first free display number, which it writes into the pipe once it accepts
# clients.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -r -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!
read -r number <"$scratch/display" || fail "the X server did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$number"
screenHeight=1024

# A user folder of its own; a protocol file from a "previous run", which the tools window deletes
# when it is made: once it is gone the start pause is over and the program takes input.
appdata=$scratch/appdata
ini=$appdata/morvaskel/morvaskel.ini
protocol=$appdata/morvaskel/UserData/protocol_mvk.log
mkdir -p "$appdata/morvaskel/UserData" "$scratch/config" "$scratch/state"
: >"$protocol"
environment=(-u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 QT_QPA_PLATFORM=xcb APPDATA="$appdata"
             XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state")
quiet=false
case "$case" in
  menu-quiet|converting-timer-quiet|saving-waits-quiet)
    environment+=(QT_LOGGING_RULES='*.warning=false')
    quiet=true ;;
  x-error-debug)
    environment+=(QT_LOGGING_RULES='qt.qpa.*=true') ;;
  menu-quiet-ini)
    mkdir -p "$scratch/config/QtProject"
    printf '[Rules]\n*.warning=false\n' >"$scratch/config/QtProject/qtlogging.ini"
    quiet=true ;;
esac

# Starts the program and waits until its start pause is over (the protocol file is gone): run is
# its process, shell its main window.
arguments=()
case "$case" in
  saving-waits | saving-waits-quiet) arguments=(--lock-wait $((guard * 1000))) ;;
  saving-held-past-the-wait) arguments=(--lock-wait 1000) ;;
  saving-held-forever) arguments=(--lock-wait 10000) ;;
esac
startProgram() {
  env "${environment[@]}" "$program" "${arguments[@]}" >"$scratch/out" 2>&1 &
  run=$!
  shell=$(window '^Morvaskel [0-9]') || fail "the main window did not appear"
  # The pointer away from every window: no tooltip comes up under it.
  xdotool mousemove 1279 1023
  while [ -e "$protocol" ]; do
    kill -0 "$run" 2>/dev/null || fail "the program ended during its start"
    sleep 0.05
  done
}

# Waits until the program has ended, up to the seconds given (a hang past them returns 1, the
# program left running for the clean-up); `status` is its exit status.
endsWithin() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$run" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  wait "$run"
  status=$?
  run=
}

# Runs the program run with the options given; it ends the X server itself (where it ended before
# reaching that point, the server is ended here). Checks that the server went away while <what>
# (the program run's own line); `status` is the program's exit status.
runWhileTheServerEnds() {
  local what=$1
  shift
  env "${environment[@]}" "$program" "$@" >"$scratch/out" 2>&1 &
  run=$!
  wait "$run"
  status=$?
  run=
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
  grep -q "the X server ended while $what" "$scratch/out" ||
    fail "the X server did not end while $what (exit status $status)"
}

# Another program reads the settings file and holds its read lock for that many seconds (0: until
# it is ended); returns once the lock is held, reader its process.
holdSettings() {
  python3 -c '
import fcntl, sys, time
with open(sys.argv[1]) as f:
    fcntl.lockf(f, fcntl.LOCK_SH)
    print("held", flush=True)
    seconds = float(sys.argv[2])
    while seconds <= 0:
        time.sleep(60)
    time.sleep(seconds)
' "$ini" "$1" >"$scratch/reader" 2>&1 &
  reader=$!
  until grep -q held "$scratch/reader"; do
    kill -0 "$reader" 2>/dev/null || fail "the reader did not take its lock: $(cat "$scratch/reader")"
    sleep 0.05
  done
}

case "$case" in
menu|menu-quiet|menu-quiet-ini)
  startProgram

  # The shift map (Window > Shift map, the fourth item): without a file it opens empty (with a
  # notice beside it, which needs no answer).
  menu alt+w Down Down Down Return || fail "the window menu did not open and close"
  map=$(window '^NTv2 shift sizes$') || fail "the shift map did not open"

  # Tooltips off (Program > Tooltips), then the language dialog (the first item of Program): it
  # opens only after the switch is done.
  menu alt+p t || fail "the program menu did not open and close"
  menu alt+p Return || fail "the program menu did not open and close"
  dialog=$(window '^Morvaskel -- Language$') || fail "the language dialog did not open"
  # German (the second language of the list), then the dialog's third button, Apply; typed once the
  # dialog has the keyboard.
  xdotool windowfocus --sync "$dialog" key Down Tab Tab Tab space
  # The language dialog again: its German caption shows that the switch is done. It stays open.
  menu alt+p Return || fail "the program menu did not open and close"
  window '^Morvaskel -- Sprache$' >/dev/null || fail "the language dialog did not open in German"

  # The map's place as the X server has it, as the settings hold it: the lower left corner, y
  # upward, then the size.
  eval "$(xdotool getwindowgeometry --shell "$map")"
  mapPlace=$(printf '%05d%05d%05d%05d' "$X" $((screenHeight - Y - HEIGHT)) "$WIDTH" "$HEIGHT")

  # The display goes away.
  kill "$server"
  wait "$server" 2>/dev/null
  server=
  wait "$run"
  status=$?
  run=

  expectDisplayLostEnd "$status"
  for expected in "Sprache=ger" "Tooltip=F"; do
    if ! sed -n '/^\[Config\]/,/^\[/p' "$ini" | grep -qxF "$expected"; then
      echo "--- the settings file:"
      cat "$ini"
      fail "section Config lacks $expected"
    fi
  done
  if [ "$(setting Shift Ansicht)" != "$mapPlace" ]; then
    echo "--- the settings file:"
    cat "$ini"
    fail "the shift map's place is not $mapPlace"
  fi
  if [ "$quiet" = true ] && grep -q 'X11 connection broke' "$scratch/out"; then
    fail "the toolkit's warning was shown, though the logging rule quiets warnings"
  fi
  echo "display gone: exit status 1, the language, the tooltip switch and the map's place kept"
  ;;

converting-awake|converting-timer-quiet)
  hold=awake
  if [ "$case" = converting-timer-quiet ]; then
    hold=timer
    environment+=(QT_NO_GLIB=1)
  fi
  grids=$scratch/grids
  mkdir -p "$grids"
  target=$grids/b2a.gsa
  cp "$(dirname "$0")/../../resources/samples/nested.gsa" "$target"
  cp "$target" "$scratch/old.gsa"
  ln "$target" "$grids/second.gsa"
  # A text the program itself is saving (in place: it has a second name) when the display goes away.
  printf 'the old text of the program\n' >"$grids/own.txt"
  ln "$grids/own.txt" "$grids/own-link.txt"
  touch -d '1 hour ago' "$target"
  runWhileTheServerEnds "the conversion wrote" --display-lost-while-converting "$hold" "$server" \
    "$grids/big.gsb" "$target"

  expectDisplayLostEnd "$status"
  [ -n "$(setting Config Sprache)" ] || fail "the settings file holds no session"
  place=$(sed -n 's/^place //p' "$scratch/out")
  [ -n "$place" ] || fail "the conversion window was not open"
  [ "$(setting BinaryConv Ansicht)" = "$place" ] || fail "the conversion window's place is not $place"
  for name in b2a.gsa second.gsa; do
    cmp -s "$scratch/old.gsa" "$grids/$name" || fail "$name does not hold the old content whole"
  done
  [ "$(stat -c %i "$target")" = "$(stat -c %i "$grids/second.gsa")" ] || fail "the second name lost its file"
  grep -q "the program's own save could not begin" "$scratch/out" && fail "the program's own save did not begin"
  for name in own.txt own-link.txt; do
    [ "$(cat "$grids/$name")" = "the old text of the program" ] || fail "$name does not hold its old text"
  done
  left=$(cd "$grids" && ls -A | grep -vxE 'b2a\.gsa|second\.gsa|big\.gsb|own\.txt|own-link\.txt')
  [ -z "$left" ] || fail "left beside the file: $left"
  if [ -d "$scratch/state/morvaskel" ] && [ -n "$(ls -A "$scratch/state/morvaskel")" ]; then
    fail "left in the state folder: $(ls -A "$scratch/state/morvaskel")"
  fi
  if grep -q 'X11 connection broke' "$scratch/out"; then
    if [ "$quiet" = true ]; then
      fail "the toolkit's warning was shown, though the logging rule quiets warnings"
    else
      fail "the loss was not noticed by the connection before the toolkit found it broken"
    fi
  fi
  echo "display gone during a conversion: exit status 1, both names hold the old content, nothing is"\
       "left, the session is saved"
  ;;

saving-waits|saving-waits-quiet)
  startProgram
  [ -f "$ini" ] || fail "no settings file after the start"
  # Another program reads the settings file and holds its read lock until it is ended, once the
  # save waits for it and the display has gone (however long the keys take on a busy machine).
  holdSettings 0
  # Tooltips off (Program > Tooltips), a change of the session; then Program > File tools ... (the
  # third item), and Apply (the seventh control the keyboard reaches there): the save of the
  # settings waits for the reader, its request for the lock in the system's table of locks.
  menu alt+p t || fail "the program menu did not open and close"
  menu alt+p Down Down Return || fail "the program menu did not open and close"
  dialog=$(window '^Morvaskel -- File tools$') || fail "the file tools did not open"
  xdotool windowfocus --sync "$dialog" key Tab Tab Tab Tab Tab Tab space
  inode=$(stat -c %i "$ini")
  until grep -qE -- "-> OFDLCK +ADVISORY +WRITE +-1 +[0-9a-f]+:[0-9a-f]+:$inode " /proc/locks; do
    kill -0 "$reader" 2>/dev/null || fail "the reader let go before the save waited for it"
    kill -0 "$run" 2>/dev/null || fail "the program ended"
    sleep 0.05
  done
  # The display goes away while the save waits.
  kill "$server"
  wait "$server" 2>/dev/null
  server=
  # The other program lets go, the program still there: its wait, which no load reaches, ends with
  # that.
  kill -0 "$run" 2>/dev/null || fail "the program ended before the other program let go"
  kill "$reader"
  wait "$reader" 2>/dev/null
  reader=
  endsWithin "$guard" || fail "the program is still there $guard s after the other program let go"
  expectDisplayLostEnd "$status"
  if ! sed -n '/^\[Config\]/,/^\[/p' "$ini" | grep -qx 'Tooltip=F'; then
    echo "--- the settings file:"
    cat "$ini"
    fail "the session was not saved (section Config lacks Tooltip=F)"
  fi
  if [ "$quiet" = true ] && grep -q 'X11 connection broke' "$scratch/out"; then
    fail "the toolkit's warning was shown, though the logging rule quiets warnings"
  fi
  echo "display gone while a settings save waited: exit status 1 once the reader let go, the session"\
       "saved"
  ;;

saving-held-past-the-wait|saving-held-forever)
  startProgram
  [ -f "$ini" ] || fail "no settings file after the start"
  # Another program reads the settings file and holds its read lock until it is ended.
  holdSettings 0
  cp "$ini" "$scratch/before.ini"
  # Tooltips off (Program > Tooltips), a change of the session; the language dialog (the first item
  # of Program) opens only after the switch is done.
  menu alt+p t || fail "the program menu did not open and close"
  menu alt+p Return || fail "the program menu did not open and close"
  window '^Morvaskel -- Language$' >/dev/null || fail "the language dialog did not open"
  # The display goes away while the other program holds the file.
  before=$(grep -c "^a wait for the lock ended$" "$scratch/out")
  kill "$server"
  wait "$server" 2>/dev/null
  server=
  endsWithin "$guard" || fail "the program is still there $guard s after the display went away"
  kill -0 "$reader" 2>/dev/null || fail "the reader let go before the program ended"
  # The session's save waited once for all its keys.
  waits=$(( $(grep -c "^a wait for the lock ended$" "$scratch/out") - before ))
  [ "$waits" -eq 1 ] || fail "the session's save waited $waits times for the other program (once expected)"
  if [ "$case" = saving-held-past-the-wait ]; then
    kill "$reader"
    wait "$reader" 2>/dev/null
    reader=
  fi
  expectDisplayLostEnd "$status"
  if ! cmp -s "$scratch/before.ini" "$ini"; then
    echo "--- the settings file:"
    cat "$ini"
    fail "the settings file changed: a part of the session was written"
  fi
  said="The settings of this session were not saved in the settings file \"$ini\": The file is in use by another program."
  lines=$(grep -cxF "$said" "$scratch/out")
  [ "$lines" -eq 1 ] || fail "standard error holds $lines lines that say the session was not saved and why (1 expected)"
  echo "display gone while another program held the settings file: exit status 1, $waits waits, the file"\
       "as it was, and one line that says why"
  ;;

exit-saving-waits)
  runWhileTheServerEnds "Exit's save waited" --display-lost-during-exit "$server"
  expectDisplayLostEnd "$status"
  place=$(sed -n 's/^place //p' "$scratch/out")
  [ -n "$place" ] || fail "the shift map was not open"
  if [ "$(setting Config Tooltip)" != F ] || [ "$(setting Shift Ansicht)" != "$place" ]; then
    echo "--- the settings file:"
    cat "$ini"
    fail "the session (the tooltips off, the closed window's place $place) is not in the settings file"
  fi
  echo "display gone while Exit's save waited: exit status 1, what that save had taken over and saved"
  ;;

x-error|x-error-debug)
  env "${environment[@]}" "$program" --x-error >"$scratch/out" 2>&1 &
  run=$!
  wait "$run"
  status=$?
  run=
  [ "$status" -le 128 ] || fail "exit status $status: ended by a signal"
  grep -q 'an X error came: BadWindow' "$scratch/out" || fail "no X error came"
  [ "$status" -eq 0 ] || fail "exit status $status after an ordinary X error (0 expected: the program goes on)"
  echo "an ordinary X error: the program went on and ended normally"
  ;;

*)
  fail "unknown case"
  ;;
esac
