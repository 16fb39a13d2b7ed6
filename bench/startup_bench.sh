#!/usr/bin/env bash
# Whole-program benchmark: the program against the bare SDL2 + cairo/pango
# baseline, side by side under Xvfb with openbox, at two resolutions at once:
# 96 dpi on a 1280 x 1024 screen and 192 dpi (Xft.dpi) on a 2560 x 1600 one,
# each display with its own bare window of the same (maximised) size. For
# each it measures exec -> window mapped, exec -> first frame on screen, peak
# memory (VmHWM, once the help window has opened), the hover (pointer onto the
# USB connector's circle -> its popup's first frame; the bare program opens a
# second window of the popup's size instead) and the repeat hover (the hidden
# popup shown again), its thread count and wakeups while idle. See
# first_frame.cpp for how each is seen.
#
# Three rounds of RUNS runs each. Within a run every program runs once on
# every display, one after the other, so that a burst of background load hits
# them alike; the order turns from run to run. The figures are medians over all runs; the noise of a ratio is
# the spread (largest less smallest) of its three round medians. The script
# fails when a goal is missed by more than that noise, or when an idle
# program wakes or keeps a second thread.
#
# Usage: startup_bench.sh [-n RUNS] [-a] [-p] [-r RES] [-c PROGRAM] BUILD_DIR
#   BUILD_DIR holds settings, bench/bare_window and bench/first_frame.
#   -n RUNS per round (default 9).
#   -r 96 or 192 measures at that resolution only (default both).
#   -c PROGRAM runs another build of the program in the same rounds (an
#      earlier commit's, say) and reports it beside this one: two builds
#      compared side by side, not from two runs of the bench.
#   -a runs the programs on a desktop with an accessibility bus (a private
#      session bus and at-spi2-core's launcher), so that the program loads its
#      accessibility adaptor; without it no bus is in reach, whatever the
#      caller's session has.
#   -p runs the programs with the desktop portal (and its GTK back-end) on a
#      private session bus, already up as on a desktop, so that the program
#      asks it for the colour scheme; without -a the accessibility adaptor
#      stays off (NO_AT_BRIDGE), so that the portal's cost is seen alone.

set -u

RUNS=9
ROUNDS=3
A11Y=0
PORTAL=0
ONLY=""
OTHER=""
usage() { echo "usage: $0 [-n RUNS] [-a] [-p] [-r 96|192] [-c PROGRAM] BUILD_DIR" >&2; exit 2; }
while getopts "n:apr:c:" opt; do
  case $opt in
    n) RUNS=$OPTARG ;;
    a) A11Y=1 ;;
    p) PORTAL=1 ;;
    r) ONLY=$OPTARG ;;
    c) OTHER=$(realpath "$OPTARG") ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
BUILD=$(realpath "$1")
PROGRAM=$BUILD/settings
BARE=$BUILD/bench/bare_window
PROBE=$BUILD/bench/first_frame
for f in "$PROGRAM" "$BARE" "$PROBE" ${OTHER:+"$OTHER"}; do
  if [ ! -x "$f" ]; then
    echo "missing $f (build the targets settings, bare_window and first_frame)" >&2
    exit 2
  fi
done

