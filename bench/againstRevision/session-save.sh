#!/usr/bin/env bash
# The session's save with the settings file free, against another revision's settings writer, in
# pairs: on tmpfs (/dev/shm) and on the disk (/var/tmp), each run of this tree's save followed by a
# run of the other revision's; prints the median of the per-pair ratios (this tree / the other) with
# their smallest and largest, and the system calls of one session save of each (strace). Goal: at
# most 1.0 x the revision before the session was saved in one save.
#   bench/againstRevision/session-save.sh [REVISION] [PAIRS] [SAVES]
set -euo pipefail
source "$(dirname "$0")/pairs.sh" 97e3944 11 50 "$@"

# The driver against one tree's writers (its build/ configured as scripts/test configures it).
driver() {
  local tree=$1 out=$2 batch=()
  [ -f "$tree/build/build.ninja" ] || cmake -S "$tree" -B "$tree/build" "${main_build_options[@]}" >/dev/null
  cmake --build "$tree/build" --target mvk_sys targetfiles >/dev/null
  grep -q 'class ProfileBatch' "$tree/platform/sys/profile.h" && batch=(-DMVK_PROFILE_BATCH)
  g++ -std=c++20 -O2 "${batch[@]}" -I"$tree" "$root/bench/againstRevision/sessionSave.cpp" "$tree/foundation/iniFunc.cpp" \
    "$tree/build/platform/libmvk_sys.a" "$tree/build/bin/libmvktargetfiles.so" -Xlinker -rpath -Xlinker "$tree/build/bin" \
    $qt -o "$out"
}
git worktree add --detach "$work/base" "$revision" >/dev/null 2>&1
driver "$root" "$work/this"
driver "$work/base" "$work/other"

for place in /dev/shm /var/tmp; do
  folder=$(mktemp -d "$place/mvk_session_XXXXXX")
  ratios=()
  for ((i = 0; i < pairs; i++)); do
    a=$("$work/this" "$folder" "$saves")
    b=$("$work/other" "$folder" "$saves")
    ratios+=("$(python3 -c "print($a / $b)")")
    last="$a µs / $b µs"
  done
  printf '%s\n' "${ratios[@]}" | python3 -c "
import statistics, sys
r = sorted(float(x) for x in sys.stdin)
print('session save on $place: this / $revision = %.3f x (min %.3f, max %.3f; last pair $last)' % (statistics.median(r), r[0], r[-1]))"
  if command -v strace >/dev/null 2>&1; then
    for tree in this other; do
      calls() { strace -f -c -o "$work/calls" "$work/$tree" "$folder" "$1" >/dev/null; awk '$NF == "total" {print $4}' "$work/calls"; }
      echo "  system calls of one session save, $tree: $(( $(calls 1) - $(calls 0) ))"
    done
  fi
  rm -rf "$folder"
done
