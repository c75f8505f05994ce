#!/usr/bin/env bash
# scripts/run's configuration of build/ (scripts/build-settings) needs none of the packages that only
# the tests' set-up installs: here it configures a scratch folder with GoogleTest and Google Benchmark
# made unfindable, and the program is among its targets, no test is. Its output reports nothing as
# missing: what it looks for, the program's packages bring.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$source_dir"
source scripts/build-settings
if ! out=$(cmake -S . -B "$scratch" "${program_build_options[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
             -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>&1); then
  echo "FAILED: the program's configuration needs a package of the tests:"
  tail -n 25 <<<"$out"
  exit 1
fi
if missing=$(grep -iE 'could not find|not found' <<<"$out"); then
  echo "FAILED: the program's configuration reports something as missing:"
  echo "$missing"
  exit 1
fi
targets=$(cmake --build "$scratch" --target help)
if ! grep -qx '[^:]*morvaskel: phony' <<<"$targets" || grep -q '^test_' <<<"$targets"; then
  echo "FAILED: the program's configuration should have the program and no tests; its targets:"
  echo "$targets"
  exit 1
fi
echo "the program configures without the tests' packages"
