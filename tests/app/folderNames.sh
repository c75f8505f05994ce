#!/usr/bin/env bash
# The build in a folder whose name holds blanks, a comma, parentheses, a single quote, "$" (before
# the name of a set variable and of one that is not set), "[" and a letter beyond ASCII: a copy of
# the source tree there is configured as scripts/test configures build/ (scripts/build-settings,
# through the compiler cache), and the staging of ProgData/ and UserData/, the engine's shared
# library and the engine's tests are built; the sample tests then run through CTest (they start
# Python and cct on files of the tree through the shell). Every program and library in build/bin may
# carry only run paths relative to its own folder ($ORIGIN): no folder of the build reaches the
# linker as an option that it cuts at a comma.
# Usage: folderNames.sh <source folder> <the folder of the programs of the build that runs it>
set -euo pipefail
source_dir=$1
main_bin=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# (The compiler cache reads "$NAME" in its settings as a variable: "$work" stands for one it does not
# find.)
unset work
folder="$scratch/Grids, 2026 (1) 'ü' \$HOME \$work [x]/morvaskel"
mkdir -p "$folder"
# The tree without its build folders and its repository.
(cd "$source_dir" && tar -c --exclude=./.git --exclude=./build --exclude='./build-*' .) | (cd "$folder" && tar -x)
cd "$folder"

fail() {
  echo "FAILED: $*"
  exit 1
}
source scripts/build-settings
cmake -S . -B build "${test_build_options[@]}" -DMORVASKEL_BENCH=OFF >"$scratch/configure.log" 2>&1 ||
  { tail -n 30 "$scratch/configure.log"; fail "the configuration in \"$folder\" failed"; }
cmake --build build -j 2 --target morvaskel_data test_pravix >"$scratch/build.log" 2>&1 ||
  { tail -n 30 "$scratch/build.log"; fail "the build in \"$folder\" failed"; }

for staged in ProgData/mvk_eng.lng ProgData/morvaskel_e.html ProgData/layouts UserData/nested.gsb; do
  [ -e "build/bin/$staged" ] || fail "build/bin/$staged was not staged"
done
# The programs and libraries of this build and of the build that runs this test: each run path entry
# begins with $ORIGIN (an empty one would be the current folder).
checked=0
for file in build/bin/* "$main_bin"/*; do
  [ -f "$file" ] && [ ! -L "$file" ] && readelf -h "$file" >/dev/null 2>&1 || continue
  while read -r path; do
    IFS=: read -r -a entries <<<"$path:"
    for entry in "${entries[@]}"; do
      [[ "$entry" == '$ORIGIN'* ]] || fail "$file carries the run path \"$path\" (only entries \$ORIGIN... belong there)"
    done
  done < <(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')
  checked=$((checked + 1))
done
[ "$checked" -ge 4 ] || fail "only $checked programs and libraries in build/bin and $main_bin"

ctest --test-dir build --output-on-failure -R '^Samples\.' >"$scratch/ctest.log" 2>&1 ||
  { cat "$scratch/ctest.log"; fail "the sample tests failed in \"$folder\""; }
grep -qE '100% tests passed, 0 tests failed out of [1-9]' "$scratch/ctest.log" ||
  { cat "$scratch/ctest.log"; fail "no sample test ran in \"$folder\""; }
echo "built in \"$folder\": staged, $checked programs and libraries with run paths beside themselves, the sample tests pass"
