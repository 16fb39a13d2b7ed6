#!/usr/bin/env bash
# Whole-program benchmark: the program against the bare SDL2 + cairo/pango
# baseline, side by side under one Xvfb with openbox. For each it measures
# exec -> window mapped, exec -> first frame on screen, peak memory (VmHWM,
# once the help window has opened), the hover (pointer onto the USB
# connector's circle -> its popup's first frame; the bare program opens a
# second window of the popup's size instead) and the repeat hover (the hidden
# popup shown again), its thread count and wakeups while idle. See
# first_frame.cpp for how each is seen.
#
# Three rounds of RUNS interleaved runs each. The figures are medians over all
# runs; the noise of a ratio is the spread (largest less smallest) of its
# three round medians. The script fails when a goal is missed by more than
# that noise, or when an idle program wakes or keeps a second thread.
#
# Usage: startup_bench.sh [-n RUNS] [-a] BUILD_DIR     (RUNS per round, default 9)
#   BUILD_DIR holds settings, bench/bare_window and bench/first_frame.
#   -a runs both programs on a desktop with an accessibility bus (a private
#   session bus and at-spi2-core's launcher), so that the program loads its
#   accessibility adaptor; without it no bus is in reach, whatever the
#   caller's session has.

set -u

RUNS=9
ROUNDS=3
A11Y=0
while getopts "n:a" opt; do
  case $opt in
    n) RUNS=$OPTARG ;;
    a) A11Y=1 ;;
    *) echo "usage: $0 [-n RUNS] [-a] BUILD_DIR" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
  echo "usage: $0 [-n RUNS] [-a] BUILD_DIR" >&2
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
e2e_trap_cleanup
SCREEN=1280x800
e2e_start_display ${SCREEN}x24 || exit 1
unset SDL_VIDEODRIVER DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
if [ "$A11Y" = 1 ]; then
  eval "$(dbus-launch --sh-syntax)"
  export DBUS_SESSION_BUS_ADDRESS
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  LAUNCHER_PID=$!
  trap 'kill "$LAUNCHER_PID" "$DBUS_SESSION_BUS_PID" 2>/dev/null; e2e_cleanup' EXIT
  for ((i = 0; i < 50; i++)); do
    xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix: && break
    sleep 0.1
  done
  echo "With an accessibility bus: the program loads its adaptor." >&2
fi
HELP_TITLE="Instructions for Settings utility"
POPUP_TITLE="USB Connector"

# Where to hover: found once on a run of the program that is looked at. The
# USB connector's circle covers the photograph's 0..105 x 176..265; the place
# away from it is on the photograph under no circle and no popup.
xdotool mousemove 5 795
e2e_start_program "$PROGRAM" "$E2E_TMP/setup.log" || { cat "$E2E_TMP/setup.log" >&2; exit 1; }
if HELP=$(e2e_wait_window "^$HELP_TITLE\$" 5); then
  xdotool windowclose "$HELP" 2>/dev/null
  sleep 0.3
fi
e2e_screenshot "$E2E_TMP/setup.png"
read -r PX PY < <(e2e_photo_origin "$E2E_WIN" "$E2E_TMP/setup.png")
if [ -z "${PY:-}" ]; then
  echo "the photograph is not on the screen" >&2
  exit 1
fi
P_ON="$((PX + 52)),$((PY + 220))"
P_OFF="$((PX + 300)),$((PY + 470))"
POPUP=""
for try in 1 2 3; do
  [ -n "$POPUP" ] && break
  xdotool mousemove "$((PX + 300))" "$((PY + 470))" sleep 0.3 mousemove "$((PX + 52))" "$((PY + 220))"
  POPUP=$(e2e_wait_window "^$POPUP_TITLE\$" 3)
done
[ -n "$POPUP" ] || { echo "no popup on the USB connector's circle" >&2; exit 1; }
read -r _ _ POP_W POP_H < <(e2e_client_geometry "$POPUP")
xdotool mousemove 5 795
e2e_kill_program
# The bare program's second window opens over the left half of its window and
# hides over the right half.
B_ON="300,400"
B_OFF="1000,400"

