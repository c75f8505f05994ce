#!/usr/bin/env bash
# The folders of a test's own (tests/common/testScratch.h, through mvk_test_scratch <program>): the
# test sees a temporary folder and a home of its own, made in the system's temporary folder, and
# nothing of them is left when it ends, when it dies of a signal (its status then the same), or when
# it and every process of it is killed as CTest kills a test at its timeout. Where another user could
# swap them (the temporary folder, or one on the way to it, may be changed by others), none is made
# and the test does not start.
# Argument: mvk_test_scratch.
set -uo pipefail
scratch_run=$1
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# The system's temporary folder of this test's own, so that whatever is left in it shows.
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
export TMPDIR=$base
left() { find "$base" -mindepth 1 -maxdepth 1 -printf '%f ' 2>/dev/null; }
# Waits until the command given succeeds; the guard only ends a wait for what never comes (a hang),
# far beyond what a busy machine takes.
guard=300
waitUntil() {
  local deadline=$((SECONDS + guard))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Ends normally: the folders are its own, in $TMPDIR, and gone afterwards; the status is the test's.
HOME=/nonexistent XDG_CONFIG_HOME=/nonexistent/config "$scratch_run" bash -c '
  printf "%s\n" "$TMPDIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$MVK_TEST_DISK" >"$0/seen"
  stat -c "%a %u" "$TMPDIR" "$HOME" >>"$0/seen"
  touch "$TMPDIR/a file" && mkdir -p "$XDG_DATA_HOME/morvaskel" "$TMPDIR/closed" && chmod 000 "$TMPDIR/closed"
  exit 3' "$base"
status=$?
[ "$status" -eq 3 ] || fail "the test ended with 3, the run with $status"
mapfile -t seen <"$base/seen"
rm -f "$base/seen"
tmp=${seen[0]:-} home=${seen[1]:-} disk=${seen[7]:-}
[[ "$tmp" == "$base"/mvk_run_* ]] || fail "the test's TMPDIR is \"$tmp\", not a folder of its own in $base"
[ "$home" = "$tmp/home" ] || fail "the test's HOME is \"$home\", not a folder in its TMPDIR"
expected=("$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache" "$tmp/run")
[ "${seen[*]:2:5}" = "${expected[*]}" ] || fail "the test's XDG folders are \"${seen[*]:2:5}\", not \"${expected[*]}\""
if [ "$(id -u)" -eq 0 ]; then mode=755; else mode=700; fi
[ "${seen[8]:-}" = "$mode $(id -u)" ] || fail "its TMPDIR has mode and owner \"${seen[8]:-}\", not \"$mode $(id -u)\""
[ "${seen[9]:-}" = "700 $(id -u)" ] || fail "its HOME has mode and owner \"${seen[9]:-}\", not \"700 $(id -u)\""
# Its folder on a disk: its TMPDIR where that lies on one, else one of its own in /var/tmp.
case $(stat -f -c %T "$base") in
  tmpfs | ramfs) [[ "$disk" == /var/tmp/mvk_run_* && ! -e "$disk" ]] ||
    fail "its folder on a disk is \"$disk\", not one of its own in /var/tmp, gone afterwards" ;;
  *) [ "$disk" = "$tmp" ] || fail "its folder on a disk is \"$disk\", not its TMPDIR \"$tmp\" on a disk" ;;
esac
[ -z "$(left)" ] || fail "left after a test that ended: $(left)"

# Dies of a signal: the same signal ends the run, and nothing is left.
("$scratch_run" bash -c 'touch "$TMPDIR/x"; kill -SEGV $$'; exit $?) 2>/dev/null
status=$?
[ "$status" -eq $((128 + 11)) ] || fail "the test died of SIGSEGV, the run ended with $status"
[ -z "$(left)" ] || fail "left after a test that died of a signal: $(left)"

# Killed with every process of it, as CTest does at a timeout (the run, the test and a child it
# started): the folders go all the same, soon after.
setsid "$scratch_run" bash -c 'mkdir "$TMPDIR/folder" && touch "$HOME/file" && echo "$TMPDIR" >"$0/killed"; sleep 600 & wait' "$base" &
run=$!
waitUntil test -s "$base/killed"
tmp=$(cat "$base/killed" 2>/dev/null)
rm -f "$base/killed"
[ -n "$tmp" ] && [ -d "$tmp" ] || fail "the killed test did not start in a folder of its own"
kill -KILL -- "-$run"
wait "$run" 2>/dev/null
nothingLeft() { [ -z "$(left)" ]; }
waitUntil nothingLeft || fail "left $guard s after the test was killed: $(left)"

# Where the temporary folder lies in memory, the folder on a disk made beside it in /var/tmp goes
# with it, also where the test is killed (root, to mount a tmpfs in a mount namespace of its own).
if [ "$(id -u)" -ne 0 ]; then
  echo "not checked as an ordinary user: the folder on a disk beside one in memory (root mounts the tmpfs)"
elif ! unshare --mount --propagation private true 2>/dev/null; then
  echo "not checked: the folder on a disk beside one in memory (no mount namespace of its own here)"
