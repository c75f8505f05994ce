#!/usr/bin/env bash
# Small saves against another revision's writers, in pairs: the settings write, a 1 KB text and that
# text where it has a second name (written in place), on tmpfs (/dev/shm) and on the disk
# (/var/tmp), each run of this tree's writers followed by a run of the other revision's; prints the median of the per-pair ratios (this tree / the other) with their
# smallest and largest. Goal: at most 1.0 x the writers of 37fb37c.
#   bench/againstRevision/small-saves.sh [REVISION] [PAIRS] [SAVES]
set -euo pipefail
source "$(dirname "$0")/pairs.sh" 37fb37c 21 300 "$@"

# The driver against one tree's writers (its build/ configured as scripts/test configures it).
driver() {
  local tree=$1 out=$2
  [ -f "$tree/build/build.ninja" ] || cmake -S "$tree" -B "$tree/build" "${main_build_options[@]}" >/dev/null
  cmake --build "$tree/build" --target mvk_sys targetfiles >/dev/null
  # The writers' library: a shared library of its own in this tree, a static one in older ones.
  local writers=("$tree/build/bin/libmvktargetfiles.so" -Xlinker -rpath -Xlinker "$tree/build/bin")
  [ -f "${writers[0]}" ] || writers=("$tree/build/platform/targetfiles/libtargetfiles.a")
  g++ -std=c++20 -O2 -I"$tree" "$root/bench/againstRevision/smallSaves.cpp" \
    "$tree/build/platform/libmvk_sys.a" "${writers[@]}" $qt -o "$out"
}
git worktree add --detach "$work/base" "$revision" >/dev/null 2>&1
driver "$root" "$work/this"
driver "$work/base" "$work/other"

for place in /dev/shm /var/tmp; do
  for kind in ini text inplace; do
    folder=$(mktemp -d "$place/mvk_saves_XXXXXX")
    ratios=()
    for ((i = 0; i < pairs; i++)); do
      a=$("$work/this" "$kind" "$folder" "$saves")
      b=$("$work/other" "$kind" "$folder" "$saves")
      ratios+=("$(python3 -c "print($a / $b)")")
      last="$a µs / $b µs"
    done
    rm -rf "$folder"
    printf '%s\n' "${ratios[@]}" | python3 -c "
import statistics, sys
r = sorted(float(x) for x in sys.stdin)
print('$kind on $place: this / $revision = %.3f x (min %.3f, max %.3f; last pair $last)' % (statistics.median(r), r[0], r[-1]))"
  done
done
