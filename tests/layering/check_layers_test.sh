#!/usr/bin/env bash
# The layering check (scripts/check-layers.py): first on small source trees
# made here, whose answers are known, then on the program's own tree, which
# must have no include going up a layer.
# Usage: check_layers_test.sh [REPOSITORY_ROOT]   (default: this file's ../..)

set -u
REPO=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
CHECK=$REPO/scripts/check-layers.py
PYTHON=${PYTHON:-/usr/bin/python3}
TMP=$(mktemp -d "${TMPDIR:-/tmp}/layers.XXXXXX") || exit 1
trap 'rm -rf "$TMP"' EXIT

# put ROOT FILE [INCLUDE...]: writes ROOT/src/FILE, a comment and a system
# include first, then one #include "INCLUDE" a line, so the first quoted
# include is on line 3, the second on line 4.
put() {
  local root=$1 file=$2
  shift 2
  mkdir -p "$root/src/$(dirname "$file")"
  {
    echo "// $file"
    echo "#include <string>"
    for i in "$@"; do echo "#include \"$i\""; done
  } >"$root/src/$file"
}

# The fixtures, each building one tree under the root it is given.
# Core at the bottom, a kernel unit above it; the source reaches its header
# by a path relative to its folder, and names a header that is not there:
# two includes count (the relative one resolved; <string> and the missing
# header left out).
clean() {
  put "$1" gui/core/types.h
  put "$1" gui/kernel/component.h gui/core/types.h
  put "$1" gui/kernel/component.cpp component.h no/such/header.h
}
# The same, with the core header reaching up into the kernel twice (by the
# path from src/ and by one relative to its own folder).
upward() {
  clean "$1"
  put "$1" gui/core/types.h gui/kernel/component.h ../kernel/component.h
}
# A folder of sources the layer list does not name.
unknown() {
  clean "$1"
  put "$1" gui/extra/thing.h gui/core/types.h
}
# Two units of one folder including each other through their sources only.
pair() {
  put "$1" app/a.h
  put "$1" app/b.h
  put "$1" app/a.cpp app/a.h app/b.h
  put "$1" app/b.cpp app/b.h app/a.h
}
# Core and kernel including each other: a cycle of folders.
knot() {
  put "$1" gui/core/types.h
  put "$1" gui/core/types.cpp gui/core/types.h gui/kernel/component.h
  put "$1" gui/kernel/component.h gui/core/types.h
}

# name | fixture ("-": the repository itself) | arguments | status | strings
# the output must hold (fixed strings, any number).
CASES=(
  "clean tree passes|clean||0|none upward|2 includes"
  "upward include named by file and line|upward||1|src/gui/core/types.h:3: gui/core includes gui/kernel/component.h, a layer above it (gui/kernel)|src/gui/core/types.h:4: gui/core includes gui/kernel/component.h"
  "unknown folder is named|unknown||1|src/gui/extra: a folder of sources that is not in the layer list"
  "same folder may include itself|pair||0|none upward"
  "header and source are one unit|pair|--report|0|largest circle: 2 units: app/a, app/b|circles larger than 1: 2|folder cycle: none"
  "report on a clean tree|clean|--report|0|largest circle: 1 unit|files directly in src/gui: 0|gui/core 1, gui/kernel 1"
  "report names a folder cycle without failing|knot|--report|0|folder cycle: gui/core -> gui/kernel -> gui/core|upward: 1"
  "the program's own tree has no upward include|-||0|none upward"
)

passed=0
failed=0
n=0
for row in "${CASES[@]}"; do
  IFS='|' read -r -a field <<<"$row"
  name=${field[0]} fixture=${field[1]} args=${field[2]} status=${field[3]}
  n=$((n + 1))
  if [ "$fixture" = - ]; then
    root=$REPO
  else
    root=$TMP/case$n
    "$fixture" "$root"
  fi
  # shellcheck disable=SC2086  # args is zero or more words
  out=$("$PYTHON" "$CHECK" $args "$root" 2>&1)
  got=$?
  problem=""
  [ "$got" = "$status" ] || problem="status $got, expected $status"
  for want in "${field[@]:4}"; do
    grep -qF -- "$want" <<<"$out" || problem="${problem:+$problem; }output lacks: $want"
  done
  if [ -z "$problem" ]; then
    echo "ok: $name"
    passed=$((passed + 1))
  else
    echo "FAIL: $name: $problem"
    sed 's/^/    /' <<<"$out"
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
