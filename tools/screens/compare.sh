#!/usr/bin/env bash
# Compares two folders of screenshots made by tools/screens/capture.sh, pixel
# for pixel: every PNG in either folder must be in the other with the same
# size and no pixel different. Names each one that is not; exits 1 when any
# is not, 2 when there is nothing to compare or a picture cannot be read.
# With DIFF_DIR given, the difference picture of each pair that differs is
# written there under the pair's name (changed pixels in red).
# Usage: compare.sh DIR_A DIR_B [DIFF_DIR]

set -u

if [ $# -lt 2 ] || [ $# -gt 3 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
  echo "usage: $0 DIR_A DIR_B [DIFF_DIR]" >&2
  exit 2
fi
A=$1
B=$2
DIFF_DIR=${3:-}
for tool in compare identify; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing tool: $tool (run scripts/install-deps.sh)" >&2
    exit 2
  fi
done
[ -n "$DIFF_DIR" ] && { mkdir -p "$DIFF_DIR" || exit 2; }

# Every name in either folder: a picture one run made and the other did not
# is a difference too.
mapfile -t NAMES < <(
  for dir in "$A" "$B"; do
    for f in "$dir"/*.png; do
      [ -f "$f" ] && basename "$f"
    done
  done | sort -u
)
if [ ${#NAMES[@]} -eq 0 ]; then
  echo "no PNG files in $A or $B" >&2
  exit 2
fi

same=0
differ=0
broken=0
for name in "${NAMES[@]}"; do
  a="$A/$name"
  b="$B/$name"
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then
    echo "DIFFERS: $name (only in $([ -f "$a" ] && echo "$A" || echo "$B"))"
    differ=$((differ + 1))
    continue
  fi
  size_a=$(identify -format '%wx%h' "$a" 2>/dev/null)
  size_b=$(identify -format '%wx%h' "$b" 2>/dev/null)
  if [ -z "$size_a" ] || [ -z "$size_b" ]; then
    echo "UNREADABLE: $name"
    broken=$((broken + 1))
    continue
  fi
  if [ "$size_a" != "$size_b" ]; then
    echo "DIFFERS: $name (size $size_a against $size_b)"
    differ=$((differ + 1))
    continue
  fi
  # compare prints the count of differing pixels on its standard error; its
  # exit status is 0 for equal, 1 for different, 2 for trouble.
  out=null:
  [ -n "$DIFF_DIR" ] && out="$DIFF_DIR/$name"
  count=$(compare -metric AE "$a" "$b" "$out" 2>&1)
  status=$?
  if [ "$status" -eq 0 ] && [ "$count" = 0 ]; then
    echo "same: $name"
    same=$((same + 1))
    [ -n "$DIFF_DIR" ] && rm -f "$out"
  elif [ "$status" -le 1 ] && [[ $count =~ ^[0-9.e+]+$ ]]; then
    echo "DIFFERS: $name ($count pixels)"
    differ=$((differ + 1))
  else
    echo "UNREADABLE: $name ($count)"
    broken=$((broken + 1))
  fi
done

echo "$same same, $differ different, $broken unreadable"
if [ "$broken" -gt 0 ]; then
  exit 2
fi
[ "$differ" -eq 0 ]
