# Sourced by the scripts here that time this tree against another revision: the checkout's root, the
# revision and the numbers of pairs and saves from the arguments (with the script's defaults), a
# scratch folder that goes (with the other revision's worktree) when the script ends, the build
# settings and Qt's flags.
#   source pairs.sh DEFAULT_REVISION DEFAULT_PAIRS DEFAULT_SAVES "$@"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
revision=${4:-$1}
pairs=${5:-$2}
saves=${6:-$3}
work=$(mktemp -d)
cleanup() {
  git -C "$root" worktree remove --force "$work/base" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$root"
source scripts/build-settings
qt=$(pkg-config --cflags --libs Qt6Core)
