#!/usr/bin/env bash
# Whole-program start-up benchmark: the program against the bare SDL2 +
# cairo/pango baseline, side by side under one Xvfb with openbox. For each it
# measures, over N runs, exec -> window mapped, exec -> first frame on screen,
# and peak memory (VmHWM), and prints the medians and their ratios.
# See first_frame.cpp for how the first frame is seen.
#
# Usage: startup_bench.sh [-n RUNS] BUILD_DIR
#   BUILD_DIR holds settings, bench/bare_window and bench/first_frame.

set -u

RUNS=10
while getopts "n:" opt; do
  case $opt in
    n) RUNS=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] BUILD_DIR" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
  echo "usage: $0 [-n RUNS] BUILD_DIR" >&2
  exit 2
fi
BUILD=$(realpath "$1")
PROGRAM=$BUILD/settings
BARE=$BUILD/bench/bare_window
PROBE=$BUILD/bench/first_frame
for f in "$PROGRAM" "$BARE" "$PROBE"; do
  if [ ! -x "$f" ]; then
    echo "missing $f (build the targets settings, bare_window and first_frame)" >&2
    exit 2
  fi
done

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$HERE/../tests/e2e/lib.sh"
trap e2e_stop_display EXIT
trap 'exit 130' INT TERM
e2e_start_display 1280x800x24 || exit 1
unset SDL_VIDEODRIVER

# One measurement; appends "map frame peak_kb" to the file named by $1.
measure() {
  local out=$1 name=$2
  shift 2
  local line
  if ! line=$("$PROBE" --name "$name" --settle 1500 -- "$@"); then
    echo "run of $* failed: $line" >&2
    return 1
  fi
  echo "$line" | sed -E 's/map_ms=([0-9.]+) first_frame_ms=([0-9.]+) peak_kb=([0-9]+).*/\1 \2 \3/' >>"$out"
}

PROG_OUT=$E2E_TMP/program.txt
BARE_OUT=$E2E_TMP/bare.txt
# One run of each first, not counted: it brings the libraries and fonts into
# the page cache so that the first counted run is not an outlier.
measure /dev/null Setup "$PROGRAM" || exit 1
measure /dev/null Bare "$BARE" Bare || exit 1
# Interleaved, so that a burst of background load hits both alike.
for ((i = 1; i <= RUNS; i++)); do
  measure "$PROG_OUT" Setup "$PROGRAM" || exit 1
  measure "$BARE_OUT" Bare "$BARE" Bare || exit 1
  printf '\rrun %d of %d' "$i" "$RUNS" >&2
done
echo >&2

# Median of one column of a file.
median() {
  cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR] = $1} END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

P_MAP=$(median "$PROG_OUT" 1)
P_FRAME=$(median "$PROG_OUT" 2)
P_PEAK=$(median "$PROG_OUT" 3)
B_MAP=$(median "$BARE_OUT" 1)
B_FRAME=$(median "$BARE_OUT" 2)
B_PEAK=$(median "$BARE_OUT" 3)

echo "Start-up under Xvfb 1280x800 + openbox, median of $RUNS runs each"
awk -v pm="$P_MAP" -v pf="$P_FRAME" -v pp="$P_PEAK" -v bm="$B_MAP" -v bf="$B_FRAME" -v bp="$B_PEAK" 'BEGIN {
  printf "%-24s %12s %18s %14s\n", "", "mapped (ms)", "first frame (ms)", "peak (MB)"
  printf "%-24s %12.1f %18.1f %14.1f\n", "settings", pm, pf, pp / 1024
  printf "%-24s %12.1f %18.1f %14.1f\n", "bare SDL2 + cairo/pango", bm, bf, bp / 1024
  printf "%-24s %12.2f %18.2f %14.2f\n", "ratio", pm / bm, pf / bf, pp / bp
}'
