#!/usr/bin/env bash
# The folders of a test's own (tests/common/testScratch.h, through mvk_test_scratch <program>): the
# test sees a temporary folder and a home of its own, made in the system's temporary folder, and
# nothing of them is left when it ends, when it dies of a signal (its status then the same), or when
# it and every process of it is killed as CTest kills a test at its timeout.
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

# Ends normally: the folders are its own, in $TMPDIR, and gone afterwards; the status is the test's.
HOME=/nonexistent XDG_CONFIG_HOME=/nonexistent/config "$scratch_run" bash -c '
  printf "%s\n" "$TMPDIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" >"$0/seen"
  stat -c "%a %u" "$TMPDIR" "$HOME" >>"$0/seen"
  touch "$TMPDIR/a file" && mkdir -p "$XDG_DATA_HOME/morvaskel" "$TMPDIR/closed" && chmod 000 "$TMPDIR/closed"
  exit 3' "$base"
status=$?
[ "$status" -eq 3 ] || fail "the test ended with 3, the run with $status"
mapfile -t seen <"$base/seen"
rm -f "$base/seen"
tmp=${seen[0]:-} home=${seen[1]:-}
[[ "$tmp" == "$base"/mvk_run_* ]] || fail "the test's TMPDIR is \"$tmp\", not a folder of its own in $base"
[ "$home" = "$tmp/home" ] || fail "the test's HOME is \"$home\", not a folder in its TMPDIR"
expected=("$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache" "$tmp/run")
[ "${seen[*]:2:5}" = "${expected[*]}" ] || fail "the test's XDG folders are \"${seen[*]:2:5}\", not \"${expected[*]}\""
if [ "$(id -u)" -eq 0 ]; then mode=755; else mode=700; fi
[ "${seen[7]:-}" = "$mode $(id -u)" ] || fail "its TMPDIR has mode and owner \"${seen[7]:-}\", not \"$mode $(id -u)\""
[ "${seen[8]:-}" = "700 $(id -u)" ] || fail "its HOME has mode and owner \"${seen[8]:-}\", not \"700 $(id -u)\""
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
for _ in $(seq 600); do [ -s "$base/killed" ] && break; sleep 0.1; done
tmp=$(cat "$base/killed" 2>/dev/null)
rm -f "$base/killed"
[ -n "$tmp" ] && [ -d "$tmp" ] || fail "the killed test did not start in a folder of its own"
kill -KILL -- "-$run"
wait "$run" 2>/dev/null
# One generous guard for a sweeper that never comes.
for _ in $(seq 300); do [ -z "$(left)" ] && break; sleep 0.1; done
[ -z "$(left)" ] || fail "left 30 s after the test was killed: $(left)"

[ "$failed" -eq 0 ] && echo "a test's own folders are made and removed, also where it dies or is killed"
exit "$failed"