# One measurement; appends "map frame peak_kb hover rehover threads wakeups"
# to the file named by $1.
measure() {
  local out=$1 name=$2 close=$3 on=$4 off=$5 popup=$6
  shift 6
  local line
  if ! line=$("$PROBE" --name "$name" --settle 1000 --close "$close" --hover "$on" --away "$off" \
    --popup "$popup" --repeats 3 -- "$@"); then
    echo "run of $* failed: $line" >&2
    return 1
  fi
  echo "$line" | sed -E 's/map_ms=([0-9.]+) first_frame_ms=([0-9.]+) peak_kb=([0-9]+) hover_ms=([0-9.]+) rehover_ms=([0-9.]+) threads=([0-9]+) idle_wakeups=([0-9-]+).*/\1 \2 \3 \4 \5 \6 \7/' >>"$out"
}
measure_program() { measure "$1" Setup "$HELP_TITLE" "$P_ON" "$P_OFF" "$POPUP_TITLE" "$PROGRAM"; }
measure_bare() { measure "$1" Bare "" "$B_ON" "$B_OFF" "Bare popup" "$BARE" Bare --second "${POP_W}x${POP_H}"; }

# One run of each first, not counted: it brings the libraries and fonts into
# the page cache so that the first counted run is not an outlier.
measure_program /dev/null || exit 1
measure_bare /dev/null || exit 1
# Interleaved, so that a burst of background load hits both alike.
for ((r = 1; r <= ROUNDS; r++)); do
  for ((i = 1; i <= RUNS; i++)); do
    measure_program "$E2E_TMP/program.$r" || exit 1
    measure_bare "$E2E_TMP/bare.$r" || exit 1
    printf '\rround %d of %d, run %d of %d' "$r" "$ROUNDS" "$i" "$RUNS" >&2
  done
done
echo >&2
cat "$E2E_TMP"/program.* >"$E2E_TMP/program.all"
cat "$E2E_TMP"/bare.* >"$E2E_TMP/bare.all"

# Median of one column of a file.
median() {
  cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR] = $1} END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Largest value of one column of a file.
largest() { cut -d' ' -f"$2" "$1" | sort -n | tail -n1; }

CPU=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
echo "Machine: $CPU, $(nproc) processors, $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo); $(uname -sr)"
echo "Under Xvfb $SCREEN + openbox; medians of $((ROUNDS * RUNS)) runs each ($ROUNDS rounds of $RUNS, interleaved);"
echo "noise: the spread of the ratio's $ROUNDS round medians. Popup: \"$POPUP_TITLE\", ${POP_W}x${POP_H}."
printf '%-26s %10s %10s %8s %8s %8s  %s\n' "" "settings" "bare" "ratio" "noise" "goal" ""
failed=0
# Arguments: label, column, unit divisor, goal (or -).
row() {
  local label=$1 col=$2 div=$3 goal=$4 p b ratios=""
  p=$(median "$E2E_TMP/program.all" "$col")
  b=$(median "$E2E_TMP/bare.all" "$col")
  for ((r = 1; r <= ROUNDS; r++)); do
    ratios+="$(awk -v p="$(median "$E2E_TMP/program.$r" "$col")" -v b="$(median "$E2E_TMP/bare.$r" "$col")" \
      'BEGIN {printf "%.4f ", p / b}')"
  done
  awk -v label="$label" -v p="$p" -v b="$b" -v div="$div" -v goal="$goal" -v ratios="$ratios" 'BEGIN {
    n = split(ratios, r, " "); lo = r[1]; hi = r[1]
    for (i = 2; i <= n; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
    ratio = p / b; noise = hi - lo; verdict = ""
    if (goal != "-") verdict = (ratio <= goal + noise) ? "met" : "MISSED"
    printf "%-26s %10.1f %10.1f %8.2f %8.2f %8s  %s\n", label, p / div, b / div, ratio, noise, goal, verdict
    exit verdict == "MISSED" }' || failed=1
}
row "mapped (ms)" 1 1 -
row "first frame (ms)" 2 1 1.20
row "peak memory (MB)" 3 1024 1.20
row "hover, new popup (ms)" 4 1 1.5
row "hover, shown again (ms)" 5 1 1.2
threads=$(largest "$E2E_TMP/program.all" 6)
wakeups=$(largest "$E2E_TMP/program.all" 7)
printf '%-26s %10s\n' "threads once started" "$threads"
printf '%-26s %10s\n' "wakeups in 1 s idle" "$wakeups"
if [ "$threads" != 1 ] || [ "$wakeups" != 0 ]; then
  echo "the idle program must run one thread and wake nobody" >&2
  failed=1
fi
exit $failed
