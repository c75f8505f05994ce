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
for package in $("$1/scripts/setup-deps" --list test-only); do
  if ! files=$(dpkg -L "$package" 2>/dev/null); then
    if [ "${CI:-}" = true ]; then
      echo "FAILED: $package (installed by scripts/setup-deps test) is not installed"
      failed=1
    fi
    continue
  fi
  for program in $(printf '%s\n' "$files" | sed -n 's#^\(/usr\)\{0,1\}/s\{0,1\}bin/\([^/]*\)$#\2#p'); do
    if grep -qwF -- "$program" <<<"$message" && [[ "$install_named" != *" $package "* ]]; then
      echo "FAILED: the no-display message names $program, which only the tests' set-up installs"
      echo "(package $package), without saying how to install it:"
      echo "$message"
      failed=1
    fi
  done
done

[ "$failed" -eq 0 ] && echo "run script display check: 5 cases and the message's programs passed"
exit "$failed"
