#!/usr/bin/env bash
# The two package sets of scripts/setup-deps, checked against what uses them:
#  1. no package is in both the program set (scripts/run) and the tests-only set, and the tests' set
#     is the two together;
#  2. every program and Python module the tests call (found in tests/ and cmake/) has a package in
#     the table below, and that package is in the tests-only set; where it is installed, it is the
#     package that really holds the program or module;
#  3. the program set, with what its packages depend on, holds everything building and running the
#     program takes: the build tools, Qt's CMake packages, every library the built program and Qt's
#     X11 platform plugin load, Qt's own translations and the fonts the program names.
# Nothing is installed: the sets come from `setup-deps --list`, the rest from dpkg and apt-cache.
# Arguments: the source folder, then any number of
#   built=<file>  a built program or plugin whose libraries must come from the program set
#   file=<file>   a file (a build tool, a CMake package, a translation) that must come from it
# A check that needs a package that is not installed fails under CI=true and is left out elsewhere.
set -euo pipefail
source_dir=$1
shift
setup=$source_dir/scripts/setup-deps
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# Something needed for a check is missing: a failure in CI, a note elsewhere.
missing() {
  if [ "${CI:-}" = true ]; then
    fail "$*"
  else
    echo "left out: $*"
  fi
}
mapfile -t program_set < <("$setup" --list program | grep .)
mapfile -t test_only < <("$setup" --list test-only | grep .)
mapfile -t test_set < <("$setup" --list test | grep .)
in_set() { # in_set <package> <set members...>
  local p=$1
  shift
  local q
  for q in "$@"; do [ "$q" = "$p" ] && return 0; done
  return 1
}

installed_packages=" $(dpkg-query -W -f='${Package} ${Status}\n' 2>/dev/null | awk '$NF == "installed" { print $1 }' | tr '\n' ' ') "
installed() { [[ "$installed_packages" == *" $1 "* ]]; }
# closure_of <packages...>: the packages given and every package that installing them brings, one
# line, as apt brings them without recommends: each dependency and pre-dependency; of alternatives
# ("a | b") and of a virtual package's providers, none more when one of them is given or brought
# already, else the first (apt's choice). What is installed on this machine counts for nothing: a
# later alternative that happens to be installed here is not brought by the set.
closure_of() {
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "$@" 2>/dev/null | brought_by "$*"
}
# brought_by "<packages>": closure_of on the dependency lists of `apt-cache depends --recurse` read
# from standard input.
brought_by() {
  awk -v given="$1" '
    # Each dependency of package p as deps[p, i], i = 1 ... count[p]: its alternatives separated by
    # "|", each the package apt would install for it, then the others that meet it (the providers; a
    # virtual package (<name>) is only its providers).
    function alt_end() { if (inalt) { grp = grp (grp == "" ? "" : "|") alt; inalt = 0 } }
    function grp_end() { alt_end(); if (grp != "") deps[p, ++count[p]] = grp; grp = "" }
    function bare(n) { sub(/:[a-z0-9]+$/, "", n); return n }
    function bring(n) { if (!(n in have)) { have[n] = 1; queue[++last] = n } }
    /^[^ ]/ { grp_end(); more = 0; p = bare($1); next }
    /^ [ |](Pre)?Depends: / {
      if (more) alt_end(); else grp_end()
      more = substr($0, 2, 1) == "|"
      name = $0
      sub(/^ [ |](Pre)?Depends: /, "", name)
      alt = name ~ /^</ ? "" : bare(name)
      inalt = 1
      next
    }
    /^    [^ ]/ { alt = alt (alt == "" ? "" : " ") bare($1) }
    END {
      grp_end()
      n = split(given, g, " ")
      for (i = 1; i <= n; i++) bring(g[i])
      # A dependency on one package is brought at once; the choices wait until those are all in,
      # then each takes its first alternative unless one of its packages is in already.
      while (done < last) {
        while (done < last) {
          q = queue[++done]
          for (i = 1; i <= count[q]; i++)
            if (deps[q, i] ~ /[ |]/) choices[++nchoices] = deps[q, i]
            else bring(deps[q, i])
        }
        for (c = 1; c <= nchoices; c++) {
          na = split(choices[c], alts, "|")
          met = 0
          first = ""
          for (a = 1; a <= na; a++) {
            nw = split(alts[a], w, " ")
            for (k = 1; k <= nw; k++) if (w[k] in have) met = 1
            if (first == "" && nw > 0) first = w[1]
          }
          if (!met && first != "") bring(first)
        }
        nchoices = 0
      }
      for (q in have) print q
    }' | sort | tr '\n' ' '
}
# The reading of alternatives on a small made-up list: "a | b" takes a; "c | r" is met by r, which
# x brings; the virtual v takes its first provider p1; a package's own provider (m by m-alt) is not
# brought; what a, x and p1 need comes along, nothing of b, c, p2 or m-alt.
made_up_list=$'set\n  Depends: x\n |Depends: a\n  Depends: b\n |Depends: c\n  Depends: r\n  Depends: <v>\n    p1\n    p2\n'
made_up_list+=$'x\n  Depends: r\n  Depends: m\n    m-alt\na\n  Depends: y\nb\n  Depends: z\nc\n  Depends: z\n'
made_up_list+=$'p1\n |PreDepends: y:any\n  PreDepends: z\np2\n  Depends: z\nr\nm\nm-alt\ny\nz\n'
if [ "$(brought_by set <<<"$made_up_list")" != "a m p1 r set x y " ]; then
  fail "the closure of the made-up dependency lists is \"$(brought_by set <<<"$made_up_list")\", not \"a m p1 r set x y \""
