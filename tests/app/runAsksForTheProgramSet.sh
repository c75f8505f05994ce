#!/usr/bin/env bash
# scripts/run installs the program set, all of it and nothing of the tests-only set, configures
# build/ without the tests and the benchmarks (-DMORVASKEL_TESTS=OFF -DMORVASKEL_BENCH=OFF), builds
# only the program and starts it with the arguments it was given. It runs from a copy of the
# scripts, where the programs it would start (dpkg-query, sudo, apt-get, ccache, cmake, the built
# program) are stand-ins that note their arguments (one line a call, the arguments after tabs):
# dpkg-query knows no package, so that the set-up asks for every package of the set.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree/scripts" "$scratch/tree/build/bin" "$scratch/bin"
cp "$source_dir/scripts/run" "$source_dir/scripts/setup-deps" "$source_dir/scripts/build-settings" "$scratch/tree/scripts/"
log=$scratch/calls
stub() { # stub <file> <what it does after noting its arguments>
  printf '#!/bin/sh\nprintf "%%s" "$(basename "$0")" >> "%s"\nprintf "\\t%%s" "$@" >> "%s"\necho >> "%s"\n%s\n' \
    "$log" "$log" "$log" "$2" > "$1"
  chmod +x "$1"
}
stub "$scratch/bin/dpkg-query" 'exit 1'
stub "$scratch/bin/sudo" 'exec "$@"'
stub "$scratch/bin/apt-get" 'exit 0'
stub "$scratch/bin/ccache" 'exit 0'
stub "$scratch/bin/cmake" 'exit 0'
stub "$scratch/tree/build/bin/morvaskel" 'exit 0'

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
rc=0
out=$(env -i PATH="$scratch/bin:/usr/bin:/bin" HOME="$scratch" DISPLAY=:99 "$scratch/tree/scripts/run" -a "two words" 2>&1) || rc=$?
[ "$rc" -eq 0 ] || fail "scripts/run ended with $rc: $out"
raw=$(cat "$log" 2>/dev/null || true)
calls=$(tr '\t' ' ' <<<"$raw")

# The packages asked for: those of every apt-get install (its options left out).
asked=$(sed -n 's/^apt-get install //p' <<<"$calls" | tr ' ' '\n' | grep -v '^-' | grep . | sort -u || true)
program_set=$("$source_dir/scripts/setup-deps" --list program | sort -u)
[ -n "$program_set" ] || fail "the program set is empty"
if [ "$asked" != "$program_set" ]; then
  fail "scripts/run should ask for the program set, all of it and nothing else"
  diff <(echo "$program_set") <(echo "$asked") | sed -n 's/^</  not asked for:/p; s/^>/  asked for beyond the program set:/p'
fi
# (One grep for the whole set: a process for each package would make the check slow on a busy machine.)
while read -r p; do
  fail "scripts/run asks for $p, which only the tests need"
done < <(grep -Fx -f <("$source_dir/scripts/setup-deps" --list test-only) <<<"$asked" || true)

# The configuration: without the tests, with the options the tests' configuration of build/ shares.
configure=$(grep -E '^cmake -S \. -B build( |$)' <<<"$calls" || true)
if [ "$(grep -c . <<<"$configure")" -ne 1 ]; then
  fail "scripts/run should configure build/ once; the calls were:"$'\n'"$calls"
else
  for what in TESTS BENCH; do
    if [[ " $configure " != *" -DMORVASKEL_$what=OFF "* ]] || [[ "$configure" == *"-DMORVASKEL_$what=ON"* ]]; then
      fail "scripts/run should configure without the tests and the benchmarks: $configure"
    fi
  done
fi
for option in -DMORVASKEL_WERROR=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache; do
  [[ " $configure " == *" $option "* ]] || fail "scripts/run's configuration lacks $option: $configure"
done
build=$(grep -E '^cmake --build' <<<"$calls" || true)
[ "$build" = "cmake --build build --target morvaskel" ] || fail "scripts/run should build the program alone: ${build:-no build}"
started=$(grep -E '^morvaskel' <<<"$raw" || true)
[ "$started" = $'morvaskel\t-a\ttwo words' ] || fail "scripts/run should start the program with its arguments: ${started:-not started}"

[ "$failed" -eq 0 ] && echo "scripts/run asks for the $(grep -c . <<<"$asked") packages of the program set, configures without the tests and the benchmarks and starts the program"
exit "$failed"
