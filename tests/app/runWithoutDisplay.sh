#!/usr/bin/env bash
# scripts/run without a display stops at once, before the set-up and the build, with a message that
# says so and a non-zero exit; with a display (or a Qt platform chosen) it goes on to the set-up.
# The programs the set-up and the build would start are stand-ins here that only leave a mark. The
# message names no program that the program's own set-up leaves uninstalled, unless it says how to
# install it.
set -euo pipefail
run=$1/scripts/run
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
mkdir "$stubs/bin"
for p in cmake ninja apt-get dpkg-query sudo ccache; do
  printf '#!/bin/sh\ntouch "%s/called"\nexit 1\n' "$stubs" > "$stubs/bin/$p"
  chmod +x "$stubs/bin/$p"
done
failed=0

# case: the environment (besides PATH); what the output must hold; whether the set-up may start.
check() {
  local name=$1 expect=$2 setup=$3
  shift 3
  rm -f "$stubs/called"
  local out rc=0
  out=$(env -i PATH="$stubs/bin:/usr/bin:/bin" "$@" "$run" 2>&1) || rc=$?
  if [ "$setup" = no ]; then
    if [ "$rc" -eq 0 ] || [ -e "$stubs/called" ] || [[ "$out" != *"$expect"* ]]; then
      echo "FAILED $name: exit $rc, set-up started: $([ -e "$stubs/called" ] && echo yes || echo no), output:"
      echo "$out"
      failed=1
    fi
  elif [ ! -e "$stubs/called" ]; then
    echo "FAILED $name: the set-up did not start (exit $rc), output:"
    echo "$out"
    failed=1
  fi
}

check "nothing set" "run: no display: DISPLAY is not set" no
check "empty DISPLAY" "run: no display: DISPLAY is not set" no DISPLAY=
check "Wayland without XWayland" "needs an X display (XWayland sets DISPLAY)" no WAYLAND_DISPLAY=wayland-0
check "DISPLAY set" "" yes DISPLAY=:0
check "Qt platform chosen" "" yes QT_QPA_PLATFORM=offscreen
# The message names only ways that work after the program's own set-up: a program of a package that
# only the tests' set-up installs (Xvfb, xauth, ...) comes with the command that installs it.
message=$(env -i PATH="$stubs/bin:/usr/bin:/bin" "$run" 2>&1 || true)
install_named=" $(printf '%s\n' "$message" | { grep -oE 'apt-get install( +[a-z0-9][a-z0-9.+-]*)+' || true; } |
  sed 's/^apt-get install//' | tr '\n' ' ') "
# The packages' files come from one query and are matched in one pass (a program for each would
# make the check slow on a busy machine).
packages=$("$1/scripts/setup-deps" --list test-only)
# shellcheck disable=SC2086 # one package a word
listing=$(dpkg-query -W -f='${Package}\t${db:Status-Status}\n${db-fsys:Files}' $packages 2>/dev/null || true)
MESSAGE=$message NAMED=$install_named PACKAGES=$packages CI=${CI:-} awk '
  function wordChar(c) { return c != "" && c ~ /[[:alnum:]_]/ }
  # Whether the program stands in the message as a word of its own, as grep -w finds one.
  function inMessage(program,   from, found, at) {
    for (from = 1; (found = index(substr(message, from), program)) > 0; from = at + 1) {
      at = from + found - 1
      if ((at == 1 || !wordChar(substr(message, at - 1, 1))) && !wordChar(substr(message, at + length(program), 1)))
        return 1
    }
    return 0
  }
  BEGIN { message = ENVIRON["MESSAGE"]; named = ENVIRON["NAMED"] }
  /^[^ ]/ { split($0, field, "\t"); package = field[1]; installed[package] = field[2] == "installed"; next }
  !installed[package] || index(named, " " package " ") { next }
  {
    path = substr($0, 2)
    if (path !~ /^(\/usr)?\/s?bin\/[^\/]+$/ || !inMessage(program = substr(path, match(path, /[^\/]+$/))))
      next
    print "FAILED: the no-display message names " program ", which only the tests\047 set-up installs"
    print "(package " package "), without saying how to install it:"
    print message
    failed = 1
  }
  END {
    if (ENVIRON["CI"] == "true") {
      n = split(ENVIRON["PACKAGES"], wanted, "\n")
      for (i = 1; i <= n; ++i)
        if (wanted[i] != "" && !installed[wanted[i]]) {
          print "FAILED: " wanted[i] " (installed by scripts/setup-deps test) is not installed"
          failed = 1
        }
    }
    exit failed
  }' <<<"$listing" || failed=1

[ "$failed" -eq 0 ] && echo "run script display check: 5 cases and the message's programs passed"
exit "$failed"