# Resolution, screen and goals (first frame, peak memory, new popup, popup
# shown again) of each display.
RESOLUTIONS=()
[ "$ONLY" = "" ] || [ "$ONLY" = 96 ] && RESOLUTIONS+=("96 1280x1024 1.20 1.20 1.5 1.2")
[ "$ONLY" = "" ] || [ "$ONLY" = 192 ] && RESOLUTIONS+=("192 2560x1600 1.25 1.30 1.5 1.2")
[ ${#RESOLUTIONS[@]} -gt 0 ] || usage

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$HERE/../tests/e2e/lib.sh"

# Every display's server, window manager and scratch folder, by index.
D_DISPLAY=() D_TMP=() D_XVFB=() D_WM=()
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX") || exit 1
LAUNCHER_PID=""
cleanup() {
  local k
  e2e_kill_program
  for k in "${!D_DISPLAY[@]}"; do
    E2E_TMP=${D_TMP[k]} E2E_XVFB_PID=${D_XVFB[k]} E2E_WM_PID=${D_WM[k]}
    e2e_stop_display
  done
  [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null
  # The portal and its back-end leave with the bus they were started on.
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

unset SDL_VIDEODRIVER DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
if [ "$A11Y" = 1 ] || [ "$PORTAL" = 1 ]; then
  eval "$(dbus-launch --sh-syntax)"
  export DBUS_SESSION_BUS_ADDRESS
fi
[ "$A11Y" = 1 ] && echo "With an accessibility bus: the program loads its adaptor." >&2
if [ "$PORTAL" = 1 ]; then
  if [ ! -x /usr/libexec/xdg-desktop-portal ] || [ ! -x /usr/libexec/xdg-desktop-portal-gtk ]; then
    echo "missing the desktop portal (run scripts/install-deps.sh)" >&2
    exit 2
  fi
  # The GTK back-end reads the desktop's settings as GNOME's do.
  export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf
  [ "$A11Y" = 1 ] || export NO_AT_BRIDGE=1
  echo "With the desktop portal on a private session bus." >&2
fi
PORTAL_UP=0
HELP_TITLE="Instructions for Settings utility"
POPUP_TITLE="USB Connector"

# Per display: where to hover, found once on a run of the program that is
# looked at. The USB connector's circle covers the photograph's 0..105 x
# 176..265 at 96 dpi; the place away from it is on the photograph under no
# circle and no popup. Both grow with the photograph. The bare program's
# second window opens over the left half of its window and hides over the
# right half.
P_ON=() P_OFF=() B_ON=() B_OFF=() POP_SIZE=()
setup_display() {
  local k=$1 dpi=$2 screen=$3 w h px py pw ph popup pop_w pop_h
  e2e_start_display "${screen}x24" || return 1
  D_DISPLAY[k]=$DISPLAY D_TMP[k]=$E2E_TMP D_XVFB[k]=$E2E_XVFB_PID D_WM[k]=$E2E_WM_PID
  # The server's resource database, as xrdb would set it.
  xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
  if [ "$A11Y" = 1 ] && [ -z "$LAUNCHER_PID" ]; then
    # One accessibility bus, on the session bus: the launcher also announces
    # it on the first display; the programs on the others ask the session bus.
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    LAUNCHER_PID=$!
    local i
    for ((i = 0; i < 50; i++)); do
      xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix: && break
      sleep 0.1
    done
  fi
  if [ "$PORTAL" = 1 ] && [ "$PORTAL_UP" = 0 ]; then
    # The portal starts on its first question (its GTK back-end on this
    # display); on a desktop it is up before any program asks. The bus was
    # started before any display, so it is told which one to start them on.
    local i
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.UpdateActivationEnvironment \
      "{'DISPLAY': '$DISPLAY', 'XDG_CURRENT_DESKTOP': 'GNOME', 'GSETTINGS_BACKEND': 'dconf'}" >/dev/null ||
      return 1
    for ((i = 0; i < 100; i++)); do
      gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
        -m org.freedesktop.portal.Settings.Read org.freedesktop.appearance color-scheme 2>/dev/null |
        grep -q uint32 && break
      sleep 0.1
    done
    if [ "$i" = 100 ]; then
      echo "the desktop portal did not answer" >&2
      return 1
    fi
    PORTAL_UP=1
  fi
  w=${screen%x*} h=${screen#*x}
  xdotool mousemove 5 $((h - 5))
  e2e_start_program "$PROGRAM" "$E2E_TMP/setup.log" || { cat "$E2E_TMP/setup.log" >&2; return 1; }
  if HELP=$(e2e_wait_window "^$HELP_TITLE\$" 5); then
    xdotool windowclose "$HELP" 2>/dev/null
    sleep 0.3
  fi
  e2e_screenshot "$E2E_TMP/setup.png"
  if ! read -r px py pw ph < <(e2e_photo_bounds "$E2E_WIN" "$E2E_TMP/setup.png"); then
    echo "the photograph is not on the screen at $dpi dpi" >&2
    return 1
  fi
  P_ON[k]="$((px + 52 * pw / 600)),$((py + 220 * ph / 500))"
  P_OFF[k]="$((px + 300 * pw / 600)),$((py + 470 * ph / 500))"
  popup=""
  for try in 1 2 3; do
    [ -n "$popup" ] && break
    # shellcheck disable=SC2086  # "x y" is meant to split
    xdotool mousemove ${P_OFF[k]/,/ } sleep 0.3 mousemove ${P_ON[k]/,/ }
    popup=$(e2e_wait_window "^$POPUP_TITLE\$" 3)
  done
  [ -n "$popup" ] || { echo "no popup on the USB connector's circle at $dpi dpi" >&2; return 1; }
  read -r _ _ pop_w pop_h < <(e2e_client_geometry "$popup")
  POP_SIZE[k]="${pop_w}x${pop_h}"
  xdotool mousemove 5 $((h - 5))
  e2e_kill_program
  B_ON[k]="$((w / 4)),$((h / 2))"
  B_OFF[k]="$((w * 3 / 4)),$((h / 2))"
}

# One measurement on display k; appends "map frame peak_kb hover rehover
# threads wakeups" to the file named by $2. A run that fails is run once
# more (a busy machine now and then loses a pointer motion), and counts only
# when that one succeeds.
measure() {
  local k=$1 out=$2 name=$3 close=$4 on=$5 off=$6 popup=$7
  shift 7
  local line try
  for try in 1 2; do
    if line=$(DISPLAY=${D_DISPLAY[k]} "$PROBE" --name "$name" --settle 1000 --close "$close" --hover "$on" \
      --away "$off" --popup "$popup" --repeats 3 -- "$@"); then
      break
    fi
    echo "run of $* failed (try $try): $line" >&2
    [ "$try" = 2 ] && return 1
  done
  echo "$line" | sed -E 's/map_ms=([0-9.]+) first_frame_ms=([0-9.]+) peak_kb=([0-9]+) hover_ms=([0-9.]+) rehover_ms=([0-9.]+) threads=([0-9]+) idle_wakeups=([0-9-]+).*/\1 \2 \3 \4 \5 \6 \7/' >>"$out"
}
# Arguments: display index, file, program.
measure_program() { measure "$1" "$2" Setup "$HELP_TITLE" "${P_ON[$1]}" "${P_OFF[$1]}" "$POPUP_TITLE" "$3"; }
measure_bare() { measure "$1" "$2" Bare "" "${B_ON[$1]}" "${B_OFF[$1]}" "Bare popup" "$BARE" Bare --second "${POP_SIZE[$1]}"; }

# The programs measured, by column of the tables: this build, the other
# build (-c), the bare window.
KINDS=(program)
[ -n "$OTHER" ] && KINDS+=(other)
KINDS+=(bare)
measure_kind() {
  local k=$1 kind=$2 out=$3
  case $kind in
    program) measure_program "$k" "$out" "$PROGRAM" ;;
    other) measure_program "$k" "$out" "$OTHER" ;;
    bare) measure_bare "$k" "$out" ;;
  esac
}

for k in "${!RESOLUTIONS[@]}"; do
  read -r dpi screen _ <<<"${RESOLUTIONS[k]}"
  setup_display "$k" "$dpi" "$screen" || exit 1
  mkdir -p "$SCRATCH/$k"
done
# One run of each first, not counted: it brings the libraries and fonts into
# the page cache so that the first counted run is not an outlier.
for k in "${!RESOLUTIONS[@]}"; do
  for kind in "${KINDS[@]}"; do measure_kind "$k" "$kind" /dev/null || exit 1; done
done
# The order turns from one run to the next, displays and programs alike: a
# program started just after another (on either display) meets the server
# and the window manager still tidying up after that one, and no program is
# to meet that more often than the others.
NK=${#KINDS[@]}
ND=${#RESOLUTIONS[@]}
n=0
for ((r = 1; r <= ROUNDS; r++)); do
  for ((i = 1; i <= RUNS; i++)); do
    for ((dk = 0; dk < ND; dk++)); do
      k=$(((dk + n) % ND))
      for ((j = 0; j < NK; j++)); do
        kind=${KINDS[(j + n) % NK]}
        measure_kind "$k" "$kind" "$SCRATCH/$k/$kind.$r" || exit 1
      done
    done
    n=$((n + 1))
    printf '\rround %d of %d, run %d of %d' "$r" "$ROUNDS" "$i" "$RUNS" >&2
  done
done
echo >&2

# Median of one column of a file.
median() {
  cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR] = $1} END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Largest value of one column of a file.
largest() { cut -d' ' -f"$2" "$1" | sort -n | tail -n1; }

CPU=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
echo "Machine: $CPU, $(nproc) processors, $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo); $(uname -sr)"
echo "Xvfb + openbox; medians of $((ROUNDS * RUNS)) runs each ($ROUNDS rounds of $RUNS, interleaved);"
echo "noise: the spread of the ratio's $ROUNDS round medians."
[ -n "$OTHER" ] && echo "other: $OTHER, in the same rounds; its ratio is against the same bare window."
failed=0
# The ratio of a column of kind's files to the bare window's, with its noise.
# Prints "ratio noise". Arguments: display index, kind, column.
ratio() {
  local k=$1 kind=$2 col=$3 ratios="" r
  for ((r = 1; r <= ROUNDS; r++)); do
    ratios+="$(awk -v p="$(median "$SCRATCH/$k/$kind.$r" "$col")" -v b="$(median "$SCRATCH/$k/bare.$r" "$col")" \
      'BEGIN {printf "%.4f ", p / b}')"
  done
  awk -v p="$(median "$SCRATCH/$k/$kind.all" "$col")" -v b="$(median "$SCRATCH/$k/bare.all" "$col")" \
    -v ratios="$ratios" 'BEGIN {
    n = split(ratios, r, " "); lo = r[1]; hi = r[1]
    for (i = 2; i <= n; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
    printf "%.4f %.4f\n", p / b, hi - lo }'
}
for k in "${!RESOLUTIONS[@]}"; do
  read -r dpi screen g_frame g_peak g_hover g_rehover <<<"${RESOLUTIONS[k]}"
  for kind in "${KINDS[@]}"; do cat "$SCRATCH/$k/$kind".[0-9]* >"$SCRATCH/$k/$kind.all"; done
  echo
  echo "$dpi dpi, $screen; popup \"$POPUP_TITLE\" ${POP_SIZE[k]}, bare popup the same size."
  if [ -n "$OTHER" ]; then
    printf '%-26s %10s %10s %10s %8s %8s %8s %8s  %s\n' "" "settings" "other" "bare" "ratio" "noise" "other" "goal" ""
  else
    printf '%-26s %10s %10s %8s %8s %8s  %s\n' "" "settings" "bare" "ratio" "noise" "goal" ""
  fi
  # Arguments: label, column, unit divisor, goal (or -).
  row() {
    local label=$1 col=$2 div=$3 goal=$4 p b o="" ro="" rp np verdict=""
    p=$(median "$SCRATCH/$k/program.all" "$col")
    b=$(median "$SCRATCH/$k/bare.all" "$col")
    read -r rp np < <(ratio "$k" program "$col")
    if [ -n "$OTHER" ]; then
      o=$(median "$SCRATCH/$k/other.all" "$col")
      read -r ro _ < <(ratio "$k" other "$col")
    fi
    if [ "$goal" != - ]; then
      if awk -v r="$rp" -v n="$np" -v g="$goal" 'BEGIN {exit !(r <= g + n)}'; then verdict=met; else
        verdict=MISSED
        failed=1
      fi
    fi
    if [ -n "$OTHER" ]; then
      awk -v l="$label" -v p="$p" -v o="$o" -v b="$b" -v d="$div" -v r="$rp" -v n="$np" -v ro="$ro" -v g="$goal" \
        -v v="$verdict" 'BEGIN {printf "%-26s %10.1f %10.1f %10.1f %8.2f %8.2f %8.2f %8s  %s\n", l, p / d, o / d, b / d, r, n, ro, g, v}'
    else
      awk -v l="$label" -v p="$p" -v b="$b" -v d="$div" -v r="$rp" -v n="$np" -v g="$goal" -v v="$verdict" \
        'BEGIN {printf "%-26s %10.1f %10.1f %8.2f %8.2f %8s  %s\n", l, p / d, b / d, r, n, g, v}'
    fi
  }
  row "mapped (ms)" 1 1 -
  row "first frame (ms)" 2 1 "$g_frame"
  row "peak memory (MB)" 3 1024 "$g_peak"
  row "hover, new popup (ms)" 4 1 "$g_hover"
  row "hover, shown again (ms)" 5 1 "$g_rehover"
  threads=$(largest "$SCRATCH/$k/program.all" 6)
  wakeups=$(largest "$SCRATCH/$k/program.all" 7)
  printf '%-26s %10s\n' "threads once started" "$threads"
  printf '%-26s %10s\n' "wakeups in 1 s idle" "$wakeups"
  if [ "$threads" != 1 ] || [ "$wakeups" != 0 ]; then
    echo "the idle program must run one thread and wake nobody" >&2
    failed=1
  fi
done
exit $failed