fi
# owners <files...>: one line per file, "<its place in the list> TAB <file> TAB <the packages that
# hold it>". A file of /bin or /lib may be listed under /usr or the other way round (the merged
# /usr), and a link is looked up as itself and as what it names.
owners() {
  [ $# -gt 0 ] || return 0
  local f g i=0 rows=() queries=()
  for f in "$@"; do
    local row="$i"$'\t'"$f"
    for g in "$f" "$(readlink -f "$f")"; do
      queries+=("$g" "${g#/usr}" "/usr${g#/usr}")
      row+=$'\t'"$g"$'\t'"${g#/usr}"$'\t'"/usr${g#/usr}"
    done
    rows+=("$row")
    i=$((i + 1))
  done
  # dpkg -S answers "package[:arch][, package...]: file" for each file it knows.
  awk -F'\t' '
    FILENAME == "-" {
      i = index($0, ": ")
      n = split(substr($0, 1, i - 1), ps, ", ")
      for (k = 1; k <= n; k++) { p = ps[k]; sub(/:.*/, "", p); own[substr($0, i + 2)] = own[substr($0, i + 2)] " " p }
      next
    }
    {
      delete seen
      out = ""
      for (c = 3; c <= NF; c++) {
        n = split(own[$c], ps, " ")
        for (k = 1; k <= n; k++) if (!(ps[k] in seen)) { seen[ps[k]] = 1; out = out (out == "" ? "" : " ") ps[k] }
      }
      print $1 "\t" $2 "\t" out
    }' - <(printf '%s\n' "${rows[@]}") < <(dpkg -S "${queries[@]}" 2>/dev/null | grep -v '^diversion' || true)
}

# ---- 1. The sets ----
[ ${#program_set[@]} -gt 0 ] || fail "the program set is empty"
[ ${#test_only[@]} -gt 0 ] || fail "the tests-only set is empty"
for p in "${program_set[@]}"; do
  if in_set "$p" "${test_only[@]}"; then fail "$p is in the program set and in the tests-only set"; fi
done
if [ "$(printf '%s\n' "${test_set[@]}" | sort -u)" != "$(printf '%s\n' "${program_set[@]}" "${test_only[@]}" | sort -u)" ]; then
  fail "the tests' set is not the program set and the tests-only set together"
fi

# ---- 2. What the tests call ----
# The package of each program and Python module the tests call, and of what they build with.
declare -A package_of=(
  [python3]=python3 [ccache]=program:ccache [localedef]=locales # localedef reads the locale sources of locales
  [gdalinfo]=gdal-bin [ogrinfo]=gdal-bin [gdal_rasterize]=gdal-bin [cct]=proj-bin [shpdump]=shapelib
  [pdfinfo]=poppler-utils [pdftotext]=poppler-utils [pdftoppm]=poppler-utils
  [convert]=imagemagick [identify]=imagemagick [file]=file
  [emf2svg-conv]=emf2svg [rsvg-convert]=librsvg2-bin [inkscape]=inkscape
  [xvfb-run]=xvfb [xauth]=xauth [twm]=twm [xdotool]=xdotool [clang]=clang
  [mkfs.btrfs]=btrfs-progs [btrfs]=btrfs-progs
  [module:shapefile]=python3-pyshp [module:numpy]=python3-numpy [module:scipy]=python3-scipy
  [module:PIL]=python3-pil
)
build_with=(libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev xfonts-base)
cd "$source_dir"
# Programs: looked for by CMake, by the test helpers, started by name, or asked for in shell scripts.
mapfile -t programs < <(
  {
    grep -rhoE 'find_program\([A-Za-z0-9_]+ +[A-Za-z0-9_.+-]+' tests cmake | sed -E 's/.* //'
    grep -rhoE '(findExecutable|mvkHaveProgram|\.start)\((QStringLiteral\()?"[A-Za-z0-9_.+-]+"' tests \
      --include='*.cpp' --include='*.h' | sed -E 's/.*\("?//; s/"$//'
    grep -rhoE 'std::system\("[A-Za-z0-9_.+-]+ ' tests --include='*.cpp' --include='*.h' | sed -E 's/.*\("//; s/ $//'
    grep -rhoE 'command -v [A-Za-z0-9_.+-]+' tests --include='*.sh' --exclude=setupSets.sh | sed -E 's/.* //'
  } | sort -u)
# Python modules: imported by the tests' Python files and by the Python text the tests hand python3.
mapfile -t modules < <(
  {
    grep -rhoE '^ *(import|from) [A-Za-z_][A-Za-z0-9_]*' tests --include='*.py'
    grep -rhoE "[\"'](import|from) [A-Za-z_][A-Za-z0-9_]*" tests --include='*.cpp' --include='*.h'
  } | sed -E 's/.* //' | sort -u)
python=/usr/bin/python3 # Debian's, which the tests' oracles run under
if [ -x "$python" ]; then
  stdlib=" $("$python" -c 'import sys; print(" ".join(sorted(sys.stdlib_module_names)))') "
else
  missing "python3, to tell the standard library's modules from others (package python3)"
  stdlib=" $(printf '%s ' "${modules[@]}") "
fi
named=("${programs[@]}")
for m in "${modules[@]}"; do
  [[ "$stdlib" == *" $m "* ]] || named+=("module:$m")
done
for n in "${named[@]}"; do
  if [ -z "${package_of[$n]:-}" ]; then
    fail "the tests call $n, which has no package in the table of tests/app/setupSets.sh"
  elif [[ "${package_of[$n]}" == program:* ]]; then
    in_set "${package_of[$n]#program:}" "${program_set[@]}" ||
      fail "the tests call $n, but its package ${package_of[$n]#program:} is not in the program set"
  elif ! in_set "${package_of[$n]}" "${test_only[@]}"; then
    fail "the tests call $n, but its package ${package_of[$n]} is not in the tests-only set"
  fi
done
for p in "${build_with[@]}"; do
  in_set "$p" "${test_only[@]}" || fail "the tests build with $p, which is not in the tests-only set"
done
# program_file <program> <package>: where the program lies as the package installs it, whatever the
# runner's PATH (Debian's PATH for ordinary users lacks /usr/sbin and /sbin, where mkfs.btrfs lies):
# a file of the package's own list in a folder of programs, else (a program the package brings
# through another, as imagemagick's convert) the first in the folders of programs that packages
# install into (never /usr/local). Empty where there is none.
program_file() {
  local f
  f=$(dpkg-query -L "$2" 2>/dev/null | awk -v name="$1" '$0 ~ /\/s?bin\/[^\/]+$/ { n = split($0, w, "/"); if (w[n] == name) { print; exit } }')
  if [ -n "$f" ] && [ -x "$f" ]; then
    echo "$f"
    return
  fi
  for f in /usr/bin /bin /usr/sbin /sbin; do
    if [ -x "$f/$1" ] && [ ! -d "$f/$1" ]; then
      echo "$f/$1"
      return
    fi
  done
}
# Where it is installed, the package in the table is the one that brings the program or module:
# it holds it, or a package it depends on does (imagemagick's convert is imagemagick-6.q16's).
checked=() checked_files=()
declare -A closure_of_package=()
for n in "${!package_of[@]}"; do
  p=${package_of[$n]#program:}
  if ! installed "$p"; then
    missing "$p is not installed: that it brings $n is not checked"
    continue
  fi
  case $n in
  module:*) file=$("$python" -c "import importlib.util as u; print(u.find_spec(\"${n#module:}\").origin)" 2>/dev/null) || file= ;;
  localedef) file=/usr/share/i18n/locales/de_DE ;;
  *) file=$(program_file "$n" "$p") ;;
  esac
  if [ -z "$file" ]; then
    fail "$n is not there although $p is installed"
  else
    checked+=("$n") checked_files+=("$file")
  fi
done
while IFS=$'\t' read -r i file pkgs; do
  n=${checked[$i]} p=${package_of[${checked[$i]}]#program:}
  [[ " $pkgs " == *" $p "* ]] && continue
  [ -n "${closure_of_package[$p]:-}" ] || closure_of_package[$p]=" $(closure_of "$p") "
  [[ "${closure_of_package[$p]}" == *" ${pkgs%% *} "* ]] || fail "$n ($file) is not brought by package $p but by ${pkgs:-none}"
done < <(owners "${checked_files[@]}")

# ---- 3. What building and running the program takes ----
files=() built=()
for a in "$@"; do
  case $a in
  built=*) built+=("${a#built=}") ;;
  file=*) files+=("${a#file=}") ;;
  *) fail "unknown argument $a" ;;
  esac
done
if ccache=$(command -v ccache); then files+=("$ccache"); fi
for f in "${built[@]}"; do
  [ -e "$f" ] || { fail "$f is not built"; continue; }
  # Every library it loads, except those of the build itself.
  while read -r lib; do
    case $lib in "$(dirname "$f")"/* | "$PWD"/*) ;; *) files+=("$lib") ;; esac
  # (ldd: "name => path (address)" or "path (address)"; a path may hold blanks.)
  done < <(ldd "$f" | sed -nE 's#.*=> (/.*) \(0x[0-9a-f]+\)$#\1#p; t; s#^[[:space:]]*(/.*) \(0x[0-9a-f]+\)$#\1#p')
done
# The fonts the program names for the faces it is asked for.
mapfile -t families < <(grep -rhoE '"(Liberation|DejaVu) [A-Za-z ]+"' platform | tr -d '"' | sort -u)
[ ${#families[@]} -gt 0 ] || fail "no font family named in platform/"
for family in "${families[@]}"; do
  font=$(fc-list "$family" file 2>/dev/null | head -n 1 | sed 's/: *$//') || font=
  if [ -n "$font" ]; then files+=("$font"); else missing "no font of the family $family"; fi
done

not_installed=()
for p in "${program_set[@]}"; do
  installed "$p" || not_installed+=("$p")
done
if [ ${#not_installed[@]} -gt 0 ]; then
  missing "the program set is not installed (${not_installed[*]}): what it brings is not checked"
else
  closure=" $(closure_of "${program_set[@]}") "
  while IFS=$'\t' read -r i file pkgs; do
    if [ -z "$pkgs" ]; then
      missing "$file is in no Debian package"
      continue
    fi
    for p in $pkgs; do [[ "$closure" == *" $p "* ]] && continue 2; done
    fail "$file comes from $pkgs, which the program set does not bring"
  done < <(owners "${files[@]}")
  echo "the program set brings the ${#files[@]} files building and running the program take"
fi

[ "$failed" -eq 0 ] && echo "set-up sets: ${#program_set[@]} program packages, ${#test_only[@]} tests-only; ${#named[@]} programs and modules the tests call"
exit "$failed"