else
  mkdir "$base/memory"
  setsid unshare --mount --propagation private bash -c 'mount -t tmpfs -o size=1m tmpfs "$1" &&
    TMPDIR=$1 exec "$2" bash -c "touch \"\$MVK_TEST_DISK/file\" && echo \"\$MVK_TEST_DISK\" >\"\$0/disk\"; sleep 600 & wait" "$3"' \
    _ "$base/memory" "$scratch_run" "$base" &
  run=$!
  waitUntil test -s "$base/disk"
  disk=$(cat "$base/disk" 2>/dev/null)
  rm -f "$base/disk"
  [[ "$disk" == /var/tmp/mvk_run_* ]] && [ -e "$disk/file" ] ||
    fail "a test in a folder in memory had no folder of its own in /var/tmp, but \"$disk\""
  kill -KILL -- "-$run"
  wait "$run" 2>/dev/null
  diskGone() { [ -n "$disk" ] && [ ! -e "$disk" ]; }
  waitUntil diskGone || fail "left $guard s after the test in memory was killed: $disk"
  rmdir "$base/memory"
fi

# The temporary folder given (TMPDIR): where another user may rename what lies in it or in a folder on
# the way to it (one others may write without the sticky bit, one of another user's), the run says
# so, naming TMPDIR, that folder and what to do, and ends with 1 before the test starts, leaving
# nothing; with the sticky bit, or where only its owner may write, the test runs there as always.
# place <what> <refused|runs> <TMPDIR> [<the folder at fault> [<the folder TMPDIR leads to>]]
place() {
  local what=$1 outcome=$2 given=$3 culprit=${4:-$3} where=${5:-$3} said status started
  said=$(TMPDIR=$given "$scratch_run" bash -c 'echo "$TMPDIR" >"$0/started"' "$base" 2>&1)
  status=$?
  started=$(cat "$base/started" 2>/dev/null)
  rm -f "$base/started"
  if [ "$outcome" = refused ]; then
    [ "$status" -eq 1 ] && [ -z "$started" ] || fail "$what: the test started (\"$started\"), the run ended with $status"
    [[ "$said" == *"TMPDIR (\"$given\")"*"TMPDIR to a folder that only you and root may change"* ]] &&
      { [ "$culprit" = "$given" ] || [[ "$said" == *"): \"$culprit\" on the way to it "* ]]; } ||
      fail "$what: the run said \"$said\""
  else
    [ "$status" -eq 0 ] && [[ "$started" == "$where"/mvk_run_* ]] ||
      fail "$what: the test did not run in a folder of its own there (\"$started\", status $status: $said)"
  fi
  [ -z "$(find "$where" -mindepth 1 -maxdepth 1 -printf '%f ')" ] || fail "$what: left $(find "$where" -mindepth 1 -printf '%f ')"
}
mkdir -m 0700 "$base/places"
for row in "0777 refused" "1777 runs" "0755 runs"; do
  read -r mode outcome <<<"$row"
  mkdir "$base/places/$mode" && chmod "$mode" "$base/places/$mode"
  place "a folder of mode $mode" "$outcome" "$base/places/$mode"
  mkdir -m 0755 "$base/places/$mode/inner"
  place "a folder of mode 0755 in one of mode $mode" "$outcome" "$base/places/$mode/inner" "$base/places/$mode"
done
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 0755 "$base/places/another"
  chown 4545:4545 "$base/places/another"
  place "a folder of another user's, mode 0755" refused "$base/places/another"
else
  echo "not checked as an ordinary user: a temporary folder of another user's (root gives it to them)"
fi
# A folder its group may write, without the sticky bit, is refused as one others may write is (a
# group other than the runner's own private group: as root another one, as an ordinary user another
# group of theirs where they have one); with the sticky bit the test runs there.
if [ "$(id -u)" -eq 0 ]; then
  group=4545
else
  group=$(id -G | tr ' ' '\n' | grep -vx "$(id -g)" | head -n 1)
  [ -n "$group" ] || { group=$(id -g); echo "checked with the runner's own group: an ordinary user of no other group"; }
fi
for row in "0775 refused" "1775 runs"; do
  read -r mode outcome <<<"$row"
  mkdir "$base/places/group$mode" && chgrp "$group" "$base/places/group$mode" && chmod "$mode" "$base/places/group$mode"
  place "a folder of mode $mode of group $group" "$outcome" "$base/places/group$mode"
  mkdir -m 0755 "$base/places/group$mode/inner"
  place "a folder of mode 0755 in one of mode $mode of group $group" "$outcome" "$base/places/group$mode/inner" \
    "$(realpath "$base/places/group$mode")"
done
# TMPDIR given through a symbolic link: the folder the link leads to is judged, with the folders on
# the way there (not those on the way to the link), and the test runs in that folder. A link, or a
# path through a link on the way, to a folder others may change, or into one, is refused; to a
# safe folder it runs there.
mkdir -m 0755 "$base/places/links" "$base/places/safe"
mkdir -m 0777 "$base/places/open"
chmod 0777 "$base/places/open"
open=$(realpath "$base/places/open")
ln -s "$base/places/open" "$base/places/links/toOpen"
ln -s "$base/places/open/inner" "$base/places/links/intoOpen"
ln -s "$base/places/safe" "$base/places/links/toSafe"
place "a link to a folder of mode 0777" refused "$base/places/links/toOpen" "$base/places/links/toOpen" "$open"
mkdir -m 0755 "$base/places/open/inner"
place "a link to a folder of mode 0755 in one of mode 0777" refused "$base/places/links/intoOpen" "$open" "$open/inner"
place "a path through a link to a folder of mode 0777" refused "$base/places/links/toOpen/inner" "$open" "$open/inner"
place "a link to a folder of mode 0755" runs "$base/places/links/toSafe" "" "$(realpath "$base/places/safe")"
rm -rf "$base/places"

[ "$failed" -eq 0 ] && echo "a test's own folders are made and removed, also where it dies or is killed"
exit "$failed"
